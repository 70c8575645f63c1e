#pragma once

// The printed invoice: one A4 page painted per copy, the original and the
// copy, with the print footer at the foot.

#include "invoicing/invoice.h"
#include "shell/own_firm.h"

#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;
class QRectF;
class QWidget;

namespace morlenta {
class Prompt;
}

namespace morlenta::invoicing {

struct InvoicePrint {
    InvoiceHeader header;
    QList<InvoiceLine> lines;
    double sumNoDDS = 0, stDDS = 0, sumDDS = 0;
    double cashPart = 0, bankPart = 0;
    shell::OwnFirm seller;
    bool preview = false;   // a seller without VAT: the VAT lines stay empty on screen
    bool duplicate = false; // printed before: the first page is the duplicate
};

class TqrFact {
public:
    TqrFact(InvoicePrint data, QString footer);

    static QString originalMark();  // "ОРИГИНАЛ"
    static QString duplicateMark(); // "ДУБЛИКАТ"
    static QString copyMark();      // "КОПИЕ"
    static QString previewMark();   // "Преглед на фактура"
    // "УНП: <the sale numbers of the amounts invoiced>"
    static QString saleNumbersText(const QString &unp);
    // The original (or, printed again, the duplicate) and the copy.
    QStringList marks() const;

    // One page per mark on a printer that is set up already; false when it cannot be opened.
    bool render(QPrinter *printer, const QStringList &marks) const;
    bool writePdf(const QString &path) const;
    bool print(QPrinter *printer) const { return render(printer, marks()); }
    void preview(QWidget *parent, Prompt *prompt) const;

    // The texts the page carries, in reading order (for checks without a printer).
    QStringList pageTexts(const QString &mark) const;

private:
    void paintPage(QPainter &p, QPrinter *printer, const QString &mark) const;
    InvoicePrint d_;
    QString footer_;
};

} // namespace morlenta::invoicing
