// Every payment at the till goes through the fiscal device before it is
// written: its receipt, its sale number, and nothing half-done.

#include "common/local_settings.h"
#include "contracts/subscriptions.h"
#include "data/transaction.h"
#include "finance/cash_desk.h"
#include "finance/party_account.h"
#include "fiscal/fiscal_device.h"
#include "fiscal/fiscal_sale.h"
#include "fiscal/netfp_client.h"
#include "orders/order_settlement.h"
#include "sales/counter_sale.h"
#include "sales/package_sale.h"
#include "sales/sale_return.h"
#include "services/short_services.h"
#include "support/netfp_server.h"
#include "support/session_fixture.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <thread>

using namespace morlenta;
using namespace morlenta::test;
using namespace std::chrono_literals;

namespace {

// Fixture for the fiscal payment tests: a session whose settings point at an in-process device
// server, with clerk 1 given an operator code and password, and helpers that create orders,
// articles and counter sales and read back counts and the till's total.
class FiscalPayments : public SessionTest {
protected:
    // A shop that keeps its books in euro, as its receipts are.
    QDate createdOn() const override { return {2026, 1, 1}; }

    void SetUp() override
    {
        SessionTest::SetUp();
        // When the base fixture has skipped the test, the device and the clerk are left as they
        // are and nothing further is set up.
        if (IsSkipped())
            return;
        // The worker process uses this same computer name, so a print it leaves pending is one
        // this session may settle; a copy named differently settles nothing.
        session.pcId = QStringLiteral("КАСА-1");
        // From here on, every payment in these tests goes to this fixture's server unless a test
        // saves other settings.
        fiscal::saveDevice(settings(), server.device());
        // The receipts are expected to carry exactly this pair: operator code "7" and password
        // "0007".
        db().execute(QStringLiteral("update clerks set FpOperator = ?, FpPassword = ? where id = ?"),
                     {7, QStringLiteral("0007"), 1});
    }

    // Builds "select count(*) from TABLE" and adds " where WHERE" only when a condition is given,
    // so count("fiscal_pending") counts the whole table.
    int count(const QString &table, const QString &where = {}, const QVariantList &params = {})
    {
        return db()
            .scalar(QStringLiteral("select count(*) from ") + table +
                        (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                    params)
            .toInt();
    }
    double till()
    {
        // coalesce turns the sum over an empty kasa into 0, so a test can compare it with the
        // server's cash before any money has moved.
        return db().scalar(QStringLiteral("select coalesce(sum(Suma), 0) from kasa")).toDouble();
    }

    // An order that is completed and waits for its payment.
    void completed(int idPor)
    {
        // A ready, unpaid order for client "Иван", which is what payOrder is given to settle.
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), idPor},
                                                 {QStringLiteral("clientNames"), QStringLiteral("Иван")},
                                                 {QStringLiteral("ready"), true},
                                                 {QStringLiteral("payed"), false}});
    }
    // Builds the input payOrder takes, with the total derived from the parts; for example 30
    // labour + 50 parts + 10 fee − 4 discount gives a suma of 86.
    orders::PaymentInput payment(int idPor, double labour, double parts, double fee, double discount)
    {
        orders::PaymentInput in;
        in.idPor = idPor;
        in.clerkId = 1;
        in.amounts.trudClient = labour;
        in.amounts.parts = parts;
        in.amounts.taksa = fee;
        in.amounts.otst = discount;
        in.amounts.suma = labour + parts + fee - discount;
        in.clientName = QStringLiteral("Иван");
        in.userId = 1;
        in.today = QDate::currentDate();
        in.now = QTime::currentTime();
        return in;
    }
    qint64 article(const QString &name, double price, int pieces)
    {
        // Stock of the given pieces, priced in euro on both sides, with a purchase price of half
        // the sale price.
        return db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), name},
                                                     {QStringLiteral("inPrice"), price / 2},
                                                     {QStringLiteral("ipVal"), int(CurEur)},
                                                     {QStringLiteral("salePrice"), price},
                                                     {QStringLiteral("opVal"), int(CurEur)},
                                                     {QStringLiteral("amnt"), pieces}});
    }
    // Records one counter sale through the real CounterSale, expects it to be accepted, and
    // returns the sale number stored on that part's sale, reading the rows newest first.
    QString sold(qint64 part, int pieces, double price)
    {
        sales::CounterSale sale(session);
        const sales::CounterSaleOutcome out =
            sale.record({part, QString::number(price, 'f', 2), QString::number(pieces), int(CurEur), {}},
                        QDate::currentDate(), QTime::currentTime());
        EXPECT_EQ(out.result, sales::CounterSaleOutcome::Recorded);
        return db()
            .scalar(QStringLiteral("select Unp from sprSales where idPart = ? order by id desc"), {part})
            .toString();
    }

    // One fresh device server per test, so every test's sale numbers begin again from the first.
    NetFpServer server;
};

// The printed document's lines as "text quantity x price (group)" and its extras.
QStringList linesOf(const NetFpServer::Printed &p)
{
    // Each printed item becomes one comparable string; for example an item of type discount-amount
    // with amount 4 becomes "discount-amount 4.00".
    QStringList out;
    for (const QJsonValue &v : p.items) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("type")).toString();
        // An item without a type counts as a sale line, the same as one typed "sale".
        if (type.isEmpty() || type == QStringLiteral("sale"))
            out << QStringLiteral("%1 %2x%3 /%4")
                       .arg(o.value(QStringLiteral("text")).toString())
                       .arg(o.value(QStringLiteral("quantity")).toDouble())
                       .arg(o.value(QStringLiteral("unitPrice")).toDouble(), 0, 'f', 2)
                       .arg(o.value(QStringLiteral("taxGroup")).toInt());
        else
            out << QStringLiteral("%1 %2").arg(type).arg(o.value(QStringLiteral("amount")).toDouble(), 0, 'f',
                                                         2);
    }
    return out;
}

} // namespace

// Six different payments each print one receipt, and each takes the next number of the same device
// sequence in the order they were made.
TEST_P(FiscalPayments, EveryPaymentPrintsItsReceiptUnderTheNextSaleNumberOfTheDevice)
{
    // An order: labour, parts and fee as lines, the discount on the subtotal.
    completed(9);
    // Order 9 pays 30 + 50 + 10 − 4 = 86, the amount that printed[0] must carry.
    orders::payOrder(session, payment(9, 30, 50, 10, 4));
    // A counter sale.
    const qint64 cable = article(QStringLiteral("Кабел USB-C към USB-A, 2 м, оплетен"), 12.5, 5);
    // Two cables at 12.5 each: one receipt of 25.
    sold(cable, 2, 12.5);
    // A package paid at once.
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Д'Арт ООД")}});
    const qint64 screen = article(QStringLiteral("Дисплей"), 80, 3);
    sales::PackageLine line;
    line.idPart = screen;
    line.price = 75;
    line.currency = CurEur;
    line.amount = 1;
    // The line must be reserved for the firm before closePackage can sell it; the receipt then
    // prints the reserved price of 75, not the list price of 80.
    ASSERT_TRUE(sales::reserveLine(session, session.pcId, firm, line).reserved());
    sales::SaleDay day;
    day.day = QDate::currentDate();
    day.own = CurEur;
    ASSERT_TRUE(sales::closePackage(session, session.pcId, firm, QStringLiteral("Д'Арт ООД"), true, day, 1,
                                    QDateTime::currentDateTime()));
    // A batch of short services.
    ASSERT_EQ(
        services::recordBatch(session, 1,
                              {{1, QStringLiteral("Администратор"), QStringLiteral("Смяна на стъкло"), 15, 5},
                               {1, QStringLiteral("Администратор"), QStringLiteral("Почистване"), 5.5, 0}},
                              QDateTime::currentDateTime())
            .result,
        services::BatchResult::Recorded);
    // A contract's instalment.
    db().insert(QStringLiteral("contracts"), {{QStringLiteral("DogNo"), 17},
                                              {QStringLiteral("idClient"), firm},
                                              {QStringLiteral("DateDog"), QDate::currentDate().addMonths(-1)},
                                              {QStringLiteral("endDate"), QDate::currentDate().addYears(1)}});
    db().insert(QStringLiteral("paycontracts"), {{QStringLiteral("DogNo"), 17},
                                                 {QStringLiteral("data"), QDate::currentDate()},
                                                 {QStringLiteral("suma"), 60.0},
                                                 {QStringLiteral("payed"), false}});
    prompt.expectQuestion(QStringLiteral("Ще се извърши плащане"), PromptAnswer::Yes);
    ASSERT_TRUE(contracts::payNextInstalment(session, 17));
    // A client firm pays its debt.
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    // A payment of 40 from the client firm, which becomes the sixth receipt.
    finance::PartyAccount account(session, finance::Party::Client);
    const auto booked = account.book(
        {firm, QStringLiteral("Д'Арт ООД")},
        {QStringLiteral("40"), finance::AccountDirection::Lower, 0, QStringLiteral("Плащане на дълг")});
    ASSERT_EQ(booked, finance::PartyAccount::Result::Booked);
    ASSERT_GT(till(), 0);

    // One print each for the order, the counter sale, the package, the service batch, the
    // instalment and the debt.
    const QList<NetFpServer::Printed> printed = server.printed();
    ASSERT_EQ(printed.size(), 6);
    const QString prefix = QStringLiteral("DT279013-0007-");
    for (int i = 0; i < printed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(printed[i].kind, QStringLiteral("receipt"));
        // The numbers count up with seven zero-padded digits: i = 0 expects prefix + "0000001",
        // and i = 5 expects prefix + "0000006".
        EXPECT_EQ(printed[i].uniqueSaleNumber,
                  prefix + QStringLiteral("%1").arg(i + 1, 7, 10, QLatin1Char('0')));
        EXPECT_EQ(printed[i].operatorCode, QStringLiteral("7"));
        EXPECT_EQ(printed[i].operatorPassword, QStringLiteral("0007"));
        // Each receipt and its sale number stored once.
        EXPECT_EQ(count(QStringLiteral("fiscal_receipts"),
                        QStringLiteral("Kind = 1 and Unp = ? and Number = ?"),
                        {printed[i].uniqueSaleNumber, printed[i].number}),
                  1);
    }
    // The discount is printed as an item of its own instead of being taken off each line, and the
    // device total remains 30 + 50 + 10 − 4 = 86.
    EXPECT_EQ(linesOf(printed[0]),
              (QStringList{QStringLiteral("Ремонт по поръчка №9 1x30.00 /2"),
                           QStringLiteral("Части по поръчка №9 1x50.00 /2"),
                           QStringLiteral("Такса 1x10.00 /2"), QStringLiteral("discount-amount 4.00")}));
    EXPECT_DOUBLE_EQ(printed[0].amount, 86);
    // The item's text cut to what the device prints.
    EXPECT_EQ(linesOf(printed[1]), QStringList{QStringLiteral("Кабел USB-C към USB-A, 2x12.50 /2")});
    EXPECT_EQ(linesOf(printed[2]), QStringList{QStringLiteral("Дисплей 1x75.00 /2")});
    EXPECT_EQ(linesOf(printed[3]), (QStringList{QStringLiteral("Смяна на стъкло 1x15.00 /2"),
                                                QStringLiteral("Почистване 1x5.50 /2")}));
    EXPECT_DOUBLE_EQ(printed[4].amount, 60);
    EXPECT_DOUBLE_EQ(printed[5].amount, 40);
    // What the device took is what the till took.
    EXPECT_DOUBLE_EQ(server.cash(), till());

    // Reads the sale number stored on each business row and checks it against the receipt that row
    // was paid with.
    const auto unpOf = [&](const QString &sql) { return db().scalar(sql).toString(); };
    EXPECT_EQ(unpOf(QStringLiteral("select Unp from porychka where idPor = 9")), printed[0].uniqueSaleNumber);
    EXPECT_EQ(unpOf(QStringLiteral("select Unp from sprSales where idPart = %1").arg(cable)),
              printed[1].uniqueSaleNumber);
    EXPECT_EQ(unpOf(QStringLiteral("select Unp from sprSales where idPart = %1").arg(screen)),
              printed[2].uniqueSaleNumber);
    // Both short services of the batch carry the batch's one receipt number.
    EXPECT_EQ(count(QStringLiteral("spr_shorts"), QStringLiteral("Unp = ?"), {printed[3].uniqueSaleNumber}),
              2);
    EXPECT_EQ(unpOf(QStringLiteral("select Unp from paycontracts where DogNo = 17")),
              printed[4].uniqueSaleNumber);
    // Only the debt payment row with money and a number is matched, so the payClient row of the
    // package does not get in the way.
    EXPECT_EQ(unpOf(QStringLiteral("select Unp from payClient where Suma <> 0 and Unp is not null")),
              printed[5].uniqueSaleNumber);
    // The amounts awaiting an invoice carry the number the invoice prints.
    EXPECT_EQ(count(QStringLiteral("payNoFact"), QStringLiteral("Unp = ?"), {printed[2].uniqueSaleNumber}),
              1);
    // Every print was answered, so nothing is left for the next start to settle.
    EXPECT_EQ(count(QStringLiteral("fiscal_pending")), 0);
}

// Payments that bring no money to the till must not print at all, and a computer with no device
// must never reach a server.
TEST_P(FiscalPayments, NoMoneyNoDeviceAndForeignMoneyTakeNoReceipt)
{
    // A warranty repair and a payment on the firm's account bring no money to the till.
    completed(5);
    orders::PaymentInput warranty = payment(5, 20, 0, 0, 0);
    warranty.warranty = true;
    orders::payOrder(session, warranty);
    completed(6);
    orders::PaymentInput onAccount = payment(6, 20, 0, 0, 0);
    onAccount.onAccount = true;
    onAccount.firmId =
        int(db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Фирма")}}));
    orders::payOrder(session, onAccount);
    // A payment of 0.
    completed(7);
    // A discount of 10 on labour of 10 gives suma 0: paid with no receipt and no sale number.
    orders::payOrder(session, payment(7, 10, 0, 0, 10));
    EXPECT_TRUE(server.printed().isEmpty());
    EXPECT_TRUE(db().scalar(QStringLiteral("select Unp from porychka where idPor = 7")).isNull());

    // "Без фискално устройство": paid as always, nothing asked of any server.
    fiscal::saveDevice(settings(), std::nullopt);
    EXPECT_FALSE(fiscal::fiscalised(session));
    completed(8);
    orders::payOrder(session, payment(8, 25, 0, 0, 0));
    // No request of any kind reaches the server, not only no print.
    EXPECT_TRUE(server.requests().isEmpty());
    // The till still takes the 25 when there is no device.
    EXPECT_DOUBLE_EQ(till(), 25);
    EXPECT_EQ(count(QStringLiteral("fiscal_receipts")), 0);
}

TEST_P(FiscalPayments, AReturnReversesTheOriginalReceiptAndTheTillMovesTheDevicesCash)
{
    const qint64 cable = article(QStringLiteral("Кабел"), 12.5, 5);
    // Three cables at 12.5: a receipt of 37.5 whose number the return must reuse.
    const QString unp = sold(cable, 3, 12.5);
    ASSERT_FALSE(unp.isEmpty());
    const NetFpServer::Printed original = server.printed().constLast();

    const qint64 saleId = db().scalar(QStringLiteral("select id from sprSales")).toLongLong();
    // Returns 2 of the 3 pieces as cash from the till.
    ASSERT_EQ(sales::returnSale(session, {saleId, 2, sales::RefundTo::Till}).result,
              sales::ReturnResult::Returned);
    const NetFpServer::Printed reversal = server.printed().constLast();
    EXPECT_EQ(reversal.kind, QStringLiteral("reversalreceipt"));
    EXPECT_EQ(reversal.uniqueSaleNumber, unp); // never a new number for a reversal
    // The reversal identifies the original receipt by its number, its date and time and the fiscal
    // memory serial, all taken from the original print.
    EXPECT_EQ(reversal.body.value(QStringLiteral("receiptNumber")).toString(), original.number);
    EXPECT_EQ(
        QDateTime::fromString(reversal.body.value(QStringLiteral("receiptDateTime")).toString(), Qt::ISODate),
        original.dateTime);
    EXPECT_EQ(reversal.body.value(QStringLiteral("fiscalMemorySerialNumber")).toString(),
              original.fiscalMemorySerialNumber);
    EXPECT_EQ(reversal.body.value(QStringLiteral("reason")).toString(), QStringLiteral("refund"));
    // Two pieces at 12.5 each: 25.
    EXPECT_DOUBLE_EQ(reversal.amount, 25);
    // Kind 2 marks a stored reversal, kept under the original's sale number.
    EXPECT_EQ(count(QStringLiteral("fiscal_receipts"), QStringLiteral("Kind = 2 and Unp = ?"), {unp}), 1);

    // The till's own money in and out: the device's deposit and withdrawal.
    finance::CashDesk desk(session);
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    // Money put into the till is printed by the device as a deposit of 100.
    ASSERT_EQ(desk.record({QStringLiteral("100"), false, 0, QStringLiteral("Начална сума")}),
              finance::CashDesk::Result::Saved);
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    // The true flag marks money taken out; it prints as a withdrawal of 30.5.
    ASSERT_EQ(desk.record({QStringLiteral("30.5"), true, 0, QStringLiteral("Към банката")}),
              finance::CashDesk::Result::Saved);
    const QList<NetFpServer::Printed> printed = server.printed();
    // The sale, the reversal, the deposit and the withdrawal.
    ASSERT_EQ(printed.size(), 4);
    EXPECT_EQ(printed[2].kind, QStringLiteral("deposit"));
    EXPECT_DOUBLE_EQ(printed[2].amount, 100);
    EXPECT_EQ(printed[3].kind, QStringLiteral("withdraw"));
    EXPECT_DOUBLE_EQ(printed[3].amount, 30.5);
    // 37.5 − 25 + 100 − 30.5 = 82 is expected on both sides if each document moves the cash by its
    // amount.
    EXPECT_DOUBLE_EQ(server.cash(), till());
}

TEST_P(FiscalPayments, ARefusedOrUnansweredPrintPostsNothing)
{
    // One way a print can fail, the text the error must contain, and whether a pending row must
    // stay because the device may still print.
    struct Case {
        const char *name;
        std::function<void(NetFpServer &)> fail;
        QString message;
        bool pendingKept; // the device may still print: settled later
    };
    const Case cases[] = {
        {"paper out",
         [](NetFpServer &s) {
             s.failNextPrints(1,
                              {QStringLiteral("error"), QStringLiteral("E301"), QStringLiteral("No paper")});
         },
         QStringLiteral("хартия"), false},
        {"no server", [](NetFpServer &s) { s.stopListening(); }, fiscal::noConnectionText(), false},
        {"hung server", [](NetFpServer &s) { s.setStalled(true); }, fiscal::noConnectionText(), true},
        {"a web page", [](NetFpServer &s) { s.setAnswer(NetFpServer::Answer::Html); },
         QStringLiteral("отговор"), false},
    };
    // Each case pays its own new order, from 21 to 24.
    int idPor = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate server per case, so a failure set on it does not reach the fixture's server.
        NetFpServer failing;
        // Only the server address is changed; the operator and timeouts are kept from the saved
        // device.
        fiscal::DeviceSettings d = *fiscal::deviceOf(settings());
        d.server = failing.url();
        fiscal::saveDevice(settings(), d);
        c.fail(failing);
        completed(++idPor);
        try {
            // The payment must throw FiscalError; if it returns normally, the test records a
            // failure.
            orders::payOrder(session, payment(idPor, 30, 0, 0, 0));
            ADD_FAILURE() << "paid without a receipt";
        } catch (const fiscal::FiscalError &e) {
            EXPECT_TRUE(e.message().contains(c.message, Qt::CaseInsensitive)) << e.message().toStdString();
        }
        // Whatever the failure, the order stays unpaid, the till stays at 0 and no receipt is
        // stored.
        EXPECT_FALSE(
            db().scalar(QStringLiteral("select payed from porychka where idPor = ?"), {idPor}).toBool());
        EXPECT_DOUBLE_EQ(till(), 0);
        EXPECT_EQ(count(QStringLiteral("fiscal_receipts")), 0);
        // Only the hung server leaves a pending row, since an unanswered request may still have
        // printed.
        EXPECT_EQ(count(QStringLiteral("fiscal_pending")), c.pendingKept ? 1 : 0);
        // Cleared so that the next case's count starts again from zero.
        db().execute(QStringLiteral("delete from fiscal_pending"));
    }
    // A leva shop's device would print leva as euro: refused before anything is asked.
    db().execute(QStringLiteral("delete from changeover"));
    completed(40);
    // With the changeover rows gone, payOrder throws a DbError.
    EXPECT_THROW(orders::payOrder(session, payment(40, 30, 0, 0, 0)), data::DbError);
    EXPECT_TRUE(server.printed().isEmpty());
}

TEST_P(FiscalPayments, APrintWhosePaymentWasNeverWrittenIsReversedAtTheNextStart)
{
    // The device prints, the answer never comes: the program gives up (as one that
    // died between the receipt and the commit would) and writes nothing.
    server.printWithoutAnswer(1);
    completed(9);
    EXPECT_THROW(orders::payOrder(session, payment(9, 30, 0, 0, 0)), fiscal::FiscalError);
    ASSERT_EQ(server.printed().size(), 1);
    EXPECT_FALSE(db().scalar(QStringLiteral("select payed from porychka where idPor = 9")).toBool());
    // The print is remembered as pending although nothing about the payment was written.
    ASSERT_EQ(count(QStringLiteral("fiscal_pending")), 1);

    // Another computer's pending print is not this one's to settle.
    EXPECT_EQ(fiscal::settlePending(
                  [&] {
                      // A copy of the session under another computer name finds no pending print
                      // of its own.
                      Session other = session;
                      other.pcId = QStringLiteral("КАСА-2");
                      return other;
                  }(),
                  {}),
              0);
    // The next start: the server knows the task, the receipt is reversed, the clerk told.
    EXPECT_EQ(fiscal::settlePending(session, {}), 1);
    const QList<NetFpServer::Printed> printed = server.printed();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[1].kind, QStringLiteral("reversalreceipt"));
    // The reversal reuses the printed sale number and refers to the printed receipt's number.
    EXPECT_EQ(printed[1].uniqueSaleNumber, printed[0].uniqueSaleNumber);
    EXPECT_EQ(printed[1].body.value(QStringLiteral("receiptNumber")).toString(), printed[0].number);
    // The reason here is operator-error, where a return gives refund.
    EXPECT_EQ(printed[1].body.value(QStringLiteral("reason")).toString(), QStringLiteral("operator-error"));
    // 30 printed in and 30 reversed out leave the device's cash at 0.
    EXPECT_DOUBLE_EQ(server.cash(), 0);
    EXPECT_EQ(count(QStringLiteral("fiscal_pending")), 0);
    EXPECT_TRUE(prompt.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Приемете плащането отново")));

    // Paid again: a new sale number, never the one printed before.
    orders::payOrder(session, payment(9, 30, 0, 0, 0));
    // The number 0000001 belongs to the reversed receipt, so paying order 9 again takes 0000002.
    EXPECT_EQ(server.printed().constLast().uniqueSaleNumber, QStringLiteral("DT279013-0007-0000002"));
    EXPECT_DOUBLE_EQ(server.cash(), till());
}

TEST_P(FiscalPayments, AServerThatForgotTheTaskLeavesItToTheClerk)
{
    // Both prints happen and both answers are lost.
    server.printWithoutAnswer(2);
    completed(9);
    completed(10);
    EXPECT_THROW(orders::payOrder(session, payment(9, 30, 0, 0, 0)), fiscal::FiscalError);
    EXPECT_THROW(orders::payOrder(session, payment(10, 12, 0, 0, 0)), fiscal::FiscalError);
    const QList<NetFpServer::Printed> printed = server.printed();
    ASSERT_EQ(printed.size(), 2);
    // After this the server can no longer say what happened to either task, so settlePending must
    // ask the clerk.
    server.forgetTasks();
    // The clerk reads the first receipt's number off the paper; the second, he says, never came out.
    QStringList asked;
    // The first question gets the real receipt number and the second gets an empty string, which
    // the clerk gives when nothing was printed.
    int answers = 0;
    EXPECT_EQ(fiscal::settlePending(session,
                                    [&](const QString &question) -> std::optional<QString> {
                                        asked << question;
                                        return answers++ == 0 ? printed[0].number : QString();
                                    }),
              2);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(printed[0].uniqueSaleNumber));
    // One reversal, for the first receipt; the second, which never came out, gets none.
    ASSERT_EQ(server.printed().size(), 3);
    EXPECT_EQ(server.printed()[2].kind, QStringLiteral("reversalreceipt"));
    EXPECT_EQ(server.printed()[2].body.value(QStringLiteral("receiptNumber")).toString(), printed[0].number);
    EXPECT_EQ(count(QStringLiteral("fiscal_pending")), 0);
}

TEST_P(FiscalPayments, TwoComputersOnOneDeviceNeverShareASaleNumber)
{
    // Six orders for each of two threads: 101 to 106 and 107 to 112.
    const int perComputer = 6;
    for (int i = 1; i <= 2 * perComputer; ++i)
        completed(100 + i);
    // Written to disk so that each thread's own LocalSettings, read from the same file, sees the
    // device.
    settings().sync();
    std::atomic<int> failures{0};
    auto pay = [&](int first) {
        try {
            // Each thread uses its own database connection and settings object and shares only the
            // file and the device.
            std::unique_ptr<data::Database> own = openAnother();
            Session s = session;
            s.db = own.get();
            s.prompt = nullptr; // a prompt of one thread
            LocalSettings settingsHere(settings().fileName());
            s.settings = &settingsHere;
            for (int i = 0; i < perComputer; ++i)
                orders::payOrder(s, payment(first + i, 10 + i, 0, 0, 0));
        } catch (...) {
            ++failures;
        }
    };
    std::thread a(pay, 101), b(pay, 101 + perComputer);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    QStringList numbers;
    for (const NetFpServer::Printed &p : server.printed())
        numbers << p.uniqueSaleNumber;
    ASSERT_EQ(numbers.size(), 2 * perComputer);
    // After sorting, the twelve numbers must run 0000001 to 0000012: no duplicate and no gap
    // between the two threads.
    numbers.sort();
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], QStringLiteral("DT279013-0007-%1").arg(i + 1, 7, 10, QLatin1Char('0')));
    // All twelve orders are paid and carry a sale number.
    EXPECT_EQ(count(QStringLiteral("porychka"), QStringLiteral("payed = ? and Unp is not null"), {true}),
              2 * perComputer);
    EXPECT_DOUBLE_EQ(server.cash(), till());
}

// The FiscalPayments TEST_P cases are instantiated through this macro.
MORLENTA_ON_BOTH_ENGINES(FiscalPayments);

TEST_P(FiscalPayments, AProgramKilledWhileTheDevicePrintsLeavesAReceiptThatTheNextStartReverses)
{
    completed(9);
    // The print is never answered; the program waits for it as long as a device may take.
    server.printWithoutAnswer(1);
    fiscal::DeviceSettings d = *fiscal::deviceOf(settings());
    // Both timeouts are far longer than the 20-second wait below, so the worker is still waiting
    // when it is killed.
    d.printTimeout = 60000ms;
    d.requestTimeout = 60000ms;
    fiscal::saveDevice(settings(), d);
    // The worker process reads the settings from the file, so they must be on disk before it
    // starts.
    settings().sync();
    QProcess worker;
    // Arguments in the worker's order: the database location, the settings file, order 9 and an
    // amount of 30.
    worker.start(QStringLiteral(MORLENTA_FISCAL_WORKER),
                 {location(), settings().fileName(), QStringLiteral("9"), QStringLiteral("30")});
    ASSERT_TRUE(worker.waitForStarted());
    // Polls every 20 ms for up to 20 s until the device has printed; the worker's stderr is shown
    // if it never does.
    QDeadlineTimer deadline(20000);
    while (server.printed().isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(server.printed().size(), 1) << worker.readAllStandardError().toStdString();
    worker.kill(); // SIGKILL: between the receipt and the commit
    worker.waitForFinished();
    // "paid" is printed only after payOrder returns, so its absence shows the worker died inside
    // the payment.
    EXPECT_FALSE(worker.readAllStandardOutput().contains("paid"));

    EXPECT_FALSE(db().scalar(QStringLiteral("select payed from porychka where idPor = 9")).toBool());
    EXPECT_DOUBLE_EQ(till(), 0);
    ASSERT_EQ(count(QStringLiteral("fiscal_pending")), 1);
    fiscal::saveDevice(settings(), *fiscal::deviceOf(settings()));
    // This session has the worker's computer name, so it settles the worker's pending print by
    // reversing it.
    EXPECT_EQ(fiscal::settlePending(session, {}), 1);
    ASSERT_EQ(server.printed().size(), 2);
    EXPECT_EQ(server.printed()[1].kind, QStringLiteral("reversalreceipt"));
    EXPECT_DOUBLE_EQ(server.cash(), till());
    EXPECT_EQ(count(QStringLiteral("fiscal_pending")), 0);
}

// SaleReceipt arithmetic alone, with no device or database.
TEST(SaleReceipt, TheTotalIsTheDevicesAndPayToBringsItToThePayment)
{
    struct Case {
        const char *name;
        QList<fiscal::ReceiptLine> lines;
        double discount;
        double total;
    };
    using fiscal::TaxKind;
    // For example, 3.336 becomes 3.34 on the device, so 3 × 3.34 = 10.02, and 0.004 becomes 0.00;
    // 30 + 10 − 4 = 36; a discount of −2.5 adds it, 30 + 2.5 = 32.5; and 30 − 5 = 25.
    const Case cases[] = {
        {"cents as typed", {{QStringLiteral("а"), 2, 12.5, TaxKind::Goods}}, 0, 25},
        // A price of more than two decimals is the device's price to the cent, line by line.
        {"three decimals",
         {{QStringLiteral("а"), 3, 3.336, TaxKind::Goods}, {QStringLiteral("б"), 1, 0.004}},
         0,
         10.02},
        {"a discount", {{QStringLiteral("а"), 1, 30}, {QStringLiteral("б"), 1, 10}}, 4, 36},
        {"a surcharge", {{QStringLiteral("а"), 1, 30}}, -2.5, 32.5},
        // A line of no value or below it is no line for the device: it lowers the total.
        {"a negative line", {{QStringLiteral("а"), 1, 30}, {QStringLiteral("б"), 1, -5}}, 0, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fiscal::SaleReceipt r;
        r.lines = c.lines;
        r.discount = c.discount;
        EXPECT_DOUBLE_EQ(r.total(), c.total);
        // Whatever the lines give, the receipt takes what the till takes.
        for (double paid : {c.total, c.total - 0.01, c.total + 0.01}) {
            r.payTo(paid);
            EXPECT_DOUBLE_EQ(r.total(), Money::rounded(paid));
        }
    }
}

TEST_P(FiscalPayments, TheTillAndTheDeviceHoldTheSameCentsOrNothingMoves)
{
    // A third decimal is refused at the till: neither the device nor the till moves.
    finance::CashDesk desk(session);
    // A third decimal is refused with FixAmount, and the clerk is told about two digits.
    EXPECT_EQ(desk.record({QStringLiteral("12.345"), false, 0, QStringLiteral("Начална сума")}),
              finance::CashDesk::Result::FixAmount);
    ASSERT_FALSE(prompt.texts().isEmpty());
    EXPECT_TRUE(prompt.texts().last().contains(QStringLiteral("два знака")));
    EXPECT_TRUE(server.printed().isEmpty());
    EXPECT_EQ(count(QStringLiteral("kasa")), 0);
    // The counter sale refuses it as well, before anything is printed.
    const qint64 cable = article(QStringLiteral("Кабел"), 0.335, 9);
    sales::CounterSale sale(session);
    const sales::CounterSaleOutcome refused =
        sale.record({cable, QStringLiteral("0.335"), QStringLiteral("3"), int(CurEur), {}},
                    QDate::currentDate(), QTime::currentTime());
    // The sale is answered with Corrected and the focus is put on the price, so nothing is
    // printed.
    EXPECT_EQ(refused.result, sales::CounterSaleOutcome::Corrected);
    EXPECT_EQ(refused.focus, sales::SaleField::Price);
    EXPECT_TRUE(server.printed().isEmpty());

    // Halves away from zero on every path: an order with a half-cent discount's worth, a sale of
    // 3 × 0.34 and a deposit of 12.35; the device's cash is the till's to the cent.
    completed(11);
    // The parts come to 0.335 × 3 = 1.005 and the discount is 0.005; rounding half away from zero
    // gives 10.01 + 1.01 − 0.01 = 11.01.
    orders::payOrder(session, payment(11, 10.01, 0.335 * 3, 0, 0.005));
    sold(cable, 3, 0.34); // the list price as the receipt prints it: no question
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    // A comma is accepted as the decimal separator.
    ASSERT_EQ(desk.record({QStringLiteral("12,35"), false, 0, QStringLiteral("Начална сума")}),
              finance::CashDesk::Result::Saved);
    ASSERT_EQ(server.printed().size(), 3);
    EXPECT_DOUBLE_EQ(server.printed()[0].amount, 11.01); // 10.01 + 1.01 - 0.01
    // 3 × 0.34 = 1.02.
    EXPECT_DOUBLE_EQ(server.printed()[1].amount, 1.02);
    EXPECT_DOUBLE_EQ(server.cash(), till());
    // 11.01 + 1.02 + 12.35 = 24.38.
    EXPECT_DOUBLE_EQ(till(), 24.38);
}

TEST_P(FiscalPayments, AReversalPrintedForAReturnNeverWrittenStandsForThatReturnWhenItIsWritten)
{
    const qint64 cable = article(QStringLiteral("Кабел"), 12.5, 5);
    const QString unp = sold(cable, 2, 12.5);
    const qint64 saleId = db().scalar(QStringLiteral("select id from sprSales")).toLongLong();
    server.printWithoutAnswer(1);
    // The reversal is printed but its answer is lost, so the return throws and the sale still
    // holds 2 pieces.
    EXPECT_THROW(sales::returnSale(session, {saleId, 1, sales::RefundTo::Till}), fiscal::FiscalError);
    ASSERT_EQ(server.printed().size(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select amnt from sprSales where id = ?"), {saleId}).toInt(), 2);

    // The next start: a reversal cannot be undone; it is kept for the return.
    EXPECT_EQ(fiscal::settlePending(session, {}), 1);
    EXPECT_EQ(server.printed().size(), 2);
    EXPECT_TRUE(prompt.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Запишете връщането отново")));
    // Written again: the return takes the kept reversal, and no second one is printed.
    ASSERT_EQ(sales::returnSale(session, {saleId, 1, sales::RefundTo::Till}).result,
              sales::ReturnResult::Returned);
    EXPECT_EQ(server.printed().size(), 2);
    // The sale drops from 2 pieces to 1.
    EXPECT_EQ(db().scalar(QStringLiteral("select amnt from sprSales where id = ?"), {saleId}).toInt(), 1);
    EXPECT_DOUBLE_EQ(server.cash(), till());
    // The next return of the same sale prints its own.
    ASSERT_EQ(sales::returnSale(session, {saleId, 1, sales::RefundTo::Till}).result,
              sales::ReturnResult::Returned);
    // A second return of the same sale has no kept reversal, so it prints a new one under the
    // sale's number.
    ASSERT_EQ(server.printed().size(), 3);
    EXPECT_EQ(server.printed()[2].uniqueSaleNumber, unp);
    EXPECT_DOUBLE_EQ(server.cash(), till());
}
