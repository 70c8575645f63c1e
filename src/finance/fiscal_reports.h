#pragma once

// The fiscal device's daily reports as the till and the start of a day ask
// for them: the question before a Z report, the wait message while the
// device prints, and its refusal in Bulgarian.

class QDate;

namespace morlenta {
struct Session;
}

namespace morlenta::finance {

// The X report (without zeroing); false, with the message shown, when it was not printed.
bool printXReport(const Session &session);
// The Z report, once the clerk confirmed it ("Не" proposed); false when it
// was declined or not printed.
bool printZReport(const Session &session);
// At the start of a day: the Z report of the last day of receipts that has
// none, offered to a clerk of the till. True when it was printed.
bool offerDueZReport(const Session &session, const QDate &today);

} // namespace morlenta::finance
