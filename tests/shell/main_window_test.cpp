// The main window as a clerk meets it: the day's lines and the lists they
// open, the keys of the frequent commands, a restore that brings another
// database's commands, and the splash of a slow start.

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/session.h"
#include "data/database.h"
#include "fiscal/fiscal_device.h"
#include "maintenance/archive.h"
#include "maintenance/archive_actions.h"
#include "orders/tfrm_spr_por.h"
#include "platform/data_grid.h"
#include "shell/day_panel.h"
#include "shell/tsr_main.h"
#include "shell/tsr_splash.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

namespace {

// Runs `check` on the first top-level widget of type T once one is shown
// (a modal window opened by the next step) and `ready`, then closes it.
template <class T>
void whenShown(const std::function<void(T *)> &check, const std::function<bool(T *)> &ready = {})
{
    // The timer is created here with no parent and fires every 20 ms. It deletes itself through
    // deleteLater once it takes a window, so each call of whenShown handles at most one window.
    auto *poll = new QTimer;
    poll->setInterval(20);
    // The counter sits in a shared_ptr so every timeout of the copied lambda counts on the same
    // value. At 20 ms a tick, 250 ticks make the five seconds after which a window is taken even
    // when it is not ready.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, check, ready, ticks] {
        // Never ready after five seconds: closed unchecked, so the test fails instead of hanging.
        const bool late = ++*ticks > 250;
        // Each tick scans every top-level widget and takes the first visible T that is ready, or
        // any visible T once late. With no ready predicate, the first visible T is taken.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible() && (late || !ready || ready(t))) {
                poll->stop();
                poll->deleteLater();
                if (!late)
                    check(t);
                // Closing the window ends its modal loop, which lets the click or command that
                // opened it return to the test.
                t->close();
                return;
            }
    });
    poll->start();
}

} // namespace

// The fixture gives each test a Session over the test database, with user Administrator in the
// local settings, clerk 1, every one of 47 rights granted, and preferences filled with defaults
// for today.
class DayTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped engine has no database, so setup stops before anything reads db().
        if (IsSkipped())
            return;
        settings().setValue(QLatin1String(Local::User), QStringLiteral("Administrator"));
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
        prefs = std::make_unique<Preferences>(db());
        prefs->fillDefaults(today);
        session.prefs = prefs.get();
        session.clerkId = 1;
        session.clerkName = QStringLiteral("Администратор");
        // The rights are one character per right, read at position Right::X - 1. The tests
        // withdraw a right by writing '2' there.
        session.rights = QString(47, QLatin1Char('1'));
    }
    // Inserts one porychka row. The ready flag comes from whether a ready date was given, so the
    // default empty date makes an order that is not ready.
    void order(qint64 number, const QDate &taken, int state, const QDate &ready = {}, bool payed = false)
    {
        db().insert(QStringLiteral("porychka"),
                    {{QStringLiteral("idPor"), number},
                     {QStringLiteral("PorDate"), taken},
                     {QStringLiteral("clientNames"), QStringLiteral("Клиент %1").arg(number)},
                     {QStringLiteral("porState"), state},
                     {QStringLiteral("ready"), ready.isValid()},
                     {QStringLiteral("readyDate"), ready},
                     {QStringLiteral("payed"), payed}});
    }
    // The shop of one day: what each line must count.
    void fillDay()
    {
        // Orders 1 and 2 are taken today, so the taken line counts 2. Order 8 is taken yesterday
        // and does not add to that count.
        order(1, today, 1);
        order(2, today, 1);
        // Order 3 is the only state-2 order. The waiting line dates it from its order date: 40
        // days ago, which is over 30, so "над 30 дни: 1".
        order(3, today.addDays(-40), 2);                     // waiting for parts for 40 days
        // Orders 4 and 5 are ready and unpaid, so the line counts 2. The oldest is dated by its
        // ready date, 45 days and not its 50-day order date, and only it passes 30 days.
        order(4, today.addDays(-50), 3, today.addDays(-45)); // ready, not collected for 45 days
        order(5, today.addDays(-3), 3, today.addDays(-2));
        // Order 6 is paid, which keeps it out of the ready line even though it is ready.
        order(6, today.addDays(-60), 3, today.addDays(-55), true); // collected
        order(7, today.addDays(-5), 5);                            // at another service
        // The external line expects since(5), the order date, not this DateSend of 4 days ago.
        db().insert(QStringLiteral("externals"),
                    {{QStringLiteral("idPor"), 7},
                     {QStringLiteral("DateSend"), today.addDays(-4)},
                     {QStringLiteral("back"), false},
                     {QStringLiteral("Contragent"), QStringLiteral("Сервиз Юг")}});
        // The protocols line counts protocols that end today and are not closed. Order 8 is the
        // one row it sees.
        order(8, today.addDays(-1), 1); // a cash register, its protocol ends today
        db().insert(QStringLiteral("protokol_ka"), {{QStringLiteral("idPor"), 8},
                                                    {QStringLiteral("ProtNo"), 1},
                                                    {QStringLiteral("DateEnd"), today},
                                                    {QStringLiteral("TimeEnd"), QTime(17, 0)},
                                                    {QStringLiteral("closed"), false}});
        // The till sums the amounts of currency 1: 100 + (-30) gives the expected "70.00 лв.".
        for (const double amount : {100.0, -30.0})
            db().insert(QStringLiteral("kasa"), {{QStringLiteral("Data"), today},
                                                 {QStringLiteral("Suma"), amount},
                                                 {QStringLiteral("idVal"), 1},
                                                 {QStringLiteral("UserID"), 1}});
    }
    // Every date in the fixture is relative to this value, fixed at construction, so the expected
    // texts do not depend on the calendar day.
    const QDate today = QDate::currentDate();
    FakePrompt prompt;
    Session session;
    std::unique_ptr<Preferences> prefs;
};

TEST_P(DayTest, LinesCountTheDayAndOpenTheRegisterOnTheirList)
{
    fillDay();
    TsrMain w(session, 3.8);
    w.show();
    w.refreshDay();
    DayPanel *day = w.dayPanel();
    // The day panel must be the central widget for the clicks below to reach its lines.
    ASSERT_EQ(w.centralWidget(), day);
    // Builds the "date (N дни)" part that the lines append for their oldest order.
    auto since = [&](int days) {
        return dateText(today.addDays(-days)) + QStringLiteral(" (%1 дни)").arg(days);
    };
    EXPECT_EQ(day->btnTaken->text(), QStringLiteral("Приети днес: 2"));
    EXPECT_EQ(day->btnWaiting->text(), QStringLiteral("Чакат части: 1 — най-старата от ") + since(40) +
                                           QStringLiteral(", над 30 дни: 1"));
    EXPECT_EQ(day->btnReady->text(), QStringLiteral("Готови, но непредадени: 2 — най-старата от ") +
                                         since(45) + QStringLiteral(", над 30 дни: 1"));
    EXPECT_EQ(day->btnExternal->text(), QStringLiteral("Във външен сервиз: 1 — най-старата от ") + since(5));
    EXPECT_EQ(day->btnProtocols->text(), QStringLiteral("Протоколи за касови апарати, изтичащи днес: 1"));
    EXPECT_TRUE(day->btnTill->isVisible());
    EXPECT_EQ(day->btnTill->text(), QStringLiteral("Наличност в касата: 70.00 лв."));

    // Each case ties a day line to the list it should open, the radio button expected checked in
    // the order register, and the order numbers expected in its grid.
    struct Case {
        QPushButton *line;
        orders::ReadyList list;
        const char *radio;
        QList<qint64> orders;
    };
    using orders::ReadyList;
    const Case cases[] = {
        {day->btnTaken, ReadyList::TakenIn, "rb3", {1, 2}},
        {day->btnWaiting, ReadyList::WaitingParts, "rb7", {3}},
        {day->btnReady, ReadyList::ReadyUnpaid, "rb2", {4, 5}},
        {day->btnExternal, ReadyList::AtOutsideService, "rb8", {7}},
        {day->btnProtocols, ReadyList::ProtocolsDue, "rb9", {8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radio);
        QString checked;
        QList<qint64> shown;
        // The register's filter label must show this description before the window is inspected.
        // The ready predicate below waits for that, so the grid is read only after the list's
        // filter is applied.
        const QString description = orders::dayListQuery(c.list, today).description;
        // The helper is armed before the click because the click returns only after the modal
        // register window is closed.
        whenShown<orders::TfrmSprPor>(
            [&](orders::TfrmSprPor *r) {
                for (QRadioButton *rb : r->findChildren<QRadioButton *>())
                    if (rb->isChecked())
                        checked = rb->objectName();
                // Every grid row is made current in turn so that currentValue reads its idPor.
                for (int i = 0; i < r->dtPor->rowCount(); ++i) {
                    r->dtPor->setCurrentSourceRow(i);
                    shown << r->dtPor->currentValue(QStringLiteral("idPor")).toLongLong();
                }
            },
            [&](orders::TfrmSprPor *r) { return r->lblFilter->text() == description; });
        QTest::mouseClick(c.line, Qt::LeftButton);
        EXPECT_EQ(checked, QLatin1String(c.radio));
        // The order of the grid rows is not part of the check, so the ids are sorted before the
        // comparison with the sorted expected lists.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.orders);
    }

    // An order collected meanwhile: the line follows once a command has closed.
    db().execute(QStringLiteral("update porychka set payed = ? where idPor = ?"), {true, 5});
    // Whatever dialog the command opens is closed without a check, so that run() returns.
    whenShown<QDialog>([](QDialog *) {});
    // After the command named TBItem14Click closes, the ready line must count only order 4.
    EXPECT_TRUE(w.commands().run(QStringLiteral("TBItem14Click")));
    EXPECT_TRUE(day->btnReady->text().startsWith(QStringLiteral("Готови, но непредадени: 1 — ")));
}

// Withdrawing the till right hides the till line but leaves the lines clickable. Withdrawing the
// register right keeps the counts but disables all five lines.
TEST_P(DayTest, ClerkWithoutTheTillsRightSeesNoTillAndWithoutTheRegisterCannotOpenLines)
{
    fillDay();
    session.rights[Right::CashDesk - 1] = QLatin1Char('2');
    TsrMain w(session, 3.8);
    w.show();
    w.refreshDay();
    DayPanel *day = w.dayPanel();
    EXPECT_FALSE(day->btnTill->isVisible());
    EXPECT_TRUE(day->btnReady->isEnabled());

    session.rights[Right::OrderRegister - 1] = QLatin1Char('2');
    w.refreshDay();
    // Only the first 26 characters, up to the count, are compared. This shows the counts stay in
    // the lines without the register right.
    EXPECT_EQ(day->btnReady->text().left(26), QStringLiteral("Готови, но непредадени: 2 "));
    for (QPushButton *b :
         {day->btnTaken, day->btnWaiting, day->btnReady, day->btnExternal, day->btnProtocols})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
}

// With no rows, each line reads zero and is disabled, since there is nothing to open.
TEST_P(DayTest, EmptyShopShowsZerosAndNothingToOpen)
{
    TsrMain w(session, 3.8);
    w.show();
    w.refreshDay();
    DayPanel *day = w.dayPanel();
    EXPECT_EQ(day->btnWaiting->text(), QStringLiteral("Чакат части: 0"));
    EXPECT_FALSE(day->btnWaiting->isEnabled());
    EXPECT_EQ(day->btnTill->text(), QStringLiteral("Наличност в касата: 0.00 лв."));
    // The panel's heading ends with today's date in dateText form.
    EXPECT_TRUE(day->Label1->text().endsWith(dateText(today)));
}

// A changeover row 30 days back changes how the till is shown. In the first expectation, the idVal
// 3 entry appears in EUR.
TEST_P(DayTest, AChangedOverShopsTillIsInEuroWithALevaRemainderApart)
{
    const QDate d = today.addDays(-30);
    db().insert(QStringLiteral("changeover"),
                {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), d}, {QStringLiteral("Kind"), 1}});
    const auto till = [&](const QDate &day, double amount, int currency) {
        db().insert(QStringLiteral("kasa"), {{QStringLiteral("Data"), day},
                                             {QStringLiteral("Suma"), amount},
                                             {QStringLiteral("idVal"), currency},
                                             {QStringLiteral("UserID"), 1}});
    };
    till(today, 25, 3);
    TsrMain w(session, 3.8);
    w.show();
    w.refreshDay();
    EXPECT_EQ(w.dayPanel()->btnTill->text(), QStringLiteral("Наличност в касата: 25.00 EUR"));
    // A currency-1 entry dated five days before the changeover stays apart, shown after the EUR
    // amount as "10.00 лв.".
    till(d.addDays(-5), 10, 1); // leva the changeover did not carry over
    w.refreshDay();
    EXPECT_EQ(w.dayPanel()->btnTill->text(), QStringLiteral("Наличност в касата: 25.00 EUR, 10.00 лв."));
}

// Without a fiscal device the day says that its payments print no receipts.
TEST_P(DayTest, TheDaySaysWhenThisComputersPaymentsAreNotFiscalised)
{
    // With no device saved in the settings, the fiscal label is visible and reads exactly the
    // fixed text.
    TsrMain w(session, 3.8);
    w.show();
    w.refreshDay();
    const QString line = QStringLiteral("Плащанията не се фискализират: няма избрано фискално устройство.");
    EXPECT_TRUE(w.dayPanel()->lblFiscal->isVisible());
    EXPECT_EQ(w.dayPanel()->lblFiscal->text(), line);
    fiscal::DeviceSettings device;
    device.printerId = QStringLiteral("dt517985");
    device.serial = QStringLiteral("DT517985");
    // Saving any device in the local settings hides the label on the next refresh, and
    // notFiscalisedText becomes empty.
    fiscal::saveDevice(settings(), device);
    w.refreshDay();
    EXPECT_FALSE(w.dayPanel()->lblFiscal->isVisible());
    EXPECT_TRUE(fiscal::notFiscalisedText(settings()).isEmpty());
    // Saving nullopt removes the device, and the label and its text come back.
    fiscal::saveDevice(settings(), std::nullopt);
    w.refreshDay();
    EXPECT_TRUE(w.dayPanel()->lblFiscal->isVisible());
    EXPECT_EQ(fiscal::notFiscalisedText(settings()), line);
}

TEST_P(DayTest, AFailedScheduledExportIsALineOfTheDayNotAMessage)
{
    // These settings turn on the scheduled export of all orders, aimed at a path in a folder
    // "gone" that does not exist.
    settings().setValue(QLatin1String(Local::PublishToInternet), true);
    settings().setValue(QLatin1String(Local::ExportSchedule), 1);
    settings().setValue(QLatin1String(Local::ExportAllOrders), true);
    settings().setValue(QLatin1String(Local::PathToExportAll), tempPath(QStringLiteral("gone/spisak.html")));
    // Order 1 is ready and unpaid, so the export has a row to write.
    order(1, today.addDays(-2), 3, today.addDays(-1));
    TsrMain w(session, 3.8);
    w.show();
    DayPanel *day = w.dayPanel();
    // Both hours go through hourChanged. Whichever runs the export, no prompt may record a
    // message, and the failure must appear only as the panel's export line.
    for (const int hour : {12, 18})
        w.hourChanged(QDateTime(today, QTime(hour, 0)));
    EXPECT_TRUE(prompt.records().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(day->lblExport->isVisible());
    EXPECT_TRUE(
        day->lblExport->text().contains(QStringLiteral("Експортът на готовите поръчки не е завършен")));
    // The folder is there again: the next export clears the line.
    QDir().mkpath(tempPath(QStringLiteral("gone")));
    settings().setValue(QLatin1String(Local::PathToExportAll), tempPath(QStringLiteral("gone/spisak.html")));
    w.hourChanged(QDateTime(today, QTime(18, 0)));
    EXPECT_FALSE(day->lblExport->isVisible());
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("gone/spisak.html"))));
}

TEST_P(DayTest, FrequentCommandsHaveTheirShortcutsInTheMenus)
{
    TsrMain w(session, 3.8);
    // Each of the four actions, found by object name, must carry its key.
    const std::pair<const char *, const char *> keys[] = {
        {"bNew", "Ctrl+N"}, {"mnPor", "Ctrl+R"}, {"bKasa", "Ctrl+K"}, {"bNom", "Ctrl+M"}};
    for (const auto &[object, key] : keys) {
        QAction *a = w.findChild<QAction *>(QLatin1String(object));
        ASSERT_NE(a, nullptr) << object;
        EXPECT_EQ(a->shortcut(), QKeySequence(QLatin1String(key))) << object;
    }
    // No key twice.
    QList<QKeySequence> seen;
    // Every action with a shortcut is collected, and a key already seen is reported under the
    // second action's object name.
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->shortcut().isEmpty()) {
            EXPECT_FALSE(seen.contains(a->shortcut())) << qPrintable(a->objectName());
            seen << a->shortcut();
        }
    // From these three sizes, either a width of 1280 or a height of 760 counts as small, while
    // 1366 by 800 does not.
    EXPECT_TRUE(TsrMain::smallScreen(QSize(1280, 1024)));
    EXPECT_TRUE(TsrMain::smallScreen(QSize(1920, 760)));
    EXPECT_FALSE(TsrMain::smallScreen(QSize(1366, 800)));
    w.showShopInCaption(QStringLiteral("Демо Сервиз ЕООД (демонстрация)"));
    // The title joins the version passed to the constructor, 3.8 printed as 3.80, with the shop
    // name.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Morlenta - версия 3.80 — Демо Сервиз ЕООД (демонстрация)"));
}

TEST_P(DayTest, RestoreBringsTheCommandsAndTheDayOfTheRestoredDatabase)
{
    // The archive holds a shop in foreign currencies with one order waiting for parts.
    prefs->setInt(QLatin1String(Pref::Currency), 1);
    prefs->save();
    order(3, today.addDays(-2), 2);
    const QString archive = tempPath(QStringLiteral("shop.srz"));
    QDir().mkpath(tempPath(QStringLiteral("templates")));
    ASSERT_TRUE(maintenance::makeArchive(db(), tempPath(QStringLiteral("templates")), archive).ok());
    // The live database is then made to differ from the archive: currency 0 and no orders. After
    // the restore, both the rates action and the waiting line must change.
    prefs->setInt(QLatin1String(Pref::Currency), 0);
    prefs->save();
    db().execute(QStringLiteral("delete from porychka"));
    // BaseFile points at the test database's location.
    settings().setValue(QLatin1String(Local::BaseFile), location());

    TsrMain w(session, 3.8);
    w.serverTemplatesFolder = tempPath(QStringLiteral("templates"));
    w.show();
    w.refreshDay();
    QAction *rates = w.findChild<QAction *>(QStringLiteral("mnVal"));
    // With currency 0, the rates action is hidden before the restore.
    EXPECT_FALSE(rates->isVisible());
    EXPECT_EQ(w.dayPanel()->btnWaiting->text(), QStringLiteral("Чакат части: 0"));
    // As the program does: the start-up's opening and preferences again.
    w.withDatabaseClosed = [&](const std::function<void()> &work) {
        session.db = nullptr;
        session.prefs = nullptr;
        prefs.reset();
        closeDatabase();
        work();
        reopenDatabase();
        prefs = std::make_unique<Preferences>(db());
        prefs->loadAtStart(today);
        session.db = &db();
        session.prefs = prefs.get();
    };
    // Answers the restore question with Yes.
    prompt.expectQuestion(maintenance::ArchiveActions::restoreQuestion(), PromptAnswer::Yes,
                          PromptAnswer::No);
    // The dialog is found by its child fileNameEdit. Pressing Enter there accepts the typed path,
    // which closes the dialog.
    whenShown<QFileDialog>([&](QFileDialog *d) {
        // The clerk types the archive's path and presses Enter.
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(archive);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The dialog opens in the temporary folder.
    w.archiveDefaultFolder = tempPath(QString());
    w.findChild<QAction *>(QStringLiteral("mnRestore"))->trigger();
    // waits() holds the messages the restore showed. The last one must be the success text.
    ASSERT_FALSE(prompt.waits().isEmpty()) << qPrintable(prompt.texts().join(QLatin1Char('|')));
    EXPECT_EQ(prompt.waits().last(), QStringLiteral("Възстановяването от архива е успешно"));
    // The restored currency shows the rates action, and the waiting line counts the restored order
    // 3.
    EXPECT_TRUE(rates->isVisible());
    EXPECT_TRUE(w.dayPanel()->btnWaiting->text().startsWith(QStringLiteral("Чакат части: 1 — ")));
}

TEST(Splash, AppearsOnlyWhenTheStartTakesAWhileAndStepsAsideForDialogs)
{
    // Built with 60000, the splash stays hidden through advance(10), while its progress still
    // follows the call.
    TsrSplash quick(60000);
    quick.advance(10);
    EXPECT_FALSE(quick.isVisible());
    EXPECT_EQ(quick.progress(), 10);

    // Built with 0, the splash shows on an advance made while it is not paused.
    TsrSplash slow(0);
    // An advance made while paused does not show the splash, and resuming alone does not show it
    // either. It first appears on the next advance.
    slow.pause(true); // a question before anything was shown
    slow.advance();
    EXPECT_FALSE(slow.isVisible());
    slow.pause(false);
    EXPECT_FALSE(slow.isVisible());
    slow.advance();
    EXPECT_TRUE(slow.isVisible());
    // Once shown, pausing hides the splash and resuming shows it again.
    slow.pause(true);
    EXPECT_FALSE(slow.isVisible());
    slow.pause(false);
    EXPECT_TRUE(slow.isVisible());
    // The two advance() calls without an argument leave progress at 2.
    EXPECT_EQ(slow.progress(), 2);
}

// The TEST_P cases of DayTest run only through this instantiation.
MORLENTA_ON_BOTH_ENGINES(DayTest);
