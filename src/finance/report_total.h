#pragma once

// The total of a money list or report over a period: leva and euro in the
// period's currency at the fixed rate (FixedRateTotal), dollars apart, as they
// have no fixed rate. The text and the note go under the list and into its printout.

#include "finance/own_currency.h"

#include <QDate>
#include <QString>

namespace morlenta::finance {

// The own currency of the days of many rows without a currency column (income,
// expenses, salaries), the changeover day read once: ownCurrency for a list.
class DayCurrency {
public:
    DayCurrency() = default; // a file that keeps leva
    explicit DayCurrency(data::Database &db) : euroFrom_(finance::euroFrom(db)) {}
    Currency of(const QDate &day) const { return ownCurrencyOn(euroFrom_, day); }
    // periodCurrency of a period ending `to`; an open end is `today`.
    Currency ofPeriod(const QDate &to, const QDate &today) const { return of(to.isValid() ? to : today); }
    bool changedOver() const { return euroFrom_.isValid(); }
    const QDate &euroFrom() const { return euroFrom_; }
    // Whether rows of [from, to] may be of both currencies (an open end reaches
    // everything); the changeover day itself holds the leva rows that closed the balances.
    bool mixed(const QDate &from, const QDate &to) const
    {
        return changedOver() && (!from.isValid() || from <= euroFrom_) && (!to.isValid() || to >= euroFrom_);
    }

private:
    QDate euroFrom_;
};

class ReportTotal {
public:
    explicit ReportTotal(Currency currency) : fixed_(currency) {}
    // An amount of a row in its currency id (1 leva, 2 USD, 3 EUR).
    void add(double amount, int currency);
    Currency currency() const { return fixed_.currency(); }
    double total() const { return fixed_.total(); }
    Money sum() const { return fixed_.sum(); }
    double usd() const { return usd_.amount(); }
    // "1234.56 EUR", with "; 10.00 USD" when there were dollars.
    QString text() const;
    // The fixed-rate note; empty when nothing was converted.
    QString note() const { return fixed_.note(); }

private:
    FixedRateTotal fixed_;
    Money usd_;
    bool anyUsd_ = false;
};

// The totals of a list of signed rows: what went in (above 0) and what went out.
struct InOutTotal {
    explicit InOutTotal(Currency currency) : in(currency), out(currency) {}
    void add(double amount, int currency)
    {
        amount > 0 ? in.add(amount, currency) : out.add(-amount, currency);
    }
    // "<inCaption>: 12.00 EUR; <outCaption>: 3.00 EUR"
    QString text(const QString &inCaption, const QString &outCaption) const;
    QString note() const { return in.note().isEmpty() ? out.note() : in.note(); }
    ReportTotal in, out;
};

} // namespace morlenta::finance
