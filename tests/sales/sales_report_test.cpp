/*
 * Tests the sales log report and sale returns over sold lines that the fixture writes straight
 * into sprSales. SalesLogTest seeds two parts: lcd with 4 in stock and a catalogue text, and
 * handset with none. It also adds two firms, and sell() inserts a line, adding idClient and RazpNo
 * only for a firm. The report tests feed criteria through salesReportStatement and compare the
 * ordered ids they return. The return tests call returnSale with a row, a count and a refund
 * target, then check stock, serials, kasa, payClient and pech, the prompts shown, and a return
 * raced from two connections.
 */
#include "sales/sale_return.h"
#include "sales/sales_report.h"

#include "common/money.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/party_account.h"
#include "stock/serial_stock.h"
#include "stock/stock_fixture.h"
#include "support/session_fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::addBrand;
using morlenta::test::addPart;
using morlenta::test::addType;
using morlenta::test::FakePrompt;
using morlenta::test::SessionTest;

namespace {

// The moment passed to every return, against which the till date and the account entry time are
// checked.
const QDateTime kNow(QDate(2026, 6, 15), QTime(10, 30, 5));

// Sold lines written as the counter sale and the package sale write them.
class SalesLogTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        const qint64 display = addType(db(), QStringLiteral("Дисплей"));
        const qint64 phone = addType(db(), QStringLiteral("Телефон"));
        const qint64 brand = addBrand(db(), QStringLiteral("Нокия"));
        lcd = addPart(db(), QStringLiteral("LCD за N95"), display, brand, {}, 4, QStringLiteral("4850-A1"),
                      QStringLiteral("каталог Лято"));
        handset = addPart(db(), QStringLiteral("Апарат 3310"), phone, brand, {}, 0, QStringLiteral("3310"));
        firm = db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("„Мега“ ООД")}});
        other = db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Д'Арт ЕТ")}});
    }

    // A counter sale by default. A firm's sale carries its client id and receipt number.
    qint64 sell(qint64 part, const QDate &day, double price, int currency, int amnt,
                const QString &serial = {}, qint64 client = 0, qint64 receipt = 0)
    {
        data::Row row{{QStringLiteral("idPart"), part}, {QStringLiteral("Data"), day},
                      {QStringLiteral("Price"), price}, {QStringLiteral("idVal"), currency},
                      {QStringLiteral("amnt"), amnt},   {QStringLiteral("notes"), serial}};
        if (client > 0) {
            row << std::pair{QStringLiteral("idClient"), QVariant(client)}
                << std::pair{QStringLiteral("RazpNo"), QVariant(receipt)};
        }
        return db().insert(QStringLiteral("sprSales"), row);
    }
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    // The parts row's amnt, that is the article's stock.
    int stock(qint64 part) { return count(QStringLiteral("select amnt from parts where id = ?"), {part}); }
    // Everything a return may write.
    QList<QVariantList> footprint()
    {
        QList<QVariantList> out;
        // Rows of all six tables in id order, concatenated. Equality before and after a call
        // proves it wrote nothing.
        for (const char *sql :
             {"select id, amnt from sprSales order by id", "select id, amnt from parts order by id",
              "select idPart, SN from PartSN order by id", "select Suma, idVal from kasa order by id",
              "select Suma, idVal from payClient order by id", "select Pech from pech order by id"})
            out += db().rows(QLatin1String(sql));
        return out;
    }
    // Relies on the statement's first column being the sold line's id, collected in the
    // statement's own order.
    QList<qint64> ids(const SalesReportCriteria &c)
    {
        const stock::Statement s = salesReportStatement(db(), c);
        QList<qint64> out;
        QSqlQuery q = db().exec(s.sql, s.params);
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }

    qint64 lcd = 0, handset = 0, firm = 0, other = 0;
};

} // namespace

TEST_P(SalesLogTest, TheReportChoosesRowsByPeriodTextSerialFirmAndReceipt)
{
    const qint64 a = sell(lcd, QDate(2026, 5, 31), 40, CurLeva, 1);
    const qint64 b = sell(handset, QDate(2026, 6, 1), 30, CurUsd, 1, QStringLiteral("IMEI-3544-77"));
    const qint64 c = sell(lcd, QDate(2026, 6, 10), 38, CurLeva, 2, {}, firm, 7);
    const qint64 d = sell(handset, QDate(2026, 6, 10), 55, CurEur, 1, QStringLiteral("IMEI-9911"), firm, 7);
    const qint64 e = sell(handset, QDate(2026, 6, 14), 50, CurLeva, 1, QStringLiteral("O'NEIL-1"), other, 8);

    const QDate june1(2026, 6, 1), june30(2026, 6, 30);
    struct Case {
        const char *what;
        SalesReportCriteria criteria;
        QList<qint64> expected;
    };
    // Each case lists the ids expected in report order. The text search ignores case for Cyrillic
    // too, and a text under three letters (LC) is not searched.
    const Case cases[] = {
        {"whole log", {}, {a, b, c, d, e}},
        {"period, both ends counted", {june1, QDate(2026, 6, 10)}, {b, c, d}},
        {"article name, Cyrillic in another case", {{}, {}, QStringLiteral("lcd ЗА")}, {a, c}},
        {"catalogue number", {{}, {}, QStringLiteral("3310"), SalesField::PartNo}, {b, d, e}},
        {"catalogues", {{}, {}, QStringLiteral("лято"), SalesField::Catalogs}, {a, c}},
        {"part type", {{}, {}, QStringLiteral("телеф"), SalesField::Type}, {b, d, e}},
        {"part of a sold serial", {{}, {}, QStringLiteral("3544"), SalesField::Notes}, {b}},
        {"serial with an apostrophe", {{}, {}, QStringLiteral("o'neil"), SalesField::Notes}, {e}},
        {"a wildcard inside the text", {{}, {}, QStringLiteral("IMEI*11"), SalesField::Notes}, {d}},
        {"too short a text searches nothing", {june1, june30, QStringLiteral("LC")}, {b, c, d, e}},
        {"firm within the period", {june1, june30, {}, SalesField::Part, firm}, {c, d}},
        {"text, period and firm together",
         {june1, june30, QStringLiteral("апарат"), SalesField::Part, firm},
         {d}},
        {"receipt number whatever else is chosen",
         {QDate(2026, 6, 12), june30, QStringLiteral("нищо такова"), SalesField::Part, other, 7},
         {c, d}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ids(k.criteria), k.expected) << k.what;

    // The display columns of a package line.
    const stock::Statement s = salesReportStatement(db(), {{}, {}, {}, SalesField::Part, 0, 7});
    QSqlQuery q = db().exec(s.sql, s.params);
    ASSERT_TRUE(q.next());
    const QSqlRecord r = q.record();
    EXPECT_EQ(r.value(QStringLiteral("Client")).toString(), QStringLiteral("„Мега“ ООД"));
    EXPECT_EQ(r.value(QStringLiteral("Type")).toString(), QStringLiteral("Дисплей"));
    EXPECT_EQ(r.value(QStringLiteral("Marka")).toString(), QStringLiteral("Нокия"));
    EXPECT_EQ(r.value(QStringLiteral("PartNo")).toString(), QStringLiteral("4850-A1"));
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("suma")).toDouble(), 76);
    EXPECT_EQ(r.value(QStringLiteral("RazpNo")).toInt(), 7);

    // Surrounding spaces are trimmed; empty text and zero both give 0.
    EXPECT_EQ(receiptNumber(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(receiptNumber(QString()), 0);
    EXPECT_EQ(receiptNumber(QStringLiteral("0")), 0);
}

TEST_P(SalesLogTest, APartialReturnFromTheTillLeavesTheRestOnTheRow)
{
    const qint64 sale = sell(lcd, QDate(2026, 6, 3), 12.5, CurLeva, 3);
    // A profit row for the sale, which the return must leave untouched.
    db().insert(QStringLiteral("pech"), {{QStringLiteral("Data"), QDate(2026, 6, 3)},
                                         {QStringLiteral("Pech"), 15.0},
                                         {QStringLiteral("idVal"), 1},
                                         {QStringLiteral("idNote"), 0}});
    // Returning 2 of 3 leaves 1 on the row and brings stock to 4 + 2 = 6. The till pays back 12.5
    // x 2 = 25 in leva, under user 1 and dated today.
    const ReturnOutcome out = returnSale(session, {sale, 2, RefundTo::Till}, kNow);
    EXPECT_EQ(out.result, ReturnResult::Returned);
    EXPECT_EQ(out.remaining, 1);
    EXPECT_EQ(count(QStringLiteral("select amnt from sprSales where id = ?"), {sale}), 1);
    EXPECT_EQ(stock(lcd), 6);
    const QVariantList till =
        db().firstRow(QStringLiteral("select Suma, idVal, Notes, UserID, Data from kasa"));
    ASSERT_FALSE(till.isEmpty());
    EXPECT_DOUBLE_EQ(till[0].toDouble(), -25);
    EXPECT_EQ(till[1].toInt(), CurLeva);
    EXPECT_EQ(till[2].toString(), QStringLiteral("Анулирана продажба от 03.06.2026"));
    EXPECT_EQ(till[3].toInt(), 1);
    EXPECT_EQ(till[4].toDate(), kNow.date());
    // The profit of the sale and the accounts stay as they were.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Pech from pech")).toDouble(), 15);
    EXPECT_EQ(count(QStringLiteral("select count(*) from payClient")), 0);
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST_P(SalesLogTest, AWholeReturnOfAUsdSerialPieceRemovesTheRowAndOffersTheSerialAgain)
{
    const qint64 sale = sell(handset, QDate(2026, 6, 3), 120.35, CurUsd, 1, QStringLiteral("IMEI-1"));
    // Returning the only piece deletes the row and puts IMEI-1 back among the serials. The refund
    // leaves the till's dollar balance, the second element, at -120.35.
    const ReturnOutcome out = returnSale(session, {sale, 1, RefundTo::Till}, kNow);
    EXPECT_EQ(out.result, ReturnResult::Returned);
    EXPECT_EQ(out.remaining, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sprSales")), 0);
    EXPECT_EQ(stock(handset), 1);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(handset), QStringList{QStringLiteral("IMEI-1")});
    EXPECT_EQ(finance::cashBalances(db()), (std::array<double, 3>{0, -120.35, 0}));
}

TEST_P(SalesLogTest, AFirmsReturnLowersItsAccountInTheSalesCurrencyOrIsPaidFromTheTill)
{
    const qint64 leva = sell(lcd, QDate(2026, 6, 3), 50, CurLeva, 4, {}, firm, 3);
    const qint64 eur = sell(lcd, QDate(2026, 6, 3), 20, CurEur, 2, {}, firm, 3);
    // The firm's account starts at 250 leva from the package sale.
    db().insert(QStringLiteral("payClient"),
                {{QStringLiteral("Data"), QDate(2026, 6, 3)},
                 {QStringLiteral("Chas"), QTime(9, 0)},
                 {QStringLiteral("Suma"), 250.0},
                 {QStringLiteral("idVal"), 1},
                 {QStringLiteral("Notes"), QStringLiteral("От продажба рез. части ")},
                 {QStringLiteral("idName"), firm}});
    const auto balances = [&] { return finance::accountBalances(db(), finance::Party::Client, firm); };

    // Two pieces at 50 go back to the account: 250 - 100 = 150. A payClient row is written with
    // the annulment note, the return's time and the firm.
    ASSERT_EQ(returnSale(session, {leva, 2, RefundTo::ClientAccount}, kNow).result, ReturnResult::Returned);
    EXPECT_EQ(balances(), (std::array<double, 3>{150, 0, 0}));
    const QVariantList row =
        db().firstRow(QStringLiteral("select Notes, Chas, idName from payClient order by id desc"));
    EXPECT_EQ(row[0].toString(), QStringLiteral("Анулирана продажба от 03.06.2026"));
    EXPECT_EQ(row[1].toTime(), kNow.time());
    EXPECT_EQ(row[2].toLongLong(), firm);

    // A euro line is refunded in euro: that balance goes to -20 and no till row is written.
    ASSERT_EQ(returnSale(session, {eur, 1, RefundTo::ClientAccount}, kNow).result, ReturnResult::Returned);
    EXPECT_EQ(balances(), (std::array<double, 3>{150, 0, -20}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa")), 0);

    // The firm's money may also come back from the till.
    ASSERT_EQ(returnSale(session, {leva, 2, RefundTo::Till}, kNow).result, ReturnResult::Returned);
    EXPECT_EQ(balances(), (std::array<double, 3>{150, 0, -20}));
    EXPECT_EQ(finance::cashBalances(db()), (std::array<double, 3>{-100, 0, 0}));
    EXPECT_EQ(stock(lcd), 4 + 2 + 1 + 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sprSales")), 1);
}

TEST_P(SalesLogTest, ARefusedReturnWritesNothing)
{
    const qint64 counter = sell(lcd, QDate(2026, 6, 3), 10, CurLeva, 2);
    const qint64 gone = sell(handset, QDate(2026, 6, 3), 10, CurLeva, 1);
    // The handset is removed from the catalogue after its sale, so its row points at a missing
    // article.
    db().execute(QStringLiteral("delete from parts where id = ?"), {handset});
    // Client 999 has no firms row.
    const qint64 lostFirm = sell(lcd, QDate(2026, 6, 3), 10, CurLeva, 1, {}, 999, 4);
    struct Case {
        const char *what;
        SaleReturnEntry entry;
        QString message;
    };
    const Case cases[] = {
        {"nothing to take back", {counter, 0, RefundTo::Till}, countText()},
        {"a negative count", {counter, -1, RefundTo::Till}, countText()},
        {"more than was sold", {counter, 3, RefundTo::Till}, moreThanSoldText()},
        {"a row no longer there", {counter + 1000, 1, RefundTo::Till}, saleGoneText()},
        {"an article no longer in the catalogue",
         {gone, 1, RefundTo::Till},
         QStringLiteral("Артикулът не е намерен в номенклатурата!")},
        {"a counter sale has no account",
         {counter, 1, RefundTo::ClientAccount},
         QStringLiteral("Фирмата не е намерена в списъка на клиентите!")},
        {"a firm deleted since",
         {lostFirm, 1, RefundTo::ClientAccount},
         QStringLiteral("Фирмата не е намерена в списъка на клиентите!")},
    };
    const auto before = footprint();
    // Each refusal shows exactly one message and leaves the footprint as it was before any case
    // ran.
    for (const Case &c : cases) {
        const int shown = prompt.records().size();
        EXPECT_EQ(returnSale(session, c.entry, kNow).result, ReturnResult::Refused) << c.what;
        ASSERT_EQ(prompt.records().size(), shown + 1) << c.what;
        EXPECT_EQ(prompt.records().last().text, c.message) << c.what;
        EXPECT_EQ(footprint(), before) << c.what;
    }
    // Without the right nothing is shown or written.
    session.rights[Right::SalesReport - 1] = QLatin1Char('0');
    const int shown = prompt.records().size();
    // Without the SalesReport right the call answers NotAllowed, shows nothing and writes nothing.
    EXPECT_EQ(returnSale(session, {counter, 1, RefundTo::Till}, kNow).result, ReturnResult::NotAllowed);
    EXPECT_EQ(prompt.records().size(), shown);
    EXPECT_EQ(footprint(), before);
}

TEST_P(SalesLogTest, ASerialAlreadyInStockIsReportedAndTheReturnGoesOn)
{
    const qint64 sale = sell(handset, QDate(2026, 6, 3), 90, CurLeva, 1, QStringLiteral("IMEI-2"));
    // The same number came back by a delivery meanwhile.
    ASSERT_TRUE(stock::SerialStock(db()).add(handset, QStringLiteral("IMEI-2")));
    EXPECT_EQ(returnSale(session, {sale, 1, RefundTo::Till}, kNow).result, ReturnResult::Returned);
    EXPECT_EQ(prompt.texts(), QStringList{serialExistsText()});
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Грешка"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartSN")), 1);
    EXPECT_EQ(stock(handset), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sprSales")), 0);
    EXPECT_DOUBLE_EQ(finance::cashBalances(db())[0], -90);
}

TEST_P(SalesLogTest, TwoComputersReturningTheSameRowNeverTakeBackMoreThanWasSold)
{
    const qint64 sale = sell(lcd, QDate(2026, 6, 3), 10, CurLeva, 3);
    // Both saw three pieces; the other computer takes back two and is still writing.
    const std::unique_ptr<data::Database> otherDb = openAnother();
    FakePrompt otherPrompt;
    Session second = session;
    second.db = otherDb.get();
    second.prompt = &otherPrompt;
    auto otherTx = std::make_unique<data::Transaction>(*otherDb);
    ASSERT_EQ(returnSale(second, {sale, 2, RefundTo::Till}, kNow).result, ReturnResult::Returned);

    ReturnOutcome waited;
    QStringList shown;
    std::string failure;
    // The thread opens its own connection and asks for 2 more. Failures are captured as text
    // because gtest assertions cannot stop the test from another thread.
    std::thread mine([&] {
        try {
            // A connection belongs to the thread that opens it.
            const std::unique_ptr<data::Database> own = openAnother();
            FakePrompt threadPrompt;
            Session s = session;
            s.db = own.get();
            s.prompt = &threadPrompt;
            waited = returnSale(s, {sale, 2, RefundTo::Till}, kNow);
            shown = threadPrompt.texts();
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    // Gives the thread time to start its return against the open transaction before the commit
    // releases it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    otherTx->commit();
    mine.join();

    EXPECT_EQ(failure, std::string());
    // After the commit only 1 piece remains, so asking for 2 is refused. Stock is 4 + 2 = 6, and
    // only the first refund of 2 x 10 is in the till.
    EXPECT_EQ(waited.result, ReturnResult::Refused);
    EXPECT_EQ(shown, QStringList{moreThanSoldText()});
    EXPECT_EQ(count(QStringLiteral("select amnt from sprSales where id = ?"), {sale}), 1);
    EXPECT_EQ(stock(lcd), 6);
    EXPECT_EQ(finance::cashBalances(db())[0], -20);

    // The last piece once more, then the row is gone for everybody.
    EXPECT_EQ(returnSale(session, {sale, 1, RefundTo::Till}, kNow).result, ReturnResult::Returned);
    EXPECT_EQ(returnSale(second, {sale, 1, RefundTo::Till}, kNow).result, ReturnResult::Refused);
    EXPECT_EQ(otherPrompt.texts(), QStringList{saleGoneText()});
    EXPECT_EQ(stock(lcd), 7);
}

MORLENTA_ON_BOTH_ENGINES(SalesLogTest);
