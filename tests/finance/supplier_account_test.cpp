/*
 * Tests how PartyAccount books supplier entries, against a database prepared by FinanceTest. Each
 * result is read back with plain SQL from payments, the supplier's account, and from kasa, the
 * till. SetUp inserts two suppliers into delivers. addRow writes account rows straight into
 * payments without going through book, so the listing and balance functions run on known data.
 * Before each book call that reaches the confirmation step, a question and its answer are set on
 * the fixture's prompt. Refusals are read back from prompt.records(). The parameterized tests are
 * instantiated by MORLENTA_ON_BOTH_ENGINES at the end.
 */
#include "finance/party_account.h"

#include "common/money.h"
#include "common/rights.h"
#include "finance/cash_ledger.h"
#include "finance/finance_fixture.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::FinanceTest;

namespace {

// A fixed moment is passed to every book call, so the stored Data can be compared exactly and no
// result depends on the clock.
const QDateTime kNow(QDate(2026, 6, 15), QTime(10, 30, 5));

class SupplierAccountTest : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        // When the base fixture has skipped the test, no supplier rows are inserted.
        if (IsSkipped())
            return;
        // elko pairs the id returned by insert with the same name; that name is what the till row
        // carries after " - ", as the first test checks.
        elko = {
            db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Елко ООД")}}),
            QStringLiteral("Елко ООД")};
        // Only an id is kept: it shows that listings filter by supplier, and other + 100 serves as
        // a supplier id that SetUp never inserted.
        other =
            db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобилтех")}});
    }
    // Chas is always 9:00, which the period test reads back. A positive Suma raises the balance
    // and a negative one lowers it.
    void addRow(qint64 idDost, const QDate &day, double amount, int currency, const QString &notes = {})
    {
        db().insert(QStringLiteral("payments"), {{QStringLiteral("Data"), day},
                                                 {QStringLiteral("Chas"), QTime(9, 0)},
                                                 {QStringLiteral("Suma"), amount},
                                                 {QStringLiteral("idVal"), currency},
                                                 {QStringLiteral("Notes"), notes},
                                                 {QStringLiteral("idDost"), idDost}});
    }
    // The table name is pasted into the SQL text; it is only called with literal names.
    int rows(const char *table)
    {
        return db().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }

    Supplier elko;
    qint64 other = 0;
};

} // namespace

// Lowering the account by 100 must write -100 to both tables. The typed reason goes to payments
// trimmed, but the till row gets the direction caption and the supplier's name instead.
TEST_P(SupplierAccountTest, PaymentToTheSupplierLowersTheAccountAndTheTill)
{
    // book asks for confirmation, so the Yes answer must be set before the call.
    prompt.expectQuestion(PartyAccount::confirmText(), PromptAnswer::Yes);
    PartyAccount account(session, Party::Supplier);
    EXPECT_EQ(account.book(elko,
                           {QStringLiteral("100"), AccountDirection::Lower, CurLeva,
                            QStringLiteral("  Плащане по фактура 12  ")},
                           kNow),
              PartyAccount::Result::Booked);

    QSqlQuery p = db().exec(QStringLiteral("select Data, Suma, idVal, Notes, idDost from payments"));
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(0).toDate(), kNow.date());
    EXPECT_DOUBLE_EQ(p.value(1).toDouble(), -100);
    EXPECT_EQ(p.value(2).toInt(), CurLeva);
    EXPECT_EQ(p.value(3).toString(), QStringLiteral("Плащане по фактура 12"));
    EXPECT_EQ(p.value(4).toLongLong(), elko.id);
    // Exactly one row per booking: a second row would mean a duplicate write.
    EXPECT_FALSE(p.next());

    QSqlQuery k = db().exec(QStringLiteral("select Data, Suma, idVal, Notes, UserID from kasa"));
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.value(0).toDate(), kNow.date());
    EXPECT_DOUBLE_EQ(k.value(1).toDouble(), -100);
    EXPECT_EQ(k.value(2).toInt(), CurLeva);
    EXPECT_EQ(k.value(3).toString(),
              directionCaption(Party::Supplier, AccountDirection::Lower) + QStringLiteral(" - Елко ООД"));
    // The till row is attributed to the session's clerk.
    EXPECT_EQ(k.value(4).toInt(), session.clerkId);
    EXPECT_FALSE(k.next());
    // Balance index 0 is leva; the next test uses 1 for USD and 2 for EUR.
    EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Supplier, elko.id)[0], -100);
    EXPECT_DOUBLE_EQ(cashBalances(db())[0], -100);
}

// "12,35" with a decimal comma must come out as 12.35 in both the account and the till.
TEST_P(SupplierAccountTest, MoneyFromTheSupplierRaisesBothInTheChosenCurrency)
{
    setMultiCurrency(true);
    prompt.expectQuestion(PartyAccount::confirmText(), PromptAnswer::Yes);
    PartyAccount account(session, Party::Supplier);
    EXPECT_EQ(account.book(
                  elko,
                  {QStringLiteral("12,35"), AccountDirection::Raise, CurUsd, QStringLiteral("Върнат аванс")},
                  kNow),
              PartyAccount::Result::Booked);
    // The account holds what the till holds, to the cent.
    EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Supplier, elko.id)[1], 12.35);
    EXPECT_DOUBLE_EQ(cashBalances(db())[1], 12.35);

    // Leva only: the currency cannot be chosen, the entry is in leva.
    setMultiCurrency(false);
    prompt.expectQuestion(PartyAccount::confirmText(), PromptAnswer::Yes);
    // With multi-currency off, the CurEur choice is overridden: 5 lands in index 0 and index 2
    // stays 0.
    EXPECT_EQ(account.book(elko,
                           {QStringLiteral("5"), AccountDirection::Raise, CurEur, QStringLiteral("Корекция")},
                           kNow),
              PartyAccount::Result::Booked);
    EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Supplier, elko.id)[0], 5);
    EXPECT_DOUBLE_EQ(accountBalances(db(), Party::Supplier, elko.id)[2], 0);
}

// Every refusal must show exactly one error prompt and write nothing; the empty tables are checked
// once at the end, after all paths have run.
TEST_P(SupplierAccountTest, RefusalsWriteNothing)
{
    PartyAccount account(session, Party::Supplier);
    struct Case {
        const char *amount;
        const char *reason;
        PartyAccount::Result result;
        bool parserNamesIt = false; // a third decimal: the parser's message, naming the field
    };
    for (const Case c : {
             // Zero, negative, word, exponent, infinity, NaN and empty amounts all get the generic
             // message. A third decimal gets the parser's own message. A reason of blanks only is
             // refused, so the reason is trimmed before it is checked.
             Case{"0", "Плащане", PartyAccount::Result::FixAmount},
             Case{"-100", "Плащане", PartyAccount::Result::FixAmount},
             Case{"сто", "Плащане", PartyAccount::Result::FixAmount},
             Case{"1e5", "Плащане", PartyAccount::Result::FixAmount},
             Case{"inf", "Плащане", PartyAccount::Result::FixAmount},
             Case{"nan", "Плащане", PartyAccount::Result::FixAmount},
             Case{"0.004", "Плащане", PartyAccount::Result::FixAmount, true},
             Case{"12,345", "Плащане", PartyAccount::Result::FixAmount, true},
             Case{"", "Плащане", PartyAccount::Result::FixAmount},
             Case{"100", "   ", PartyAccount::Result::FixReason},
         }) {
        // Counting the records before the call proves that each case adds one prompt, not zero and
        // not two.
        const qsizetype before = prompt.records().size();
        EXPECT_EQ(account.book(elko,
                               {QString::fromUtf8(c.amount), AccountDirection::Lower, CurLeva,
                                QString::fromUtf8(c.reason)},
                               kNow),
                  c.result)
            << c.amount;
        ASSERT_EQ(prompt.records().size(), before + 1) << c.amount;
        const test::PromptRecord &m = prompt.records().last();
        EXPECT_EQ(m.caption, QStringLiteral("Грешка"));
        if (c.parserNamesIt) {
            // The expected text comes from parseMoney itself, with the field name "Сума", so the
            // test follows the parser's wording.
            EXPECT_EQ(m.text, parseMoney(QString::fromUtf8(c.amount), QStringLiteral("Сума")).message);
            EXPECT_EQ(m.icon, PromptIcon::Error);
        } else if (c.result == PartyAccount::Result::FixAmount) {
            EXPECT_EQ(m.text, QStringLiteral("Моля въведете положително число!"));
            EXPECT_EQ(m.icon, PromptIcon::Error);
        } else {
            EXPECT_EQ(m.text, QStringLiteral("Моля въведете основание за транзакцията на сумата!"));
            // A missing reason is a warning, while a bad amount is an error.
            EXPECT_EQ(m.icon, PromptIcon::Warning);
        }
    }
    // Answering No at the confirmation returns Declined without booking.
    prompt.expectQuestion(QStringLiteral("Моля потвърдете транзакцията!"), PromptAnswer::No);
    EXPECT_EQ(
        account.book(
            elko, {QStringLiteral("100"), AccountDirection::Lower, CurLeva, QStringLiteral("Плащане")}, kNow),
        PartyAccount::Result::Declined);

    // Deleted meanwhile on another computer: nothing, neither account nor till.
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    EXPECT_EQ(account.book({other + 100, QStringLiteral("Изтрит")},
                           {QStringLiteral("100"), AccountDirection::Lower, CurLeva, QStringLiteral("x")},
                           kNow),
              PartyAccount::Result::NoHolder);
    // A fresh PartyAccount is built only to read the expected no-holder text.
    EXPECT_EQ(prompt.texts().last(), PartyAccount(session, Party::Supplier).noHolderText());

    // Without the right nothing is asked or written.
    session.rights = QString(60, QLatin1Char('1'));
    session.rights[Right::SupplierTransactions - 1] = QLatin1Char('0');
    const qsizetype before = prompt.records().size();
    EXPECT_EQ(
        account.book(
            elko, {QStringLiteral("100"), AccountDirection::Lower, CurLeva, QStringLiteral("Плащане")}, kNow),
        PartyAccount::Result::NotAllowed);
    // Not even the confirmation is asked when the right is missing.
    EXPECT_EQ(prompt.records().size(), before);
    // Both tables empty after every refusal, the decline, the missing holder and the missing
    // right.
    EXPECT_EQ(rows("payments"), 0);
    EXPECT_EQ(rows("kasa"), 0);
}

// Dropping kasa makes the till write fail. book must throw DbError, and payments must stay empty,
// so the account row is never left without its till row.
TEST_P(SupplierAccountTest, TheTillFailingLeavesNoAccountRow)
{
    // A till that refuses every row: the account row goes with it.
    db().execute(QStringLiteral("drop table kasa"));
    prompt.expectQuestion(QString(), PromptAnswer::Yes);
    PartyAccount account(session, Party::Supplier);
    EXPECT_THROW(
        account.book(
            elko, {QStringLiteral("100"), AccountDirection::Lower, CurLeva, QStringLiteral("Плащане")}, kNow),
        data::DbError);
    EXPECT_EQ(rows("payments"), 0);
}

TEST_P(SupplierAccountTest, ThePeriodListsOneSupplierAndTheBalancesCoverTheWholeAccount)
{
    // A supplier with no rows has all three balances at 0.
    EXPECT_EQ(accountBalances(db(), Party::Supplier, elko.id), (std::array<double, 3>{0, 0, 0}));
    addRow(elko.id, QDate(2026, 4, 20), 300, CurLeva, QStringLiteral("Доставка от 20.04.2026"));
    addRow(elko.id, QDate(2026, 6, 2), 120.5, CurLeva, QStringLiteral("Доставка от 02.06.2026"));
    addRow(elko.id, QDate(2026, 6, 3), -50, CurLeva, QStringLiteral("Плащане"));
    addRow(elko.id, QDate(2026, 6, 4), 40, CurUsd);
    addRow(elko.id, QDate(2026, 6, 20), 7, CurEur); // after the end of the period
    // The other supplier's row must appear in neither Elko's listing nor Elko's balances.
    addRow(other, QDate(2026, 6, 5), 999, CurLeva);

    // In spite of its name, the lambda returns each row's date in ISO form, in the order
    // loadAccount gives.
    auto notes = [](const std::vector<AccountRow> &rows) {
        QStringList out;
        for (const AccountRow &r : rows)
            out << r.date.toString(Qt::ISODate);
        return out;
    };
    // The initial period runs from the first of the month to the given day: 15 June gives 1 to 15
    // June.
    const AccountPeriod june = initialAccountPeriod(QDate(2026, 6, 15));
    EXPECT_EQ(june.from, QDate(2026, 6, 1));
    EXPECT_EQ(june.to, QDate(2026, 6, 15));
    // Only 2, 3 and 4 June qualify: 20 April is before the start, 20 June is after the end, and
    // the 5 June row belongs to the other supplier. The USD row is listed alongside the leva rows.
    EXPECT_EQ(notes(loadAccount(db(), Party::Supplier, elko.id, june)),
              (QStringList{QStringLiteral("2026-06-02"), QStringLiteral("2026-06-03"),
                           QStringLiteral("2026-06-04")}));
    // No start: every row up to the end.
    EXPECT_EQ(notes(loadAccount(db(), Party::Supplier, elko.id, {QDate(), QDate(2026, 6, 3)})),
              (QStringList{QStringLiteral("2026-04-20"), QStringLiteral("2026-06-02"),
                           QStringLiteral("2026-06-03")}));
    const auto rows = loadAccount(db(), Party::Supplier, elko.id, june);
    // Index 1 is the 3 June payment; the amount keeps its sign and Chas comes back as the time
    // addRow wrote.
    EXPECT_DOUBLE_EQ(rows[1].amount, -50);
    EXPECT_EQ(rows[1].time, QTime(9, 0));
    EXPECT_EQ(rows[2].currency, CurUsd);

    // Balances ignore the period. Leva is 300 + 120.5 - 50 = 370.5, USD is 40, and EUR is 7 even
    // though that row is dated after the period end.
    const auto b = accountBalances(db(), Party::Supplier, elko.id);
    EXPECT_DOUBLE_EQ(b[0], 370.5);
    EXPECT_DOUBLE_EQ(b[1], 40);
    EXPECT_DOUBLE_EQ(b[2], 7);

    // Both suppliers in delivers are holders, with Elko first.
    const auto suppliers = loadAccountHolders(db(), Party::Supplier);
    ASSERT_EQ(suppliers.size(), 2u);
    EXPECT_EQ(suppliers[0].name, QStringLiteral("Елко ООД"));
}

MORLENTA_ON_BOTH_ENGINES(SupplierAccountTest);
