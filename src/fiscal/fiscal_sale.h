#pragma once

// Every payment a client makes at the till is printed on the fiscal device
// before its transaction commits, under a unique sale number (УНП):
// "<device serial>-<operator code>-<7-digit sequence of the device>".
//
// Nothing half-done: the number and a pending record are committed first
// (fiscal_pending); then one transaction writes the payment, asks the device
// for the receipt and commits with the receipt's number, removing the pending
// record. A device that refuses, or a server that does not answer, leaves no
// payment. A pending record found later (the program died between the receipt
// and the commit) is settled by settlePending.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::fiscal {

enum class TaxKind { Service, Goods };

struct ReceiptLine {
    QString text;
    double quantity = 1;
    double unitPrice = 0; // with VAT, in the own currency
    TaxKind kind = TaxKind::Service;
};

// What a client pays for, as the receipt lists it.
struct SaleReceipt {
    QString what; // "Плащане поръчка №12": shown when a receipt must be settled
    QList<ReceiptLine> lines;
    double discount = 0; // on the subtotal; below 0 a surcharge
    // The receipt's total as the device sums it: each line's value rounded to
    // the cent, less the discount rounded to the cent.
    double total() const;
    // Brings the total to what the payment posts: the difference from the
    // lines becomes the discount (a surcharge when the payment is more).
    void payTo(double paid);
};

// A printed receipt.
struct Receipt {
    QString unp;
    QString number;
    QDateTime printed;
    QString fmSerial;
    double amount = 0;
};

// True when this computer has a fiscal device.
bool fiscalised(const Session &session);

// Runs `post(unp)` in one transaction, prints `receipt` before the commit and
// stores it with the sale number. Without a device, or for a total of 0,
// `post` runs with an empty number and nothing is printed. Throws a DbError
// (FiscalError for the device) with nothing written. Must not be called inside
// a transaction: the pending record has to be committed before the print.
std::optional<Receipt> paySale(const Session &session, const SaleReceipt &receipt,
                               const std::function<void(const QString &unp)> &post);

// A return of what the receipt of `unp` sold: a reversal receipt with the
// original's number, date and fiscal memory, then `post` in the same way.
// A sale printed without a device, or before one, is returned without a reversal.
std::optional<Receipt> refundSale(const Session &session, const QString &unp, const SaleReceipt &returned,
                                  const std::function<void()> &post);

// The till's manual money: above 0 a deposit, below 0 a withdrawal on the device.
void moveCash(const Session &session, double amount, const QString &what, const std::function<void()> &post);

// The daily report without (X) and with zeroing (Z).
void xReport(const Session &session);
void zReport(const Session &session);
// The day of receipts on this computer's device that no Z report closed
// before `today`; nothing when none is due.
std::optional<QDate> zReportDue(const Session &session, const QDate &today);

// The pending prints of this computer (session.pcId), each settled: a sale
// written after all is dropped, one the device did not print is dropped, and
// one printed but never written is reversed on the device and the clerk is
// told (session.prompt) to take the payment again. The server's taskinfo tells
// which; when it does not know, `askNumber(question)` asks the clerk for the
// receipt's number (empty: not printed; nothing: ask again at the next start).
// Returns how many were settled.
using AskReceiptNumber = std::function<std::optional<QString>(const QString &question)>;
int settlePending(const Session &session, const AskReceiptNumber &askNumber);

} // namespace morlenta::fiscal
