/*
 * Turns a right the session's clerk lacks into a thrown RightRefused that carries the refused
 * position and the fixed refusal text.
 */
#include "common/right_check.h"

#include "common/session.h"

namespace morlenta {

RightRefused::RightRefused(int position) : data::DbError(rightRefusedText()), position_(position) {}

void requireRight(const Session &session, int position)
{
    if (!session.hasRight(position))
        throw RightRefused(position);
}

void requireAnyRight(const Session &session, std::initializer_list<int> positions)
{
    for (int p : positions)
        if (session.hasRight(p))
            return;
    // When none is held, the exception names the first listed position, or 0 for an empty list; an
    // empty list always throws.
    throw RightRefused(positions.size() > 0 ? *positions.begin() : 0);
}

QString rightRefusedText()
{
    return QStringLiteral("Нямате права за това действие!");
}

} // namespace morlenta
