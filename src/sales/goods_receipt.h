#pragma once

// The goods receipt of a package sale, painted: the receipt's number and date
// in the middle of the header, the issuer and the recipient on the left, the
// lines with their sums, the totals per currency and the signatures, the print
// footer at the foot of every page.

#include "sales/package_sale.h"

#include <QDate>
#include <QString>

#include <vector>

class QPrinter;
class QWidget;

namespace morlenta {
class Prompt;
class Preferences;
} // namespace morlenta

namespace morlenta::sales {

struct GoodsReceipt {
    qint64 number = 0;
    QDate day;
    QString unp;       // the sale number of its fiscal receipt, printed under the number when set
    QString issuer;    // the shop's name; its service name
    QString recipient; // the client firm
    std::vector<ReceiptLine> lines;
    QString footer;
    // A shop in euro on the receipt's day shows the euro total's leva until the preferences' day.
    bool ownEuro = false;
    const Preferences *prefs = nullptr;
};

// "№: 12/05.03.2026"
QString receiptNumberText(const GoodsReceipt &receipt);

bool paintGoodsReceipt(QPrinter *printer, const GoodsReceipt &receipt);
bool writeGoodsReceiptPdf(const QString &path, const GoodsReceipt &receipt);
// The print preview, from which the clerk prints or saves a PDF.
void previewGoodsReceipt(QWidget *parent, const GoodsReceipt &receipt, Prompt *prompt);

} // namespace morlenta::sales
