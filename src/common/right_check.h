#pragma once

// Postings check the clerk's right themselves, not only the menu that leads to
// them, so that no path from any window can post without it. A refusal is
// thrown as a failed write: every window already shows those and writes nothing.

#include "data/database.h"

namespace morlenta {

struct Session;

class RightRefused : public data::DbError {
public:
    explicit RightRefused(int position);
    int position() const { return position_; }

private:
    int position_;
};

// Throws RightRefused unless the session's clerk holds the right at `position`.
void requireRight(const Session &session, int position);
// Throws unless the clerk holds at least one of the rights.
void requireAnyRight(const Session &session, std::initializer_list<int> positions);

QString rightRefusedText(); // "Нямате права за това действие!"

} // namespace morlenta
