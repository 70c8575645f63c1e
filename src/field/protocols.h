#pragma once

// Cash-register repair protocols (protokol_ka): the list's filters with each
// protocol's order, the texts shown for them, and the extension of a protocol
// by one day under the next number.

#include "field/externals.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::field {

enum ProtocolFilter { EndingToday = 0, OfOrder = 1, ProtocolNumber = 2, Active = 3, AllProtocols = 4 };
QStringList protocolFilterTexts();
bool filterTakesNumber(int filter);
// The protocols of a filter, each with its order's columns.
Selection protocolSelection(int filter, qint64 number, const QDate &today);

// The rows of a selection as the list shows them: the protocol's columns with
// its state text (txtClosed), then its order's with the repair's text (txtReady).
struct ProtocolList {
    QStringList fields;
    std::vector<QVariantList> rows;
};
ProtocolList loadProtocolList(data::Database &db, const Selection &s);

QString closedText(bool closed); // "Неактивен" / "Aктивен"
QString readyText(bool ready, bool payed, const QVariant &payDate);
QString numberNeededText(); // "Въведете номера, който търсите"
QString inactiveText(); // "Не можете да продължавате срока на протокол, който е неактивен"

struct Extension {
    enum Result { Extended, Inactive, Missing } result = Missing;
    qint64 number = 0; // the new protocol's number
    QDate oldEnd, newEnd;
    QTime timeEnd;
    qint64 idPor = 0;
    QString taxAdmin;
    // From the protocol's order, for the print.
    QString brand, model, serial, fiscal, clientName, clientAddress;
};
// Closes the protocol and issues the next number ending a day after it, in one
// transaction. Only an active protocol is extended: when another computer
// extended it first, Inactive and nothing written. Needs the right to protocols.
Extension extendProtocol(const Session &session, qint64 id);

} // namespace morlenta::field
