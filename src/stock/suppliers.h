#pragma once

// The shop's suppliers (delivers). A supplier marked as warrantor is offered
// by the order intake; its name is stored in the orders it guarantees.

#include <QList>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
class Prompt;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::stock {

struct Supplier {
    qint64 id = 0; // 0: a new supplier
    QString name;
    QString info;
    bool garant = false;
};

QList<Supplier> loadSuppliers(data::Database &db); // in table order
std::optional<Supplier> loadSupplier(data::Database &db, qint64 id);
bool anySupplier(data::Database &db);

enum class SupplierSave { Saved, EmptyName, WarrantyOrders, Duplicate };

// Stores a new or changed supplier. `changed` is the window's mark (name or
// warrantor status touched); with it and the warrantor status off, a supplier
// named as warrantor in orders (under its name before the edit) cannot be
// changed. The name is trimmed in `supplier`. Messages are shown here.
SupplierSave saveSupplier(const Session &session, Prompt &prompt, Supplier &supplier, bool changed);

QString warrantyOrdersText(); // "Не може да редактирате името или статуса на гарант, ..."
QString duplicateSupplierText(); // "Такъв доставчик вече е въведен!"

} // namespace morlenta::stock
