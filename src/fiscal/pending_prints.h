#pragma once

// At the start: the prints this computer asked for whose payments were never
// written, settled with the clerk (see fiscal::settlePending).

class QWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::fiscal {

// Asks the clerk for a receipt's number in a dialog over `parent`; a failure
// is shown and left for the next start.
void settlePendingPrints(const Session &session, QWidget *parent);

} // namespace morlenta::fiscal
