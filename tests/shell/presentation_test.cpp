#include "platform/pdf_text.h"
#include "shell/presentation.h"
#include "shell/tsr_main.h"
#include "support/session_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace morlenta;
using morlenta::test::SessionTest;

namespace {

// Points the user's cache folder at a temporary one for the test's length.
class CacheFolder {
public:
    CacheFolder() : old_(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", dir_.path().toUtf8()); }
    ~CacheFolder()
    {
        if (old_.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", old_);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

} // namespace

using PresentationTest = SessionTest;

// The help menu's presentation: a real PDF of the shipped introduction, handed to the desktop.
TEST_P(PresentationTest, TheCommandWritesTheIntroductionAndAsksTheDesktopToOpenIt)
{
    CacheFolder cache;
    shell::TsrMain main(session, 3.8);
    QList<QUrl> opened;
    main.openDocument = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem4Click")));
    ASSERT_EQ(opened.size(), 1);
    const QString path = opened[0].toLocalFile();
    EXPECT_TRUE(path.startsWith(cache.path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    const QStringList pages = morlenta::test::pdfPages(path);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Морлента")));
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("Пътят на една поръчка")));
    EXPECT_TRUE(prompt.texts().isEmpty());

    // No viewer on the desktop: the clerk is told where the file is.
    main.openDocument = [](const QUrl &) { return false; };
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem4Click")));
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.texts()[0].contains(path));
}

TEST(Presentation, AFolderThatCannotBeWrittenIsReported)
{
    EXPECT_FALSE(shell::writePresentationPdf(QStringLiteral("/proc/morlenta/presentation.pdf")));
}

MORLENTA_ON_BOTH_ENGINES(PresentationTest);
