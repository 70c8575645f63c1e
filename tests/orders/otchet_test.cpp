/*
 * Drives the order completion and payment window, TfrmOtchet, through whole flows on a real
 * database and checks both the amounts it shows and the rows it writes. The OrderWindow fixture
 * seeds a fee preference of 10, one technician, one catalogue operation with four prices, and one
 * part bought at 25 and sold at 40. addOrder then opens an order for that technician holding one
 * unit of that part at a nominal price of 1. Each test replaces the window's operation chooser
 * with a lambda, presses the window's buttons, and reads the edits and the tables back.
 * FiscalOrderWindow adds a simulated fiscal device, so payments also go through a receipt print
 * that can be refused.
 */
#include "common/local_settings.h"
#include "common/preferences.h"
#include "common/session.h"
#include "data/database.h"
#include "fiscal/fiscal_device.h"
#include "fiscal/netfp_client.h"
#include "orders/order_settlement.h"
#include "orders/tfrm_otchet.h"
#include "platform/money_edit.h"
#include "support/every_right.h"
#include "support/netfp_server.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::everyRight;
using morlenta::test::SessionTest;

class OrderWindow : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // When the base set-up skipped the test there is no database to seed, so returning here
        // keeps the inserts below from running.
        if (IsSkipped())
            return;
        // The fee of 10 is what eTaksa shows for a fresh paid order, and completing with any other
        // fee makes the window ask first.
        prefs->setNum(QLatin1String(Pref::Taksa), 10);
        // The id is kept because addOrder assigns every order to this clerk, and the tests compare
        // the stored idClerk and the clerk pay against it.
        technician =
            int(db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Техник")},
                                                       {QStringLiteral("Active"), true},
                                                       {QStringLiteral("worker"), 0},
                                                       {QStringLiteral("Percent"), 40}}));
        // The table row and the OperationChoice carry the same prices, 30, 6, 12 and 20, matching
        // the values of clientPrice, warrantyPrice, workerPrice and fromGarant. The chooser
        // lambdas hand this choice to the window without a dialog.
        operation = {int(db().insert(QStringLiteral("Operations"),
                                     {{QStringLiteral("Code"), QStringLiteral("D1")},
                                      {QStringLiteral("Operation"), QStringLiteral("Смяна на дисплей")},
                                      {QStringLiteral("clientPrice"), 30.0},
                                      {QStringLiteral("warrantyPrice"), 6.0},
                                      {QStringLiteral("workerPrice"), 12.0},
                                      {QStringLiteral("fromGarant"), 20.0}})),
                     QStringLiteral("D1"), QStringLiteral("Смяна на дисплей"),
                     OperationPrices{30, 6, 12, 20}};
        // The tests rely on the out price of 40 replacing the order line's price of 1, and on 40 -
        // 25 entering the profit.
        part = db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("Дисплей")},
                                                     {QStringLiteral("inPrice"), 25.0},
                                                     {QStringLiteral("ipVal"), 1},
                                                     {QStringLiteral("outPrice"), 40.0},
                                                     {QStringLiteral("opVal"), 1},
                                                     {QStringLiteral("amnt"), 3}});
    }
    // Writes an order in state 1, not ready, not paid and with no fee of its own, plus one line of
    // the seeded part at price 1. typeWarr 1 gives the own-warranty case.
    void addOrder(qint64 id, const QString &client, int typeWarr = 0, const QString &warName = QString())
    {
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), id},
                                                 {QStringLiteral("clientNames"), client},
                                                 {QStringLiteral("TypeWarr"), typeWarr},
                                                 {QStringLiteral("WarName"), warName},
                                                 {QStringLiteral("idClerk"), technician},
                                                 {QStringLiteral("ready"), false},
                                                 {QStringLiteral("payed"), false},
                                                 {QStringLiteral("taksa"), 0.0},
                                                 {QStringLiteral("porState"), 1}});
        db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), id},
                                                   {QStringLiteral("idPart"), part},
                                                   {QStringLiteral("amnt"), 1},
                                                   {QStringLiteral("priceLV"), 1.0}});
    }
    // Focusing and selecting all before typing makes the keys replace the whole value instead of
    // appending to it, so the window reacts as it does to a user's edit.
    void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Ids of the seeded rows, set by SetUp and read by addOrder and the chooser lambdas.
    int technician = 0;
    OperationChoice operation;
    qint64 part = 0;
};

TEST_P(OrderWindow, FirmOrderFromCompletionToPaymentOnAccount)
{
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Фирма")},
                                              {QStringLiteral("Reduction"), 10.0},
                                              {QStringLiteral("ReductJobs"), 20.0}});
    addOrder(21, QStringLiteral("Фирма"));
    TfrmOtchet w(session, 21, OrderMode::Complete);
    // The window asks this lambda instead of opening a chooser, so addWorkOpClick adds the seeded
    // operation at once.
    w.chooseOperation = [this] { return std::optional<OperationChoice>(operation); };
    w.show();
    // The order's clerk is preselected from its idClerk.
    EXPECT_EQ(w.cmbClerks->currentText(), QStringLiteral("Техник"));
    EXPECT_EQ(w.eParts->text(), QStringLiteral("40.00")); // repriced at the catalogue's price
    EXPECT_EQ(w.eTaksa->text(), QStringLiteral("10.00")); // the shop's fee
    // Adding the operation brings its client price of 30 into the total and its worker price of 12
    // to the clerk. 30 labour + 40 parts + 10 fee gives 80, less the 10.00 discount, which is 70.
    // The discount equals 10% of the parts' 40 plus 20% of the labour's 30.
    w.addWorkOpClick();
    ASSERT_EQ(w.grTrud->rowCount(), 1);
    EXPECT_EQ(w.grTrud->item(0, 0)->text(), QStringLiteral("код: D1 - Смяна на дисплей"));
    EXPECT_EQ(w.eTrudClerk->text(), QStringLiteral("12.00"));
    EXPECT_EQ(w.eOtst->text(), QStringLiteral("10.00"));
    EXPECT_EQ(w.eSuma->text(), QStringLiteral("70.00"));
    // Sum and discount stay tied to the gross of 80. A sum of 75 leaves a discount of 5, a
    // discount of -5 raises the sum to 85, and a discount of 10 brings it back to 70.
    type(w.eSuma, QStringLiteral("75"));
    EXPECT_EQ(w.eOtst->text(), QStringLiteral("5.00"));
    type(w.eOtst, QStringLiteral("-5"));
    EXPECT_EQ(w.eSuma->text(), QStringLiteral("85.00"));
    type(w.eOtst, QStringLiteral("10"));
    EXPECT_EQ(w.eSuma->text(), QStringLiteral("70.00"));

    // With the fee unchanged, completion asks nothing. It switches the same window to payment mode
    // and stores the total of 70 and the clerk pay of 12.
    w.btnReadyClick();
    EXPECT_EQ(w.mode(), OrderMode::Pay);
    EXPECT_TRUE(prompt.records().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    const auto done = *loadOrderRecord(db(), 21);
    EXPECT_TRUE(done.ready);
    EXPECT_DOUBLE_EQ(done.sumAll, 70.0);
    EXPECT_EQ(done.idClerk, technician);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select suma from paymClerks where noPor = 21")).toDouble(),
                     12.0);

    // Later, with other percents: the stored total holds.
    db().execute(QStringLiteral("update firms set Reduction = 50"));
    // The payment window reads the sum and discount stored at completion, so the firm's new 50
    // percent changes neither.
    TfrmOtchet pay(session, 21, OrderMode::Pay);
    pay.show();
    EXPECT_EQ(pay.eSuma->text(), QStringLiteral("70.00"));
    EXPECT_EQ(pay.eOtst->text(), QStringLiteral("10.00"));
    // Index 1 pays on account. No row is written to kasa, the 70 is booked against the firm in
    // payClient, and one payNoFact row is added.
    ASSERT_TRUE(pay.cmbPay->isVisibleTo(&pay));
    pay.cmbPay->setCurrentIndex(1);
    pay.btnPayClick();
    EXPECT_EQ(pay.result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
    EXPECT_DOUBLE_EQ(
        db().scalar(QStringLiteral("select Suma from payClient where idName = ?"), {firm}).toDouble(), 70.0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payNoFact")).toInt(), 1);
    // Labour 30 - 12, fee 10, parts 40 - 25; less the discount.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Pech from porychka where idPor = 21")).toDouble(),
                     33.0);
}

TEST_P(OrderWindow, ChecksAndWarrantyPricing)
{
    // TypeWarr 1 makes this an own-warranty order, which the window shows as Basis::Own.
    addOrder(22, QStringLiteral("Иван"), 1);
    TfrmOtchet own(session, 22, OrderMode::Complete);
    own.chooseOperation = [this] { return std::optional<OperationChoice>(operation); };
    own.show();
    own.addWorkOpClick();
    EXPECT_EQ(own.basis(), Basis::Own);
    // Under own warranty nothing is charged. Parts and total are 0, the fee field is locked, and
    // the clerk gets the operation's warranty price of 6.
    EXPECT_EQ(own.eParts->text(), QStringLiteral("0.00")); // own warranty: nothing charged
    EXPECT_EQ(own.eSuma->text(), QStringLiteral("0.00"));
    EXPECT_EQ(own.eTrudClerk->text(), QStringLiteral("6.00"));
    EXPECT_FALSE(own.eTaksa->isEnabled());
    // Back to paid repair: the catalogue prices and the fee.
    own.cmbWar->setCurrentIndex(0);
    // Back on paid repair the catalogue prices return. 30 + 40 + 10 gives 80, with no firm
    // discount since the client is a person, and a fee typed as 15 makes 85.
    EXPECT_EQ(own.eParts->text(), QStringLiteral("40.00"));
    EXPECT_EQ(own.eSuma->text(), QStringLiteral("80.00"));
    type(own.eTaksa, QStringLiteral("15"));
    EXPECT_EQ(own.eSuma->text(), QStringLiteral("85.00"));
    // A fee that differs from the preference makes completion ask first. Answering No leaves the
    // order not ready and the window still in completion mode.
    prompt.expectQuestion(QStringLiteral("Taксата е различна от обявената!"), PromptAnswer::No);
    own.btnReadyClick();
    EXPECT_EQ(own.mode(), OrderMode::Complete);
    EXPECT_FALSE(loadOrderRecord(db(), 22)->ready);
    // Removing the operation takes its 30 off, so 40 parts + 15 fee gives 55, and Jobs_In_Por
    // holds no row.
    own.delWorkClick();
    EXPECT_EQ(own.eSuma->text(), QStringLiteral("55.00"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from Jobs_In_Por")).toInt(), 0);
}

// The window was opened while the order could still be completed or paid;
// another computer did it first. The button is refused with the message the
// command's own check gives, the window closes, and nothing is booked twice.
TEST_P(OrderWindow, AnotherComputerCompletedOrPaidTheOrderFirst)
{
    addOrder(23, QStringLiteral("Иван"));
    TfrmOtchet complete(session, 23, OrderMode::Complete);
    complete.show();
    // The second connection stands for the other computer. Its commands are called directly, not
    // through a window.
    const std::unique_ptr<data::Database> other = openAnother();
    CompletionInput done;
    done.idPor = 23;
    done.clerkId = technician;
    done.amounts.trudClerk = 12;
    done.amounts.taksa = 10;
    done.amounts.suma = 50;
    done.today = QDate::currentDate();
    done.now = QTime::currentTime();
    // The other computer has now written one clerk pay row and a total of 50. The checks below
    // expect both to be unchanged after this window's click.
    completeOrder(everyRight(*other), done);
    QTest::mouseClick(complete.btnReady, Qt::LeftButton);
    ASSERT_FALSE(prompt.records().isEmpty());
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Съобщение"));
    EXPECT_EQ(prompt.records().last().text, QStringLiteral("Поръчка  №23 вече е отчетена!"));
    EXPECT_EQ(prompt.records().last().icon, PromptIcon::Warning);
    // The window closes but keeps completion mode, and no second clerk pay is booked.
    EXPECT_FALSE(complete.isVisible());
    EXPECT_EQ(complete.mode(), OrderMode::Complete);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from paymClerks")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select sumAll from porychka where idPor = 23")).toDouble(),
                     50.0);

    TfrmOtchet pay(session, 23, OrderMode::Pay);
    pay.show();
    PaymentInput paid;
    paid.idPor = 23;
    paid.amounts.taksa = 10;
    paid.amounts.suma = 50;
    paid.userId = 1;
    paid.today = QDate::currentDate();
    paid.now = QTime::currentTime();
    payOrder(everyRight(*other), paid);
    // Profit and the prompt count are read before the click. This shows the refused payment added
    // a message and no profit.
    const double profit = db().scalar(QStringLiteral("select sum(Pech) from pech")).toDouble();
    const qsizetype shown = prompt.records().size();
    QTest::mouseClick(pay.btnPay, Qt::LeftButton);
    ASSERT_GT(prompt.records().size(), shown);
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Съобщение"));
    EXPECT_EQ(prompt.records().last().text, QStringLiteral("Поръчка  №23 вече е платена!"));
    EXPECT_EQ(prompt.records().last().icon, PromptIcon::Warning);
    // Rejected, closed, and still a single kasa row, the other computer's, so the payment was not
    // booked a second time.
    EXPECT_EQ(pay.result(), QDialog::Rejected);
    EXPECT_FALSE(pay.isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select sum(Pech) from pech")).toDouble(), profit);
}

// Instantiates the parameterised cases of this suite, so each TEST_P above runs once for each
// parameter the macro supplies.
MORLENTA_ON_BOTH_ENGINES(OrderWindow);

// A shop in euro with its fiscal device.
class FiscalOrderWindow : public OrderWindow {
protected:
    // Overrides the base fixture's creation day. The comment above ties this shop to euro.
    QDate createdOn() const override { return {2026, 1, 1}; }
    void SetUp() override
    {
        OrderWindow::SetUp();
        if (IsSkipped())
            return;
        // Stores the simulated server's device in the local settings so payment windows print
        // through it, and gives clerk 1 a device operator number and password.
        fiscal::saveDevice(settings(), server.device());
        db().execute(QStringLiteral("update clerks set FpOperator = 1, FpPassword = '1' where id = 1"));
    }
    // Simulated fiscal device. A test can make it refuse the next prints and can read back each
    // receipt it accepted.
    morlenta::test::NetFpServer server;
};

TEST_P(FiscalOrderWindow, APaymentTheDeviceRefusesStaysInTheWindowAndGoesThroughOnceItPrints)
{
    addOrder(31, QStringLiteral("Иван"));
    CompletionInput done;
    done.idPor = 31;
    done.clerkId = technician;
    done.amounts.trudClient = 30;
    done.amounts.trudClerk = 12;
    done.amounts.taksa = 10;
    done.amounts.suma = 41;
    done.today = QDate::currentDate();
    done.now = QTime::currentTime();
    // The order is completed directly through completeOrder with a total of 41, so the window
    // opens straight at payment.
    completeOrder(everyRight(db()), done);

    TfrmOtchet pay(session, 31, OrderMode::Pay);
    pay.show();
    // One print is refused with a no-paper error. The click must show that error's text as an
    // error and leave the order unpaid, with no kasa row and no receipt.
    server.failNextPrints(1, {QStringLiteral("error"), QStringLiteral("E301"), QStringLiteral("No paper")});
    QTest::mouseClick(pay.btnPay, Qt::LeftButton);
    ASSERT_FALSE(prompt.records().isEmpty());
    EXPECT_EQ(prompt.records().last().icon, PromptIcon::Error);
    EXPECT_EQ(prompt.records().last().text,
              fiscal::deviceErrorText(
                  {{QStringLiteral("error"), QStringLiteral("E301"), QStringLiteral("No paper")}}));
    EXPECT_TRUE(pay.isVisible());
    EXPECT_FALSE(db().scalar(QStringLiteral("select payed from porychka where idPor = 31")).toBool());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
    EXPECT_TRUE(server.printed().isEmpty());

    // Paper in: the same button, the same amounts.
    QTest::mouseClick(pay.btnPay, Qt::LeftButton);
    // The second click needs no new input. It prints exactly once; the receipt amount equals what
    // kasa booked, and its unique sale number is stored in Unp.
    EXPECT_EQ(pay.result(), QDialog::Accepted);
    ASSERT_EQ(server.printed().size(), 1);
    const double till = db().scalar(QStringLiteral("select sum(Suma) from kasa")).toDouble();
    EXPECT_GT(till, 0);
    EXPECT_DOUBLE_EQ(server.printed()[0].amount, till);
    EXPECT_EQ(db().scalar(QStringLiteral("select Unp from porychka where idPor = 31")).toString(),
              server.printed()[0].uniqueSaleNumber);
}

// Instantiates the fiscal suite the same way as the base one.
MORLENTA_ON_BOTH_ENGINES(FiscalOrderWindow);
