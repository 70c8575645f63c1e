#include "common/local_settings.h"
#include "data/database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace morlenta;

TEST(Secrets, TheSettingsFileIsTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("computer.ini"));
    {
        LocalSettings s(path);
        s.setValue(QStringLiteral("BaseFile"), QStringLiteral("postgresql://shop:secret@server/morlenta"));
        EXPECT_EQ(QFile::permissions(path) & 0x0077, QFileDevice::Permissions()) << "group or others can read it";
        // A later write replaces the file and keeps it closed.
        s.setValue(QStringLiteral("User"), QStringLiteral("Administrator"));
        s.remove(QStringLiteral("User"));
    }
    const QFileDevice::Permissions p = QFile::permissions(path);
    EXPECT_TRUE(p & QFileDevice::ReadOwner);
    EXPECT_EQ(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(Secrets, AServerPasswordIsNeverInAMessage)
{
    for (const char *url : {"postgresql://shop:secret@/morlenta", "postgresql://shop:secret@127.0.0.1:1/morlenta"}) {
        try {
            data::Database::open(QLatin1String(url));
            ADD_FAILURE() << url << " opened";
        } catch (const data::DbError &e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("shop"))) << e.message().toStdString();
        }
    }
}
