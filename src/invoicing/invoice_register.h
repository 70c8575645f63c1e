#pragma once

// The stored invoices: the register's list with the lines beneath each
// invoice, its date rules, cancellation within 25 days, and the stored
// invoice as the invoice windows print it again. Invoices are never deleted.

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
    double suma() const { return amnt * euPrice; }
};

struct StoredInvoice {
    qint64 id = 0;
    QString factNo, clientName, clientAdres, clientMol, clientNdr, clientBul;
    QDate data;
    double endSum = 0, sumBank = 0;
    QString deleted; // empty for a valid invoice
    QList<StoredLine> lines;

    bool cancelled() const { return !deleted.isEmpty(); }
    double sumNoDDS() const { return endSum / 1.2; }
    double dds() const { return endSum - sumNoDDS(); }
    double sumBroy() const { return endSum - sumBank; }
};

// Both ends inclusive; a null date leaves that end open.
QList<StoredInvoice> loadInvoices(data::Database &db, const QDate &from, const QDate &to);
std::optional<StoredInvoice> loadInvoice(data::Database &db, qint64 id);

// The register's date rules: the end that was changed is pulled back to the other.
QDate clampFrom(const QDate &from, const QDate &to);
QDate clampTo(const QDate &to, const QDate &from, const QDate &today);

// Not cancelled and dated no more than 25 days before today.
bool canCancel(const StoredInvoice &invoice, const QDate &today);
QString cancelledText(const QDate &day); // "Анулирана на dd.MM.yyyy"
// Marks the invoice cancelled; false when it was cancelled already or is too old.
// Needs the right to the invoice register.
bool cancelInvoice(const Session &session, qint64 id, const QDate &today);

// The invoice as the invoice window shows it again: its lines as stored and
// its totals (the VAT part worked out only for a VAT-registered seller).
Invoice reprintInvoice(const StoredInvoice &stored, bool vat);
// The header as stored: number, date and the buyer's texts.
InvoiceHeader storedHeader(const StoredInvoice &stored);

} // namespace morlenta::invoicing
