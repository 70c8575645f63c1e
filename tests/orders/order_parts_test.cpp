/*
 * Tests issuing parts onto repair order 12 and taking them back, with every OrderPartsDb case run
 * on each database engine. Each test builds stock through PartsFixture and calls issuePart or
 * takeBackPart with a Session bound to the fixture's connection and prompt. It then reads parts,
 * PartsInPor, Part_Moves, replaceSN, PartSN, PartsInClerks and the porychka totals directly with
 * SQL. A refused call is checked by comparing footprint() before and after it. A second computer
 * is simulated with a connection from openAnother(), or with one opened inside a thread.
 */
#include "orders/order_parts.h"

#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "finance/rates.h"
#include "orders/order_parts_fixture.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"

#include <QSqlQuery>

#include <chrono>
#include <thread>
#include <tuple>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

namespace {

// Fixed moment passed to every issue and take-back; the date and time columns of Part_Moves are
// compared against it.
const QDateTime kNow(QDate(2026, 12, 11), QTime(10, 30, 15));

// Fixture acting as clerk 3 on order 12. Each test gets a fresh session, prompt and PartsFixture.
class OrderPartsDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture marks the test skipped, the session and order are not set up, so
        // nothing else in the test may touch them.
        if (IsSkipped())
            return;
        session.db = &db();
        session.prompt = &prompt;
        session.clerkId = 3;
        // Sixty '1' characters, so every position read from the rights string is set.
        session.rights = QString(60, QLatin1Char('1'));
        // Any request for exchange rates fails the test; only ForeignPriceNeedsTheDaysRates
        // replaces this hook.
        session.enterRates = [](const QDate &) -> bool {
            ADD_FAILURE() << "the rates were asked";
            return false;
        };
        parts = std::make_unique<test::PartsFixture>(db());
        // Creates order 12 with kOrderSerial. The 5 later shows up in sumAll beyond the parts: 55
        // after 50 of parts, and 5 once every part is back.
        parts->order(12, kOrderSerial, 5);
    }
    // Converts to int, so money columns must go through value() instead.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    double value(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }
    // Every issue in these tests targets order 12 with the order's serial at kNow.
    IssueResult issue(const PartPick &pick) { return issuePart(session, 12, kOrderSerial, pick, kNow); }
    // Id of order 12's PartsInPor row for the article; take-backs need this line id rather than
    // the part id.
    qint64 lineOf(qint64 idPart)
    {
        return db()
            .scalar(QStringLiteral("select id from PartsInPor where idPor = 12 and idPart = ?"), {idPart})
            .toLongLong();
    }
    // Everything an issue writes, to compare before and after a refused one.
    QList<int> footprint()
    {
        // Five row counts, the two stock sums, and the order total in hundredths, e.g. a sumAll of
        // 55 becomes 5500, so a change of one cent is caught.
        QList<int> out;
        for (const char *t : {"Part_Moves", "replaceSN", "PartsInPor", "PartSN", "PartsInClerks"})
            out << count(QStringLiteral("select count(*) from ") + QLatin1String(t));
        out << count(QStringLiteral("select sum(amnt) from parts"))
            << count(QStringLiteral("select sum(amnt) from PartsInClerks"))
            << int(value(QStringLiteral("select sumAll from porychka where idPor = 12")) * 100);
        return out;
    }

    // Written as oldSN in replaceSN when a serial piece goes into the order.
    const QString kOrderSerial = QStringLiteral("IMEI-350001");
    // Longer than the 25 characters of the movement log.
    const QString kCoverSerial = QStringLiteral("KAPAK-2026-000000000000000000007");
    // Records every text and question shown; tests expect it empty unless a refusal is shown.
    FakePrompt prompt;
    Session session;
    std::unique_ptr<test::PartsFixture> parts;
};

} // namespace

TEST_P(OrderPartsDb, IssuingTwiceAddsToOneLineAtItsFirstPrice)
{
    const qint64 glass = parts->part(QStringLiteral("Стъкло 6300"), 5, 12.5);
    // A pick names the article, the amount, an optional serial, the source and, for a technician's
    // stock, the PartsInClerks row (0 when the piece comes from the shop).
    const IssueResult first = issue({glass, 2, {}, FromShop, 0});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.price, 12.5);
    // Delta is the amount added to the order: 2 × 12.5.
    EXPECT_EQ(first.delta, 25);
    EXPECT_FALSE(first.serialReplaced);
    // The catalogue price changes: the line keeps its price until the order window reprices.
    db().execute(QStringLiteral("update parts set outPrice = 20 where id = ?"), {glass});
    const IssueResult second = issue({glass, 2, {}, FromShop, 0});
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.price, 12.5);
    // 4 × 12.5 = 50 rather than 2 × 12.5 + 2 × 20 = 65, since the second issue joins the existing
    // line at its stored price.
    EXPECT_EQ(second.sumParts, 50);
    EXPECT_EQ(second.sumAll, 55); // the fee of 5 stays in the total

    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInPor where idPor = 12")), 1);
    EXPECT_EQ(count(QStringLiteral("select amnt from PartsInPor where idPor = 12")), 4);
    // Shop stock: 5 minus the 4 issued.
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {glass}), 1);
    EXPECT_EQ(value(QStringLiteral("select sumParts from porychka where idPor = 12")), 50);
    // Each issue writes its own movement of −2 by clerk 3 against order 12, even though both share
    // one PartsInPor line.
    QSqlQuery q =
        db().exec(QStringLiteral("select idPart, idClerk, amnt, serial, data, chas, idPor from Part_Moves "
                                 "order by id"));
    int moves = 0;
    while (q.next()) {
        ++moves;
        EXPECT_EQ(q.value(0).toLongLong(), glass);
        EXPECT_EQ(q.value(1).toInt(), 3);
        EXPECT_EQ(q.value(2).toInt(), -2);
        // Either null or empty is accepted for an article without serials, since the two engines
        // may store it differently.
        EXPECT_TRUE(q.value(3).isNull() || q.value(3).toString().isEmpty());
        EXPECT_EQ(q.value(4).toDateTime().date(), kNow.date());
        EXPECT_EQ(q.value(5).toDateTime().time(), kNow.time());
        EXPECT_EQ(q.value(6).toInt(), 12);
    }
    EXPECT_EQ(moves, 2);
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST_P(OrderPartsDb, SerialPieceLeavesByItsSerialAndComesBackWithIt)
{
    const qint64 lcd =
        parts->part(QStringLiteral("LCD 3310"), 2, 30, {QStringLiteral("SN-1"), QStringLiteral("SN-2")});
    const qint64 cover = parts->part(QStringLiteral("Капак"), 1, 8, {kCoverSerial}, QStringLiteral("Корпус"));

    // Issuing a serial piece writes a replaceSN row and removes that serial from the part's stock.
    const IssueResult r = issue({lcd, 1, QStringLiteral("SN-2"), FromShop, 0});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.serialReplaced);
    // The cover's serial exceeds the movement log's length, yet the issue succeeds and replaceSN
    // keeps the full serial (checked after the take-back).
    ASSERT_TRUE(issue({cover, 1, kCoverSerial, FromShop, 0}).ok);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(lcd), QStringList{QStringLiteral("SN-1")});
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {lcd}), 1);
    QSqlQuery q = db().exec(QStringLiteral("select idPor, oldSN, newSN, part from replaceSN order by id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 12);
    EXPECT_EQ(q.value(1).toString(), kOrderSerial);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("SN-2"));
    // The part text is the group and the name joined by a semicolon and two spaces; LCD 3310 was
    // created without a group and carries Дисплей.
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Дисплей;  LCD 3310"));
    EXPECT_EQ(db().scalar(QStringLiteral("select serial from Part_Moves where idPart = ?"), {lcd}).toString(),
              QStringLiteral("SN-2"));

    // Without its serial a serial-numbered article is not taken out.
    const QList<int> before = footprint();
    // With the serial left empty the pick is refused and shows partNotInStockText, even though
    // SN-1 is still in stock.
    EXPECT_FALSE(issue({lcd, 1, {}, FromShop, 0}).ok);
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(prompt.texts(), QStringList{partNotInStockText()});

    // Taking back the display returns its serial only; the cover's replacement stays.
    // The order's serial was corrected in the meantime.
    const TakeBackResult back = takeBackPart(session, 12, lineOf(lcd), QStringLiteral("IMEI-350002"), kNow);
    ASSERT_TRUE(back.done);
    // Delta is the line's value given back (1 × 30), and sumParts is what remains on the order:
    // the cover at 8.
    EXPECT_EQ(back.delta, 30);
    EXPECT_EQ(back.sumParts, 8);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(lcd),
              (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-2")}));
    // The cover's serial is still out of stock, because only the display's line was taken back.
    EXPECT_FALSE(stock::SerialStock(db()).find(kCoverSerial));
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {lcd}), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select newSN from replaceSN")).toString(), kCoverSerial);
    EXPECT_EQ(count(QStringLiteral("select count(*) from replaceSN")), 1);
    // The latest movement for the display is the +1 of the take-back.
    EXPECT_EQ(count(QStringLiteral("select amnt from Part_Moves where idPart = ? order by id desc"), {lcd}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInPor where idPart = ?"), {lcd}), 0);
    // A line taken back already is not taken back twice.
    EXPECT_FALSE(takeBackPart(session, 12, lineOf(lcd), kOrderSerial, kNow).done);
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {lcd}), 2);
    ASSERT_TRUE(takeBackPart(session, 12, lineOf(cover), kOrderSerial, kNow).done);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(cover), QStringList{kCoverSerial});
    // Taking back the cover deletes the last replaceSN row and puts its long serial back into
    // stock.
    EXPECT_EQ(count(QStringLiteral("select count(*) from replaceSN")), 0);
}

TEST_P(OrderPartsDb, LineOfAnOlderFileFindsItsReplacementByTheOrderSerial)
{
    // Both articles start with no stock and no serials, so whatever comes back comes only from
    // replaceSN.
    const qint64 lcd = parts->part(QStringLiteral("LCD 3310"), 0, 30);
    const qint64 cover = parts->part(QStringLiteral("Капак"), 0, 8, {}, QStringLiteral("Корпус"));
    // Written before part movements were kept.
    for (const auto &[part, sn, oldSn] :
         {std::tuple{QStringLiteral("Дисплей;  LCD 3310"), QStringLiteral("SN-9"), kOrderSerial},
          std::tuple{QStringLiteral("Дисплей;  LCD 3310"), QStringLiteral("SN-8"), QStringLiteral("OTHER")},
          std::tuple{QStringLiteral("Корпус;  Капак"), QStringLiteral("K-1"), kOrderSerial}})
        db().insert(QStringLiteral("replaceSN"), {{QStringLiteral("idPor"), 12},
                                                  {QStringLiteral("oldSN"), oldSn},
                                                  {QStringLiteral("newSN"), sn},
                                                  {QStringLiteral("part"), part}});
    // A line written directly, with no movement behind it, as older data would be.
    const qint64 line = db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 12},
                                                                   {QStringLiteral("idPart"), lcd},
                                                                   {QStringLiteral("amnt"), 1},
                                                                   {QStringLiteral("priceLV"), 30.0},
                                                                   {QStringLiteral("closed"), false}});
    ASSERT_TRUE(takeBackPart(session, 12, line, kOrderSerial, kNow).done);
    // Only the row with the same part text and oldSN equal to the order serial is used: SN-9
    // returns, SN-8 (other oldSN) and K-1 (other part text) do not.
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(lcd), QStringList{QStringLiteral("SN-9")});
    EXPECT_FALSE(stock::SerialStock(db()).hasSerials(cover));
    // Three rows were written and only the matched one is deleted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from replaceSN")), 2);
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {lcd}), 1);
}

TEST_P(OrderPartsDb, TechniciansLastPieceEndsHisRowAndGoesBackToTheShop)
{
    const qint64 tech = parts->clerk(QStringLiteral("Петър"));
    const qint64 battery = parts->part(QStringLiteral("Батерия"), 0, 15);
    const qint64 board = parts->part(QStringLiteral("Платка"), 0, 40);
    // Technician's row holding 2 batteries without serials; the board row holds one piece with
    // serial PL-55.
    const qint64 plain = parts->holding(tech, battery, 2);
    const qint64 serial = parts->holding(tech, board, 1, QStringLiteral("PL-55"));

    ASSERT_TRUE(issue({battery, 1, {}, FromTechnician, plain}).ok);
    EXPECT_EQ(count(QStringLiteral("select amnt from PartsInClerks where id = ?"), {plain}), 1);
    ASSERT_TRUE(issue({battery, 1, {}, FromTechnician, plain}).ok);
    // Issuing the row's last piece deletes the row instead of leaving an amount of 0.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInClerks where id = ?"), {plain}), 0);
    // No serial is given in the pick, yet the replacement uses PL-55 from the technician's row.
    const IssueResult r = issue({board, 1, {}, FromTechnician, serial});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.serialReplaced);
    EXPECT_EQ(db().scalar(QStringLiteral("select newSN from replaceSN")).toString(), QStringLiteral("PL-55"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInClerks")), 0);
    // The shop's battery stock stays 0, because both pieces came from the technician.
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {battery}),
              0); // the shop's own stock

    // The used-up row cannot be issued again.
    const QList<int> before = footprint();
    // The row is gone, so the same pick is refused without any write.
    EXPECT_FALSE(issue({battery, 1, {}, FromTechnician, plain}).ok);
    EXPECT_EQ(footprint(), before);

    ASSERT_TRUE(takeBackPart(session, 12, lineOf(battery), kOrderSerial, kNow).done);
    ASSERT_TRUE(takeBackPart(session, 12, lineOf(board), kOrderSerial, kNow).done);
    // A take-back goes to shop stock, not to the technician: batteries 0 + 2 and board 0 + 1, with
    // PartsInClerks still empty.
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {battery}), 2);
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {board}), 1);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(board), QStringList{QStringLiteral("PL-55")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInClerks")), 0);
    EXPECT_EQ(value(QStringLiteral("select sumAll from porychka where idPor = 12")), 5);
}

TEST_P(OrderPartsDb, ForeignPriceNeedsTheDaysRates)
{
    // Price 10 in currency 3 with group Дисплей; the issue cannot price it until the day's rates
    // are stored.
    const qint64 euro = parts->part(QStringLiteral("Модул"), 3, 10, {}, QStringLiteral("Дисплей"), 3);
    // Leva-only mode too: a price in euro cannot be issued without the day's rate.
    int asked = 0;
    session.enterRates = [&](const QDate &day) {
        ++asked;
        EXPECT_EQ(day, kNow.date());
        return false;
    };
    const QList<int> before = footprint();
    const IssueResult refused = issue({euro, 1, {}, FromShop, 0});
    EXPECT_FALSE(refused.ok);
    // A declined rate entry refuses with no refusal text and no prompt, and leaves nothing
    // written.
    EXPECT_TRUE(refused.refusal.isEmpty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(footprint(), before);
    EXPECT_TRUE(prompt.records().isEmpty());

    session.enterRates = [&](const QDate &day) {
        finance::saveRates(db(), {day, 1.8, 1.95583});
        return true;
    };
    const IssueResult r = issue({euro, 1, {}, FromShop, 0});
    ASSERT_TRUE(r.ok);
    // 10 × 1.95583 = 19.5583, stored as 19.56.
    EXPECT_EQ(r.price, 19.56);
    // With the day stored nobody is asked again.
    session.enterRates = [](const QDate &) -> bool {
        ADD_FAILURE() << "the rates were asked";
        return false;
    };
    // Without this the third issue would join the existing line at its stored price; deleting it
    // makes the issue price a new line again.
    db().execute(QStringLiteral("delete from PartsInPor"));
    EXPECT_TRUE(issue({euro, 1, {}, FromShop, 0}).ok);
}

TEST_P(OrderPartsDb, OfTwoComputersTakingTheLastPieceOneIsRefused)
{
    const qint64 glass = parts->part(QStringLiteral("Стъкло"), 1, 10);
    const qint64 lcd =
        parts->part(QStringLiteral("LCD"), 2, 30, {QStringLiteral("SN-1"), QStringLiteral("SN-2")});
    const std::unique_ptr<data::Database> other = openAnother();
    FakePrompt otherPrompt;
    // Copy of the session using the other connection and its own prompt, so texts shown on each
    // computer can be told apart.
    Session second = session;
    second.db = other.get();
    second.prompt = &otherPrompt;

    const struct {
        PartPick pick;
    } cases[] = {
        {{glass, 1, {}, FromShop, 0}},                   // the last piece
        {{lcd, 1, QStringLiteral("SN-1"), FromShop, 0}}, // the same serial, another piece still in stock
    };
    for (const auto &c : cases) {
        // Both pickers saw the piece; the first computer issues it.
        ASSERT_TRUE(issuePart(session, 12, kOrderSerial, c.pick, kNow).ok);
        const QList<int> before = footprint();
        const IssueResult r = issuePart(second, 12, kOrderSerial, c.pick, kNow);
        EXPECT_FALSE(r.ok);
        // The refusal text is both returned and shown on the refused computer's prompt.
        EXPECT_EQ(r.refusal, partNotInStockText());
        EXPECT_EQ(footprint(), before);
    }
    EXPECT_EQ(otherPrompt.texts(), (QStringList{partNotInStockText(), partNotInStockText()}));
    EXPECT_TRUE(prompt.records().isEmpty());
    // Two serial pieces minus the one issue that succeeded.
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {lcd}), 1);
}

// Parts come and go until the order is completed: once another computer has
// completed it, an issue or a take-back from a window still open is refused
// and changes neither the stock nor the order.
TEST_P(OrderPartsDb, NoIssueOrTakeBackAfterAnotherComputerCompletedTheOrder)
{
    const qint64 glass = parts->part(QStringLiteral("Стъкло"), 3, 10);
    ASSERT_TRUE(issuePart(session, 12, kOrderSerial, {glass, 1, {}, FromShop, 0}, kNow).ok);
    // Order 12 has exactly one line here, so count() yields its id.
    const qint64 line = count(QStringLiteral("select id from PartsInPor where idPor = 12"));
    const std::unique_ptr<data::Database> other = openAnother();
    // Completing the order through another connection, which the first session cannot know of.
    other->execute(QStringLiteral("update porychka set ready = ? where idPor = 12"), {true});
    const QList<int> before = footprint();
    const QString completed = QStringLiteral("Поръчка  №12 вече е отчетена!");
    for (const bool issue : {true, false}) {
        try {
            if (issue)
                issuePart(session, 12, kOrderSerial, {glass, 1, {}, FromShop, 0}, kNow);
            else
                takeBackPart(session, 12, line, kOrderSerial, kNow);
            ADD_FAILURE() << (issue ? "issued" : "taken back");
        } catch (const StateChanged &e) {
            // Both calls throw StateChanged with this message rather than returning a refusal.
            EXPECT_EQ(e.message(), completed);
        }
        EXPECT_EQ(footprint(), before);
        EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {glass}), 2);
        EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInPor")), 1);
    }
}

TEST_P(OrderPartsDb, AnIssueWaitingWhileAnotherComputerTakesTheLastPieceIsRefused)
{
    const qint64 glass = parts->part(QStringLiteral("Стъкло"), 1, 10);
    // Another computer is in the middle of taking the last piece.
    const std::unique_ptr<data::Database> other = openAnother();
    // The transaction stays open, so the other connection's take of the last piece is not
    // committed until the commit below.
    auto otherTx = std::make_unique<data::Transaction>(*other);
    ASSERT_TRUE(stock::takeFromStock(*other, glass, 1));

    IssueResult result;
    QStringList shown;
    std::string failure;
    // The issue runs on its own thread so it can wait on the open transaction. Exceptions are
    // caught and copied out, because they must not leave the thread.
    std::thread waiting([&] {
        try {
            // A connection belongs to the thread that opens it.
            const std::unique_ptr<data::Database> own = data::Database::open(location());
            FakePrompt threadPrompt;
            Session s = session;
            s.db = own.get();
            s.prompt = &threadPrompt;
            result = issuePart(s, 12, kOrderSerial, {glass, 1, {}, FromShop, 0}, kNow);
            shown = threadPrompt.texts();
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    // Gives the thread time to reach the stock before the commit; after the commit the stock is 0
    // either way, so the expectations do not depend on the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    otherTx->commit();
    waiting.join();

    EXPECT_EQ(failure, std::string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(shown, QStringList{partNotInStockText()});
    // The refused issue wrote nothing; the 0 stock is the other computer's committed take.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Part_Moves")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInPor")), 0);
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {glass}), 0);
    EXPECT_EQ(value(QStringLiteral("select sumAll from porychka where idPor = 12")), 5);
}

TEST_P(OrderPartsDb, FailureHalfWayLeavesNothingWritten)
{
    const qint64 lcd = parts->part(QStringLiteral("LCD"), 1, 30, {QStringLiteral("SN-1")});
    // The movement and the replacement are written before the line, which cannot be.
    db().dropTable(QStringLiteral("PartsInPor"));
    EXPECT_THROW(issue({lcd, 1, QStringLiteral("SN-1"), FromShop, 0}), data::DbError);
    // Every earlier write is rolled back: no movement, no replacement, SN-1 still in stock, stock
    // and total unchanged.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Part_Moves")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from replaceSN")), 0);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(lcd), QStringList{QStringLiteral("SN-1")});
    EXPECT_EQ(count(QStringLiteral("select amnt from parts where id = ?"), {lcd}), 1);
    EXPECT_EQ(value(QStringLiteral("select sumAll from porychka where idPor = 12")), 5);
}

TEST_P(OrderPartsDb, ShopStockSearch)
{
    parts->part(QStringLiteral("Дисплей Nokia 3310"), 2, 1, {}, QStringLiteral("Дисплей"), 1,
                QStringLiteral("N-3310"));
    parts->part(QStringLiteral("дисплей Samsung"), 1, 1, {}, QStringLiteral("Дисплей"), 1,
                QStringLiteral("S-100%"));
    parts->part(QStringLiteral("Батерия 3310"), 4, 1, {}, QStringLiteral("Батерия"), 1,
                QStringLiteral("N-3310B"));
    // Out of stock, so it never appears, not even in the empty search.
    parts->part(QStringLiteral("Дисплей изчерпан"), 0, 1);
    const struct {
        const char *part, *number;
        QStringList found;
    } cases[] = {
        {"",
         "",
         {QStringLiteral("Дисплей Nokia 3310"), QStringLiteral("дисплей Samsung"),
          QStringLiteral("Батерия 3310")}},
        {"  ДИСПЛЕЙ*  ", "", {QStringLiteral("Дисплей Nokia 3310"), QStringLiteral("дисплей Samsung")}},
        {"*3310", "", {QStringLiteral("Дисплей Nokia 3310"), QStringLiteral("Батерия 3310")}},
        {"*3310", "N-3310", {QStringLiteral("Дисплей Nokia 3310")}},
        {"", "S-100%", {QStringLiteral("дисплей Samsung")}},
        {"", "S-1%", {}},    // the user's % is a plain character
        {"Дисплей", "", {}}, // no wildcard typed: the whole designation
    };
    // Each statement is run as built, so its SQL and parameters are checked together.
    for (const auto &c : cases) {
        const stock::Statement s =
            shopStockStatement(db(), QString::fromUtf8(c.part), QString::fromUtf8(c.number));
        QSqlQuery q = db().exec(s.sql, s.params);
        QStringList found;
        while (q.next())
            found << q.value(QStringLiteral("Part")).toString();
        EXPECT_EQ(found, c.found) << c.part << " / " << c.number;
    }
}

// Instantiates every OrderPartsDb test on both database engines.
MORLENTA_ON_BOTH_ENGINES(OrderPartsDb);
