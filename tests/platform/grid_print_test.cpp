/*
 * Tests how a grid is printed: how lines are split into pages, when the page turns to landscape,
 * and what the PDFs from DataGrid, GridPrinter and DocumentPrinter hold. Each PDF test writes into
 * a temporary folder and reads the text back per page through test::pdfPages, then checks the
 * head, captions, foot, page numbers and that every row or figure appears exactly once. Page sizes
 * are read from the external pdfinfo tool in PostScript points, where A4 is 595 x 842 and A5 is
 * 420 x 595. Setting KEEP_PDF copies a written file to that path so it can be looked at by hand.
 */
#include "platform/grid_print.h"

#include "pdf_text.h"
#include "platform/data_grid.h"
#include "platform/grid_rows_model.h"
#include "platform/print_page.h"
#include "support/modal.h"
#include "support/qt_print.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

using namespace morlenta;

TEST(GridPages, LinesFallOnPagesUnderTheHeaderAndAboveTheFooter)
{
    // 100 high: header 20, captions 10, footer 10 leave room for 6 lines of 10.
    const GridPageMetrics m{100, 20, 10, 10, 10};
    struct Case {
        int lines;
        QList<int> counts;
    };
    // Zero lines still give one page with no lines, so the header and footer are printed even for
    // an empty list; 13 lines give 6 + 6 + 1.
    const Case cases[] = {
        {0, {0}}, {1, {1}}, {6, {6}}, {7, {6, 1}}, {13, {6, 6, 1}},
    };
    for (const Case &c : cases) {
        const QList<GridPageRange> pages = paginateGrid(c.lines, m);
        QList<int> counts;
        int next = 0;
        for (const GridPageRange &p : pages) {
            counts << p.count;
            // Each page must start where the previous one ended, so no line is skipped or printed
            // twice between pages.
            EXPECT_EQ(p.first, next);
            next += p.count;
        }
        // The line count is streamed into the failure message so a failing case can be told apart
        // from the others in the loop.
        EXPECT_EQ(counts, c.counts) << c.lines << " lines";
    }
    // A page too small for one line still prints one a page.
    EXPECT_EQ(paginateGrid(3, GridPageMetrics{30, 20, 10, 10, 10}).size(), 3);
}

TEST(GridPages, LandscapeOnlyWhenTheColumnsNeedIt)
{
    // A4 portrait with 10 mm margins on every side is the page that all three tables are measured
    // against.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                         QPageLayout::Millimeter);
    // Texts longer than the columns are on screen: each asks for its screen width.
    GridTable narrow, wide;
    narrow.lines.append(GridTableLine{});
    wide.lines.append(GridTableLine{});
    for (int i = 0; i < 5; ++i) {
        narrow.columns.append({QStringLiteral("К%1").arg(i), 100, false});
        narrow.lines[0].cells << QStringLiteral("дълъг текст на колоната, по-широк от нея");
    }
    for (int i = 0; i < 12; ++i) {
        wide.columns.append({QStringLiteral("К%1").arg(i), 100, false});
        wide.lines[0].cells << QStringLiteral("дълъг текст на колоната, по-широк от нея");
    }
    // A figure asks for its whole width, whatever the column's on screen.
    GridTable figures;
    figures.lines.append(GridTableLine{});
    for (int i = 0; i < 8; ++i) {
        figures.columns.append({QStringLiteral("К%1").arg(i), 20, true});
        figures.lines[0].cells << QStringLiteral("1234567890.12");
    }
    // The printer gets no title, subtitles or footer here, so only the columns decide the
    // orientation: five text columns fit portrait A4, twelve of the same do not, and eight figure
    // columns need landscape despite a screen width of only 20 each.
    EXPECT_FALSE(GridPrinter(narrow, {}, {}, {}).needsLandscape(a4));
    EXPECT_TRUE(GridPrinter(wide, {}, {}, {}).needsLandscape(a4));
    EXPECT_TRUE(GridPrinter(figures, {}, {}, {}).needsLandscape(a4));
}

namespace {

// Builds an in-memory model of n parts with the columns id, Type, Part, amnt and price. Every
// third row (i = 0, 3, 6, …) is a display and the rest are batteries, so 200 rows give 67 displays
// and 133 batteries, and 30 rows give 10 displays. The model is returned through a unique_ptr that
// the caller owns.
std::unique_ptr<GridRowsModel> manyParts(int n)
{
    std::vector<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({i + 1, i % 3 == 0 ? QStringLiteral("Дисплей") : QStringLiteral("Батерия"),
                        QStringLiteral("Част №%1").arg(i + 1), i % 7, 1.5});
    auto m = std::make_unique<GridRowsModel>();
    m->setRows({QStringLiteral("id"), QStringLiteral("Type"), QStringLiteral("Part"), QStringLiteral("amnt"),
                QStringLiteral("price")},
               std::move(rows));
    return m;
}

} // namespace

TEST(GridPdf, EveryPageCarriesHeaderCaptionsFooterAndPageNumber)
{
    QTemporaryDir dir;
    auto rows = manyParts(200);
    // The grid is declared after the model it shows, so it is destroyed first and never outlives
    // the rows it points to.
    DataGrid grid;
    grid.setModel(rows.get());
    grid.setColumnCaption(QStringLiteral("Type"), QStringLiteral("Вид"));
    grid.setColumnCaption(QStringLiteral("Part"), QStringLiteral("Наименование"));
    grid.setSummedColumns({QStringLiteral("amnt")});
    grid.setGroupColumns({QStringLiteral("Type")});
    // Groups are expanded before printing so every part line is printed, not only the group rows.
    grid.fullExpand();
    const QString footer = QStringLiteral("Сервиз „Дравик“ ЕООД, тел. 0888 123 456");
    grid.setPrintTitle(QStringLiteral("Номенклатура на резервни части"),
                       {QStringLiteral("Всички неотчетени поръчки")});
    grid.setPrintFooter(footer);
    const QString path = dir.filePath(QStringLiteral("grid.pdf"));
    ASSERT_TRUE(grid.writePdf(path));
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("KEEP_PDF"));

    const QStringList pages = test::pdfPages(path);
    ASSERT_GE(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        const QString &page = pages[i];
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(page.contains(QStringLiteral("Номенклатура на резервни части")));
        EXPECT_TRUE(page.contains(QStringLiteral("Всички неотчетени поръчки")));
        EXPECT_TRUE(page.contains(QStringLiteral("Наименование")));
        EXPECT_TRUE(page.contains(footer));
        EXPECT_TRUE(page.contains(QStringLiteral("Страница %1 от %2").arg(i + 1).arg(pages.size())));
    }
    const QString all = pages.join(QLatin1Char('\n'));
    // The battery group, with 133 of the 200 rows, is expected to come first and to start on the
    // first page.
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Вид: Батерия (133)")));
    EXPECT_TRUE(all.contains(QStringLiteral("Вид: Дисплей (67)")));
    EXPECT_TRUE(all.contains(QStringLiteral("Част №200")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Общо")));
    // Each row once: nothing lost or printed twice at a page break.
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Част №\\d+\\b"))), 200);

    // A path inside a folder that does not exist makes writePdf report failure instead of
    // succeeding.
    EXPECT_FALSE(grid.writePdf(dir.filePath(QStringLiteral("no/such/folder/grid.pdf"))));
}

TEST(GridPdf, CollapsedGroupsPrintAsTheirGroupRowsOnly)
{
    QTemporaryDir dir;
    auto rows = manyParts(30);
    DataGrid grid;
    grid.setModel(rows.get());
    grid.setGroupColumns({QStringLiteral("Type")});
    grid.fullCollapse();
    const QString path = dir.filePath(QStringLiteral("collapsed.pdf"));
    ASSERT_TRUE(grid.writePdf(path));
    const QStringList pages = test::pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    // With the groups collapsed, only the group rows with their counts (10 displays out of 30)
    // reach the PDF.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Type: Дисплей (10)")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Част №")));
}

TEST(GridPdf, WideColumnsTurnThePage)
{
    QTemporaryDir dir;
    GridRowsModel rows;
    QStringList fields;
    QVariantList row;
    for (int c = 0; c < 12; ++c) {
        fields << QStringLiteral("col%1").arg(c);
        // Twelve figures around 12 million each are wide enough to force a landscape page.
        row << 12345678.5 + c;
    }
    rows.setRows(fields, {row});
    DataGrid grid;
    grid.setModel(&rows);
    // pdfinfo prints several lines; the text after "Page size:" is kept and trimmed, so its start
    // holds the width and height in points.
    auto pageSize = [&](const QString &path) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {path});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput())
            .section(QStringLiteral("Page size:"), 1)
            .trimmed();
    };
    const QString wide = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(grid.writePdf(wide));
    // 842 x 595 points is A4 landscape; the full output is printed on failure.
    EXPECT_TRUE(pageSize(wide).startsWith(QStringLiteral("842 x 595"))) << pageSize(wide).toStdString();
    // Hiding eight of the twelve columns leaves four figures, which fit on portrait A4 (595 x
    // 842).
    for (int c = 4; c < 12; ++c)
        grid.setColumnVisible(QStringLiteral("col%1").arg(c), false);
    const QString narrow = dir.filePath(QStringLiteral("narrow.pdf"));
    ASSERT_TRUE(grid.writePdf(narrow));
    EXPECT_TRUE(pageSize(narrow).startsWith(QStringLiteral("595 x 842"))) << pageSize(narrow).toStdString();
}

namespace {

// A list as wide as a report can be: a date, a client and a long note, then
// amounts in the millions, each figure different.
GridTable wideList(int amountColumns, int rows)
{
    GridTable t;
    // The third value of each column is true only for the amount columns, which makes them
    // figures.
    t.columns.append({QStringLiteral("Дата"), 60, false});
    t.columns.append({QStringLiteral("Клиент"), 90, false});
    t.columns.append({QStringLiteral("Забележка"), 120, false});
    for (int c = 0; c < amountColumns; ++c)
        t.columns.append({QStringLiteral("Сума %1").arg(c + 1), 40, true});
    for (int r = 0; r < rows; ++r) {
        GridTableLine line;
        line.cells << QDate(2026, 12, 1).addDays(r).toString(QStringLiteral("dd.MM.yyyy"))
                   << QStringLiteral("„Агро Юг“ ООД, клон %1").arg(r + 1)
                   << QStringLiteral("ремонт на дисплея, смяна на батерията и почистване на платката, ред %1")
                          .arg(r + 1);
        for (int c = 0; c < amountColumns; ++c)
            line.cells << QString::asprintf("%8.2f", 1000000.0 * (c + 1) + r * 1000 + 0.37);
        t.lines << line;
    }
    GridTableLine total;
    total.kind = GridTableLine::Total;
    total.text = QStringLiteral("Общо");
    // The total line has three empty cells under the date, client and note columns, so its sums
    // line up with the amount columns.
    total.cells = QStringList(3, QString());
    for (int c = 0; c < amountColumns; ++c)
        total.cells << QString::asprintf("%8.2f", 98765432.0 + c);
    t.lines << total;
    return t;
}

QString pageSizeOf(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // Waits up to 30 seconds for pdfinfo before reading what it printed.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).section(QStringLiteral("Page size:"), 1).trimmed();
}

} // namespace

// A list too wide for a portrait page: landscape, smaller text, the notes
// wrapped, and not one figure or date cut.
TEST(GridPdf, AWideListPrintsEveryFigureAndDateWhole)
{
    QTemporaryDir dir;
    const GridTable t = wideList(8, 30);
    GridPrinter printer(t, QStringLiteral("Справка продажби"),
                        {QStringLiteral("От 01.12.2026 до 31.12.2026")}, QStringLiteral("Сервиз „Дравик“"));
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(printer.writePdf(path));
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("KEEP_PDF"));
    EXPECT_TRUE(pageSizeOf(path).startsWith(QStringLiteral("842 x 595"))) << pageSizeOf(path).toStdString();
    const QStringList pages = test::pdfPages(path);
    ASSERT_FALSE(pages.isEmpty());
    const QString all = pages.join(QLatin1Char('\n'));
    // Checks that every cell of the table, every figure and date among them, appears in the
    // extracted text.
    test::expectEveryFigurePrinted(t, all);
    // One page across: every row's amounts on the same page as its date.
    EXPECT_EQ(all.count(QStringLiteral("Сума 8")), pages.size());
    // The long notes wrapped, every word of them printed.
    for (const QString &word : t.lines[29].cells[2].split(QLatin1Char(' ')))
        EXPECT_TRUE(all.contains(word)) << word.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("ред 30")));
}

// Wider than any page at the least readable size: the columns go on to pages
// across, the date repeated on each, every page with its head and foot.
TEST(GridPdf, WhatDoesNotFitGoesToPagesAcross)
{
    QTemporaryDir dir;
    // Twenty-four amount columns and sixty rows are more than one landscape page can hold across.
    const GridTable t = wideList(24, 60);
    GridPrinter printer(t, QStringLiteral("Справка продажби"), {}, QStringLiteral("Сервиз „Дравик“"));
    const QString path = dir.filePath(QStringLiteral("across.pdf"));
    ASSERT_TRUE(printer.writePdf(path));
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("KEEP_PDF"));
    const QStringList pages = test::pdfPages(path);
    ASSERT_GE(pages.size(), 4);
    const QString all = pages.join(QLatin1Char('\n'));
    test::expectEveryFigurePrinted(t, all);
    int withLastColumn = 0;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Справка продажби")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Сервиз „Дравик“")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Страница %1 от %2").arg(i + 1).arg(pages.size())));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Дата")));
        withLastColumn += pages[i].contains(QStringLiteral("Сума 24")) ? 1 : 0;
    }
    // Each amount once: the columns are parted among the pages, not printed twice.
    EXPECT_EQ(all.count(QString::asprintf("%8.2f", 24000000.0 + 59 * 1000 + 0.37)), 1);
    // The last column is on at least one page but not on all of them, so the columns were really
    // split across pages.
    EXPECT_GE(withLastColumn, 1);
    EXPECT_LT(withLastColumn, pages.size());
}

TEST(DocumentPdf, FooterOnEveryPageAndTheWholeText)
{
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // 150 lines of text are more than one page holds, so the footer has to repeat on at least two
    // pages.
    for (int i = 1; i <= 150; ++i)
        cursor.insertText(QStringLiteral("Ред %1 от картата\n").arg(i));
    const QString footer = QStringLiteral("Отпечатано от „Morlenta“, Dravik");
    DocumentPrinter printer(footer);
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    ASSERT_TRUE(printer.writePdf(path, doc));

    const QStringList pages = test::pdfPages(path);
    ASSERT_GE(pages.size(), 2);
    for (const QString &page : pages)
        EXPECT_TRUE(page.contains(footer));
    const QString all = pages.join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Ред \\d+ от картата"))), 150);
    EXPECT_TRUE(all.contains(QStringLiteral("Ред 150 от картата")));
    // As with grids, a PDF path in a missing folder makes writePdf return false.
    EXPECT_FALSE(printer.writePdf(dir.filePath(QStringLiteral("missing/doc.pdf")), doc));
}

// The clerk opens the preview of a landscape card: it shows the page the card
// asks for, as wide as the window, and the card goes to a PDF file from there.
TEST(DocumentPreview, OpensOnTheDocumentsPageAtPageWidthAndSavesItAsPdf)
{
    QTemporaryDir dir;
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Приемо-предавателен протокол № 17"));
    PageSetup setup;
    setup.paper = QPageSize(QPageSize::A5);
    setup.orientation = QPageLayout::Landscape;
    // The A5 landscape setup is stored on the document itself, and the preview is expected to take
    // its page from there.
    setPageSetup(doc, setup);
    const QString path = dir.filePath(QStringLiteral("protokol.pdf"));
    bool checked = false;
    // The handler runs while preview() is open, before it returns; checked records that it really
    // ran.
    test::onDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        auto *view = d->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
        EXPECT_EQ(view->orientation(), QPageLayout::Landscape);
        auto *pdf = d->findChild<QAction *>(QStringLiteral("actPdf"));
        ASSERT_NE(pdf, nullptr);
        EXPECT_EQ(pdf->text(), QStringLiteral("Запис в PDF"));
        // The file dialog handler is set up before the PDF action is triggered, so it can fill in
        // the path and press Return to accept.
        test::onDialog<QFileDialog>([&](QFileDialog *f) {
            auto *name = f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        pdf->trigger();
        checked = true;
        // Rejecting the preview closes it, which lets preview() return to the test.
        d->reject();
    });
    DocumentPrinter(QStringLiteral("Отпечатано с Morlenta"))
        .preview(nullptr, doc, QStringLiteral("Протокол"));
    ASSERT_TRUE(checked);
    const QStringList pages = test::pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("протокол № 17")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Отпечатано с Morlenta")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    // Only the first line after "Page size:" is kept; 595 x 420 points is A5 in landscape.
    const QString size = QString::fromUtf8(info.readAllStandardOutput())
                             .section(QStringLiteral("Page size:"), 1)
                             .section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(size.contains(QStringLiteral("595 x 420"))) << size.toStdString();
}
