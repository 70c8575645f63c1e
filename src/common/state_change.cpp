/*
 * Turns a conditional update that changed no row into a thrown StateChanged.
 */
#include "common/state_change.h"

namespace morlenta {

void requireChanged(int rowsChanged, const QString &text)
{
    if (rowsChanged < 1)
        throw StateChanged(text);
}

} // namespace morlenta
