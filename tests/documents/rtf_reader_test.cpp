/*
 * Checks readRtf and readRtfFile, which parse RTF bytes into a QTextDocument and return an
 * RtfResult whose ok and error say whether the file was accepted. The tests read fixture templates
 * saved by word processors, and small hand-written strings. They then inspect the document with
 * the helpers below: its raw text, character and block formats, tables and the tables nested in
 * their cells, inline and floating pictures, and the page layout, page setup and header and footer
 * documents kept with it. A refused file must leave the document empty, and each read must replace
 * what an earlier read left, layout and headers included.
 */
#include "common/page_setup.h"
#include "documents/rtf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace morlenta;
using namespace morlenta::documents;

namespace {

// Ends in a slash so that a file name can be appended directly.
QString templatesDir()
{
    return QStringLiteral(MORLENTA_FIXTURES "/templates/");
}

// The text as stored: no-break spaces and line separators kept, paragraphs as '\n'.
QString rawText(const QTextDocument &doc)
{
    // toRawText keeps the no-break spaces and U+2028 line separators that toPlainText would turn
    // into spaces and newlines. Only U+2029 paragraph separators become '\n', so "\~" and "\line"
    // can be told apart from a space and a paragraph break.
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

int countOf(const QTextDocument &doc, const QString &needle)
{
    // Each search starts where the last match ended, so matches never overlap, and the count is 0
    // when the text is absent.
    int n = 0;
    for (QTextCursor c = doc.find(needle); !c.isNull(); c = doc.find(needle, c))
        ++n;
    return n;
}

// The format of the last character of the first occurrence of `text`.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text)
{
    // EXPECT rather than ASSERT, so a missing text records a failure and the caller goes on with
    // the null cursor's format.
    const QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    return c.charFormat();
}

QTextBlock blockWith(const QTextDocument &doc, const QString &text)
{
    const QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    // The block that holds the end of the first match.
    return c.block();
}

QList<QTextImageFormat> images(const QTextDocument &doc)
{
    // Only images set inline in block fragments are collected; floating pictures are read through
    // floatingPictures instead.
    QList<QTextImageFormat> found;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                found.append(it.fragment().charFormat().toImageFormat());
        }
    }
    return found;
}

QTextTable *firstTable(const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Returns the table of the earliest block that lies in any table; in these tests that
        // block is text of the outermost table.
        if (QTextTable *t = QTextCursor(b).currentTable())
            return t;
    }
    return nullptr;
}

QString cellText(QTextTable *t, int row, int col)
{
    const QTextTableCell cell = t->cellAt(row, col);
    // Selecting from the cell's first position to its last gives its whole text, and selectedText
    // marks paragraph breaks inside it with U+2029.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

QByteArray pngHex(int w, int h, const char *format = "PNG")
{
    // A solid blue image of w x h pixels, saved in the given format ("PNG" by default, "JPG" for a
    // JPEG) and hex-encoded, as \pict data is written in RTF.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toHex();
}

class RtfTemplate : public ::testing::Test {
protected:
    // GTEST_SKIP and ASSERT here leave only this helper, so each test checks IsSkipped() and
    // HasFatalFailure() after load before it uses doc.
    void load(const char *name)
    {
        const QString path = templatesDir() + QString::fromUtf8(name);
        if (!QFileInfo::exists(path))
            GTEST_SKIP() << "fixture folder missing: " << templatesDir().toStdString();
        const RtfResult r = readRtfFile(path, &doc);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        text = doc.toPlainText();
    }
    QTextDocument doc;
    QString text;
};

} // namespace

TEST_F(RtfTemplate, ServiceOrderFromWriter)
{
    load("serv_order_writer.rtf");
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const char *words :
         {"СЕРВИЗНА КАРТА № %nomer% от %date%", "%serviceaddress%, тел. %servicephone%", "Адрес, телефон",
          "Гаранция / място", "%warranty% — %place%", "Допълнителна информация: %moreinfo%",
          "Поръчка № %nomer% (копие за клиента; № %nomer%)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    EXPECT_FALSE(text.contains(QLatin1Char('?'))) << "a \\u fallback was shown";
    EXPECT_EQ(countOf(doc, QStringLiteral("%nomer%")), 3);

    // The placeholder split between a bold and a plain run is one string of one block.
    const QTextCursor client = doc.find(QStringLiteral("%clientname%"));
    ASSERT_FALSE(client.isNull());
    QTextCursor first(client.block());
    // A cursor with a selection reports the format of its last character, so a cursor one past the
    // match's start is needed to get the first character's format, which is bold.
    first.setPosition(client.selectionStart() + 1);
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(client.charFormat().fontWeight(), QFont::Bold);

    QTextTable *table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 6);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Клиент"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("%clientname%"));
    EXPECT_EQ(cellText(table, 5, 0), QStringLiteral("Гаранция / място"));
    EXPECT_GE(table->format().border(), 1.0);
    EXPECT_EQ(table->format().alignment(), Qt::AlignHCenter);
    const auto widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // Widths are in pixels at 96 per inch, twips / 15. The first column is 2835 / 15 = 189, and
    // the second is the second edge less the first, (9638 - 2835) / 15 ≈ 453.53.
    EXPECT_NEAR(widths[0].rawValue(), 2835 / 15.0, 0.01);
    EXPECT_NEAR(widths[1].rawValue(), (9638 - 2835) / 15.0, 0.01);
    // The paragraph after the table is no longer inside it.
    EXPECT_EQ(QTextCursor(blockWith(doc, QStringLiteral("Допълнителна"))).currentTable(), nullptr);

    // One logo: the shape's picture, not its fill, placed where the file puts
    // it (above its paragraph) rather than in the text.
    EXPECT_TRUE(images(doc).isEmpty());
    const QList<FloatingPicture> logos = floatingPictures(doc);
    ASSERT_EQ(logos.size(), 1);
    const QImage logo = doc.resource(QTextDocument::ImageResource, QUrl(logos[0].image)).value<QImage>();
    EXPECT_EQ(logo.size(), QSize(64, 32));
    // The box is in points, twips / 20: it is 1699 / 20 = 84.95 wide, and its top sits 851 / 20 =
    // 42.55 above the anchor paragraph.
    EXPECT_NEAR(logos[0].box.width(), 1699 / 20.0, 0.01);
    EXPECT_NEAR(logos[0].box.top(), -851 / 20.0, 0.01);
    EXPECT_EQ(logos[0].vertical, FloatingPicture::From::Anchor);
    // The first block lists, by index, the floating pictures anchored to it; here that is the one
    // logo, at 0.
    EXPECT_EQ(doc.begin().blockFormat().property(kFloatAnchorProperty).toList(), QVariantList{0});

    const QTextCharFormat nomer = formatOf(doc, QStringLiteral("%nomer%"));
    EXPECT_EQ(nomer.fontWeight(), QFont::Bold);
    EXPECT_TRUE(nomer.fontItalic());
    EXPECT_EQ(nomer.foreground().color(), QColor(192, 0, 0));
    EXPECT_EQ(blockWith(doc, QStringLiteral("%servicename%")).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(blockWith(doc, QStringLiteral("СЕРВИЗНА")).blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(formatOf(doc, QStringLiteral("%servicename%")).fontPointSize(), 16.0);

    const auto page = rtfPageLayout(doc);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->pageSize().id(), QPageSize::A4);
    EXPECT_EQ(page->orientation(), QPageLayout::Portrait);
    EXPECT_NEAR(page->margins(QPageLayout::Millimeter).left(), 20.0, 0.05);
}

TEST_F(RtfTemplate, ReadyCardFromWriter)
{
    load("ready_card_writer.rtf");
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const char *words : {"РЕМОНТНА КАРТА към поръчка № %nomer%", "Клиент: %clientname%, %clientaddress%",
                              "Вложени части:", "Извършени операции:", "Обща цена: %price% лв."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    EXPECT_FALSE(text.contains(QLatin1Char('?')));

    const QTextCharFormat parts = formatOf(doc, QStringLiteral("%parts%"));
    EXPECT_TRUE(parts.fontFixedPitch());
    EXPECT_EQ(parts.fontFamilies().toStringList(), QStringList{QStringLiteral("Liberation Mono")});
    EXPECT_EQ(parts.fontPointSize(), 8.0);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("%operations%")).fontFixedPitch());
    EXPECT_FALSE(formatOf(doc, QStringLiteral("%clerk%")).fontFixedPitch());
    EXPECT_TRUE(formatOf(doc, QStringLiteral("%type%")).fontUnderline());
    EXPECT_FALSE(formatOf(doc, QStringLiteral("Състояние")).fontUnderline());
    // Tabs are kept as '\t' characters between the placeholders.
    EXPECT_TRUE(text.contains(QStringLiteral("%taksa%\t%transport%\t%discount%")));
    // The document's tab stop distance comes from the file's default tab: 709 twips / 15 ≈ 47.27
    // pixels.
    EXPECT_NEAR(doc.defaultTextOption().tabStopDistance(), 709 / 15.0, 0.01);
}

TEST_F(RtfTemplate, ProtocolFromWordPad)
{
    load("protocol_wordpad.rtf");
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const char *words :
         {"ПРОТОКОЛ № $nomer$", "за оставен в сервиз касов апарат", "фискална памет № $RAM$",
          "Данъчна служба: $taxadmin$", "Протокол № $nomer$ — екземпляр за данъчната служба"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    EXPECT_EQ(text.count(QStringLiteral("№")), 4);

    const QTextBlock title = blockWith(doc, QStringLiteral("ПРОТОКОЛ"));
    EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(formatOf(doc, QStringLiteral("ПРОТОКОЛ")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(doc, QStringLiteral("ПРОТОКОЛ")).fontPointSize(), 14.0);
    EXPECT_EQ(formatOf(doc, QStringLiteral("за оставен")).fontWeight(), QFont::Normal);

    // "{\b $servi}cename$": found whole, the bold part first; \pard keeps the italics.
    EXPECT_EQ(countOf(doc, QStringLiteral("$servicename$")), 2);
    const QTextBlock signature = blockWith(doc, QStringLiteral("Подпис на техника: $servicename$"));
    EXPECT_TRUE(formatOf(doc, QStringLiteral("Подпис")).fontItalic());
    EXPECT_EQ(signature.text(), QStringLiteral("Подпис на техника: $servicename$"));
    // A WordPad file names no page size or margins, so there is no page layout.
    EXPECT_FALSE(rtfPageLayout(doc).has_value());
}

TEST(RtfReader, Text)
{
    const struct {
        const char *rtf;
        // In "a{\*\blob\bin4 {}}\}b}", \bin4 takes the next four bytes "{}}\" as data without
        // counting braces, so the "}" after them closes the blob group and only a and b are text.
        // A trailing \par adds no empty paragraph, two \par in a row leave one empty paragraph,
        // and "\'zz", which is not hex, keeps "zz" as text.
        const char *text;
    } cases[] = {
        {"{\\rtf1 plain}", "plain"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e5\\'eb \\'b9 1}", "Приел № 1"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cf\\'b9}", "П№"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'e9\\'80\\'97}", "é€—"},
        {"{\\rtf1 \\u1040\\'3f\\u-21504?\\u8470 ?}", "А가№"},
        {"{\\rtf1\\uc2 \\u1040\\'3f\\'3fX\\uc0\\u1041 Y}", "АXБY"},
        {"{\\rtf1{\\uc2 \\u1040??}\\u1041?}", "АБ"},
        {"{\\rtf1 \\u1040\\par b}", "А\nb"},
        {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\_\\{\\}\\\\}",
         "\u2014\u2013\u2022\u2018\u2019\u201c\u201d\u00a0\u2011{}\\"},
        {"{\\rtf1 a\\tab b\\line c}", "a\tb\u2028c"},
        {"{\\rtf1 {\\*\\unknown x}{\\info{\\title t}}{\\stylesheet{\\s0 Normal;}}{\\header h}{\\footer f}"
         "{\\footnote n}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\unknownword z}",
         "linkz"},
        {"{\\rtf1 {\\v hidden}shown}", "shown"},
        {"{\\rtf1 a{\\*\\blob\\bin4 {}}\\}b}", "ab"},
        {"{\\rtf1 a\\par b\\par}", "a\nb"},
        {"{\\rtf1 a\\par\\par b}", "a\n\nb"},
        {"{\\rtf1 a}\r\n", "a"},
        {"  {\\rtf1\\ansi\\deff0 x\\'zz y}", "xzz y"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        const RtfResult r = readRtf(QByteArray(c.rtf), &doc);
        ASSERT_TRUE(r.ok) << c.rtf << ": " << r.error.toStdString();
        EXPECT_EQ(rawText(doc), QString::fromUtf8(c.text)) << c.rtf;
    }
}

TEST(RtfReader, CharacterFormats)
{
    QTextDocument doc;
    // \fs counts half-points, so \fs20 is 10 pt and \fs40 is 20 pt. \plain goes back to 12 pt,
    // normal weight, no italics and font 0's Times.
    ASSERT_TRUE(readRtf("{\\rtf1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fmodern\\fprq1 Courier New;}}"
                        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs20 "
                        "{\\b Bold}{\\i Ital}{\\ul Under\\ulnone None}{\\strike Gone}{\\cf1 Red}"
                        "{\\highlight2 Marked}{\\cb1 Backed}{\\f1\\fs40 Mono}\\b\\i\\plain Plain}",
                        &doc)
                    .ok);
    EXPECT_EQ(formatOf(doc, QStringLiteral("Bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("Ital")).fontItalic());
    EXPECT_EQ(formatOf(doc, QStringLiteral("Ital")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatOf(doc, QStringLiteral("Under")).fontUnderline());
    EXPECT_FALSE(formatOf(doc, QStringLiteral("None")).fontUnderline());
    EXPECT_TRUE(formatOf(doc, QStringLiteral("Gone")).fontStrikeOut());
    EXPECT_EQ(formatOf(doc, QStringLiteral("Red")).foreground().color(), QColor(255, 0, 0));
    // \highlight2 and \cb1 index the color table, whose first entry is empty, so 1 is red and 2 is
    // blue.
    EXPECT_EQ(formatOf(doc, QStringLiteral("Marked")).background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatOf(doc, QStringLiteral("Backed")).background().color(), QColor(255, 0, 0));
    const QTextCharFormat mono = formatOf(doc, QStringLiteral("Mono"));
    // A font the machine lacks is followed by its metric-compatible stand-in.
    EXPECT_EQ(mono.fontFamilies().toStringList(),
              (QStringList{QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")}));
    EXPECT_TRUE(mono.fontFixedPitch());
    EXPECT_EQ(mono.fontPointSize(), 20.0);
    EXPECT_EQ(formatOf(doc, QStringLiteral("Bold")).fontPointSize(), 10.0);
    const QTextCharFormat plain = formatOf(doc, QStringLiteral("Plain"));
    EXPECT_EQ(plain.fontWeight(), QFont::Normal);
    EXPECT_FALSE(plain.fontItalic());
    EXPECT_EQ(plain.fontPointSize(), 12.0);
    EXPECT_EQ(plain.fontFamilies().toStringList(),
              (QStringList{QStringLiteral("Times"), QStringLiteral("Liberation Serif")}));
}

TEST(RtfReader, Paragraphs)
{
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240 centred\\par"
                        "\\pard\\qj justified\\par\\pard\\qr right\\page\\pard next}",
                        &doc)
                    .ok);
    ASSERT_EQ(doc.blockCount(), 4);
    // Lengths in twips become pixels at twips / 15: \li720 = 48, \ri360 = 24, \fi-360 = -24,
    // \sb120 = 8 and \sa240 = 16.
    const QTextBlockFormat c = doc.findBlockByNumber(0).blockFormat();
    EXPECT_EQ(c.alignment(), Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(c.leftMargin(), 48.0);
    EXPECT_DOUBLE_EQ(c.rightMargin(), 24.0);
    EXPECT_DOUBLE_EQ(c.textIndent(), -24.0);
    EXPECT_DOUBLE_EQ(c.topMargin(), 8.0);
    EXPECT_DOUBLE_EQ(c.bottomMargin(), 16.0);
    EXPECT_EQ(doc.findBlockByNumber(1).blockFormat().alignment(), Qt::AlignJustify);
    // \pard resets the indents, so the second paragraph's left margin is back to 0.
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(1).blockFormat().leftMargin(), 0.0);
    const QTextBlockFormat r = doc.findBlockByNumber(2).blockFormat();
    EXPECT_EQ(r.alignment(), Qt::AlignRight);
    // \page does not add a block. It marks the block before it to break the page after itself, so
    // "next" is the fourth block of four.
    EXPECT_EQ(r.pageBreakPolicy(), QTextFormat::PageBreak_AlwaysAfter);
    EXPECT_EQ(doc.findBlockByNumber(3).text(), QStringLiteral("next"));
}

TEST(RtfReader, TableWithoutBordersAndWithAnExtraCell)
{
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1 before\\par\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
                        "\\trowd\\cellx1500\\cellx3000\\pard\\intbl c\\par d\\cell e\\cell f\\cell\\row"
                        "\\pard after}",
                        &doc)
                    .ok);
    QTextTable *table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    // The second row's third \cell, beyond its two \cellx, widens the table to three columns
    // instead of being dropped.
    EXPECT_EQ(table->columns(), 3);
    // No \clbrdr appears in the rows, so the table has no border.
    EXPECT_EQ(table->format().border(), 0.0);
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("b"));
    // The cell holds two paragraphs, joined here by U+2029.
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("c\u2029d"));
    EXPECT_EQ(cellText(table, 1, 2), QStringLiteral("f"));
    EXPECT_EQ(doc.begin().text(), QStringLiteral("before"));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("after"));
    EXPECT_EQ(QTextCursor(doc.lastBlock()).currentTable(), nullptr);
}

TEST(RtfReader, CellWidthsWithoutEdgesComeFromThePreferredWidths)
{
    // Edges left out: one cell of 1500 twips, one of 25 % of a 6000-twip row,
    // one of 25 % of the text width (12240 - 2 x 1800 = 8640).
    const struct {
        const char *row;
        // Expected widths in twips, compared with the pixel widths after / 15. \clftsWidth2 counts
        // fiftieths of a percent, so 1250 / 50 = 25 %. In the last case the edges give 1000 and
        // 3000 - 1000 = 2000.
        std::vector<double> twips;
    } cases[] = {
        {"\\trowd\\trftsWidth3\\trwWidth6000\\clftsWidth3\\clwWidth1500\\cellx0"
         "\\clftsWidth2\\clwWidth1250\\cellx0",
         {1500, 1500}},
        {"\\trowd\\clftsWidth2\\clwWidth1250\\cellx0", {2160}},
        // Edges given win over the preferred widths.
        {"\\trowd\\clftsWidth3\\clwWidth9000\\cellx1000\\clftsWidth3\\clwWidth9000\\cellx3000",
         {1000, 2000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        // One "x\cell" per expected column follows the row definition.
        QByteArray rtf = QByteArray("{\\rtf1 ") + c.row + "\\pard\\intbl ";
        for (size_t i = 0; i < c.twips.size(); ++i)
            rtf += "x\\cell ";
        QTextDocument doc;
        ASSERT_TRUE(readRtf(rtf + "\\row}", &doc).ok);
        QTextTable *table = firstTable(doc);
        ASSERT_NE(table, nullptr);
        const auto widths = table->format().columnWidthConstraints();
        ASSERT_EQ(widths.size(), qsizetype(c.twips.size()));
        for (size_t i = 0; i < c.twips.size(); ++i)
            EXPECT_NEAR(widths[qsizetype(i)].rawValue(), c.twips[i] / 15, 0.01) << i;
    }
}

TEST(RtfReader, CellPaddingsAsWordReadsThem)
{
    // A cell's \clpadl is its top padding and \clpadt its left one, as Word
    // writes and reads them; the row's \trpadd* mean what they say.
    const struct {
        const char *row;
        double top, left;
    } cases[] = {
        {"\\clpadl60\\clpadfl3\\clpadt150\\clpadft3\\clpadb30\\clpadfb3", 60, 150},
        {"\\trpaddt45\\trpaddft3\\trpaddl90\\trpaddfl3", 45, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        QTextDocument doc;
        ASSERT_TRUE(
            readRtf(QByteArray("{\\rtf1\\trowd") + c.row + "\\cellx3000\\pard\\intbl x\\cell\\row}", &doc)
                .ok);
        QTextTable *table = firstTable(doc);
        ASSERT_NE(table, nullptr);
        // \clpadf*3 and \trpaddf*3 mark the values as twips, so the first case gives 60 / 15 = 4
        // pixels at the top and 150 / 15 = 10 at the left.
        const QTextTableCellFormat f = table->cellAt(0, 0).format().toTableCellFormat();
        EXPECT_NEAR(f.topPadding(), c.top / 15, 0.01);
        EXPECT_NEAR(f.leftPadding(), c.left / 15, 0.01);
    }
}

TEST(RtfReader, MergedCells)
{
    QTextDocument doc;
    ASSERT_TRUE(
        readRtf("{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl wide\\cell\\cell "
                "c\\cell\\row"
                "\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\intbl tall\\cell x\\cell y\\cell\\row"
                "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\intbl\\cell z\\cell w\\cell\\row}",
                &doc)
            .ok);
    QTextTable *table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 3);
    // \clmgf starts a horizontal merge and \clmrg continues it, so cell 0 spans two columns and
    // the merged cell's own empty \cell adds no text. \clvmgf and \clvmrg do the same down the
    // rows, so "tall" spans rows 1 and 2, and row 2 starts with an empty continued cell.
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("wide"));
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("c"));
    EXPECT_EQ(table->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("tall"));
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("z"));
    EXPECT_EQ(cellText(table, 2, 2), QStringLiteral("w"));
}

// The tables directly inside a cell (not those deeper down).
QList<QTextTable *> tablesIn(const QTextTableCell &cell)
{
    QList<QTextTable *> found;
    // Iterating the cell's frame visits only its direct child frames; tables nested further down
    // sit inside those.
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            found.append(t);
    }
    return found;
}

TEST(RtfReader, NestedTablesAreTablesInTheirCell)
{
    // As Word writes them: the nested row's definition after its cells, in
    // \nesttableprops, the outer row's again before \row.
    const QByteArray outer = "\\trowd\\cellx2800\\cellx9600";
    // \clbrdrt\brdrs gives the nested cells a top border. The edges 3000 and 4500 make columns of
    // 3000 / 15 = 200 and 1500 / 15 = 100 pixels.
    const QByteArray nested = "\\trowd\\trgaph108\\clbrdrt\\brdrs\\cellx3000\\cellx4500";
    const QByteArray rtf = "{\\rtf1 before\\par" + outer +
                           "\\pard\\intbl\\itap1 Parts\\cell\\pard\\intbl\\itap1 Used:\\par"
                           "\\pard\\intbl\\itap2 Display\\nestcell 1\\nestcell"
                           "\\pard\\intbl\\itap2{\\*\\nesttableprops" +
                           nested +
                           "\\nestrow}{\\nonesttables\\par}"
                           "\\pard\\intbl\\itap2 Battery\\nestcell 2\\nestcell"
                           "\\pard\\intbl\\itap2{\\*\\nesttableprops" +
                           nested +
                           "\\nestrow}{\\nonesttables fallback\\par}"
                           "\\pard\\intbl\\itap1 All new.\\cell\\pard\\intbl\\itap1{" +
                           outer + "\\row}\\pard after\\par}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, &doc).ok);
    QTextTable *table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    ASSERT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Parts"));
    // The outer row's edges 2800 and 9600 give the second column 6800 / 15 ≈ 453.33 pixels.
    const auto widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_NEAR(widths[1].rawValue(), 6800 / 15.0, 0.01) << "the nested row's edges are its own";

    const QList<QTextTable *> inner = tablesIn(table->cellAt(0, 1));
    ASSERT_EQ(inner.size(), 1);
    QTextTable *parts = inner.first();
    ASSERT_EQ(parts->rows(), 2);
    ASSERT_EQ(parts->columns(), 2);
    EXPECT_EQ(cellText(parts, 0, 0), QStringLiteral("Display"));
    EXPECT_EQ(cellText(parts, 1, 1), QStringLiteral("2"));
    const auto partWidths = parts->format().columnWidthConstraints();
    ASSERT_EQ(partWidths.size(), 2);
    EXPECT_NEAR(partWidths[0].rawValue(), 200.0, 0.01);
    EXPECT_NEAR(partWidths[1].rawValue(), 100.0, 0.01);
    EXPECT_EQ(parts->format().border(), 1.0);
    // The cell's own text around the nested table, nothing of the fallback.
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("Used:"));
    EXPECT_EQ(table->cellAt(0, 1).lastCursorPosition().block().text(), QStringLiteral("All new."));
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("fallback")));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("after"));
    EXPECT_EQ(QTextCursor(doc.lastBlock()).currentTable(), nullptr);
}

TEST(RtfReader, DeeplyNestedTablesKeepTheirText)
{
    // Three levels become three tables; far deeper ones stop at a limit and
    // keep their text in the deepest table.
    for (const int levels : {3, 40}) {
        SCOPED_TRACE(levels);
        QByteArray rtf = "{\\rtf1\\trowd\\cellx8000\\pard\\intbl\\itap1 level1\\par";
        for (int d = 2; d <= levels; ++d)
            rtf += "\\pard\\intbl\\itap" + QByteArray::number(d) + " level" + QByteArray::number(d) + "\\par";
        // Closes the levels from the deepest outwards, each nested row with its own edge of 1000 +
        // 100 x d twips.
        for (int d = levels; d >= 2; --d) {
            rtf += "\\pard\\intbl\\itap" + QByteArray::number(d) + " end" + QByteArray::number(d) +
                   "\\nestcell{\\*\\nesttableprops\\trowd\\cellx" + QByteArray::number(1000 + 100 * d) +
                   "\\nestrow}{\\nonesttables\\par}";
        }
        rtf += "\\pard\\intbl\\itap1 end1\\cell\\row\\pard tail\\par}";
        QTextDocument doc;
        ASSERT_TRUE(readRtf(rtf, &doc).ok);
        const QString text = doc.toPlainText();
        for (int d = 1; d <= levels; ++d) {
            EXPECT_TRUE(text.contains(QStringLiteral("level%1").arg(d))) << d;
            EXPECT_TRUE(text.contains(QStringLiteral("end%1").arg(d))) << d;
        }
        int depth = 0;
        // Follows cell (0, 0) of each table into the first table directly inside it. value(0) is
        // null when there is none, which ends the walk.
        for (QTextTable *t = firstTable(doc); t; t = tablesIn(t->cellAt(0, 0)).value(0))
            ++depth;
        // Three levels give a depth of 3. Forty levels stop at 6, with the text of levels 7 to 40
        // kept in the sixth table.
        EXPECT_EQ(depth, std::min(levels, 6));
        EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("tail"));
    }
}

TEST(RtfReader, Pictures)
{
    const QByteArray png = pngHex(20, 10);
    const QByteArray jpeg = pngHex(8, 8, "JPG");
    QTextDocument doc;
    ASSERT_TRUE(
        readRtf("{\\rtf1 a{\\pict\\pngblip\\picw20\\pich10\\picwgoal1500\\pichgoal750\\picscalex50 " + png +
                    "}b{\\*\\shppict{\\pict\\jpegblip\\picw8\\pich8 " + jpeg +
                    "}}{\\nonshppict{\\pict\\wmetafile8 0102}}{\\pict\\emfblip 0102}{\\pict\\pngblip 0011}c"
                    "{\\pict\\pngblip\\picwgoal600 " +
                    png + "}}",
                &doc)
            .ok);
    // Each of the three readable pictures is an object replacement character U+FFFC in the text.
    // The \nonshppict alternative, the EMF and the "0011" data, which is no PNG, add nothing.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\ufffcb\ufffcc\ufffc"));
    const auto found = images(doc);
    ASSERT_EQ(found.size(), 3);
    // In pixels, twips / 15. The first is 1500 / 15 = 100 wide, halved by \picscalex50 to 50, and
    // 750 / 15 = 50 high. The JPEG has no goals and keeps its 8 x 8 pixels. The last is 600 / 15 =
    // 40 wide and keeps the 20:10 ratio, so it is 20 high.
    const struct {
        double width, height;
    } sizes[] = {{50, 50}, {8, 8}, {40, 20}}; // goal and scale; the pixels; one goal, proportions kept
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(found[i].width(), sizes[i].width) << i;
        EXPECT_DOUBLE_EQ(found[i].height(), sizes[i].height) << i;
        // Each image's name must refer to a resource that holds a decoded image.
        EXPECT_FALSE(
            doc.resource(QTextDocument::ImageResource, QUrl(found[i].name())).value<QImage>().isNull());
    }
}

TEST(RtfReader, PageLayout)
{
    QTextDocument doc;
    ASSERT_TRUE(
        readRtf("{\\rtf1\\paperw16838\\paperh11906\\margl567\\margr567\\margt850\\margb850 x}", &doc).ok);
    const auto page = rtfPageLayout(doc);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->pageSize().id(), QPageSize::A4);
    // \paperw 16838, wider than \paperh 11906, is read as A4 turned to landscape. Margins are
    // points at twips / 20: 567 / 20 = 28.35 and 850 / 20 = 42.5.
    EXPECT_EQ(page->orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(page->margins(QPageLayout::Point).left(), 28.35, 0.01);
    EXPECT_NEAR(page->margins(QPageLayout::Point).top(), 42.5, 0.01);

    // The same document read again must drop the earlier layout.
    ASSERT_TRUE(readRtf("{\\rtf1 y}", &doc).ok);
    EXPECT_FALSE(rtfPageLayout(doc).has_value()) << "a page of an earlier file was kept";
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("y"));
    // A file that names no page (WordPad) keeps the format's margins on the printer's paper.
    const auto setup = pageSetup(doc);
    ASSERT_TRUE(setup.has_value());
    EXPECT_FALSE(setup->paper.has_value());
    // These are RTF's default margins for a file that sets none, 1800 and 1440 twips: 90 points
    // left and right, 72 top and bottom.
    EXPECT_EQ(setup->margins, QMarginsF(90, 72, 90, 72));
}

TEST(RtfReader, HeadersAndFootersAreTheirOwnDocuments)
{
    QTextDocument doc;
    ASSERT_TRUE(readRtf("{\\rtf1\\titlepg\\headery500\\footery400"
                        "{\\header\\pard\\qc %name% {\\field{\\*\\fldinst { PAGE }}{\\fldrslt 9}} / "
                        "{\\field{\\*\\fldinst NUMPAGES \\\\* MERGEFORMAT}{\\fldrslt 9}}\\par}"
                        "{\\headerf\\pard First\\par}{\\footer\\pard Foot {\\field{\\*\\fldinst "
                        "DATE}{\\fldrslt 01.02.2026}}\\par}"
                        "\\pard Body {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}\\par}",
                        &doc)
                    .ok);
    // Header and footer groups leave the body, while a PAGE field in the body keeps its stored
    // result "3".
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Body 3")) << "a header or footer in the body";
    const QTextDocument *header = pagePart(doc, PagePart::Header);
    ASSERT_NE(header, nullptr);
    // In the header, PAGE and NUMPAGES, with or without spaces or a \* MERGEFORMAT switch, become
    // the kPageNumberMark and kPageCountMark characters, to be filled at print time. The DATE
    // field in the footer keeps its result.
    EXPECT_EQ(header->toPlainText(), QStringLiteral("%name% ") + QChar(kPageNumberMark) +
                                         QStringLiteral(" / ") + QChar(kPageCountMark));
    EXPECT_EQ(header->begin().blockFormat().alignment(), Qt::AlignHCenter);
    ASSERT_NE(pagePart(doc, PagePart::HeaderFirst), nullptr);
    EXPECT_EQ(pagePart(doc, PagePart::HeaderFirst)->toPlainText(), QStringLiteral("First"));
    EXPECT_EQ(pagePart(doc, PagePart::Footer)->toPlainText(), QStringLiteral("Foot 01.02.2026"));
    // \titlepg without a \footerf leaves no first-page footer.
    EXPECT_EQ(pagePart(doc, PagePart::FooterFirst), nullptr);
    const auto setup = pageSetup(doc);
    ASSERT_TRUE(setup.has_value());
    EXPECT_TRUE(setup->titlePage);
    // \headery500 and \footery400 are twips: 500 / 20 = 25 and 400 / 20 = 20 points.
    EXPECT_EQ(setup->headerY, 25.0);
    EXPECT_EQ(setup->footerY, 20.0);

    ASSERT_TRUE(readRtf("{\\rtf1 plain}", &doc).ok);
    EXPECT_TRUE(pageParts(doc).isEmpty()) << "a header of an earlier file was kept";
}

TEST(RtfReader, DamagedFilesAreRefused)
{
    const QString notRtf = QStringLiteral("Файлът не е във формат RTF.");
    const QString unclosed = QStringLiteral("Файлът RTF е повреден: незатворени групи (файлът е непълен).");
    const QString extra = QStringLiteral("Файлът RTF е повреден: излишни затварящи скоби.");
    const QString deep = QStringLiteral("Файлът RTF е повреден: твърде дълбоко вложени групи.");
    const QString binary =
        QStringLiteral("Файлът RTF е повреден: двоичните данни излизат извън края на файла.");
    QByteArray garbage;
    // A fixed seed, so the 4000 random bytes are the same on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i)
        garbage.append(char(random.bounded(256)));

    const struct {
        QByteArray rtf;
        QString error;
    } cases[] = {
        {"", notRtf},
        {"hello, world", notRtf},
        {"{\\rtx1 a}", notRtf},
        {garbage, notRtf},
        {"{\\rtf1 {\\b bold", unclosed},
        {"{\\rtf1 a\\", unclosed},
        {"{\\rtf1 a\\'4", unclosed},
        {"{\\rtf1 a}}", extra},
        {"{\\rtf1 a}} {}", extra},
        {"{\\rtf1 \\bin99999999999 x}", binary},
        {"{\\rtf1 \\bin2147483648 x}", binary},
        {"{\\rtf1 {\\*\\x\\bin50 x}}", binary},
        {"{\\rtf1 " + QByteArray(5000, '{') + QByteArray(5000, '}') + "}", deep},
        {"{\\rtf1 " + QByteArray(garbage).replace('{', ' ').replace('}', ' ').replace('\\', ' '), unclosed},
    };
    // \bin lengths beyond the data, even past the 32-bit range, are refused as running past the
    // end, and 5000 nested braces are too deep. The last case strips braces and backslashes from
    // the random bytes, so the group opened by "{\rtf1 " never closes.
    for (const auto &c : cases) {
        QTextDocument doc;
        // Pre-filled so that a refused read can be seen to empty the document rather than leave
        // old or half-read text.
        doc.setPlainText(QStringLiteral("earlier"));
        const RtfResult r = readRtf(c.rtf, &doc);
        EXPECT_FALSE(r.ok) << c.rtf.left(40).toStdString();
        EXPECT_EQ(r.error, c.error) << c.rtf.left(40).toStdString();
        EXPECT_TRUE(doc.isEmpty()) << "half a document was left";
    }

    // Depth just below the limit is fine.
    QTextDocument doc;
    // 998 inner braces plus the \rtf1 group make 999 levels, which the reader still accepts.
    EXPECT_TRUE(readRtf("{\\rtf1 " + QByteArray(998, '{') + "x" + QByteArray(998, '}') + "}", &doc).ok);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("x"));
}

TEST_F(RtfTemplate, EveryCutOfATemplateIsRefused)
{
    const QString path = templatesDir() + QStringLiteral("serv_order_writer.rtf");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fixture folder missing: " << templatesDir().toStdString();
    const QByteArray whole = file.readAll();
    // Cuts at 0, 211, 422 and so on, from the empty file up to all but a tail shorter than 211
    // bytes. Each must be refused with a message.
    for (qsizetype cut = 0; cut < whole.size(); cut += 211) {
        // doc is the fixture's member and load is never called, so the same document takes every
        // cut and then the whole file below.
        const RtfResult r = readRtf(whole.left(cut), &doc);
        EXPECT_FALSE(r.ok) << cut;
        EXPECT_FALSE(r.error.isEmpty()) << cut;
    }
    // ...and the same document object reads the whole file afterwards.
    EXPECT_TRUE(readRtf(whole, &doc).ok);
    EXPECT_EQ(countOf(doc, QStringLiteral("%nomer%")), 3);
}

TEST(RtfReader, UnreadableFile)
{
    QTemporaryDir dir;
    QTextDocument doc;
    const RtfResult r = readRtfFile(dir.filePath(QStringLiteral("липсва.rtf")), &doc);
    EXPECT_FALSE(r.ok);
    // The message names the file by its name alone, not its folder.
    EXPECT_EQ(r.error, QStringLiteral("Файлът липсва.rtf не може да бъде отворен."));
}
