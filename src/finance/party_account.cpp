/*
 * Keeps the money accounts of suppliers and client firms through one set of functions, driven by a
 * PartyConfig chosen per Party. The load functions build SQL from that config's table and column
 * names. They read an account's rows for a period, or its balance per currency. PartyAccount::book
 * checks the right, the typed amount and the reason, and asks for confirmation. It then hands a
 * writing callback to fiscal::paySale, with a one-line receipt only when a client firm pays into
 * the till. The callback writes the account row and the till row through postCash, and sets a flag
 * that book reads once paySale returns.
 */
#include "finance/party_account.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "fiscal/fiscal_sale.h"

#include <QSqlQuery>

namespace morlenta::finance {

// Both configs are function-local statics built once, so the returned reference stays valid for
// the program's life. Any Party other than Supplier gets the client config.
const PartyConfig &partyConfig(Party party)
{
    // This is aggregate initialisation, so the values must follow the order of PartyConfig's
    // fields.
    static const PartyConfig supplier{"payments",
                                      "idDost",
                                      "delivers",
                                      Right::SupplierTransactions,
                                      1, // paying the supplier takes money out of the till
                                      {"Плащане към доставчик", "Получаване от доставчик"},
                                      "Доставчикът не е намерен в списъка на доставчиците!",
                                      "TsrTransact",
                                      "Транзакции с доставчици",
                                      "Доставчик:",
                                      "Задължения към доставчика",
                                      "Транзакция с доставчик",
                                      "Zadylzhenia_Dostavchici",
                                      "Експорт на задълженията към доставчика",
                                      "Transact"};
    static const PartyConfig client{"payClient",
                                    "idName",
                                    "firms",
                                    Right::ClientDebts,
                                    -1, // the firm paying puts money in the till
                                    {"Плащане от клиент", "Изплащане на клиент"},
                                    "Фирмата не е намерена в списъка на клиентите!",
                                    "TsrClientsDebt",
                                    "Задължения на клиенти",
                                    "Фирма:",
                                    "Задължения на клиента",
                                    "Транзакция с клиент",
                                    "Zadylzhenia_Clients",
                                    "Експорт на задълженията на клиента",
                                    "ClientsDebt"};
    return party == Party::Supplier ? supplier : client;
}

namespace {

QString text(const char *utf8)
{
    // The config holds UTF-8 C strings with Cyrillic text, so they are decoded explicitly.
    return QString::fromUtf8(utf8);
}

} // namespace

std::vector<AccountHolder> loadAccountHolders(data::Database &db, Party party)
{
    std::vector<AccountHolder> out;
    // Ordering by id lists the holders in the order their rows were inserted.
    QSqlQuery q = db.exec(QStringLiteral("select id, Name from %1 order by id")
                              .arg(QLatin1String(partyConfig(party).holderTable)));
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

AccountPeriod initialAccountPeriod(const QDate &today)
{
    // Runs from the first of today's month through today; on the first day of a month both ends
    // are the same day.
    return {QDate(today.year(), today.month(), 1), today};
}

std::vector<AccountRow> loadAccount(data::Database &db, Party party, qint64 holder,
                                    const AccountPeriod &period)
{
    const PartyConfig &c = partyConfig(party);
    // A null end is replaced by the current date, so rows dated after today are left out of the
    // list.
    const QDate to = period.to.isValid() ? period.to : QDate::currentDate();
    // %3 fills the seventh column: the client table's Unp, or a literal null for suppliers. Both
    // parties therefore read seven columns, and r.unp comes out empty for a supplier.
    QString sql =
        QStringLiteral("select id, Data, Chas, Suma, idVal, Notes, %3 from %1 where %2 = ? and Data <= ?")
            .arg(QLatin1String(c.accountTable), QLatin1String(c.holderColumn),
                 // Only a client's payments are printed on the fiscal device.
                 party == Party::Client ? QStringLiteral("Unp") : QStringLiteral("null"));
    // The bound values follow the placeholders in order: holder, end date, then the optional start
    // date.
    QVariantList params{holder, to};
    // A null start adds no lower bound, so the list begins at the account's first row.
    if (period.from.isValid()) {
        sql += QStringLiteral(" and Data >= ?");
        params << period.from;
    }
    sql += QStringLiteral(" order by id");
    QSqlQuery q = db.exec(sql, params);
    std::vector<AccountRow> rows;
    while (q.next()) {
        AccountRow r;
        r.id = q.value(0).toLongLong();
        r.date = q.value(1).toDate();
        const QVariant t = q.value(2);
        // SQLite keeps the time as text.
        r.time =
            t.typeId() == QMetaType::QTime ? t.toTime() : QTime::fromString(t.toString(), Qt::ISODateWithMs);
        r.amount = q.value(3).toDouble();
        r.currency = q.value(4).toInt();
        r.notes = q.value(5).toString();
        r.unp = q.value(6).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::array<double, 3> accountBalances(data::Database &db, Party party, qint64 holder)
{
    const PartyConfig &c = partyConfig(party);
    std::array<double, 3> out{0, 0, 0};
    // Grouping by idVal gives one summed row for each currency id stored in the account.
    QSqlQuery q = db.exec(QStringLiteral("select idVal, sum(Suma) from %1 where %2 = ? group by idVal")
                              .arg(QLatin1String(c.accountTable), QLatin1String(c.holderColumn)),
                          {holder});
    while (q.next()) {
        const int currency = q.value(0).toInt();
        // Only ids CurLeva through CurEur are kept, at index id - 1. Any other id, including a
        // NULL that toInt reads as 0, is dropped.
        if (currency >= CurLeva && currency <= CurEur)
            out[size_t(currency - 1)] = q.value(1).toDouble();
    }
    return out;
}

QString directionCaption(Party party, AccountDirection direction)
{
    // Index 0 holds the Lower direction's caption, and index 1 the Raise one.
    return text(partyConfig(party).directions[direction == AccountDirection::Lower ? 0 : 1]);
}

bool PartyAccount::currencyChoice() const
{
    return multiCurrency(session_.prefs);
}

QString PartyAccount::amountText()
{
    return QStringLiteral("Моля въведете положително число!");
}

QString PartyAccount::reasonText()
{
    return QStringLiteral("Моля въведете основание за транзакцията на сумата!");
}

QString PartyAccount::confirmText()
{
    return QStringLiteral("Моля потвърдете транзакцията!");
}

QString PartyAccount::noHolderText() const
{
    return text(partyConfig(party_).noHolderText);
}

PartyAccount::Result PartyAccount::book(const AccountHolder &holder, const AccountEntry &entry,
                                        const QDateTime &now)
{
    const PartyConfig &c = partyConfig(party_);
    // Checked before any prompt, so a clerk without the right sees nothing at all.
    if (!session_.hasRight(c.right))
        return Result::NotAllowed;
    Prompt &prompt = *session_.prompt;
    // Whole cents, as typed: the account and the till get the same amount, and a
    // third decimal is refused rather than rounded away.
    const MoneyInput typed = parseMoney(entry.amount, CashDesk::amountField());
    // Refuses input that does not parse and any value not above a default-constructed Money.
    if (!typed.ok() || !(typed.value > Money())) {
        prompt.show(Prompt::errorCaption(), amountRefusal(typed, amountText()), PromptIcon::Error);
        return Result::FixAmount;
    }
    const double amount = typed.value.amount();
    const QString reason = entry.reason.trimmed();
    if (reason.isEmpty()) {
        prompt.show(Prompt::errorCaption(), reasonText(), PromptIcon::Warning);
        return Result::FixReason;
    }
    if (!prompt.yesNo(confirmText()))
        return Result::Declined;

    // Lower stores a negative row and Raise a positive one. For example, 50.00 typed and paid to a
    // supplier is stored as -50.00.
    const double signedAmount = entry.direction == AccountDirection::Lower ? -amount : amount;
    data::Database &db = *session_.db;
    // Only hours, minutes and seconds are kept; milliseconds are dropped from the stored time.
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());
    // A client firm's money into the till is a payment with its receipt.
    fiscal::SaleReceipt receipt;
    // The product of tillSign and the signed amount gives the till's direction. For a client
    // paying (Lower), -1 × -amount > 0, so only that case fills the receipt. Every other case
    // leaves the receipt empty.
    if (party_ == Party::Client && c.tillSign * signedAmount > 0) {
        receipt.what = directionCaption(party_, entry.direction) + QStringLiteral(" - ") + holder.name;
        receipt.lines.append({QStringLiteral("Плащане по сметка"), 1, amount, fiscal::TaxKind::Service});
    }
    bool booked = false;
    fiscal::paySale(session_, receipt, [&](const QString &unp) {
        // The flag is reset at the start of each run of the callback, so the outcome depends only
        // on the run that finishes last.
        booked = false;
        const Currency currency = chosenPostingCurrency(db, now.date(), entry.currency, currencyChoice());
        // A receipt is in the own currency only.
        if (!unp.isEmpty() && currency != postingCurrency(db, now.date()))
            throw data::DbError(
                QStringLiteral("Плащане във валута не може да мине през фискалното устройство: "
                               "изберете %1.")
                    .arg(currencyLabel(postingCurrency(db, now.date()))));
        // The name as it is now: it goes into the till's notes.
        const QVariant found = db.scalar(QStringLiteral("select coalesce(Name, '') from %1 where id = ?")
                                             .arg(QLatin1String(c.holderTable)),
                                         {holder.id});
        if (found.isNull()) {
            if (!unp.isEmpty()) // nothing may be printed for it
                throw data::DbError(noHolderText());
            return; // nothing written
        }
        const QString name = found.toString();
        // The signed amount goes into the account unchanged; the Unp column is added only when a
        // sale number came with the receipt.
        data::Row row{{QStringLiteral("Data"), now.date()},       {QStringLiteral("Chas"), time},
                      {QLatin1String(c.holderColumn), holder.id}, {QStringLiteral("idVal"), currency},
                      {QStringLiteral("Notes"), reason},          {QStringLiteral("Suma"), signedAmount}};
        if (!unp.isEmpty())
            row.append({QStringLiteral("Unp"), unp});
        db.insert(QLatin1String(c.accountTable), row);
        // The till row gets tillSign × signedAmount, in the account row's currency. Paying a
        // supplier 50.00 (Lower, sign 1) posts -50.00 to the till. A firm paying 50.00 (Lower,
        // sign -1) posts +50.00.
        postCash(db, session_.clerkId,
                 {Money::fromAmount(c.tillSign * signedAmount), currency,
                  directionCaption(party_, entry.direction) + QStringLiteral(" - ") + name},
                 now);
        booked = true;
    });
    // Any return from paySale without the callback having set booked, such as for a holder deleted
    // meanwhile, is reported as NoHolder.
    if (booked)
        return Result::Booked;
    prompt.warning(noHolderText());
    return Result::NoHolder;
}

} // namespace morlenta::finance
