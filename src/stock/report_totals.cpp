/*
 * `MoneyTotal` adds up rows in a single total currency: leva rows are converted into a euro total,
 * and other currencies are kept apart. `reportTotal` runs a report's statement and buffers its
 * rows. It picks the period's currency from the requested dates (or from the last row's date),
 * then adds each row, giving a row with a null currency the own currency of its date.
 */
#include "stock/report_totals.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "stock/parts_catalogue.h"

#include <QSqlQuery>
#include <QStringList>

#include <vector>

namespace morlenta::stock {

void MoneyTotal::add(double amount, int currency)
{
    const Money row = Money::fromAmount(amount);
    const bool kept = currency == CurLeva || currency == CurEur;
    // Rows that are neither leva nor euro, and euro rows in a leva total, go apart by index
    // `currency - 1`. Ids outside CurLeva..CurEur are counted nowhere.
    if (!kept || (currency == CurEur && currency_ == CurLeva)) {
        if (currency >= CurLeva && currency <= CurEur)
            apart_[size_t(currency - 1)] += row;
        return;
    }
    // The only case left here is a leva row in a euro total.
    if (currency != currency_) {
        converted_ = true;
        total_ += row.levaToEuro(); // the one conversion kept: leva into a euro total
    } else {
        total_ += row;
    }
}

double MoneyTotal::apart(int currency) const
{
    return currency >= CurLeva && currency <= CurEur ? apart_[size_t(currency - 1)].amount() : 0;
}

QString MoneyTotal::text() const
{
    const auto sum = [](Money v, int c) { return v.text() + QLatin1Char(' ') + currencyLabel(c); };
    QStringList parts{sum(total_, currency_)};
    for (int c : {CurLeva, CurUsd, CurEur})
        if (!apart_[size_t(c - 1)].isZero())
            parts << sum(apart_[size_t(c - 1)], c);
    return QStringLiteral("Общо: ") + parts.join(QStringLiteral("; "));
}

QString MoneyTotal::note() const
{
    // The note names the other one of leva and euro as the source currency.
    return converted_ ? finance::fixedRateNote(currency_ == CurEur ? CurLeva : CurEur, Currency(currency_))
                      : QString();
}

MoneyTotal reportTotal(data::Database &db, const Statement &s, const TotalColumns &col, const QDate &from,
                       const QDate &to, const QDate &today)
{
    struct Row {
        double amount;
        QVariant currency;
        QDate date;
    };
    // Rows are buffered because the total's currency depends on the last row's date, which is
    // known only after reading every row.
    std::vector<Row> rows;
    QDate last;
    QSqlQuery q = db.exec(s.sql, s.params);
    while (q.next()) {
        rows.push_back({q.value(col.amount).toDouble(), q.value(col.currency), q.value(col.date).toDate()});
        if (!last.isValid() || rows.back().date > last)
            last = rows.back().date;
    }
    QDate end = to;
    // An open end becomes today when a start is given or there are no rows. With no period at all
    // it becomes the last row's date.
    if (!end.isValid())
        end = from.isValid() || !last.isValid() ? today : last;
    MoneyTotal total(finance::periodCurrency(db, from, end));
    for (const Row &r : rows)
        total.add(r.amount, r.currency.isNull() ? int(finance::ownCurrency(db, r.date)) : r.currency.toInt());
    return total;
}

} // namespace morlenta::stock
