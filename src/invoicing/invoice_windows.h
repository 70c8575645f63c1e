#pragma once

// The pair of invoice windows as the main menu, the register and the
// amounts awaiting an invoice open them.

#include <QList>

class QWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::invoicing {

struct StoredInvoice;
struct NoFactRow;

// A new invoice; true when it was stored and printed.
bool issueInvoice(Session &session, QWidget *parent);
// One invoice for a firm's amounts awaiting an invoice; the rows are removed
// with the save. True when it was stored and printed.
bool invoiceNoFact(Session &session, QWidget *parent, int clientId, const QList<NoFactRow> &rows);
// A stored invoice printed again.
bool reprintStored(Session &session, QWidget *parent, const StoredInvoice &stored);

} // namespace morlenta::invoicing
