/*
 * Holds the fixed table of main-window commands and the CommandTable that runs them by handler
 * name. Each entry pairs a handler name with a second name, the right it needs, a flag, a menu
 * group, an optional anchor, a caption and sometimes a shortcut, and mainCommands hands the whole
 * table out in its listed order. Actions are attached to handler names with bind. run looks the
 * definition up and checks it with allowed, and only then calls the bound action and the afterRun
 * hook. runAnchor maps an anchor name to its command and goes through the same checks.
 */
#include "shell/commands.h"

#include "common/rights.h"
#include "common/session.h"
#include "staff/clerks.h"

namespace morlenta::shell {

namespace {

// clang-format off
constexpr CommandDef kCommands[] = {
    {"mnMyInfoClick", "mnMyInfo", Right::OwnFirm, false, MenuGroup::System,  nullptr, "Данни за фирмата"},
    {"mnPrefsClick",  "mnPrefs",  0,              false, MenuGroup::System,  nullptr, "Настройки"},
    {"mnEuroClick",   "mnEuro",   kAdministratorOnly, false, MenuGroup::System, nullptr, "Преминаване към евро"},
    {"mnExitClick",   "mnExit",   0,              false, MenuGroup::System,  nullptr, "Изход"},
    {"btPorClick",    "bNew",     Right::NewOrder,      false, MenuGroup::Orders, "new_por", "Нова поръчка", "Ctrl+N"},
    {"mnPorClick",    "mnPor",    Right::OrderRegister, true,  MenuGroup::Orders, "spr_por", "Справка за поръчки", "Ctrl+R"},
    {"bOtClick",      "bOt",      Right::CompleteOrder, true, MenuGroup::Orders, "ot_por", "Отчет на поръчка"},
    {"bPayClick",     "bPay",     Right::PayOrder,      true, MenuGroup::Orders, "pay_por", "Плащане на поръчка"},
    {"bPPorClick",    "bPPor",    Right::OrderPartsAndWork, true, MenuGroup::Orders, "parts_por", "Части към поръчка"},
    {"bUslClick",     "bUsl",     Right::NewOrder, false, MenuGroup::Orders, "shorts", "Кратки услуги"},
    {"mnMountClick",  "mnMount",  Right::MountingOrder, false, MenuGroup::Orders, "at_home", "Монтаж на климатик"},
    {"bAdrClick",     "bAdr",     Right::MountingOrder, false, MenuGroup::Orders, "home", "График на посещенията"},
    {"TBItem14Click", "TBItem14", 0,              false, MenuGroup::Nomenclatures, nullptr, "Симптоми на повреди"},
    {"btPartsClick",  "bNom",     Right::PartsCatalogue, true, MenuGroup::Nomenclatures, nullptr, "Номенклатура резервни части", "Ctrl+M"},
    {"TBItem7Click",  "TBItem7",  0,              false, MenuGroup::Nomenclatures, nullptr, "Артикули и марки"},
    {"btInpPartsClick", "bDost",  Right::Deliveries, true, MenuGroup::Nomenclatures, "dost", "Доставка"},
    {"btSalePartsClick", "bSale", Right::Sales, true, MenuGroup::Nomenclatures, "sale", "Продажба", "F2"},
    {"mnPackSalesClick", "mnPackSales", Right::Sales, false, MenuGroup::Nomenclatures, "pack_sale", "Продажба към клиент"},
    {"mnPartsClick",  "mnParts",  Right::StockReports, true, MenuGroup::Nomenclatures, "nal", "Наличност на резервни части"},
    {"mnDostavClick", "mnDostav", Right::Suppliers, false, MenuGroup::Nomenclatures, nullptr, "Доставчици"},
    {"mnCorespondClick", "mnCorespond", Right::Deliveries, false, MenuGroup::Nomenclatures, nullptr, "Отстъпки по марки и типове части"},
    {"mnPartToClerksClick", "mnPartToClerks", Right::PartsToTechnicians, false, MenuGroup::Nomenclatures, nullptr, "Резервни части в техниците"},
    {"TBItem19Click", "TBItem19", Right::StockReports, false, MenuGroup::Reports, nullptr, "Серийни номера в наличност"},
    {"TBItem17Click", "TBItem17", Right::StockReports, false, MenuGroup::Reports, nullptr, "Заменени серийни номера"},
    {"TBItem5Click",  "TBItem5",  Right::PartsPerOrder, false, MenuGroup::Reports, nullptr, "Вложени части в неизпълнени поръчки"},
    {"mnClerksClick", "mnClerks", Right::Clerks,  false, MenuGroup::Nomenclatures, nullptr, "Служители"},
    {"mnValClick",    "mnVal",    0,              false, MenuGroup::Nomenclatures, nullptr, "Валутни курсове"},
    {"bKasaClick",    "bKasa",    Right::CashDesk,false, MenuGroup::Reports, "kasa",  "Каса", "Ctrl+K"},
    {"mnDostClick",   "mnDost",   Right::DeliveryReport, false, MenuGroup::Reports, nullptr, "Справка доставки"},
    {"mnSalesClick",  "mnSales",  Right::SalesReport, false, MenuGroup::Reports, nullptr, "Справка продажби"},
    {"TBItem18Click", "TBItem18", 0,              false, MenuGroup::Reports, nullptr, "Справка услуги"},
    {"mnOtchWarrClick", "mnOtchWarr", Right::WarrantyReports, false, MenuGroup::Reports, nullptr, "Отчети по гаранции"},
    {"N8Click",       "N8",       Right::SupplierTransactions, false, MenuGroup::Reports, nullptr, "Транзакции с доставчици"},
    {"mnClientsDebtClick", "mnClientsDebt", Right::ClientDebts, false, MenuGroup::Reports, nullptr, "Задължения на клиенти"},
    {"TBItem12Click", "TBItem12", Right::ClientAccounts, false, MenuGroup::Nomenclatures, nullptr, "Клиенти"},
    {"TBItem16Click", "TBItem16", Right::Contracts, false, MenuGroup::Nomenclatures, nullptr, "Абонаментни договори"},
    {"TBItem13Click", "TBItem13", Right::ExternalService, false, MenuGroup::Reports, "externals", "Външни ремонти"},
    {"TBItem6Click",  "TBItem6",  Right::Protocols, false, MenuGroup::Reports, nullptr, "Протоколи за ремонт на касови апарати"},
    {"TBItem22Click", "TBItem22", Right::StockReports, false, MenuGroup::Reports, nullptr, "Движение на части по поръчки"},
    {"mnPechClick",   "mnPech",   Right::Profit, false, MenuGroup::Reports, nullptr, "Справка печалби"},
    {"TBItem20Click", "TBItem20", Right::Profit, false, MenuGroup::Reports, nullptr, "Финансов резултат"},
    {"btRazhClick",   "bRazh",    Right::IncomeExpenses, false, MenuGroup::Reports, "razh", "Разходи"},
    {"bPrihClick",    "bPrih",    Right::IncomeExpenses, false, MenuGroup::Reports, "prih", "Допълнителни приходи"},
    {"TBItem11Click", "TBItem11", 0,              false, MenuGroup::Nomenclatures, nullptr, "Работни операции"},
    {"mnToolsClick",  "mnTools",  Right::Tools,   false, MenuGroup::Nomenclatures, nullptr, "Уреди и инструменти"},
    {"mnUslClick",    "mnUsl",    0,              false, MenuGroup::Nomenclatures, nullptr, "Ценоразпис на кратките услуги"},
    {"mnExtServClick","mnExtServ",Right::OrderPartsAndWork, false, MenuGroup::Nomenclatures, nullptr, "Външни сервизи"},
    {"mnAvansClick",  "mnAvans",  Right::Advances, false, MenuGroup::Salaries, nullptr, "Изплащане на аванси"},
    {"mnGlobaClick",  "mnGloba",  Right::DeductionsBonuses, false, MenuGroup::Salaries, nullptr, "Удръжки"},
    {"mnNagradaClick","mnNagrada",Right::DeductionsBonuses, false, MenuGroup::Salaries, nullptr, "Надбавки и награди"},
    {"mnPaymentClick","mnPayment",Right::SalaryPayment, false, MenuGroup::Salaries, nullptr, "Заработка и изплащане на заплати"},
    {"mnSprPayClick", "mnSprPay", Right::SalaryReport, false, MenuGroup::Salaries, nullptr, "Справка изплатени заплати"},
    {"mnFactClick",   "mnFact",   Right::IssueInvoice, false, MenuGroup::Invoices, nullptr, "Нова фактура"},
    {"mnSprFactClick","mnSprFact",Right::InvoiceRegister, false, MenuGroup::Invoices, nullptr, "Справка за издадени фактури"},
    {"mnNoFactClick", "mnNoFact", Right::NonInvoiced, false, MenuGroup::Invoices, nullptr, "Нефактурирани плащания"},
    {"mnBankClick",   "mnBank",   Right::IssueInvoice, false, MenuGroup::Invoices, nullptr, "Банкови сметки"},
    {"N6Click",       "N6",       0,              false, MenuGroup::Archive, nullptr, "Архивиране на базите данни"},
    {"mnRestoreClick","mnRestore",Right::Restore, false, MenuGroup::Archive, nullptr, "Възстановяване от архив"},
    {"mnPublishClick","mnPublish",0,              false, MenuGroup::Archive, nullptr, "Публикуване на готовите поръчки"},
    {"TBItem4Click",  "TBItem4",  0,              false, MenuGroup::Help,    nullptr, "Презентация на програмата"},
    {"N11Click",      "N11",      0,              false, MenuGroup::Help,    nullptr, "Предназначение и функции на програмата"},
    {"N13Click",      "N13",      0,              false, MenuGroup::Help,    nullptr, "За програмата"},
};
// clang-format on

} // namespace

// Returns a view of the static table, valid for the whole program, without copying it.
std::span<const CommandDef> mainCommands()
{
    return kCommands;
}

const CommandDef *findCommand(const QString &handler)
{
    // Linear scan in which the first match wins; the stored names are plain ASCII strings compared
    // as Latin-1, and an unknown name gives nullptr.
    for (const CommandDef &c : kCommands)
        if (handler == QLatin1String(c.handler))
            return &c;
    return nullptr;
}

void CommandTable::bind(const QString &handler, std::function<void()> action)
{
    // Actions are keyed by handler name; a name missing from kCommands can be bound, but run never
    // reaches it because findCommand fails first.
    actions_.insert(handler, std::move(action));
}

void CommandTable::unlock(const QString &handler)
{
    // Locks are counted. Each unlock takes one off, and the entry is removed only when the count
    // falls to 0 or below, so nested locks each need their own unlock. Unlocking a handler that
    // has no lock does nothing.
    if (auto it = locks_.find(handler); it != locks_.end() && --*it <= 0)
        locks_.erase(it);
}

bool CommandTable::allowed(const CommandDef &c) const
{
    // A right above 0 must be held by the session; entries with 0 need no right for this check.
    if (c.right > 0 && !session_.hasRight(c.right))
        return false;
    // Entries marked kAdministratorOnly are refused for every clerk but the administrator,
    // whatever rights the session holds.
    if (c.right == kAdministratorOnly && session_.clerkId != staff::kAdministratorId)
        return false;
    // A handler that is still locked is refused even when the rights allow it.
    if (locked(QLatin1String(c.handler)))
        return false;
    // Commands flagged notDuringSale are refused while the sale window is visible.
    return !(c.notDuringSale && session_.saleVisible);
}

bool CommandTable::run(const QString &handler)
{
    // Unknown or disallowed handlers return false without calling anything, so the result tells
    // the caller whether an action ran.
    const CommandDef *c = findCommand(handler);
    if (!c || !allowed(*c))
        return false;
    const auto it = actions_.constFind(handler);
    // A definition with no bound action, or one bound to an empty std::function, also returns
    // false.
    if (it == actions_.constEnd() || !*it)
        return false;
    (*it)();
    // The afterRun hook runs only after an action ran, never for refused commands.
    if (afterRun)
        afterRun();
    return true;
}

bool CommandTable::runAnchor(const QString &anchor)
{
    // Entries without an anchor are skipped. The first matching entry goes through run, so its
    // rights, locks and sale check still apply, and an unknown anchor returns false.
    for (const CommandDef &c : kCommands)
        if (c.anchor && anchor == QLatin1String(c.anchor))
            return run(QLatin1String(c.handler));
    return false;
}

} // namespace morlenta::shell
