#pragma once

// The order register's queries: the ready-made lists, the criteria search,
// and the small changes made from the list (waiting for parts).

#include "stock/report_totals.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace morlenta {
class Prompt;
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::orders {

// The register's current result: the orders with their condition, each with
// "External" saying "да" when it was ever sent to an outside service.
struct RegisterQuery {
    QString condition; // empty: every order
    QVariantList params;
    QString description; // shown above the grid and printed under the title
    QString sql() const;
};

// rb1 .. rb9 of the window.
enum class ReadyList {
    Open,
    Overdue,
    ReadyUnpaid,
    TakenIn,
    Finished,
    Paid,
    WaitingParts,     // not completed, marked as waiting for parts
    AtOutsideService, // sent to another service and not back yet
    ProtocolsDue,     // a cash register whose open protocol ends on `today`
};

// A period list without dates asks first; nothing when the user declines.
std::optional<RegisterQuery> readyListQuery(ReadyList list, const QDate &from, const QDate &to,
                                            const QDate &today, Prompt &prompt);
// The list as of `today`, never asking: a period list covers that one day.
RegisterQuery dayListQuery(ReadyList list, const QDate &today);

// The currency of an order's amounts: an order paid before the changeover
// keeps leva; one paid since, or not paid yet (the changeover converted its
// prices), is in the own currency of `today`.
int orderCurrency(data::Database &db, bool payed, const QDate &payDate, const QDate &today);
// The total (sumAll) of the query's orders: in euro once any of them is, the
// leva ones converted at the fixed rate; in leva while all are.
stock::MoneyTotal registerTotal(data::Database &db, const RegisterQuery &query, const QDate &today);

// "Без избор" and then the technicians; one who left is listed with " - напуснал".
struct RegisterTechnician {
    int id = 0;
    QString listed;
};
QList<RegisterTechnician> registerTechnicians(data::Database &db);
QString leftSuffix(); // " - напуснал"

struct RegisterCriteria {
    QString number;
    QString clientName, address, phone;
    QString article, brand; // empty: no choice
    QString model, serial;
    int technicianId = 0; // 0: no choice
    QString technicianListed;
    int warrantyIndex = 0; // 0: no choice, i >= 1 is basis i - 1
    QString warrantyText;
    QString externalOrder;
    QDate from, to;
};
// Text criteria count from this many characters.
inline constexpr int kMinSearchText = 4;

// Tells "Не сте задали критерий за търсене!" and gives nothing when no criterion is set.
std::optional<RegisterQuery> criteriaQuery(data::Database &db, RegisterCriteria criteria, Prompt &prompt);

// What the current order allows.
struct OrderCommands {
    bool complete = false; // completion, parts, print service card, edit
    bool readyCard = false;
    bool waitParts = false;
    bool pay = false;
    bool sendOut = false;
    bool noteEditable = false;
};
OrderCommands orderCommands(bool ready, bool payed, int porState, const QString &codeGet);

// The note gets "Чака части, <date> - <user>" and the order state 2.
void markWaitingForParts(const Session &session, qint64 idPor, const QString &user, const QDate &today);
QString waitingNote(const QString &note, const QString &user, const QDate &today);

// What the register shows beside the current order.
struct ExternalRow {
    QString contragent;
    QDate sent, back;
    bool success = false;
};
QList<ExternalRow> externalRows(data::Database &db, qint64 idPor);
struct RegisterPart {
    QString part, marka, type;
    int amnt = 0;
    double priceLV = 0;
};
QList<RegisterPart> registerParts(data::Database &db, qint64 idPor);
// Every clerk's name by id.
QHash<int, QString> clerkNames(data::Database &db);
void saveOrderNote(const Session &session, qint64 idPor, const QString &note);

// Period corrections of the two date boxes; `fromChanged` tells which one the user moved.
void correctPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today);

} // namespace morlenta::orders
