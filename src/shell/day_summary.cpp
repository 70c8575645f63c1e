/*
 * Counts each of the register's day lists with one aggregate query, using the condition and
 * parameters orders::dayListQuery gives for that list. It reads the till's balance only when a
 * TillBalance is passed.
 */
#include "shell/day_summary.h"

#include "data/database.h"
#include "finance/till_balance.h"
#include "orders/order_register.h"

#include <QSqlQuery>

namespace morlenta::shell {

namespace {

DayCount countList(data::Database &db, orders::ReadyList list, const char *dateColumn, const QDate &today)
{
    const orders::RegisterQuery q = orders::dayListQuery(list, today);
    const QString column = QLatin1String(dateColumn);
    // The cutoff goes first because its placeholder in the select list comes before the
    // condition's. With a cutoff of today minus 30 days, an order dated 31 days ago counts towards
    // overLimit.
    QVariantList params{today.addDays(-kLongWaitDays)};
    params += q.params;
    QSqlQuery r = db.exec(QStringLiteral("select count(*), min(%1), sum(case when %1 < ? then 1 else 0 end) "
                                         "from porychka where %2")
                              .arg(column, q.condition),
                          params);
    DayCount c;
    // An empty list gives 0, a null min() that reads as an invalid date, and a null sum() that
    // reads as 0.
    if (r.next()) {
        c.count = r.value(0).toInt();
        c.oldest = r.value(1).toDate();
        c.overLimit = r.value(2).toInt();
    }
    return c;
}

} // namespace

DaySummary daySummary(data::Database &db, const QDate &today, finance::TillBalance *till)
{
    using orders::ReadyList;
    DaySummary s;
    s.takenToday = countList(db, ReadyList::TakenIn, "PorDate", today);
    s.waitingParts = countList(db, ReadyList::WaitingParts, "PorDate", today);
    s.readyUncollected = countList(db, ReadyList::ReadyUnpaid, "readyDate", today);
    s.atOutsideService = countList(db, ReadyList::AtOutsideService, "PorDate", today);
    s.protocolsDue = countList(db, ReadyList::ProtocolsDue, "PorDate", today);
    if (till)
        s.till = till->read(db);
    return s;
}

} // namespace morlenta::shell
