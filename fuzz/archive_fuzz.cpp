// The archive reader on any file: listed, checked (the database inside
// opened and checked) and unpacked without a fault, and nothing is written
// outside the folder it is unpacked into.

#include "fuzz_check.h"
#include "maintenance/archive.h"
#include "maintenance/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace morlenta;
    static QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("in.srz"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzz::fail("cannot write the archive");
        f.write(fuzz::bytes(data, size));
    }
    QList<maintenance::ArchiveEntry> entries;
    QString title, error;
    const bool readable = maintenance::readArchive(archive, &entries, &title, &error);
    MORLENTA_FUZZ_EXPECT(readable || !error.isEmpty());
    if (!readable)
        return 0;

    QString why;
    if (!maintenance::checkArchive(archive, &why))
        MORLENTA_FUZZ_EXPECT(!why.isEmpty());

    QTemporaryDir outer;
    const QString folder = outer.filePath(QStringLiteral("unpacked"));
    QDir().mkpath(folder);
    (void)maintenance::unpackAll(archive, folder, &why);
    // Stored folders are ignored: nothing lands beside the folder or below it.
    const QStringList beside =
        QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    MORLENTA_FUZZ_EXPECT(beside == QStringList{QStringLiteral("unpacked")});
    MORLENTA_FUZZ_EXPECT(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    return 0;
}
