#pragma once

// The stored invoices: the register's list with the lines beneath each
// invoice, its date rules, cancellation within 25 days, and the stored
// invoice as the invoice windows print it again. Invoices are never deleted.

#include "common/money.h"
#include "invoicing/invoice.h"

#include <QDate>
#include <QList>
#include <QString>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::invoicing {

struct StoredLine {
    QString stooka, merka;
    double amnt = 0, euPrice = 0;
    double value = 0; // as printed
    double suma() const { return value; }
};

// An invoice as it was printed. One stored before the printed figures and
// the whole header were kept reads its VAT status from its lines and its
// figures as that version printed them; what it lacks stays empty.
struct StoredInvoice {
    qint64 id = 0;
    QString factNo, clientName, clientAdres, clientMol, clientNdr, clientBul;
    QDate data;
    double endSum = 0, sumBank = 0;
    QString deleted; // empty for a valid invoice
    QList<StoredLine> lines;
    bool vat = false; // the seller was registered for VAT
    double base = 0, vatSum = 0;
    BuyerKind kind = BuyerKind::Firm;
    QString otgClient, receiver, lk, place, systavil, otgIzdal;
    QDate dateNa;
    QString bankName, bankCode, account, vatAccount;
    bool printed = true;         // went to the printer at least once
    Currency currency = CurLeva; // one stored before its currency was kept is in leva
    QString unp;                 // the sale numbers of the paid amounts it was issued from

    bool cancelled() const { return !deleted.isEmpty(); }
    double sumNoDDS() const { return base; }
    double dds() const { return vatSum; }
    double sumBroy() const { return (Money::fromAmount(endSum) - Money::fromAmount(sumBank)).amount(); }
};

// Both ends inclusive; a null date leaves that end open.
QList<StoredInvoice> loadInvoices(data::Database &db, const QDate &from, const QDate &to);
std::optional<StoredInvoice> loadInvoice(data::Database &db, qint64 id);

// The register's totals of the invoices not cancelled: in euro when the
// period reaches the changeover day (the leva invoices converted at the
// fixed rate, and `note` says so), in leva for a period wholly before it.
// An open end of the period is today.
struct RegisterTotals {
    Currency currency = CurLeva;
    double endSum = 0, base = 0, vat = 0;
    QString note; // empty when nothing was converted
};
RegisterTotals registerTotals(data::Database &db, const QList<StoredInvoice> &invoices, const QDate &from,
                              const QDate &to, const QDate &today);

// The register's date rules: the end that was changed is pulled back to the other.
QDate clampFrom(const QDate &from, const QDate &to);
QDate clampTo(const QDate &to, const QDate &from, const QDate &today);

// Not cancelled and dated no more than 25 days before today.
bool canCancel(const StoredInvoice &invoice, const QDate &today);
QString cancelledText(const QDate &day); // "Анулирана на dd.MM.yyyy"
// Marks the invoice cancelled; false when it was cancelled already or is too old.
// Needs the right to the invoice register.
bool cancelInvoice(const Session &session, qint64 id, const QDate &today);

// The invoice as the invoice window shows it again: its lines, its figures
// and its split as printed.
Invoice reprintInvoice(const StoredInvoice &stored);
// The header as printed.
InvoiceHeader storedHeader(const StoredInvoice &stored);

} // namespace morlenta::invoicing
