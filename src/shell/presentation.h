#pragma once

// The introduction to the program, shipped as a document and written out as
// a PDF for the desktop's viewer.

#include <QString>

namespace morlenta::shell {

// The introduction as HTML (compiled in).
QString presentationHtml();
// Writes the introduction to `path` as PDF (beside it first, then moved
// over it); false when the file cannot be written.
bool writePresentationPdf(const QString &path);
// Where the program writes it: the user's cache folder.
QString presentationPdfPath();

} // namespace morlenta::shell
