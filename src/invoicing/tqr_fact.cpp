/*
 * Paints a one-page A4 invoice from an InvoicePrint snapshot onto any QPrinter: a physical
 * printer, a PDF file or the print preview. render() sets up the page, opens one QPainter and
 * calls paintPage() once per mark, with a new page between marks. So print() yields the original
 * or duplicate followed by the copy, while preview shows a single page marked as preview.
 * paintPage() lays everything out in millimetres through the Box helper, which scales by the
 * printer's resolution, and works from the top down with a running y. pageTexts() builds the main
 * texts of a page as strings, keeping the same VAT-line rule as the painted totals.
 */
#include "invoicing/tqr_fact.h"

#include "common/amount_words.h"
#include "common/money.h"
#include "platform/print_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace morlenta::invoicing {

namespace {

QString money(double v)
{
    return Money::fromAmount(v).text();
}

// The quantity as typed: whole numbers without decimals.
QString quantity(double v)
{
    // Whole values lose their decimals and others get three. For example, 3.0 gives "3" and 2.5
    // gives "2.500".
    return v == static_cast<qint64>(v) ? QString::number(static_cast<qint64>(v)) : QString::number(v, 'f', 3);
}

// Wraps the painter so that every position and size is given in millimetres. k is the printer's
// dots per millimetre; at 600 dpi k ≈ 23.6, so the 15 mm margin becomes about 354 dots.
struct Box {
    QPainter &p;
    double k; // device units per millimetre
    QRectF mm(double x, double y, double w, double h) const { return {x * k, y * k, w * k, h * k}; }
    void text(double x, double y, double w, double h, const QString &t,
              int flags = Qt::AlignLeft | Qt::AlignVCenter) const
    {
        // Text is forced onto one line and elided with an ellipsis to the box width, so an
        // overlong value never runs into the next column.
        p.drawText(mm(x, y, w, h), flags | Qt::TextSingleLine,
                   QFontMetricsF(p.font(), p.device()).elidedText(t, Qt::ElideRight, w * k));
    }
    void rect(double x, double y, double w, double h) const { p.drawRect(mm(x, y, w, h)); }
    void line(double x1, double y1, double x2, double y2) const
    {
        p.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
    }
};

// A caption with the invoice's currency: "Стойност (EUR)".
QString withCurrency(const QString &caption, Currency currency)
{
    return caption + QStringLiteral(" (") + currencyLabel(currency) + QLatin1Char(')');
}

QString vatText(bool vat)
{
    return vat ? QStringLiteral("Доставчикът е регистриран по ЗДДС")
               : QStringLiteral("Доставчикът не е регистриран по ЗДДС");
}

} // namespace

TqrFact::TqrFact(InvoicePrint data, QString footer) : d_(std::move(data)), footer_(std::move(footer)) {}

QString TqrFact::originalMark()
{
    return QStringLiteral("ОРИГИНАЛ");
}

QString TqrFact::duplicateMark()
{
    return QStringLiteral("ДУБЛИКАТ");
}

QString TqrFact::saleNumbersText(const QString &unp)
{
    return QStringLiteral("УНП: ") + unp;
}

QStringList TqrFact::marks() const
{
    // The first page depends on duplicate and the copy always comes second, so print() and
    // writePdf() produce two pages.
    return {d_.duplicate ? duplicateMark() : originalMark(), copyMark()};
}

QString TqrFact::copyMark()
{
    return QStringLiteral("КОПИЕ");
}

QString TqrFact::previewMark()
{
    return QStringLiteral("Преглед на фактура");
}

bool TqrFact::render(QPrinter *printer, const QStringList &marks) const
{
    // Full-page mode puts the painter origin at the paper corner, so every millimetre position is
    // measured from the sheet's edge, not from the printer margins.
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    // Returns false without painting when the painter cannot start on the device.
    if (!p.begin(printer))
        return false;
    for (int i = 0; i < marks.size(); ++i) {
        // newPage() comes before every page except the first, so there is no blank leading page.
        if (i > 0)
            printer->newPage();
        paintPage(p, printer, marks[i]);
    }
    // The result of end() reports whether painting finished on the device.
    return p.end();
}

bool TqrFact::writePdf(const QString &path) const
{
    // Goes through print(), so the PDF carries the same marks() pages as a printout.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCreator(QStringLiteral("Morlenta"));
    return print(&printer);
}

void TqrFact::preview(QWidget *parent, Prompt *prompt) const
{
    QPrinter printer(QPrinter::HighResolution);
    // The preview renders only one page, marked with previewMark(), not the pair from marks().
    runPrintPreview(
        printer, parent, previewMark(), [&](QPrinter *pr) { return render(pr, {previewMark()}); }, prompt);
}

QStringList TqrFact::pageTexts(const QString &mark) const
{
    const InvoiceHeader &h = d_.header;
    QStringList t{mark,
                  QStringLiteral("ФАКТУРА"),
                  QStringLiteral("№ ") + h.number,
                  dateText(h.date),
                  h.name,
                  h.adres,
                  h.dn,
                  h.bstat,
                  h.mol,
                  d_.seller.name,
                  d_.seller.address,
                  d_.seller.taxNumber,
                  d_.seller.bulstat,
                  d_.seller.mol};
    for (const InvoiceLine &l : d_.lines)
        t << l.stoka << quantity(l.amnt) << l.merka << unitPriceText(l.price) << money(l.suma());
    // The base and VAT figures appear whenever the seller is VAT-registered or this is not a
    // preview. Without VAT they print as money(0) on paper but stay empty on screen.
    const bool vatLines = d_.header.vat || !d_.preview;
    t << (vatLines ? money(d_.header.vat ? d_.sumNoDDS : 0) : QString())
      << (vatLines ? money(d_.header.vat ? d_.stDDS : 0) : QString()) << money(d_.sumDDS)
      << amountInWords(Money::rounded(d_.sumDDS), h.currency);
    if (h.cash)
        t << QStringLiteral("В брой: ") + Invoice::paymentText(d_.cashPart, h.currency);
    if (h.bank)
        t << QStringLiteral("По сметка: ") + Invoice::paymentText(d_.bankPart, h.currency);
    if (!h.unp.isEmpty())
        t << saleNumbersText(h.unp);
    return t;
}

void TqrFact::paintPage(QPainter &p, QPrinter *printer, const QString &mark) const
{
    const InvoiceHeader &h = d_.header;
    const shell::OwnFirm &s = d_.seller;
    // Converts dots per inch to dots per millimetre. At 1200 dpi this is about 47.24, so the 180
    // mm text width spans roughly 8504 dots.
    const double k = printer->resolution() / 25.4;
    Box b{p, k};
    // A pen width of 0 draws cosmetic one-pixel lines at any resolution.
    p.setPen(QPen(Qt::black, 0));
    // A 15 mm left margin and 180 mm width leave 15 mm on the right of the 210 mm A4 sheet.
    const double left = 15, width = 180;

    // The mark and the title.
    p.setFont(printFont(11, true));
    b.text(left, 10, width, 7, mark, Qt::AlignRight | Qt::AlignVCenter);
    p.setFont(printFont(20, true));
    b.text(left, 18, width, 11, QStringLiteral("ФАКТУРА"), Qt::AlignHCenter | Qt::AlignVCenter);
    p.setFont(printFont(11, true));
    b.text(left, 29, width, 6, QStringLiteral("№ ") + h.number, Qt::AlignHCenter | Qt::AlignVCenter);
    p.setFont(printFont(10));
    b.text(left, 35, width, 6, QStringLiteral("Дата на издаване: ") + dateText(h.date),
           Qt::AlignHCenter | Qt::AlignVCenter);

    // The buyer on the left, the seller on the right; a long value takes a second line.
    using Rows = QList<std::pair<QString, QString>>;
    // Each party box is 180/2 − 2 = 88 mm wide, with a 4 mm gap between the two. Labels take 28 mm
    // starting 2 mm in, and values start 30 mm in with 88 − 32 = 56 mm, ending 2 mm inside the
    // box.
    const double boxTop = 44, half = width / 2 - 2, rowH = 5.2, valueW = half - 32;
    // A value wider than 56 mm at 9 pt gets two rows, otherwise one. This sets the 9 pt font as a
    // side effect, so party() sets its fonts again after calling it.
    auto lines = [&](const QString &value) {
        p.setFont(printFont(9));
        return QFontMetricsF(p.font(), p.device()).horizontalAdvance(value) > valueW * k ? 2 : 1;
    };
    // Allows 10 mm for the title, rowH per row line and 2 mm at the bottom. For example, five
    // one-line rows give 10 + 5 × 5.2 + 2 = 38 mm.
    auto height = [&](const Rows &rows) {
        double h = 10;
        for (const auto &row : rows)
            h += rowH * lines(row.second);
        return h + 2;
    };
    // For a person, only the labels change. The same header fields fill the rows.
    const bool person = h.kind == BuyerKind::Person;
    const Rows buyer{{person ? QStringLiteral("Име:") : QStringLiteral("Фирма:"), h.name},
                     {QStringLiteral("Адрес:"), h.adres},
                     {person ? QStringLiteral("ЕГН:") : QStringLiteral("Данъчен №:"), h.dn},
                     {person ? QStringLiteral("Лична карта:") : QStringLiteral("Булстат:"), h.bstat},
                     {QStringLiteral("МОЛ:"), h.mol},
                     {QStringLiteral("Отг. лице:"), h.otgClient}};
    Rows seller{{QStringLiteral("Фирма:"), s.name},
                {QStringLiteral("Адрес:"), s.address},
                {QStringLiteral("Данъчен №:"), s.taxNumber},
                {QStringLiteral("Булстат:"), s.bulstat},
                {QStringLiteral("МОЛ:"), s.mol}};
    // Bank details are added only for bank payment, which can make the seller box the taller one.
    if (h.bank)
        seller << std::pair{QStringLiteral("Банка:"), h.bankName}
               << std::pair{QStringLiteral("Банков код:"), h.bankCode}
               << std::pair{QStringLiteral("Сметка:"), h.account}
               << std::pair{QStringLiteral("ДДС сметка:"), h.vatAccount};
    // Both boxes share the taller height, but at least 50 mm, so they line up. For example, nine
    // one-line seller rows give 10 + 46.8 + 2 = 58.8 mm.
    const double boxH = std::max({50.0, height(buyer), height(seller)});
    auto party = [&](double x, const QString &title, const Rows &rows) {
        b.rect(x, boxTop, half, boxH);
        p.setFont(printFont(10, true));
        b.text(x + 2, boxTop + 1, half - 4, 6, title);
        double y = boxTop + 8;
        for (const auto &[label, value] : rows) {
            const int n = lines(value);
            p.setFont(printFont(8));
            b.text(x + 2, y, 28, rowH, label);
            // Only the first row's value, the name, is bold.
            p.setFont(printFont(9, label == rows.first().first));
            if (n == 1)
                b.text(x + 30, y, valueW, rowH, value);
            else
                p.drawText(b.mm(x + 30, y + 0.6, valueW, rowH * 2),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
            // y advances by the same rows that height() counted, so the rows fill the shared box
            // height.
            y += rowH * n;
        }
    };
    party(left, QStringLiteral("Получател"), buyer);
    // The seller box starts 92 mm from the margin, 4 mm right of the buyer box.
    party(left + width / 2 + 2, QStringLiteral("Доставчик"), seller);

    p.setFont(printFont(9));
    double y = boxTop + boxH + 2;
    b.text(left, y, width / 2, 5, QStringLiteral("Място на сделката: ") + h.place);
    b.text(left + width / 2, y, width / 2, 5, QStringLiteral("Дата на получаване: ") + dateText(h.dateNa));
    y += 5;
    b.text(left, y, width, 5, vatText(h.vat));

    // The lines: description left, figures right with two decimals.
    y += 8;
    struct Col {
        QString caption;
        double w;
        bool right;
    };
    // The widths add up to 180 mm: 8 + 84 + 14 + 16 + 28 + 30. Numeric columns are right-aligned.
    const Col cols[] = {{QStringLiteral("№"), 8, true},
                        {QStringLiteral("Описание на стоката / услугата"), 84, false},
                        {QStringLiteral("Мярка"), 14, false},
                        {QStringLiteral("Кол."), 16, true},
                        {withCurrency(QStringLiteral("Ед. цена"), h.currency), 28, true},
                        {withCurrency(QStringLiteral("Стойност"), h.currency), 30, true}};
    const double lineH = 6.5;
    p.setFont(printFont(8, true));
    double x = left;
    b.rect(left, y, width, lineH);
    for (const Col &c : cols) {
        b.text(x + 1, y, c.w - 2, lineH, c.caption,
               (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        x += c.w;
    }
    y += lineH;
    p.setFont(printFont(9));
    // n numbers the printed lines and afterwards gives the table height for the column rules.
    int n = 0;
    for (const InvoiceLine &l : d_.lines) {
        const QString cells[] = {QString::number(++n),   l.stoka,        l.merka, quantity(l.amnt),
                                 unitPriceText(l.price), money(l.suma())};
        x = left;
        b.rect(left, y, width, lineH);
        for (int i = 0; i < 6; ++i) {
            b.text(x + 1, y, cols[i].w - 2, lineH, cells[i],
                   (cols[i].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            x += cols[i].w;
        }
        y += lineH;
    }
    // Column rules over the whole table.
    x = left;
    // Steps back over the header and the n line rows. For example, with 3 lines, 6.5 × 4 = 26 mm
    // above the current y.
    const double tableTop = y - lineH * (n + 1);
    // Draws five rules between the six columns; the outer edges come from the row rectangles.
    for (int i = 0; i < 5; ++i) {
        x += cols[i].w;
        b.line(x, tableTop, x, y);
    }

    // The totals under the value column.
    const bool vatLines = h.vat || !d_.preview;
    const QString totals[][2] = {
        {QStringLiteral("Данъчна основа:"), vatLines ? money(h.vat ? d_.sumNoDDS : 0) : QString()},
        {QStringLiteral("ДДС 20 %:"), vatLines ? money(h.vat ? d_.stDDS : 0) : QString()},
        {withCurrency(QStringLiteral("Сума за плащане"), h.currency) + QLatin1Char(':'), money(d_.sumDDS)},
    };
    // Each total is boxed under the 30 mm value column, with a 50 mm right-aligned label to its
    // left.
    const double totalW = cols[5].w, labelW = 50;
    for (int i = 0; i < 3; ++i) {
        // The third line, the amount to pay, is bold.
        p.setFont(printFont(9, i == 2));
        b.text(left + width - totalW - labelW, y, labelW - 2, lineH, totals[i][0],
               Qt::AlignRight | Qt::AlignVCenter);
        b.rect(left + width - totalW, y, totalW, lineH);
        b.text(left + width - totalW + 1, y, totalW - 2, lineH, totals[i][1],
               Qt::AlignRight | Qt::AlignVCenter);
        y += lineH;
    }
    y += 3;
    p.setFont(printFont(9));
    b.text(left, y, width, 6,
           QStringLiteral("Словом: ") + amountInWords(Money::rounded(d_.sumDDS), h.currency));
    y += 8;
    if (h.cash) {
        b.text(left, y, width, 6, QStringLiteral("В брой: ") + Invoice::paymentText(d_.cashPart, h.currency));
        y += 6;
    }
    if (h.bank) {
        b.text(left, y, width, 6,
               QStringLiteral("По сметка: ") + Invoice::paymentText(d_.bankPart, h.currency));
        y += 6;
    }
    if (!h.unp.isEmpty()) {
        // Many paid amounts on one invoice: their numbers wrap over the width.
        const QRectF area = b.mm(left, y, width, 20);
        const QRectF used =
            p.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, saleNumbersText(h.unp));
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, saleNumbersText(h.unp));
        // The 20 mm area only bounds the wrapping. y moves by the measured height in millimetres
        // plus 1, and never by less than 6 mm. For example, two wrapped lines of about 8 mm move
        // it 9 mm.
        y += std::max(6.0, used.height() / k + 1);
    }

    // Who received and who compiled it.
    y = std::max(y + 10, 230.0);
    p.setFont(printFont(9));
    b.text(left, y, width / 2, 5, QStringLiteral("Получил: ") + h.receiver);
    b.text(left + width / 2, y, width / 2, 5, QStringLiteral("Съставил: ") + h.systavil);
    y += 5;
    b.text(left, y, width / 2, 5, QStringLiteral("Лична карта: ") + h.lk);
    b.text(left + width / 2, y, width / 2, 5, QStringLiteral("Отг. лице на доставчика: ") + h.otgIzdal);
    // The signature lines are 70 mm long, 12 mm below the names, with captions under them.
    y += 12;
    b.line(left, y, left + 70, y);
    b.line(left + width / 2, y, left + width / 2 + 70, y);
    p.setFont(printFont(7));
    b.text(left, y, 70, 4, QStringLiteral("подпис на получателя"), Qt::AlignHCenter | Qt::AlignTop);
    b.text(left + width / 2, y, 70, 4, QStringLiteral("подпис на съставителя"),
           Qt::AlignHCenter | Qt::AlignTop);

    // The footer's bottom sits 10 mm above the foot of the 297 mm page, and its height comes from
    // pageFooterHeight.
    const double fh = pageFooterHeight(printer);
    paintPageFooter(p, QRectF(left * k, 297 * k - 10 * k - fh, width * k, fh), footer_, {});
}

} // namespace morlenta::invoicing
