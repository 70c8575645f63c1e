/*
 * Tests the short services: a batch window that gathers jobs per technician from the price list
 * and posts the till, income, technician shares and service log together, the recordBatch call
 * behind it, the price list editor, the service report and the list of outside services. The
 * fixture seeds two active clerks and three services, each with a client price pr1 and a
 * technician share pr2, and gives helpers to count rows and to select catalogue rows by name.
 * Dialogs opened from the main window are handled by onDialog callbacks set up before the action
 * that opens them.
 */
#include "services/service_windows.h"
#include "services/short_services.h"

#include "common/money.h"
#include "common/rights.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"
#include "support/shown_column.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

using namespace morlenta;
using namespace morlenta::services;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;
using morlenta::test::typeKeys;

namespace {

class ShortServicesTest : public SessionTest {
protected:
    // Skipped engines return early, so the clerks and services are not inserted into a database
    // that is not there.
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        ivan = clerk(QStringLiteral("Иван"));
        petar = clerk(QStringLiteral("Петър"));
        // pr2 is the technician's share: 6, 0 and 10 drive the share totals checked in the batch
        // test, where a share of 0 gives no payment row.
        cleaning = service(QStringLiteral("Почистване"), 20, 6);
        setup = service(QStringLiteral("Настройка"), 15, 0);
        copy = service(QStringLiteral("Прехвърляне на данни"), 30, 10);
    }
    qint64 clerk(const QString &name)
    {
        return db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), name},
                                                      {QStringLiteral("Active"), true},
                                                      {QStringLiteral("worker"), 0}});
    }
    qint64 service(const QString &name, double pr1, double pr2)
    {
        return db().insert(
            QStringLiteral("short_service"),
            {{QStringLiteral("Service"), name}, {QStringLiteral("pr1"), pr1}, {QStringLiteral("pr2"), pr2}});
    }
    // The table name is pasted into the SQL, so only the fixed names used by these tests are
    // passed.
    int rowsOf(const char *table, const QString &where = {})
    {
        return db()
            .scalar(QStringLiteral("select count(*) from ") + QLatin1String(table) +
                    (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
            .toInt();
    }
    // Selects the catalogue rows of those names, as a clerk does with Ctrl.
    static void select(TfrmShortServ *w, const QStringList &names)
    {
        // The selection is cleared first so that only the named rows end up selected, as with
        // Ctrl-clicks after a plain click.
        QItemSelectionModel *sel = w->grid->view()->selectionModel();
        sel->clearSelection();
        const GridModel *m = w->grid->gridModel();
        for (const QString &name : names)
            for (int r = 0; r < w->grid->rowCount(); ++r)
                if (m->rawValue(r, m->columnIndex(QStringLiteral("Service"))).toString() == name)
                    sel->select(m->indexOfSourceRow(r),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Builds jobs for one technician, with "?" where the Петър job below puts a name and the last
    // field a quarter of the price, e.g. 20 → 5.
    static QList<BatchJob> jobsOf(qint64 clerk, const QList<std::pair<QString, double>> &prices)
    {
        QList<BatchJob> jobs;
        for (const auto &[name, price] : prices)
            jobs.append({clerk, QStringLiteral("?"), name, price, price / 4});
        return jobs;
    }

    qint64 ivan = 0, petar = 0, cleaning = 0, setup = 0, copy = 0;
};

} // namespace

TEST_P(ShortServicesTest, ABatchPicksJobsPerTechnicianAndPostsTheTillIncomeSharesAndLogAtOnce)
{
    shell::TsrMain main(session, 3.8);
    main.show();
    bool picked = false, pickedAgain = false;
    onDialog<TfrmShort>([&](TfrmShort *w) {
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(w->btnRec->isEnabled());
        onDialog<TfrmShortServ>([&](TfrmShortServ *p) {
            picked = true;
            EXPECT_TRUE(p->pBottom->isVisible());
            EXPECT_FALSE(p->mnExit->isVisible());
            // Petar gets Почистване and Настройка: 20 + 15 = 35.
            select(p, {QStringLiteral("Почистване"), QStringLiteral("Настройка")});
            p->cbClerks->setCurrentIndex(p->cbClerks->findData(petar));
            click(p->cbOk);
        });
        click(w->btnAdd);
        ASSERT_EQ(w->grid->rowCount(), 2);
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("35.00"));
        // The next pick starts with the technician of the current row; the same job again is allowed.
        onDialog<TfrmShortServ>([&](TfrmShortServ *p) {
            pickedAgain = true;
            EXPECT_EQ(p->chosenClerk(), petar);
            // Ivan adds Почистване and Прехвърляне на данни, 20 + 30, so the batch reaches 85 with
            // the cleaning job twice.
            select(p, {QStringLiteral("Почистване"), QStringLiteral("Прехвърляне на данни")});
            p->cbClerks->setCurrentIndex(p->cbClerks->findData(ivan));
            click(p->cbOk);
        });
        click(w->btnAdd);
        EXPECT_EQ(w->grid->rowCount(), 4);
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("85.00"));
        // Removing Petar's Настройка takes away 15, leaving 70.
        w->grid->selectRow(1); // Настройка, Петър
        click(w->btnDel);
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("70.00"));
        click(w->btnRec);
    });
    main.findChild<QAction *>(QStringLiteral("bUsl"))->trigger();
    EXPECT_TRUE(picked);
    EXPECT_TRUE(pickedAgain);

    // The till and the income record the batch total of 70 once, not one row per job.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal, Notes from kasa")),
              (QVariantList{70.0, 1, QStringLiteral("от извършени услуги")}));
    EXPECT_EQ(db().firstRow(
                  QStringLiteral("select p.suma, t.type from prihodi p join typepr t on t.id = p.typeid")),
              (QVariantList{70.0, QStringLiteral("Услуги")}));
    // Three jobs are logged after the deletion, the cleaning job twice.
    EXPECT_EQ(rowsOf("spr_shorts"), 3);
    EXPECT_EQ(rowsOf("spr_shorts", QStringLiteral("Service = 'Почистване'")), 2);
    // Shares above 0 only, each on its technician's month, unpaid.
    EXPECT_EQ(db().scalar(QStringLiteral(
                              "select sum(suma) from paymClerks where idClerk = ? and notes = 'От услуги' "
                              "and payed = ?"),
                          {ivan, false})
                  .toDouble(),
              16.0);
    EXPECT_EQ(
        db().scalar(QStringLiteral("select sum(suma) from paymClerks where idClerk = ?"), {petar}).toDouble(),
        6.0);
}

TEST_P(ShortServicesTest, AZeroTotalIsAskedAndLeavingABatchIsAskedToo)
{
    // A free service with a share of 5 tests the zero-total path; it is picked by name, so the id
    // goes unused.
    const qint64 free = service(QStringLiteral("Безплатен преглед"), 0, 5); // an older file's entry
    TfrmShort w(session);
    w.show();
    onDialog<TfrmShortServ>([&](TfrmShortServ *p) {
        select(p, {QStringLiteral("Безплатен преглед")});
        click(p->cbOk);
    });
    click(w.btnAdd);
    ASSERT_EQ(w.jobs().size(), 1);
    EXPECT_EQ(w.jobs().first().idClerk, ivan); // the first technician of an empty batch
    // Answering No to the zero total keeps the window open and writes nothing.
    prompt.expectQuestion(zeroTotalQuestion(), PromptAnswer::No);
    click(w.btnRec);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(rowsOf("spr_shorts"), 0);

    // Closing a window that still holds jobs asks first; No keeps both the window and its job.
    prompt.expectQuestion(leaveBatchQuestion(), PromptAnswer::No, PromptAnswer::No);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.jobs().size(), 1);

    // Confirmed, a zero batch writes no till or income row, but still logs the job and pays the
    // technician's share of 5.
    prompt.expectQuestion(zeroTotalQuestion(), PromptAnswer::Yes);
    click(w.btnRec);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(rowsOf("kasa") + rowsOf("prihodi"), 0);
    EXPECT_EQ(rowsOf("paymClerks"), 1);
    EXPECT_EQ(rowsOf("spr_shorts"), 1);
    Q_UNUSED(free);
}

TEST_P(ShortServicesTest, ATechnicianWhoLeftStopsTheBatchWithNothingWritten)
{
    // Petar is made inactive, so the second job must stop the whole batch even though Ivan's job
    // comes first and is valid.
    db().execute(QStringLiteral("update clerks set Active = ? where id = ?"), {false, petar});
    QList<BatchJob> jobs = jobsOf(ivan, {{QStringLiteral("Почистване"), 20}});
    jobs.append({petar, QStringLiteral("Петър"), QStringLiteral("Настройка"), 15, 3});
    const BatchOutcome out = recordBatch(session, 1, jobs, QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
    EXPECT_EQ(out.result, BatchResult::ClerkGone);
    EXPECT_EQ(out.clerk, QStringLiteral("Петър"));
    // Nothing from the first job may remain: all four tables stay empty.
    EXPECT_EQ(rowsOf("kasa") + rowsOf("prihodi") + rowsOf("paymClerks") + rowsOf("spr_shorts"), 0);
    // A negative price is refused with its own result.
    EXPECT_EQ(
        recordBatch(session, 1, jobsOf(ivan, {{QStringLiteral("Минус"), -5}}), QDateTime::currentDateTime())
            .result,
        BatchResult::Negative);
}

// Changed over on 01.01.2026: the batch's till row in euro; one dated in the
// closed leva books is refused with nothing written.
TEST_P(ShortServicesTest, AfterTheChangeoverABatchPostsInEuro)
{
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    const QList<BatchJob> jobs = jobsOf(ivan, {{QStringLiteral("Почистване"), 20}});
    // A batch dated before the changeover day is refused with a database error, and nothing from
    // it is written.
    EXPECT_THROW(recordBatch(session, 1, jobs, QDateTime(QDate(2025, 12, 31), QTime(10, 0))), data::DbError);
    EXPECT_EQ(rowsOf("kasa") + rowsOf("prihodi") + rowsOf("paymClerks") + rowsOf("spr_shorts"), 0);
    EXPECT_EQ(recordBatch(session, 1, jobs, QDateTime(QDate(2026, 5, 4), QTime(10, 0))).result,
              BatchResult::Recorded);
    // After the changeover the till row comes out with idVal 3.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{20.0, 3}));
}

TEST_P(ShortServicesTest, ThePriceListIsEditedWithItsChecksAndSelectedRowsGoWithOneQuestion)
{
    // Opened on its own, with false, the price list shows its menu and no picking bar; opened from
    // the batch window the reverse holds.
    TfrmShortServ w(session, false);
    w.show();
    EXPECT_FALSE(w.pBottom->isVisible());
    EXPECT_TRUE(w.mnExit->isVisible());
    click(w.opNew);
    ASSERT_TRUE(w.pAdd->isVisible());
    EXPECT_FALSE(w.grid->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.eShort);
    w.eShort->setText(QStringLiteral("  Смяна на стъкло  "));
    w.ePr1->setText(QStringLiteral("-5")); // the minus cannot be typed
    EXPECT_FALSE(w.ePr1->hasAcceptableInput() && w.ePr1->text().startsWith(QLatin1Char('-')));
    w.ePr1->setText(QStringLiteral("0"));
    // A zero client price is refused with its message and the focus put back on the price.
    click(w.btnRec);
    EXPECT_EQ(prompt.texts().value(0), zeroPriceText());
    EXPECT_EQ(w.focusWidget(), w.ePr1);
    w.ePr1->setText(QStringLiteral("25,50"));
    // A name already in the list is refused; the editing panel stays open.
    w.eShort->setText(QStringLiteral("Почистване")); // taken
    click(w.btnRec);
    EXPECT_EQ(prompt.texts().value(1), serviceNameText());
    EXPECT_TRUE(w.pAdd->isVisible());
    // The window stays while a row is in edit.
    w.close();
    EXPECT_TRUE(w.isVisible());
    // The name is stored trimmed, and an empty second price is stored as 0.
    w.eShort->setText(QStringLiteral("  Смяна на стъкло  "));
    click(w.btnRec);
    EXPECT_FALSE(w.pAdd->isVisible());
    EXPECT_EQ(
        db().firstRow(QStringLiteral("select pr1, pr2 from short_service where Service = 'Смяна на стъкло'")),
        (QVariantList{25.5, 0.0}));

    // Two rows are selected and deleted after one question, leaving 4 − 2 = 2 services.
    select(&w, {QStringLiteral("Настройка"), QStringLiteral("Почистване")});
    prompt.expectQuestion(QStringLiteral("Ще изтриете всички селектирани редове"), PromptAnswer::Yes,
                          PromptAnswer::No);
    click(w.opDelete);
    EXPECT_EQ(rowsOf("short_service"), 2);
    EXPECT_EQ(rowsOf("short_service", QStringLiteral("Service in ('Настройка', 'Почистване')")), 0);

    // Without the right the list is read-only.
    session.rights[Right::EditPriceLists - 1] = QLatin1Char('0');
    TfrmShortServ readOnly(session, false);
    EXPECT_FALSE(readOnly.opNew->isEnabled());
    EXPECT_FALSE(readOnly.opDelete->isEnabled());
}

// Opened from the main window's menu and typed key by key: a comma is a
// point, a third decimal is named by the parser and nothing is written.
TEST_P(ShortServicesTest, APriceIsTypedWithACommaAndAThirdDecimalIsNamed)
{
    shell::TsrMain main(session, 3.8);
    main.show();
    bool opened = false;
    const auto stored = [&] {
        return db().firstRow(
            QStringLiteral("select pr1, pr2 from short_service where Service = 'Смяна на стъкло'"));
    };
    const auto work = [&](TfrmShortServ *w) {
        click(w->opNew);
        ASSERT_EQ(QApplication::focusWidget(), w->eShort);
        typeKeys(w->eShort, QStringLiteral("Смяна на стъкло"));
        QTest::keyClick(w->eShort, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w->ePr1);
        // The comma turns into a point as it is typed; "12,345" is kept whole so that the parser
        // can name the third decimal.
        typeKeys(w->ePr1, QStringLiteral("12,345"));
        QTest::keyClick(w->ePr1, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w->ePr2);
        // The minus is dropped, and on leaving the field the value is shown with two decimals.
        typeKeys(w->ePr2, QStringLiteral("-3,5")); // no minus in a price
        QTest::keyClick(w->ePr2, Qt::Key_Tab);
        EXPECT_EQ(w->ePr1->text(), QStringLiteral("12.345"));
        EXPECT_EQ(w->ePr2->text(), QStringLiteral("3.50"));
        click(w->btnRec);
        // The one message shown is the parser's own for the client price, so the window adds no
        // text of its own.
        EXPECT_EQ(
            prompt.texts(),
            QStringList{parseMoney(QStringLiteral("12.345"), QStringLiteral("Цена към клиент")).message});
        EXPECT_EQ(QApplication::focusWidget(), w->ePr1);
        // The whole value is left selected, so typing "12,50" next replaces it instead of adding
        // to it.
        EXPECT_EQ(w->ePr1->selectedText(), QStringLiteral("12.345"));
        EXPECT_TRUE(w->pAdd->isVisible());
        EXPECT_TRUE(stored().isEmpty());

        typeKeys(w->ePr1, QStringLiteral("12,50"));
        click(w->btnRec);
        // Only the earlier message has been shown; the valid save adds none.
        EXPECT_EQ(prompt.records().size(), 1) << prompt.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(w->pAdd->isVisible());
        EXPECT_EQ(stored(), (QVariantList{12.5, 3.5}));

        // Edited: the stored prices come back with their two decimals.
        click(w->opEdit);
        EXPECT_EQ(w->eShort->text(), QStringLiteral("Смяна на стъкло"));
        EXPECT_EQ(w->ePr1->text(), QStringLiteral("12.50"));
        EXPECT_EQ(w->ePr2->text(), QStringLiteral("3.50"));
        click(w->btnNo);
    };
    onDialog<TfrmShortServ>([&](TfrmShortServ *w) {
        opened = true;
        work(w);
        // Closed whatever the steps left, so that a failed one ends the test.
        w->done(QDialog::Rejected);
    });
    main.findChild<QAction *>(QStringLiteral("mnUsl"))->trigger();
    EXPECT_TRUE(opened);
}

TEST_P(ShortServicesTest, TheReportTakesWholeDaysAndStartsAtTheMonthsFirst)
{
    // Four log rows around May: the last day of April, midnight on the first, late on the
    // twentieth, and midnight on the twenty-first.
    for (const auto &[day, time] :
         {std::pair{QDate(2026, 4, 30), QTime(0, 0)}, std::pair{QDate(2026, 5, 1), QTime(0, 0)},
          std::pair{QDate(2026, 5, 20), QTime(17, 30)}, std::pair{QDate(2026, 5, 21), QTime(0, 0)}})
        db().insert(QStringLiteral("spr_shorts"), {{QStringLiteral("Service"), QStringLiteral("Почистване")},
                                                   {QStringLiteral("idClerk"), ivan},
                                                   {QStringLiteral("servDate"), QDateTime(day, time)}});
    struct Case {
        QDate from, to;
        int rows;
    };
    // An end date covers its whole day, so 17:30 on the twentieth counts; an empty date leaves
    // that side open, giving 2, 3, 1 and 4 rows.
    for (const Case &c : {Case{QDate(2026, 5, 1), QDate(2026, 5, 20), 2}, Case{{}, QDate(2026, 5, 20), 3},
                          Case{QDate(2026, 5, 21), {}, 1}, Case{{}, {}, 4}}) {
        const Statement s = shortsReport(c.from, c.to);
        EXPECT_EQ(
            db().scalar(QStringLiteral("select count(*) from (") + s.sql + QStringLiteral(") x"), s.params)
                .toInt(),
            c.rows)
            << c.from.toString(Qt::ISODate).toStdString() << " " << c.to.toString(Qt::ISODate).toStdString();
    }
    // The report starts on the first of the month, or on the previous month's first when the day
    // is itself a first, even across a year.
    EXPECT_EQ(reportStart(QDate(2026, 5, 20)), QDate(2026, 5, 1));
    EXPECT_EQ(reportStart(QDate(2026, 5, 1)), QDate(2026, 4, 1));
    EXPECT_EQ(reportStart(QDate(2026, 1, 1)), QDate(2025, 12, 1));

    // The window is given 20.05.2026 as today, so the default start is 01.05.
    TfrmSprShorts w(session, QDate(2026, 5, 20));
    w.show();
    EXPECT_EQ(w.date1->date(), QDate(2026, 5, 1));
    EXPECT_EQ(w.focusWidget(), w.btnSpr);
    click(w.btnSpr);
    EXPECT_EQ(w.Grid->rowCount(), 2);
    // After a run the button stays disabled until a date changes.
    EXPECT_FALSE(w.btnSpr->isEnabled());
    EXPECT_EQ(w.Grid->currentValue(QStringLiteral("Clerk")).toString(), QStringLiteral("Иван"));
    // A date after today comes back to today; a start after the end moves the end.
    w.date2->setDate(QDate(2026, 6, 3));
    EXPECT_EQ(w.date2->date(), QDate(2026, 5, 20));
    w.date2->setDate(QDate(2026, 5, 10));
    w.date1->setDate(QDate(2026, 5, 15));
    EXPECT_EQ(w.date2->date(), QDate(2026, 5, 15));
    EXPECT_TRUE(w.btnSpr->isEnabled());
}

TEST_P(ShortServicesTest, TheReportShowsTheSaleNumberOfEachService)
{
    // One row with a number and one with a null string Unp, which the grid shows as empty.
    for (const QString &unp : {QStringLiteral("DT517985-0002-0000031"), QString()})
        db().insert(QStringLiteral("spr_shorts"),
                    {{QStringLiteral("Service"), QStringLiteral("Почистване")},
                     {QStringLiteral("idClerk"), ivan},
                     {QStringLiteral("servDate"), QDateTime(QDate(2026, 5, 20), QTime(10, 0))},
                     {QStringLiteral("Unp"),
                      unp.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(unp)}});
    TfrmSprShorts w(session, QDate(2026, 5, 20));
    w.show();
    click(w.btnSpr);
    ASSERT_EQ(w.Grid->rowCount(), 2);
    QStringList numbers = test::shownColumn(*w.Grid, QStringLiteral("УНП"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QString(), QStringLiteral("DT517985-0002-0000031")}));
}

TEST_P(ShortServicesTest, AnOutsideServiceNeedsANameOfItsOwn)
{
    db().insert(QStringLiteral("OtherServices"), {{QStringLiteral("Name"), QStringLiteral("Сервиз Юг")}});
    TfrmOtherServ w(session);
    w.show();
    click(w.btnIns);
    ASSERT_TRUE(w.pAdd->isVisible());
    EXPECT_EQ(w.focusWidget(), w.eName);
    // A name of spaces only is refused without any message, and the panel stays open.
    w.eName->setText(QStringLiteral("   "));
    click(w.bRec);
    EXPECT_TRUE(prompt.texts().isEmpty()); // refused without a message
    EXPECT_TRUE(w.pAdd->isVisible());
    // The trailing space is ignored when comparing, so this name counts as a duplicate of Сервиз
    // Юг.
    w.eName->setText(QStringLiteral("Сервиз Юг "));
    click(w.bRec);
    EXPECT_EQ(prompt.texts(), QStringList{otherDuplicateText()});
    w.eName->setText(QStringLiteral(" Д'Арт „Техно“ "));
    w.eAdres->setText(QStringLiteral(" Пловдив "));
    // Name and address are stored trimmed, with the apostrophe and quotes kept as typed.
    click(w.bRec);
    EXPECT_FALSE(w.pAdd->isVisible());
    EXPECT_EQ(db().firstRow(QStringLiteral("select Name, Address from OtherServices order by id desc")),
              (QVariantList{QStringLiteral("Д'Арт „Техно“"), QStringLiteral("Пловдив")}));
}

// The TEST_P cases above run only for the parameters this instantiation supplies; without it none
// of them runs.
MORLENTA_ON_BOTH_ENGINES(ShortServicesTest);
