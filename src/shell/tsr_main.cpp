/*
 * Main window of the program: it binds each command's handler name to an action through commands_,
 * builds the menus from the mainCommands table grouped by kGroups, and runs commands by name so
 * the guard in commands_ applies. Windows that stay open beside it, salary windows and a sale,
 * lock menus and named commands until they are destroyed; lockWhileOpen counts those locks and
 * showLocks mirrors them in menus and actions. A single-shot timer fires just after each full hour
 * for the noon and evening export and the protocol warning. formShow runs the first-start steps,
 * and reopenDatabase refreshes whatever depends on the open database.
 */
#include "shell/tsr_main.h"

#include "clima/tfrm_clima.h"
#include "clima/tfrm_shedule.h"
#include "common/local_settings.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "contracts/tfrm_abonament.h"
#include "data/database.h"
#include "field/field_windows.h"
#include "field/tfrm_exp_net.h"
#include "finance/fiscal_reports.h"
#include "finance/operation_date.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "finance/tsr_course.h"
#include "finance/tsr_kasa.h"
#include "finance/tsr_prih_razh.h"
#include "finance/tsr_spr_pech.h"
#include "finance/tsr_transact.h"
#include "fiscal/pending_prints.h"
#include "invoicing/firms.h"
#include "invoicing/invoice_windows.h"
#include "invoicing/tfm_bank.h"
#include "invoicing/tfm_spr_fact.h"
#include "invoicing/tfrm_izb_firm.h"
#include "invoicing/tfrm_no_factured.h"
#include "maintenance/archive_actions.h"
#include "maintenance/tfrm_euro.h"
#include "maintenance/tfrm_tools.h"
#include "maintenance/tsr_arhiv.h"
#include "orders/order_parts.h"
#include "orders/order_settlement.h"
#include "orders/tfrm_otchet.h"
#include "orders/tfrm_por_parts.h"
#include "orders/tfrm_replaced_sn.h"
#include "orders/tfrm_spr_por.h"
#include "orders/tfrm_symp.h"
#include "orders/tfrm_work_op.h"
#include "orders/tsr_parts_por.h"
#include "orders/tsr_por.h"
#include "platform/barcode_scanner.h"
#include "platform/date_dialog.h"
#include "platform/help_viewer.h"
#include "sales/package_sale.h"
#include "sales/tfrm_discounts.h"
#include "sales/tsm_peoples.h"
#include "sales/tsr_pack_sale.h"
#include "sales/tsr_sale.h"
#include "sales/tsr_spr_sales.h"
#include "services/service_windows.h"
#include "services/warranty_window.h"
#include "shell/day_panel.h"
#include "shell/hourly.h"
#include "shell/own_firm.h"
#include "shell/presentation.h"
#include "shell/startup.h"
#include "shell/tfrm_myinfo.h"
#include "shell/tsr_nastr.h"
#include "staff/clerks.h"
#include "staff/tsr_clerks.h"
#include "staff/tsr_paym.h"
#include "stock/clerk_holdings.h"
#include "stock/suppliers.h"
#include "stock/tfrm_arts_marks.h"
#include "stock/tfrm_back_dlvr.h"
#include "stock/tfrm_nal_sn.h"
#include "stock/tfrm_part_moves.h"
#include "stock/tfrm_part_to_clerks.h"
#include "stock/tsr_dost.h"
#include "stock/tsr_dost_parts.h"
#include "stock/tsr_parts.h"
#include "stock/tsr_spr_dost.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace morlenta::shell {

namespace {

// Ties a menu group to the object name and caption of its top menu.
struct Group {
    MenuGroup group;
    const char *object;
    const char *caption;
};
// The order here is the order of the menus in the menu bar; a group with no command gets no menu
// at all.
constexpr Group kGroups[] = {
    {MenuGroup::System, "mnSys", "&Система"},     {MenuGroup::Orders, "mnOrders", "&Поръчки"},
    {MenuGroup::Archive, "mnArchiv", "&Архив"},   {MenuGroup::Nomenclatures, "mnNom", "&Номенклатури"},
    {MenuGroup::Reports, "mnSpr", "С&правки"},    {MenuGroup::Salaries, "mnZapl", "&Заплати"},
    {MenuGroup::Invoices, "mnFacts", "&Фактури"}, {MenuGroup::Help, "mnHelp", "П&омощ"},
};

} // namespace

TsrMain::TsrMain(Session &session, double version, QWidget *parent)
    : QMainWindow(parent), session_(session), version_(version), commands_(session)
{
    setObjectName(QStringLiteral("TsrMain"));
    setWindowTitle(mainCaption(version));
    resize(1000, 680);

    buildDayPanel();

    statusUser_ = new QLabel(QStringLiteral("Потребител: ") + session_.clerkName, this);
    statusUser_->setObjectName(QStringLiteral("statusUser"));
    statusBar()->addWidget(statusUser_, 1);
    // A session may start without a database, in which case the location stays empty.
    statusWhere_ = new QLabel(session_.db ? session_.db->location() : QString(), this);
    statusWhere_->setObjectName(QStringLiteral("statusWhere"));
    statusBar()->addPermanentWidget(statusWhere_);

    session_.templatesFolder = templatesFolder();
    if (session_.settings)
        scanner_ = new BarcodeScanner(*session_.settings, this);
    if (!session_.enterRates)
        finance::useRateWindow(session_, this);
    bindCommands();
    buildMenus();
    // Comes after buildMenus because it finds the actions by object name.
    updateCommandVisibility();

    // A small screen gets the whole screen: the window's lines and menus need it.
    if (const QScreen *s = QGuiApplication::primaryScreen(); s && smallScreen(s->availableGeometry().size()))
        setWindowState(windowState() | Qt::WindowMaximized);

    // Re-armed from its own timeout instead of repeating, so each wait is measured from the actual
    // time to the next full hour and drift does not build up.
    hourTimer_ = new QTimer(this);
    hourTimer_->setSingleShot(true);
    connect(hourTimer_, &QTimer::timeout, this, [this] {
        hourChanged(QDateTime::currentDateTime());
        scheduleHourTimer();
    });
    scheduleHourTimer();
}

TsrMain::~TsrMain()
{
    // The windows still open go after the members their locks would reach.
    for (const QPointer<QObject> &w : std::as_const(lockers_))
        if (w)
            disconnect(w, nullptr, this, nullptr);
}

// Each name bound here is the handler name that the command table, the register and other windows
// run through commands_, so a renamed handler must change in every one of those places.
void TsrMain::bindCommands()
{
    commands_.bind(QStringLiteral("mnMyInfoClick"), [this] { mnMyInfoClick(false); });
    commands_.bind(QStringLiteral("mnPrefsClick"), [this] { mnPrefsClick(); });
    commands_.bind(QStringLiteral("mnExitClick"), [this] { close(); });
    commands_.bind(QStringLiteral("mnEuroClick"), [this] {
        // ArchiveActions is built without a progress window only to obtain the archive folder;
        // whether a salary window is open is passed on to the changeover.
        maintenance::ArchiveActions archives(*session_.prompt, *session_.settings, {}, archiveDefaultFolder);
        maintenance::euroChangeoverCommand(session_, archives.archiveDir(), templatesFolder(),
                                           !salaryWindow_.isNull(), this);
    });
    commands_.bind(QStringLiteral("btPartsClick"), [this] {
        // The wait text goes up before the window is built, because building it loads the whole
        // nomenclature.
        session_.prompt->waitMessage(QStringLiteral("Зареждане на номенклатурата, моля изчакайте ..."));
        stock::TsrParts w(session_, scanner_, this);
        w.exec();
        session_.prompt->waitMessage(QString());
    });
    commands_.bind(QStringLiteral("mnDostavClick"), [this] {
        stock::TsrDost w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("btInpPartsClick"), [this] { openDelivery(); });
    commands_.bind(QStringLiteral("btSalePartsClick"), [this] { btSalePartsClick(); });
    commands_.bind(QStringLiteral("mnPackSalesClick"), [this] { openPackageSale(0); });
    commands_.bind(QStringLiteral("bUslClick"), [this] {
        services::TfrmShort w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnUslClick"), [this] {
        services::TfrmShortServ w(session_, false, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem18Click"), [this] {
        services::TfrmSprShorts w(session_, QDate::currentDate(), this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnOtchWarrClick"), [this] {
        services::TfrmOtchWarr w(session_, QDate::currentDate(), this);
        // An unusable window is not shown; the warning takes its place.
        if (!w.usable()) {
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма въведени гаранти!"),
                                  PromptIcon::Warning);
            return;
        }
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem13Click"), [this] { openExternals(0); });
    commands_.bind(QStringLiteral("TBItem6Click"), [this] {
        // One window for the whole run; each opening starts from today's list.
        if (!protocols_)
            protocols_ = new field::TfrmProtocols(session_, this);
        else
            protocols_->formShow(QDate::currentDate());
        protocols_->exec();
    });
    commands_.bind(QStringLiteral("mnPublishClick"), [this] {
        field::TfrmExpNet w(session_, this);
        w.exec();
    });
    // Not a menu command: hourChanged calls it at 12 and 18 o'clock.
    hourlyExport = [this] {
        // A line of the day panel, not a message the clerk has to close twice a day;
        // the next export that succeeds takes it away.
        const QString problems = field::scheduledExport(session_);
        dayPanel_->setExportProblem(problems.isEmpty()
                                        ? QString()
                                        : QTime::currentTime().toString(QStringLiteral("HH:mm ")) + problems);
    };
    commands_.bind(QStringLiteral("mnExtServClick"), [this] {
        services::TfrmOtherServ w(session_, this);
        w.exec();
    });
    // One binding per booking kind; kind is copied into each lambda through an init-capture, since
    // a structured binding cannot be captured directly before C++20.
    for (const auto &[handler, kind] : {std::pair{"btRazhClick", finance::BookingKind::Expense},
                                        std::pair{"bPrihClick", finance::BookingKind::Income}})
        commands_.bind(QLatin1String(handler), [this, kind = kind] {
            finance::TsrPrihRazh w(session_, kind, QDate::currentDate(), this);
            w.exec();
        });
    for (const auto &[handler, kind] : {std::pair{"mnAvansClick", staff::ItemKind::Advance},
                                        std::pair{"mnGlobaClick", staff::ItemKind::Deduction},
                                        std::pair{"mnNagradaClick", staff::ItemKind::Bonus}})
        commands_.bind(QLatin1String(handler), [this, kind = kind] {
            // One salary window at a time: while salaryWindow_ still points at an open window, a
            // second request does nothing.
            if (!salaryWindow_)
                openSalaryWindow(new staff::TsrPaym(session_, kind, this), true);
        });
    commands_.bind(QStringLiteral("mnPaymentClick"), [this] {
        if (salaryWindow_)
            return;
        auto *w = new staff::TsrZapl(session_, QDate::currentDate(), this);
        // An unusable payments window is deleted at once, before it has locked anything.
        if (!w->usable()) {
            delete w;
            return;
        }
        openSalaryWindow(w, true);
    });
    commands_.bind(QStringLiteral("mnSprPayClick"), [this] {
        if (!salaryWindow_)
            openSalaryWindow(new staff::TsrSprZapl(session_, this), false);
    });
    commands_.bind(QStringLiteral("mnPechClick"), [this] {
        finance::TsrSprPech w(session_, QDate::currentDate(), this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem20Click"), [this] {
        finance::TfrmFinSum w(session_, QDate::currentDate(), this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnCorespondClick"), [this] { openDiscounts(this); });
    commands_.bind(QStringLiteral("mnPartToClerksClick"), [this] {
        // Checked before the window is built, so it never opens without a technician.
        if (stock::loadTechnicians(*session_.db).empty()) {
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма въведени техници!"),
                                  PromptIcon::Warning);
            return;
        }
        stock::TfrmPartToClerks w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem22Click"), [this] {
        stock::TfrmPartMoves w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("N8Click"), [this] {
        if (!stock::anySupplier(*session_.db)) {
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма въведени доставчици"),
                                  PromptIcon::Warning);
            return;
        }
        finance::TsrTransact w(session_, finance::Party::Supplier, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem12Click"), [this] {
        sales::TsmPeoples w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnFactClick"), [this] { invoicing::issueInvoice(session_, this); });
    commands_.bind(QStringLiteral("mnSprFactClick"), [this] {
        invoicing::TfmSprFact w(session_, QDate::currentDate(), this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnNoFactClick"), [this] {
        if (invoicing::allFirms(*session_.db).isEmpty()) {
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма въведени клиенти!"),
                                  PromptIcon::Warning);
            return;
        }
        invoicing::TfrmNoFactured w(session_, 0, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnBankClick"), [this] {
        invoicing::TfmBank w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem16Click"), [this] {
        contracts::TfrmAbonament w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnClientsDebtClick"), [this] {
        if (finance::loadAccountHolders(*session_.db, finance::Party::Client).empty()) {
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма въведени фирми-клиенти"),
                                  PromptIcon::Warning);
            return;
        }
        finance::TsrTransact w(session_, finance::Party::Client, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnSalesClick"), [this] {
        // Kept for the whole run like the protocols window; later openings refresh it through
        // formShow.
        if (!salesReport_)
            salesReport_ = new sales::TsrSprSales(session_, this);
        else
            salesReport_->formShow();
        salesReport_->exec();
    });
    commands_.bind(QStringLiteral("mnDostClick"), [this] {
        stock::TsrSprDost w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnPartsClick"), [this] {
        session_.prompt->waitMessage(QStringLiteral("Зареждане на номенклатурата, моля изчакайте ..."));
        stock::TsrDostParts w(session_, scanner_, stock::DostMode::StockView, 0, {}, {}, this);
        // The callback captures the window by reference, so it is valid only while exec runs.
        w.returnToSupplier = [this, &w](qint64 partId) {
            stock::TfrmBackDlvr back(session_, partId, &w);
            if (back.usable())
                back.exec();
        };
        session_.prompt->waitMessage(QString());
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem7Click"), [this] {
        stock::TfrmArtsMarks w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem19Click"), [this] {
        stock::TfrmNalSN w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("N6Click"), [this] { N6Click(); });
    commands_.bind(QStringLiteral("btPorClick"), [this] {
        orders::TsrPor w(session_, false, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnPorClick"), [this] {
        // One register for the whole run; each opening starts a new search.
        if (!register_) {
            register_ = new orders::TfrmSprPor(session_, this);
            // mode indexes kHandlers, so 0, 1 and 2 reach the same openOrder modes as bPPorClick,
            // bOtClick and bPayClick bound below; running them by name keeps each command's right
            // and lock.
            register_->orderCommand = [this](int mode) {
                static const char *const kHandlers[] = {"bPPorClick", "bOtClick", "bPayClick"};
                commands_.run(QLatin1String(kHandlers[mode]));
            };
            register_->showExternals = [this](qint64 idPor) { openExternals(idPor); };
        } else
            register_->formShow();
        register_->exec();
    });
    commands_.bind(QStringLiteral("bAdrClick"), [this] { openSchedule(false); });
    commands_.bind(QStringLiteral("mnMountClick"), [this] {
        clima::TfrmClima w(session_, this);
        w.showSchedule = [this] { openSchedule(true); };
        w.exec();
    });
    commands_.bind(QStringLiteral("bOtClick"), [this] { openOrder(1); });
    commands_.bind(QStringLiteral("bPayClick"), [this] { openOrder(2); });
    commands_.bind(QStringLiteral("bPPorClick"), [this] { openOrder(0); });
    commands_.bind(QStringLiteral("TBItem14Click"), [this] {
        orders::TfrmSymp w(session_, false, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem11Click"), [this] {
        orders::TfrmWorkOp w(session_, false, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem17Click"), [this] {
        orders::TfrmReplacedSN w(session_, this);
        w.openOrder = [this](qint64 idPor) { openRegisterOnOrder(idPor); };
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem5Click"), [this] {
        orders::TsrPartsPor w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("mnToolsClick"), [this] {
        maintenance::TfrmTools w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("TBItem4Click"), [this] { TBItem4Click(); });
    commands_.bind(QStringLiteral("mnRestoreClick"), [this] { mnRestoreClick(); });
    // Called from closeEvent when the settings ask for it: shows the archive window and archives
    // the open database before the program ends.
    autoArchive = [this] {
        if (!session_.db)
            return;
        maintenance::TsrArhiv w(QStringLiteral("Архивиране на базите данни"), this);
        maintenance::ArchiveActions actions(*session_.prompt, *session_.settings, w.ui(),
                                            archiveDefaultFolder);
        w.show();
        actions.autoArchive(*session_.db, templatesFolder());
    };
    commands_.bind(QStringLiteral("mnClerksClick"), [this] { mnClerksClick(); });
    commands_.bind(QStringLiteral("mnValClick"), [this] {
        finance::TsrCourse w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("bKasaClick"), [this] {
        finance::TsrKasa w(session_, this);
        w.exec();
    });
    commands_.bind(QStringLiteral("N11Click"),
                   [this] { showHelpTopic(QStringLiteral("Предназначение_и_функции_на_програмата"), this); });
    commands_.bind(QStringLiteral("N13Click"), [this] {
        QMessageBox::about(this, QStringLiteral("За програмата"),
                           mainCaption(version_) + QStringLiteral("\n\nПрограма за сервизи за ремонт."));
    });
}

// Creates a group's top menu only on its first command, and one action per command that runs its
// handler by name; commands with an anchor also get a line in the quick-links panel.
void TsrMain::buildMenus()
{
    QStringList links;
    for (const Group &g : kGroups) {
        QMenu *menu = nullptr;
        for (const CommandDef &c : mainCommands()) {
            if (c.group != g.group)
                continue;
            if (!menu) {
                menu = menuBar()->addMenu(QString::fromUtf8(g.caption));
                menu->setObjectName(QLatin1String(g.object));
            }
            QAction *a = menu->addAction(QString::fromUtf8(c.caption));
            a->setObjectName(QLatin1String(c.object));
            if (c.shortcut)
                a->setShortcut(QKeySequence(QLatin1String(c.shortcut)));
            const QString handler = QLatin1String(c.handler);
            // The handler text is copied into the lambda as a QString, so the table is not read
            // again on each trigger.
            connect(a, &QAction::triggered, this, [this, handler] { commands_.run(handler); });
            if (c.anchor)
                links << QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                             .arg(QLatin1String(c.anchor), QString::fromUtf8(c.caption));
        }
    }
    // The quick links appear once some command has one.
    if (!links.isEmpty()) {
        auto *dock = new QDockWidget(QStringLiteral("Бързи връзки"), this);
        dock->setObjectName(QStringLiteral("dockLinks"));
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        AdvPanel1 = new QLabel(links.join(QString()), dock);
        AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
        AdvPanel1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        AdvPanel1->setMargin(8);
        // A link's href is the command's anchor, and runAnchor maps it back to the command.
        connect(AdvPanel1, &QLabel::linkActivated, this,
                [this](const QString &a) { commands_.runAnchor(a); });
        dock->setWidget(AdvPanel1);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
    }
}

void TsrMain::updateCommandVisibility()
{
    // Each action lookup is checked, since a command may be absent from the table; publishing
    // follows a local flag, the euro command the administrator's id, and rates the multi-currency
    // preference.
    if (QAction *publish = findChild<QAction *>(QStringLiteral("mnPublish")))
        publish->setVisible(session_.settings &&
                            session_.settings->flag(QLatin1String(Local::PublishToInternet)));
    if (QAction *euro = findChild<QAction *>(QStringLiteral("mnEuro")))
        euro->setVisible(session_.clerkId == staff::kAdministratorId);
    if (QAction *rates = findChild<QAction *>(QStringLiteral("mnVal")))
        rates->setVisible(finance::multiCurrency(session_.prefs));
}

// A number of 0 means: take the order selected in a visible register, else ask for one. For
// example, openOrder(1) while the register shows order 42 opens order 42 in mode 1 without asking.
void TsrMain::openOrder(int mode, qint64 number)
{
    const auto orderMode = orders::OrderMode(mode);
    if (number == 0)
        number = register_ && register_->isVisible() ? register_->currentOrder() : 0;
    if (number == 0) {
        orders::TfrmPorNo ask(this);
        if (ask.exec() != QDialog::Accepted)
            return;
        number = ask.number();
    }
    const auto order = orders::loadOrderRecord(*session_.db, number);
    if (!order) {
        session_.prompt->show(Prompt::messageCaption(), orders::noSuchOrderText(number), PromptIcon::Warning);
        return;
    }
    if (const auto refusal = orders::orderEntryRefusal(*session_.db, *order, orderMode)) {
        session_.prompt->show(Prompt::messageCaption(), *refusal, PromptIcon::Warning);
        return;
    }
    // Every mode except Parts needs at least one technician.
    if (orderMode != orders::OrderMode::Parts && !orders::techniciansExist(*session_.db)) {
        session_.prompt->show(Prompt::messageCaption(), orders::noTechniciansText(), PromptIcon::Warning);
        // Through the guard: a clerk without the right to the clerks window is only told.
        commands_.run(QStringLiteral("mnClerksClick"));
        return;
    }
    orders::TfrmOtchet w(session_, number, orderMode, this);
    bindOrderWindow(w);
    w.exec();
    // A visible register reloads so it shows what the order window changed.
    if (register_ && register_->isVisible())
        register_->reload();
}

void TsrMain::openSchedule(bool preview)
{
    clima::TfrmShedule w(session_, this);
    w.setPreview(preview);
    // Completing the order records its visit; the order window checks its own right.
    w.openCompletion = [this](qint64 number) {
        // Called directly so the number can be passed, which commands_.run cannot do; the
        // command's right is therefore checked here by hand first.
        if (const CommandDef *c = findCommand(QStringLiteral("bOtClick")); c && commands_.allowed(*c))
            openOrder(1, number);
    };
    w.openClerks = [this] { commands_.run(QStringLiteral("mnClerksClick")); };
    w.exec();
}

void TsrMain::bindOrderWindow(orders::TfrmOtchet &w)
{
    // Returns nothing when the catalogue is cancelled or nothing was picked; otherwise it copies
    // the chosen operation with its four prices.
    w.chooseOperation = [this, &w]() -> std::optional<orders::OperationChoice> {
        orders::TfrmWorkOp catalogue(session_, true, &w);
        if (catalogue.exec() != QDialog::Accepted)
            return std::nullopt;
        const auto op = catalogue.chosen();
        if (!op)
            return std::nullopt;
        return orders::OperationChoice{op->id,
                                       op->code,
                                       op->operation,
                                       {op->clientPrice, op->warrantyPrice, op->workerPrice, op->fromGarant}};
    };
    // One picker for the whole life of the order window.
    auto *picker = new orders::TfrmPorParts(session_, w.technicianName(), w.technicianStockAllowed(), &w);
    w.issuePart = [this, &w, picker](QString *newSerial) {
        picker->setTechnician(w.technicianName(), w.technicianStockAllowed());
        if (picker->exec() != QDialog::Accepted)
            return false;
        try {
            const orders::IssueResult r =
                orders::issuePart(session_, w.orderNumber(), w.orderSerial(), picker->pick());
            // When the issued part replaced the serial, the new serial is read back and handed to
            // the order window through newSerial.
            if (r.ok && r.serialReplaced)
                *newSerial = orders::latestReplacementSerial(*session_.db, w.orderNumber());
            return r.ok;
        } catch (const data::DbError &e) {
            session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
            return false;
        }
    };
    // A database error is shown, and the order window keeps its line as it is.
    w.takeBackPart = [this, &w](qint64 lineId) {
        try {
            orders::takeBackPart(session_, w.orderNumber(), lineId, w.orderSerial());
        } catch (const data::DbError &e) {
            session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        }
    };
}

void TsrMain::openSalaryWindow(QDialog *w, bool payments)
{
    // The window stays open beside the main window. While it is, the salaries menu is
    // locked (one salary window at a time, no shop sale); the payment windows also
    // lock the archive and the clerks.
    salaryWindow_ = w;
    // Deleted on close, and the destroyed signal that follows lifts the locks set below.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::NonModal);
    // No settings under any of them: the pay mode changed or the salaries
    // cleared would leave the window on what is no longer so.
    if (payments)
        lockWhileOpen(w, {MenuGroup::Salaries, MenuGroup::Archive},
                      {"mnPrefsClick", "mnClerksClick", "mnEuroClick"});
    else
        lockWhileOpen(w, {MenuGroup::Salaries}, {"mnPrefsClick", "mnEuroClick"});
    if (payments)
        w->showMaximized();
    else
        w->show();
}

void TsrMain::lockWhileOpen(QObject *window, std::initializer_list<MenuGroup> menus,
                            std::initializer_list<const char *> handlers)
{
    // The menu's commands and the others named are refused by the guard, not only greyed out.
    QStringList locked;
    for (MenuGroup g : menus) {
        // Counted per group, so two windows locking the same menu keep it disabled until both are
        // gone. For example, a sale and a payments window each add one to Archive; closing the
        // sale leaves it at 1, and the menu stays disabled.
        ++menuLocks_[int(g)];
        for (const CommandDef &c : mainCommands())
            if (c.group == g)
                locked << QLatin1String(c.handler);
    }
    for (const char *h : handlers)
        locked << QLatin1String(h);
    for (const QString &h : std::as_const(locked))
        commands_.lock(h);
    lockers_ << QPointer<QObject>(window);
    // The lambda keeps its own copies of the groups and handler names, since the initializer lists
    // end when this call returns.
    connect(window, &QObject::destroyed, this, [this, menus = QList<MenuGroup>(menus), locked] {
        for (MenuGroup g : menus)
            --menuLocks_[int(g)];
        for (const QString &h : locked)
            commands_.unlock(h);
        // Drops the entries whose windows no longer exist.
        lockers_.removeAll(QPointer<QObject>());
        showLocks();
    });
    showLocks();
}

void TsrMain::showLocks()
{
    // A menu is enabled only while its lock count is zero or below; an action is enabled unless
    // its handler is locked.
    for (const Group &g : kGroups)
        if (QMenu *m = menuBar()->findChild<QMenu *>(QLatin1String(g.object)))
            m->setEnabled(menuLocks_.value(int(g.group)) <= 0);
    for (const CommandDef &c : mainCommands())
        if (QAction *a = findChild<QAction *>(QLatin1String(c.object)))
            a->setEnabled(!commands_.locked(QLatin1String(c.handler)));
}

void TsrMain::btSalePartsClick()
{
    // Not beside a salary window; the sale locks the salaries, the archive and the
    // settings while it is open, so there is one sale window at a time.
    QMenu *salaries = menuBar()->findChild<QMenu *>(QStringLiteral("mnZapl"));
    // A disabled salaries menu means a salary window or another sale already holds it.
    if (session_.saleVisible || (salaries && !salaries->isEnabled()))
        return;
    auto *w = new sales::TsrSale(session_, scanner_, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    lockWhileOpen(w, {MenuGroup::Salaries, MenuGroup::Archive}, {"mnPrefsClick", "mnEuroClick"});
    session_.saleVisible = true;
    // The connection has no context object, so the flag is cleared whenever the sale goes; the
    // lambda captures the session, not this.
    Session *session = &session_;
    connect(w, &QObject::destroyed, [session] { session->saleVisible = false; });
    w->show();
}

void TsrMain::openPackageSale(qint64 preset)
{
    // A preset of 0 means the client is asked for, with the chooser starting on the first firm's
    // name.
    qint64 idClient = preset;
    if (idClient == 0) {
        const QList<invoicing::Firm> firms = invoicing::allFirms(*session_.db);
        invoicing::TfrmIzbFirm chooser(session_, firms.isEmpty() ? QString() : firms.first().name, this);
        // A cancelled choice, or a choice of id 0, opens nothing.
        if (chooser.exec() != QDialog::Accepted || chooser.chosenId() == 0)
            return;
        idClient = chooser.chosenId();
    }
    // A firm removed meanwhile: the package keeps its lines, the firm is chosen when it is closed.
    const std::optional<invoicing::Firm> firm = invoicing::firmById(*session_.db, int(idClient));
    sales::TsrPackSale w(session_, scanner_, idClient, firm ? firm->name : QString(),
                         firm ? firm->reduction : 0, this);
    w.exec();
}

void TsrMain::openDiscounts(QWidget *over)
{
    // The same right as the menu command, also when a delivery line opens it.
    if (!session_.hasRight(Right::Deliveries))
        return;
    sales::TfrmDiscounts w(session_, over);
    w.exec();
}

void TsrMain::openDelivery()
{
    // Repeats until a supplier exists: each turn offers the suppliers window, and a No or a
    // refused command ends the delivery.
    while (!stock::anySupplier(*session_.db)) {
        if (!session_.prompt->yesNo(
                QStringLiteral("Няма въведени доставчици. Желаете ли да въведете доставчици?")))
            return;
        if (!commands_.run(QStringLiteral("mnDostavClick")))
            return; // no right to the suppliers window
    }
    const auto day = TsrDate::choose(this, QStringLiteral("Дата на доставката"), QDate::currentDate());
    if (!day)
        return;
    stock::TsrIzbDost supplier(*session_.db, this);
    if (supplier.exec() != QDialog::Accepted || supplier.supplierId() == 0)
        return;
    session_.prompt->waitMessage(QStringLiteral("Зареждане на номенклатурата, моля изчакайте ..."));
    stock::TsrDostParts w(session_, scanner_, stock::DostMode::Delivery, supplier.supplierId(),
                          supplier.supplierName(), *day, this);
    // The delivery window reaches the discounts only through openDiscounts, so the same right is
    // checked there.
    w.openDiscounts = [this, &w] { openDiscounts(&w); };
    session_.prompt->waitMessage(QString());
    w.exec();
}

void TsrMain::mnClerksClick()
{
    staff::TsrClerks w(session_, this);
    w.exec();
    // The logged-in clerk may have been renamed; his rights stay as read at login.
    if (const auto clerk = staff::loadClerk(*session_.db, session_.clerkId)) {
        session_.clerkName = clerk->name;
        statusUser_->setText(QStringLiteral("Потребител: ") + session_.clerkName);
    }
}

// Aims half a second past the next full hour. For example, at 14:37:10 next is 14:00, plus an hour
// gives 15:00, so the wait is 22 min 50 s plus 500 ms.
void TsrMain::scheduleHourTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date(), QTime(now.time().hour(), 0));
    hourTimer_->start(static_cast<int>(now.msecsTo(next.addSecs(3600))) + 500);
}

void TsrMain::hourChanged(const QDateTime &now)
{
    const int hour = now.time().hour();
    // Only at 12 and 18 o'clock, and only when the export callback is set; any exception from it
    // is swallowed.
    if (hourlyExport && (hour == 12 || hour == 18)) {
        try {
            hourlyExport();
        } catch (...) {
            // The scheduled export never stops the shop's work.
        }
    }
    if (!session_.db)
        return;
    try {
        // With a database open, expiring protocols become a warning every hour; an empty text
        // shows nothing.
        const QString warning = protocolWarning(expiringProtocols(*session_.db, now));
        if (!warning.isEmpty())
            session_.prompt->warning(warning);
    } catch (const data::DbError &) {
        // Tried again next hour.
    }
}

void TsrMain::formShow()
{
    // A set chkExit closes the window as soon as it is shown. Otherwise the order is: own firm,
    // settings, pending receipts, due Z report, then an unfinished package.
    if (chkExit) {
        close();
        return;
    }
    // Without a stored own firm, the firm dialog opens with cancel disabled, so it must be filled
    // in.
    if (session_.db && !hasOwnFirm(*session_.db))
        mnMyInfoClick(true);
    // The settings once on every computer, also on those that started before the window existed.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    LocalSettings &settings = *session_.settings;
    if (session_.db && (!settings.contains(QLatin1String(Local::FirstRun)) ||
                        !settings.contains(QLatin1String(Local::SettingsShown)))) {
        mnPrefsClick();
        settings.setValue(QLatin1String(Local::SettingsShown), today);
    }
    // After this FirstRun holds today's ISO date; it is written only when the day differs.
    if (settings.text(QLatin1String(Local::FirstRun)) != today)
        settings.setValue(QLatin1String(Local::FirstRun), today);
    // Receipts printed for payments this computer never wrote (the program ended between the two).
    fiscal::settlePendingPrints(session_, this);
    // A day of receipts whose Z report was never printed: the device wants it before the next day's.
    finance::offerDueZReport(session_, QDate::currentDate());
    // A package this computer left open when the program ended: its pieces are still taken.
    if (session_.db && !session_.pcId.isEmpty()) {
        std::optional<qint64> client;
        try {
            // A database error here counts as no unfinished package.
            client = sales::unfinishedPackageClient(*session_.db, session_.pcId);
        } catch (const data::DbError &) {
        }
        if (client) {
            session_.prompt->show(Prompt::messageCaption(),
                                  QStringLiteral("Има незавършена продажба към клиент!"),
                                  PromptIcon::Warning);
            openPackageSale(*client);
        }
    }
}

TsrNastr *TsrMain::settingsWindow()
{
    // Created once and reused; its callbacks refresh command visibility after a save and route a
    // database switch through reopenDatabase.
    if (!nastr_) {
        nastr_ = new TsrNastr(session_, scanner_, this);
        nastr_->archiveDefaultFolder = archiveDefaultFolder;
        nastr_->acceptedDatabaseNames = acceptedDatabaseNames;
        nastr_->settingsSaved = [this] { updateCommandVisibility(); };
        nastr_->reopenDatabase = [this](const std::function<void()> &work) { reopenDatabase(work); };
    }
    return nastr_;
}

void TsrMain::openExternals(qint64 idPor)
{
    field::TfrmExt w(session_, QDate::currentDate(), this);
    w.orderChanged = [this] {
        if (register_ && register_->isVisible())
            register_->reload();
    };
    if (idPor > 0)
        w.showOrder(idPor);
    w.exec();
}

void TsrMain::mnPrefsClick()
{
    TsrNastr *w = settingsWindow();
    w->formShow();
    w->exec();
    // Run again after the window closes, since the settings may have changed the flags and
    // preferences it reads.
    updateCommandVisibility();
}

void TsrMain::mnMyInfoClick(bool firstStart)
{
    TfrmMyInfo w(session_, this);
    // On first start the dialog cannot be cancelled, so the firm must be recorded.
    w.setCancelEnabled(!firstStart);
    w.exec();
}

QString TsrMain::databaseLocation() const
{
    // The settings hold the full location (a server's password included).
    return session_.settings->text(QLatin1String(Local::BaseFile));
}

QString TsrMain::templatesFolder() const
{
    // Derived from the stored location on every call, so it follows a switch of database.
    return maintenance::templatesFolderFor(databaseLocation(), serverTemplatesFolder);
}

void TsrMain::N6Click()
{
    if (!session_.db)
        return;
    // Modal by itself: a disabled main window would disable this window and its file dialog too.
    maintenance::TsrArhiv w(QStringLiteral("Архивиране на базите данни"), this);
    w.setWindowModality(Qt::ApplicationModal);
    maintenance::ArchiveActions actions(*session_.prompt, *session_.settings, w.ui(), archiveDefaultFolder);
    w.show();
    // The snapshot is taken from the open connection: nothing to reopen afterwards.
    actions.manualArchive(*session_.db, templatesFolder());
    w.close();
}

void TsrMain::mnRestoreClick()
{
    if (!session_.prompt->yesNoProposingNo(maintenance::ArchiveActions::restoreQuestion(),
                                           QStringLiteral("ВНИМАНИЕ")))
        return;
    maintenance::TsrArhiv w(QStringLiteral("Възстановяване на базите данни от архив"), this);
    w.setWindowModality(Qt::ApplicationModal);
    maintenance::ArchiveActions actions(*session_.prompt, *session_.settings, w.ui(), archiveDefaultFolder);
    w.show();
    // The location and the folder are read before the work is handed to reopenDatabase, which runs
    // the restore through withDatabaseClosed.
    const QString location = databaseLocation();
    const QString folder = templatesFolder();
    reopenDatabase([&] { actions.restore(location, folder); });
    w.close();
}

void TsrMain::closeEvent(QCloseEvent *event)
{
    // Asks only once: closingConfirmed_ lets a second close through without asking, and a set
    // chkExit closes without asking or archiving.
    if (!chkExit && !closingConfirmed_) {
        if (!session_.prompt->yesNo(QStringLiteral("Желаете ли да излезете от програмата?"))) {
            event->ignore();
            return;
        }
        closingConfirmed_ = true;
        // The automatic archive runs only after the exit is confirmed, and only when the local
        // flag asks for it.
        if (autoArchive && session_.settings->flag(QLatin1String(Local::AutoArchive)))
            autoArchive();
    }
    event->accept();
}

bool TsrMain::smallScreen(const QSize &available)
{
    // For example, 1366x768 counts as small because its height is under 800, while 1920x1080 does
    // not.
    return available.width() < 1366 || available.height() < 800;
}

void TsrMain::buildDayPanel()
{
    dayPanel_ = new DayPanel(this);
    setCentralWidget(dayPanel_);
    connect(dayPanel_, &DayPanel::listChosen, this, &TsrMain::openRegisterOn);
    connect(dayPanel_, &DayPanel::tillChosen, this, [this] { commands_.run(QStringLiteral("bKasaClick")); });
    // Counted once the window is up, never on the way to it, and again after every command.
    commands_.afterRun = [this] { refreshDay(); };
    QTimer::singleShot(0, this, &TsrMain::refreshDay);
}

void TsrMain::refreshDay()
{
    // Checked until the database has a valid euro date; the first time it has one, the preferences
    // are reloaded once, and prefsInEuro_ then stays true.
    if (!prefsInEuro_ && session_.db && session_.prefs) {
        prefsInEuro_ = finance::euroFrom(*session_.db).isValid();
        if (prefsInEuro_)
            session_.prefs->load();
    }
    dayPanel_->refresh(session_, QDate::currentDate());
}

void TsrMain::openRegisterOn(orders::ReadyList list)
{
    // The register resets its search each time it opens; the list follows
    // once it is up. Without the register's right nothing opens.
    QTimer::singleShot(0, this, [this, list] {
        if (register_ && register_->isVisible())
            register_->showReadyList(list, QDate::currentDate());
    });
    // The single-shot runs once mnPorClick's exec is spinning the event loop; if the command is
    // refused, the register is not visible and the list is dropped.
    commands_.run(QStringLiteral("mnPorClick"));
}

void TsrMain::openRegisterOnOrder(qint64 idPor)
{
    // As with the ready-made lists: the search follows once the register is up.
    QTimer::singleShot(0, this, [this, idPor] {
        if (register_ && register_->isVisible())
            register_->showOrder(idPor);
    });
    // Same order as openRegisterOn: the posted search waits for the register's exec.
    commands_.run(QStringLiteral("mnPorClick"));
}

void TsrMain::TBItem4Click()
{
    const QString path = presentationPdfPath();
    if (!writePresentationPdf(path)) {
        session_.prompt->show(Prompt::errorCaption(),
                              QStringLiteral("Файлът не може да бъде записан: ") + path, PromptIcon::Error);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // openDocument, when set, replaces the desktop handler; a false result from either is taken as
    // no PDF viewer.
    if (!(openDocument ? openDocument(url) : QDesktopServices::openUrl(url)))
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Няма програма за преглед на PDF файлове.\nФайлът е ") + path,
                              PromptIcon::Warning);
}

bool TsrMain::event(QEvent *e)
{
    // Back from another window or program: the day may have moved on.
    if (e->type() == QEvent::WindowActivate && session_.db)
        refreshDay();
    return QMainWindow::event(e);
}

void TsrMain::reopenDatabase(const std::function<void()> &work)
{
    // The work is handed to withDatabaseClosed when set; afterwards, whatever database the session
    // then holds is treated as the current one.
    if (withDatabaseClosed)
        withDatabaseClosed(work);
    if (!session_.db)
        return;
    // Another database: its preferences decide the commands, its orders the day.
    statusWhere_->setText(session_.db->location());
    dayPanel_->forgetTill();
    session_.templatesFolder = templatesFolder();
    updateCommandVisibility();
    refreshDay();
}

void TsrMain::showShopInCaption(const QString &shop)
{
    // Without a shop name the caption is the plain program caption with its version.
    setWindowTitle(shop.isEmpty() ? mainCaption(version_)
                                  : mainCaption(version_) + QStringLiteral(" — ") + shop);
}

} // namespace morlenta::shell
