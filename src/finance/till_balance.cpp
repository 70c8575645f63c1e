/*
 * Keeps per-currency sums of the kasa ledger between reads; on SQLite a later read adds only the
 * rows whose ids lie above the last id summed.
 */
#include "finance/till_balance.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/cash_ledger.h"

#include <QSqlQuery>

namespace morlenta::finance {

std::array<double, 3> TillBalance::read(data::Database &db)
{
    // Other engines sum the whole ledger and leave the cache untouched.
    if (db.engine() != data::Engine::Sqlite)
        return cashBalances(db);
    QSqlQuery ends = db.exec(QStringLiteral("select min(id), max(id) from kasa"));
    qint64 first = 0, last = 0;
    if (ends.next()) {
        first = ends.value(0).toLongLong();
        last = ends.value(1).toLongLong();
    }
    ends.finish();
    // Sums from scratch on the first read, after forget(), when the first id changed, or when the
    // last id went down.
    if (last_ < 0 || first != first_ || last < last_) {
        sums_ = cashBalances(db);
        first_ = first;
        last_ = last;
        return sums_;
    }
    if (last == last_)
        return sums_;
    // Only the new id range (last_, last].
    QSqlQuery q =
        db.exec(QStringLiteral("select idVal, sum(Suma) from kasa where id > ? and id <= ? group by idVal"),
                {last_, last});
    while (q.next()) {
        const int currency = q.value(0).toInt();
        if (currency >= CurLeva && currency <= CurEur)
            sums_[size_t(currency - 1)] += q.value(1).toDouble();
    }
    last_ = last;
    return sums_;
}

} // namespace morlenta::finance
