/*
 * Tests runStartup, which takes a prompt, local settings and StartupOptions and decides whether
 * the program may start. Across the cases it refuses a program folder on the network, and asks
 * before going on when the stored version is newer than this one. It finds, creates or lets the
 * user choose the database file, offers a restore when the file cannot be opened, and compacts a
 * file with enough free pages. The fixture puts the settings file and all databases in a temporary
 * folder. It swaps the network check and the file dialog for lambdas, and a FakePrompt both
 * scripts the answers and records every message shown.
 */
#include "shell/startup.h"

#include "common/local_settings.h"
#include "common/preferences.h"
#include "data/database.h"
#include "data/default_database.h"
#include "data/transaction.h"
#include "support/fake_prompt.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::FakePrompt;

namespace {

// Each test gets a fresh temporary folder, so settings and database files never carry over between
// tests.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file sits inside the temporary folder, so every test starts with no stored
        // version or base file.
        settings = std::make_unique<LocalSettings>(dir.filePath(QStringLiteral("Morlenta.conf")));
        options.programDir = dir.path();
        options.defaultDatabasePath = dir.filePath(QStringLiteral("DataBase/Morlenta.sv"));
        // Stored versions in VersionCheck are compared against this value: 3.80 counts as newer,
        // while 3.79 and 3.1 do not.
        options.version = 3.79;
        // A fixed date makes the FirstTimeYear preference predictable (2026).
        options.today = QDate(2026, 12, 11);
        // By default no path counts as a network path; ProgramOnANetworkShareIsRefused overrides
        // this.
        options.onNetwork = [](const QString &) { return false; };
        // Stands in for the file dialog: it counts each call in dialogs and returns whatever the
        // test put in chosen.
        options.chooseDatabaseFile = [this] {
            ++dialogs;
            return chosen;
        };
    }
    StartupResult start() { return runStartup(prompt, *settings, options); }
    // Creates a real database file in the temporary folder, for tests that need an existing file
    // to open or choose.
    QString makeDatabase(const QString &name)
    {
        const QString path = dir.filePath(name);
        data::createDefaultDatabase(path, QStringLiteral("x"));
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<LocalSettings> settings;
    StartupOptions options;
    FakePrompt prompt;
    QString chosen;
    int dialogs = 0;
};

// The exact question asked when the stored base file is missing, scripted through expectQuestion.
const QString kNotFound = QStringLiteral("Не е намерена базата данни!\n\nЖелаете ли да я потърсите ръчно?");

} // namespace

// With empty settings the default database is created at defaultDatabasePath, and its path and the
// version "3.79" are stored without any message.
TEST_F(StartupTest, FreshMachineGetsTheDefaultDatabaseWithItsPreferences)
{
    StartupResult r = start();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.createdNewDatabase);
    EXPECT_TRUE(QFile::exists(options.defaultDatabasePath));
    EXPECT_EQ(settings->text(QLatin1String(Local::BaseFile)), options.defaultDatabasePath);
    EXPECT_EQ(settings->text(QLatin1String(Local::Version)), QStringLiteral("3.79"));
    EXPECT_EQ(r.prefs->intValue(QLatin1String(Pref::FirstTimeYear)), 2026);
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST_F(StartupTest, ProgramOnANetworkShareIsRefused)
{
    // Only the program folder is reported as networked, and the refusal comes before the version
    // is stored or any database is created.
    options.onNetwork = [this](const QString &p) { return p == options.programDir; };
    EXPECT_FALSE(start());
    ASSERT_EQ(prompt.records().size(), 1);
    EXPECT_EQ(prompt.records()[0].caption, QStringLiteral("Грешка"));
    EXPECT_TRUE(prompt.records()[0].text.startsWith(
        QStringLiteral("Не можете да стартирате тази програма през мрежата!\n\n")));
    EXPECT_FALSE(settings->contains(QLatin1String(Local::Version)));
    EXPECT_FALSE(QFile::exists(options.defaultDatabasePath));
}

TEST_F(StartupTest, VersionCheck)
{
    // Only a stored version newer than 3.79 raises the question; older or unparsable values are
    // silently replaced with 3.79. Answering No stops the start and keeps "3.80".
    const struct {
        const char *stored;
        bool asked;
    } cases[] = {{"3.80", true}, {"3.79", false}, {"3.1", false}, {"не е число", false}};
    for (const auto &c : cases) {
        settings->setValue(QLatin1String(Local::Version), QString::fromUtf8(c.stored));
        // A new FakePrompt for each case keeps records()[0] pointing at that case's own question.
        FakePrompt local;
        if (c.asked)
            local.expectQuestion(QStringLiteral("В момента стартирате по-стара версия на програмата"),
                                 PromptAnswer::No);
        StartupResult r = runStartup(local, *settings, options);
        EXPECT_EQ(bool(r), !c.asked) << c.stored;
        if (c.asked) {
            EXPECT_EQ(local.records()[0].caption, QStringLiteral("Внимание"));
            EXPECT_EQ(settings->text(QLatin1String(Local::Version)), QStringLiteral("3.80"));
        } else {
            EXPECT_EQ(settings->text(QLatin1String(Local::Version)), QStringLiteral("3.79")) << c.stored;
        }
    }
    // Yes goes on and records this version.
    settings->setValue(QLatin1String(Local::Version), QStringLiteral("4.00"));
    // Answering Yes lets the start go on and overwrites the stored 4.00 with 3.79.
    prompt.expectQuestion(QStringLiteral("по-стара версия"), PromptAnswer::Yes);
    EXPECT_TRUE(start());
    EXPECT_EQ(settings->text(QLatin1String(Local::Version)), QStringLiteral("3.79"));
}

// Answering No ends the start without opening the dialog. Neither the missing stored path nor the
// default database gets created, even after the dialog is tried.
TEST_F(StartupTest, MissingDatabaseDeclinedOrDialogCancelledEndsTheStart)
{
    const QString elsewhere = dir.filePath(QStringLiteral("other/Shop.sv"));
    settings->setValue(QLatin1String(Local::BaseFile), elsewhere);
    prompt.expectQuestion(kNotFound, PromptAnswer::No);
    EXPECT_FALSE(start());
    EXPECT_EQ(prompt.records()[0].caption, QStringLiteral("Грешка"));
    EXPECT_EQ(dialogs, 0);

    // The second run answers Yes, so the dialog opens once (dialogs goes from 0 to 1) and returns
    // the unset chosen.
    FakePrompt again;
    again.expectQuestion(kNotFound, PromptAnswer::Yes);
    EXPECT_FALSE(runStartup(again, *settings, options)); // the dialog is cancelled
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_FALSE(QFile::exists(options.defaultDatabasePath));
}

// A stored path that is a folder is treated as missing. The chosen file is saved as the new base
// file and opened, not created.
TEST_F(StartupTest, ChosenFileIsStoredAndUsed)
{
    // A folder is no database either.
    settings->setValue(QLatin1String(Local::BaseFile), dir.path());
    chosen = makeDatabase(QStringLiteral("Shop.sv"));
    prompt.expectQuestion(kNotFound, PromptAnswer::Yes);
    StartupResult r = start();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r.createdNewDatabase);
    EXPECT_EQ(settings->text(QLatin1String(Local::BaseFile)), chosen);
    // Absolute paths are compared so that differences in path formatting do not matter.
    EXPECT_EQ(QFileInfo(r.db->location()).absoluteFilePath(), QFileInfo(chosen).absoluteFilePath());
}

// A file of plain text fails to open, which shows an error and then the restore question. Yes
// calls startupRestore once, but the start still fails.
TEST_F(StartupTest, FailedOpenOffersTheRestore)
{
    const QString text = dir.filePath(QStringLiteral("broken.sv"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no database here");
    f.close();
    settings->setValue(QLatin1String(Local::BaseFile), text);
    int restores = 0;
    options.startupRestore = [&] { ++restores; };
    prompt.expectQuestion(QStringLiteral("Желаете ли да възстановите архив?"), PromptAnswer::Yes);
    EXPECT_FALSE(start());
    ASSERT_EQ(prompt.records().size(), 2);
    EXPECT_EQ(prompt.records()[0].text, QStringLiteral("Грешка при отварянето на базата данни!"));
    EXPECT_EQ(prompt.records()[0].caption, QStringLiteral("Грешка"));
    EXPECT_EQ(prompt.records()[1].caption, QStringLiteral("Възстановяване"));
    EXPECT_EQ(restores, 1);

    FakePrompt no;
    no.expectQuestion(QStringLiteral("възстановите архив"), PromptAnswer::No);
    // Answering No does not run the restore again, so the count stays at 1.
    EXPECT_FALSE(runStartup(no, *settings, options));
    EXPECT_EQ(restores, 1);
}

// Each row holds 1800 characters. Deleting 40 of 400 rows frees about a tenth of the file, below
// the fifth needed, while deleting 360 frees about nine tenths.
TEST_F(StartupTest, FileIsCompactedOnlyWhenAFifthOfItIsFree)
{
    struct Case {
        int deletedRows; // of 400 rows of about half a page each
        bool compacted;
    };
    for (const Case c : {Case{0, false}, Case{40, false}, Case{360, true}}) {
        SCOPED_TRACE(c.deletedRows);
        const QString path = makeDatabase(QStringLiteral("Space%1.sv").arg(c.deletedRows));
        data::Database::PageCounts before;
        {
            // The inner scope closes the database before runStartup opens the same file again.
            auto db = data::Database::open(path);
            const QString notes(1800, QLatin1Char('x'));
            data::Transaction tx(*db);
            for (int i = 0; i < 400; ++i)
                db->insert(QStringLiteral("kasa"),
                           {{QStringLiteral("Notes"), notes}, {QStringLiteral("Suma"), i}});
            // Suma runs from 0 to 399, so exactly deletedRows rows are removed.
            db->execute(QStringLiteral("delete from kasa where Suma < ?"), {c.deletedRows});
            tx.commit();
            before = db->pageCounts();
        }
        // Checks that the deletions really left free pages, so the no-compaction cases test
        // something.
        ASSERT_EQ(before.free > 0, c.deletedRows > 0);
        settings->setValue(QLatin1String(Local::BaseFile), path);
        StartupResult r = start();
        ASSERT_TRUE(r);
        const data::Database::PageCounts after = r.db->pageCounts();
        if (c.compacted) {
            EXPECT_EQ(after.free, 0);
            EXPECT_LT(after.pages, before.pages);
            // The rebuild of a big file takes a while: the clerk is told.
            EXPECT_EQ(prompt.waits().value(0),
                      QStringLiteral("Уплътняване на базата данни, моля изчакайте ..."));
            // The wait message was shown during compaction and is hidden again once it ends.
            EXPECT_FALSE(prompt.waitShown());
        } else {
            EXPECT_EQ(after.free, before.free);
            EXPECT_EQ(after.pages, before.pages);
            EXPECT_TRUE(prompt.waits().isEmpty());
        }
        // Compaction keeps every row that was not deleted.
        EXPECT_EQ(r.db->scalar(QStringLiteral("select count(*) from kasa")).toInt(), 400 - c.deletedRows);
    }
}

// Versions get two decimals: 3.8 gives "3.80" and 0.1 gives "0.10".
TEST(Caption, VersionWithTwoDecimalsAndAPoint)
{
    EXPECT_EQ(mainCaption(3.8), QStringLiteral("Morlenta - версия 3.80"));
    EXPECT_EQ(versionText(0.1), QStringLiteral("0.10"));
}
