#pragma once

// The profit rows (pech) of a period, and the financial summary: profit by
// source and currency with the additional income and the expenses, each line
// also in one currency: leva at today's rates in a shop that keeps leva; once
// the shop has a changeover day, the period's currency (periodCurrency) with
// leva and euro at the fixed rate and dollars at today's rate.

#include "common/money.h"
#include "finance/own_currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace morlenta::data {
class Database;
}

namespace morlenta::finance {

struct DayRates;
class DayCurrency;

// Adds to the day's profit row of a source (pech.idNote) and currency, or
// appends that row. Joins the caller's transaction. idVal CurOwn: the own
// currency of `day` (postingCurrency).
void addProfit(data::Database &db, const QDate &day, int idNote, int idVal, double amount);

// The source's name in the profit report, or in the summary; empty for an unknown code.
QString profitSourceName(int idNote, bool summary = false);

struct ProfitList {
    QString sql;
    QVariantList params;
};
// The profit rows up to `to` (today when null), from `from` when given.
ProfitList profitList(const QDate &from, const QDate &to, const QDate &today);

struct SummaryLine {
    int idNote = 0; // 8: additional income, 9: expenses
    // Income and expenses have no currency of their own: a row dated from the
    // changeover on is in euro, an earlier one in leva.
    double bgn = 0, usd = 0, eur = 0; // sums of whole cents
    // The leva and euro rows totalled in either currency by the profit report's
    // rule: each row as the report prints it, converted by itself. The summary
    // and the report of one period thus agree to the cent.
    FixedRateTotal inLeva{CurLeva}, inEuro{CurEur};
    std::optional<double> calc; // in the total's currency; none when it cannot be known or is 0
    QString source() const { return profitSourceName(idNote, true); }
};
// The lines in the order shown: the profit sources 0, 1, 2, 3, 4, 6, then 8 and 9.
// The profit lines read every pech row of the period (one a day, source and
// currency), as the profit report does; income and expenses come as their sums.
QList<SummaryLine> financialSummary(data::Database &db, const QDate &from, const QDate &to);
// The same with the changeover day already read.
QList<SummaryLine> financialSummary(data::Database &db, const QDate &from, const QDate &to,
                                    const DayCurrency &days);
// The leva of every line at the given rates; a line with foreign amounts and no rate stays without.
void computeLeva(QList<SummaryLine> &lines, const DayRates *rates);
// Every line's total in `currency` (the period's, DayCurrency::ofPeriod) with
// today's `rates`. In a file without a changeover day it is computeLeva; with
// one, leva and euro go at the fixed rate and the note of that conversion is
// returned (empty when none was made).
QString computeTotals(QList<SummaryLine> &lines, Currency currency, bool changedOver, const DayRates *rates);

} // namespace morlenta::finance
