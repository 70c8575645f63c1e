/*
 * Tests postCash and the two ways of reading till totals. postCash appends one kasa row with date,
 * time, amount, currency, notes and clerk. cashBalances sums every row per currency, while
 * TillBalance keeps totals that each read must bring up to date. Postings are rounded to whole
 * cents and join a transaction the caller has open. A currency outside the known ones is refused
 * before writing. After a changeover, a posting in the own currency takes the currency of its day.
 */
#include "finance/cash_ledger.h"

#include "common/money.h"
#include "data/transaction.h"
#include "finance/finance_fixture.h"
#include "finance/till_balance.h"

#include <QSqlQuery>
#include <QTime>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::FinanceTest;

class CashLedgerTest : public FinanceTest {
protected:
    // Reads back the stored amount of one posting by its id.
    double storedAmount(qint64 id)
    {
        return db().scalar(QStringLiteral("select Suma from kasa where id = ?"), {id}).toDouble();
    }
};

TEST_P(CashLedgerTest, PostingAppendsTheRowWithTheMachinesClockAndTheClerk)
{
    // The time carries milliseconds so the test shows they are dropped from the stored time.
    const QDateTime when(QDate(2026, 5, 4), QTime(14, 7, 9, 450));
    const qint64 id = postCash(
        db(), 7, {Money::fromAmount(-25.5), CurUsd, QStringLiteral("Плащане на \"O'Brien\"\nдоставка")},
        when);
    QSqlQuery q = db().exec(
        QStringLiteral("select Data, Chas, Suma, idVal, Notes, UserID from kasa where id = ?"), {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDate(), when.date());
    const QVariant t = q.value(1);
    // The engines return the time either as a QTime or as text, so both forms are accepted.
    EXPECT_EQ(t.typeId() == QMetaType::QTime ? t.toTime()
                                             : QTime::fromString(t.toString(), Qt::ISODateWithMs),
              QTime(14, 7, 9));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), -25.5);
    EXPECT_EQ(q.value(3).toInt(), CurUsd);
    // Quotes are stored as typed; the notes stay one line.
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("Плащане на \"O'Brien\" доставка"));
    EXPECT_EQ(q.value(5).toInt(), 7);
}

TEST_P(CashLedgerTest, EveryPostingIsWholeCentsRoundedHalvesAwayFromZero)
{
    // What the fiscal device prints and what the till books are the same cents.
    const struct {
        double amount, stored;
    } cases[] = {{12.345678, 12.35}, {-3.14159, -3.14}, {2.675, 2.68}, {0.285, 0.29}, {-0.005, -0.01}};
    for (const auto &c : cases) {
        const qint64 id = postCash(db(), 1, {Money::fromAmount(c.amount), CurLeva, QStringLiteral("x")});
        EXPECT_DOUBLE_EQ(storedAmount(id), c.stored) << c.amount;
    }
}

TEST_P(CashLedgerTest, PostingJoinsTheCallersTransaction)
{
    {
        // The Transaction goes out of scope uncommitted, so the posting made inside it disappears
        // with it.
        data::Transaction tx(db());
        postCash(db(), 1, {Money::fromAmount(100), CurLeva, QStringLiteral("Продажба")});
        // the caller's own work fails: no commit
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
    // inTransaction commits once the lambda returns, so this posting stays.
    data::inTransaction(db(), [&] {
        postCash(db(), 1, {Money::fromAmount(100), CurLeva, QStringLiteral("Продажба")});
    });
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 1);
}

TEST_P(CashLedgerTest, BadPostingsAreRefusedBeforeAnythingIsWritten)
{
    // Currencies 4 and -1 throw invalid_argument, and kasa stays empty.
    EXPECT_THROW(postCash(db(), 1, {Money::fromAmount(10), 4, QStringLiteral("x")}), std::invalid_argument);
    EXPECT_THROW(postCash(db(), 1, {Money::fromAmount(10), -1, QStringLiteral("x")}), std::invalid_argument);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
}

TEST_P(CashLedgerTest, ThePostingsOwnCurrencyIsThatOfItsDay)
{
    const QDate d(2026, 1, 1);
    // Before the changeover row exists, CurOwn is leva. From its day on it is EUR, so 10 lands at
    // index 0 and 5 at index 2.
    postCash(db(), 1, {Money::fromAmount(10), CurOwn, QStringLiteral("лева")},
             QDateTime(d.addDays(-1), QTime(18, 0)));
    db().insert(QStringLiteral("changeover"), {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), d}});
    postCash(db(), 1, {Money::fromAmount(5), CurOwn, QStringLiteral("евро")}, QDateTime(d, QTime(9, 0)));
    EXPECT_EQ(cashBalances(db()), (std::array<double, 3>{10, 0, 5}));
    // The leva books are closed: a posting dated before the changeover writes nothing.
    EXPECT_THROW(postCash(db(), 1, {Money::fromAmount(1), CurOwn, QStringLiteral("късно")},
                          QDateTime(d.addDays(-1), QTime(19, 0))),
                 data::DbError);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 2);
}

TEST_P(CashLedgerTest, BalancesSumEveryRowOfEachCurrencyWhateverItsDate)
{
    EXPECT_EQ(cashBalances(db()), (std::array<double, 3>{0, 0, 0}));
    const QDateTime old(QDate(2019, 1, 2), QTime(9, 0));
    // Old dates and zero amounts count like any other row: 100 - 30.25 = 69.75 in leva.
    postCash(db(), 1, {Money::fromAmount(100), CurLeva, QStringLiteral("a")}, old);
    postCash(db(), 1, {Money::fromAmount(-30.25), CurLeva, QStringLiteral("b")});
    postCash(db(), 1, {Money::fromAmount(0), CurLeva, QStringLiteral("c")});
    postCash(db(), 1, {Money::fromAmount(50), CurEur, QStringLiteral("d")}, old);
    const auto b = cashBalances(db());
    EXPECT_DOUBLE_EQ(b[0], 69.75);
    EXPECT_DOUBLE_EQ(b[1], 0); // no USD rows
    EXPECT_DOUBLE_EQ(b[2], 50);
}

TEST_P(CashLedgerTest, TillBalanceReadOftenFollowsEveryChangeOfTheLedger)
{
    TillBalance till;
    // Kept and full totals are compared after rounding each to cents.
    auto agrees = [&] {
        const auto kept = till.read(db());
        const auto whole = cashBalances(db());
        for (size_t i = 0; i < 3; ++i)
            if (Money::rounded(kept[i]) != Money::rounded(whole[i]))
                return false;
        return true;
    };
    EXPECT_TRUE(agrees()); // empty ledger
    postCash(db(), 1, {Money::fromAmount(100), CurLeva, QStringLiteral("a")});
    postCash(db(), 1, {Money::fromAmount(20), CurUsd, QStringLiteral("b")});
    EXPECT_TRUE(agrees());
    // Appended by another computer meanwhile.
    postCash(*openAnother(), 2, {Money::fromAmount(-40.5), CurLeva, QStringLiteral("c")});
    EXPECT_TRUE(agrees());
    EXPECT_DOUBLE_EQ(till.read(db())[0], 59.5);
    // The till emptied by the data clearing, then new postings.
    db().execute(QStringLiteral("delete from kasa"));
    EXPECT_TRUE(agrees());
    postCash(db(), 1, {Money::fromAmount(7), CurEur, QStringLiteral("d")});
    postCash(db(), 1, {Money::fromAmount(3), CurLeva, QStringLiteral("e")});
    EXPECT_TRUE(agrees());
    db().execute(QStringLiteral("delete from kasa"));
    // After another clear, three equal rows must read as 3.
    for (int i = 0; i < 3; ++i)
        postCash(db(), 1, {Money::fromAmount(1), CurLeva, QStringLiteral("f")});
    EXPECT_TRUE(agrees());
}

MORLENTA_ON_BOTH_ENGINES(CashLedgerTest);
