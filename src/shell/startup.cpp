/*
 * Runs the program's start sequence and returns an open database with its preferences, or an empty
 * result when the start is refused or fails. runStartup refuses a program started from a network
 * path and asks before going on with a version older than the last one recorded. It then finds the
 * database: it reads the stored location, creates a default database when the default path holds
 * nothing yet, or asks the user to point to a file. The database is opened, compacted when it is
 * local and worth it, upgraded, and its preferences are loaded. Any exception on that path
 * discards both and offers a restore.
 */
#include "shell/startup.h"

#include "common/filesystem.h"
#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "data/database.h"
#include "data/default_database.h"
#include "data/upgrade.h"
#include "documents/default_templates.h"

#include <QFileInfo>

namespace morlenta::shell {

StartupResult::StartupResult() = default;
StartupResult::StartupResult(StartupResult &&) noexcept = default;
StartupResult &StartupResult::operator=(StartupResult &&) noexcept = default;
StartupResult::~StartupResult()
{
    prefs.reset(); // it refers to the database
}

namespace {

const QString kNetworkStart = QStringLiteral(
    "Не можете да стартирате тази програма през мрежата!\n\nЗа да я стартирате, трябва да бъде "
    "инсталирана локално на Вашия\nкомпютър, а после в меню \"Система -> Настройки\" можете да "
    "укажете\nпрограмата да използва база данни в мрежата");
const QString kOlderVersion =
    QStringLiteral("В момента стартирате по-стара версия на програмата\nв "
                   "сравнение с последното стартиране.\n\nЖелаете ли да продължите?");
const QString kNotFound = QStringLiteral("Не е намерена базата данни!\n\nЖелаете ли да я потърсите ръчно?");
const QString kOpenFailed = QStringLiteral("Грешка при отварянето на базата данни!");
const QString kRestoreQuestion = QStringLiteral("Желаете ли да възстановите архив?");
const QString kCompacting = QStringLiteral("Уплътняване на базата данни, моля изчакайте ...");

// Compares absolute paths, so a relative stored location still matches the absolute default path;
// links are not resolved, so two routes to one file count as different.
bool sameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

// runStartup both stores and compares this exact text, so changing the format makes the next start
// rewrite the setting once.
QString versionText(double version)
{
    return amountText(version).trimmed();
}

QString mainCaption(double version)
{
    return QStringLiteral("Morlenta - версия ") + versionText(version);
}

StartupResult runStartup(Prompt &prompt, LocalSettings &settings, const StartupOptions &o)
{
    // Both helpers do nothing when their callback is unset, so a caller without a splash screen or
    // progress bar leaves them empty.
    auto step = [&] {
        if (o.advance)
            o.advance();
    };
    auto splash = [&](bool visible) {
        if (o.showSplash)
            o.showSplash(visible);
    };
    // The options can replace the network test; it is used for the program folder and again for a
    // file database before compaction.
    const auto onNetwork = o.onNetwork ? o.onNetwork : &isOnNetworkFileSystem;

    if (onNetwork(o.programDir)) {
        splash(false);
        prompt.error(kNetworkStart);
        // An empty StartupResult tells the caller not to go on.
        return {};
    }
    step();

    // A "Version" that is not a number counts as none.
    const std::optional<double> last = settings.number(QLatin1String(Local::Version));
    // Both versions are rounded as money before comparing, so tiny floating differences in the
    // stored number do not count as older; only a larger recorded version asks the question.
    if (last && Money::rounded(*last) > Money::rounded(o.version)) {
        splash(false);
        const bool go = prompt.ask(Prompt::warningCaption(), kOlderVersion, PromptIcon::Question,
                                   PromptButtons::YesNo) == PromptAnswer::Yes;
        // The splash returns only after the answer, so the question is never covered by it.
        splash(true);
        if (!go)
            return {};
    }
    // Written only when it changes: every write of the settings file waits for the disk.
    if (settings.text(QLatin1String(Local::Version)) != versionText(o.version))
        settings.setValue(QLatin1String(Local::Version), versionText(o.version));
    step();

    // A blank location is replaced by the default path before the loop, so the loop always starts
    // from a non-empty location.
    if (settings.text(QLatin1String(Local::BaseFile)).trimmed().isEmpty())
        settings.setValue(QLatin1String(Local::BaseFile), o.defaultDatabasePath);
    StartupResult result;
    QString location;
    // Repeats until the stored location is a server location or an existing file; each chosen file
    // is saved first and checked again on the next turn, so a choice that is not a file asks
    // again.
    for (;;) {
        location = settings.text(QLatin1String(Local::BaseFile)).trimmed();
        if (data::Database::isServerLocation(location) || QFileInfo(location).isFile())
            break;
        // Only a default path that does not exist at all is created; a default path that exists
        // but is not a file, such as a folder, goes to the question.
        if (sameFile(location, o.defaultDatabasePath) && !QFileInfo::exists(location)) {
            // A new shop: nothing at the default place yet, so make its database there.
            try {
                result.db = data::createDefaultDatabase(location);
                result.createdNewDatabase = true;
                documents::installDefaultTemplates(QFileInfo(location).absolutePath());
                break;
            } catch (const data::DbError &) {
                // Fall through to the question: the user can point to another file.
            }
        }
        splash(false);
        const bool search = prompt.ask(Prompt::errorCaption(), kNotFound, PromptIcon::Question,
                                       PromptButtons::YesNo) == PromptAnswer::Yes;
        if (!search)
            return {};
        // With no file chooser in the options, or a cancelled choice, the start ends.
        const QString chosen = o.chooseDatabaseFile ? o.chooseDatabaseFile() : QString();
        if (chosen.isEmpty())
            return {};
        settings.setValue(QLatin1String(Local::BaseFile), chosen);
        splash(true);
    }
    step();

    try {
        // A database just created in the loop is already open, so opening and compaction are
        // skipped.
        if (!result.db) {
            const bool server = data::Database::isServerLocation(location);
            result.db = data::Database::open(location);
            // Only a local file is compacted; a server database or a file on a network share is
            // used as it is.
            if (!server && !onNetwork(location)) {
                try {
                    if (result.db->worthCompacting()) {
                        WaitMessage wait(prompt, kCompacting);
                        result.db->compact();
                    }
                } catch (const data::DbError &) {
                    // Compaction is housekeeping; the file is used as it is.
                }
            }
        }
        step();
        // The upgrade runs before Preferences is built on the database.
        data::upgradeDatabase(*result.db, prompt);
        step();
        result.prefs = std::make_unique<Preferences>(*result.db);
        result.prefs->loadAtStart(o.today);
        step();
    } catch (const std::exception &) {
        // Preferences go before the database they refer to; any std::exception from opening,
        // upgrading or loading lands here.
        result.prefs.reset();
        result.db.reset();
        splash(false);
        prompt.error(kOpenFailed);
        // The restore callback runs only on a Yes and only when one was given; the start returns
        // empty either way.
        if (prompt.ask(QStringLiteral("Възстановяване"), kRestoreQuestion, PromptIcon::Question,
                       PromptButtons::YesNo) == PromptAnswer::Yes &&
            o.startupRestore)
            o.startupRestore();
        return {};
    }
    return result;
}

} // namespace morlenta::shell
