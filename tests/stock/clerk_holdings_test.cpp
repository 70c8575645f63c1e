/*
 * Tests the moves of parts between the shop's stock and the technicians' holdings. Each test
 * builds a ClerkHoldings on a Session whose database and prompt come from the fixture, then checks
 * the result through the rows of PartsInClerks, the shop's counts and the serial list. They cover
 * handing out, merging, taking back and refusals that leave the `footprint` unchanged. They also
 * cover rollback when a write fails halfway, issuing to an order from a technician's line, and the
 * period filter of the part-moves report. Only the handOut/takeBack calls go through
 * ClerkHoldings; the rest is read back with raw SQL.
 */
#include "stock/clerk_holdings.h"

#include "common/rights.h"
#include "common/session.h"
#include "orders/order_parts.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "tests/orders/order_parts_fixture.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::stock;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;
using Result = ClerkHoldings::Result;

namespace {

class ClerkHoldingsTest : public DbTest {
protected:
    // Builds one session with every right and then two technicians and two articles through the
    // shared parts fixture. The tests read back the battery as 10 plain pieces and the board as 2
    // pieces carrying the serials PL-55 and PL-56.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped engine has no database, so nothing below may run.
        if (IsSkipped())
            return;
        session.db = &db();
        session.prompt = &prompt;
        session.clerkId = 1;
        session.rights = administratorRights();
        // Any request for a day's exchange rates is answered false, so no test here can enter
        // rates.
        session.enterRates = [](const QDate &) { return false; };
        fx = std::make_unique<test::PartsFixture>(db());
        petar = fx->clerk(QStringLiteral("Петър"));
        ivan = fx->clerk(QStringLiteral("Иван"));
        battery = fx->part(QStringLiteral("Батерия BL-5C"), 10, 15);
        board = fx->part(QStringLiteral("Платка 3310"), 2, 40,
                         {QStringLiteral("PL-55"), QStringLiteral("PL-56")});
    }
    // Every row the holdings touch, to compare before and after a refusal.
    QList<int> footprint()
    {
        // The five values are two row counts and three sums over the tables a holding can change,
        // in a fixed order. Two footprints compare equal only when nothing was inserted, deleted
        // or moved.
        QList<int> out;
        for (const char *sql :
             {"select count(*) from PartsInClerks", "select coalesce(sum(amnt), 0) from PartsInClerks",
              "select count(*) from PartSN", "select coalesce(sum(amnt), 0) from parts",
              "select count(*) from Part_Moves"})
            out << db().scalar(QLatin1String(sql)).toInt();
        return out;
    }
    // One PartsInClerks row as the tests compare it; the defaulted equality lets a whole vector of
    // rows be checked at once.
    struct Line {
        qint64 idClerk;
        qint64 idPart;
        int amnt;
        QString notes;
        bool operator==(const Line &) const = default;
    };
    // Rows come ordered by id, so the expected vectors list lines in the order they were first
    // written.
    std::vector<Line> lines()
    {
        std::vector<Line> out;
        QSqlQuery q =
            db().exec(QStringLiteral("select idClerk, idPart, amnt, notes from PartsInClerks order by id"));
        while (q.next())
            out.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(),
                           q.value(3).toString()});
        return out;
    }

    // The fake prompt records every message the holdings show; the tests count its records to
    // prove that one, or no, message appeared.
    FakePrompt prompt;
    Session session;
    std::unique_ptr<test::PartsFixture> fx;
    // Zero until SetUp fills them from the fixture, and also left zero when the engine is skipped.
    qint64 petar = 0, ivan = 0, battery = 0, board = 0;
};

} // namespace

TEST_P(ClerkHoldingsTest, PiecesWithoutSerialsMakeOneLinePerTechnicianAndArticle)
{
    // Hands out 2 and then " 3 " batteries to the first technician, and 1 to the second. The first
    // technician's two batteries share one line of 5, since the padded count is read as 3. Stock
    // falls from 10 to 4. `stockEmptied` stays false because 5 batteries remain after the second
    // hand-out.
    ClerkHoldings h(session);
    // A serial-numbered piece first: the plain pieces still gather on one line of their own.
    EXPECT_EQ(h.handOut(petar, board, QString(), QStringLiteral("PL-55")).result, Result::Done);
    EXPECT_EQ(h.handOut(petar, battery, QStringLiteral("2")).result, Result::Done);
    const ClerkHoldings::Outcome second = h.handOut(petar, battery, QStringLiteral(" 3 "));
    EXPECT_EQ(second.result, Result::Done);
    EXPECT_FALSE(second.stockEmptied);
    EXPECT_EQ(h.handOut(ivan, battery, QStringLiteral("1")).result, Result::Done);

    // The serial piece keeps its serial in notes with an amount of 1, and plain lines have empty
    // notes.
    EXPECT_EQ(lines(), (std::vector<Line>{{petar, board, 1, QStringLiteral("PL-55")},
                                          {petar, battery, 5, QString()},
                                          {ivan, battery, 1, QString()}}));
    // The second hand-out reports the id of the line it added to, not a new one.
    EXPECT_EQ(second.lineId, db().scalar(QStringLiteral("select id from PartsInClerks where idClerk = ? and "
                                                        "idPart = ?"),
                                         {petar, battery})
                                 .toLongLong());
    EXPECT_EQ(inStock(db(), battery), 4);
    EXPECT_EQ(inStock(db(), board), 1);
    // Only the handed-out serial leaves the serial list; the other stays with the shop.
    EXPECT_EQ(SerialStock(db()).serialsOf(board), QStringList{QStringLiteral("PL-56")});
    // Nothing of this is an order's move.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from Part_Moves")).toInt(), 0);
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST_P(ClerkHoldingsTest, TakingBackReturnsPiecesAndSerialsToTheShop)
{
    // Setup: 5 batteries out, then both boards. The second board takes the last board piece, so
    // its outcome reports that stock was emptied.
    ClerkHoldings h(session);
    ASSERT_EQ(h.handOut(petar, battery, QStringLiteral("5")).result, Result::Done);
    const ClerkHoldings::Outcome last = h.handOut(petar, board, QString(), QStringLiteral("PL-56"));
    ASSERT_EQ(last.result, Result::Done);
    ASSERT_EQ(h.handOut(petar, board, QString(), QStringLiteral("PL-55")).stockEmptied, true);
    const qint64 batteries =
        db().scalar(QStringLiteral("select id from PartsInClerks where idPart = ?"), {battery}).toLongLong();

    // Taking 2 of 5 back leaves the line with 3 and raises stock from 5 to 7. Taking the remaining
    // 3 deletes the line, reported as line id 0, and stock is back to 10.
    ClerkHoldings::Outcome back = h.takeBack(batteries, QStringLiteral("2"));
    EXPECT_EQ(back.result, Result::Done);
    EXPECT_EQ(back.lineId, batteries) << "the line stays with 3";
    EXPECT_EQ(inStock(db(), battery), 7);
    back = h.takeBack(batteries, QStringLiteral("3"));
    EXPECT_EQ(back.result, Result::Done);
    EXPECT_EQ(back.lineId, 0) << "nothing left: the line goes";
    EXPECT_EQ(inStock(db(), battery), 10);

    // The serial line comes back whole, also through the plain take-back.
    EXPECT_EQ(h.takeBack(last.lineId, QStringLiteral("whatever")).result, Result::Done);
    EXPECT_EQ(inStock(db(), board), 1);
    EXPECT_EQ(SerialStock(db()).serialsOf(board), QStringList{QStringLiteral("PL-56")});
    EXPECT_EQ(lines(), (std::vector<Line>{{petar, board, 1, QStringLiteral("PL-55")}}));
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST_P(ClerkHoldingsTest, BadCountsAndMissingPiecesWriteNothing)
{
    // One line of 3 batteries is set up first, so 7 remain in stock for hand-out and 3 are held
    // for take-back. These are the limits the expected messages are built with.
    ClerkHoldings h(session);
    ASSERT_EQ(h.handOut(petar, battery, QStringLiteral("3")).result, Result::Done);
    const qint64 line = db().scalar(QStringLiteral("select id from PartsInClerks")).toLongLong();
    // A clerk row inserted directly rather than through the fixture; the holdings are expected to
    // refuse it as not a technician.
    const qint64 employee =
        db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Мария")},
                                               {QStringLiteral("Active"), true},
                                               {QStringLiteral("worker"), 1}});
    const QList<int> before = footprint();

    // Each case names itself for failure output, performs one call, and gives the expected result
    // and the exact text shown.
    struct Case {
        const char *what;
        std::function<ClerkHoldings::Outcome()> act;
        Result result;
        QString message;
    };
    // The limit in the message is what could be done: 10 in stock minus 3 out gives 7 to hand out,
    // and the line holds 3 to take back.
    const QString outCount = ClerkHoldings::countText(7), backCount = ClerkHoldings::countText(3);
    // Counts must be whole positive numbers in plain digits within the limit. Zero, negatives,
    // words, exponents, "inf", empty text, fractions and 8 against 7 are all asked to be fixed.
    // Serials that are missing, belong to another article or are absent for a serial article count
    // as not in stock. A serial of 31 characters is refused as longer than the holding keeps, and
    // a line id that no longer exists is reported as gone.
    const std::vector<Case> cases = {
        {"zero", [&] { return h.handOut(petar, battery, QStringLiteral("0")); }, Result::FixCount, outCount},
        {"negative", [&] { return h.handOut(petar, battery, QStringLiteral("-2")); }, Result::FixCount,
         outCount},
        {"text", [&] { return h.handOut(petar, battery, QStringLiteral("две")); }, Result::FixCount,
         outCount},
        {"exponent", [&] { return h.handOut(petar, battery, QStringLiteral("1e5")); }, Result::FixCount,
         outCount},
        {"inf", [&] { return h.handOut(petar, battery, QStringLiteral("inf")); }, Result::FixCount, outCount},
        {"empty", [&] { return h.handOut(petar, battery, QString()); }, Result::FixCount, outCount},
        {"fraction", [&] { return h.handOut(petar, battery, QStringLiteral("1.5")); }, Result::FixCount,
         outCount},
        {"above stock", [&] { return h.handOut(petar, battery, QStringLiteral("8")); }, Result::FixCount,
         outCount},
        {"serial not in stock", [&] { return h.handOut(petar, board, QString(), QStringLiteral("PL-99")); },
         Result::NotInStock, ClerkHoldings::notInStockText()},
        {"another article's serial",
         [&] { return h.handOut(petar, battery, QString(), QStringLiteral("PL-55")); }, Result::NotInStock,
         ClerkHoldings::notInStockText()},
        {"serial article without its serial", [&] { return h.handOut(petar, board, QStringLiteral("1")); },
         Result::NotInStock, ClerkHoldings::notInStockText()},
        {"serial longer than the holding keeps",
         [&] { return h.handOut(petar, board, QString(), QString(31, QLatin1Char('7'))); }, Result::Refused,
         ClerkHoldings::serialTooLongText()},
        {"not a technician", [&] { return h.handOut(employee, battery, QStringLiteral("1")); },
         Result::Refused, ClerkHoldings::noTechnicianText()},
        {"back zero", [&] { return h.takeBack(line, QStringLiteral("0")); }, Result::FixCount, backCount},
        {"back more than held", [&] { return h.takeBack(line, QStringLiteral("4")); }, Result::FixCount,
         backCount},
        {"back negative", [&] { return h.takeBack(line, QStringLiteral("-1")); }, Result::FixCount,
         backCount},
        {"back text", [&] { return h.takeBack(line, QStringLiteral("inf")); }, Result::FixCount, backCount},
        {"back gone line", [&] { return h.takeBack(line + 100, QStringLiteral("1")); }, Result::NotInStock,
         ClerkHoldings::lineGoneText()},
    };
    // Every refusal must show exactly one message and leave every table as it was, so a case that
    // half-wrote before failing is caught by the footprint.
    for (const Case &c : cases) {
        const qsizetype shown = prompt.records().size();
        const ClerkHoldings::Outcome o = c.act();
        EXPECT_EQ(o.result, c.result) << c.what;
        ASSERT_EQ(prompt.records().size(), shown + 1) << c.what;
        EXPECT_EQ(prompt.records().last().text, c.message) << c.what;
        EXPECT_EQ(footprint(), before) << c.what;
    }

    // Without the right nothing is shown or written.
    session.rights[Right::PartsToTechnicians - 1] = QLatin1Char('0');
    // The rights string is indexed from one by the Right value, hence the minus one. With that
    // position set to '0', both calls stop before any prompt or write.
    const qsizetype shown = prompt.records().size();
    EXPECT_EQ(h.handOut(petar, battery, QStringLiteral("1")).result, Result::NotAllowed);
    EXPECT_EQ(h.takeBack(line, QStringLiteral("1")).result, Result::NotAllowed);
    EXPECT_EQ(prompt.records().size(), shown);
    EXPECT_EQ(footprint(), before);
}

TEST_P(ClerkHoldingsTest, ASerialBackInStockAlreadyIsRefusedWhole)
{
    // Hands out PL-55 and then puts the same serial back into stock directly. Taking the line back
    // would duplicate the serial, so the whole take-back is refused, the serial is named in the
    // message and no row changes.
    ClerkHoldings h(session);
    const ClerkHoldings::Outcome out = h.handOut(petar, board, QString(), QStringLiteral("PL-55"));
    ASSERT_EQ(out.result, Result::Done);
    // The same number came in again meanwhile (a delivery typed it).
    ASSERT_TRUE(SerialStock(db()).add(board, QStringLiteral("PL-55")));
    const QList<int> before = footprint();
    EXPECT_EQ(h.takeBackSerial(out.lineId).result, Result::Refused);
    EXPECT_EQ(prompt.texts().last(), ClerkHoldings::serialInStockText(QStringLiteral("PL-55")));
    EXPECT_EQ(footprint(), before);
}

TEST_P(ClerkHoldingsTest, AFailureHalfWayLeavesStockAndSerialsAsTheyWere)
{
    // Deleting the article after its batteries went out leaves the take-back nowhere to put them,
    // so it is refused with no row changed.
    ClerkHoldings h(session);
    const ClerkHoldings::Outcome held = h.handOut(petar, battery, QStringLiteral("2"));
    ASSERT_EQ(held.result, Result::Done);
    // The article is deleted from the catalogue meanwhile: its pieces have nowhere to go.
    db().execute(QStringLiteral("delete from parts where id = ?"), {battery});
    QList<int> before = footprint();
    EXPECT_EQ(h.takeBack(held.lineId, QStringLiteral("1")).result, Result::Refused);
    EXPECT_EQ(prompt.texts().last(), ClerkHoldings::noArticleText());
    EXPECT_EQ(footprint(), before);

    // The holding cannot be written: the serial and the piece taken out first come back.
    db().execute(QStringLiteral("drop table PartsInClerks"));
    EXPECT_THROW(h.handOut(petar, board, QString(), QStringLiteral("PL-55")), data::DbError);
    EXPECT_THROW(h.handOut(ivan, board, QString(), QStringLiteral("PL-56")), data::DbError);
    EXPECT_EQ(SerialStock(db()).serialsOf(board),
              (QStringList{QStringLiteral("PL-55"), QStringLiteral("PL-56")}));
    EXPECT_EQ(inStock(db(), board), 2);
}

TEST_P(ClerkHoldingsTest, TheOrderWindowIssuesFromTheLinesWritten)
{
    // An order is created first so that pieces can be issued to it from the technician's lines.
    fx->order(12, QStringLiteral("IMEI-350001"), 5);
    ClerkHoldings h(session);
    // Two battery hand-outs merge into one plain line of 3, which is found by its article id
    // below.
    ASSERT_EQ(h.handOut(petar, battery, QStringLiteral("2")).result, Result::Done);
    ASSERT_EQ(h.handOut(petar, battery, QStringLiteral("1")).result, Result::Done);
    const ClerkHoldings::Outcome serial = h.handOut(petar, board, QString(), QStringLiteral("PL-56"));
    ASSERT_EQ(serial.result, Result::Done);
    const qint64 plain =
        db().scalar(QStringLiteral("select id from PartsInClerks where idPart = ?"), {battery}).toLongLong();

    // The picker's list of the technician shows both lines with the serial.
    const Statement list = orders::technicianStockStatement(petar);
    QSqlQuery q = db().exec(list.sql, list.params);
    QStringList shown;
    while (q.next())
        shown << q.value(QStringLiteral("Part")).toString() + QLatin1Char('/') +
                     q.value(QStringLiteral("amnt")).toString() + QLatin1Char('/') +
                     q.value(QStringLiteral("notes")).toString();
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Батерия BL-5C/3/"), QStringLiteral("Платка 3310/1/PL-56")}));

    using orders::FromTechnician;
    const QDateTime now(QDate(2026, 12, 11), QTime(10, 30));
    // Issuing 2 of the 3 batteries from the plain line leaves it holding 1. Issuing the board from
    // its serial line removes that line and records PL-56 as the new serial in replaceSN.
    ASSERT_TRUE(orders::issuePart(session, 12, QStringLiteral("IMEI-350001"),
                                  {battery, 2, {}, FromTechnician, plain}, now)
                    .ok);
    ASSERT_TRUE(orders::issuePart(session, 12, QStringLiteral("IMEI-350001"),
                                  {board, 1, {}, FromTechnician, serial.lineId}, now)
                    .ok);
    EXPECT_EQ(lines(), (std::vector<Line>{{petar, battery, 1, QString()}}));
    EXPECT_EQ(db().scalar(QStringLiteral("select newSN from replaceSN")).toString(), QStringLiteral("PL-56"));
    // Pieces issued from a technician's line leave the shop count where the hand-outs put it: 10
    // minus 3 gives 7.
    EXPECT_EQ(inStock(db(), battery), 7) << "the shop's own stock is untouched by the order";

    // The rest comes back to the shop.
    EXPECT_EQ(h.takeBack(plain, QStringLiteral("1")).result, Result::Done);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(inStock(db(), battery), 8);
}

TEST_P(ClerkHoldingsTest, MovesReportTakesWholeDaysOfThePeriod)
{
    // Three moves on the day before, the day itself and the day after. Each has its date at
    // midnight and its time of day in a separate column, and the order id marks which move a query
    // returned.
    const QDate day(2026, 6, 10);
    auto move = [&](const QDate &d, int amnt, qint64 idPor) {
        db().insert(QStringLiteral("Part_Moves"), {{QStringLiteral("idPart"), battery},
                                                   {QStringLiteral("idClerk"), 1},
                                                   {QStringLiteral("amnt"), amnt},
                                                   {QStringLiteral("data"), QDateTime(d, QTime(0, 0))},
                                                   {QStringLiteral("chas"), QDateTime(d, QTime(15, 45))},
                                                   {QStringLiteral("idPor"), idPor}});
    };
    move(day.addDays(-1), -1, 1);
    move(day, -2, 2);
    move(day.addDays(1), 1, 3);
    // Returns the order ids of the moves the report statement selects for a period, in the
    // statement's own order.
    auto orders = [&](const MovesPeriod &p) {
        const Statement s = partMovesStatement(p);
        QSqlQuery q = db().exec(s.sql, s.params);
        QList<int> out;
        while (q.next())
            out << q.value(QStringLiteral("idPor")).toInt();
        return out;
    };
    // A bounded period returns only its own days, an empty start or end leaves that side open, and
    // an empty period returns everything. With an open start, the SQL keeps just the upper bound
    // as a strict less-than on the date.
    EXPECT_EQ(orders({day, day}), QList<int>{2});
    EXPECT_EQ(orders({QDate(), day}), (QList<int>{1, 2}));
    EXPECT_EQ(orders({day, QDate()}), (QList<int>{2, 3}));
    EXPECT_EQ(orders({}), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(partMovesStatement({QDate(), day}).sql.contains(QStringLiteral(" where m.data < ?")));

    // A negative amount reads as taken from stock and a positive one as returned to stock.
    EXPECT_EQ(moveCondition(-1), QStringLiteral("Изтеглена от склада"));
    EXPECT_EQ(moveCondition(2), QStringLiteral("Върната в склада"));
    // On the first day of a month, the initial period starts on the first of the previous month;
    // on any later day, it starts on the first of the current month. In both cases it ends on the
    // given day.
    EXPECT_EQ(initialMovesPeriod(QDate(2026, 1, 1)).from, QDate(2025, 12, 1));
    EXPECT_EQ(initialMovesPeriod(QDate(2026, 3, 2)).from, QDate(2026, 3, 1));
    EXPECT_EQ(initialMovesPeriod(QDate(2026, 3, 2)).to, QDate(2026, 3, 2));
}

// Instantiates every TEST_P case of this fixture through the project's macro.
MORLENTA_ON_BOTH_ENGINES(ClerkHoldingsTest);
