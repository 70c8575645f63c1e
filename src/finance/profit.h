#pragma once

// The profit rows (pech) of a period, and the financial summary: profit by
// source and currency with the additional income and the expenses, each line
// also in one currency: leva at today's rates in a shop that keeps leva; once
// the shop has a changeover day, the period's currency (periodCurrency) with
// leva and euro at the fixed rate and dollars at today's rate.

#include "common/money.h"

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
class ReportTotal;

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
// The total of the same rows in the period's currency.
ReportTotal profitTotal(data::Database &db, const QDate &from, const QDate &to, const QDate &today);

struct SummaryLine {
    int idNote = 0; // 8: additional income, 9: expenses
    // Income and expenses have no currency of their own: a row dated from the
    // changeover on is in euro, an earlier one in leva.
    double bgn = 0, usd = 0, eur = 0;
    std::optional<double> calc; // in the total's currency; none when it cannot be known or is 0
    QString source() const { return profitSourceName(idNote, true); }
};
// The lines in the order shown: the profit sources 0, 1, 2, 3, 4, 6, then 8 and 9.
QList<SummaryLine> financialSummary(data::Database &db, const QDate &from, const QDate &to);
// The leva of every line at the given rates; a line with foreign amounts and no rate stays without.
void computeLeva(QList<SummaryLine> &lines, const DayRates *rates);
// The currency the summary of [from, to] totals in: leva in a shop that keeps
// leva, else periodCurrency (an open end is today).
Currency summaryCurrency(data::Database &db, const QDate &from, const QDate &to, const QDate &today);
// Every line's total in `currency` with today's `rates`. Without a changeover
// day in the file it is computeLeva; with one, leva and euro go at the fixed
// rate and the note of that conversion is returned (empty when none was made).
QString computeTotals(data::Database &db, QList<SummaryLine> &lines, Currency currency,
                      const DayRates *rates);

} // namespace morlenta::finance
