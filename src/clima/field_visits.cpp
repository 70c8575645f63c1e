/*
 * Reads and acts on homevisit rows, the visit schedule. scheduleQuery builds the list statement
 * for a period choice, loadVisit reads one row into a Visit, and visitKind classifies it from
 * field1 and idContract. workPaper and recordCheck turn a loaded Visit into the action the screen
 * takes next. recordSubscriptionVisit and removeVisit re-check `visited` in their WHERE clause, so
 * a row that another computer recorded after loading is left alone and the call returns false. The
 * range helpers keep a from/to pair ordered while either end is edited.
 */
#include "clima/field_visits.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "orders/order_settlement.h"

#include <QStringList>

namespace morlenta::clima {

namespace {

// A request not yet made goes; a made one stays.
bool removeVisit(data::Database &db, qint64 visitId)
{
    data::Transaction tx(db);
    // The visited condition is repeated in the statement, so a visit recorded elsewhere since it
    // was loaded is not deleted; n is 0 then.
    const int n =
        db.execute(QStringLiteral("delete from homevisit where id = ? and (visited = ? or visited is null)"),
                   {visitId, false});
    tx.commit();
    return n == 1;
}

bool isSet(const QVariant &v)
{
    // A field holding only spaces counts as unset, the same as null.
    return !v.isNull() && !v.toString().trimmed().isEmpty();
}

} // namespace

DateRange weekRange(VisitPeriod period, const QDate &today)
{
    // Qt numbers Monday 1 through Sunday 7.
    const int dow = today.dayOfWeek(); // 1 = Monday
    if (period == VisitPeriod::NextWeek) {
        // On a Wednesday (3) the next Monday is today + 5; on a Monday it is today itself, giving
        // the same range as this week.
        const QDate monday = dow == 1 ? today : today.addDays(8 - dow);
        return {monday, monday.addDays(6)};
    }
    // Every period other than NextWeek gets this week: on a Wednesday that is today - 2 to today +
    // 4.
    return {today.addDays(1 - dow), today.addDays(7 - dow)};
}

DateRange afterFromChanged(const DateRange &r)
{
    // For example, moving the start to three days after the end makes the end the start + 1.
    if (r.from.isValid() && r.to.isValid() && r.from > r.to)
        return {r.from, r.from.addDays(1)};
    return r;
}

DateRange afterToChanged(const DateRange &r)
{
    // The mirror case: an end moved before the start makes the start the end - 1.
    if (r.from.isValid() && r.to.isValid() && r.to < r.from)
        return {r.to.addDays(-1), r.to};
    return r;
}

std::optional<ScheduleQuery> scheduleQuery(VisitPeriod period, const QString &optionCaption, const QDate &day,
                                           const QDate &from, const QDate &to)
{
    ScheduleQuery q;
    QStringList where;
    // The due-by choice has only an upper bound, and an empty day gives no query at all.
    if (period == VisitPeriod::DueBy) {
        if (!day.isValid())
            return std::nullopt;
        where << QStringLiteral("h.DateVisit <= ?");
        q.params << day;
        q.caption = optionCaption + QLatin1Char(' ') + dateText(day);
    } else {
        q.caption = optionCaption;
        if (from.isValid()) {
            where << QStringLiteral("h.DateVisit >= ?");
            q.params << from;
            q.caption += QStringLiteral(" от ") + dateText(from);
        }
        if (to.isValid()) {
            where << QStringLiteral("h.DateVisit <= ?");
            q.params << to;
            q.caption += QStringLiteral(" до ") + dateText(to);
        }
        if (!from.isValid() && !to.isValid())
            q.caption = QString(optionCaption).remove(QStringLiteral("за период")).simplified();
    }
    // Only these two choices hide visits that were already made; ThisWeek, NextWeek and AllIn list
    // every visit in their range.
    if (period == VisitPeriod::DueBy || period == VisitPeriod::OpenIn) {
        where << QStringLiteral("(h.visited = ? or h.visited is null)");
        q.params << false;
    }
    // The kind follows visitKind(): an order first, then a contract.
    q.sql = QStringLiteral(
        "select h.id, h.DateVisit, h.AMPM, c.Name as Clerk, h.visited, "
        "case when h.visited = ? then h.field2 end as DateReport, h.ClientName, h.ClientAdres, "
        "case when h.field1 is not null and h.field1 <> '' then 'Поръчка' "
        "when h.idContract <> 0 then 'Абонаментен договор' else '' end as Type, "
        "h.field1, h.idContract, h.Notes from homevisit h left join clerks c on c.id = h.idClerk");
    // The bound `true` is for the placeholder in the select list, which comes before every WHERE
    // placeholder, so it must go first in params.
    q.params.prepend(true);
    if (!where.isEmpty())
        q.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    q.sql += QStringLiteral(" order by h.DateVisit, h.id");
    return q;
}

VisitKind visitKind(const QVariant &field1, int idContract)
{
    // field1 takes precedence: a row with an order number and a non-zero idContract is an order
    // visit.
    if (isSet(field1))
        return VisitKind::Order;
    return idContract != 0 ? VisitKind::Subscription : VisitKind::Maintenance;
}

QString visitKindText(VisitKind kind)
{
    switch (kind) {
    case VisitKind::Order: return QStringLiteral("Поръчка");
    case VisitKind::Subscription: return QStringLiteral("Абонаментен договор");
    // A plain maintenance visit has no type text, matching the empty Type column in scheduleQuery.
    case VisitKind::Maintenance: break;
    }
    return QString();
}

std::optional<Visit> loadVisit(data::Database &db, qint64 id)
{
    const QVariantList r =
        db.firstRow(QStringLiteral("select id, DateVisit, AMPM, Notes, ClientName, ClientAdres, "
                                   "idContract, visited, field1, field2 from homevisit where id = ?"),
                    {id});
    if (r.isEmpty())
        return std::nullopt;
    Visit v;
    v.id = r[0].toLongLong();
    v.date = data::storedDate(r[1]);
    v.partOfDay = r[2].toString();
    v.notes = r[3].toString();
    v.clientName = r[4].toString();
    v.clientAddress = r[5].toString();
    v.idContract = r[6].toInt();
    v.visited = r[7].toBool();
    // field1 and field2 are kept raw, because depending on the kind they hold an order number or a
    // date text.
    v.field1 = r[8];
    v.field2 = r[9];
    v.kind = visitKind(v.field1, v.idContract);
    return v;
}

std::optional<MountedDevice> mountedDevice(data::Database &db, const QVariant &orderNumber)
{
    bool ok = false;
    // A field2 that is not a whole number, such as empty text, gives no device.
    const qint64 number = orderNumber.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QVariantList r = db.firstRow(
        QStringLiteral("select clientPhones, art, marka, model, serial from porychka where idPor = ?"),
        {number});
    if (r.isEmpty())
        return std::nullopt;
    // The order number comes from the parsed field2, and the device details come from the porychka
    // row.
    return MountedDevice{number,          r[0].toString(), r[1].toString(),
                         r[2].toString(), r[3].toString(), r[4].toString()};
}

WorkPaper workPaper(data::Database &db, const Visit &visit)
{
    WorkPaper p;
    // A visit already made is refused before its kind is looked at.
    if (visit.visited) {
        p.action = WorkPaper::Refused;
        p.message = QStringLiteral("Не може да издавате работна карта за вече отчетена поръчка!");
        return p;
    }
    switch (visit.kind) {
    case VisitKind::Subscription:
        p.action = WorkPaper::Refused;
        p.message = QStringLiteral(
            "Програмата не предвижда издаване на документ\nза посещение по абонаментни договори");
        return p;
    case VisitKind::Order:
        p.action = WorkPaper::OrderCard;
        // visitKind has already checked that field1 is not blank here.
        p.order = visit.field1.toString().trimmed().toLongLong();
        return p;
    case VisitKind::Maintenance: break;
    }
    // Only maintenance rows whose Notes contain the maintenance caption, as visitNote writes it,
    // get a paper; the others keep the default Nothing.
    if (!visit.notes.contains(QStringLiteral("Профилактика")))
        return p;
    if (const auto device = mountedDevice(db, visit.field2)) {
        p.action = WorkPaper::MaintenanceOrder;
        p.device = *device;
        return p;
    }
    // A maintenance visit of a mounting order that is gone cannot be served.
    removeVisit(db, visit.id);
    p.action = WorkPaper::MountingGone;
    p.message = QStringLiteral("Не е намерена поръчката за монтаж");
    return p;
}

RecordCheck recordCheck(data::Database &db, const Visit &visit, const QDate &today)
{
    RecordCheck c;
    if (visit.visited) {
        c.message = QStringLiteral("Тази заявка вече е отчетена");
        return c;
    }
    if (visit.kind == VisitKind::Subscription) {
        // Past dates pass; anything later than a week ahead, or no date at all, is refused. For
        // example, today + 7 passes and today + 8 is refused.
        if (!visit.date.isValid() || visit.date > today.addDays(7)) {
            c.message = QStringLiteral(
                "Не можете да отчетете посещение, което е за\nтолкова отдалечена дата от днешната!");
            return c;
        }
        c.action = RecordCheck::Subscription;
        return c;
    }
    // What remains here is a plain maintenance visit, which has no order to complete yet.
    if (visit.kind != VisitKind::Order) {
        c.message = QStringLiteral("Не можете да направите отчет на заявка, за която няма пусната поръчка!");
        return c;
    }
    const QString number = visit.field1.toString().trimmed();
    bool ok = false;
    c.order = number.toLongLong(&ok);
    const std::optional<orders::OrderRecord> order =
        ok ? orders::loadOrderRecord(db, c.order) : std::optional<orders::OrderRecord>{};
    if (!order) {
        c.message = QStringLiteral("Няма поръчка с номер ") + number + QLatin1Char('!');
        return c;
    }
    // A refusal from the order's completion rules takes precedence over the technician check.
    if (const auto refusal = orders::orderEntryRefusal(db, *order, orders::OrderMode::Complete)) {
        c.message = *refusal;
        return c;
    }
    if (!orders::techniciansExist(db)) {
        // NoTechnicians carries a message, but it stays a separate action from Refused, so the
        // caller can react to it differently.
        c.action = RecordCheck::NoTechnicians;
        c.message = orders::noTechniciansText();
        return c;
    }
    c.action = RecordCheck::Completion;
    return c;
}

bool recordSubscriptionVisit(const Session &session, qint64 visitId, int clerkId, const QString &note,
                             const QDate &today)
{
    requireRight(session, Right::MountingOrder);
    data::Database &db = *session.db;
    data::Transaction tx(db);
    // Notes is replaced by the clerk's note. field2 gets today's date as text, which the schedule
    // shows as DateReport; only rows with a contract that are not yet visited match.
    const int n =
        db.execute(QStringLiteral("update homevisit set visited = ?, Notes = ?, idClerk = ?, field2 = ? "
                                  "where id = ? and idContract > 0 and (visited = ? or visited is null)"),
                   {true, note, clerkId, dateText(today), visitId, false});
    tx.commit();
    return n == 1;
}

QString deleteRefusal(const Visit &visit)
{
    // Only a visit that was made is refused; the delete itself repeats this check in its WHERE
    // clause.
    return visit.visited ? QStringLiteral("Не може да анулирате заявка, която вече е отчетена!") : QString();
}

bool deleteVisit(const Session &session, qint64 visitId)
{
    requireRight(session, Right::MountingOrder);
    return removeVisit(*session.db, visitId);
}

} // namespace morlenta::clima
