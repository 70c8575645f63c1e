// The changeover of a leva shop to the euro: what it refuses, that a
// failure at any step leaves the file as it was, that postings of another
// computer during it are either converted or refused, and that the archive
// made before it gives the leva file back.

#include "common/money.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "maintenance/archive.h"
#include "maintenance/euro_changeover.h"
#include "support/leva_shop.h"
#include "support/session_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace morlenta;
using namespace morlenta::maintenance;

namespace {

// Fixture for the changeover tests: SetUp fills the leva shop and makes a templates folder under
// the temp path, and request() builds requests that point into it. Each test starts from that same
// leva file, so amounts such as 135.55 in the cash book hold in every test.
class EuroChangeoverTest : public test::SessionTest {
protected:
    void SetUp() override
    {
        // The base setup opens the database; when it skips the test, SetUp returns before db() is
        // used.
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        test::fillLevaShop(db());
        folder = tempPath(QStringLiteral("templates"));
        QDir().mkpath(folder);
    }
    // The archive path sits under an "archives" subfolder and has Cyrillic letters and a space in
    // its file name. Tests that must not write an archive either set skipArchive or check that
    // this path does not exist.
    ChangeoverRequest request(const QDate &day)
    {
        ChangeoverRequest r;
        r.day = day;
        r.archivePath = tempPath(QStringLiteral("archives/преди евро.srz"));
        r.templatesFolder = folder;
        return r;
    }
    // Every row of every table, as text.
    QString everything()
    {
        // Table names are sorted case-insensitively and lowered, and each table's rows are sorted
        // as text. Two snapshots of the same data then compare equal whatever order the engine
        // lists tables or returns rows in. A null is written as "null", so it stays distinct from
        // an empty string.
        QString out;
        QStringList tables = db().tables();
        tables.sort(Qt::CaseInsensitive);
        for (const QString &t : tables) {
            out += QStringLiteral("## ") + t.toLower() + QLatin1Char('\n');
            QStringList rows;
            for (const QVariantList &r : db().rows(QStringLiteral("select * from ") + t)) {
                QStringList values;
                for (const QVariant &v : r)
                    values << (v.isNull() ? QStringLiteral("null") : v.toString());
                rows << values.join(QLatin1Char('|'));
            }
            rows.sort();
            out += rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        return out;
    }
    double sum(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }
    QString folder;
};

TEST_P(EuroChangeoverTest, ADayBeforeTheLastMoneyRowIsRefusedALaterOneTaken)
{
    // A leva shop that went on posting into 2026.
    db().insert(QStringLiteral("expenses"),
                {{QStringLiteral("data"), QDate(2026, 3, 5)}, {QStringLiteral("suma"), 10.0}});
    // The earliest day is the day after the last money row: the expense on 05.03.2026 makes it
    // 06.03.2026.
    EXPECT_EQ(earliestChangeoverDay(db()), QDate(2026, 3, 6));
    const QString before = everything();
    // Both the first of January and the last payment's own day are refused, and neither attempt
    // writes an archive.
    for (const QDate &early : {QDate(2026, 1, 1), QDate(2026, 3, 5)}) {
        const ChangeoverOutcome o = changeOver(session, request(early));
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.archived);
        EXPECT_EQ(o.message,
                  QStringLiteral("Датата на преминаване към евро не може да бъде преди 06.03.2026: "
                                 "последното плащане в лева е от 05.03.2026."));
    }
    // A refused day changes no table.
    EXPECT_EQ(everything(), before);
    // A day later than the earliest one is accepted and becomes the day the books switch to euro.
    const ChangeoverOutcome o = changeOver(session, request(QDate(2026, 3, 9)));
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(finance::euroFrom(db()), QDate(2026, 3, 9));
}

TEST_P(EuroChangeoverTest, AFileWithoutMoneyIn2026IsProposedTheFirstOfJanuaryAndTheDemoTakesIt)
{
    // In the leva shop the last money row is from 10.12.2025, so no 2026 row holds the day back
    // and the earliest day is 01.01.2026.
    EXPECT_EQ(lastMoneyDay(db()), QDate(2025, 12, 10));
    EXPECT_EQ(earliestChangeoverDay(db()), QDate(2026, 1, 1));
    // The demo shop changes over on that day without an archive.
    const ChangeoverOutcome o = changeOverDemo(db());
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_FALSE(o.archived);
    EXPECT_EQ(finance::euroFrom(db()), QDate(2026, 1, 1));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Kind, idUser from changeover")), (QVariantList{1, 1}));
    // The leva cash of 135.55 converted at 1.95583 gives about 69.306, which rounds to 69.31 in
    // the euro rows (idVal 3).
    EXPECT_DOUBLE_EQ(sum(QStringLiteral("select sum(Suma) from kasa where idVal = 3")), 69.31);
}

TEST_P(EuroChangeoverTest, ASecondChangeoverAndOneBesideAnOpenWindowAreRefused)
{
    const QDate d(2026, 1, 1);
    {
        // A sale window open here, or this computer's unfinished package.
        session.saleVisible = true;
        // The refusals are checked in turn: an open sale window, an open salary window, then this
        // computer's unfinished sale package.
        EXPECT_EQ(changeOver(session, request(d)).message,
                  QStringLiteral("Затворете прозореца за продажба преди преминаването към евро."));
        session.saleVisible = false;
        ChangeoverRequest r = request(d);
        r.salaryWindowOpen = true;
        EXPECT_EQ(changeOver(session, r).message,
                  QStringLiteral("Затворете прозореца за заплати преди преминаването към евро."));
        // A tmpSales row under this session's pcId is an unfinished sale here, and it blocks the
        // changeover.
        session.pcId = QStringLiteral("PC-1");
        db().insert(QStringLiteral("tmpSales"), {{QStringLiteral("pcID"), session.pcId},
                                                 {QStringLiteral("idPart"), 1},
                                                 {QStringLiteral("Price"), 19.99},
                                                 {QStringLiteral("idVal"), 1},
                                                 {QStringLiteral("amnt"), 1},
                                                 {QStringLiteral("idClient"), 1}});
        EXPECT_EQ(
            changeOver(session, request(d)).message,
            QStringLiteral("Има незавършена продажба към клиент! Завършете я преди преминаването към евро."));
        session.pcId = QStringLiteral("PC-2"); // another computer's package is converted with the rest
    }
    {
        // A copy of the session with another clerk id is refused, as only the administrator may
        // change over.
        Session clerk = session;
        clerk.clerkId = 2;
        EXPECT_EQ(changeOver(clerk, request(d)).message,
                  QStringLiteral("Преминаването към евро може да се направи само от администратора."));
    }
    // None of the refusals set a euro day or wrote the archive file.
    EXPECT_FALSE(finance::euroFrom(db()).isValid());
    EXPECT_FALSE(QFileInfo::exists(request(d).archivePath)); // refused before the archive

    // The tmpSales row now belongs to another computer, so it is converted: 19.99 leva divided by
    // 1.95583 is about 10.2207, stored as 10.22 with the euro currency id.
    ASSERT_TRUE(changeOver(session, request(d)).ok);
    EXPECT_DOUBLE_EQ(sum(QStringLiteral("select Price from tmpSales")), 10.22);
    EXPECT_EQ(db().scalar(QStringLiteral("select idVal from tmpSales")).toInt(), CurEur);
    const QString after = everything();
    // A second changeover, even to a later day, is refused with the day of the first one, and no
    // table changes.
    const ChangeoverOutcome second = changeOver(session, request(QDate(2026, 2, 1)));
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.message,
              QStringLiteral("Магазинът вече работи в евро от 01.01.2026. Второ преминаване към "
                             "евро не е възможно."));
    EXPECT_EQ(everything(), after);
}

TEST_P(EuroChangeoverTest, AFailureAtAnyStepLeavesEveryTableAsItWas)
{
    const QString before = everything();
    QStringList steps;
    // The steps there are, learnt one failure at a time.
    for (int failAt = 0;; ++failAt) {
        int reached = 0;
        ChangeoverRequest r = request(QDate(2026, 1, 1));
        // No archive is made, so the rounds only touch the database.
        r.skipArchive = true;
        QString failed;
        r.step = [&](const QString &step) {
            if (reached++ == failAt) {
                failed = step;
                throw data::DbError(QStringLiteral("Грешка на диска"));
            }
        };
        const ChangeoverOutcome o = changeOver(session, r);
        if (o.ok)
            break;
        EXPECT_EQ(o.message, QStringLiteral("Преминаването към евро не успя. Данните не са променени.\n\n"
                                            "Грешка на диска"))
            << failed.toStdString();
        EXPECT_EQ(everything(), before) << failed.toStdString();
        steps << failed;
    }
    // At least five separate steps were each failed and rolled back.
    EXPECT_GE(steps.size(), 5);
    // The loop ended on the round that ran through, so the shop is in euro.
    EXPECT_TRUE(finance::euroFrom(db()).isValid());
}

TEST_P(EuroChangeoverTest, AnotherComputerPostingMeanwhileIsConvertedOrRefusedNeverHalf)
{
    const QDate today = QDate::currentDate();
    std::atomic<int> posted{0}, refused{0};
    std::atomic<bool> failedOtherwise{false};
    const QString where = location();
    // Joined however the test ends.
    std::jthread other([&](std::stop_token stop) {
        auto conn = data::Database::open(where);
        while (!stop.stop_requested()) {
            try {
                finance::postCash(*conn, 1, {Money::fromAmount(1.0), CurOwn, QStringLiteral("продажба")});
                ++posted;
            } catch (const data::DbError &e) {
                if (e.message().contains(QStringLiteral("Сметките в лева са приключени")))
                    ++refused;
                else
                    failedOtherwise = true;
            }
            // After four refusals the books are clearly closed, so the thread stops on its own.
            if (refused > 3)
                break;
            // A clerk's pace, not a loop that keeps the file's write lock to itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The test waits until five posts went through, or until some other error came up, so the
    // changeover runs while the other computer is still posting.
    while (posted < 5 && !failedOtherwise)
        std::this_thread::yield();
    ASSERT_FALSE(failedOtherwise);
    // The posts are today's: the earliest day is tomorrow.
    const QDate day = earliestChangeoverDay(db());
    EXPECT_EQ(day, today.addDays(1));
    ChangeoverRequest r = request(day);
    r.skipArchive = true;
    const ChangeoverOutcome o = changeOver(session, r);
    // Stopping and joining before the checks fixes the final values of posted and refused.
    other.request_stop();
    other.join();
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_FALSE(failedOtherwise);
    // At least one post came after the change and was refused whole.
    EXPECT_GT(refused, 0);
    // Nothing left in leva, and the euro row holds what was there at the moment of the change.
    EXPECT_NEAR(sum(QStringLiteral("select sum(Suma) from kasa where idVal = 1")), 0.0, 1e-9);
    // The changeover's leva row, marked with changeoverNote, takes out the whole leva balance.
    // With 20 accepted posts that row would be -155.55.
    const double leva =
        -sum(QStringLiteral("select Suma from kasa where idVal = 1 and Notes = ?"), {changeoverNote()});
    EXPECT_NEAR(leva, 135.55 + posted, 1e-9);
    // The euro rows hold exactly the converted amount of that balance, so no accepted post was
    // missed.
    EXPECT_DOUBLE_EQ(sum(QStringLiteral("select sum(Suma) from kasa where idVal = 3")), levaToEuro(leva));
    // From the changeover day on, no leva row exists except the changeover's own, so no post
    // landed half in leva.
    EXPECT_EQ(
        db().scalar(QStringLiteral("select count(*) from kasa where Data >= ? and idVal = 1 and Notes <> ?"),
                    {day, changeoverNote()})
            .toInt(),
        0);
}

TEST_P(EuroChangeoverTest, TheArchiveMadeBeforeGivesTheLevaFileBackWhole)
{
    const QString before = everything();
    const ChangeoverRequest r = request(QDate(2026, 1, 1));
    const ChangeoverOutcome o = changeOver(session, r);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(o.archived);
    // The changeover record stores the path of the archive made before it.
    EXPECT_EQ(db().scalar(QStringLiteral("select Archive from changeover")).toString(), r.archivePath);
    EXPECT_NE(everything(), before);
    // The database is closed so the restore can replace the file, then reopened. session.db is
    // pointed at the reopened db().
    closeDatabase();
    const ArchiveOutcome restored = restoreArchive(r.archivePath, location(), folder);
    ASSERT_TRUE(restored.ok()) << restored.detail.toStdString();
    reopenDatabase();
    session.db = &db();
    EXPECT_EQ(everything(), before);
    // The restored file has no euro day, like the leva file before the change.
    EXPECT_FALSE(finance::euroFrom(db()).isValid());
}

TEST_P(EuroChangeoverTest, NoArchiveNoChangeover)
{
    ChangeoverRequest r = request(QDate(2026, 1, 1));
    // A folder where a file stands: the archive cannot be written there.
    QFile blocker(tempPath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    r.archivePath = tempPath(QStringLiteral("blocked/a.srz"));
    const QString before = everything();
    // The failed archive stops the changeover: the message says both that no archive was made and
    // that the shop did not change over, and no table changes.
    const ChangeoverOutcome o = changeOver(session, r);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.startsWith(QStringLiteral("Архивът на базата данни не можа да бъде направен")));
    EXPECT_TRUE(o.message.contains(QStringLiteral("Магазинът не е преминал към евро.")));
    EXPECT_EQ(everything(), before);
}

MORLENTA_ON_BOTH_ENGINES(EuroChangeoverTest);

} // namespace
