#pragma once

// Page parts shared by every printout: the print footer line at the foot of
// the page, and the document printing service (preview, printer, PDF).

#include "common/page_setup.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QFont;
class QPainter;
class QPrinter;
class QRectF;
class QTextDocument;
class QWidget;

namespace morlenta {

class Prompt;

// Height the footer takes at the foot of a page on that device.
double pageFooterHeight(QPrinter *printer);
// The footer text on the left and, when `pageText` is given, the page number on the right,
// under a thin line at the top of `area`.
void paintPageFooter(QPainter &painter, const QRectF &area, const QString &footer, const QString &pageText);
QFont printFont(double pointSize, bool bold = false);
// Most of the screen for a print preview window, so that a page can be read.
void fitPreviewWindow(QWidget &dialog);

// The print preview, at a readable zoom, with a button that saves the printout
// as PDF on the page set up there; `paint` is false when the printer failed.
// A file that cannot be written is reported through `prompt` (a message box without one).
void runPrintPreview(QPrinter &printer, QWidget *parent, const QString &title,
                     const std::function<bool(QPrinter *)> &paint, Prompt *prompt = nullptr);

// Prints rich-text documents with the print footer on every page.
class DocumentPrinter {
public:
    explicit DocumentPrinter(QString footer) : footer_(std::move(footer)) {}
    // The page size and margins the template asks for, over the document's
    // own page setup; the printer's paper and the default margins otherwise.
    void setPageLayout(std::optional<QPageLayout> layout) { layout_ = std::move(layout); }

    // Sets the paper and orientation the document asks for on `printer`.
    void prepare(QPrinter *printer, const QTextDocument &document) const { applyLayout(printer, document); }
    // Every page of the document on a printer that is set up already; false when
    // the printer cannot be opened (a PDF file that cannot be written).
    bool render(QPrinter *printer, const QTextDocument &document) const;
    bool writePdf(const QString &path, const QTextDocument &document) const;
    // The print preview; printing from it goes to the printer chosen there.
    void preview(QWidget *parent, const QTextDocument &document, const QString &title = {},
                 Prompt *prompt = nullptr) const;
    // The print dialog, then the printer chosen there; false when cancelled.
    bool printWithDialog(QWidget *parent, const QTextDocument &document) const;
    // A printer by name; false when there is no such printer.
    bool printOn(const QString &printerName, const QTextDocument &document) const;
    // The number of pages the document takes on that printer.
    int pageCount(QPrinter *printer, const QTextDocument &document) const;

private:
    PageSetup setupFor(const QTextDocument &document) const;
    void applyLayout(QPrinter *printer, const QTextDocument &document) const;
    QString footer_;
    std::optional<QPageLayout> layout_;
};

} // namespace morlenta
