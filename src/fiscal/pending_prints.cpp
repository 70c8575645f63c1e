/*
 * Runs at start-up to settle pending fiscal prints. It passes settlePending a callback that asks
 * the clerk for a receipt number through a loop of text dialogs, and it shows any DbError thrown
 * while settling instead of letting it escape.
 */
#include "fiscal/pending_prints.h"

#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "fiscal/fiscal_sale.h"

#include <QInputDialog>
#include <QRegularExpression>

namespace morlenta::fiscal {

void settlePendingPrints(const Session &session, QWidget *parent)
{
    // Without a database, or when fiscalised() is false, nothing is asked.
    if (!session.db || !fiscalised(session))
        return;
    // The callback has three outcomes: no value on cancel, an empty string for an empty field, or
    // a trimmed number of one to ten digits. Any other text shows a warning and the dialog opens
    // again, so the loop ends only through one of those returns.
    const AskReceiptNumber ask = [parent, &session](const QString &question) -> std::optional<QString> {
        for (;;) {
            bool ok = false;
            const QString number = QInputDialog::getText(parent, QStringLiteral("Касов бон"), question,
                                                         QLineEdit::Normal, {}, &ok)
                                       .trimmed();
            if (!ok)
                return std::nullopt; // asked again at the next start
            if (number.isEmpty())
                return QString(); // not printed
            // The device numbers its receipts with digits only.
            static const QRegularExpression digits(QStringLiteral("^\\d{1,10}$"));
            if (digits.match(number).hasMatch())
                return number;
            if (session.prompt)
                session.prompt->show(Prompt::messageCaption(),
                                     QStringLiteral("Номерът на касовия бон се състои само от цифри."),
                                     PromptIcon::Warning);
        }
    };
    // FiscalError derives from DbError, so device and connection failures are caught here too.
    // They are shown only when the session has a prompt, and are otherwise dropped.
    try {
        settlePending(session, ask);
    } catch (const data::DbError &e) {
        if (session.prompt)
            session.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
    }
}

} // namespace morlenta::fiscal
