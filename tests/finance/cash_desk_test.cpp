/*
 * Tests the till window's logic. It covers the pure helpers for the shown date range, the in and
 * out columns and amount parsing, then CashDesk writing entries through the session's prompt and
 * postCash. Each range helper takes the current range and today and returns a corrected range: the
 * start never follows the end and neither passes today. CashDesk::record checks the amount, then
 * the reason, asks for confirmation and checks the clock against the ledger's last row. Each
 * refusal raises exactly one prompt and writes nothing. loadKasa reads a period back with clerk
 * names.
 */
#include "finance/cash_desk.h"

#include "common/money.h"
#include "finance/cash_ledger.h"
#include "finance/finance_fixture.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::FinanceTest;

namespace {
// A fixed today and now make the range and clock checks independent of the machine's clock.
const QDate kToday(2026, 6, 15);
const QDateTime kNow(kToday, QTime(10, 30));
} // namespace

TEST(KasaRange, OpensOnYesterdayToTodayAndKeepsItsEndsInOrder)
{
    const KasaRange start = initialKasaRange(kToday);
    EXPECT_EQ(start.from, kToday.addDays(-1));
    EXPECT_EQ(start.to, kToday);
    // fromChanged tells which end the user moved, and the other end is the one that gives way.
    struct Case {
        bool fromChanged;
        QDate from, to, wantFrom, wantTo;
    };
    const QDate d1(2026, 6, 1), d10(2026, 6, 10);
    for (const Case c : {
             Case{true, kToday.addDays(3), kToday, kToday, kToday}, // from after today becomes today
             Case{true, d10, d1, d10, d10},                         // from after to pulls to along
             Case{false, d10, d1, d1, d1},                          // to before from pulls from back
             Case{false, d1, kToday.addDays(9), d1, kToday},        // to after today becomes today
             Case{true, d1, d10, d1, d10},                          // in order: unchanged
             Case{false, kToday.addDays(2), kToday.addDays(5), kToday, kToday},
         }) {
        const KasaRange r =
            c.fromChanged ? kasaFromChanged({c.from, c.to}, kToday) : kasaToChanged({c.from, c.to}, kToday);
        EXPECT_EQ(r.from, c.wantFrom)
            << c.from.toString().toStdString() << " " << c.to.toString().toStdString();
        EXPECT_EQ(r.to, c.wantTo) << c.from.toString().toStdString() << " " << c.to.toString().toStdString();
    }
}

// A positive row shows in the in column. Anything else shows as a positive amount in the out
// column, and zero comes out as a plain 0, not -0.
TEST(KasaColumns, AboveZeroIsInEverythingElseIsOut)
{
    EXPECT_EQ(kasaInSum(12.5), QVariant(12.5));
    EXPECT_FALSE(kasaOutSum(12.5).isValid());
    EXPECT_FALSE(kasaInSum(-3).isValid());
    EXPECT_EQ(kasaOutSum(-3), QVariant(3.0));
    EXPECT_FALSE(kasaInSum(0).isValid()); // a row of 0 is listed as out
    EXPECT_EQ(kasaOutSum(0).toDouble(), 0.0);
    EXPECT_FALSE(std::signbit(kasaOutSum(0).toDouble()));
}

// A comma or a point is the decimal mark, inner spaces group thousands, surrounding spaces are
// trimmed and a leading sign is kept. Exponents, inf, nan, hex, a trailing sign and letters are
// refused.
TEST(Amounts, OnlyPlainNumbersAreAmounts)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    for (const Case c :
         {Case{"12,50", 12.5}, Case{" 12.50 ", 12.5}, Case{"1 200", 1200.0}, Case{"-5", -5.0}, Case{"0", 0.0},
          Case{"", std::nullopt}, Case{"abc", std::nullopt}, Case{"12a", std::nullopt},
          Case{"1e5", std::nullopt}, Case{"inf", std::nullopt}, Case{"nan", std::nullopt},
          Case{"1.2.3", std::nullopt}, Case{"5-", std::nullopt}, Case{"0x10", std::nullopt}})
        EXPECT_EQ(parseAmount(QString::fromUtf8(c.text)), c.value) << c.text;
}

class CashDeskTest : public FinanceTest {
protected:
    int kasaRows() { return db().scalar(QStringLiteral("select count(*) from kasa")).toInt(); }
};

// Four postings fall on four days, from two days ago to tomorrow. The initial range keeps only
// yesterday and today, in the order they were written.
TEST_P(CashDeskTest, TheListShowsThePeriodInWritingOrderWithTheClerksNames)
{
    db().insert(QStringLiteral("clerks"),
                {{QStringLiteral("Name"), QStringLiteral("Иван")}, {QStringLiteral("Active"), true}});
    const int ivan =
        db().scalar(QStringLiteral("select id from clerks where Name = ?"), {QStringLiteral("Иван")}).toInt();
    postCash(db(), 1, {Money::fromAmount(10), CurLeva, QStringLiteral("преди")},
             QDateTime(kToday.addDays(-2), QTime(9, 0)));
    postCash(db(), ivan, {Money::fromAmount(20), CurLeva, QStringLiteral("вчера")},
             QDateTime(kToday.addDays(-1), QTime(18, 0)));
    postCash(db(), 1, {Money::fromAmount(-5), CurEur, QStringLiteral("днес")},
             QDateTime(kToday, QTime(8, 15, 30)));
    postCash(db(), 1, {Money::fromAmount(7), CurLeva, QStringLiteral("утре")},
             QDateTime(kToday.addDays(1), QTime(8, 0)));
    const std::vector<KasaRow> rows = loadKasa(session, initialKasaRange(kToday));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].notes, QStringLiteral("вчера"));
    // The clerk inserted here shows by name, while user 1 shows under the fixture's administrator
    // name.
    EXPECT_EQ(rows[0].user, QStringLiteral("Иван"));
    EXPECT_EQ(rows[1].notes, QStringLiteral("днес"));
    EXPECT_EQ(rows[1].user, QStringLiteral("Администратор"));
    // The row keeps the seconds of its time, its own currency and its signed amount.
    EXPECT_EQ(rows[1].time, QTime(8, 15, 30));
    EXPECT_EQ(rows[1].date, kToday);
    EXPECT_EQ(rows[1].currency, int(CurEur));
    EXPECT_DOUBLE_EQ(rows[1].amount, -5);
}

// Every bad entry raises one Warning prompt captioned as a message and leaves kasa empty.
TEST_P(CashDeskTest, BadInputGetsItsMessageAndWritesNothing)
{
    CashDesk desk(session);
    struct Case {
        const char *amount;
        const char *reason;
        CashDesk::Result result;
        QString message;
    };
    // What the parser refuses gets its message naming the field as the window shows it;
    // an amount that is not above 0 the till's own.
    const auto parsed = [](const char *amount) {
        return parseMoney(QString::fromUtf8(amount), QStringLiteral("Сума")).message;
    };
    // A parse failure wins over an empty reason, as with 40,125 and no reason. The reason is only
    // checked once the amount is above zero.
    for (const Case &c : {Case{"abc", "Заем", CashDesk::Result::FixAmount, parsed("abc")},
                          Case{"", "Заем", CashDesk::Result::FixAmount, parsed("")},
                          Case{"12.345", "Заем", CashDesk::Result::FixAmount, parsed("12.345")},
                          Case{"40,125", "", CashDesk::Result::FixAmount, parsed("40,125")},
                          Case{"1e5", "Заем", CashDesk::Result::FixAmount, parsed("1e5")},
                          Case{"0", "Заем", CashDesk::Result::FixAmount, CashDesk::amountText()},
                          Case{"0,00", "Заем", CashDesk::Result::FixAmount, CashDesk::amountText()},
                          Case{"-15", "Заем", CashDesk::Result::FixAmount, CashDesk::amountText()},
                          Case{"15", "", CashDesk::Result::FixReason, CashDesk::reasonText()},
                          Case{"15", "   ", CashDesk::Result::FixReason, CashDesk::reasonText()}}) {
        const qsizetype before = prompt.records().size();
        EXPECT_EQ(
            desk.record({QString::fromUtf8(c.amount), true, CurLeva, QString::fromUtf8(c.reason)}, kNow),
            c.result)
            << c.amount;
        ASSERT_EQ(prompt.records().size(), before + 1) << c.amount;
        EXPECT_EQ(prompt.records().last().text, c.message);
        EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Съобщение"));
        EXPECT_EQ(prompt.records().last().icon, PromptIcon::Warning);
    }
    // Only a valid entry reaches the confirmation. Answering No gives Declined under its own
    // caption and writes nothing.
    prompt.expectQuestion(QStringLiteral("Желате ли да запишете въведените данни?"), PromptAnswer::No);
    EXPECT_EQ(desk.record({QStringLiteral("15"), true, CurLeva, QStringLiteral("Заем")}, kNow),
              CashDesk::Result::Declined);
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Транзакция"));
    EXPECT_EQ(kasaRows(), 0);
}

// With one currency there is no choice and the entry is booked in leva, whatever currency it
// names. The first entry is money out, so it is stored negative, and its reason is trimmed.
TEST_P(CashDeskTest, TheDirectionGivesTheSignAndLevaOnlyForcesLeva)
{
    CashDesk desk(session);
    EXPECT_FALSE(desk.currencyChoice());
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    // The grouping space and the decimal comma give 1040.12.
    EXPECT_EQ(desk.record({QStringLiteral("1 040,12"), true, CurUsd, QStringLiteral("  За куриер ")}, kNow),
              CashDesk::Result::Saved);
    // With several currencies the chosen one is kept. The second entry is money in, so it stays
    // positive.
    setMultiCurrency(true);
    EXPECT_TRUE(desk.currencyChoice());
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    EXPECT_EQ(desk.record({QStringLiteral("100"), false, CurEur, QStringLiteral("Начална наличност")}, kNow),
              CashDesk::Result::Saved);

    QSqlQuery q = db().exec(QStringLiteral("select Data, Suma, idVal, Notes, UserID from kasa order by id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDate(), kToday);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), -1040.12);
    EXPECT_EQ(q.value(2).toInt(), int(CurLeva));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("За куриер"));
    EXPECT_EQ(q.value(4).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 100);
    EXPECT_EQ(q.value(2).toInt(), int(CurEur));
    // Balances are indexed from 0, with leva at 0 and EUR at 2.
    const auto b = cashBalances(db());
    EXPECT_DOUBLE_EQ(b[0], -1040.12);
    EXPECT_DOUBLE_EQ(b[2], 100);
}

// The check uses the ledger's last row, even one outside any shown period.
TEST_P(CashDeskTest, AClockBehindTheLastRowRefusesTheEntry)
{
    // A row written when the clock showed a later day, outside any period shown.
    postCash(db(), 1, {Money::fromAmount(10), CurLeva, QStringLiteral("бъдеще")},
             QDateTime(kToday.addDays(30), QTime(9, 0)));
    CashDesk desk(session);
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    // Even with the entry confirmed, the clock check refuses it under an error caption and writes
    // nothing.
    EXPECT_EQ(desk.record({QStringLiteral("5"), false, CurLeva, QStringLiteral("Заем")}, kNow),
              CashDesk::Result::ClockGuard);
    EXPECT_EQ(prompt.records().last().text, CashDesk::clockText());
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Грешка"));
    EXPECT_EQ(kasaRows(), 1);
    // The same day as the last row is fine.
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    EXPECT_EQ(desk.record({QStringLiteral("5"), false, CurLeva, QStringLiteral("Заем")},
                          QDateTime(kToday.addDays(30), QTime(9, 5))),
              CashDesk::Result::Saved);
    EXPECT_EQ(kasaRows(), 2);
}

MORLENTA_ON_BOTH_ENGINES(CashDeskTest);
