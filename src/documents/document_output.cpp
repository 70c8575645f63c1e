/*
 * Routes a filled template to its output: matrix text goes to a modal TLX300 dialog with its prn
 * file name, and a rich-text document goes to a print preview carrying its footer.
 */
#include "documents/document_output.h"

#include "documents/document_templates.h"
#include "documents/rtf_reader.h"
#include "documents/tlx300.h"
#include "platform/print_page.h"

#include <QTextDocument>

namespace morlenta::documents {

void outputDocument(const FilledDocument &document, Prompt &prompt, LocalSettings &settings, QWidget *parent,
                    const QString &title)
{
    // A failed fill has already been reported by fillTemplate, so nothing is shown here.
    if (!document.ok)
        return;
    if (document.matrix) {
        TLX300 w(prompt, settings, parent);
        w.setDocument(document.text, document.prnFile);
        w.exec();
        return;
    }
    if (document.doc) {
        DocumentPrinter printer(document.footer);
        printer.preview(parent, *document.doc, title, &prompt);
    }
}

} // namespace morlenta::documents
