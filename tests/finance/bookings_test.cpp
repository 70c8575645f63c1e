/*
 * Tests booking expenses and incomes. book writes a row to expenses or prihodi together with a
 * till posting in kasa, and refuses a missing category, a bad amount or a clock behind the ledger
 * without writing anything. saveCategory keeps names unique within one kind, and fixedCategory and
 * addFixedBooking create fixed categories when first used. The last two tests open the TsrPrihRazh
 * window through the main window's commands. onDialog runs the scripted clicks while the window is
 * modal, and the prompts and stored rows are checked once it closes.
 */
#include "finance/bookings.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/tsr_prih_razh.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace morlenta;
using morlenta::test::click;
using morlenta::test::typeInto;
using morlenta::test::typeKeys;
using namespace morlenta::finance;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// Both helpers go through db(), so they see what book and saveCategory wrote in the same session.
class BookingsTest : public SessionTest {
protected:
    // The table name is concatenated into the SQL, so only a plain table name may be passed.
    int count(const QString &table)
    {
        return db().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // Creates the category through the same call the window uses and returns the id that call
    // fills in. A failed save is only a non-fatal expectation, and the returned id then stays 0.
    qint64 category(BookingKind kind, const QString &name)
    {
        qint64 id = 0;
        EXPECT_EQ(saveCategory(session, kind, id, name), CategorySave::Saved);
        return id;
    }
};

} // namespace

// An expense of 25,40 is stored as 25.4 with its date. The till gets -25.4 in currency 1 for user
// 1, with a note built from the category name.
TEST_P(BookingsTest, AnExpenseIsBookedWithItsTillPostingAndAnIncomeTheOtherWay)
{
    const qint64 rent = category(BookingKind::Expense, QStringLiteral("Rent"));
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
    ASSERT_EQ(book(session, BookingKind::Expense, rent, QStringLiteral("25,40"),
                   QStringLiteral("за декември"), now),
              BookingResult::Saved);
    QSqlQuery e = db().exec(QStringLiteral("select suma, data, notes from expenses"));
    ASSERT_TRUE(e.next());
    // The comma is the decimal point, so 25,40 parses to 25.4.
    EXPECT_DOUBLE_EQ(e.value(0).toDouble(), 25.4);
    EXPECT_EQ(e.value(1).toDate(), now.date());
    QSqlQuery k = db().exec(QStringLiteral("select Suma, idVal, Notes, UserID from kasa"));
    ASSERT_TRUE(k.next());
    // An expense takes money out of the till, so the posting carries the negated amount.
    EXPECT_DOUBLE_EQ(k.value(0).toDouble(), -25.4);
    EXPECT_EQ(k.value(1).toInt(), 1);
    EXPECT_EQ(k.value(2).toString(), QStringLiteral("Разход за Rent"));
    EXPECT_EQ(k.value(3).toInt(), 1);

    // A name with quotes checks that it reaches the till note unchanged, now with the income
    // wording and a positive amount.
    const qint64 services = category(BookingKind::Income, QStringLiteral("Услуги 'бързи'"));
    ASSERT_EQ(book(session, BookingKind::Income, services, QStringLiteral("10"), {}, now),
              BookingResult::Saved);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa where Suma > 0")).toString(),
              QStringLiteral("Приход от Услуги 'бързи'"));
}

// None of the refused calls below may write anything, and the counts at the end prove it.
TEST_P(BookingsTest, BadBookingsAreRefusedWithNothingWritten)
{
    const qint64 rent = category(BookingKind::Expense, QStringLiteral("Наем"));
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
    // The category is checked before the amount and has its own prompt.
    EXPECT_EQ(book(session, BookingKind::Expense, std::nullopt, QStringLiteral("5"), {}, now),
              BookingResult::FixCategory);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Въведете вида на разхода!"));
    // Zero, negatives, empty text, an exponent, infinity, two points and letters all give
    // FixAmount. After the loop, the last prompt comes from the unparsable text and is the shared
    // above-zero message.
    for (const char *amount : {"0", "-5", "", "1e5", "inf", "12.3.4", "abc"})
        EXPECT_EQ(book(session, BookingKind::Expense, rent, QLatin1String(amount), {}, now),
                  BookingResult::FixAmount)
            << amount;
    EXPECT_EQ(prompt.texts().last(), amountAboveZeroText());
    // A third decimal is refused, not rounded away, and the message names the field.
    EXPECT_EQ(book(session, BookingKind::Expense, rent, QStringLiteral("12,345"), {}, now),
              BookingResult::FixAmount);
    // The expected text is taken from parseMoney with the field's caption, so the test follows the
    // parser's wording.
    EXPECT_EQ(prompt.texts().last(), parseMoney(QStringLiteral("12,345"), QStringLiteral("Сума")).message);
    // A clock set back behind the ledger's last row.
    db().insert(QStringLiteral("kasa"), {{QStringLiteral("Data"), QDate(2026, 12, 20)},
                                         {QStringLiteral("Suma"), 1.0},
                                         {QStringLiteral("idVal"), 1}});
    // The inserted till row is dated eight days after now, so book treats the clock as set back
    // and refuses with ClockGuard.
    EXPECT_EQ(book(session, BookingKind::Expense, rent, QStringLiteral("5"), {}, now),
              BookingResult::ClockGuard);
    EXPECT_EQ(count(QStringLiteral("expenses")), 0);
    // The single till row is the one inserted by hand.
    EXPECT_EQ(count(QStringLiteral("kasa")), 1);
}

// Within one kind, names are compared trimmed and without regard to case: a padded upper-case
// spelling of an existing name is Duplicate, and blank text is Empty.
TEST_P(BookingsTest, CategoriesAreKeptOnceAndFixedOnesCreatedOnFirstUse)
{
    category(BookingKind::Expense, QStringLiteral("Наем"));
    qint64 again = 0;
    EXPECT_EQ(saveCategory(session, BookingKind::Expense, again, QStringLiteral(" НАЕМ ")),
              CategorySave::Duplicate);
    EXPECT_EQ(saveCategory(session, BookingKind::Expense, again, QStringLiteral("  ")), CategorySave::Empty);
    // The same name is free in the other table.
    EXPECT_EQ(saveCategory(session, BookingKind::Income, again, QStringLiteral("Наем")), CategorySave::Saved);

    // The first call creates the Salaries row and the second finds it again, so the same id comes
    // back.
    const qint64 first = fixedCategory(db(), BookingKind::Expense, Category::Salaries);
    EXPECT_EQ(fixedCategory(db(), BookingKind::Expense, Category::Salaries), first);
    // addFixedBooking writes the income row but no till posting, so prihodi grows while kasa stays
    // empty.
    addFixedBooking(db(), BookingKind::Income, Category::OrderTransport, QDate(2026, 12, 1), 8,
                    QStringLiteral("Иван - поръчка 7"));
    // Only the hand-made expense category and Salaries are in typeexpenses; the income categories
    // are kept elsewhere.
    EXPECT_EQ(count(QStringLiteral("typeexpenses")), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select type from typeexpenses where id = ?"), {first}).toString(),
              QStringLiteral("Заплати"));
    EXPECT_EQ(count(QStringLiteral("prihodi")), 1);
    EXPECT_EQ(count(QStringLiteral("kasa")), 0);
}

TEST_P(BookingsTest, TheListAndItsPeriod)
{
    const qint64 rent = category(BookingKind::Expense, QStringLiteral("Наем"));
    for (const QDate &d : {QDate(2026, 10, 5), QDate(2026, 12, 1), QDate(2026, 12, 12)})
        db().insert(QStringLiteral("expenses"), {{QStringLiteral("typeid"), rent},
                                                 {QStringLiteral("data"), d},
                                                 {QStringLiteral("suma"), 1.0},
                                                 {QStringLiteral("notes"), QString()}});
    const QDate today(2026, 12, 12);
    // Runs the SQL and parameters bookingList returns, checking the joined category name on each
    // row.
    auto rows = [&](const QDate &from, const QDate &to) {
        const BookingList l = bookingList(BookingKind::Expense, from, to, today);
        QSqlQuery q = db().exec(l.sql, l.params);
        int n = 0;
        while (q.next()) {
            EXPECT_EQ(q.value(QStringLiteral("TypeName")).toString(), QStringLiteral("Наем"));
            ++n;
        }
        return n;
    };
    // The earliest row is two months back and still listed.
    EXPECT_EQ(rows({}, {}), 3); // no start: everything up to today
    EXPECT_EQ(rows(QDate(2026, 12, 1), QDate(2026, 12, 1)), 1);
    // The report period starts on the first day of the previous month, across a year boundary too.
    EXPECT_EQ(reportPeriodStart(QDate(2026, 3, 1)), QDate(2026, 2, 1));
    EXPECT_EQ(reportPeriodStart(QDate(2027, 1, 1)), QDate(2026, 12, 1));
    // A start after today and an end before the start both end up at today.
    QDate from(2026, 12, 20), to(2026, 12, 10);
    correctBookingPeriod(from, to, true, today);
    EXPECT_EQ(from, today);
    EXPECT_EQ(to, today);
}

// The script runs inside onDialog because the window is modal. run returns only after BitBtn3
// closes it, and only then are the till rows checked.
TEST_P(BookingsTest, AClerkBooksTheShopsFirstExpenseFromTheMainWindow)
{
    shell::TsrMain main(session, 3.8);
    int rowsAfter = -1;
    onDialog<TsrPrihRazh>([&](TsrPrihRazh *w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TsrRazh"));
        EXPECT_FALSE(w->btnNew->isEnabled()); // no category yet
        click(w->BitBtn4);
        // With no category a new one is started at once.
        EXPECT_EQ(w->focusWidget(), w->eType);
        QTest::keyClicks(w->eType, QStringLiteral("Rent"));
        click(w->bRecType);
        EXPECT_EQ(w->lbTypes->count(), 1);
        click(w->tpClose);
        click(w->btnNew);
        EXPECT_EQ(w->LookType->currentText(), QStringLiteral("Rent"));
        EXPECT_EQ(w->focusWidget(), w->eSuma);
        QTest::keyClicks(w->eSuma, QStringLiteral("25.40"));
        // A saved booking closes the entry, and the grid then holds the one new row.
        click(w->btnRec);
        EXPECT_FALSE(w->entryOpen());
        rowsAfter = w->grid->rowCount();
        // A category missing while booking: Insert in the category box opens the categories.
        click(w->btnNew);
        w->LookType->setFocus();
        QTest::keyClick(w->LookType, Qt::Key_Insert);
        ASSERT_TRUE(w->categoriesOpen());
        // While the categories are open, the entry panel is disabled. Closing them enables it
        // again with the new category in the box.
        EXPECT_FALSE(w->pEntry->isEnabled());
        EXPECT_EQ(w->focusWidget(), w->bNewType);
        click(w->bNewType);
        QTest::keyClicks(w->eType, QStringLiteral("Fuel"));
        click(w->bRecType);
        click(w->tpClose);
        EXPECT_TRUE(w->pEntry->isEnabled());
        EXPECT_EQ(w->LookType->count(), 2);
        // Cancel leaves the second booking unwritten, so the till still holds only the first
        // expense.
        click(w->btnCancel);
        click(w->BitBtn3);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("btRazhClick")));
    EXPECT_EQ(rowsAfter, 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), -25.4);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa")).toString(),
              QStringLiteral("Разход за Rent"));
}

// An income typed key by key: a third decimal is named by the parser with the
// field's caption and nothing is booked; a comma is the decimal point.
TEST_P(BookingsTest, AnIncomeTypedWithACommaIsBookedAndAThirdDecimalIsNamed)
{
    category(BookingKind::Income, QStringLiteral("Ремонти"));
    shell::TsrMain main(session, 3.8);
    bool opened = false;
    const auto work = [&](TsrPrihRazh *w) {
        click(w->btnNew);
        ASSERT_EQ(QApplication::focusWidget(), w->eSuma);
        // typeKeys sends key by key, so the field's own filtering drops the minus and turns the
        // comma into a point.
        typeKeys(w->eSuma, QStringLiteral("-12,345")); // no minus in a booking
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("12.345"));
        click(w->btnRec);
        // Exactly one prompt is raised: the parser's message for the converted text.
        EXPECT_EQ(prompt.texts(),
                  QStringList{parseMoney(QStringLiteral("12.345"), QStringLiteral("Сума")).message});
        EXPECT_TRUE(w->entryOpen());
        EXPECT_EQ(QApplication::focusWidget(), w->eSuma);
        // The refused text is left selected, so the next typing replaces it.
        EXPECT_EQ(w->eSuma->selectedText(), QStringLiteral("12.345"));
        EXPECT_EQ(count(QStringLiteral("prihodi")) + count(QStringLiteral("kasa")), 0);

        typeKeys(w->eSuma, QStringLiteral("12,50"));
        QTest::keyClick(w->eSuma, Qt::Key_Tab);
        // Leaving the field with Tab keeps the two decimals as typed.
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("12.50"));
        click(w->btnRec);
        EXPECT_FALSE(w->entryOpen());
    };
    onDialog<TsrPrihRazh>([&](TsrPrihRazh *w) {
        opened = true;
        work(w);
        // Closing the dialog by hand lets run return to the test.
        w->done(QDialog::Rejected);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("bPrihClick")));
    EXPECT_TRUE(opened);
    // Over the whole test only the single warning was raised; on failure all prompt texts are
    // printed.
    EXPECT_EQ(prompt.records().size(), 1) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select suma from prihodi")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), 12.5);
}

MORLENTA_ON_BOTH_ENGINES(BookingsTest);
