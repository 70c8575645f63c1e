#pragma once

// Pieces of an article sent back to a supplier who delivered it: out of
// stock (a serial piece by its serial), and the money either off the
// supplier's account or back into the till, in one transaction.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::stock {

struct Supplier;

// The suppliers who ever delivered the article, in table order.
QList<Supplier> suppliersOfArticle(data::Database &db, qint64 partId);

struct LastPrice {
    double price = 0;
    int currency = 1;
};
// The price of the article's latest delivery from the supplier.
std::optional<LastPrice> lastDeliveryPrice(data::Database &db, qint64 partId, qint64 supplierId);

struct SupplierReturn {
    qint64 partId = 0;
    qint64 supplierId = 0;
    int count = 1;
    QString serial;      // the piece's serial, for an article kept by serials
    bool toTill = false; // the supplier pays back into the till; else the account is lowered
    int userId = 0;
    QDateTime when;
};

// A refusal's message; nothing is written then. Needs the right to deliveries.
std::optional<QString> returnToSupplier(const Session &session, const SupplierReturn &r);

QString noSupplierText(); // the article was never delivered by anyone

} // namespace morlenta::stock
