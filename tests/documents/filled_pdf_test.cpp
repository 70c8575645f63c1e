/*
 * Fills shop RTF templates with placeholder values, prints them to PDF through DocumentPrinter,
 * and reads each page's text back with test::pdfPages to check what ends up on paper. The first
 * two tests go through fillTemplate, which gets a document kind and a folder and reports problems
 * to a FakePrompt; its texts are printed when a fill fails. The last two give readRtf hand-built
 * RTF directly and print it with an empty footer text. They check that odd or heavy input still
 * prints its text, and that page breaks neither drop a line nor repeat one.
 */
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "documents/rtf_reader.h"
#include "platform/pdf_text.h"
#include "platform/print_page.h"
#include "support/fake_prompt.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace morlenta;
using namespace morlenta::documents;
using morlenta::test::FakePrompt;

namespace {

// The fixture templates live under the folder the MORLENTA_FIXTURES macro names, and tests skip
// rather than fail when it is absent.
QString fixtures()
{
    return QStringLiteral(MORLENTA_FIXTURES) + QStringLiteral("/templates");
}

} // namespace

// A shop's own template, filled and printed: every placeholder replaced, also
// the split ones, and the footer on every page.
TEST(FilledTemplate, ServiceCardFromTheShopsTemplatePrintsWithItsFooter)
{
    if (!QFileInfo::exists(fixtures()))
        GTEST_SKIP() << "fixture folder missing";
    QTemporaryDir dir;
    // fillTemplate is given only a folder, so the Writer-made fixture is copied into a fresh
    // temporary one as serv_order.rtf and the fixture itself stays untouched.
    ASSERT_TRUE(QFile::copy(QDir(fixtures()).filePath(QStringLiteral("serv_order_writer.rtf")),
                            dir.filePath(QStringLiteral("serv_order.rtf"))));
    ServiceCardInput in;
    in.number = 1234;
    in.article = QStringLiteral("GSM");
    in.brand = QStringLiteral("Nokia");
    in.model = QStringLiteral("3310");
    in.clientName = QStringLiteral("Иван Петров");
    // A 60-character defect text made of one repeated letter.
    in.defect = QString(60, QChar(0x434));
    in.dateText = QStringLiteral("11.12.2026");
    in.placeText = QStringLiteral("В сервиза");
    const ShopData shop{
        QStringLiteral("Сервиз Експрес"), QStringLiteral("София"), QStringLiteral("02 123 456"), {}, {}};
    FakePrompt prompt;
    const Placeholders values = serviceCardValues(in, shop, false);
    // The last argument is the print footer, which comes back in d.footer for DocumentPrinter to
    // put at the foot of each page.
    FilledDocument d = fillTemplate(DocumentKind::ServiceCard, dir.path(), false, values, prompt,
                                    QStringLiteral("Отпечатано с Morlenta"));
    ASSERT_TRUE(d.ok) << prompt.texts().join(QLatin1Char(' ')).toStdString();
    const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
    DocumentPrinter printer(d.footer);
    printer.setPageLayout(rtfPageLayout(*d.doc)); // the template's A4 and margins
    ASSERT_TRUE(printer.writePdf(pdf, *d.doc));
    const QStringList pages = morlenta::test::pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    const QString all = pages.join(QLatin1Char('\n'));
    // Each filled value must be on paper, and article, brand and model must come out in that order
    // with single spaces between them.
    for (const QString &word : {QStringLiteral("Иван Петров"), QStringLiteral("1234"),
                                QStringLiteral("Сервиз Експрес"), QStringLiteral("GSM Nokia 3310")})
        EXPECT_TRUE(all.contains(word)) << word.toStdString();
    // No raw placeholder may survive, not even %clientname%, which this fixture splits between a
    // bold run and a plain run.
    EXPECT_FALSE(all.contains(QStringLiteral("%clientname%")));
    EXPECT_FALSE(all.contains(QStringLiteral("%nomer%")));
    for (const QString &page : pages)
        EXPECT_TRUE(page.contains(QStringLiteral("Отпечатано с Morlenta")));
}

namespace {

QString cyr(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 128 ? QString(c) : QStringLiteral("\\u%1?").arg(c.unicode());
    return out;
}

} // namespace

// Headers and footers of the shop's template: the first page's own, the page
// number and count of each page, the placeholders filled, the print footer
// still at the very foot.
TEST(FilledTemplate, HeadersAndFootersOnTheirPagesWithPageNumbers)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("protocol.rtf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // \titlepg gives the first page the \headerf header. The other pages get \header, with its
    // PAGE and NUMPAGES fields, and the \footer. The body is three "Лист N" paragraphs split by
    // \page, so there are exactly three pages.
    const QString rtf =
        QStringLiteral(
            "{\\rtf1\\ansi\\titlepg{\\header\\pard\\qr %1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} %2 "
            "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}{\\headerf\\pard %3\\par}"
            "{\\footer\\pard\\qc %4\\par}\\pard %5 1\\page %5 2\\page %5 3\\par}")
            .arg(cyr(QStringLiteral("$servicename$ — стр.")), cyr(QStringLiteral("от")),
                 cyr(QStringLiteral("Първа страница")), cyr(QStringLiteral("Протокол № $nomer$")),
                 cyr(QStringLiteral("Лист")));
    f.write(rtf.toLatin1());
    f.close();
    FakePrompt prompt;
    const Placeholders values{{QStringLiteral("$servicename$"), QStringLiteral("Сервиз Експрес")},
                              {QStringLiteral("$nomer$"), QStringLiteral("77")}};
    FilledDocument d = fillTemplate(DocumentKind::Protocol, dir.path(), false, values, prompt,
                                    QStringLiteral("Отпечатано с Morlenta"));
    ASSERT_TRUE(d.ok) << prompt.texts().join(QLatin1Char(' ')).toStdString();
    const QString pdf = dir.filePath(QStringLiteral("protocol.pdf"));
    ASSERT_TRUE(DocumentPrinter(d.footer).writePdf(pdf, *d.doc));
    const QStringList pages = morlenta::test::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Първа страница")));
    // The running header's "стр." must not appear on the first page, whose header is "Първа
    // страница" alone.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("стр.")));
    for (int p = 0; p < 3; ++p) {
        // Empty lines are dropped, so lines.last() is the last printed text on the page.
        const QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Лист %1").arg(p + 1)));
        // The first page has its own header and, without one of its own, no footer.
        EXPECT_EQ(pages[p].contains(QStringLiteral("Протокол № 77")), p > 0) << pages[p].toStdString();
        if (p > 0) {
            // The number and count come from the PAGE and NUMPAGES fields, and $servicename$ is
            // filled in the header too; page 2, for example, reads "Сервиз Експрес — стр. 2 от 3".
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Сервиз Експрес — стр. %1 от 3").arg(p + 1)))
                << pages[p].toStdString();
        }
        ASSERT_FALSE(lines.isEmpty());
        // The print footer must come after the template's own footer, on the page's last line.
        EXPECT_TRUE(lines.last().contains(QStringLiteral("Отпечатано с Morlenta"))) << "not at the foot";
    }
}

// Templates the reader cannot wholly follow print what they can.
TEST(FilledTemplate, UnusualTemplatesPrintWhatTheyCan)
{
    // A header of 300 lines, taller than a page, to see that the body still prints under it.
    QString tallHeader;
    for (int i = 0; i < 300; ++i)
        tallHeader += QStringLiteral("Header line %1\\par ").arg(i);
    // Tables nested forty deep, each level with its own text.
    QString deep = QStringLiteral("{\\rtf1\\trowd\\cellx8000\\pard\\intbl\\itap1 level1\\par");
    for (int d = 2; d <= 40; ++d)
        deep += QStringLiteral("\\pard\\intbl\\itap%1 level%1\\par").arg(d);
    // Closes levels 40 down to 2, each with a nested-row definition whose cell edge grows with
    // depth (1500 + 50 x 40 = 3500 twips at the deepest), and then ends the outer row.
    for (int d = 40; d >= 2; --d)
        deep += QStringLiteral("\\pard\\intbl\\itap%1 end%1\\nestcell{\\*\\nesttableprops\\trowd\\cellx%2"
                               "\\nestrow}{\\nonesttables\\par}")
                    .arg(d)
                    .arg(1500 + 50 * d);
    deep += QStringLiteral("\\pard\\intbl\\itap1 end1\\cell\\row\\pard tail\\par}");
    const struct {
        QString rtf;
        // Compared after simplified() on both sides, so "before  after", with the two dropped
        // pictures between the words, matches "before after" in the printed text.
        const char *shown;
        // For the row of exact height, written as a negative \trrh, "end" lies below the row's cut
        // and must not print, while the "tail" after the table must.
        const char *hidden;
    } cases[] = {
        {QStringLiteral("{\\rtf1{\\*\\mystery secret}{\\unknownword shown}\\par}"), "shown", "secret"},
        {QStringLiteral(
             "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt the link}}\\par}"),
         "see the link", "HYPERLINK"},
        {QStringLiteral("{\\rtf1 before {\\pict\\emfblip 0102}{\\pict\\pngblip 00ff00}{\\*\\shppict{\\pict"
                        "\\jpegblip zz}} after\\par}"),
         "before  after", nullptr},
        {QStringLiteral(
             "{\\rtf1\\trowd\\cellx5000\\pard\\intbl outer{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}"
             "\\itap2 middle\\nestcell\\itap3 inner\\nestcell{\\*\\nesttableprops\\nestrow}\\cell\\row"
             "\\pard tail\\par}"),
         "tail", nullptr},
        {QStringLiteral("{\\rtf1{\\header\\pard %1}\\pard body text\\par}").arg(tallHeader), "body text",
         nullptr},
        {deep, "level40", nullptr},
        // A row of exact height too short for the table nested in it.
        {QStringLiteral("{\\rtf1\\trowd\\trrh-300\\cellx5000\\pard\\intbl\\itap1 top\\par"
                        "\\pard\\intbl\\itap2 a\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
                        "\\pard\\intbl\\itap2 b\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
                        "\\pard\\intbl\\itap1 end\\cell\\row\\pard tail\\par}"),
         "tail", "end"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        QTextDocument doc;
        // read.ok must hold in every case, since these templates are unusual but not damaged.
        const RtfResult read = readRtf(c.rtf.toLatin1(), &doc);
        ASSERT_TRUE(read.ok) << c.rtf.toStdString();
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        // An empty footer text, so the printed pages hold only the document's own text.
        ASSERT_TRUE(DocumentPrinter(QString()).writePdf(pdf, doc)) << c.rtf.left(60).toStdString();
        const QString text = morlenta::test::pdfPages(pdf).join(QLatin1Char('\n')).simplified();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.shown).simplified())) << text.left(300).toStdString();
        if (c.hidden) {
            EXPECT_FALSE(text.contains(QString::fromLatin1(c.hidden)));
        }
    }
}

// Lines near the foot of a page, in paragraphs and in table rows, whatever
// the fonts' leading: each printed on one page only, none lost.
TEST(FilledTemplate, NoLineIsPrintedOnTwoPages)
{
    QTemporaryDir dir;
    // Two layouts (paragraphs and one-cell table rows), two fonts with different leading, and \sb
    // from 0 to 240 twips in steps of 20 make 2 x 2 x 13 = 52 documents of 90 lines each. The page
    // ends therefore fall at many points within a line.
    for (const bool rows : {false, true}) {
        for (const char *font : {"Carlito", "Liberation Serif"}) {
            for (int before = 0; before <= 240; before += 20) {
                QString rtf =
                    QStringLiteral("{\\rtf1{\\fonttbl{\\f0 %1;}}\\f0\\fs22 ").arg(QString::fromLatin1(font));
                for (int i = 0; i < 90; ++i) {
                    // In the table form, the row's \trrh minimum height equals the paragraph's
                    // \sb; both are in twips.
                    rtf += rows ? QStringLiteral(
                                      "\\trowd\\trrh%1\\cellx5000\\pard\\intbl\\sb%1 Line%2\\cell\\row ")
                                      .arg(before)
                                      .arg(i)
                                : QStringLiteral("\\pard\\sb%1 Line%2\\par ").arg(before).arg(i);
                }
                rtf += QLatin1Char('}');
                QTextDocument doc;
                ASSERT_TRUE(readRtf(rtf.toLatin1(), &doc).ok);
                const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
                ASSERT_TRUE(DocumentPrinter(QString()).writePdf(pdf, doc));
                // A line printed at the foot of one page and again at the top of the next would be
                // counted twice; a lost line would be counted zero times.
                const QString text = morlenta::test::pdfPages(pdf).join(QLatin1Char(' '));
                for (int i = 0; i < 90; ++i) {
                    // \b keeps Line1 from matching inside Line10 to Line19, and each line must be
                    // found exactly once.
                    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bLine%1\\b").arg(i))), 1)
                        << font << (rows ? " rows" : " paragraphs") << " \\sb" << before << " Line" << i;
                }
            }
        }
    }
}
