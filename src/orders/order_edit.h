#pragma once

// Correcting an order after intake: its device, warranty basis and visit date.

#include <QDate>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::orders {

// What the editing window shows of an order.
struct OrderEdit {
    qint64 idPor = 0;
    QString brand, model, serial;
    int warrantyBasis = 0; // typeWarr
    QString warrantor;     // WarName
    QString kind;          // codeGet
    bool ready = false;
    bool hasVisit = false; // a homevisit row whose field1 is the order number
    qint64 visitId = 0;
    QDate visitDate;
    QString partOfDay; // AMPM
};

std::optional<OrderEdit> loadOrderEdit(data::Database &db, qint64 idPor);

// The controls of the window that are open for editing, by the order's kind.
struct EditableParts {
    bool device = true;   // brand, model, serial
    bool warranty = true; // the basis and, for a warranty giver, the warrantor
    bool visit = false;   // date and part of day
};
EditableParts editableParts(const OrderEdit &order);

enum class EditField { Brand, Model, Serial, Warrantor, Date };

struct OrderEditInput {
    // A maintenance job's device boxes are closed: nothing of them is checked or written.
    bool deviceEnabled = true;
    QString brand, model, serial;
    int warrantyBasis = 0;
    bool warrantorEnabled = false;
    QString warrantor;
    bool dateEnabled = false;
    QDate visitDate;
    QString partOfDay;
};

// Trims the inputs in place; the first missing field, if any.
std::optional<EditField> checkOrderEdit(OrderEditInput &in);

// porychka.TimeVisit after an edit: "dd.MM.yyyy, part of day".
QString editedTimeVisit(const QDate &date, const QString &partOfDay);

enum class EditResult { Saved, NotAllowed, Missing, AlreadyCompleted };

// Writes the order and its visit in one transaction. An order completed
// meanwhile (on another computer) is left as it is: its postings were made
// under the data it had then.
EditResult saveOrderEdit(const Session &session, qint64 idPor, const OrderEditInput &in);

// "Поръчка  №N вече е отчетена!"
QString orderAlreadyCompletedText(qint64 idPor);

} // namespace morlenta::orders
