#pragma once

// Two read-only lists around the orders: the serial replacements made when
// serial-numbered parts were issued, and the parts tied up in orders not yet completed.

#include <QList>
#include <QString>
#include <QVariantList>

namespace morlenta::data {
class Database;
}

namespace morlenta::orders {

struct ListStatement {
    QString sql;
    QVariantList params;
};

// Every replacement; a text of three or more characters finds those whose
// old or new serial contains it (a "*" typed anywhere is a wildcard).
ListStatement replacementsStatement(const data::Database &db, const QString &text);

// One line per part: the pieces of it on orders with ready = false.
struct PartInOrders {
    qint64 idPart = 0;
    int amnt = 0;
    QString type, part, partNo; // empty for an article no longer in the catalogue
};
QList<PartInOrders> partsInUnfinishedOrders(data::Database &db);

} // namespace morlenta::orders
