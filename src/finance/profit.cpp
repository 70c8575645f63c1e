#include "finance/profit.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/bookings.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "finance/report_total.h"

#include <QSqlQuery>
#include <QStringList>

#include <tuple>
#include <utility>

namespace morlenta::finance {

void addProfit(data::Database &db, const QDate &day, int idNote, int idVal, double amount)
{
    if (idVal == CurOwn)
        idVal = postingCurrency(db, day);
    // One row only: two computers that both found no row each appended one, and
    // adding to both would count the profit twice.
    if (db.execute(QStringLiteral("update pech set Pech = Pech + ? where id = (select min(id) from pech "
                                  "where Data = ? and idNote = ? and idVal = ?)"),
                   {amount, day, idNote, idVal}) == 0)
        db.insert(QStringLiteral("pech"), {{QStringLiteral("Data"), day},
                                           {QStringLiteral("Pech"), amount},
                                           {QStringLiteral("idVal"), idVal},
                                           {QStringLiteral("idNote"), idNote}});
}

QString profitSourceName(int idNote, bool summary)
{
    switch (idNote) {
    case 0:
        return summary ? QStringLiteral("Печалба от продажба части") : QStringLiteral("От продажба части");
    case 1:
        return summary ? QStringLiteral("Печалба от части в поръчки") : QStringLiteral("От части в поръчка");
    case 2:
        return summary ? QStringLiteral("Печалба от труд в поръчки") : QStringLiteral("От труд в поръчка");
    case 3:
        return summary ? QStringLiteral("Печалба от такса в поръчки") : QStringLiteral("От такса в поръчка");
    case 4:
        return summary ? QStringLiteral("Печалба от гаранционни поръчки")
                       : QStringLiteral("От гаранционни поръчки");
    case 6: return QStringLiteral("От абонаментни договори");
    case 8: return summary ? QStringLiteral("Допълнителни приходи") : QString();
    case 9: return summary ? QStringLiteral("Разходи по дейността") : QString();
    default: return {};
    }
}

ProfitList profitList(const QDate &from, const QDate &to, const QDate &today)
{
    ProfitList l;
    l.sql = QStringLiteral("select id, Data, idNote, idVal, Pech from pech where Data <= ?");
    l.params << (to.isValid() ? to : today);
    if (from.isValid()) {
        l.sql += QStringLiteral(" and Data >= ?");
        l.params << from;
    }
    l.sql += QStringLiteral(" order by Data, idNote, idVal");
    return l;
}

QList<SummaryLine> financialSummary(data::Database &db, const QDate &from, const QDate &to)
{
    return financialSummary(db, from, to, DayCurrency(db));
}

QList<SummaryLine> financialSummary(data::Database &db, const QDate &from, const QDate &to,
                                    const DayCurrency &days)
{
    QStringList conditions;
    QVariantList params;
    if (from.isValid()) {
        conditions << QStringLiteral("Data >= ?");
        params << from;
    }
    if (to.isValid()) {
        conditions << QStringLiteral("Data <= ?");
        params << to;
    }
    const QString where = conditions.isEmpty()
                              ? QString()
                              : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    QList<SummaryLine> lines;
    for (int n : {0, 1, 2, 3, 4, 6}) {
        SummaryLine l;
        l.idNote = n;
        lines << l;
    }
    // One pass over the period's profit rows, by source and currency.
    QSqlQuery q = db.exec(QStringLiteral("select idNote, idVal, sum(Pech) from pech") + where +
                              QStringLiteral(" group by idNote, idVal"),
                          params);
    while (q.next()) {
        const int note = q.value(0).toInt();
        for (SummaryLine &l : lines) {
            if (l.idNote != note)
                continue;
            const double sum = q.value(2).toDouble();
            switch (q.value(1).toInt()) {
            case 2: l.usd += sum; break;
            case 3: l.eur += sum; break;
            default: l.bgn += sum; break;
            }
        }
    }
    q.finish();
    const IncomeAndExpenses booked = incomeAndExpenses(db, from, to, days.euroFrom());
    SummaryLine income;
    income.idNote = 8;
    std::tie(income.bgn, income.eur) = booked.income;
    SummaryLine expenses;
    expenses.idNote = 9;
    std::tie(expenses.bgn, expenses.eur) = booked.expenses;
    expenses.bgn = -expenses.bgn;
    expenses.eur = -expenses.eur;
    lines << income << expenses;
    return lines;
}

void computeLeva(QList<SummaryLine> &lines, const DayRates *rates)
{
    const bool haveRates = rates && rates->usd > 0 && rates->eur > 0;
    for (SummaryLine &l : lines) {
        l.calc.reset();
        if ((l.usd != 0 || l.eur != 0) && !haveRates)
            continue; // foreign amounts without today's rates
        const double leva = Money::rounded(l.bgn + (haveRates ? l.usd * rates->usd + l.eur * rates->eur : 0));
        if (leva != 0)
            l.calc = leva;
    }
}

QString computeTotals(QList<SummaryLine> &lines, Currency currency, bool changedOver, const DayRates *rates)
{
    if (!changedOver) {
        computeLeva(lines, rates);
        return {};
    }
    const bool haveUsd = rates && rates->usd > 0;
    QString note;
    for (SummaryLine &l : lines) {
        l.calc.reset();
        if (l.usd != 0 && !haveUsd)
            continue; // dollars without today's rate
        FixedRateTotal t(currency);
        // Only amounts there are: a column of 0 converted nothing.
        if (l.bgn != 0)
            t.add(l.bgn, CurLeva);
        if (l.eur != 0)
            t.add(l.eur, CurEur);
        if (l.usd != 0)
            t.add(toOwn(l.usd, CurUsd, *rates), rates->own);
        if (t.converted())
            note = t.note();
        const double total = Money::rounded(t.total());
        if (total != 0)
            l.calc = total;
    }
    return note;
}

} // namespace morlenta::finance
