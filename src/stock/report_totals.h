#pragma once

// The total of a report's money rows. A period that reaches the changeover
// day is totalled in euro, its leva rows converted one by one at the fixed
// rate (each to the cent, converted by itself, summed in cents: the total is
// the sum of the rows as printed); a period wholly before it stays in leva. Dollars (and, in a leva
// total, the euro of a shop that kept it as a foreign currency) are never
// converted: they are totalled apart.

#include "common/money.h"

#include <QDate>
#include <QString>

#include <array>

namespace morlenta::data {
class Database;
}

namespace morlenta::stock {

struct Statement;

class MoneyTotal {
public:
    explicit MoneyTotal(int currency) : currency_(currency) {}
    void add(double amount, int currency);
    int currency() const { return currency_; }
    double total() const { return total_.amount(); }
    Money sum() const { return total_; }
    // What was totalled apart in `currency` (USD; EUR in a leva total).
    double apart(int currency) const;
    bool converted() const { return converted_; }
    // "Общо: 1 234.56 EUR; 10.00 USD".
    QString text() const;
    // "Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583" when rows
    // were converted; empty otherwise.
    QString note() const;

private:
    int currency_;
    Money total_;
    std::array<Money, 3> apart_{};
    bool converted_ = false;
};

struct TotalColumns {
    int amount = 0;
    int currency = 0; // a null id: the own currency of the row's date
    int date = 0;
};

// The total of the rows of `s` over the period [from, to] the report was asked
// for (an open end: today; no period at all: up to the last row's date).
MoneyTotal reportTotal(data::Database &db, const Statement &s, const TotalColumns &columns, const QDate &from,
                       const QDate &to, const QDate &today = QDate::currentDate());

} // namespace morlenta::stock
