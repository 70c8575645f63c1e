/*
 * Builds the printed goods receipt of a package sale and hands it to the grid printer for
 * painting, a PDF or a preview. receiptTable turns the receipt's lines into numbered grid rows,
 * followed by one total row per currency whose sum is positive. receiptPrinter wraps that table
 * with the title, the issuer and recipient lines, a centred number-and-date head with the optional
 * UNP, the signature line and the footer. Each public output builds a fresh printer from the same
 * receipt.
 */
#include "sales/goods_receipt.h"

#include "common/money.h"
#include "finance/own_currency.h"
#include "platform/grid_print.h"
#include "platform/print_page.h"

#include <QPageLayout>
#include <QPrinter>

#include <iterator>

namespace morlenta::sales {

namespace {

// The lines as the package sale window shows them, numbered, with the totals
// per currency under the sums.
GridTable receiptTable(const GoodsReceipt &receipt)
{
    // width is in screen units; right marks a right-aligned column.
    struct Column {
        const char *caption;
        int width; // on screen
        bool right;
    };
    const Column columns[] = {
        {"№", 30, true},
        {"Тип", 90, false},
        {"Наименование", 150, false},
        {"Описание", 150, false},
        {"Марка", 80, false},
        {"Баркод", 100, false},
        {"Сериен номер", 110, false},
        {"Количество", 60, true},
        {"Ед. цена", 70, true},
        {"Валута", 50, false},
        {"Сума", 80, true},
    };
    GridTable t;
    for (const Column &c : columns)
        t.columns.append({QString::fromUtf8(c.caption), c.width, c.right});
    // The sum is the last of the 11 columns, index 10, where the total rows put their amount.
    const int sumColumn = int(std::size(columns)) - 1;
    // Totals per currency, in the order leva, USD, EUR.
    double totals[3] = {0, 0, 0};
    for (size_t i = 0; i < receipt.lines.size(); ++i) {
        const ReceiptLine &l = receipt.lines[i];
        // Currency codes 1 to 3 map to totals[0] to totals[2]; any other code is counted under
        // code 1. For example, 3 pieces at 12.50 in code 2 add 37.50 to totals[1].
        totals[(l.currency >= 1 && l.currency <= 3 ? l.currency : 1) - 1] += l.price * l.amount;
        GridTableLine line;
        line.cells = {QString::number(i + 1),
                      l.type,
                      l.part,
                      l.opis,
                      l.marka,
                      l.barcode,
                      l.serial,
                      QString::number(l.amount),
                      moneyText(l.price),
                      currencyLabel(l.currency),
                      moneyText(l.price * l.amount)};
        t.lines << line;
    }
    for (int c = 0; c < 3; ++c) {
        // A currency with no positive total, zero included, gets no total row.
        if (!(totals[c] > 0))
            continue;
        GridTableLine total;
        total.kind = GridTableLine::Total;
        total.text = QStringLiteral("Общо (%1):").arg(currencyLabel(c + 1));
        // Every cell of a total row is blank except the sum; the caption goes in text.
        total.cells = QStringList(t.columns.size(), QString());
        // The consumer's total in euro also in leva while the dual display lasts.
        total.cells[sumColumn] =
            c + 1 == CurEur && receipt.ownEuro && finance::dualDisplayOn(receipt.prefs, receipt.day)
                ? finance::consumerAmountText(Money::rounded(totals[c]), CurEur, receipt.prefs, receipt.day)
                : moneyText(totals[c]);
        t.lines << total;
    }
    return t;
}

GridPrinter receiptPrinter(const GoodsReceipt &receipt)
{
    GridPrinter printer(
        receiptTable(receipt), QStringLiteral("СТОКОВА РАЗПИСКА"),
        {QStringLiteral("Издател: ") + receipt.issuer, QStringLiteral("Получател: ") + receipt.recipient},
        receipt.footer);
    QStringList head{receiptNumberText(receipt)};
    // The UNP row appears under the number only when the receipt has one.
    if (!receipt.unp.isEmpty())
        head << QStringLiteral("УНП: ") + receipt.unp;
    printer.setCentredHead(head);
    printer.setClosingLines(
        {QStringLiteral("Предал: ........................\tПриел: ........................")});
    return printer;
}

} // namespace

QString receiptNumberText(const GoodsReceipt &receipt)
{
    // For example, number 12 on 5 March 2026 gives "№: 12/05.03.2026".
    return QStringLiteral("№: %1/%2")
        .arg(receipt.number)
        .arg(receipt.day.toString(QStringLiteral("dd.MM.yyyy")));
}

bool paintGoodsReceipt(QPrinter *printer, const GoodsReceipt &receipt)
{
    return receiptPrinter(receipt).render(printer);
}

bool writeGoodsReceiptPdf(const QString &path, const GoodsReceipt &receipt)
{
    return receiptPrinter(receipt).writePdf(path);
}

void previewGoodsReceipt(QWidget *parent, const GoodsReceipt &receipt, Prompt *prompt)
{
    const GridPrinter printer = receiptPrinter(receipt);
    QPrinter device(QPrinter::HighResolution);
    // The orientation is chosen from whether the table needs landscape on the default page layout,
    // before the preview opens.
    device.setPageOrientation(printer.needsLandscape(device.pageLayout()) ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    // The render lambda holds printer by reference, which stays valid because runPrintPreview is
    // called within this function's scope.
    runPrintPreview(
        device, parent, QStringLiteral("Стокова разписка %1").arg(receipt.number),
        [&printer](QPrinter *p) { return printer.render(p); }, prompt);
}

} // namespace morlenta::sales
