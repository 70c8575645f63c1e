// The scanner used for real: a pseudo-terminal pair made by socat stands for
// the serial cable; what is written into one end arrives as a scan.

#include "common/local_settings.h"
#include "common/rights.h"
#include "common/session.h"
#include "platform/barcode_scanner.h"
#include "platform/data_grid.h"
#include "stock/tsr_parts.h"

#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "tests/stock/stock_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace morlenta;
using namespace morlenta::stock;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

namespace {

// Two linked pseudo-terminals: the program opens `port`, the test writes into `cable`.
class PtyPair {
public:
    // Returns false when socat is not on PATH, so the caller can skip. Link names carry the
    // process id and a per-process counter, e.g. scanner-4711-1 and cable-4711-1, so concurrent
    // test processes and successive pairs do not share a link.
    bool start(const QString &folder)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return false;
        const QString tag = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                            QString::number(++serial_);
        port = folder + QStringLiteral("/scanner-") + tag;
        cable = folder + QStringLiteral("/cable-") + tag;
        socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + port,
                                               QStringLiteral("pty,raw,echo=0,link=") + cable});
        // socat creates the links only after it starts, so the loop polls for both every 50 ms, up
        // to 100 times (5 s).
        if (!socat_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !(QFileInfo::exists(port) && QFileInfo::exists(cable)); ++i)
            QTest::qWait(50);
        return QFileInfo::exists(port) && QFileInfo::exists(cable);
    }
    // Stops socat so the links go away when the pair leaves scope, waiting up to 3 s.
    ~PtyPair()
    {
        socat_.terminate();
        socat_.waitForFinished(3000);
    }
    void write(const QByteArray &bytes)
    {
        // The cable end is opened for each write, unbuffered, so the bytes reach the port at once
        // and each write arrives as its own chunk.
        QFile f(cable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QString port, cable;

private:
    QProcess socat_;
    // Shared by every PtyPair in the process so that each tag is distinct.
    static inline int serial_ = 0;
};

class ScannerPtyTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
        session.rights = administratorRights();
        // lcd carries a 13-digit code and glass a 12-digit one; the scans select them by those
        // codes.
        const qint64 type = test::addType(db(), QStringLiteral("Дисплей"));
        const qint64 brand = test::addBrand(db(), QStringLiteral("Нокия"));
        lcd =
            test::addPart(db(), QStringLiteral("LCD 3310"), type, brand, QStringLiteral("4006381333931"), 2);
        glass = test::addPart(db(), QStringLiteral("Стъкло"), type, brand, QStringLiteral("590000000001"), 1);
        // Scanning is switched on, so the catalogue opens the port once its window becomes active.
        settings().setValue(QLatin1String(Local::UseBarcodeScanner), true);
    }
    // Returns the activation result instead of asserting, so each caller decides whether to stop.
    bool activate(QWidget &w)
    {
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    }

    FakePrompt prompt;
    Session session;
    qint64 lcd = 0, glass = 0;
};

} // namespace

TEST_P(ScannerPtyTest, CodesFromTheSerialLineSelectTheArticle)
{
    PtyPair pty;
    if (!pty.start(tempPath(QString())))
        GTEST_SKIP() << "socat is not installed";
    ScannerSettings line;
    line.port = pty.port;
    line.save(settings());
    BarcodeScanner scanner(settings());
    TsrParts w(session, &scanner);
    ASSERT_TRUE(activate(w));
    // The port opens after activation, hence the retrying check.
    QTRY_VERIFY(scanner.isOpen());

    pty.write("590000000001\r\n");
    QTRY_COMPARE(w.currentId(), glass);

    // The line end in a chunk of its own, and a 14-character code cut to 13.
    pty.write("4006381333931\r");
    // The pause lets the CR arrive alone before the LF, so the scanner has to hold the partial
    // code until the line end arrives.
    QTest::qWait(60);
    pty.write("\n");
    QTRY_COMPARE(w.currentId(), lcd);
    pty.write("590000000001\r\n");
    QTRY_COMPARE(w.currentId(), glass);
    // 14 digits: the last one is dropped and the first 13 match lcd.
    pty.write("40063813339319\r\n");
    QTRY_COMPARE(w.currentId(), lcd);

    // Garbage is ignored; 200 characters are one unknown code of 13.
    QStringList scanned;
    // Collects every emitted code, to show that garbage emits none.
    QObject::connect(&scanner, &BarcodeScanner::codeScanned, [&](const QString &c) { scanned << c; });
    // Non-text bytes followed by a line end produce no code and no prompt.
    pty.write(QByteArray("\xff\xfe\x01\x80", 4) + "\r\n");
    // The unknown code of thirteen nines raises this question. Yes opens the edit panel with that
    // barcode.
    prompt.expectQuestion(QStringLiteral("Този баркод не е намерен"), PromptAnswer::Yes);
    pty.write(QByteArray(200, '9') + "\r\n");
    QTRY_COMPARE(scanned, QStringList{QStringLiteral("9999999999999")});
    ASSERT_TRUE(w.editing());
    EXPECT_EQ(w.dbBarcode->text(), QStringLiteral("9999999999999"));
    // Across all the writes, only that one question was asked.
    EXPECT_EQ(prompt.records().size(), 1);

    // Open exactly while the window is active.
    w.hide();
    EXPECT_FALSE(scanner.isOpen());
}

TEST_P(ScannerPtyTest, APortThatCannotBeOpenedIsIgnoredInTheWindows)
{
    ScannerSettings line;
    // The port path names a file that is not there, so opening it fails.
    line.port = tempPath(QStringLiteral("no-such-port"));
    line.save(settings());
    BarcodeScanner scanner(settings());
    TsrParts w(session, &scanner);
    ASSERT_TRUE(activate(w));
    // The failure is silent inside the window: no prompt, and the catalogue still loads both
    // articles.
    EXPECT_FALSE(scanner.isOpen());
    EXPECT_TRUE(prompt.records().isEmpty());
    EXPECT_EQ(w.grid->rowCount(), 2);

    // The settings window's port setup says why.
    EXPECT_FALSE(scanner.openReporting(prompt));
    ASSERT_EQ(prompt.records().size(), 1);
    EXPECT_TRUE(prompt.records().last().text.startsWith(QStringLiteral("Портът \"") + line.port +
                                                        QStringLiteral("\" не съществува!")))
        << qPrintable(prompt.records().last().text);
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Съобщение"));
}

TEST_P(ScannerPtyTest, ScanningSwitchedOffLeavesThePortClosed)
{
    PtyPair pty;
    if (!pty.start(tempPath(QString())))
        GTEST_SKIP() << "socat is not installed";
    ScannerSettings line;
    line.port = pty.port;
    line.save(settings());
    // The port line is valid, but scanning is off, so activation has to leave the port closed.
    settings().setValue(QLatin1String(Local::UseBarcodeScanner), false);
    BarcodeScanner scanner(settings());
    TsrParts w(session, &scanner);
    ASSERT_TRUE(activate(w));
    // The short wait gives any queued open a chance to run before the check.
    QTest::qWait(50);
    EXPECT_FALSE(scanner.isOpen());
    EXPECT_TRUE(scanner.open()) << "the same line opens when asked";
}

// Instantiates the parameterized cases of this suite for every parameter the macro supplies.
MORLENTA_ON_BOTH_ENGINES(ScannerPtyTest);
