#include "finance/profit.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/bookings.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "finance/report_total.h"

#include <QSqlQuery>
#include <QStringList>

#include <utility>
#include <vector>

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
    // Every profit row of the period, as the profit report lists it (one a day,
    // source and currency): each is taken to the cent and a leva row is
    // converted by itself, so a line adds up as the report's total does.
    // Converting a source's leva sum instead differs by cents over a long period.
    struct Sums {
        Money bgn, usd, eur;
    };
    std::vector<Sums> sums(size_t(lines.size()));
    const auto lineOf = [&lines](int note) -> qsizetype {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].idNote == note)
                return i;
        return -1;
    };
    QSqlQuery q = db.exec(QStringLiteral("select idNote, idVal, Pech from pech") + where, params);
    while (q.next()) {
        const qsizetype at = lineOf(q.value(0).toInt());
        if (at < 0)
            continue;
        SummaryLine &l = lines[at];
        Sums &sum = sums[size_t(at)];
        const Money amount = Money::fromAmount(q.value(2).toDouble());
        switch (q.value(1).toInt()) {
        case CurUsd: sum.usd += amount; break;
        case CurEur:
            sum.eur += amount;
            l.inLeva.add(amount, CurEur);
            l.inEuro.add(amount, CurEur);
            break;
        default: // a row without a known id is in leva, as the report reads it
            sum.bgn += amount;
            l.inLeva.add(amount, CurLeva);
            l.inEuro.add(amount, CurLeva);
            break;
        }
    }
    q.finish();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].bgn = sums[size_t(i)].bgn.amount();
        lines[i].usd = sums[size_t(i)].usd.amount();
        lines[i].eur = sums[size_t(i)].eur.amount();
    }
    // Income and expenses come as their sums before and from the changeover day,
    // read from their (data, suma) indexes; a leva sum is converted as a whole.
    const IncomeAndExpenses booked = incomeAndExpenses(db, from, to, days.euroFrom());
    const auto bookedLine = [](int note, std::pair<double, double> levaEuro, int sign) {
        SummaryLine l;
        l.idNote = note;
        const Money bgn = Money::fromAmount(sign * levaEuro.first),
                    eur = Money::fromAmount(sign * levaEuro.second);
        l.bgn = bgn.amount();
        l.eur = eur.amount();
        for (FixedRateTotal *t : {&l.inLeva, &l.inEuro}) {
            t->add(bgn, CurLeva);
            t->add(eur, CurEur);
        }
        return l;
    };
    const SummaryLine income = bookedLine(8, booked.income, 1);
    // Expenses are a negative amount.
    const SummaryLine expenses = bookedLine(9, booked.expenses, -1);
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
        // The foreign amounts at today's rates, rounded once.
        const Money leva = Money::fromAmount(l.bgn) +
                           (haveRates ? Money::fromAmount(l.usd * rates->usd + l.eur * rates->eur) : Money());
        if (!leva.isZero())
            l.calc = leva.amount();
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
        FixedRateTotal t = currency == CurLeva ? l.inLeva : l.inEuro;
        if (l.usd != 0)
            t.add(toOwn(l.usd, CurUsd, *rates), rates->own);
        if (t.converted())
            note = t.note();
        if (!t.sum().isZero())
            l.calc = t.total();
    }
    return note;
}

} // namespace morlenta::finance
