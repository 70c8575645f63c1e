#pragma once

// The total of a money list or report over a period: leva and euro in the
// period's currency at the fixed rate (FixedRateTotal), dollars apart, as they
// have no fixed rate. The text and the note go under the list and into its printout.

#include "finance/own_currency.h"

#include <QString>

namespace morlenta::finance {

class ReportTotal {
public:
    explicit ReportTotal(Currency currency) : fixed_(currency) {}
    // An amount of a row in its currency id (1 leva, 2 USD, 3 EUR).
    void add(double amount, int currency);
    Currency currency() const { return fixed_.currency(); }
    double total() const { return fixed_.total(); }
    double usd() const { return usd_; }
    // "1234.56 EUR", with "; 10.00 USD" when there were dollars.
    QString text() const;
    // The fixed-rate note; empty when nothing was converted.
    QString note() const { return fixed_.note(); }

private:
    FixedRateTotal fixed_;
    double usd_ = 0;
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
