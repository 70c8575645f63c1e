// Templates printed as the word processor prints them: every word of the
// reference PDF at the same place (within 2 mm), on the same line and page.

#include "documents/rtf_reader.h"
#include "platform/print_page.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace morlenta;
using namespace morlenta::documents;

namespace {

// The tolerance in points: 2 / 25.4 * 72 ≈ 5.67 pt, checked against the straight-line distance
// between two words' top-left corners.
constexpr double kTolerancePoints = 2.0 / 25.4 * 72; // 2 mm

// One word as pdftotext -bbox reports it. It uses points from the page's top-left corner and a
// zero-based page; startsLine is set only after the words are grouped into lines.
struct Word {
    QString text;
    int page = 0;
    double x = 0, y = 0, bottom = 0;
    bool startsLine = false;
};

// Runs pdftotext, then scans its output with one pattern that matches either a page tag or a word
// element. If the tool fails or runs past 30 s, the test gets a failure and the function returns
// an empty list.
QList<Word> pdfWords(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) failed on " << path.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression token(QStringLiteral(
        R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="[-\d.]+" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    // Starts at -1 because each page tag, including the first, increments the counter, so the
    // first page's words get page 0.
    int page = -1;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Word w;
        // Decodes HTML entities such as &amp; so that word texts compare as plain text across both
        // files.
        w.text = QTextDocumentFragment::fromHtml(m.captured(4)).toPlainText();
        w.page = page;
        w.x = m.captured(1).toDouble();
        w.y = m.captured(2).toDouble();
        w.bottom = m.captured(3).toDouble();
        words.append(w);
    }
    // Reading order: lines top to bottom, each from left to right. A word whose
    // middle lies within a line's height belongs to that line.
    std::stable_sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        // Sorts by page, then by bottom edge; the stable sort keeps the tool's order for equal
        // bottoms.
        return a.page != b.page ? a.page < b.page : a.bottom < b.bottom;
    });
    QList<QList<Word>> lines;
    double top = 0, bottom = 0;
    for (const Word &w : words) {
        const double middle = (w.y + w.bottom) / 2;
        // A word starts a new line on a new page, or when its middle falls outside the current
        // line's band. Example: the band is 100–112 and a word spans 101–113, middle 107, so it
        // joins and the band becomes 100–113; a word spanning 120–132 has middle 126 and starts a
        // new line.
        if (lines.isEmpty() || lines.last().first().page != w.page || middle < top || middle > bottom) {
            lines.append(QList<Word>());
            top = w.y;
            bottom = w.bottom;
        }
        lines.last().append(w);
        // The band grows with each member, so one tall word widens it for the words that follow.
        top = std::min(top, w.y);
        bottom = std::max(bottom, w.bottom);
    }
    words.clear();
    for (QList<Word> &line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.x < b.x; });
        // The leftmost word of each line is the one flagged, and compare counts a difference in
        // this flag as a differing line break.
        line.first().startsLine = true;
        words += line;
    }
    return words;
}

// Takes the page size from pdfinfo's "Page size" line. If nothing matches, it falls back to A4 in
// points (595.276 x 841.89).
QSizeF referencePaper(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble())
                        : QSizeF(595.276, 841.89);
}

// Deviations are in points, and worst keeps at most 8 descriptions of words beyond the tolerance.
struct Comparison {
    int referenceWords = 0, compared = 0, missing = 0, extra = 0;
    int lineBreaksDiffering = 0, pagesDiffering = 0, beyondTolerance = 0;
    double maxDeviation = 0, meanDeviation = 0;
    QStringList worst;
};

// The words of both files paired by a longest common subsequence of their texts.
Comparison compare(const QList<Word> &ref, const QList<Word> &ours)
{
    const qsizetype n = ref.size(), m = ours.size();
    // lcs[i][j] holds the length of the longest common subsequence of ref[i..] and ours[j..]. It
    // is filled from the ends, and the extra row and column of zeros stand for empty suffixes.
    std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[size_t(i)][size_t(j)] = ref[i].text == ours[j].text ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                                                                    : std::max(lcs[size_t(i + 1)][size_t(j)],
                                                                               lcs[size_t(i)][size_t(j + 1)]);
    Comparison c;
    c.referenceWords = int(n);
    double sum = 0;
    qsizetype i = 0, j = 0;
    // Equal texts are paired at once. Otherwise the walk skips the side whose skip keeps the
    // longer subsequence, and a tie skips the reference word as missing. Example: ref "a b c"
    // against ours "a c": at b/c, lcs[2][1] = 1 ≥ lcs[1][2] = 0, so b counts as missing.
    while (i < n && j < m) {
        if (ref[i].text == ours[j].text) {
            const Word &a = ref[i], &b = ours[j];
            // Only the top-left corners are measured, and the page is not part of the distance; it
            // is counted separately.
            const double d = std::hypot(a.x - b.x, a.y - b.y);
            ++c.compared;
            sum += d;
            c.maxDeviation = std::max(c.maxDeviation, d);
            if (d > kTolerancePoints) {
                ++c.beyondTolerance;
                if (c.worst.size() < 8)
                    c.worst << QStringLiteral("%1 (%2,%3)->(%4,%5)")
                                   .arg(a.text)
                                   .arg(a.x, 0, 'f', 1)
                                   .arg(a.y, 0, 'f', 1)
                                   .arg(b.x, 0, 'f', 1)
                                   .arg(b.y, 0, 'f', 1);
            }
            if (a.page != b.page)
                ++c.pagesDiffering;
            if (a.startsLine != b.startsLine)
                ++c.lineBreaksDiffering;
            ++i, ++j;
        } else if (lcs[size_t(i + 1)][size_t(j)] >= lcs[size_t(i)][size_t(j + 1)]) {
            ++c.missing, ++i;
        } else {
            ++c.extra, ++j;
        }
    }
    // Whatever remains once one list runs out is unpaired on the other side.
    c.missing += int(n - i);
    c.extra += int(m - j);
    // Zero when nothing was paired, so there is no division by zero.
    c.meanDeviation = c.compared ? sum / c.compared : 0;
    return c;
}

QString sharedFixtures()
{
    // The folder comes from a macro set at build time.
    return QStringLiteral(MORLENTA_FIXTURES) + QStringLiteral("/templates");
}

QString ownFixtures()
{
    return QStringLiteral(MORLENTA_OWN_FIXTURES);
}

struct Fixture {
    const char *name;
    // The side margins the reference was printed with when the file names
    // none: LibreOffice takes 1 in, where the format's own default (which
    // the program keeps) is 1.25 in. Zero: the file's or the default.
    double referenceSideMargin = 0;
};

// Lets googletest print the fixture's name in test names and messages.
void PrintTo(const Fixture &f, std::ostream *os)
{
    *os << f.name;
}

class TemplateFidelity : public ::testing::TestWithParam<Fixture> {};

} // namespace

// Looks for the fixture in the shared templates folder first, then in the program's own folder,
// and skips the test when the RTF or its reference PDF is absent.
TEST_P(TemplateFidelity, EveryWordWhereTheWordProcessorPutsIt)
{
    const QString name = QString::fromLatin1(GetParam().name);
    QString folder = sharedFixtures();
    if (!QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".rtf"))))
        folder = ownFixtures();
    const QString rtf = QDir(folder).filePath(name + QStringLiteral(".rtf"));
    const QString reference = QDir(folder).filePath(name + QStringLiteral(".reference.pdf"));
    if (!QFileInfo::exists(rtf) || !QFileInfo::exists(reference))
        GTEST_SKIP() << "fixture missing: " << rtf.toStdString();

    QTextDocument doc;
    const RtfResult read = readRtfFile(rtf, &doc);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    QTemporaryDir dir;
    // When MORLENTA_KEEP_PDF names a folder, the rendered PDF is written there and kept; otherwise
    // it lands in the temporary folder, which is removed when the test ends.
    const QString keep = qEnvironmentVariable("MORLENTA_KEEP_PDF");
    const QString pdf =
        (keep.isEmpty() ? dir.path() : keep) + QLatin1Char('/') + name + QStringLiteral(".pdf");
    const QList<Word> ref = pdfWords(reference);
    // The reference's paper stands for the printer's, for a file that names none;
    // no print footer, as the reference is the word processor's own printout.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(referencePaper(reference), QPageSize::Point));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    DocumentPrinter out{QString()};
    // Only fixtures with a nonzero side margin override the layout. The top and bottom margins of
    // 72 pt are 1 in, so protocol_wordpad's 72 gives 1 in on every side.
    if (const double side = GetParam().referenceSideMargin; side > 0)
        out.setPageLayout(QPageLayout(printer.pageLayout().pageSize(), QPageLayout::Portrait,
                                      QMarginsF(side, 72, side, 72), QPageLayout::Point));
    // Layout is prepared on the printer before it is rendered into the PDF.
    out.prepare(&printer, doc);
    ASSERT_TRUE(out.render(&printer, doc));

    const QList<Word> ours = pdfWords(pdf);
    // An empty reference would leave nothing to compare and let every count pass at zero.
    ASSERT_FALSE(ref.isEmpty());
    const Comparison c = compare(ref, ours);
    // Deviations are converted from points to mm for the report: d / 72 * 25.4.
    std::cout << "[fidelity] " << name.toStdString() << ": words " << c.referenceWords << ", compared "
              << c.compared << ", missing " << c.missing << ", extra " << c.extra << ", max "
              << c.maxDeviation / 72 * 25.4 << " mm, mean " << c.meanDeviation / 72 * 25.4
              << " mm, line breaks differing " << c.lineBreaksDiffering << ", pages differing "
              << c.pagesDiffering << std::endl;
    EXPECT_EQ(c.missing, 0);
    EXPECT_EQ(c.extra, 0);
    EXPECT_EQ(c.lineBreaksDiffering, 0);
    EXPECT_EQ(c.pagesDiffering, 0);
    // The first few out-of-tolerance words, with both positions, are printed as the failure
    // message.
    EXPECT_EQ(c.beyondTolerance, 0) << c.worst.join(QStringLiteral("; ")).toStdString();
}

// Each fixture is one test case, and only protocol_wordpad sets a side margin.
INSTANTIATE_TEST_SUITE_P(Fixtures, TemplateFidelity,
                         ::testing::Values(Fixture{"serv_order_writer"}, Fixture{"ready_card_writer"},
                                           Fixture{"protocol_wordpad", 72}, Fixture{"headers_pages"},
                                           Fixture{"wide_table"}, Fixture{"exact_rows"},
                                           Fixture{"nested_tables"}, Fixture{"table_spacing"},
                                           Fixture{"table_page_top"}));
