#pragma once

// The till's three balance fields of the till and account windows.

#include <array>

class QLabel;
class QLineEdit;

namespace morlenta::data {
class Database;
}

namespace morlenta::finance {

// Writes each currency's balance into its field (leva, USD, EUR) and shows the
// fields of the currencies that can be posted today: the lev after the
// changeover only while it holds money.
void showBalanceFields(data::Database &db, const std::array<double, 3> &balances,
                       const std::array<QLineEdit *, 3> &fields, QLabel *const (&labels)[3]);

} // namespace morlenta::finance
