#pragma once

// The shop's day at a glance for the main window: the orders of the
// register's day lists counted, with how long the oldest has waited, and the
// till's balance. Every count runs on the register's own condition, so a
// line and the list it opens always agree.

#include <QDate>

#include <array>
#include <optional>

namespace morlenta::data {
class Database;
}
namespace morlenta::finance {
class TillBalance;
}

namespace morlenta::shell {

// Waiting longer than this is pointed out.
inline constexpr int kLongWaitDays = 30;

struct DayCount {
    int count = 0;
    QDate oldest;      // the earliest date of the list's own date column
    int overLimit = 0; // of them, dated more than kLongWaitDays before today
};

struct DaySummary {
    DayCount takenToday;       // taken in today
    DayCount waitingParts;     // since intake
    DayCount readyUncollected; // since completion
    DayCount atOutsideService; // since intake
    DayCount protocolsDue;     // cash registers whose protocol ends today
    // Per currency (leva, USD, EUR); only when asked for (the till's right).
    std::optional<std::array<double, 3>> till;
};

// `till` (kept by the caller between reads) is null without the till's right.
DaySummary daySummary(data::Database &db, const QDate &today, finance::TillBalance *till);

} // namespace morlenta::shell
