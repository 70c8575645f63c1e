#pragma once

// The till's balance for a display that reads it often (the main window's
// day): the whole ledger is summed once, then only the rows appended since.
// Ledger rows are never edited; on SQLite they are committed in the order of
// their ids (one writer at a time), so the rows past the last id read are
// exactly the new ones. A ledger emptied by the data clearing is noticed by
// its first row and summed again. On a server, where ids may be committed out
// of order, every read sums the whole ledger.

#include <QtGlobal>

#include <array>

namespace morlenta::data {
class Database;
}

namespace morlenta::finance {

class TillBalance {
public:
    // Per currency: index 0 leva, 1 USD, 2 EUR, as cashBalances.
    std::array<double, 3> read(data::Database &db);
    // Another database is open now: sum it whole at the next read.
    void forget() { last_ = -1; }

private:
    qint64 first_ = -1; // the ledger's first id when summed
    qint64 last_ = -1;  // the last id summed; -1: nothing summed yet
    std::array<double, 3> sums_{0, 0, 0};
};

} // namespace morlenta::finance
