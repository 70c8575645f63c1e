/*
 * Tests for booking payments to and from client firms' accounts: through PartyAccount::book
 * directly, and through the debts window opened from the main window's command. Each case seeds
 * payClient rows with owe, books through the account after the confirmation question is answered,
 * then checks the newest payClient and kasa rows and the balances that accountBalances and
 * cashBalances compute from them. The fixture's prompt must be told each expected question before
 * the call that asks it.
 */
#include "finance/party_account.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "finance/tsr_transact.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// A fixed moment passed to book, so the rows it writes do not depend on the clock.
const QDateTime kNow(QDate(2026, 6, 15), QTime(10, 30, 5));

class ClientAccountTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // When the base fixture skips this engine there is no database to seed, so setup stops
        // here.
        if (IsSkipped())
            return;
        // The firm the payments are booked for; its name must match the stored one, because the
        // till note ends with it.
        firm = {
            db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("„Мега“ ООД")}}),
            QStringLiteral("„Мега“ ООД")};
        // A second debtor whose balance must stay untouched, proving that bookings go to one firm
        // only.
        other = db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Д'Арт ЕТ")}});
    }
    // Writes a debt of amount in the given currency for a firm on a day; the balance checks later
    // count such a row positively.
    void owe(qint64 idName, const QDate &day, double amount, int currency = CurLeva)
    {
        db().insert(QStringLiteral("payClient"), {{QStringLiteral("data"), day},
                                                  {QStringLiteral("chas"), QTime(9, 0)},
                                                  {QStringLiteral("Suma"), amount},
                                                  {QStringLiteral("idVal"), currency},
                                                  {QStringLiteral("Notes"), QStringLiteral("От продажба")},
                                                  {QStringLiteral("idName"), idName}});
    }
    double lastTill()
    {
        return db().scalar(QStringLiteral("select Suma from kasa order by id desc")).toDouble();
    }

    AccountHolder firm;
    qint64 other = 0;
};

} // namespace

// Each booking writes a pair of rows with opposite signs: a payment from the firm lowers its
// account and adds to the till, and money paid out does the reverse. After both cases the till
// holds 100 - 20 = 80.
TEST_P(ClientAccountTest, TheFirmsPaymentGoesIntoTheTillAndMoneyPaidOutComesFromIt)
{
    owe(firm.id, QDate(2026, 5, 2), 250);
    owe(other, QDate(2026, 5, 2), 40);
    PartyAccount account(session, Party::Client);
    struct Case {
        AccountDirection direction;
        const char *amount;
        double account, till, balance;
    };
    // Paying 100 of 250 leaves 150; paying 20 back out to the firm raises it to 170.
    for (const Case &c : {Case{AccountDirection::Lower, "100", -100, 100, 150},
                          Case{AccountDirection::Raise, "20,00", 20, -20, 170}}) {
        // The confirmation question must be queued before book asks it; Yes lets the booking go
        // ahead.
        prompt.expectQuestion(PartyAccount::confirmText(), PromptAnswer::Yes);
        ASSERT_EQ(account.book(firm,
                               {QString::fromLatin1(c.amount), c.direction, CurLeva,
                                QStringLiteral("Плащане по фактура 7")},
                               kNow),
                  PartyAccount::Result::Booked);
        EXPECT_DOUBLE_EQ(
            db().scalar(QStringLiteral("select Suma from payClient order by id desc")).toDouble(), c.account);
        EXPECT_DOUBLE_EQ(lastTill(), c.till);
        EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa order by id desc")).toString(),
                  directionCaption(Party::Client, c.direction) + QStringLiteral(" - „Мега“ ООД"));
        EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Client, firm.id)[0], c.balance);
    }
    EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Client, other)[0], 40);
    EXPECT_DOUBLE_EQ(cashBalances(db())[0], 80);

    // Without the right nothing is written, and a firm deleted meanwhile is reported.
    const int tillRows = db().scalar(QStringLiteral("select count(*) from kasa")).toInt();
    // The rights string is indexed from zero, so a right's number minus one picks its character;
    // '2' here denies it, and book returns NotAllowed without asking anything.
    session.rights[Right::ClientDebts - 1] = QLatin1Char('2');
    EXPECT_EQ(account.book(firm, {QStringLiteral("5"), AccountDirection::Lower, CurLeva, QStringLiteral("x")},
                           kNow),
              PartyAccount::Result::NotAllowed);
    session.rights[Right::ClientDebts - 1] = QLatin1Char('1');
    // The question is asked before the holder is looked up, so it must be answered even for a firm
    // that does not exist.
    prompt.expectQuestion(PartyAccount::confirmText(), PromptAnswer::Yes);
    EXPECT_EQ(account.book({999, QStringLiteral("Няма я")},
                           {QStringLiteral("5"), AccountDirection::Lower, CurLeva, QStringLiteral("x")},
                           kNow),
              PartyAccount::Result::NoHolder);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Фирмата не е намерена в списъка на клиентите!"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), tillRows);
}

TEST_P(ClientAccountTest, AClerkTakesAFirmsPaymentFromTheMainWindow)
{
    // Today's date is used so the debt falls inside the period the window shows.
    const QDate today = QDate::currentDate();
    owe(firm.id, today, 250);
    owe(firm.id, today.addMonths(-2), 30, CurUsd); // before the period shown, still in the balance
    shell::TsrMain main(session, 3.8);

    // The handler is registered first and runs once the command opens the window. It checks that
    // the grid lists only this period's row while the leva and dollar totals cover all rows, then
    // records a payment of 100.
    onDialog<TsrTransact>([&](TsrTransact *w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("TsrClientsDebt"));
        EXPECT_EQ(w->cmbDost->currentText(), QStringLiteral("„Мега“ ООД"));
        EXPECT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->eBGN->text(), QStringLiteral("250.00"));
        EXPECT_EQ(w->eUSD->text(), QStringLiteral("30.00"));
        click(w->btnTransact);
        EXPECT_EQ(w->PayType->currentText(), QStringLiteral("Плащане от клиент"));
        w->eSuma->setText(QStringLiteral("100"));
        w->eNote->setText(QStringLiteral("В брой"));
        prompt.expectQuestion(PartyAccount::confirmText(), PromptAnswer::Yes);
        click(w->btnRec);
        EXPECT_EQ(w->eBGN->text(), QStringLiteral("150.00"));
        EXPECT_EQ(w->grid->rowCount(), 2);
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnClientsDebtClick")));
    EXPECT_DOUBLE_EQ(lastTill(), 100);
    EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Client, firm.id)[0], 150);

    // No firms: the clerk is told instead.
    db().execute(QStringLiteral("delete from payClient"));
    db().execute(QStringLiteral("delete from firms"));
    // With no firms the command still succeeds, but it shows a message instead of opening the
    // window.
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnClientsDebtClick")));
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Няма въведени фирми-клиенти"));
}

// Instantiates the parameterized fixture so every test above runs on each database engine the
// macro covers.
MORLENTA_ON_BOTH_ENGINES(ClientAccountTest);
