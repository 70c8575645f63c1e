/*
 * Packs the database and whichever known template files exist into one archive, checks archives,
 * and restores them over a local SQLite file or a server database. makeArchive() snapshots the
 * database into a temporary folder and packs it with the templates found. makeAutoArchive() and
 * archiveBeforeChange() wrap it with a fixed name and a saved previous copy, or with a message for
 * the user. restoreArchive() verifies the unpacked database with usableDatabase() before touching
 * anything and keeps a copy of what it replaces. It then swaps the database in, and only then
 * restores the templates. Failures come back as ArchiveOutcome values or error strings, with
 * DbError caught around the database work.
 */
#include "maintenance/archive.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/snapshot.h"
#include "field/ready_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace morlenta::maintenance {

namespace {

ArchiveOutcome failed(const QString &detail)
{
    ArchiveOutcome o;
    o.kind = ArchiveOutcome::Failed;
    o.detail = detail;
    return o;
}

ArchiveOutcome inUse()
{
    ArchiveOutcome o;
    o.kind = ArchiveOutcome::InUse;
    return o;
}

// Opens the database file of an archive and makes sure it is one of ours.
bool usableDatabase(const QString &path, QString *error)
{
    // Any DbError while opening or checking becomes the error text and a false result.
    try {
        auto db = data::Database::openSqlite(path);
        if (!data::integrityOk(*db)) {
            *error = QStringLiteral("Базата данни в архива е повредена.");
            return false;
        }
        const QStringList tables = db->tables();
        // Only tables not marked createdAtStart must be present, and the name match ignores case.
        for (const data::TableDef &t : data::schemaTables()) {
            // Tables a later version added are created by the upgrade at start.
            if (!t.createdAtStart && !tables.contains(QString::fromLatin1(t.name), Qt::CaseInsensitive)) {
                *error = QStringLiteral("Архивът не е на тази програма: липсва таблицата %1.")
                             .arg(QString::fromLatin1(t.name));
                return false;
            }
        }
        return true;
    } catch (const data::DbError &e) {
        *error = e.message();
        return false;
    }
}

// The database entry of an archive: its one ".sv" file.
QString databaseEntry(const QList<ArchiveEntry> &entries)
{
    // The first entry ending in ".sv", in any case, wins. Callers treat an empty result as an
    // archive without a database.
    for (const ArchiveEntry &e : entries)
        if (e.name.endsWith(QLatin1String(".sv"), Qt::CaseInsensitive))
            return e.name;
    return {};
}

bool renameOver(const QString &from, const QString &to)
{
    // std::rename is used because QFile::rename refuses an existing target. Whether the target is
    // replaced then follows the platform's rename.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString stamp(const QDateTime &now)
{
    // The stamp has one-second resolution, so two uses within the same second collide. That is why
    // the callers below append -2, -3 and so on until a name is free.
    return now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

// Puts the templates of the archive into `folder`, each replaced in one step.
bool restoreTemplates(const QString &archivePath, const QList<ArchiveEntry> &entries, const QString &folder,
                      QString *error)
{
    const QStringList known = templateFileNames();
    for (const ArchiveEntry &e : entries) {
        // Entries that are not known templates are skipped, so the database entry and any unknown
        // file never reach the folder.
        if (!known.contains(e.name, Qt::CaseInsensitive))
            continue;
        const QString target = QDir(folder).filePath(e.name);
        const QString temp = target + QStringLiteral(".restore");
        // Each template is unpacked to "<name>.restore" and then renamed over the old one. On
        // failure the temporary file is removed and the loop stops. Templates already replaced
        // stay replaced.
        if (!extractEntry(archivePath, e.name, temp, error) || !renameOver(temp, target)) {
            QFile::remove(temp);
            return false;
        }
    }
    return true;
}

} // namespace

QString archiveTitle()
{
    return QStringLiteral("Service bases");
}

QStringList templateFileNames()
{
    return {QStringLiteral("protocol.rtf"),     QStringLiteral("protocol.txt"),
            QStringLiteral("conditioners.rtf"), QStringLiteral("conditioners.txt"),
            QStringLiteral("change_sn.rtf"),    QStringLiteral("change_sn.txt"),
            QStringLiteral("serv_order.rtf"),   QStringLiteral("serv_order.txt"),
            QStringLiteral("ready_card.rtf"),   QStringLiteral("ready_card.txt"),
            field::clientListFileName()};
}

QString autoArchiveFileName()
{
    return QStringLiteral("AutoArchive.srz");
}

QString autoArchiveBackupFileName()
{
    return QStringLiteral("backup of AutoArchive.srz");
}

QString archiveExtension()
{
    return QStringLiteral(".srz");
}

QString proposedArchiveName(const QDate &today)
{
    return today.toString(QStringLiteral("yyyy-MM-dd"));
}

QStringList existingTemplates(const QString &folder)
{
    QStringList out;
    for (const QString &name : templateFileNames())
        if (QFileInfo(QDir(folder).filePath(name)).isFile())
            out << name;
    return out;
}

QString databaseEntryName(const data::Database &db)
{
    // Only a SQLite file whose name ends in ".sv" keeps its name. A server database or any other
    // name goes in as "Morlenta.sv", which databaseEntry() later finds by its extension.
    if (db.engine() == data::Engine::Sqlite) {
        const QString name = QFileInfo(db.location()).fileName();
        if (name.endsWith(QLatin1String(".sv"), Qt::CaseInsensitive))
            return name;
    }
    return QStringLiteral("Morlenta.sv");
}

ArchiveOutcome makeArchive(data::Database &db, const QString &templatesFolder, const QString &archivePath,
                           const PackProgress &progress)
{
    // The temporary folder and the snapshot in it are removed when the function returns, after
    // packing.
    QTemporaryDir work;
    if (!work.isValid())
        return failed(QStringLiteral("Няма място за временни файлове."));
    const QString entry = databaseEntryName(db);
    const QString snapshot = work.filePath(entry);
    try {
        data::snapshotDatabase(db, snapshot);
    } catch (const data::DbError &e) {
        return failed(e.message());
    }
    // The database snapshot comes first, followed by only those templates that exist in the
    // folder.
    QList<ArchiveFile> files{{snapshot, entry}};
    for (const QString &name : existingTemplates(templatesFolder))
        files.append({QDir(templatesFolder).filePath(name), name});
    const PackResult packed = packFiles(archivePath, files, archiveTitle(), progress);
    if (!packed.ok)
        return failed(packed.error);
    ArchiveOutcome o;
    o.kind = ArchiveOutcome::Ok;
    // The compression percentage is passed on only on success.
    o.compressionPercent = packed.compressionPercent;
    return o;
}

QString archiveBeforeChange(data::Database &db, const QString &templatesFolder, const QString &archivePath,
                            const QString &notDone)
{
    // An empty string means the archive was made. Otherwise the message names the path, the
    // caller's notDone text and any detail.
    QDir().mkpath(QFileInfo(archivePath).absolutePath());
    const ArchiveOutcome archive = makeArchive(db, templatesFolder, archivePath);
    if (archive.ok())
        return {};
    QString message = QStringLiteral("Архивът на базата данни не можа да бъде направен в\n") +
                      QDir::toNativeSeparators(archivePath) + QStringLiteral("\n\n") + notDone;
    if (!archive.detail.isEmpty())
        message += QStringLiteral("\n\n") + archive.detail;
    return message;
}

ArchiveOutcome makeAutoArchive(data::Database &db, const QString &templatesFolder, const QString &archiveDir,
                               const PackProgress &progress)
{
    if (!QDir().mkpath(archiveDir))
        return failed(QStringLiteral("Папката %1 не може да бъде създадена.").arg(archiveDir));
    const QString target = QDir(archiveDir).filePath(autoArchiveFileName());
    // The previous auto archive is first copied aside as the backup. The old backup is removed
    // because QFile::copy does not overwrite, and a failed copy stops the run before a new archive
    // is made.
    if (QFileInfo::exists(target)) {
        const QString backup = QDir(archiveDir).filePath(autoArchiveBackupFileName());
        QFile::remove(backup);
        if (!QFile::copy(target, backup))
            return failed(QStringLiteral("Предишният архив не може да бъде запазен като %1.").arg(backup));
    }
    return makeArchive(db, templatesFolder, target, progress);
}

bool checkArchive(const QString &archivePath, QString *error)
{
    QString why;
    QList<ArchiveEntry> entries;
    // Only the entry list is needed here; the second output is not requested.
    if (!readArchive(archivePath, &entries, nullptr, &why)) {
        if (error)
            *error = why;
        return false;
    }
    const QString entry = databaseEntry(entries);
    if (entry.isEmpty()) {
        if (error)
            *error = QStringLiteral("В архива няма база данни.");
        return false;
    }
    // Only the database entry is unpacked, into a temporary folder, and opened there. Nothing
    // outside that folder is touched.
    QTemporaryDir work;
    const QString path = work.filePath(entry);
    const bool ok = extractEntry(archivePath, entry, path, &why) && usableDatabase(path, &why);
    if (!ok && error)
        *error = why;
    return ok;
}

ArchiveOutcome restoreArchive(const QString &archivePath, const QString &location,
                              const QString &templatesFolder, const QDateTime &now)
{
    QString why;
    QList<ArchiveEntry> entries;
    if (!readArchive(archivePath, &entries, nullptr, &why))
        return failed(why);
    const QString entry = databaseEntry(entries);
    if (entry.isEmpty())
        return failed(QStringLiteral("В архива няма база данни."));
    // The templates folder also receives the kept server snapshot, so it is created before either
    // branch.
    QDir().mkpath(templatesFolder);

    // For a server, the archive is verified first. If other sessions are connected, InUse is
    // returned with nothing changed. Otherwise the current server data is snapshotted to a file
    // and every table is copied from the archive.
    if (data::Database::isServerLocation(location)) {
        QTemporaryDir work;
        const QString path = work.filePath(entry);
        if (!extractEntry(archivePath, entry, path, &why) || !usableDatabase(path, &why))
            return failed(why);
        try {
            auto server = data::Database::openPostgres(location);
            if (!server->aloneOnDatabase())
                return inUse();
            // What the server held is kept beside the templates before it is replaced.
            QString kept = QDir(templatesFolder)
                               .filePath(QStringLiteral("Morlenta-") + stamp(now) + QStringLiteral(".sv"));
            // An existing name gets a counter, for example Morlenta-<stamp>-2.sv, so no earlier
            // kept copy is overwritten.
            for (int n = 2; QFileInfo::exists(kept); ++n)
                kept = QDir(templatesFolder)
                           .filePath(QStringLiteral("Morlenta-%1-%2.sv").arg(stamp(now)).arg(n));
            data::snapshotDatabase(*server, kept);
            auto archived = data::Database::openSqlite(path);
            data::copyAllTables(*archived, *server);
        } catch (const data::DbError &e) {
            return failed(e.message());
        }
    } else {
        const QFileInfo target(location);
        const QString folder = target.absolutePath();
        if (!QDir().mkpath(folder))
            return failed(QStringLiteral("Папката %1 не може да бъде създадена.").arg(folder));
        // Unpacked beside the database, so that the replacement is one rename.
        const QString temp =
            QDir(folder).filePath(QStringLiteral(".restore-%1.sv").arg(QCoreApplication::applicationPid()));
        // An archive that fails verification leaves the current database untouched, and its
        // temporary file is removed.
        if (!extractEntry(archivePath, entry, temp, &why) || !usableDatabase(temp, &why)) {
            QFile::remove(temp);
            return failed(why);
        }
        if (target.exists()) {
            try {
                auto current = data::Database::openSqlite(location);
                if (!current->aloneOnDatabase()) {
                    QFile::remove(temp);
                    return inUse();
                }
            } catch (const data::DbError &) {
                // A current file that does not open is what the restore is for.
            }
            // The current file is copied to "<location>.<stamp>.bak", with a counter if that name
            // exists, before it is replaced.
            QString kept = location + QLatin1Char('.') + stamp(now) + QStringLiteral(".bak");
            for (int n = 2; QFileInfo::exists(kept); ++n)
                kept = location + QLatin1Char('.') + stamp(now) + QStringLiteral("-%1.bak").arg(n);
            if (!QFile::copy(location, kept)) {
                QFile::remove(temp);
                return failed(
                    QStringLiteral("Текущата база данни не може да бъде запазена като %1.").arg(kept));
            }
            // SQLite's rollback journal for the old file is removed so it cannot be applied to the
            // restored file.
            QFile::remove(location + QStringLiteral("-journal"));
        }
        // The temporary file was unpacked into the same folder, so this rename stays on one file
        // system.
        if (!renameOver(temp, location)) {
            QFile::remove(temp);
            return failed(QStringLiteral("Базата данни не може да бъде заменена."));
        }
    }
    // Templates are restored only after the database has been replaced. A template failure still
    // reports Failed, with the new database already in place.
    if (!restoreTemplates(archivePath, entries, templatesFolder, &why))
        return failed(why);
    ArchiveOutcome o;
    o.kind = ArchiveOutcome::Ok;
    return o;
}

} // namespace morlenta::maintenance
