#pragma once

// A clerk holding every right, working on `db`: for tests of the postings
// themselves, which check the clerk's right before they write.

#include "common/session.h"

#include <QString>

namespace morlenta::test {

inline Session everyRight(data::Database &db, int clerkId = 1)
{
    Session s;
    s.db = &db;
    s.clerkId = clerkId;
    s.rights = QString(60, QLatin1Char('1'));
    return s;
}

} // namespace morlenta::test
