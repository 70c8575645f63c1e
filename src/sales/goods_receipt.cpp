#include "sales/goods_receipt.h"

#include "common/money.h"
#include "platform/grid_print.h"
#include "platform/print_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <array>

namespace morlenta::sales {

namespace {

struct Column {
    const char *caption;
    double share; // of the page's width
    bool right;
};
constexpr std::array<Column, 8> kColumns = {{
    {"№", 0.05, true},
    {"Артикул", 0.33, false},
    {"Марка", 0.11, false},
    {"Сериен №", 0.14, false},
    {"Кол.", 0.06, true},
    {"Ед. цена", 0.11, true},
    {"Валута", 0.09, false},
    {"Сума", 0.11, true},
}};

QString amountText(double v)
{
    return QString::number(roundCents(v), 'f', 2);
}

} // namespace

QString receiptNumberText(const GoodsReceipt &receipt)
{
    return QStringLiteral("№: %1/%2").arg(receipt.number).arg(receipt.day.toString(QStringLiteral("dd.MM.yyyy")));
}

bool paintGoodsReceipt(QPrinter *printer, const GoodsReceipt &receipt)
{
    QPainter p;
    if (!p.begin(printer))
        return false;
    const QRectF page(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
    const QFont body = printFont(10);
    const QFont bold = printFont(10, true);
    const QFont title = printFont(15, true);
    const QFontMetricsF fm(body, printer);
    const double line = fm.height() * 1.35;
    const double titleHeight = QFontMetricsF(title, printer).height() * 1.5;
    const double pad = fm.averageCharWidth() * 0.6;

    // Totals per currency, in the order leva, USD, EUR.
    double totals[3] = {0, 0, 0};
    for (const ReceiptLine &l : receipt.lines)
        totals[(l.currency >= 1 && l.currency <= 3 ? l.currency : 1) - 1] += l.price * l.amount;
    int totalLines = 0;
    for (double t : totals)
        totalLines += t > 0 ? 1 : 0;
    // The totals, a gap and the two signatures close the last page.
    const int closingLines = std::max(1, totalLines) + 4;

    GridPageMetrics m;
    m.pageHeight = page.height();
    m.headerHeight = titleHeight + line * 4.5;
    m.captionHeight = line * 1.2;
    m.lineHeight = line;
    m.footerHeight = pageFooterHeight(printer);
    const int count = int(receipt.lines.size()) + closingLines;
    const QList<GridPageRange> pages = paginateGrid(count, m);

    std::array<double, kColumns.size() + 1> xs{};
    for (size_t c = 0; c < kColumns.size(); ++c)
        xs[c + 1] = xs[c] + kColumns[c].share * page.width();
    const QPen thin(Qt::black, 0);
    auto cell = [&](size_t c, double y, const QString &text, double h) {
        const QRectF r(xs[c] + pad, y, xs[c + 1] - xs[c] - 2 * pad, h);
        p.drawText(r, int((kColumns[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter),
                   QFontMetricsF(p.font(), printer).elidedText(text, Qt::ElideRight, r.width()));
    };

    for (int n = 0; n < pages.size(); ++n) {
        if (n > 0)
            printer->newPage();
        p.setPen(thin);
        double y = 0;
        p.setFont(title);
        p.drawText(QRectF(0, y, page.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("СТОКОВА РАЗПИСКА"));
        y += titleHeight;
        p.setFont(bold);
        p.drawText(QRectF(0, y, page.width(), line), Qt::AlignHCenter | Qt::AlignVCenter, receiptNumberText(receipt));
        y += line * 1.5;
        p.setFont(body);
        p.drawText(QRectF(0, y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(QStringLiteral("Издател: ") + receipt.issuer, Qt::ElideRight, page.width()));
        y += line;
        p.drawText(QRectF(0, y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(QStringLiteral("Получател: ") + receipt.recipient, Qt::ElideRight, page.width()));
        y = m.headerHeight;

        p.setFont(bold);
        p.fillRect(QRectF(0, y, page.width(), m.captionHeight), QColor(230, 230, 230));
        for (size_t c = 0; c < kColumns.size(); ++c)
            cell(c, y, QString::fromUtf8(kColumns[c].caption), m.captionHeight);
        p.drawLine(QPointF(0, y), QPointF(page.width(), y));
        p.drawLine(QPointF(0, y + m.captionHeight), QPointF(page.width(), y + m.captionHeight));
        y += m.captionHeight;

        p.setFont(body);
        const GridPageRange range = pages[n];
        for (int i = range.first; i < range.first + range.count; ++i) {
            const int row = i;
            if (row < int(receipt.lines.size())) {
                const ReceiptLine &l = receipt.lines[size_t(row)];
                const QString cells[] = {QString::number(row + 1),
                                         l.part,
                                         l.marka,
                                         l.serial,
                                         QString::number(l.amount),
                                         amountText(l.price),
                                         currencyLabel(l.currency),
                                         amountText(l.price * l.amount)};
                for (size_t c = 0; c < kColumns.size(); ++c)
                    cell(c, y, cells[c], line);
                p.setPen(QPen(QColor(190, 190, 190), 0));
                p.drawLine(QPointF(0, y + line), QPointF(page.width(), y + line));
                p.setPen(thin);
            } else {
                const int k = row - int(receipt.lines.size());
                if (k == 0)
                    p.drawLine(QPointF(0, y), QPointF(page.width(), y));
                // The totals, then a blank line, then the signatures.
                int shown = 0;
                for (int c = 0; c < 3; ++c) {
                    if (!(totals[c] > 0))
                        continue;
                    if (shown++ == k) {
                        p.setFont(bold);
                        p.drawText(QRectF(0, y, xs[7] - pad, line), Qt::AlignRight | Qt::AlignVCenter,
                                   QStringLiteral("Общо (%1):").arg(currencyLabel(c + 1)));
                        cell(7, y, amountText(totals[c]), line);
                        p.setFont(body);
                    }
                }
                if (k == closingLines - 1) {
                    p.drawText(QRectF(0, y, page.width() / 2, line), Qt::AlignLeft | Qt::AlignVCenter,
                               QStringLiteral("Предал: ........................"));
                    p.drawText(QRectF(page.width() / 2, y, page.width() / 2, line), Qt::AlignLeft | Qt::AlignVCenter,
                               QStringLiteral("Приел: ........................"));
                }
            }
            y += line;
        }
        paintPageFooter(p, QRectF(0, page.height() - m.footerHeight, page.width(), m.footerHeight), receipt.footer,
                        pageNumberText(n + 1, int(pages.size())));
    }
    return p.end();
}

bool writeGoodsReceiptPdf(const QString &path, const GoodsReceipt &receipt)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return paintGoodsReceipt(&printer, receipt);
}

void previewGoodsReceipt(QWidget *parent, const GoodsReceipt &receipt, Prompt *prompt)
{
    QPrinter printer(QPrinter::HighResolution);
    runPrintPreview(
        printer, parent, QStringLiteral("Стокова разписка %1").arg(receipt.number),
        [&receipt](QPrinter *p) { return paintGoodsReceipt(p, receipt); }, prompt);
}

} // namespace morlenta::sales
