/*
 * Tests a device's trip to an outside repair service: a return is recorded against its sending
 * date and price, then payment books a negative till row and an expense together. The FieldTest
 * fixture supplies the session, the order and dispatch helpers and count; each test builds orders,
 * dispatches them and checks the external row, the order state and the kasa and expenses tables.
 * The last tests check the list selections and the amount and period input helpers.
 */
#include "field/externals.h"

#include "field_fixture.h"

#include <QDateTime>

using namespace morlenta;
using namespace morlenta::field;
using morlenta::test::FieldTest;

namespace {

class ExternalsTest : public FieldTest {};

// The payment time, 10.12.2026, falls after the changeover day one test sets, so euro payments on
// it are accepted.
const QDateTime kNow(QDate(2026, 12, 10), QTime(11, 30));

TEST_P(ExternalsTest, AReturnIsCheckedAgainstTheSendingDateAndPutsTheOrderBackInTheShop)
{
    // Dispatch puts order 7 in state 5 until a return is recorded.
    order(7);
    const qint64 ext = dispatch(7, QDate(2026, 12, 5));
    // A return dated the 4th, before sending on the 5th, is refused, and so is a negative price;
    // neither marks the device back.
    EXPECT_EQ(recordReturn(session, ext, {true, QDate(2026, 12, 4), 30, 1}), ReturnResult::BeforeSending);
    EXPECT_EQ(recordReturn(session, ext, {true, QDate(2026, 12, 6), -1, 1}), ReturnResult::Negative);
    EXPECT_FALSE(loadExternal(db(), ext)->back);
    EXPECT_EQ(count(QStringLiteral("select porState from porychka where idPor = 7")), 5);

    // A return on the sending day itself is accepted, so the check is inclusive, and the order
    // goes back to state 1.
    EXPECT_EQ(recordReturn(session, ext, {true, QDate(2026, 12, 5), 30, 2}), ReturnResult::Recorded);
    const ExternalRow r = *loadExternal(db(), ext);
    EXPECT_TRUE(r.back && r.success);
    EXPECT_FALSE(r.payed);
    EXPECT_EQ(r.dateBack, QDate(2026, 12, 5));
    EXPECT_DOUBLE_EQ(r.price, 30);
    EXPECT_EQ(r.idVal, 2);
    EXPECT_EQ(count(QStringLiteral("select porState from porychka where idPor = 7")), 1);
    // A second return of the same device, as from another computer.
    EXPECT_EQ(recordReturn(session, ext, {false, QDate(2026, 12, 6), 0, 1}), ReturnResult::AlreadyBack);
    EXPECT_TRUE(loadExternal(db(), ext)->success);
}

TEST_P(ExternalsTest, ADeviceReturnedNotRepairedIsSettledAtOnceAndCannotBePaid)
{
    order(8);
    const qint64 ext = dispatch(8, QDate(2026, 12, 5));
    // A not-repaired return drops the given price 99 and currency 3: price 0, no currency, and
    // already marked paid.
    ASSERT_EQ(recordReturn(session, ext, {false, QDate(2026, 12, 9), 99, 3}), ReturnResult::Recorded);
    const ExternalRow r = *loadExternal(db(), ext);
    EXPECT_TRUE(r.back && r.payed);
    EXPECT_FALSE(r.success);
    EXPECT_DOUBLE_EQ(r.price, 0);
    EXPECT_TRUE(db().scalar(QStringLiteral("select idVal from externals where id = ?"), {ext}).isNull());
    // With the device already settled, payment is refused and writes no till or expense row.
    EXPECT_EQ(payExternal(session, ext, 10, 1, kNow), PayResult::NotPayable);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from expenses")), 0);
}

TEST_P(ExternalsTest, PayingPostsTheTillAndTheExpenseTogetherAndZeroOnlyMarksItPaid)
{
    order(9);
    order(10);
    // A contractor name with a quote, ampersand and angle brackets must reach the expense notes
    // unchanged.
    const qint64 paid = dispatch(9, QDate(2026, 12, 1), QStringLiteral("O'Brien & Co <Юг>"));
    const qint64 free = dispatch(10, QDate(2026, 12, 1));
    recordReturn(session, paid, {true, QDate(2026, 12, 8), 45.5, 1});
    recordReturn(session, free, {true, QDate(2026, 12, 8), 0, 1});

    // A negative amount is refused, the first payment goes through, and a repeat finds nothing
    // left to pay.
    EXPECT_EQ(payExternal(session, paid, -1, 1, kNow), PayResult::Negative);
    EXPECT_EQ(payExternal(session, paid, 45.5, 1, kNow), PayResult::Paid);
    EXPECT_EQ(payExternal(session, paid, 45.5, 1, kNow), PayResult::NotPayable);
    const QVariantList till = db().firstRow(QStringLiteral("select Suma, idVal, Notes from kasa"));
    ASSERT_EQ(till.size(), 3);
    // The till row is negative, money going out, while the expense holds the positive 45.5.
    EXPECT_DOUBLE_EQ(till[0].toDouble(), -45.5);
    EXPECT_EQ(till[1].toInt(), 1);
    EXPECT_EQ(till[2].toString(), QStringLiteral("Изплащане на външен ремонт - поръчка 9"));
    const QVariantList expense = db().firstRow(QStringLiteral(
        "select e.suma, e.notes, t.type from expenses e join typeexpenses t on t.id = e.typeid"));
    ASSERT_EQ(expense.size(), 3);
    EXPECT_DOUBLE_EQ(expense[0].toDouble(), 45.5);
    EXPECT_EQ(expense[1].toString(), QStringLiteral("O'Brien & Co <Юг>"));
    EXPECT_EQ(expense[2].toString(), QStringLiteral("Външни сервизи"));

    // A zero payment marks the repair paid but adds no till or expense row; both counts stay at 1.
    EXPECT_EQ(payExternal(session, free, 0, 1, kNow), PayResult::Paid);
    EXPECT_TRUE(loadExternal(db(), free)->payed);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from expenses")), 1);
}

// Changed over on 01.12.2026: the single-currency window's price is in euro, and
// so are the return's price, the till row and the expense; a payment dated in
// the closed leva books is refused with the repair still unpaid.
TEST_P(ExternalsTest, AfterTheChangeoverAPaymentIsInEuro)
{
    // A changeover on 01.12.2026; a return entered in currency 1 afterwards is stored in currency
    // 3.
    db().insert(QStringLiteral("changeover"), {{QStringLiteral("id"), 1},
                                               {QStringLiteral("Day"), QDate(2026, 12, 1)},
                                               {QStringLiteral("Kind"), 1}});
    order(12);
    const qint64 ext = dispatch(12, QDate(2026, 12, 2));
    ASSERT_EQ(recordReturn(session, ext, {true, QDate(2026, 12, 8), 45.5, 1}), ReturnResult::Recorded);
    EXPECT_EQ(loadExternal(db(), ext)->idVal, 3);
    // A payment dated 30.11, before the changeover, throws and leaves the repair unpaid.
    EXPECT_THROW(payExternal(session, ext, 45.5, 1, QDateTime(QDate(2026, 11, 30), QTime(9, 0))),
                 data::DbError);
    EXPECT_FALSE(loadExternal(db(), ext)->payed);
    EXPECT_EQ(payExternal(session, ext, 45.5, 3, kNow), PayResult::Paid);
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{-45.5, 3}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa")), 1);
}

TEST_P(ExternalsTest, AForeignPaymentLeavesTheTillInItsCurrencyAndTheExpenseInLeva)
{
    // In multi-currency mode the till keeps −20 in currency 3, while the expense is converted: 20
    // × 1.95583 = 39.1166, stored as 39.12.
    setMultiCurrency(true);
    db().insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), kNow.date()},
                                              {QStringLiteral("USD"), 1.8},
                                              {QStringLiteral("EUR"), 1.95583}});
    order(11);
    const qint64 ext = dispatch(11, QDate(2026, 12, 1));
    recordReturn(session, ext, {true, QDate(2026, 12, 8), 20, 3});
    ASSERT_EQ(payExternal(session, ext, 20, 3, kNow), PayResult::Paid);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa where idVal = 3")).toDouble(), -20);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select suma from expenses")).toDouble(), 39.12);
}

TEST_P(ExternalsTest, TheSelectionsFindTheirRows)
{
    // a is back, repaired and unpaid; b is back unrepaired and so settled; c is back and paid with
    // zero; d is not back.
    for (qint64 n : {1, 2, 3, 4})
        order(n);
    const qint64 a = dispatch(1, QDate(2026, 11, 1));
    const qint64 b = dispatch(2, QDate(2026, 11, 10));
    const qint64 c = dispatch(3, QDate(2026, 11, 20));
    const qint64 d = dispatch(4, QDate(2026, 11, 25));
    recordReturn(session, a, {true, QDate(2026, 11, 5), 10, 1});
    recordReturn(session, b, {false, QDate(2026, 11, 15), 0, 1});
    recordReturn(session, c, {true, QDate(2026, 11, 28), 10, 1});
    payExternal(session, c, 0, 1, kNow);

    // Runs a selection's SQL with its parameters and collects the id column in row order.
    auto ids = [&](const Selection &s) {
        QList<qint64> out;
        QSqlQuery q = db().exec(s.sql, s.params);
        while (q.next())
            out << q.value(QStringLiteral("id")).toLongLong();
        return out;
    };
    const QDate none;
    // Only a is unpaid: b was settled at its return and c was paid.
    EXPECT_EQ(ids(externalsSelection(ExtChoice::NotReturned, none, none)), QList<qint64>{d});
    EXPECT_EQ(ids(externalsSelection(ExtChoice::Unpaid, none, none)), QList<qint64>{a});
    // Sent filters by sending date, with both ends included: the 10th and 20th give b and c. With
    // no dates it gives all four.
    EXPECT_EQ(ids(externalsSelection(ExtChoice::Sent, QDate(2026, 11, 10), QDate(2026, 11, 20))),
              (QList<qint64>{b, c}));
    EXPECT_EQ(ids(externalsSelection(ExtChoice::Sent, none, none)), (QList<qint64>{a, b, c, d}));
    // Returned up to the 15th includes b, returned on the 15th, but not c, returned on the 28th;
    // the caption shows the date as dd.MM.yyyy.
    const Selection upTo = externalsSelection(ExtChoice::Returned, none, QDate(2026, 11, 15));
    EXPECT_EQ(ids(upTo), (QList<qint64>{a, b}));
    EXPECT_EQ(upTo.caption, QStringLiteral("Всички върнати уреди до дата 15.11.2026"));
    EXPECT_EQ(ids(externalsOfOrder(3)), QList<qint64>{c});
}

MORLENTA_ON_BOTH_ENGINES(ExternalsTest);

TEST(ExternalInput, AmountsAndPeriods)
{
    const struct {
        const char *text;
        std::optional<double> amount;
    } amounts[] = {{"12,50", 12.5},         {" 7.25 ", 7.25},     {"-3", -3.0},
                   {"abc", std::nullopt},   {"", std::nullopt},   {"12лв", std::nullopt},
                   {"1e999", std::nullopt}, {"nan", std::nullopt}};
    // Accepts a comma or point decimal, surrounding spaces and a minus sign. Rejects text, empty
    // input, a trailing unit, an overflowing 1e999 and nan.
    for (const auto &c : amounts)
        EXPECT_EQ(amountOf(QString::fromUtf8(c.text)), c.amount) << c.text;

    const QDate today(2026, 12, 10);
    QDate from(2026, 12, 5), to(2026, 12, 20);
    // With false, an end after today is pulled back to today.
    correctExtPeriod(from, to, false, today);
    EXPECT_EQ(to, today);
    from = QDate(2026, 12, 8);
    to = QDate(2026, 12, 3);
    // With true and a start after the end, the start is moved down to the end.
    correctExtPeriod(from, to, true, today);
    EXPECT_EQ(from, QDate(2026, 12, 3));
    from = QDate(2026, 12, 8);
    // With false and the same reversed pair, the end is moved up to the start instead.
    correctExtPeriod(from, to, false, today);
    EXPECT_EQ(to, QDate(2026, 12, 8));
}

} // namespace
