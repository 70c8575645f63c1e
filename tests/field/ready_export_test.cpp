/*
 * Tests field::runExport and the helpers that write ready, unpaid orders as XML or HTML lists,
 * either for all orders or per client. SetUp stores four orders, of which only 1 and 2 are ready
 * and unpaid. Order 1 gets a client and model full of quotes, angle brackets and ampersands. The
 * first test reads the XML back with QXmlStreamReader and the HTML with Python's html5lib in
 * strict mode, to show those values come back unchanged. Other tests cover replacing a file whole,
 * problem reports for bad paths, the saved per-client list merged with the firms table, and how
 * file names map to formats.
 */
#include "field/ready_export.h"

#include "field_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>

using namespace morlenta;
using namespace morlenta::field;
using morlenta::test::FieldTest;

namespace {

// Both strings hold characters that XML and HTML read as markup; the tests compare them after a
// round trip through each format.
const QString kHostileClient = QStringLiteral("\"Б&Г\" <ООД> 'Север'");
const QString kHostileModel = QStringLiteral("<script>alert('х')</script> & \"Ц\"");

class ReadyExportTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        // If the base SetUp skipped the test, no rows are written.
        if (IsSkipped())
            return;
        // Order 1 is ready and unpaid with a sum of 12.5; its model is replaced below with the
        // hostile text.
        order(1, kHostileClient, true, false, 12.5);
        db().execute(QStringLiteral("update porychka set model = ? where idPor = 1"), {kHostileModel});
        order(2, QStringLiteral("Иван"), true, false, 30);
        order(3, kHostileClient, true, true, 40);           // paid: not listed
        order(4, QStringLiteral("Иван"), false, false, 50); // not ready: not listed
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty bytes, so the comparisons fail instead of
        // the read.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The rows of an XML list, read back by a real parser.
QList<QStringList> parseXml(const QByteArray &bytes, QString *error)
{
    QList<QStringList> rows;
    QXmlStreamReader r(bytes);
    // The root orders is entered rather than skipped. Each order's child elements become one row
    // of their texts in document order. Any other element is skipped with its children.
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("orders"))
            continue;
        if (r.name() == QLatin1String("order")) {
            QStringList row;
            while (r.readNextStartElement())
                row << r.readElementText();
            rows << row;
        } else {
            r.skipCurrentElement();
        }
    }
    // Only the parser's error is reported; rows read before it are still returned.
    if (r.hasError())
        *error = r.errorString();
    return rows;
}

TEST_P(ReadyExportTest, HostileNamesComeBackExactlyFromTheXmlAndTheHtml)
{
    const QString xmlPath = tempPath(QStringLiteral("all.xml"));
    const QString htmlPath = tempPath(QStringLiteral("Иван.HTML"));
    ExportSettings s;
    s.clients = true;
    // The hostile client goes to XML and Иван to HTML, both switched on. The format follows the
    // extension, whatever its case.
    const QList<ClientExport> clients{{kHostileClient, xmlPath, true},
                                      {QStringLiteral("Иван"), htmlPath, true}};
    const ExportReport report = runExport(db(), s, clients);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join(QLatin1Char('\n')).toStdString();
    // One file per client entry.
    EXPECT_EQ(report.written, 2);

    QString error;
    const QList<QStringList> rows = parseXml(read(xmlPath), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Only order 1 is listed for the hostile client, because order 3 is paid.
    ASSERT_EQ(rows.size(), 1);
    // Fields in order: number, kind, make, model, serial, the sum with two decimals (12.5 becomes
    // 12.50), and the ready date as dd.MM.yyyy.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("Касов апарат"),
                                    QStringLiteral("Датекс"), kHostileModel, QStringLiteral("DT-1"),
                                    QStringLiteral("12.50"), QStringLiteral("01.12.2026")}));

    // The HTML of the hostile firm, through a strict HTML5 parser: one table,
    // its cells exactly the stored values, no element smuggled in.
    const QString hostileHtml = tempPath(QStringLiteral("hostile.html"));
    {
        QFile f(hostileHtml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The test writes this file itself from readyOrders and ordersHtml, with a title that also
        // carries the hostile name.
        f.write(ordersHtml(readyOrders(db(), kHostileClient),
                           QStringLiteral("Готови поръчки на ") + kHostileClient));
    }
    // The script fails on any strict parse error or on any script element. Otherwise it prints the
    // title and one tab-joined line of cell texts per body row.
    QProcess py;
    // The system's interpreter, where the distribution's html5lib is.
    py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, html5lib\n"
                             "p = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)\n"
                             "d = p.parse(open(sys.argv[1], 'rb'), transport_encoding='utf-8')\n"
                             "assert not d.findall('.//script'), 'script element'\n"
                             "print(d.find('.//title').text)\n"
                             "for tr in d.findall('.//tbody/tr'):\n"
                             "    print('\\t'.join(td.text or '' for td in tr.findall('td')))\n"),
              hostileHtml});
    // A parser still running after 30 seconds fails the test.
    ASSERT_TRUE(py.waitForFinished(30000));
    // Without html5lib the test is skipped, not failed; any other non-zero exit fails on the next
    // assertion.
    if (py.exitCode() != 0 && py.readAllStandardError().contains("No module named 'html5lib'"))
        GTEST_SKIP() << "python3-html5lib is not installed";
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A title and a single row: the table holds only order 1.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Готови поръчки на ") + kHostileClient);
    // Cell index 3 is the model, as in the XML.
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).value(3), kHostileModel);
    // The file runExport wrote for Иван lists order 2.
    EXPECT_TRUE(read(htmlPath).contains("<td>2</td>"));
}

TEST_P(ReadyExportTest, AFileIsReplacedWholeOrLeftAsItWas)
{
    const QString path = tempPath(QStringLiteral("all.html"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old list");
    }
    ExportSettings s;
    s.all = true;
    s.allPath = path;
    // The old content is replaced by a list that holds order 2.
    EXPECT_EQ(runExport(db(), s, {}).written, 1);
    EXPECT_TRUE(read(path).contains("<td>2</td>"));
    // Only all.html is left in the folder, hidden files included, so no temporary or backup file
    // remains beside it.
    EXPECT_EQ(
        QDir(tempPath(QString())).entryList({QStringLiteral("all.html*")}, QDir::Files | QDir::Hidden).size(),
        1);

    // Nothing ready and unpaid any more: the last list stays as it was.
    const QByteArray before = read(path);
    // With every order paid the list is empty, written is 0, and the file keeps its bytes.
    db().execute(QStringLiteral("update porychka set payed = ?"), {true});
    EXPECT_EQ(runExport(db(), s, {}).written, 0);
    EXPECT_EQ(read(path), before);

    // A folder that is not there, and a name the export cannot write: one line each, no file.
    s.allPath = tempPath(QStringLiteral("missing/all.html"));
    // A missing folder gives one problem line saying it does not exist.
    ExportReport report = runExport(db(), s, {});
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_TRUE(report.problems[0].contains(QStringLiteral("не съществува")))
        << report.problems[0].toStdString();
    s.all = false;
    s.clients = true;
    // A .txt name has no format, and folder x is missing: two problems, and no ivan.txt is
    // created.
    report = runExport(db(), s,
                       {{QStringLiteral("Иван"), tempPath(QStringLiteral("ivan.txt")), true},
                        {kHostileClient, tempPath(QStringLiteral("x/y.xml")), true}});
    EXPECT_EQ(report.problems.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("ivan.txt"))));
    // exportProblemsText puts the problems under a heading line.
    EXPECT_TRUE(exportProblemsText(report).startsWith(
        QStringLiteral("Експортът на готовите поръчки не е завършен:")));
}

TEST_P(ReadyExportTest, TheClientListFollowsTheFirmsAndSurvivesAReload)
{
    // The firms Алфа and Бета exist; Гама is only in the saved list.
    db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Алфа")}});
    db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Бета")}});
    const QString file = clientListFile(tempPath(QString()));
    QList<ClientExport> list{{QStringLiteral("Бета"), tempPath(QStringLiteral("beta.html")), true},
                             {QStringLiteral("Гама"), tempPath(QStringLiteral("gone/g.html")), true}};
    // The saved entries keep their order, including Гама, and Алфа is appended. An entry whose
    // folder is missing has export switched off.
    list = mergeFirms(db(), list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].exportOn);                     // its folder is there
    EXPECT_FALSE(list[1].exportOn);                    // its folder is gone
    EXPECT_EQ(list[2].client, QStringLiteral("Алфа")); // a firm added since: listed with export off
    EXPECT_FALSE(list[2].exportOn);
    EXPECT_TRUE(list[2].path.isEmpty());
    // A save and load keep the order, the paths and the switches.
    ASSERT_TRUE(saveClientList(file, list));
    const QList<ClientExport> back = loadClientList(file);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].path, list[0].path);
    EXPECT_TRUE(back[0].exportOn);
    EXPECT_EQ(back[2].client, QStringLiteral("Алфа"));
}

MORLENTA_ON_BOTH_ENGINES(ReadyExportTest);

TEST(ReadyExportNames, FormatsAndHtmlExtensions)
{
    // The format comes from the extension, whatever its case. withHtmlExtension replaces the last
    // extension, adds one where there is none, and keeps an existing .HTM as it is.
    EXPECT_EQ(formatOf(QStringLiteral("/w/a.XmL")), ExportFormat::Xml);
    EXPECT_EQ(formatOf(QStringLiteral("/w/a.Htm")), ExportFormat::Html);
    EXPECT_EQ(formatOf(QStringLiteral("/w/a.txt")), ExportFormat::None);
    const struct {
        const char *in, *out;
    } names[] = {{"/w/orders.txt", "/w/orders.html"},
                 {"/w/orders", "/w/orders.html"},
                 {"/w/orders.HTM", "/w/orders.HTM"},
                 {"/w/a.b.xml", "/w/a.b.html"}};
    for (const auto &n : names)
        EXPECT_EQ(withHtmlExtension(QString::fromUtf8(n.in)), QString::fromUtf8(n.out)) << n.in;
}

TEST(ReadyExportSettings, MissingValuesAreWrittenAndAGoneFolderIsCleared)
{
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath(QStringLiteral("m.conf")));
    // Loading from an empty file writes the missing values back, so the schedule key exists
    // afterwards. Both exports start off.
    ExportSettings s = loadExportSettings(settings);
    EXPECT_TRUE(settings.contains(QLatin1String(Local::ExportSchedule)));
    EXPECT_FALSE(s.all || s.clients);
    s.all = true;
    s.schedule = 1;
    s.allPath = dir.filePath(QStringLiteral("gone/all.html"));
    saveExportSettings(settings, s);
    // The flag and the schedule survive the round trip, but allPath is cleared because its folder
    // does not exist.
    s = loadExportSettings(settings);
    EXPECT_TRUE(s.all);
    EXPECT_EQ(s.schedule, 1);
    EXPECT_TRUE(s.allPath.isEmpty());
}

} // namespace
