/*
 * Tests the salary rules and the salary windows. addItem records an advance, bonus or deduction
 * for a clerk in paymClerks, and an advance also leaves the till as a negative kasa row.
 * salaryFigures sums a month's base pay, earnings and deductions, and paySalary pays the month
 * once into kasa, expenses and zaplati and marks its items paid. Both take the moment as an
 * argument, so the rule tests pass fixed November and December moments, while the window tests
 * work from the current date. SalariesTest gives every test one active clerk with a base pay of
 * 600, plus helpers for earnings and row counts; the last tests drive TsrPaym, TsrZapl and
 * TsrSprZapl through TsrMain's commands.
 */
#include "staff/salaries.h"

#include "common/money.h"
#include "data/database.h"
#include "platform/money_edit.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QSqlQuery>

#include <thread>

using namespace morlenta;
using morlenta::test::click;
using morlenta::test::typeInto;
using namespace morlenta::staff;
using morlenta::test::SessionTest;

namespace {

class SalariesTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Returns early for a skipped test, so nothing is inserted.
        if (IsSkipped())
            return;
        // The one clerk every test works with, with a base pay of 600.
        clerk = db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Петър")},
                                                       {QStringLiteral("Active"), true},
                                                       {QStringLiteral("worker"), 0},
                                                       {QStringLiteral("Pay"), 600.0}});
    }
    // An unpaid earning dated the 10th of the month, noted as coming from an order; the month
    // defaults to November.
    void earning(double suma, int month = 11)
    {
        db().insert(QStringLiteral("paymClerks"), {{QStringLiteral("idClerk"), clerk},
                                                   {QStringLiteral("data"), QDate(2026, month, 10)},
                                                   {QStringLiteral("mesec"), month},
                                                   {QStringLiteral("godina"), 2026},
                                                   {QStringLiteral("suma"), suma},
                                                   {QStringLiteral("payed"), false},
                                                   {QStringLiteral("notes"), QStringLiteral("От поръчка")}});
    }
    int rows(const QString &table)
    {
        // Only called with table names written in the tests, which are joined into the query text.
        return db().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    qint64 clerk = 0;
    // An advance made on this November day falls in November; paying on this December day means
    // November has closed and December is still running.
    const QDateTime november{QDate(2026, 11, 20), QTime(9, 0)};
    const QDateTime december{QDate(2026, 12, 12), QTime(9, 0)};
};

} // namespace

TEST_P(SalariesTest, AdvancesGoThroughTheTillAndTheSalaryAddsUp)
{
    earning(12.40);
    earning(7.35);
    // addItem returns no message on success; the amount arrives as text and is parsed.
    EXPECT_FALSE(addItem(session, clerk, ItemKind::Advance, QStringLiteral("50"), {}, november));
    // The advance leaves the till as -50 with a note naming the clerk and the month, and is also
    // kept in paymClerks as a negative item.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), -50.0);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa")).toString(),
              QStringLiteral("Аванс за Петър - Ноември 2026"));
    EXPECT_EQ(db().scalar(QStringLiteral("select notes from paymClerks where suma < 0")).toString(),
              QStringLiteral("Аванс"));

    const SalaryFigures f = salaryFigures(db(), clerk, 11, 2026);
    // The earnings 12.40 + 7.35 = 19.75 are shown as the whole number 20.
    EXPECT_EQ(f.percent, 20); // 19.75
    EXPECT_DOUBLE_EQ(f.minus, 50);
    // net() uses the rounded figure: 600 + 20 - 50 = 570.
    EXPECT_DOUBLE_EQ(f.net(), 570);

    // In December, that month is still open and the next January lies ahead, so both are refused
    // with their messages; paySalary returns an empty message when it pays.
    EXPECT_EQ(paySalary(session, clerk, 12, 2026, december),
              QStringLiteral("Не можете да плащате преди да е приключил текущия месец"));
    EXPECT_EQ(paySalary(session, clerk, 1, 2027, december),
              QStringLiteral("Не можете да плащате за бъдещ период"));
    ASSERT_FALSE(paySalary(session, clerk, 11, 2026, december));
    // With the newest till row first, this is the salary taken out at its net of 570.
    QSqlQuery k = db().exec(QStringLiteral("select Suma, Notes from kasa order by id desc"));
    ASSERT_TRUE(k.next());
    EXPECT_DOUBLE_EQ(k.value(0).toDouble(), -570.0);
    EXPECT_EQ(k.value(1).toString(), QStringLiteral("Заплата - Петър - Ноември 2026"));
    // The salary is also booked as an expense of the salaries type, noted with the clerk and the
    // month.
    EXPECT_DOUBLE_EQ(
        db().scalar(QStringLiteral("select e.suma from expenses e join typeexpenses t on t.id = e.typeid "
                                   "where e.notes = 'Петър - Ноември 2026' and t.type = 'Заплати'"))
            .toDouble(),
        570.0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from paymClerks where payed = ?"), {false}).toInt(),
              0);
    // zaplati keeps the rounded percent.
    EXPECT_EQ(db().scalar(QStringLiteral("select percent from zaplati")).toInt(), 20);
    // Paid once: again refused, nothing doubled.
    EXPECT_TRUE(paySalary(session, clerk, 11, 2026, december));
    EXPECT_EQ(rows(QStringLiteral("zaplati")), 1);
    EXPECT_EQ(rows(QStringLiteral("kasa")), 2);
}

TEST_P(SalariesTest, AChangedOverShopPaysAdvancesAndSalariesInEuro)
{
    // With this changeover row present, both till rows are stored with idVal 3.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    earning(12.40);
    EXPECT_FALSE(addItem(session, clerk, ItemKind::Advance, QStringLiteral("50"), {}, november));
    ASSERT_FALSE(paySalary(session, clerk, 11, 2026, december));
    const QList<QVariantList> kasa = db().rows(QStringLiteral("select Suma, idVal from kasa order by id"));
    ASSERT_EQ(kasa.size(), 2);
    // The salary is 600 + 12 (12.40 rounded) - 50 = 562, with no conversion of the amounts.
    EXPECT_DOUBLE_EQ(kasa[1][0].toDouble(), -562.0);
    for (const QVariantList &r : kasa)
        EXPECT_EQ(r[1].toInt(), 3);
}

TEST_P(SalariesTest, ItemsAreCheckedAndAPaidMonthTakesNoMore)
{
    // Zero and "1e5" are both refused with the same positive-amount message.
    EXPECT_EQ(addItem(session, clerk, ItemKind::Bonus, QStringLiteral("0"), QStringLiteral("x"), november),
              positiveAmountText());
    EXPECT_EQ(addItem(session, clerk, ItemKind::Bonus, QStringLiteral("1e5"), QStringLiteral("x"), november),
              positiveAmountText());
    // A third decimal is refused, never rounded away: the message names the field.
    EXPECT_EQ(addItem(session, clerk, ItemKind::Advance, QStringLiteral("50.505"), {}, november),
              parseMoney(QStringLiteral("50.505"), QStringLiteral("Сума")).message);
    // A deduction needs a reason, and blanks alone count as none.
    EXPECT_EQ(
        addItem(session, clerk, ItemKind::Deduction, QStringLiteral("10"), QStringLiteral("  "), november),
        reasonText());
    EXPECT_FALSE(
        addItem(session, clerk, ItemKind::Deduction, QStringLiteral("10"), QStringLiteral("щета"), november));
    EXPECT_FALSE(
        addItem(session, clerk, ItemKind::Bonus, QStringLiteral("30"), QStringLiteral("награда"), november));
    // Deductions and bonuses are kept only in paymClerks.
    EXPECT_EQ(rows(QStringLiteral("kasa")), 0); // only advances go through the till
    const QList<PaymItem> items = monthItems(db(), clerk, 11, 2026);
    ASSERT_EQ(items.size(), 2);
    // A zaplati row marks November as paid; after that addItem refuses with salaryPaidText, and
    // the month keeps its two items.
    db().insert(QStringLiteral("zaplati"), {{QStringLiteral("idClerk"), clerk},
                                            {QStringLiteral("mesec"), 11},
                                            {QStringLiteral("godina"), 2026}});
    EXPECT_EQ(addItem(session, clerk, ItemKind::Bonus, QStringLiteral("5"), QStringLiteral("x"), november),
              salaryPaidText());
    EXPECT_EQ(monthItems(db(), clerk, 11, 2026).size(), 2);
    EXPECT_EQ(monthName(1), QStringLiteral("Януари"));
    // previousMonth wraps across the year: a January gives the December of the year before.
    EXPECT_EQ(previousMonth(QDate(2027, 1, 15)), (YearMonth{2026, 12}));
}

TEST_P(SalariesTest, TwoComputersPayingTheSameSalaryPayItOnce)
{
    earning(100);
    // The other payment runs on its own connection from openAnother, in a copy of the session that
    // points at it; both results are ignored because which of the two pays is not fixed.
    std::thread other([&] {
        auto conn = openAnother();
        Session s = session;
        s.db = conn.get();
        paySalary(s, clerk, 11, 2026, december);
    });
    paySalary(session, clerk, 11, 2026, december);
    other.join();
    // Whatever order the two ran in, one salary, one till row and one expense are stored.
    EXPECT_EQ(rows(QStringLiteral("zaplati")), 1);
    EXPECT_EQ(rows(QStringLiteral("kasa")), 1);
    EXPECT_EQ(rows(QStringLiteral("expenses")), 1);
}

// The windows, worked from the main window's commands.
#include "common/preferences.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "shell/tsr_main.h"
#include "staff/tsr_paym.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

TEST_P(SalariesTest, AnAdvanceThisMonthAndLastMonthsSalaryFromTheMainWindow)
{
    using morlenta::test::onDialog;
    const QDate today = QDate::currentDate();
    const YearMonth last = previousMonth(today);
    prefs->setInt(QLatin1String(Pref::FirstTimeYear), last.year - 1);
    // An unpaid earning of 40 dated into last month, which the payment window later pays.
    db().insert(QStringLiteral("paymClerks"), {{QStringLiteral("idClerk"), clerk},
                                               {QStringLiteral("data"), QDate(last.year, last.month, 3)},
                                               {QStringLiteral("mesec"), last.month},
                                               {QStringLiteral("godina"), last.year},
                                               {QStringLiteral("suma"), 40.0},
                                               {QStringLiteral("payed"), false},
                                               {QStringLiteral("notes"), QStringLiteral("От поръчка")}});
    shell::TsrMain main(session, 3.8);
    // Runs a command handler and returns the visible dialog it opened over main, or nullptr if
    // there is none.
    auto open = [&](const char *handler) -> QDialog * {
        EXPECT_TRUE(main.commands().run(QLatin1String(handler)));
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible() && d->parentWidget() == &main)
                return d;
        return nullptr;
    };
    // Flushes deferred deletions so a window deleted on close is really gone, and its effects on
    // main show, before the next check.
    auto closeWindow = [](QDialog *w) {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QMenu *salaries = main.menuBar()->findChild<QMenu *>(QStringLiteral("mnZapl"));
    ASSERT_NE(salaries, nullptr);

    // The window stays open beside the main window and locks the salaries menu meanwhile.
    auto *paym = qobject_cast<TsrPaym *>(open("mnAvansClick"));
    ASSERT_NE(paym, nullptr);
    EXPECT_FALSE(paym->isModal());
    EXPECT_FALSE(salaries->isEnabled());
    paym->Combo->setCurrentIndex(paym->Combo->findText(QStringLiteral("Петър")));
    // Registered before btnAdd is clicked, because the add dialog opens from that click.
    onDialog<TsrAddPaym>([this](TsrAddPaym *add) {
        // For an advance the notes are not typed in.
        EXPECT_TRUE(add->eNotes->isReadOnly());
        // No amount: said, and the same dialog stays with the amount to type.
        click(add->btnRec);
        ASSERT_FALSE(prompt.records().isEmpty());
        EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Внимание"));
        EXPECT_TRUE(add->isVisible());
        EXPECT_EQ(add->focusWidget(), add->eSuma);
        QTest::keyClicks(add->eSuma, QStringLiteral("50"));
        click(add->btnRec);
        EXPECT_FALSE(add->isVisible());
    });
    // The accepted advance shows as one row and takes 50 from the till.
    click(paym->btnAdd);
    EXPECT_EQ(paym->grid->rowCount(), 1);
    closeWindow(paym);
    EXPECT_TRUE(salaries->isEnabled());
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select sum(Suma) from kasa")).toDouble(), -50.0);

    // The answer is primed before the window opens, for the question its payment asks.
    prompt.expectQuestion(QStringLiteral("Желаете ли да изплатите заплатата сега?"), PromptAnswer::Yes);
    auto *zapl = qobject_cast<TsrZapl *>(open("mnPaymentClick"));
    ASSERT_NE(zapl, nullptr);
    // The month combo opens on last month; its index is the month minus one.
    EXPECT_EQ(zapl->cmbMonth->currentIndex() + 1, last.month);
    // The last clerk entry stands for all clerks.
    EXPECT_EQ(zapl->cmbClerk->itemText(zapl->cmbClerk->count() - 1), QStringLiteral("Всички служители"));
    zapl->cmbClerk->setCurrentIndex(zapl->cmbClerk->findText(QStringLiteral("Петър")));
    click(zapl->btnPay);
    // The label is read before the window is closed and deleted.
    const QString shown = zapl->lblSalary->text();
    EXPECT_FALSE(zapl->btnPay->isVisible()); // paid
    closeWindow(zapl);
    EXPECT_TRUE(shown.contains(QStringLiteral("(изплатена)"))) << shown.toStdString();
    // 600 base pay and 40 earned this last month; this month's advance is not in it.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select sum(Suma) from kasa")).toDouble(), -50.0 - 640.0);

    // The report shows every salary paid, or those of the months chosen.
    auto *report = qobject_cast<TsrSprZapl *>(open("mnSprPayClick"));
    ASSERT_NE(report, nullptr);
    // The report starts out listing every paid salary: one row, with export enabled.
    EXPECT_EQ(report->grid->rowCount(), 1);
    EXPECT_TRUE(report->btnExp->isEnabled());
    // A start of today lies past last month's salary, so the grid empties and printing is
    // disabled.
    setDateOf(report->dateFrom, today);
    EXPECT_EQ(report->grid->rowCount(), 0);
    EXPECT_FALSE(report->btnPrn->isEnabled());
    // Only the months of the two dates count here: from the 28th to the 1st of last month still
    // shows its salary, and an end in the month before hides it.
    setDateOf(report->dateFrom, QDate(last.year, last.month, 28));
    setDateOf(report->dateTo, QDate(last.year, last.month, 1));
    EXPECT_EQ(report->grid->rowCount(), 1);
    setDateOf(report->dateTo, QDate(last.year, last.month, 1).addDays(-1));
    EXPECT_EQ(report->grid->rowCount(), 0);
    closeWindow(report);
}

// A paid month keeps showing the figures it was paid with, even after later items and a new base
// pay.
TEST_P(SalariesTest, APaidMonthShowsTheSalaryAsItWasPaid)
{
    const QDate today = QDate::currentDate();
    const YearMonth last = previousMonth(today);
    prefs->setInt(QLatin1String(Pref::FirstTimeYear), last.year - 1);
    auto item = [&](double suma, const QString &notes) {
        db().insert(QStringLiteral("paymClerks"), {{QStringLiteral("idClerk"), clerk},
                                                   {QStringLiteral("data"), QDate(last.year, last.month, 3)},
                                                   {QStringLiteral("mesec"), last.month},
                                                   {QStringLiteral("godina"), last.year},
                                                   {QStringLiteral("suma"), suma},
                                                   {QStringLiteral("payed"), false},
                                                   {QStringLiteral("notes"), notes}});
    };
    // Last month gets 40 earned and a 15 advance, both paid at the current moment.
    item(40.0, QStringLiteral("От поръчка"));
    item(-15.0, QStringLiteral("Аванс"));
    ASSERT_FALSE(paySalary(session, clerk, last.month, last.year, QDateTime::currentDateTime()));
    // Later: a correction dated into the paid month and a new base pay.
    item(25.0, QStringLiteral("Корекция гаранционна поръчка"));
    db().execute(QStringLiteral("update clerks set Pay = ? where id = ?"), {700.0, clerk});

    shell::TsrMain main(session, 3.8);
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnPaymentClick")));
    TsrZapl *zapl = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *z = qobject_cast<TsrZapl *>(top); z && z->isVisible())
            zapl = z;
    ASSERT_NE(zapl, nullptr);
    zapl->cmbClerk->setCurrentIndex(zapl->cmbClerk->findText(QStringLiteral("Петър")));
    // The label shows the salary as paid: base 600, earnings 40 and deductions 15, net 625;
    // neither the later 25 nor the new 700 appears.
    EXPECT_EQ(zapl->lblSalary->text(),
              QStringLiteral("Основна заплата: 600.00   Заработка: 40   Аванси и удръжки: 15.00   "
                             "За изплащане: 625.00 лв.   (изплатена)"));
    EXPECT_FALSE(zapl->btnPay->isVisible());
    zapl->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // paidSalary returns the paid figures for a paid month and nothing for the current, unpaid
    // one.
    const std::optional<SalaryFigures> paid = paidSalary(db(), clerk, last.month, last.year);
    ASSERT_TRUE(paid);
    EXPECT_DOUBLE_EQ(paid->net(), 625.0);
    EXPECT_FALSE(paidSalary(db(), clerk, today.month(), today.year()));
}

// Under an open salary window the pay mode cannot change nor the salaries be
// cleared: the settings command is locked, from the menu and from anywhere else.
TEST_P(SalariesTest, TheSalaryWindowsLockTheSettingsWhileOpen)
{
    prefs->setInt(QLatin1String(Pref::FirstTimeYear), QDate::currentDate().year() - 1);
    shell::TsrMain main(session, 3.8);
    // action finds a command's QAction by object name, and allowed asks the command table whether
    // a handler may run right now.
    const auto action = [&](const char *name) { return main.findChild<QAction *>(QLatin1String(name)); };
    const auto allowed = [&](const char *handler) {
        return main.commands().allowed(*shell::findCommand(QLatin1String(handler)));
    };
    // Four payment windows and the report; all five lock the settings, and the payment windows
    // lock the clerks and restore commands too.
    const struct {
        const char *command;
        bool payments; // the payment windows lock the clerks and the archive too
    } windows[] = {
        {"mnAvans", true}, {"mnGloba", true}, {"mnNagrada", true}, {"mnPayment", true}, {"mnSprPay", false}};
    for (const auto &window : windows) {
        SCOPED_TRACE(window.command);
        // Each window is opened through its menu action rather than through commands().run.
        action(window.command)->trigger();
        QDialog *open = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible() && d->parentWidget() == &main)
                open = d;
        ASSERT_NE(open, nullptr);
        // The settings are locked three ways: the action is disabled, allowed says no, and running
        // the handler directly refuses and creates no TsrNastr dialog.
        EXPECT_FALSE(action("mnPrefs")->isEnabled());
        EXPECT_FALSE(allowed("mnPrefsClick"));
        EXPECT_FALSE(main.commands().run(QStringLiteral("mnPrefsClick")));
        EXPECT_EQ(main.findChild<QDialog *>(QStringLiteral("TsrNastr")), nullptr);
        EXPECT_EQ(allowed("mnClerksClick"), !window.payments);
        EXPECT_EQ(allowed("mnRestoreClick"), !window.payments);
        open->close();
        // After the close and the deferred deletion, the settings, the clerks command and the
        // mnZapl menu are all available again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(action("mnPrefs")->isEnabled());
        EXPECT_TRUE(allowed("mnPrefsClick"));
        EXPECT_TRUE(allowed("mnClerksClick"));
        EXPECT_TRUE(main.menuBar()->findChild<QMenu *>(QStringLiteral("mnZapl"))->isEnabled());
    }
}

// Instantiates every TEST_P of SalariesTest for both engines the macro covers.
MORLENTA_ON_BOTH_ENGINES(SalariesTest);
