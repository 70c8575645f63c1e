#pragma once

// The counter sale: one article, a quantity or one serial-numbered piece, to a
// walk-in customer for cash. Every check comes first and may correct what the
// clerk typed; then the till row and the line's postings in one transaction.

#include "sales/sale_posting.h"

#include <QString>
#include <QTime>

namespace morlenta {
struct Session;
}

namespace morlenta::sales {

// What the sale panel holds when the clerk records the sale.
struct CounterSaleEntry {
    qint64 partId = 0;
    QString price;  // of one piece, as typed
    QString amount; // as typed
    int currency = 1;
    QString serial; // the chosen piece; empty when the article has no serials
};

enum class SaleField { None, Price, Amount };

struct CounterSaleOutcome {
    enum Result {
        Recorded,  // written; the window closes
        Corrected, // refused or answered No: the panel stays with the values below
        Cancelled, // the rates were not entered: the panel stays as it was
        Gone,      // the stock no longer holds it: nothing written, the window closes
    };
    Result result = Corrected;
    SaleField focus = SaleField::None;
    double price = 0; // what the panel shows now
    int amount = 0;
    LinePosted posted;
};

// The sale may change the price (right 15); without it the list price applies.
class CounterSale {
public:
    explicit CounterSale(Session &session) : session_(session) {}

    // The day and its rates; false when currencies are in use and the clerk did
    // not enter today's rates.
    bool saleDay(const QDate &today, SaleDay *day);

    // Checks, asks and records. `day` comes from saleDay() of today.
    CounterSaleOutcome record(const CounterSaleEntry &entry, const QDate &today,
                              const QTime &now = QTime::currentTime());

private:
    Session &session_;
};

} // namespace morlenta::sales
