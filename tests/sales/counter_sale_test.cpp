/*
 * Drives counter sales through CounterSale::record against a database seeded with today's exchange
 * rates and three articles, one of them kept by serial number. Each test then checks what the
 * outcome leaves in the till (kasa), the sales log (sprSales), the daily profit rows (pech) and
 * the stock. Every sale goes through the fixture's sell helper, which builds a fresh CounterSale
 * on the shared session and dates it kToday at kNow, so all postings land on the same day's rows.
 * Refusals are checked both by the outcome returned and by the absence of any written row. The
 * concurrency tests give each thread its own connection and let them compete for the same stock.
 */
#include "sales/counter_sale.h"

#include "common/money.h"
#include "common/preferences.h"
#include "data/database.h"
#include "data/transaction.h"
#include "stock/parts_catalogue.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "support/session_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::FakePrompt;
using morlenta::test::SessionTest;

namespace {

const QDate kToday(2026, 6, 15);
const QTime kNow(11, 20, 0);
// The question asked when the typed price differs from the list price; a test that expects it
// registers it on the prompt before selling.
const QString kDifferentPrice = QStringLiteral("Въвели сте различна цена от обявената!");

class CounterSaleTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // When the base setup has skipped the test, the rates and articles are not inserted.
        if (IsSkipped())
            return;
        // Multi-currency is on by default here, so a purchase in dollars keeps its own currency in
        // the profit; the leva-only tests turn it off.
        setMultiCurrency(true);
        // Today's rates are 1.8 leva per dollar and 1.95583 per euro; every conversion traced
        // below uses them.
        db().insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), kToday},
                                                  {QStringLiteral("USD"), 1.8},
                                                  {QStringLiteral("EUR"), 1.95583}});
        // Bought for 10 лв., sold for 15 лв.; bought for 20 USD, sold for 50 лв.
        charger = article(QStringLiteral("Зарядно 'Бързо'"), 10, CurLeva, 15, CurLeva, 3);
        phone = article(QStringLiteral("Телефон „Нокс“"), 20, CurUsd, 50, CurLeva, 2);
        modem = article(QStringLiteral("Модем"), 40, CurLeva, 60, CurLeva, 2);
        // Only the modem gets serial numbers, two of them, as many as its stock of 2.
        stock::SerialStock serials(db());
        serials.add(modem, QStringLiteral("SN-1"));
        serials.add(modem, QStringLiteral("SN-2"));
    }
    // Inserts an article with a purchase price and a sale price, each with its currency code, plus
    // a stock amount, and returns the new id.
    qint64 article(const QString &name, double in, int ipVal, double sale, int opVal, int amnt)
    {
        return db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), name},
                                                     {QStringLiteral("inPrice"), in},
                                                     {QStringLiteral("ipVal"), ipVal},
                                                     {QStringLiteral("salePrice"), sale},
                                                     {QStringLiteral("opVal"), opVal},
                                                     {QStringLiteral("amnt"), amnt}});
    }
    // Builds the request from UTF-8 texts as a clerk types them, so commas, signs and words are
    // parsed too; a new CounterSale per call carries no state from one sale to the next.
    CounterSaleOutcome sell(qint64 part, const char *price, const char *amount, int currency = CurLeva,
                            const QString &serial = {})
    {
        return CounterSale(session).record(
            {part, QString::fromUtf8(price), QString::fromUtf8(amount), currency, serial}, kToday, kNow);
    }
    double value(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }
    int rowsOf(const char *table)
    {
        return db().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    }
    // Today's profit of counter sales in one currency: rows with idNote 0, summed so that a second
    // row for the same currency would still show in the total.
    double pech(int idVal)
    {
        return value(QStringLiteral("select sum(Pech) from pech where Data = ? and idNote = 0 and idVal = ?"),
                     {kToday, idVal});
    }

    qint64 charger = 0, phone = 0, modem = 0;
};

} // namespace

TEST_P(CounterSaleTest, ASalePostsTheTillTheLogTheProfitAndTheStock)
{
    // Two at 15 лв.: the till gets 30, the profit is 2 × (15 − 10) = 10, and the stock goes from 3
    // to 1.
    ASSERT_EQ(sell(charger, "15", "2").result, CounterSaleOutcome::Recorded);
    const QVariantList till =
        db().firstRow(QStringLiteral("select Data, Suma, idVal, Notes, UserID from kasa"));
    ASSERT_EQ(till.size(), 5);
    EXPECT_EQ(till[0].toDate(), kToday);
    EXPECT_DOUBLE_EQ(till[1].toDouble(), 30);
    EXPECT_EQ(till[2].toInt(), CurLeva);
    EXPECT_EQ(till[3].toString(), QStringLiteral("Продажба"));
    EXPECT_EQ(till[4].toInt(), 1);
    const QVariantList log =
        db().firstRow(QStringLiteral("select idPart, Data, Price, idVal, amnt, notes, RazpNo from sprSales"));
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0].toLongLong(), charger);
    EXPECT_EQ(log[1].toDate(), kToday);
    EXPECT_DOUBLE_EQ(log[2].toDouble(), 15);
    EXPECT_EQ(log[3].toInt(), CurLeva);
    EXPECT_EQ(log[4].toInt(), 2);
    EXPECT_EQ(log[5].toString(), QString());
    // RazpNo stays null: a counter sale carries no receipt number.
    EXPECT_TRUE(log[6].isNull());
    EXPECT_DOUBLE_EQ(pech(CurLeva), 10);
    EXPECT_EQ(stock::inStock(db(), charger), 1);

    // Bought in dollars: the profit goes to the dollar row of the day, 14 лв. / 1.8.
    ASSERT_EQ(sell(phone, "50", "1").result, CounterSaleOutcome::Recorded);
    // The profit is 50 − 20 × 1.8 = 14 лв.; 14 / 1.8 = 7.777… is stored rounded to two decimals.
    EXPECT_DOUBLE_EQ(pech(CurUsd), 7.78);

    // The last piece below its purchase price: a loss, added to the same leva row.
    prompt.expectQuestion(kDifferentPrice, PromptAnswer::Yes);
    // "8,00" with a comma is read as 8; its profit 8 − 10 = −2 takes the leva row from 10 down to
    // 8.
    ASSERT_EQ(sell(charger, "8,00", "1").result, CounterSaleOutcome::Recorded);
    EXPECT_DOUBLE_EQ(pech(CurLeva), 8);
    // Still two profit rows, one per currency: the loss went into the existing leva row rather
    // than a new row.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from pech")).toInt(), 2);
    EXPECT_EQ(stock::inStock(db(), charger), 0);
    // Sold out: the sale's list no longer offers it.
    const stock::Statement list = stock::PartsCatalogue::inStockList();
    // Column 0 of the in-stock list holds the article id.
    for (const QVariantList &row : db().rows(list.sql, list.params))
        EXPECT_NE(row[0].toLongLong(), charger);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(Suma) from kasa")), 30 + 50 + 8);
}

TEST_P(CounterSaleTest, ASaleInDollarsConvertsTheListPriceAndTheProfit)
{
    // 15 лв. at 1.8 is 8.33 USD; the profit 8.33 * 1.8 - 10 = 4.994 лв.
    ASSERT_EQ(sell(charger, "8.33", "1", CurUsd).result, CounterSaleOutcome::Recorded);
    // 8.33 equals the list price converted, so no price question is set up; the till and the log
    // keep the dollar amount and currency.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{8.33, CurUsd}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Price, idVal from sprSales")),
              (QVariantList{8.33, CurUsd}));
    // The profit stays on the leva row because the charger was bought in leva.
    EXPECT_DOUBLE_EQ(pech(CurLeva), 4.99);
}

TEST_P(CounterSaleTest, BadInputIsRefusedWithItsMessageAndASoundValueAndNothingWritten)
{
    // One refused input: the texts typed, whether the price question comes first, and the field,
    // price, amount and error message the outcome must carry.
    struct Case {
        const char *price, *amount;
        bool asked; // the price differs from the list price
        SaleField focus;
        double price_;
        int amount_;
        const char *message;
    };
    // Amounts that are zero, negative, words or fractions fall back to 1, and an amount above the
    // stock of 3 is cut to 3. Unusable prices fall back to the list price 15. Only the −3 case
    // expects the price question, and answering Yes still ends in the refusal.
    const Case cases[] = {
        {"15", "0", false, SaleField::Amount, 15, 1, "Въведете положително количество!"},
        {"15", "-2", false, SaleField::Amount, 15, 1, "Въведете положително количество!"},
        {"15", "две", false, SaleField::Amount, 15, 1, "Въведете положително количество!"},
        {"15", "1.5", false, SaleField::Amount, 15, 1, "Въведете положително количество!"},
        {"15", "4", false, SaleField::Amount, 15, 3, "Въвели сте по-голямо количество от наличността!"},
        {"1e5", "1", false, SaleField::Price, 15, 1, "Въведете положителна цена!"},
        {"inf", "1", false, SaleField::Price, 15, 1, "Въведете положителна цена!"},
        {"", "1", false, SaleField::Price, 15, 1, "Въведете положителна цена!"},
        {"-3", "1", true, SaleField::Price, 15, 1, "Въведете положителна цена!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.amount);
        // Each case gets a fresh prompt, so the last record is that case's message and no
        // expectation carries over to the next case.
        FakePrompt casePrompt;
        session.prompt = &casePrompt;
        if (c.asked)
            casePrompt.expectQuestion(kDifferentPrice, PromptAnswer::Yes);
        const CounterSaleOutcome out = sell(charger, c.price, c.amount);
        EXPECT_EQ(out.result, CounterSaleOutcome::Corrected);
        EXPECT_EQ(out.focus, c.focus);
        EXPECT_DOUBLE_EQ(out.price, c.price_);
        EXPECT_EQ(out.amount, c.amount_);
        ASSERT_FALSE(casePrompt.records().isEmpty());
        EXPECT_EQ(casePrompt.records().last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(casePrompt.records().last().icon, PromptIcon::Error);
    }
    // Back to the fixture's prompt before the case answered No.
    session.prompt = &prompt;
    // Another price answered No: back to the list price, nothing said further.
    prompt.expectQuestion(kDifferentPrice, PromptAnswer::No);
    const CounterSaleOutcome no = sell(charger, "12", "1");
    EXPECT_EQ(no.result, CounterSaleOutcome::Corrected);
    EXPECT_EQ(no.focus, SaleField::Price);
    EXPECT_DOUBLE_EQ(no.price, 15);
    // None of the refused sales wrote a row, and the stock is untouched.
    for (const char *table : {"kasa", "sprSales", "pech"})
        EXPECT_EQ(rowsOf(table), 0) << table;
    EXPECT_EQ(stock::inStock(db(), charger), 3);
}

TEST_P(CounterSaleTest, AClerkWithoutThePriceRightSellsAtTheListPrice)
{
    // Rights are a string of flags indexed from one; a '0' at ChangePrices takes that right away.
    session.rights[Right::ChangePrices - 1] = QLatin1Char('0');
    // The typed 1 USD is ignored without any question: the log gets the list price converted, 15 /
    // 1.8 = 8.33 USD.
    ASSERT_EQ(sell(charger, "1", "1", CurUsd).result, CounterSaleOutcome::Recorded);
    EXPECT_TRUE(prompt.records().isEmpty());
    EXPECT_EQ(db().firstRow(QStringLiteral("select Price, idVal from sprSales")),
              (QVariantList{8.33, CurUsd}));
}

TEST_P(CounterSaleTest, ASerialPieceLeavesWithItsNumberAndAPieceGoneMeanwhileIsNotSold)
{
    // SN-2 is sold and stored in the log's notes, and only SN-1 stays in the serial stock.
    ASSERT_EQ(sell(modem, "60", "1", CurLeva, QStringLiteral("SN-2")).result, CounterSaleOutcome::Recorded);
    EXPECT_EQ(db().scalar(QStringLiteral("select notes from sprSales")).toString(), QStringLiteral("SN-2"));
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(modem), QStringList{QStringLiteral("SN-1")});
    EXPECT_EQ(stock::inStock(db(), modem), 1);

    // Another computer sold SN-1 after the panel opened: nothing of this sale is written.
    stock::SerialStock(db()).remove(modem, QStringLiteral("SN-1"));
    // SN-1 is still offered to this sale but is no longer in stock. The outcome is Gone, and the
    // till, the log, the profit (60 − 40 = 20) and the stock stay as the first sale left them.
    EXPECT_EQ(sell(modem, "60", "1", CurLeva, QStringLiteral("SN-1")).result, CounterSaleOutcome::Gone);
    EXPECT_EQ(prompt.texts(), QStringList{notInStockText()});
    EXPECT_EQ(rowsOf("kasa"), 1);
    EXPECT_EQ(rowsOf("sprSales"), 1);
    EXPECT_DOUBLE_EQ(pech(CurLeva), 20);
    EXPECT_EQ(stock::inStock(db(), modem), 1);
}

TEST_P(CounterSaleTest, WithLevaOnlyEveryAmountIsInLeva)
{
    setMultiCurrency(false);
    // The dollar purchase counts as leva: 50 - 20.
    ASSERT_EQ(sell(phone, "50", "1", CurUsd).result, CounterSaleOutcome::Recorded);
    // Although USD was asked for, the till records 50 in leva.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{50.0, CurLeva}));
    EXPECT_DOUBLE_EQ(pech(CurLeva), 30);
    EXPECT_EQ(rowsOf("pech"), 1);
}

TEST_P(CounterSaleTest, TwoComputersSellingTheLastPieceOneSaleIsRefusedWhole)
{
    // A single piece, bought at 2 лв. and sold at 5.
    const qint64 last = article(QStringLiteral("Калъф"), 2, CurLeva, 5, CurLeva, 1);
    // Another computer is in the middle of selling the last piece.
    const std::unique_ptr<data::Database> other = openAnother();
    // The other connection's open transaction holds its posting of the last piece until the
    // commit.
    auto otherTx = std::make_unique<data::Transaction>(*other);
    // The day passed to postSoldLine uses the same date and rates as SetUp.
    SaleDay day{kToday, true, {kToday, 1.8, 1.95583}};
    postSoldLine(*other, {last, 1, 5, CurLeva, {}, {}, {}}, day);

    CounterSaleOutcome result;
    QStringList shown;
    std::string failure;
    // Exceptions are caught into failure because an exception escaping a std::thread ends the
    // process instead of failing the test.
    std::thread waiting([&] {
        try {
            // A connection belongs to the thread that opens it.
            const std::unique_ptr<data::Database> own = data::Database::open(location());
            FakePrompt threadPrompt;
            Preferences threadPrefs(*own);
            threadPrefs.load();
            // A copy of the session that points at the thread's own connection, prompt and
            // preferences, so the thread never touches the main thread's connection.
            Session s = session;
            s.db = own.get();
            s.prompt = &threadPrompt;
            s.prefs = &threadPrefs;
            result = CounterSale(s).record({last, QStringLiteral("5"), QStringLiteral("1"), CurLeva, {}},
                                           kToday, kNow);
            shown = threadPrompt.texts();
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    // Gives the thread time to start its sale while the other transaction is still open; whichever
    // comes first, the stock is 0 after the commit.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    otherTx->commit();
    waiting.join();

    EXPECT_EQ(failure, std::string());
    // The sale is refused whole. postSoldLine wrote no till row, and the one log row and the
    // profit 5 − 2 = 3 belong to the other computer.
    EXPECT_EQ(result.result, CounterSaleOutcome::Gone);
    EXPECT_EQ(shown, QStringList{notInStockText()});
    EXPECT_EQ(rowsOf("kasa"), 0);
    EXPECT_EQ(rowsOf("sprSales"), 1);
    EXPECT_DOUBLE_EQ(pech(CurLeva), 3);
    EXPECT_EQ(stock::inStock(db(), last), 0);
}

TEST_P(CounterSaleTest, FourComputersSellingTheSameArticleLeaveTheStockExact)
{
    const qint64 cable = article(QStringLiteral("Кабел"), 1, CurLeva, 4, CurLeva, 10);
    // Atomic, because all four threads count into them at once.
    std::atomic<int> sold{0}, refused{0}, failures{0};
    auto seller = [&] {
        try {
            const std::unique_ptr<data::Database> own = data::Database::open(location());
            FakePrompt threadPrompt;
            Preferences threadPrefs(*own);
            threadPrefs.load();
            Session s = session;
            s.db = own.get();
            s.prompt = &threadPrompt;
            s.prefs = &threadPrefs;
            // Four threads × four attempts gives 16 sales of one piece each against a stock of 10.
            for (int i = 0; i < 4; ++i) {
                const auto r = CounterSale(s).record(
                    {cable, QStringLiteral("4"), QStringLiteral("1"), CurLeva, {}}, kToday, kNow);
                (r.result == CounterSaleOutcome::Recorded ? sold : refused)++;
            }
        } catch (const std::exception &e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(seller), b(seller), c(seller), d(seller);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(failures.load(), 0);
    // Exactly 10 succeed and 6 are refused, and the profit is 10 × (4 − 1) = 30.
    EXPECT_EQ(sold.load(), 10);
    EXPECT_EQ(refused.load(), 6);
    EXPECT_EQ(stock::inStock(db(), cable), 0);
    EXPECT_EQ(rowsOf("kasa"), 10);
    EXPECT_EQ(db().scalar(QStringLiteral("select sum(amnt) from sprSales where idPart = ?"), {cable}).toInt(),
              10);
    EXPECT_DOUBLE_EQ(pech(CurLeva), 30);
}

// A shop of one currency changed over on 01.01.2026: the till, the sales log and
// the profit in euro; a sale dated in the closed leva books refused, nothing written.
TEST_P(CounterSaleTest, AfterTheChangeoverASalePostsInEuro)
{
    setMultiCurrency(false);
    // A changeover dated 01.01.2026; the sales here are dated 15.06.2026, after it.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    // The amounts stay 15 and 30 but are posted in euro, with the profit 2 × (15 − 10) = 10 on the
    // euro row.
    ASSERT_EQ(sell(charger, "15", "2").result, CounterSaleOutcome::Recorded);
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")),
              (QVariantList{30.0, int(CurEur)}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Price, idVal from sprSales")),
              (QVariantList{15.0, int(CurEur)}));
    EXPECT_DOUBLE_EQ(pech(CurEur), 10);
    EXPECT_EQ(rowsOf("pech"), 1);

    // A sale dated 31.12.2025, before the changeover, throws DbError and leaves only the first
    // sale's rows.
    EXPECT_THROW(
        CounterSale(session).record({charger, QStringLiteral("15"), QStringLiteral("1"), CurLeva, {}},
                                    QDate(2025, 12, 31), kNow),
        data::DbError);
    EXPECT_EQ(rowsOf("kasa"), 1);
    EXPECT_EQ(rowsOf("sprSales"), 1);
    EXPECT_EQ(stock::inStock(db(), charger), 1);
}

// Instantiates the parameterised tests above on the engines the macro covers.
MORLENTA_ON_BOTH_ENGINES(CounterSaleTest);
