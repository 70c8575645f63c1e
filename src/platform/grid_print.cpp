#include "platform/grid_print.h"

#include "common/prompt.h"
#include "platform/print_page.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace morlenta {

namespace {

constexpr double kScreenDpi = 96.0;
constexpr double kHeadSize = 9;
constexpr double kTitleSize = 13;
// The sizes of the list's text tried in turn when its columns do not fit
// across. 7 pt is the least a list stays readable at on paper (the small print
// of a form); a list wider than that goes on to pages across instead.
constexpr double kBodySizes[] = {9, 8.5, 8, 7.5, 7};
// Room for the height of a line of text above and below it.
constexpr double kLeading = 0.3;
// Texts wrap between words; the width they are given is what they were measured to need.
constexpr int kWrapWords = Qt::TextWordWrap | Qt::TextDontClip;

// The widest word of a text: a line may break between words only.
double widestWord(const QFontMetricsF &fm, const QString &text)
{
    double widest = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // A word runs from blank to blank: a no-break space holds a figure's groups together.
        const bool space = i == text.size() || text.at(i) == QLatin1Char(' ') ||
                           text.at(i) == QLatin1Char('\t') || text.at(i) == QLatin1Char('\n');
        if (space && start >= 0) {
            widest = std::max(widest, fm.horizontalAdvance(text.mid(start, i - start)));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return widest;
}

struct ColumnNeed {
    double whole = 0; // the column's widest text on one line, its caption included
    double least = 0; // what no line break may split: a whole figure or date, a word of a text
};

QList<ColumnNeed> measureColumns(const GridTable &table, const QFontMetricsF &body, const QFontMetricsF &bold)
{
    QList<ColumnNeed> needs(table.columns.size());
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        needs[c].whole = bold.horizontalAdvance(table.columns[c].caption);
        needs[c].least = widestWord(bold, table.columns[c].caption);
    }
    for (const GridTableLine &line : table.lines) {
        // Group and total lines carry sums, printed in bold.
        const bool sums = line.kind != GridTableLine::Row;
        const QFontMetricsF &fm = sums ? bold : body;
        const qsizetype n = std::min(line.cells.size(), table.columns.size());
        for (qsizetype c = 0; c < n; ++c) {
            const QString &text = line.cells[c];
            if (text.isEmpty())
                continue;
            ColumnNeed &need = needs[c];
            const double w = fm.horizontalAdvance(text);
            need.whole = std::max(need.whole, w);
            if (w <= need.least)
                continue;
            // A figure is never broken; a date holds no space, so it stays whole as a word.
            need.least = std::max(need.least, sums || table.columns[c].alignRight ? w : widestWord(fm, text));
        }
    }
    return needs;
}

// The widths, padding included, the columns ask for: a number column its widest
// figure, a text column its text on one line up to its width on screen.
QList<double> wantedWidths(const GridTable &table, const QList<ColumnNeed> &needs, double pad,
                           double screenScale)
{
    QList<double> wanted;
    for (qsizetype c = 0; c < needs.size(); ++c) {
        const double whole = needs[c].whole + 2 * pad;
        const double least = needs[c].least + 2 * pad;
        wanted << (table.columns[c].alignRight
                       ? whole
                       : std::max(least, std::min(whole, table.columns[c].width * screenScale)));
    }
    return wanted;
}

double sum(const QList<double> &values)
{
    double s = 0;
    for (double v : values)
        s += v;
    return s;
}

// The columns on `room`: as wanted, with room to spare going to texts that would
// wrap; with `wrap`, texts narrowed towards their widest word. Nothing when they
// do not fit.
std::optional<QList<double>> fitColumns(const QList<ColumnNeed> &needs, const QList<double> &wanted,
                                        double pad, double room, bool wrap)
{
    QList<double> widths = wanted;
    const double total = sum(wanted);
    if (total <= room) {
        double shortOf = 0;
        for (qsizetype c = 0; c < needs.size(); ++c)
            shortOf += std::max(0.0, needs[c].whole + 2 * pad - wanted[c]);
        if (shortOf > 0) {
            const double share = std::min(1.0, (room - total) / shortOf);
            for (qsizetype c = 0; c < needs.size(); ++c)
                widths[c] += std::max(0.0, needs[c].whole + 2 * pad - wanted[c]) * share;
        }
        return widths;
    }
    if (!wrap)
        return std::nullopt;
    QList<double> least;
    for (const ColumnNeed &n : needs)
        least << n.least + 2 * pad;
    const double leastTotal = sum(least);
    if (leastTotal > room)
        return std::nullopt;
    const double share = (room - leastTotal) / (total - leastTotal);
    for (qsizetype c = 0; c < needs.size(); ++c)
        widths[c] = least[c] + (wanted[c] - least[c]) * share;
    return widths;
}

struct Layout {
    double size = kBodySizes[0];
    double pad = 0;            // inside a column on either side
    QList<double> widths;      // device units, padding included
    QList<QList<int>> bands;   // the columns of each page across, left to right
    QList<bool> breakAnywhere; // a column narrower than one of its words (a page across is too narrow)
    QList<bool> oneLine;       // every text of the column fits on one line: none is measured again
};

void markOneLine(Layout &layout, const QList<ColumnNeed> &needs)
{
    for (qsizetype c = 0; c < needs.size(); ++c)
        layout.oneLine << (layout.widths[c] >= needs[c].whole + 2 * layout.pad);
}

// The largest size at which the columns fit across without wrapping, else the
// largest at which they fit with texts wrapped; else the least size on pages
// across, the key column repeated on each when it is narrow.
Layout layOut(const GridTable &table, QPaintDevice *device, double room, bool fill)
{
    const double dpiScale = device->logicalDpiX() / kScreenDpi;
    struct AtSize {
        QList<ColumnNeed> needs;
        QList<double> wanted;
        double pad = 0;
    };
    // Measured once at the largest size: a long list is not read through for
    // every size. At a smaller size the widths are taken as scaled, and 2 %
    // wider, so that the printer's own widths there are never more.
    const QFontMetricsF body(printFont(kBodySizes[0]), device);
    const QList<ColumnNeed> base =
        measureColumns(table, body, QFontMetricsF(printFont(kBodySizes[0], true), device));
    const double basePad = body.averageCharWidth() * 0.5;
    std::optional<AtSize> measured[std::size(kBodySizes)];
    auto at = [&](size_t i) -> const AtSize & {
        if (!measured[i]) {
            const double scale = kBodySizes[i] / kBodySizes[0];
            const double margin = i == 0 ? 1.0 : 1.02;
            AtSize a;
            for (const ColumnNeed &n : base)
                a.needs.append({n.whole * scale * margin, n.least * scale * margin});
            a.pad = basePad * scale;
            // Screen widths were chosen for the screen's text, about the largest size.
            a.wanted = wantedWidths(table, a.needs, a.pad, dpiScale * scale);
            measured[i] = std::move(a);
        }
        return *measured[i];
    };
    Layout layout;
    for (const bool wrap : {false, true}) {
        for (size_t i = 0; i < std::size(kBodySizes); ++i) {
            const AtSize &a = at(i);
            if (std::optional<QList<double>> widths = fitColumns(a.needs, a.wanted, a.pad, room, wrap)) {
                layout.size = kBodySizes[i];
                layout.pad = a.pad;
                layout.widths = *widths;
                QList<int> all;
                for (qsizetype c = 0; c < table.columns.size(); ++c)
                    all << int(c);
                layout.bands << all;
                layout.breakAnywhere = QList<bool>(table.columns.size(), false);
                markOneLine(layout, a.needs);
                // A document's table spans the page: what is left goes to its texts.
                double texts = 0;
                for (qsizetype c = 0; c < table.columns.size(); ++c)
                    texts += table.columns[c].alignRight ? 0 : layout.widths[c];
                if (fill && texts > 0) {
                    const double grow = 1 + std::max(0.0, room - sum(layout.widths)) / texts;
                    for (qsizetype c = 0; c < table.columns.size(); ++c)
                        if (!table.columns[c].alignRight)
                            layout.widths[c] *= grow;
                }
                return layout;
            }
        }
    }

    const size_t last = std::size(kBodySizes) - 1;
    const AtSize &a = at(last);
    layout.size = kBodySizes[last];
    layout.pad = a.pad;
    layout.widths = a.wanted;
    const bool repeatKey = layout.widths.size() > 1 && layout.widths[0] <= room / 4;
    for (qsizetype c = 0; c < layout.widths.size(); ++c) {
        const double cap = c > 0 && repeatKey ? room - layout.widths[0] : room;
        layout.widths[c] = std::min(layout.widths[c], cap);
        layout.breakAnywhere << (a.needs[c].least + 2 * a.pad > layout.widths[c]);
    }
    QList<int> band;
    double used = 0;
    for (qsizetype c = 0; c < layout.widths.size(); ++c) {
        if (!band.isEmpty() && used + layout.widths[c] > room) {
            layout.bands << band;
            band.clear();
            used = 0;
            if (repeatKey) {
                band << 0;
                used = layout.widths[0];
            }
        }
        band << int(c);
        used += layout.widths[c];
    }
    layout.bands << band;
    markOneLine(layout, a.needs);
    return layout;
}

} // namespace

QList<GridPageRange> paginateGridLines(const QList<double> &heights, double room)
{
    QList<GridPageRange> pages;
    int first = 0;
    double used = 0;
    for (int i = 0; i < int(heights.size()); ++i) {
        if (i > first && used + heights[i] > room + 1e-9) {
            pages.append({first, i - first});
            first = i;
            used = 0;
        }
        used += heights[i];
    }
    if (first < int(heights.size()) || pages.isEmpty())
        pages.append({first, int(heights.size()) - first});
    return pages;
}

QList<GridPageRange> paginateGrid(int lineCount, const GridPageMetrics &m)
{
    const double room = m.pageHeight - m.headerHeight - m.captionHeight - m.footerHeight;
    if (m.lineHeight <= 0)
        return {{0, lineCount}};
    return paginateGridLines(QList<double>(lineCount, m.lineHeight), room);
}

QString pageNumberText(int page, int pageCount)
{
    return QStringLiteral("Страница %1 от %2").arg(page).arg(pageCount);
}

GridPrinter::GridPrinter(GridTable table, QString title, QStringList extraLines, QString footer)
    : table_(std::move(table)), title_(std::move(title)), extra_(std::move(extraLines)),
      footer_(std::move(footer))
{
    // A cell is printed as one paragraph: its line breaks are the column's to make.
    for (GridTableLine &line : table_.lines)
        for (QString &cell : line.cells)
            if (cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r')))
                cell = cell.simplified();
}

void GridPrinter::setCentredHead(QStringList lines)
{
    centred_ = std::move(lines);
    centredHead_ = true;
}

void GridPrinter::setClosingLines(QStringList lines)
{
    closing_ = std::move(lines);
}

bool GridPrinter::needsLandscape(const QPageLayout &portrait) const
{
    QPageLayout layout = portrait;
    layout.setOrientation(QPageLayout::Portrait);
    const QFontMetricsF body(printFont(kBodySizes[0]));
    const QList<ColumnNeed> needs =
        measureColumns(table_, body, QFontMetricsF(printFont(kBodySizes[0], true)));
    const double wanted =
        sum(wantedWidths(table_, needs, body.averageCharWidth() * 0.5, body.fontDpi() / kScreenDpi));
    return wanted * 72.0 / body.fontDpi() > layout.paintRect(QPageLayout::Point).width();
}

bool GridPrinter::render(QPrinter *printer) const
{
    QPainter p;
    if (!p.begin(printer))
        return false;
    const QRectF page(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
    const Layout layout = layOut(table_, printer, page.width(), centredHead_);

    const QFont bodyFont = printFont(layout.size);
    const QFont boldFont = printFont(layout.size, true);
    const QFont headFont = printFont(kHeadSize);
    const QFont headBold = printFont(kHeadSize, true);
    const QFont titleFont = printFont(kTitleSize, true);
    const QFontMetricsF body(bodyFont, printer);
    const QFontMetricsF bold(boldFont, printer);
    const double pad = layout.pad;
    const double indent = body.averageCharWidth() * 2;
    const double gap = body.height() * kLeading;
    const double single = body.height() + gap;
    const QPen thin(Qt::black, 0);

    auto blockHeight = [&](const QFont &font, double width, const QString &text, int flags = kWrapWords) {
        return QFontMetricsF(font, printer)
            .boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9), flags, text)
            .height();
    };

    // The page head: the title, the centred lines, the extra lines, all wrapped to the page.
    struct HeadLine {
        QFont font;
        QString text;
        Qt::Alignment align;
        double height;
    };
    QList<HeadLine> head;
    const Qt::Alignment headAlign = centredHead_ ? Qt::AlignHCenter : Qt::AlignLeft;
    if (!title_.isEmpty())
        head.append(HeadLine{titleFont, title_, headAlign,
                             blockHeight(titleFont, page.width(), title_) +
                                 QFontMetricsF(titleFont, printer).height() * 0.4});
    for (const QString &line : centred_)
        head.append(HeadLine{headBold, line, Qt::AlignHCenter,
                             blockHeight(headBold, page.width(), line) +
                                 QFontMetricsF(headBold, printer).height() * kLeading});
    for (const QString &line : extra_)
        head.append(HeadLine{headFont, line, Qt::AlignLeft,
                             blockHeight(headFont, page.width(), line) +
                                 QFontMetricsF(headFont, printer).height() * kLeading});
    double headHeight = QFontMetricsF(headFont, printer).height() * (1 + kLeading) * 0.5;
    for (const HeadLine &h : head)
        headHeight += h.height;

    // Where each band's columns start.
    QList<QList<double>> xs;
    for (const QList<int> &band : layout.bands) {
        QList<double> x{0};
        for (int c : band)
            x << x.last() + layout.widths[c];
        xs << x;
    }
    // A column wide enough for all its texts never wraps, so that a text as wide
    // as the column to the last fraction stays on its line.
    auto cellFlags = [&](int c) {
        const int wrap = layout.oneLine[c]         ? 0
                         : layout.breakAnywhere[c] ? int(Qt::TextWrapAnywhere)
                                                   : int(Qt::TextWordWrap);
        return int((table_.columns[c].alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop |
                   Qt::TextDontClip) |
               wrap;
    };
    // The height a text takes in column `c` (one line when it fits on one).
    auto cellHeight = [&](const QFont &font, const QFontMetricsF &fm, int c, const QString &text) {
        const double room = layout.widths[c] - 2 * pad;
        // Near the edge the layout itself tells: it wraps where the measure may not.
        if (layout.oneLine[c] || text.isEmpty() || fm.horizontalAdvance(text) < room - 1)
            return single;
        return blockHeight(font, room, text, cellFlags(c)) + gap;
    };

    double captionHeight = single * 1.2;
    for (const QList<int> &band : layout.bands)
        for (int c : band)
            captionHeight =
                std::max(captionHeight, cellHeight(boldFont, bold, c, table_.columns[c].caption) + gap);

    // A group or total line's caption runs up to its first sum in the band; when
    // it does not fit there it takes a line of its own above the sums.
    struct Caption {
        double left = 0, right = 0;
        bool ownLine = false;
        bool sums = false;
    };
    auto captionIn = [&](const GridTableLine &line, int b) {
        Caption k;
        k.left = line.kind == GridTableLine::Group ? line.level * indent : 0;
        k.right = xs[b].last();
        const QList<int> &band = layout.bands[b];
        for (int i = 0; i < band.size(); ++i) {
            const int c = band[i];
            if (c < line.cells.size() && !line.cells[c].isEmpty()) {
                k.sums = true;
                if (xs[b][i] > k.left) {
                    k.right = xs[b][i];
                    break;
                }
            }
        }
        k.ownLine = bold.horizontalAdvance(line.text) > k.right - k.left - 2 * pad;
        if (k.ownLine)
            k.right = xs[b].last();
        return k;
    };
    auto lineHeight = [&](const GridTableLine &line, int b) {
        if (line.kind == GridTableLine::Row) {
            double h = single;
            for (int c : layout.bands[b])
                if (c < line.cells.size())
                    h = std::max(h, cellHeight(bodyFont, body, c, line.cells[c]));
            return h;
        }
        const Caption k = captionIn(line, b);
        if (!k.ownLine)
            return single;
        return blockHeight(boldFont, k.right - k.left - 2 * pad, line.text) + gap + (k.sums ? single : 0);
    };

    // Every band of a page holds the same lines, so a line is as high as in its highest band.
    QList<double> heights;
    heights.reserve(table_.lines.size() + closing_.size());
    for (const GridTableLine &line : table_.lines) {
        double h = 0;
        for (int b = 0; b < layout.bands.size(); ++b)
            h = std::max(h, lineHeight(line, b));
        heights << h;
    }
    for (qsizetype i = 0; i < closing_.size(); ++i)
        heights << single * (i == 0 ? 2 : 1);
    const double footerHeight = pageFooterHeight(printer);
    const QList<GridPageRange> downs =
        paginateGridLines(heights, page.height() - headHeight - captionHeight - footerHeight);
    const int pageCount = int(downs.size() * layout.bands.size());

    auto drawCell = [&](int c, double x, double y, double h, const QString &text) {
        p.drawText(QRectF(x + pad, y + gap / 2, layout.widths[c] - 2 * pad, h - gap), cellFlags(c), text);
    };

    // Over, then down: the parts of the same lines come one after another, so
    // that they lie side by side.
    int pageNo = 0;
    for (const GridPageRange &range : downs) {
        for (int b = 0; b < layout.bands.size(); ++b) {
            if (pageNo++ > 0)
                printer->newPage();
            const QList<int> &band = layout.bands[b];
            const double right = xs[b].last();
            p.setPen(thin);
            double y = 0;
            for (const HeadLine &h : head) {
                p.setFont(h.font);
                p.drawText(QRectF(0, y, page.width(), h.height), int(h.align | Qt::AlignTop) | kWrapWords,
                           h.text);
                y += h.height;
            }
            y = headHeight;

            // Column captions, repeated on every page.
            p.setFont(boldFont);
            p.fillRect(QRectF(0, y, right, captionHeight), QColor(230, 230, 230));
            for (int i = 0; i < band.size(); ++i)
                drawCell(band[i], xs[b][i], y, captionHeight, table_.columns[band[i]].caption);
            p.drawLine(QPointF(0, y + captionHeight), QPointF(right, y + captionHeight));
            y += captionHeight;

            for (int n = range.first; n < range.first + range.count; ++n) {
                const double h = heights[n];
                if (n >= table_.lines.size()) {
                    // The closing lines: a tab parts a line into equal shares.
                    p.setFont(bodyFont);
                    const QStringList parts = closing_[n - table_.lines.size()].split(QLatin1Char('\t'));
                    const double share = right / parts.size();
                    for (int i = 0; i < parts.size(); ++i)
                        p.drawText(QRectF(i * share, y + h - single + gap / 2, share, body.height()),
                                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, parts[i]);
                    y += h;
                    continue;
                }
                const GridTableLine &line = table_.lines[n];
                double cellsY = y;
                if (line.kind == GridTableLine::Row) {
                    p.setFont(bodyFont);
                } else {
                    p.setFont(boldFont);
                    const Caption k = captionIn(line, b);
                    if (line.kind == GridTableLine::Group)
                        p.fillRect(QRectF(k.left, y, right - k.left, h), QColor(242, 242, 242));
                    else
                        p.drawLine(QPointF(0, y), QPointF(right, y));
                    const double captionH = k.ownLine ? h - (k.sums ? single : 0) : single;
                    p.drawText(QRectF(k.left + pad, y + gap / 2, k.right - k.left - 2 * pad, captionH - gap),
                               Qt::AlignLeft | Qt::AlignTop | kWrapWords, line.text);
                    if (k.ownLine)
                        cellsY = y + captionH;
                }
                for (int i = 0; i < band.size(); ++i)
                    if (band[i] < line.cells.size())
                        drawCell(band[i], xs[b][i], cellsY, y + h - cellsY, line.cells[band[i]]);
                y += h;
            }
            paintPageFooter(p, QRectF(0, page.height() - footerHeight, page.width(), footerHeight), footer_,
                            pageNumberText(pageNo, pageCount));
        }
    }
    return p.end();
}

bool GridPrinter::writePdf(const QString &path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(needsLandscape(printer.pageLayout()) ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
    return render(&printer);
}

void GridPrinter::preview(QWidget *parent, Prompt *prompt) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(needsLandscape(printer.pageLayout()) ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
    runPrintPreview(
        printer, parent, title_,
        [this, prompt](QPrinter *p) {
            std::optional<WaitMessage> wait;
            if (prompt && table_.lines.size() > 2000)
                wait.emplace(*prompt, QStringLiteral("Подготовка за печат, моля изчакайте ..."));
            return render(p);
        },
        prompt);
}

} // namespace morlenta
