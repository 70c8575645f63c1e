/*
 * Tests making, checking and restoring archives of the database plus the templates folder, and
 * each test runs on both engines. The fixture gives every test a templates folder holding one
 * known RTF file and an empty folder for archives. addKasa and kasaText let a test write cash rows
 * and compare the whole kasa table before and after as one string. Each restore here runs between
 * closeDatabase and reopenDatabase, and the file checks look at where the replaced data is kept
 * and whether the files on disk stay unchanged.
 */
#include "maintenance/archive.h"

#include "data/database.h"
#include "data/snapshot.h"
#include "data/transaction.h"
#include "documents/default_templates.h"
#include "field/ready_export.h"
#include "maintenance/backup.h"
#include "support/db_fixture.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace morlenta;
using morlenta::test::readFile;
using morlenta::test::writeFile;
using namespace morlenta::maintenance;
using morlenta::data::Engine;
using morlenta::test::DbTest;

class ArchiveTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Returns right after the base SetUp when that skipped the test, so no folders are made
        // for a test that will not run.
        if (IsSkipped())
            return;
        folder = tempPath(QStringLiteral("templates"));
        QDir().mkpath(folder);
        // The exact bytes matter, because the round-trip test overwrites this file and then
        // expects these bytes back after the restore.
        writeFile(QDir(folder).filePath(QStringLiteral("serv_order.rtf")), "{\\rtf1 %servicename%}");
        archiveDir = tempPath(QStringLiteral("archives"));
        QDir().mkpath(archiveDir);
    }
    // Every row gets the same date and currency id 1, so rows differ only in amount and notes.
    void addKasa(double amount, const QString &notes)
    {
        db().insert(QStringLiteral("kasa"), {{QStringLiteral("Data"), QDate(2026, 12, 11)},
                                             {QStringLiteral("Suma"), amount},
                                             {QStringLiteral("idVal"), 1},
                                             {QStringLiteral("Notes"), notes}});
    }
    // One line per row in id order, "id date amount notes", with the date in ISO form. Comparing
    // the whole string catches a change in ids, order, amounts or text.
    QString kasaText()
    {
        QString out;
        QSqlQuery q = db().exec(QStringLiteral("select id, Data, Suma, Notes from kasa order by id"));
        while (q.next())
            out += q.value(0).toString() + QLatin1Char(' ') + q.value(1).toDate().toString(Qt::ISODate) +
                   QLatin1Char(' ') + q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString() +
                   QLatin1Char('\n');
        return out;
    }
    QString folder;
    QString archiveDir;
};

TEST_P(ArchiveTest, ArchiveChangeRestoreGivesTheDataBackExactly)
{
    // The notes use Cyrillic, a number sign and single quotes, so the round trip also covers text
    // that needs quoting and encoding.
    addKasa(12.5, QStringLiteral("Плащане поръчка №1 'бърза'"));
    addKasa(-3.25, QStringLiteral("Разход"));
    const QString before = kasaText();
    const QString archive = QDir(archiveDir).filePath(QStringLiteral("2026-12-11.srz"));
    const ArchiveOutcome made = makeArchive(db(), folder, archive);
    ASSERT_TRUE(made.ok()) << made.detail.toStdString();
    QString why;
    EXPECT_TRUE(checkArchive(archive, &why)) << why.toStdString();

    // Both the data and the template change after the archive is made, so the restore can only
    // pass if it brings back the archived copies of both.
    db().execute(QStringLiteral("delete from kasa"));
    addKasa(99, QStringLiteral("по-късно"));
    writeFile(QDir(folder).filePath(QStringLiteral("serv_order.rtf")), "changed");
    closeDatabase();

    // Runs with the database closed and takes the archive, the database location and the templates
    // folder to write into.
    const ArchiveOutcome restored = restoreArchive(archive, location(), folder);
    ASSERT_TRUE(restored.ok()) << restored.detail.toStdString();
    reopenDatabase();
    EXPECT_EQ(kasaText(), before);
    // Rows 1 and 2 come back as they were, so the next insert must get key 3.
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("serv_order.rtf"))),
              QByteArray("{\\rtf1 %servicename%}"));
    // The key counter goes on after the restored rows.
    EXPECT_EQ(db().insert(QStringLiteral("kasa"), {{QStringLiteral("Suma"), 1.0}}), 3);
    // What was replaced is kept as a dated copy.
    const QDir kept(engine() == Engine::Sqlite ? QFileInfo(location()).absolutePath() : folder);
    // On SQLite the replaced database sits beside the database file as test.sv.*.bak, and on the
    // other engine it is a Morlenta-*.sv copy in the templates folder. Only the existence of a
    // copy is checked.
    EXPECT_FALSE(kept.entryList({engine() == Engine::Sqlite ? QStringLiteral("test.sv.*.bak")
                                                            : QStringLiteral("Morlenta-*.sv")})
                     .isEmpty());
}

// Four archives that must fail: the good archive cut short, an archive holding only a text file, a
// valid SQLite file with an unrelated table, and that file with its bytes overwritten. None of
// them may change the live data.
TEST_P(ArchiveTest, BadArchivesAreRefusedAndNothingIsReplaced)
{
    addKasa(10, QStringLiteral("остава"));
    const QString good = QDir(archiveDir).filePath(QStringLiteral("good.srz"));
    ASSERT_TRUE(makeArchive(db(), folder, good).ok());
    const QByteArray bytes = readFile(good);

    const QString truncated = QDir(archiveDir).filePath(QStringLiteral("truncated.srz"));
    // Keeps the first two thirds of the bytes, so a 3000-byte archive becomes 2000 bytes.
    writeFile(truncated, bytes.left(bytes.size() * 2 / 3));
    const QString foreignFile = QDir(archiveDir).filePath(QStringLiteral("notes.txt"));
    writeFile(foreignFile, "чужд файл");
    const QString foreign = QDir(archiveDir).filePath(QStringLiteral("foreign.srz"));
    ASSERT_TRUE(packFiles(foreign, {{foreignFile, QStringLiteral("notes.txt")}}, QStringLiteral("other")).ok);
    const QString otherDb = QDir(archiveDir).filePath(QStringLiteral("Other.sv"));
    data::Database::openSqlite(otherDb, true)->execute(QStringLiteral("create table songs (title text)"));
    const QString otherProgram = QDir(archiveDir).filePath(QStringLiteral("other.srz"));
    ASSERT_TRUE(packFiles(otherProgram, {{otherDb, QStringLiteral("Other.sv")}}, QStringLiteral("other")).ok);
    const QString corruptDb = QDir(archiveDir).filePath(QStringLiteral("Corrupt.sv"));
    {
        QByteArray db = readFile(QDir(archiveDir).filePath(QStringLiteral("Other.sv")));
        // Overwrites 3000 bytes starting at offset 100 with one filler byte, which damages the
        // SQLite file past its first 100 bytes.
        db.replace(100, 3000, QByteArray(3000, '\x5a'));
        writeFile(corruptDb, db);
    }
    const QString corrupt = QDir(archiveDir).filePath(QStringLiteral("corrupt.srz"));
    ASSERT_TRUE(
        packFiles(corrupt, {{corruptDb, QStringLiteral("Corrupt.sv")}}, QStringLiteral("Service bases")).ok);

    const QString before = kasaText();
    closeDatabase();
    // The raw file is read after closing, so it reflects what is on disk. The other engine has no
    // single file here and gets an empty array.
    const QByteArray fileBefore = engine() == Engine::Sqlite ? readFile(location()) : QByteArray();
    for (const QString &bad : {truncated, foreign, otherProgram, corrupt}) {
        QString why;
        EXPECT_FALSE(checkArchive(bad, &why)) << bad.toStdString();
        // The refusal must be Failed specifically, not InUse or success.
        EXPECT_EQ(restoreArchive(bad, location(), folder).kind, ArchiveOutcome::Failed) << bad.toStdString();
    }
    if (engine() == Engine::Sqlite) {
        EXPECT_EQ(readFile(location()), fileBefore);
        // No .bak file appears either, so a refused archive never reaches the step that keeps a
        // copy of the replaced database.
        EXPECT_TRUE(
            QDir(QFileInfo(location()).absolutePath()).entryList({QStringLiteral("*.bak")}).isEmpty());
    }
    reopenDatabase();
    EXPECT_EQ(kasaText(), before);
}

// The archive is made before the fifth kasa row. A restore while another connection holds the
// database must report InUse and leave that row in place.
TEST_P(ArchiveTest, DatabaseInUseElsewhereIsNotReplaced)
{
    const QString archive = QDir(archiveDir).filePath(QStringLiteral("a.srz"));
    ASSERT_TRUE(makeArchive(db(), folder, archive).ok());
    addKasa(5, QStringLiteral("след архива"));
    closeDatabase();
    auto other = openAnother();
    std::unique_ptr<data::Transaction> busy;
    // Only on SQLite does an open write transaction mark the database as in use. On the other
    // engine the open connection alone has to be enough.
    if (engine() == Engine::Sqlite)
        busy = std::make_unique<data::Transaction>(*other); // another computer in the middle of a write
    EXPECT_EQ(restoreArchive(archive, location(), folder).kind, ArchiveOutcome::InUse);
    // busy is reset before other, so the transaction never outlives the connection it was begun
    // on.
    busy.reset();
    other.reset();
    reopenDatabase();
    // A count of 1 shows the database was not swapped for the archive, which holds no kasa rows.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 1);
}

// makeAutoArchive always writes AutoArchive.srz and first moves the previous one to "backup of
// AutoArchive.srz". The added row makes the second archive differ from the first.
TEST_P(ArchiveTest, SecondAutomaticArchiveKeepsTheFirstAsItsBackup)
{
    ASSERT_TRUE(makeAutoArchive(db(), folder, archiveDir).ok());
    const QByteArray first = readFile(QDir(archiveDir).filePath(QStringLiteral("AutoArchive.srz")));
    addKasa(1, QStringLiteral("нов ред"));
    ASSERT_TRUE(makeAutoArchive(db(), folder, archiveDir).ok());
    EXPECT_EQ(readFile(QDir(archiveDir).filePath(QStringLiteral("backup of AutoArchive.srz"))), first);
    EXPECT_NE(readFile(QDir(archiveDir).filePath(QStringLiteral("AutoArchive.srz"))), first);
}

TEST_P(ArchiveTest, OnlyExistingTemplatesAreListed)
{
    writeFile(QDir(folder).filePath(QStringLiteral("protocol.txt")), "x");
    // The expected list is sorted by name, and the archive below lists the database entry first
    // and then the templates in that same order.
    EXPECT_EQ(existingTemplates(folder),
              (QStringList{QStringLiteral("protocol.txt"), QStringLiteral("serv_order.rtf")}));
    const QString archive = QDir(archiveDir).filePath(QStringLiteral("a.srz"));
    ASSERT_TRUE(makeArchive(db(), folder, archive).ok());
    QList<ArchiveEntry> entries;
    // The three nullptr arguments ask for the entries only.
    ASSERT_TRUE(readArchive(archive, &entries, nullptr, nullptr));
    QStringList names;
    for (const ArchiveEntry &e : entries)
        names << e.name;
    EXPECT_EQ(names, (QStringList{databaseEntryName(db()), QStringLiteral("protocol.txt"),
                                  QStringLiteral("serv_order.rtf")}));
}

TEST_P(ArchiveTest, EveryTemplateTheProgramInstallsIsArchived)
{
    // Whatever installDefaultTemplates puts in the folder must also appear among the archive's
    // entries, together with the two ready_card templates named outright.
    const QStringList installed = documents::installDefaultTemplates(folder);
    ASSERT_FALSE(installed.isEmpty());
    const QString archive = QDir(archiveDir).filePath(QStringLiteral("all.srz"));
    ASSERT_TRUE(makeArchive(db(), folder, archive).ok());
    QList<ArchiveEntry> entries;
    ASSERT_TRUE(readArchive(archive, &entries, nullptr, nullptr));
    QStringList names;
    for (const ArchiveEntry &e : entries)
        names << e.name;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("ready_card.rtf")));
    EXPECT_TRUE(names.contains(QStringLiteral("ready_card.txt")));
}

TEST_P(ArchiveTest, EveryFileTheProgramWritesBesideTheDatabaseSurvivesArchiveAndRestore)
{
    // What the program itself puts there: its templates and the per-client export list.
    documents::installDefaultTemplates(folder);
    const QString list = field::clientListFile(folder);
    // The names include typographic quotes and an apostrophe, and the second entry has an empty
    // path with export off, so the restored list must keep odd text and empty fields.
    ASSERT_TRUE(field::saveClientList(
        list, {{QStringLiteral("Агро „Юг“ ООД"), QStringLiteral("/srv/www/agro.html"), true},
               {QStringLiteral("Бета Д'Арт ЕТ"), QString(), false}}));
    // Captures every file in the folder, the installed templates and the client list alike, as
    // bytes to compare after the restore.
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        before.insert(name, readFile(QDir(folder).filePath(name)));
    ASSERT_TRUE(before.contains(QFileInfo(list).fileName()));

    const QString archive = QDir(archiveDir).filePath(QStringLiteral("all.srz"));
    ASSERT_TRUE(makeArchive(db(), folder, archive).ok());
    // Each file is deleted before the restore, so a file that is missing from the archive fails
    // the byte comparison below.
    for (const QString &name : before.keys())
        ASSERT_TRUE(QFile::remove(QDir(folder).filePath(name)));
    closeDatabase();
    const ArchiveOutcome restored = restoreArchive(archive, location(), folder);
    ASSERT_TRUE(restored.ok()) << restored.detail.toStdString();
    reopenDatabase();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(readFile(QDir(folder).filePath(it.key())), it.value()) << it.key().toStdString();
    const QList<field::ClientExport> back = field::loadClientList(list);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].path, QStringLiteral("/srv/www/agro.html"));
    EXPECT_TRUE(back[0].exportOn);
}

// A second connection keeps inserting two kasa rows per transaction while three snapshots are
// taken. Each snapshot must pass the integrity check and hold an even row count, since an odd
// count would mean it caught half a transaction.
TEST_P(ArchiveTest, SnapshotWhileAnotherConnectionWritesIsConsistent)
{
    std::atomic<bool> stop{false};
    std::atomic<int> actions{0};
    std::thread writer([&] {
        auto conn = openAnother();
        while (!stop) {
            // One finished action: two rows, all or nothing.
            data::inTransaction(*conn, [&] {
                for (int i = 0; i < 2; ++i)
                    conn->insert(QStringLiteral("kasa"),
                                 {{QStringLiteral("Suma"), 1.0}, {QStringLiteral("idVal"), 1}});
            });
            ++actions;
        }
    });
    // Waits until at least five pairs are committed, so the snapshots are taken while writes are
    // under way.
    while (actions < 5)
        std::this_thread::yield();
    QStringList snapshots;
    for (int i = 0; i < 3; ++i) {
        const QString path = tempPath(QStringLiteral("snap%1.sv").arg(i));
        data::snapshotDatabase(db(), path);
        snapshots << path;
    }
    stop = true;
    writer.join();
    for (const QString &path : snapshots) {
        // Each snapshot is opened as a SQLite file, whichever engine the live database uses.
        auto copy = data::Database::openSqlite(path);
        EXPECT_TRUE(data::integrityOk(*copy));
        EXPECT_EQ(copy->scalar(QStringLiteral("select count(*) from kasa")).toInt() % 2, 0)
            << path.toStdString();
    }
}

// Instantiates every TEST_P above once for each engine.
MORLENTA_ON_BOTH_ENGINES(ArchiveTest);
