#pragma once

// The cash ledger `kasa`: every movement of money through the till is one
// appended row, never edited or deleted. Above 0 is money into the till,
// 0 or less money out. Every window that moves money posts through postCash,
// inside its own transaction.

#include "common/money.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

namespace morlenta::data {
class Database;
}

namespace morlenta::finance {

// The amount is whole cents, as the money rule made it: the till never holds
// a fraction of a cent the fiscal device could not print.
struct CashPosting {
    Money amount;     // signed: above 0 into the till
    int currency = 0; // 1 leva, 2 USD, 3 EUR; 0 (CurOwn) the own currency of the posting's day
    QString notes;    // one line; line breaks become blanks
};

// Appends one row dated `when` (the machine's clock) for clerk `userId`.
// Joins the caller's transaction; returns the row's id. CurOwn is resolved by
// postingCurrency (a DbError once the day's leva books are closed).
// std::invalid_argument for an unknown currency.
qint64 postCash(data::Database &db, int userId, const CashPosting &posting,
                const QDateTime &when = QDateTime::currentDateTime());

// The balance of the till per currency (index 0 leva, 1 USD, 2 EUR): the sum
// of all rows of that currency over the whole ledger, whatever their date.
std::array<double, 3> cashBalances(data::Database &db);

// The currencies a clerk may choose for a new posting when the own currency is
// `own`: the own one first, then the foreign ones. From the changeover on the
// lev is closed and EUR is the own currency, so only EUR and USD remain.
std::vector<Currency> offeredCurrencies(Currency own);

// The currency of a new posting the clerk chose (`chosen`; ignored without the
// currency choice): postingCurrency of the day, checked inside the caller's
// transaction before its first write. A currency not offered on that day (the
// lev from the changeover on) is refused with a Bulgarian DbError.
Currency chosenPostingCurrency(data::Database &db, const QDate &day, int chosen, bool choice);

// Balances per currency (index 0 leva, 1 USD, 2 EUR) in the order a window shows
// them: the own currency always and first, a foreign one that can be posted
// in multi-currency mode, any other only when it holds money (a leva
// remainder after the changeover).
struct ShownBalance {
    Currency currency;
    double amount;
};
std::vector<ShownBalance> shownBalances(const std::array<double, 3> &balances, Currency own, bool multi);
// "12.50 EUR, 3.00 USD"
QString balancesText(const std::vector<ShownBalance> &balances);

} // namespace morlenta::finance
