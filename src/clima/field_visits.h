#pragma once

// The visit schedule: which visits a period choice selects, what kind each
// visit is, and the checks and writes of its commands (work paper, record,
// delete). The rows come from the order intake, the mounting orders and the
// subscription contracts.

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::clima {

// The five choices of the filter panel, in their order.
enum class VisitPeriod {
    DueBy = 1,    // not made yet, on or before a day
    OpenIn = 2,   // not made yet, within a range
    ThisWeek = 3, // all, this week
    NextWeek = 4, // all, the next week
    AllIn = 5,    // all, within a range
};

struct DateRange {
    QDate from, to;
};

// Weeks run Monday to Sunday. This week: its Monday to the first Sunday on
// or after today; the next week: the first Monday on or after today to the
// Sunday after it (on a Monday both are the same week).
DateRange weekRange(VisitPeriod period, const QDate &today);

// A range edit that crosses the other end moves it a day past: a start after
// the end makes the end start + 1, an end before the start makes the start
// end - 1. Empty dates are left alone.
DateRange afterFromChanged(const DateRange &r);
DateRange afterToChanged(const DateRange &r);

struct ScheduleQuery {
    QString sql;
    QVariantList params;
    QString caption; // the line above the list
};

// The statement of a period choice; nothing when the due-by day is empty.
// `optionCaption` is the chosen option's caption; a range caption holds the
// words "за период", dropped when the range has neither end.
std::optional<ScheduleQuery> scheduleQuery(VisitPeriod period, const QString &optionCaption, const QDate &day,
                                           const QDate &from, const QDate &to);

enum class VisitKind { Order, Subscription, Maintenance };

// An order visit names its order in field1, whatever else it names.
VisitKind visitKind(const QVariant &field1, int idContract);
QString visitKindText(VisitKind kind); // "Поръчка", "Абонаментен договор", ""

struct Visit {
    qint64 id = 0;
    QDate date;
    QString partOfDay, notes, clientName, clientAddress;
    int idContract = 0;
    bool visited = false;
    QVariant field1, field2;
    VisitKind kind = VisitKind::Maintenance;
};

std::optional<Visit> loadVisit(data::Database &db, qint64 id);

// The device of a mounting order, which its maintenance order keeps.
struct MountedDevice {
    qint64 order = 0;
    QString phones, article, brand, model, serial;
};
std::optional<MountedDevice> mountedDevice(data::Database &db, const QVariant &orderNumber);

// What the work paper of a visit is.
struct WorkPaper {
    enum Action {
        Refused,          // `message` says why
        OrderCard,        // the service card of `order`
        MaintenanceOrder, // a maintenance order for `device`
        MountingGone,     // `message`; the request has been deleted
        Nothing,          // a visit of another kind: no paper
    } action = Nothing;
    QString message;
    qint64 order = 0;
    MountedDevice device;
};
WorkPaper workPaper(data::Database &db, const Visit &visit);

// Recording a visit. A subscription visit is recorded here (up to a week
// ahead); an order visit through its order's completion.
struct RecordCheck {
    enum Action { Refused, Subscription, Completion, NoTechnicians } action = Refused;
    QString message;
    qint64 order = 0;
};
RecordCheck recordCheck(data::Database &db, const Visit &visit, const QDate &today);

// A subscription visit made by `clerkId`; false when another computer
// recorded it first.
bool recordSubscriptionVisit(const Session &session, qint64 visitId, int clerkId, const QString &note,
                             const QDate &today);

// Deletes the request only (never the order); nothing once it was made.
QString deleteRefusal(const Visit &visit); // empty when it may be deleted
bool deleteVisit(const Session &session, qint64 visitId);

} // namespace morlenta::clima
