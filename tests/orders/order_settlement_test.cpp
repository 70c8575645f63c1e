/*
 * Exercises settlement of service orders against the database. It covers the refusals that guard
 * the parts, completion and payment commands, and the rows completion writes: clerk pay, warrantor
 * claim and warranty report, home visit and transport income. It also covers the postings of a
 * payment: profit rows, till, discount expense, client account and closing a protocol.
 * SettlementDb inserts orders directly, completed() flips one to ready, and small helpers read
 * back counts and single values. Each test hands an input struct and a database holding every
 * right to completeOrder or payOrder, then checks tables by name; later tests cover a failed
 * payment undone whole and a changeover to euro.
 */
#include "orders/order_settlement.h"

#include "common/labels.h"
#include "common/money.h"
#include "data/database.h"
#include "support/db_fixture.h"
#include "support/every_right.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::DbTest;
using morlenta::test::everyRight;

namespace {

// Fixed date for postings: it gives the clerk pay month 12 and year 2026 and the home visit date
// 11.12.2026, and it falls after the euro changeover used below.
const QDate kToday(2026, 12, 11);

} // namespace

class SettlementDb : public DbTest {
protected:
    // Inserts an open, unpaid order in state 1 with the given warranty type and warrantor name,
    // returning the id so calls can be chained.
    qint64 order(qint64 id, const QString &client, int typeWarr = 0, const QString &warName = QString())
    {
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), id},
                                                 {QStringLiteral("clientNames"), client},
                                                 {QStringLiteral("TypeWarr"), typeWarr},
                                                 {QStringLiteral("WarName"), warName},
                                                 {QStringLiteral("ready"), false},
                                                 {QStringLiteral("payed"), false},
                                                 {QStringLiteral("porState"), 1}});
        return id;
    }
    // An order completed and awaiting its payment.
    qint64 completed(qint64 id, const QString &client, int typeWarr = 0)
    {
        // Goes through order() and then updates ready and state, so completed orders keep every
        // other value the plain insert sets.
        order(id, client, typeWarr);
        db().execute(QStringLiteral("update porychka set ready = ?, porState = ? where idPor = ?"),
                     {true, 3, id});
        return id;
    }
    int count(const QString &table)
    {
        return db().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    double value(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }
};

TEST_P(SettlementDb, EntryChecksOfTheThreeCommands)
{
    order(5, QStringLiteral("Клиент"));
    // The refusal reads ready and payed from the record it is given, not from the table: the test
    // flips them on this copy only and the answers change, while the external-service check does
    // read the externals table.
    auto o = *loadOrderRecord(db(), 5);
    // An empty optional means the command may go ahead; parts may be entered on an open order, but
    // payment is refused until the order is ready.
    EXPECT_FALSE(orderEntryRefusal(db(), o, OrderMode::Parts));
    EXPECT_EQ(*orderEntryRefusal(db(), o, OrderMode::Pay), QStringLiteral("Поръчка  №5 не е готова!"));
    // An external-service row that is not yet back blocks completion.
    db().insert(QStringLiteral("externals"), {{QStringLiteral("idPor"), 5}, {QStringLiteral("back"), false}});
    EXPECT_EQ(*orderEntryRefusal(db(), o, OrderMode::Complete),
              QStringLiteral("Поръчка  №5 e изпратена към външен сервиз и не е върната"));
    o.ready = true;
    EXPECT_EQ(*orderEntryRefusal(db(), o, OrderMode::Parts), QStringLiteral("Поръчка  №5 вече е отчетена!"));
    EXPECT_FALSE(orderEntryRefusal(db(), o, OrderMode::Pay));
    o.payed = true;
    EXPECT_EQ(*orderEntryRefusal(db(), o, OrderMode::Pay), QStringLiteral("Поръчка  №5 вече е платена!"));
    // A missing order loads as empty, and its message is built separately from the number alone.
    EXPECT_FALSE(loadOrderRecord(db(), 6));
    EXPECT_EQ(noSuchOrderText(6), QStringLiteral("Няма поръчка с номер 6!"));
}

TEST_P(SettlementDb, CompletionBooksPayClaimVisitAndTransport)
{
    // A supplier marked Garant, and an order under warranty type 2 that names it, make completion
    // write a claim against that supplier.
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"),
                    {{QStringLiteral("Name"), QStringLiteral("Гарант")}, {QStringLiteral("Garant"), true}});
    order(7, QStringLiteral("Мария"), 2, QStringLiteral("Гарант"));
    // The home visit is tied to the order by its number written as text in field1.
    db().insert(QStringLiteral("homevisit"),
                {{QStringLiteral("field1"), QStringLiteral("7")}, {QStringLiteral("visited"), false}});
    CompletionInput in;
    in.idPor = 7;
    in.clerkId = 3;
    in.amounts.parts = 50;
    in.amounts.trudClient = 20;
    in.amounts.trudClerk = 8;
    in.amounts.trans = 5;
    in.artNo = QStringLiteral("A-1");
    in.stateIndex = 1;
    in.clientName = QStringLiteral("Мария");
    in.today = kToday;
    in.now = QTime(11, 0);
    completeOrder(everyRight(db()), in);
    const auto o = *loadOrderRecord(db(), 7);
    EXPECT_TRUE(o.ready);
    // stateIndex 1 yields StateRepairedReplaced, and artNo lands in softVersion.
    EXPECT_EQ(o.porState, int(StateRepairedReplaced));
    EXPECT_EQ(o.idClerk, 3);
    EXPECT_EQ(o.softVersion, QStringLiteral("A-1"));
    EXPECT_DOUBLE_EQ(o.transport, 5.0);
    QSqlQuery pay =
        db().exec(QStringLiteral("select idClerk, mesec, godina, suma, noPor, payed, notes from paymClerks"));
    ASSERT_TRUE(pay.next());
    // The clerk earns trudClerk, 8, booked to month 12 of 2026 taken from kToday.
    EXPECT_EQ(pay.value(0).toInt(), 3);
    EXPECT_EQ(pay.value(1).toInt(), 12);
    EXPECT_EQ(pay.value(2).toInt(), 2026);
    EXPECT_DOUBLE_EQ(pay.value(3).toDouble(), 8.0);
    EXPECT_EQ(pay.value(6).toString(), QStringLiteral("От поръчка"));
    // The warrantor's claim: 50 + 20 + 5 charged to its account.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Suma from payments where idDost = ?"), {supplier}), -75.0);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from payments")).toString(),
              QStringLiteral("От поръчка №7"));
    // The warranty report row repeats the three claimed amounts and starts out not ready.
    QSqlQuery claim =
        db().exec(QStringLiteral("select sumParts, sumTrud, Transport, ready from otchet_warranties"));
    ASSERT_TRUE(claim.next());
    EXPECT_DOUBLE_EQ(claim.value(0).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(claim.value(1).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(claim.value(2).toDouble(), 5.0);
    EXPECT_FALSE(claim.value(3).toBool());
    // Completion marks the visit done and stamps it with today's date as dd.MM.yyyy.
    EXPECT_TRUE(db().scalar(QStringLiteral("select visited from homevisit")).toBool());
    EXPECT_EQ(db().scalar(QStringLiteral("select field2 from homevisit")).toString(),
              QStringLiteral("11.12.2026"));
    // Transport becomes income under its own type, noted with the client name and order number.
    QSqlQuery income = db().exec(
        QStringLiteral("select t.type, p.suma, p.notes from prihodi p join typepr t on t.id = p.typeid"));
    ASSERT_TRUE(income.next());
    EXPECT_EQ(income.value(0).toString(), QStringLiteral("Транспорт в поръчки"));
    EXPECT_DOUBLE_EQ(income.value(1).toDouble(), 5.0);
    EXPECT_EQ(income.value(2).toString(), QStringLiteral("Мария - поръчка 7"));
}

TEST_P(SettlementDb, ExternalServiceCompletionWritesNoPay)
{
    order(8, QStringLiteral("Иван"));
    CompletionInput in;
    in.idPor = 8;
    in.amounts.taksa = 10;
    in.amounts.suma = 10;
    in.stateIndex = 0;
    in.today = kToday;
    completeOrder(everyRight(db()), in);
    EXPECT_EQ(loadOrderRecord(db(), 8)->idClerk, 0);
    EXPECT_EQ(count(QStringLiteral("paymClerks")), 0);
    EXPECT_EQ(count(QStringLiteral("prihodi")), 0);
}

TEST_P(SettlementDb, CashPaymentBooksProfitTillAndDiscount)
{
    completed(9, QStringLiteral("Иван"));
    // A pay row of 12 already booked for this order is taken off the labour profit: 30 - 12 = 18.
    db().insert(QStringLiteral("paymClerks"), {{QStringLiteral("noPor"), 9}, {QStringLiteral("suma"), 12.0}});
    const qint64 part =
        db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("Дисплей")},
                                              {QStringLiteral("inPrice"), 10.0},
                                              {QStringLiteral("ipVal"), 2},
                                              {QStringLiteral("amnt"), 0}});
    db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 9},
                                               {QStringLiteral("idPart"), part},
                                               {QStringLiteral("amnt"), 2},
                                               {QStringLiteral("priceLV"), 25.0}});
    // An open protocol for the order is expected to be closed by the payment.
    db().insert(
        QStringLiteral("protokol_ka"),
        {{QStringLiteral("idPor"), 9}, {QStringLiteral("ProtNo"), 1}, {QStringLiteral("closed"), false}});
    PaymentInput in;
    in.idPor = 9;
    in.clerkId = 2;
    in.amounts.parts = 50;
    in.amounts.trudClient = 30;
    in.amounts.taksa = 10;
    in.amounts.otst = 4;
    in.amounts.suma = 86;
    in.clientName = QStringLiteral("Иван");
    // multiCurrency lets the parts profit be posted in currency 2 rather than currency 1, as the
    // pech rows below show.
    in.multiCurrency = true;
    in.rates = {2.0, 2.5};
    in.userId = 1;
    in.today = kToday;
    in.now = QTime(12, 30);
    const PaymentResult r = payOrder(everyRight(db()), in);
    // Labour 30 - 12 earned, fee 10, parts (25 - 10 * 2) * 2 = 10 leva = 5 dollars.
    EXPECT_DOUBLE_EQ(r.profit, 38.0);
    auto pech = [&](int note, int val) {
        return value(QStringLiteral("select Pech from pech where Data = ? and idNote = ? and idVal = ?"),
                     {kToday, note, val});
    };
    // Three profit rows: labour 18 and fee 10 in currency 1, and parts 5 in currency 2.
    EXPECT_DOUBLE_EQ(pech(ProfitOrderLabour, 1), 18.0);
    EXPECT_DOUBLE_EQ(pech(ProfitOrderFee, 1), 10.0);
    EXPECT_DOUBLE_EQ(pech(ProfitOrderParts, 2), 5.0);
    EXPECT_EQ(count(QStringLiteral("pech")), 3);
    // The till takes the full suma, 86, noted with the order number and the paying user.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Suma from kasa")), 86.0);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa")).toString(),
              QStringLiteral("Плащане поръчка №9"));
    EXPECT_EQ(db().scalar(QStringLiteral("select UserID from kasa")).toInt(), 1);
    EXPECT_TRUE(db().scalar(QStringLiteral("select closed from protokol_ka")).toBool());
    // The discount of 4 is booked as an expense, and the order keeps a profit of 38 - 4 = 34.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select suma from expenses")), 4.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Pech from porychka where idPor = 9")), 34.0);
    const auto o = *loadOrderRecord(db(), 9);
    EXPECT_TRUE(o.payed);
    EXPECT_DOUBLE_EQ(o.sumAll, 86.0);
    // With no firmId, payNoFact stays empty.
    EXPECT_EQ(count(QStringLiteral("payNoFact")), 0);

    // A second payment the same day adds to the same dollar row.
    completed(10, QStringLiteral("Петър"));
    db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 10},
                                               {QStringLiteral("idPart"), part},
                                               {QStringLiteral("amnt"), 1},
                                               {QStringLiteral("priceLV"), 26.0}});
    // Rates, clerk and multiCurrency carry over from the first payment; only the amounts are
    // reset.
    in.idPor = 10;
    in.amounts = {};
    in.amounts.parts = 26;
    in.amounts.suma = 26;
    payOrder(everyRight(db()), in);
    // One piece sold at 26 against a cost of 20 earns 6, which is 3 in currency 2, so the same row
    // grows from 5 to 8 and the row count stays 3.
    EXPECT_DOUBLE_EQ(pech(ProfitOrderParts, 2), 8.0);
    EXPECT_EQ(count(QStringLiteral("pech")), 3);
}

TEST_P(SettlementDb, FirmOnAccountAndWarrantyPayments)
{
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Фирма ООД")},
                                              {QStringLiteral("Reduction"), 10.0},
                                              {QStringLiteral("ReductJobs"), -5.0}});
    // Discounts come from the firm's row by name: Reduction 10 becomes the parts discount, and a
    // negative ReductJobs of -5 reads as 0.
    const FirmDiscounts d = firmDiscounts(db(), QStringLiteral("Фирма ООД"));
    EXPECT_EQ(d.firmId, firm);
    EXPECT_DOUBLE_EQ(d.parts, 10.0);
    EXPECT_DOUBLE_EQ(d.jobs, 0.0);
    completed(11, QStringLiteral("Фирма ООД"));
    PaymentInput in;
    in.idPor = 11;
    in.amounts.taksa = 20;
    in.amounts.otst = -3;
    in.amounts.suma = 23;
    // On account: no till row is written, the firm's account is charged 23, and an unbilled work
    // row carries the order number.
    in.onAccount = true;
    in.firmId = int(firm);
    in.clientName = QStringLiteral("Фирма ООД");
    in.today = kToday;
    payOrder(everyRight(db()), in);
    EXPECT_EQ(count(QStringLiteral("kasa")), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Suma from payClient where idName = ?"), {firm}), 23.0);
    EXPECT_EQ(db().scalar(QStringLiteral("select opis from payNoFact")).toString(),
              QStringLiteral("Ремонт - сервизна поръчка № 11"));
    // The discount of -3 is booked as income of 3 under corrections, which is how suma reaches 20
    // - (-3) = 23.
    QSqlQuery income =
        db().exec(QStringLiteral("select t.type, p.suma from prihodi p join typepr t on t.id = p.typeid"));
    ASSERT_TRUE(income.next());
    EXPECT_EQ(income.value(0).toString(), QStringLiteral("Корекции в поръчки"));
    EXPECT_DOUBLE_EQ(income.value(1).toDouble(), 3.0);

    // Under a warranty: profit rows, but no money and no order profit.
    completed(12, QStringLiteral("Гаранционен"), 1);
    PaymentInput w;
    w.idPor = 12;
    w.warranty = true;
    w.amounts.trudClient = 0;
    w.today = kToday;
    payOrder(everyRight(db()), w);
    EXPECT_TRUE(loadOrderRecord(db(), 12)->payed);
    EXPECT_EQ(count(QStringLiteral("kasa")), 0);
    EXPECT_TRUE(db().scalar(QStringLiteral("select Pech from porychka where idPor = 12")).isNull());
}

TEST_P(SettlementDb, PaymentFailingHalfWayLeavesNothing)
{
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Фирма")}});
    completed(13, QStringLiteral("Фирма"));
    db().insert(
        QStringLiteral("protokol_ka"),
        {{QStringLiteral("idPor"), 13}, {QStringLiteral("ProtNo"), 2}, {QStringLiteral("closed"), false}});
    // The last posting cannot be written: the whole payment must go.
    db().dropTable(QStringLiteral("payNoFact"));
    PaymentInput in;
    in.idPor = 13;
    in.amounts.trudClient = 30;
    in.amounts.taksa = 10;
    in.amounts.suma = 40;
    in.firmId = int(firm);
    in.clientName = QStringLiteral("Фирма");
    in.today = kToday;
    // The DbError reaches the caller and every earlier posting is undone: the order stays unpaid,
    // the protocol stays open, and no profit or till row remains.
    EXPECT_THROW(payOrder(everyRight(db()), in), data::DbError);
    EXPECT_FALSE(loadOrderRecord(db(), 13)->payed);
    EXPECT_FALSE(db().scalar(QStringLiteral("select closed from protokol_ka")).toBool());
    EXPECT_EQ(count(QStringLiteral("pech")), 0);
    EXPECT_EQ(count(QStringLiteral("kasa")), 0);
}

// A shop changed over on 01.01.2026: completion and payment write euro rows; a
// payment dated in the closed leva books is refused with nothing written.
TEST_P(SettlementDb, AfterTheChangeoverCompletionAndPaymentPostInEuro)
{
    // A changeover row dated 01.01.2026 puts kToday in the euro books.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    db().insert(QStringLiteral("delivers"),
                {{QStringLiteral("Name"), QStringLiteral("Гарант")}, {QStringLiteral("Garant"), true}});
    order(20, QStringLiteral("Мария"), 2, QStringLiteral("Гарант"));
    CompletionInput done;
    done.idPor = 20;
    done.clerkId = 3;
    done.amounts.parts = 12;
    done.amounts.trudClient = 8;
    done.today = kToday;
    done.now = QTime(10, 0);
    // The warrantor's claim from completion is posted with idVal CurEur.
    completeOrder(everyRight(db()), done);
    EXPECT_EQ(db().scalar(QStringLiteral("select idVal from payments")).toInt(), CurEur);

    completed(21, QStringLiteral("Иван"));
    // With ipVal 1 the cost of 10 is taken as it stands, so parts earn 25 - 10 = 15; with the fee
    // 5 and labour 30 (no clerk pay booked), the profit is 50.
    const qint64 part =
        db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("Дисплей")},
                                              {QStringLiteral("inPrice"), 10.0},
                                              {QStringLiteral("ipVal"), 1},
                                              {QStringLiteral("amnt"), 0}});
    db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 21},
                                               {QStringLiteral("idPart"), part},
                                               {QStringLiteral("amnt"), 1},
                                               {QStringLiteral("priceLV"), 25.0}});
    PaymentInput in;
    in.idPor = 21;
    in.amounts.parts = 25;
    in.amounts.trudClient = 30;
    in.amounts.taksa = 5;
    in.amounts.suma = 60;
    in.clientName = QStringLiteral("Иван");
    in.userId = 1;
    in.today = kToday;
    in.now = QTime(12, 0);
    EXPECT_DOUBLE_EQ(payOrder(everyRight(db()), in).profit, 30 + 5 + 15);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Suma from kasa where idVal = ?"), {int(CurEur)}), 60.0);
    // All three profit rows are in euro, like the till row, and there are no others.
    EXPECT_EQ(value(QStringLiteral("select count(*) from pech where idVal = ?"), {int(CurEur)}), 3);
    EXPECT_EQ(count(QStringLiteral("pech")), 3);

    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Фирма")}});
    completed(22, QStringLiteral("Фирма"));
    in.idPor = 22;
    in.amounts = {};
    in.amounts.taksa = 7;
    in.amounts.suma = 7;
    in.onAccount = true;
    in.firmId = int(firm);
    // Amounts are reset to a fee of 7, and the on-account charge is also booked in euro.
    payOrder(everyRight(db()), in);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Suma from payClient where idVal = ?"), {int(CurEur)}), 7.0);

    // Dated before the changeover: the leva books are closed.
    completed(23, QStringLiteral("Петър"));
    in.idPor = 23;
    in.onAccount = false;
    in.firmId = 0;
    in.today = QDate(2025, 12, 31);
    // The amounts of 7 carry over; the refusal throws DbError with nothing written, so the order
    // stays unpaid and kasa and pech keep 1 and 3 rows.
    EXPECT_THROW(payOrder(everyRight(db()), in), data::DbError);
    EXPECT_FALSE(loadOrderRecord(db(), 23)->payed);
    EXPECT_EQ(count(QStringLiteral("kasa")), 1);
    EXPECT_EQ(count(QStringLiteral("pech")), 3);
}

MORLENTA_ON_BOTH_ENGINES(SettlementDb);
