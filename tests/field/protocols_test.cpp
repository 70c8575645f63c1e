/*
 * Tests field::extendProtocol, the protocol list filters and their status texts against real
 * protokol_ka and porychka rows. The numbers helper runs the SQL and parameters that
 * protocolSelection builds and collects each row's ProtNo in the order returned. Each filter is
 * therefore judged by the numbers it yields. The last test starts two extensions together from
 * separate connections, held back by a latch. It checks that one protocol is extended only once
 * and that no protocol number repeats.
 */
#include "field/protocols.h"

#include "data/transaction.h"
#include "field_fixture.h"
#include "shell/hourly.h"
#include "support/every_right.h"

#include <QDateTime>

#include <latch>
#include <thread>

using namespace morlenta;
using namespace morlenta::field;
using morlenta::test::FieldTest;
using morlenta::test::everyRight;

namespace {

class ProtocolsTest : public FieldTest {
protected:
    QList<qint64> numbers(int filter, qint64 number, const QDate &today)
    {
        // Today is passed in rather than read from the clock, so EndingToday is judged against
        // each test's fixed date.
        const Selection s = protocolSelection(filter, number, today);
        QList<qint64> out;
        QSqlQuery q = db().exec(s.sql, s.params);
        while (q.next())
            out << q.value(QStringLiteral("ProtNo")).toLongLong();
        return out;
    }
};

TEST_P(ProtocolsTest, AnExtensionClosesTheProtocolAndEndsTheNextNumberADayAfterIt)
{
    const QDate today(2026, 12, 10);
    order(5, QStringLiteral("ЕТ \"Мария\""));
    order(6);
    const qint64 old = protocol(5, 40, today.addDays(-1), QTime(15, 20));
    protocol(6, 41, today, QTime(9, 0), true);

    // Protocol 40 ends yesterday. The highest number present is 41, which belongs to another order
    // and is already closed, so the new protocol gets 42.
    const Extension e = extendProtocol(session, old);
    ASSERT_EQ(e.result, Extension::Extended);
    EXPECT_EQ(e.number, 42);
    EXPECT_EQ(e.oldEnd, today.addDays(-1));
    EXPECT_EQ(e.newEnd, today); // from its own end, not from the day of the extension
    EXPECT_EQ(e.clientName, QStringLiteral("ЕТ \"Мария\""));
    EXPECT_EQ(e.fiscal, QStringLiteral("02805"));
    EXPECT_EQ(e.taxAdmin, QStringLiteral("НАП София"));
    // Reads the new row back: it keeps the order, the time of day and the tax office of the
    // protocol it follows, and it starts open.
    const QVariantList row = db().firstRow(QStringLiteral(
        "select idPor, DateEnd, TimeEnd, closed, TaxAdmin from protokol_ka where ProtNo = 42"));
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toInt(), 5);
    EXPECT_EQ(row[1].toDate(), today);
    EXPECT_EQ(row[2].toTime(), QTime(15, 20));
    EXPECT_FALSE(row[3].toBool());
    EXPECT_EQ(row[4].toString(), QStringLiteral("НАП София"));
    // The extended protocol is now closed, which is why the second call below is refused.
    EXPECT_TRUE(db().scalar(QStringLiteral("select closed from protokol_ka where id = ?"), {old}).toBool());
    // The hourly warning finds the new one in the hour before it runs out.
    EXPECT_EQ(shell::expiringProtocols(db(), QDateTime(today, QTime(15, 5))), 1);

    // Closed: refused, nothing written.
    EXPECT_EQ(extendProtocol(session, old).result, Extension::Inactive);
    // Three rows remain, 40, 41 and 42; the refused call added none.
    EXPECT_EQ(count(QStringLiteral("select count(*) from protokol_ka")), 3);
    // An id with no row gives Missing, not Inactive.
    EXPECT_EQ(extendProtocol(session, 999).result, Extension::Missing);
}

TEST_P(ProtocolsTest, TheFiltersAndTheTextsShownBesideThem)
{
    const QDate today(2026, 12, 10);
    order(5);
    // Order 6 is ready and paid, with a pay date, and its only protocol, 3, is closed.
    order(6, QStringLiteral("Фирма"), true, true);
    db().execute(QStringLiteral("update porychka set payDate = ? where idPor = 6"), {QDate(2026, 12, 9)});
    const qint64 due = protocol(5, 1, today, QTime(12, 0));
    protocol(5, 2, today.addDays(3), QTime(12, 0));
    protocol(6, 3, today, QTime(10, 0), true);

    // Protocol 3 also ends today but is closed, so only 1 is listed.
    EXPECT_EQ(numbers(EndingToday, 0, today), QList<qint64>{1});
    EXPECT_EQ(numbers(OfOrder, 5, today), (QList<qint64>{1, 2}));
    EXPECT_EQ(numbers(ProtocolNumber, 3, today), QList<qint64>{3});
    // Active leaves out the closed protocol 3.
    EXPECT_EQ(numbers(Active, 0, today), (QList<qint64>{1, 2}));
    EXPECT_EQ(numbers(AllProtocols, 0, today), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(filterTakesNumber(OfOrder) && filterTakesNumber(ProtocolNumber));
    EXPECT_FALSE(filterTakesNumber(EndingToday) || filterTakesNumber(Active) ||
                 filterTakesNumber(AllProtocols));

    // Extending the one due today takes it off today's list: its successor ends tomorrow.
    ASSERT_EQ(extendProtocol(session, due).result, Extension::Extended);
    EXPECT_TRUE(numbers(EndingToday, 0, today).isEmpty());

    EXPECT_EQ(closedText(true), QStringLiteral("Неактивен"));
    // The expected text is a Latin A followed by the Cyrillic rest, matching closedText character
    // by character; a Cyrillic А would not compare equal.
    EXPECT_EQ(closedText(false), QString(QLatin1Char('A')) + QStringLiteral("ктивен"));
    // The date follows the fixed text as dd.MM.yyyy.
    EXPECT_EQ(readyText(true, true, QDate(2026, 12, 9)),
              QStringLiteral("Приключен ремонт - издаден на клиента на 09.12.2026"));
    EXPECT_EQ(readyText(true, false, QVariant()), QStringLiteral("Приключен ремонт"));
    EXPECT_EQ(readyText(false, false, QVariant()), QStringLiteral("В процес на ремонт"));
    // A delivered order with no pay date keeps the trailing words with nothing after them.
    EXPECT_EQ(readyText(true, true, QVariant()), QStringLiteral("Приключен ремонт - издаден на клиента на "));
}

// Two computers press "extend" on the same protocol at the same moment, and on
// two different ones: one extension each protocol, every number once.
TEST_P(ProtocolsTest, ExtensionsAtOnceFromTwoComputers)
{
    const QDate today(2026, 12, 10);
    order(5);
    order(6);
    const qint64 same = protocol(5, 10, today, QTime(12, 0));
    const qint64 other = protocol(6, 11, today, QTime(13, 0));

    // In round 0 both threads extend protocol 10. In round 1, one extends the open successor that
    // round 0 left for order 5 and the other extends protocol 11.
    for (int round = 0; round < 2; ++round) {
        // The successor's id is read back because round 0 created it.
        const qint64 first =
            round == 0
                ? same
                : db().scalar(QStringLiteral("select id from protokol_ka where idPor = 5 and closed = ?"),
                              {false})
                      .toLongLong();
        const qint64 second = round == 0 ? same : other;
        // Each thread opens its own connection and then waits here, so the two extensions start
        // together.
        std::latch start(2);
        Extension::Result results[2];
        auto run = [&](int i, qint64 id) {
            auto conn = openAnother();
            start.arrive_and_wait();
            results[i] = extendProtocol(everyRight(*conn), id).result;
        };
        std::thread a(run, 0, first), b(run, 1, second);
        a.join();
        b.join();
        if (round == 0) {
            // Exactly one call extends; the other finds the protocol closed and gets Inactive.
            EXPECT_EQ(int(results[0] == Extension::Extended) + int(results[1] == Extension::Extended), 1);
            EXPECT_EQ(int(results[0] == Extension::Inactive) + int(results[1] == Extension::Inactive), 1);
        } else {
            EXPECT_EQ(results[0], Extension::Extended);
            EXPECT_EQ(results[1], Extension::Extended);
        }
    }
    // Five rows: 10, 11, 12 from round 0, and 13 and 14 from round 1. All numbers are distinct,
    // the highest is 14, and only the two newest are open.
    EXPECT_EQ(count(QStringLiteral("select count(*) from protokol_ka")), 5);
    EXPECT_EQ(count(QStringLiteral("select count(distinct ProtNo) from protokol_ka")), 5);
    EXPECT_EQ(count(QStringLiteral("select max(ProtNo) from protokol_ka")), 14);
    EXPECT_EQ(count(QStringLiteral("select count(*) from protokol_ka where closed = ?"), {false}), 2);
}

MORLENTA_ON_BOTH_ENGINES(ProtocolsTest);

} // namespace
