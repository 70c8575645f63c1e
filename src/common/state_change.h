#pragma once

// An action that moves a row from one state to another (an order completed or
// paid, a device sent out...) changes it only from the state the clerk saw,
// by a conditional update inside its transaction. When another computer moved
// it first, nothing changes; the action is refused with the message the
// window's own check would have shown, and the whole transaction rolls back.
// Thrown as a failed write, so that every window shows it and writes nothing;
// a window whose message has a caption of its own catches it first.

#include "data/database.h"

namespace morlenta {

class StateChanged : public data::DbError {
public:
    explicit StateChanged(const QString &text) : data::DbError(text) {}
};

// Throws StateChanged(text) when the conditional update changed no row.
void requireChanged(int rowsChanged, const QString &text);

} // namespace morlenta
