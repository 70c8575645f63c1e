#include "platform/print_page.h"

#include "common/prompt.h"
#include "platform/message_prompt.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace morlenta {

QFont printFont(double pointSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

void fitPreviewWindow(QWidget &dialog)
{
    const QScreen *screen = dialog.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    dialog.resize(area.width() * 4 / 5, area.height() * 9 / 10);
}

double pageFooterHeight(QPrinter *printer)
{
    return QFontMetricsF(printFont(8), printer).height() * 2.0;
}

void paintPageFooter(QPainter &painter, const QRectF &area, const QString &footer, const QString &pageText)
{
    painter.save();
    const QFont font = printFont(8);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0));
    const QFontMetricsF fm(font, painter.device());
    const double gap = fm.height() * 0.5;
    painter.drawLine(QPointF(area.left(), area.top() + gap * 0.5),
                     QPointF(area.right(), area.top() + gap * 0.5));
    const QRectF text(area.left(), area.top() + gap, area.width(), area.height() - gap);
    const double pageWidth = pageText.isEmpty() ? 0 : fm.horizontalAdvance(pageText) + fm.height();
    const QRectF left(text.left(), text.top(), text.width() - pageWidth, text.height());
    painter.drawText(left, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(footer, Qt::ElideRight, left.width()));
    if (!pageText.isEmpty())
        painter.drawText(text, Qt::AlignRight | Qt::AlignTop, pageText);
    painter.restore();
}

void runPrintPreview(QPrinter &printer, QWidget *parent, const QString &title,
                     const std::function<bool(QPrinter *)> &paint, Prompt *prompt)
{
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("TfrmPreview"));
    fitPreviewWindow(dialog);
    const QString caption = title.isEmpty() ? QStringLiteral("Преглед преди печат") : title;
    dialog.setWindowTitle(caption);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) { paint(p); });
    // The page as wide as the window: a whole page fitted in is too small to read.
    // Through the dialog's own button, so that its tool bar shows the zoom in use.
    if (auto *fitWidth = dialog.findChild<QAction *>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    else if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QIcon::fromTheme(QStringLiteral("document-save-as")),
                                      QStringLiteral("Запис в PDF"));
        pdf->setObjectName(QStringLiteral("actPdf"));
        pdf->setToolTip(QStringLiteral("Записва документа във файл PDF"));
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(pdf)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
            QString name = caption;
            name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|]+)")), QStringLiteral(" "));
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            QString path =
                QFileDialog::getSaveFileName(&dialog, QStringLiteral("Запис в PDF"),
                                             QDir(folder).filePath(name.trimmed() + QStringLiteral(".pdf")),
                                             QStringLiteral("Документи PDF (*.pdf)"));
            if (path.isEmpty())
                return;
            if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            // The page as set up in the preview, orientation included.
            QPrinter out(QPrinter::HighResolution);
            out.setPageLayout(printer.pageLayout());
            out.setFullPage(printer.fullPage());
            out.setOutputFormat(QPrinter::PdfFormat);
            out.setOutputFileName(path);
            out.setCreator(QStringLiteral("Morlenta"));
            if (!paint(&out)) {
                MessagePrompt fallback(&dialog);
                (prompt ? *prompt : static_cast<Prompt &>(fallback))
                    .error(QStringLiteral("Файлът не може да бъде записан: %1").arg(path));
            }
        });
    }
    dialog.exec();
}

namespace {

// The print footer's foot above the paper's edge: clear of what printers cannot reach.
constexpr double kFooterEdgePoints = 18;

// The part a page shows: the first page's own, else the left or right one on
// facing pages, else the common one.
QTextDocument *partForPage(const QTextDocument &doc, const PageSetup &setup, bool header, int page)
{
    const auto part = [&](PagePart h, PagePart f) { return pagePart(doc, header ? h : f); };
    if (page == 1 && setup.titlePage)
        return part(PagePart::HeaderFirst, PagePart::FooterFirst);
    QTextDocument *common = part(PagePart::Header, PagePart::Footer);
    if (page % 2 == 0 && setup.facing) {
        if (QTextDocument *left = part(PagePart::HeaderLeft, PagePart::FooterLeft))
            return left;
    } else if (QTextDocument *right = part(PagePart::HeaderRight, PagePart::FooterRight);
               right && (!common || setup.facing)) {
        return right;
    }
    return common;
}

// Whether two paragraphs stand in the same run of text: one frame, and in a
// table the same cell.
bool sameFlow(const QTextBlock &a, const QTextBlock &b)
{
    const QTextCursor ca(a), cb(b);
    if (ca.currentFrame() != cb.currentFrame())
        return false;
    QTextTable *table = ca.currentTable();
    return !table || table->cellAt(a.position()) == table->cellAt(b.position());
}

// The layout scales fonts, tables, pictures, tab stops, line heights and the
// space above and below a paragraph to the device, but takes a paragraph's side indents
// as device pixels; they are given at 96 dpi like every other length.
void scaleParagraphs(QTextDocument &doc, double factor)
{
    // The layout also takes the larger of the space below a paragraph and
    // above the next, where word processors add the two.
    QTextBlock previous;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat f = block.blockFormat();
        f.setLeftMargin(f.leftMargin() * factor);
        f.setRightMargin(f.rightMargin() * factor);
        f.setTextIndent(f.textIndent() * factor);
        if (previous.isValid() && previous.next() == block && sameFlow(previous, block)) {
            QTextBlockFormat before = previous.blockFormat();
            f.setTopMargin(f.topMargin() + before.bottomMargin());
            before.setBottomMargin(0);
            QTextCursor(previous).setBlockFormat(before);
        }
        QTextCursor(block).setBlockFormat(f);
        previous = block;
    }
}

void tablesIn(QTextFrame *frame, QList<QTextTable *> &tables)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables.append(table);
        tablesIn(child, tables);
    }
}

// The layout drops the space below the paragraph before a table and above
// the one after it, where word processors keep both; the table's own margins
// take them. The empty paragraph the layout hides after a table is left.
void keepSpacingAroundTables(QTextDocument &doc)
{
    QList<QTextTable *> tables;
    tablesIn(doc.rootFrame(), tables);
    for (QTextTable *table : std::as_const(tables)) {
        QTextFrame *parent = table->parentFrame();
        auto *parentTable = qobject_cast<QTextTable *>(parent);
        const QTextTableCell cell =
            parentTable ? parentTable->cellAt(table->lastPosition() + 1) : QTextTableCell();
        const auto beside = [&](const QTextBlock &b) {
            return b.isValid() && QTextCursor(b).currentFrame() == parent &&
                   (!parentTable || parentTable->cellAt(b.position()) == cell);
        };
        QTextTableFormat f = table->format();
        bool changed = false;
        const QTextBlock before = doc.findBlock(table->firstPosition()).previous();
        if (beside(before) && before.blockFormat().bottomMargin() > 0) {
            QTextBlockFormat b = before.blockFormat();
            f.setTopMargin(f.topMargin() + b.bottomMargin());
            f.setProperty(kSpaceAboveTableProperty, b.bottomMargin());
            b.setBottomMargin(0);
            QTextCursor(before).setBlockFormat(b);
            changed = true;
        }
        const QTextBlock after = doc.findBlock(table->lastPosition() + 1);
        if (beside(after) && after.length() > 1 && after.blockFormat().topMargin() > 0) {
            QTextBlockFormat b = after.blockFormat();
            f.setBottomMargin(f.bottomMargin() + b.topMargin());
            b.setTopMargin(0);
            QTextCursor(after).setBlockFormat(b);
            changed = true;
        }
        if (changed)
            table->setFormat(f);
    }
}

quint16 bigEndian16(const QByteArray &table, int at)
{
    return at + 2 <= table.size() ? quint16((uchar(table[at]) << 8) | uchar(table[at + 1])) : 0;
}

// How much taller, in device pixels, the layout makes a line of this font
// than word processors do. The layout adds the font's line gap to its
// Windows ascent and descent, which for many fonts (Carlito, Caladea) already
// hold that gap; word processors take the ascent, descent and line gap of
// the font's horizontal header, or the typographic ones where the font asks
// for those, as the layout then does too.
double extraLineHeight(const QFont &font, QPaintDevice *device)
{
    const QFont onDevice(font, device);
    const QFontMetricsF m(onDevice, device);
    const QRawFont raw = QRawFont::fromFont(onDevice);
    if (!raw.isValid() || raw.unitsPerEm() <= 0)
        return 0;
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray os2 = raw.fontTable("OS/2");
    constexpr int kUseTypoMetrics = 1 << 7;
    if (hhea.size() < 10 || (os2.size() >= 74 && (bigEndian16(os2, 62) & kUseTypoMetrics)))
        return 0;
    const double ascent = qint16(bigEndian16(hhea, 4)), descent = -qint16(bigEndian16(hhea, 6));
    const double gap = std::max(0, int(qint16(bigEndian16(hhea, 8))));
    if (ascent + descent <= 0)
        return 0;
    const double em = raw.pixelSize() / raw.unitsPerEm();
    return m.ascent() + m.descent() + m.leading() - (ascent + descent + gap) * em;
}

// Lines as tall as word processors make them: the block's tallest font sets
// how much the layout's lines are to be shortened (or lengthened).
void matchLineHeights(QTextDocument &doc, QPaintDevice *device)
{
    const double scaling = device->logicalDpiY() / 96.0;
    QHash<QString, double> known;
    const auto extra = [&](const QFont &font) {
        const QString key = font.key();
        if (const auto it = known.constFind(key); it != known.cend())
            return *it;
        return *known.insert(key, extraLineHeight(font, device));
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat f = block.blockFormat();
        double raw = -1, excess = 0;
        const auto consider = [&](const QTextCharFormat &c) {
            const QFont font(c.font(), device);
            const QFontMetricsF m(font, device);
            const double h = m.ascent() + m.descent() + m.leading();
            if (h > raw) {
                raw = h;
                excess = extra(c.font());
            }
        };
        if (block.length() <= 1)
            consider(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            consider(it.fragment().charFormat());
        if (std::abs(excess) < 0.01 * scaling)
            continue;
        // The line's height as word processors have it, in device pixels.
        double wanted = raw - excess;
        switch (f.lineHeightType()) {
        case QTextBlockFormat::SingleHeight: break;
        case QTextBlockFormat::ProportionalHeight: wanted *= f.lineHeight() / 100.0; break;
        case QTextBlockFormat::MinimumHeight:
            // Taller than the font's line: the same either way, the text at the line's foot.
            if (f.lineHeight() * scaling >= raw)
                continue;
            wanted = std::max(wanted, f.lineHeight() * scaling);
            break;
        case QTextBlockFormat::LineDistanceHeight: wanted += f.lineHeight() * scaling; break;
        default: continue; // a fixed height is the same everywhere
        }
        f.setLineHeight((wanted - raw) / scaling, QTextBlockFormat::LineDistanceHeight);
        QTextCursor(block).setBlockFormat(f);
    }
}

// How far a line takes the text down: its advance, which a shortened line
// makes less than the line's own height.
double lineAdvance(const QTextBlock &block, const QTextLine &line, const QPaintDevice *device)
{
    const double scaling = device ? device->logicalDpiY() / 96.0 : 1.0;
    const double raw = std::ceil(line.ascent() + line.descent() + line.leading());
    return block.blockFormat().lineHeight(raw, scaling);
}

// Where the text of a cell ends: below its last line's advance.
double contentBottom(QAbstractTextDocumentLayout &layout, const QTextBlock &block)
{
    const QRectF rect = layout.blockBoundingRect(block);
    const QTextLayout *lines = block.layout();
    if (!lines || lines->lineCount() == 0)
        return rect.bottom();
    const QTextLine line = lines->lineAt(lines->lineCount() - 1);
    return rect.top() + line.y() + lineAdvance(block, line, layout.paintDevice());
}

// A table that the layout took on to the next page starts it without the
// space of the paragraph before, which stays at the foot of the page before,
// as in word processors; a break of its own keeps it on the new page.
void startPagesWithoutSpace(QTextDocument &doc)
{
    const double pageHeight = doc.pageSize().height();
    if (pageHeight <= 0 || pageHeight >= QWIDGETSIZE_MAX)
        return;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextFrame *child : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(child);
        if (!table || !table->format().hasProperty(kSpaceAboveTableProperty))
            continue;
        // The first row on a later page than the paragraph before ends.
        const QTextBlock before = doc.findBlock(table->firstPosition()).previous();
        const QTextBlock first = table->cellAt(0, 0).firstCursorPosition().block();
        if (!before.isValid() ||
            std::floor(layout->blockBoundingRect(first).top() / pageHeight) <=
                std::floor((layout->blockBoundingRect(before).bottom() - 1) / pageHeight))
            continue;
        QTextTableFormat f = table->format();
        f.setTopMargin(f.topMargin() - f.doubleProperty(kSpaceAboveTableProperty));
        f.clearProperty(kSpaceAboveTableProperty);
        f.setPageBreakPolicy(f.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(f);
    }
}

// A line that a row of exact height shows only in part: drawn from the
// uncut copy of the document, clipped to its cell.
struct CutLine {
    int block = 0, line = 0; // in the uncut copy
    QPointF origin;          // where that block's layout is drawn, in the laid-out document
    QRectF clip;             // the cell, in the laid-out document
};

// A document laid out for the device, with the lines of exact rows cut.
struct LaidOut {
    std::unique_ptr<QTextDocument> doc;
    std::unique_ptr<QTextDocument> uncut;
    QList<CutLine> cut;
    QTextDocument *operator->() const { return doc.get(); }
};

// The cut lines that meet `area` of the laid-out document.
void drawCutLines(QPainter &painter, const LaidOut &laid, const QRectF &area)
{
    for (const CutLine &c : laid.cut) {
        const QRectF clip = c.clip & area;
        if (clip.isEmpty())
            continue;
        const QTextBlock block = laid.uncut->findBlockByNumber(c.block);
        if (!block.isValid() || c.line >= block.layout()->lineCount())
            continue;
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.setPen(Qt::black);
        block.layout()->lineAt(c.line).draw(&painter, c.origin);
        painter.restore();
    }
}

// A cell by its place; the table may go with a cut around it.
struct CellRef {
    QPointer<QTextTable> table;
    int row, column;
    QTextTableCell cell() const { return table->cellAt(row, column); }
};

// The width of a cell's top or bottom edge where the layout collapses the
// borders of neighbouring cells: the wider of the two, each its own border,
// else the table's grid.
double edgeWidth(QTextTable *table, const QTextTableCell &cell, bool top)
{
    const QTextTableFormat tf = table->format();
    const bool grid = tf.borderCollapse() && tf.border() >= 1;
    const auto own = [&](const QTextTableCell &c, bool upper) {
        if (!c.isValid())
            return 0.0;
        const QTextFormat f = c.format();
        const int style =
            upper ? QTextFormat::TableCellTopBorderStyle : QTextFormat::TableCellBottomBorderStyle;
        const int width = upper ? QTextFormat::TableCellTopBorder : QTextFormat::TableCellBottomBorder;
        if (f.hasProperty(style))
            return f.hasProperty(width) ? f.doubleProperty(width) : 3.0;
        if (!grid)
            return 0.0;
        const bool outermost = upper ? c.row() == 0 : c.row() + c.rowSpan() >= table->rows();
        return outermost && tf.border() > 1 ? tf.border() : 1.0;
    };
    const double mine = own(cell, top);
    if (!tf.borderCollapse())
        return mine;
    const int row = top ? cell.row() - 1 : cell.row() + cell.rowSpan();
    const QTextTableCell next =
        row >= 0 && row < table->rows() ? table->cellAt(row, cell.column()) : QTextTableCell();
    return std::max(mine, own(next, !top));
}

// A row's height holds its borders; the layout gives each cell half of the
// borders above and below it.
double cellBorders(QTextTable *table, const QTextTableCell &cell)
{
    return (edgeWidth(table, cell, true) + edgeWidth(table, cell, false)) / 2;
}

// The layout gives a table with collapsed borders one pixel of its frame's
// border around the cells, which word processors do not have.
void dropFrameBorders(QTextDocument &doc)
{
    QList<QTextTable *> tables;
    tablesIn(doc.rootFrame(), tables);
    for (QTextTable *table : std::as_const(tables)) {
        QTextTableFormat f = table->format();
        const double b = f.border();
        if (!f.borderCollapse() || b <= 0)
            continue;
        f.setTopMargin(f.topMargin() - b);
        f.setBottomMargin(f.bottomMargin() - b);
        f.setLeftMargin(f.leftMargin() - b);
        f.setRightMargin(f.rightMargin() - b);
        table->setFormat(f);
    }
}

// Cells of rows with a height are padded to it, above, below or both as the
// cell's text sits; `factor` is device pixels per document pixel. In a row of
// exact height, what does not fit is cut off as word processors do: lines
// that start below the cell are dropped, one that starts inside it is shown
// as far as the cell reaches, and the text then sits at the top.
void fitRowHeights(LaidOut &laid, double factor)
{
    QTextDocument &doc = *laid.doc;
    QList<QTextTable *> tables;
    tablesIn(doc.rootFrame(), tables);
    if (tables.isEmpty())
        return;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    layout->documentSize(); // lays the document out

    struct Cut {
        CellRef cell;
        int from = 0; // the first position removed
        bool wholeCell = false;
        int block = -1, line = 0; // the line shown in part, if any
        double lineTop = 0;       // relative to the cell's first block
        double blockLeft = 0;
    };
    QList<Cut> cuts;
    for (QTextTable *table : std::as_const(tables)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                if (!f.boolProperty(kRowHeightExactProperty))
                    continue;
                const double available = (f.doubleProperty(kRowHeightProperty) - f.topPadding() -
                                          f.bottomPadding() - cellBorders(table, cell)) *
                                         factor;
                const QTextBlock first = cell.firstCursorPosition().block();
                const QTextBlock last = cell.lastCursorPosition().block();
                const double top = layout->blockBoundingRect(first).top();
                if (contentBottom(*layout, last) - top <= available + 0.5)
                    continue;
                Cut cut{{table, r, c}};
                bool found = false;
                for (QTextBlock b = first; b.isValid() && !found; b = b.next()) {
                    const QRectF rect = layout->blockBoundingRect(b);
                    const QTextLayout *lines = b.layout();
                    for (int i = 0; i < lines->lineCount() && !found; ++i) {
                        const QTextLine line = lines->lineAt(i);
                        const double lineTop = rect.top() + line.y() - top;
                        if (lineTop + lineAdvance(b, line, layout->paintDevice()) <= available + 0.5)
                            continue;
                        found = true;
                        cut.from = i > 0        ? b.position() + line.textStart()
                                   : b == first ? b.position()
                                                : b.position() - 1;
                        cut.wholeCell = i == 0 && b == first;
                        // Shown in part when it starts clear of the cell's foot
                        // (its border and a rounding).
                        if (lineTop < available - 96.0 / 72.0 * factor) {
                            cut.block = b.blockNumber();
                            cut.line = i;
                            cut.lineTop = lineTop;
                            cut.blockLeft = rect.left();
                        }
                    }
                    if (b == last)
                        break;
                }
                if (found)
                    cuts.append(cut);
            }
        }
    }
    if (!cuts.isEmpty()) {
        if (std::any_of(cuts.cbegin(), cuts.cend(), [](const Cut &c) { return c.block >= 0; })) {
            laid.uncut.reset(doc.clone());
            QTextCursor firstBlock(laid.uncut.get());
            firstBlock.setBlockFormat(doc.begin().blockFormat());
            firstBlock.setBlockCharFormat(doc.begin().charFormat());
            laid.uncut->documentLayout()->setPaintDevice(layout->paintDevice());
            laid.uncut->setPageSize(doc.pageSize());
            laid.uncut->setTextWidth(doc.textWidth());
            laid.uncut->documentLayout()->documentSize();
        }
        // From the end, so that the positions of the cuts before stay right.
        std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.from > b.from; });
        for (const Cut &cut : std::as_const(cuts)) {
            if (!cut.cell.table)
                continue;
            QTextCursor remove(&doc);
            remove.setPosition(cut.from);
            remove.setPosition(cut.cell.cell().lastPosition(), QTextCursor::KeepAnchor);
            remove.removeSelectedText();
            QTextTableCellFormat f = cut.cell.cell().format().toTableCellFormat();
            f.setVerticalAlignment(QTextCharFormat::AlignTop);
            cut.cell.cell().setFormat(f);
            if (cut.wholeCell) {
                // Not even a line fits: the empty paragraph left takes no height.
                QTextCursor empty = cut.cell.cell().firstCursorPosition();
                QTextBlockFormat b = empty.blockFormat();
                b.setLineHeight(0, QTextBlockFormat::FixedHeight);
                b.setTopMargin(0);
                b.setBottomMargin(0);
                empty.setBlockFormat(b);
            }
        }
        // Tables nested in what was cut are gone.
        tables.clear();
        tablesIn(doc.rootFrame(), tables);
        layout->documentSize();
    }

    QList<std::pair<QTextTableCell, QTextTableCellFormat>> changes;
    for (QTextTable *table : std::as_const(tables)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                const QVariant height = f.property(kRowHeightProperty);
                if (!height.isValid())
                    continue;
                const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
                const double content =
                    contentBottom(*layout, cell.lastCursorPosition().block()) - first.top();
                const double extra = height.toDouble() - (f.topPadding() + f.bottomPadding()) -
                                     cellBorders(table, cell) - content / factor;
                if (extra <= 0.1)
                    continue;
                const double above = f.verticalAlignment() == QTextCharFormat::AlignMiddle   ? extra / 2
                                     : f.verticalAlignment() == QTextCharFormat::AlignBottom ? extra
                                                                                             : 0;
                f.setTopPadding(f.topPadding() + above);
                f.setBottomPadding(f.bottomPadding() + extra - above);
                changes.append({cell, f});
            }
        }
    }
    for (auto &[cell, f] : changes)
        cell.setFormat(f);

    layout->documentSize();
    startPagesWithoutSpace(doc);
    // Where the lines shown in part go, now that the rows have their heights.
    layout->documentSize();
    for (const Cut &cut : std::as_const(cuts)) {
        if (cut.block < 0 || !cut.cell.table)
            continue;
        const QTextTableCell cell = cut.cell.cell();
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        const double top = layout->blockBoundingRect(cell.firstCursorPosition().block()).top();
        const QTextLine line = laid.uncut->findBlockByNumber(cut.block).layout()->lineAt(cut.line);
        const double cellTop = top - f.topPadding() * factor;
        const double cellBottom = cellTop + f.doubleProperty(kRowHeightProperty) * factor;
        CutLine shown;
        shown.block = cut.block;
        shown.line = cut.line;
        shown.origin = QPointF(cut.blockLeft, top + cut.lineTop - line.y());
        shown.clip =
            QRectF(cut.blockLeft + line.x() - f.leftPadding() * factor, cellTop,
                   line.width() + (f.leftPadding() + f.rightPadding()) * factor, cellBottom - cellTop);
        laid.cut.append(shown);
    }
}

// A copy for the device: QTextDocument::clone() gives the first block the
// format of an empty one, so it is set again.
std::unique_ptr<QTextDocument> copyOf(const QTextDocument &document, QPrinter *printer)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    QTextCursor first(copy.get());
    first.setBlockFormat(document.begin().blockFormat());
    first.setBlockCharFormat(document.begin().charFormat());
    scaleParagraphs(*copy, printer->resolution() / 96.0);
    keepSpacingAroundTables(*copy);
    dropFrameBorders(*copy);
    matchLineHeights(*copy, printer);
    copy->documentLayout()->setPaintDevice(printer);
    return copy;
}

LaidOut laidOutPart(const QTextDocument &part, QPrinter *printer, double width, int page, int pages)
{
    LaidOut laid{copyOf(part, printer)};
    QTextDocument *copy = laid.doc.get();
    for (const auto &[mark, value] : {std::pair{kPageNumberMark, page}, std::pair{kPageCountMark, pages}}) {
        QTextCursor c(copy);
        while (!(c = copy->find(QString(QChar(mark)), c)).isNull())
            c.insertText(QString::number(value), c.charFormat());
    }
    copy->documentLayout()->setPaintDevice(printer);
    copy->setTextWidth(width);
    fitRowHeights(laid, printer->resolution() / 96.0);
    return laid;
}

// Where the pieces of a page go, in device pixels of the paper.
struct Sheet {
    double k = 1; // device pixels per point
    double width = 0, height = 0;
    double left = 0, textWidth = 0;
    double top = 0, bottom = 0;
    double bodyHeight() const { return bottom - top; }
};

Sheet sheetFor(QPrinter *printer, const QTextDocument &document, const PageSetup &setup, bool printFooter)
{
    Sheet s;
    s.k = printer->resolution() / 72.0;
    const QRect paper = printer->pageLayout().fullRectPixels(printer->resolution());
    s.width = paper.width();
    s.height = paper.height();
    double left = setup.margins.left() * s.k, right = setup.margins.right() * s.k;
    if (s.width - left - right < 36 * s.k)
        left = right = std::max(0.0, (s.width - 36 * s.k) / 2);
    s.left = left;
    s.textWidth = s.width - left - right;
    s.top = setup.margins.top() * s.k;
    s.bottom = s.height - setup.margins.bottom() * s.k;
    // A header or footer taller than its margin pushes the body away, as word processors do.
    for (int i = 0; i < kPagePartCount; ++i) {
        const auto kind = PagePart(i);
        const QTextDocument *part = pagePart(document, kind);
        if (!part)
            continue;
        const double h = laidOutPart(*part, printer, s.textWidth, 1, 1)->size().height();
        if (kind < PagePart::Footer)
            s.top = std::max(s.top, setup.headerY * s.k + h);
        else
            s.bottom = std::min(s.bottom, s.height - setup.footerY * s.k - h);
    }
    if (printFooter)
        s.bottom = std::min(s.bottom, s.height - kFooterEdgePoints * s.k - pageFooterHeight(printer));
    // Whatever the header and footer take, a third of the page is left for the text.
    const double least = s.height / 3;
    if (s.bottom - s.top < least) {
        s.top = std::min(s.top, std::max(0.0, s.bottom - least));
        if (s.bottom - s.top < least)
            s.bottom = std::min(s.height, s.top + least);
    }
    return s;
}

LaidOut laidOutBody(QPrinter *printer, const QTextDocument &document, const Sheet &sheet)
{
    LaidOut laid{copyOf(document, printer)};
    laid->setPageSize(QSizeF(sheet.textWidth, sheet.bodyHeight()));
    fitRowHeights(laid, printer->resolution() / 96.0);
    return laid;
}

// The floating pictures of `source` whose anchors lie on this page of `laidOut`;
// `origin` is where the laid-out document's top left corner is on the paper,
// `pageHeight` its page height (0 for a header or footer, which is one page).
void drawFloats(QPainter &painter, const QTextDocument &source, const QTextDocument &laidOut,
                const Sheet &sheet, const PageSetup &setup, QPointF origin, double pageHeight, int page)
{
    const QList<FloatingPicture> pictures = floatingPictures(source);
    if (pictures.isEmpty())
        return;
    for (QTextBlock block = laidOut.begin(); block.isValid(); block = block.next()) {
        const QVariant anchors = block.blockFormat().property(kFloatAnchorProperty);
        if (!anchors.isValid())
            continue;
        const QRectF r = laidOut.documentLayout()->blockBoundingRect(block);
        double anchorY = origin.y() + r.top();
        if (pageHeight > 0) {
            if (int(r.top() / pageHeight) != page)
                continue;
            anchorY -= page * pageHeight;
        }
        for (const QVariant &v : anchors.toList()) {
            const int i = v.toInt();
            if (i < 0 || i >= pictures.size())
                continue;
            const FloatingPicture &f = pictures[i];
            const QImage image = source.resource(QTextDocument::ImageResource, QUrl(f.image)).value<QImage>();
            if (image.isNull())
                continue;
            const double x =
                (f.horizontal == FloatingPicture::From::Page ? 0 : sheet.left) + f.box.left() * sheet.k;
            const double y0 = f.vertical == FloatingPicture::From::Page     ? 0
                              : f.vertical == FloatingPicture::From::Margin ? setup.margins.top() * sheet.k
                                                                            : anchorY;
            painter.drawImage(
                QRectF(x, y0 + f.box.top() * sheet.k, f.box.width() * sheet.k, f.box.height() * sheet.k),
                image);
        }
    }
}

} // namespace

PageSetup DocumentPrinter::setupFor(const QTextDocument &document) const
{
    PageSetup s = pageSetup(document).value_or(PageSetup{});
    if (layout_) {
        s.paper = layout_->pageSize();
        s.orientation = layout_->orientation();
        s.margins = layout_->margins(QPageLayout::Point);
    }
    return s;
}

void DocumentPrinter::applyLayout(QPrinter *printer, const QTextDocument &document) const
{
    const PageSetup s = setupFor(document);
    if (s.paper && s.paper->isValid())
        printer->setPageSize(*s.paper);
    printer->setPageOrientation(s.orientation);
    // The pieces are placed on the whole sheet: the template's margins, not the printer's.
    printer->setFullPage(true);
}

int DocumentPrinter::pageCount(QPrinter *printer, const QTextDocument &document) const
{
    printer->setFullPage(true);
    const Sheet sheet = sheetFor(printer, document, setupFor(document), !footer_.isEmpty());
    return laidOutBody(printer, document, sheet)->pageCount();
}

bool DocumentPrinter::render(QPrinter *printer, const QTextDocument &document) const
{
    const PageSetup setup = setupFor(document);
    printer->setFullPage(true);
    const Sheet sheet = sheetFor(printer, document, setup, !footer_.isEmpty());
    const LaidOut body = laidOutBody(printer, document, sheet);
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const int pages = body->pageCount();
    const double bodyHeight = sheet.bodyHeight();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        for (const bool header : {true, false}) {
            const QTextDocument *part = partForPage(document, setup, header, p + 1);
            if (!part)
                continue;
            const auto laid = laidOutPart(*part, printer, sheet.textWidth, p + 1, pages);
            const double h = laid->size().height();
            const double y = header ? setup.headerY * sheet.k : sheet.height - setup.footerY * sheet.k - h;
            painter.save();
            painter.setClipRect(header ? QRectF(0, 0, sheet.width, sheet.top)
                                       : QRectF(0, sheet.bottom, sheet.width, sheet.height - sheet.bottom));
            painter.translate(sheet.left, y);
            laid->documentLayout()->draw(&painter, {});
            drawCutLines(painter, laid, QRectF(-sheet.left, 0, sheet.width, laid->size().height()));
            painter.restore();
            painter.save();
            drawFloats(painter, *part, *laid.doc, sheet, setup, QPointF(sheet.left, y), 0, 0);
            painter.restore();
        }
        painter.save();
        // Wide enough for indents into the margins; the page's own height only.
        painter.setClipRect(QRectF(0, sheet.top, sheet.width, bodyHeight));
        painter.translate(sheet.left, sheet.top - p * bodyHeight);
        QAbstractTextDocumentLayout::PaintContext context;
        // Lines are drawn when they meet this rectangle; a line that starts
        // at the page's very foot belongs to the next page, and its text
        // would be in the PDF even where the painter's clip hides it.
        context.clip = QRectF(-sheet.left, p * bodyHeight + 1, sheet.width, bodyHeight - 2);
        body->documentLayout()->draw(&painter, context);
        drawCutLines(painter, body, QRectF(-sheet.left, p * bodyHeight, sheet.width, bodyHeight));
        painter.restore();
        painter.save();
        drawFloats(painter, document, *body.doc, sheet, setup, QPointF(sheet.left, sheet.top), bodyHeight, p);
        painter.restore();
        if (!footer_.isEmpty()) {
            const double h = pageFooterHeight(printer);
            paintPageFooter(
                painter,
                QRectF(sheet.left, sheet.height - kFooterEdgePoints * sheet.k - h, sheet.textWidth, h),
                footer_, {});
        }
    }
    return painter.end();
}

bool DocumentPrinter::writePdf(const QString &path, const QTextDocument &document) const
{
    QPrinter printer(QPrinter::HighResolution);
    applyLayout(&printer, document);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCreator(QStringLiteral("Morlenta"));
    return render(&printer, document);
}

void DocumentPrinter::preview(QWidget *parent, const QTextDocument &document, const QString &title,
                              Prompt *prompt) const
{
    QPrinter printer(QPrinter::HighResolution);
    applyLayout(&printer, document);
    runPrintPreview(
        printer, parent, title, [&](QPrinter *p) { return render(p, document); }, prompt);
}

bool DocumentPrinter::printWithDialog(QWidget *parent, const QTextDocument &document) const
{
    QPrinter printer(QPrinter::HighResolution);
    applyLayout(&printer, document);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    render(&printer, document);
    return true;
}

bool DocumentPrinter::printOn(const QString &printerName, const QTextDocument &document) const
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    applyLayout(&printer, document);
    render(&printer, document);
    return true;
}

} // namespace morlenta
