#pragma once

// Fonts that templates name and a Linux machine lacks, printed with fonts of
// the same widths, so that lines break where the word processor broke them.

#include <QString>
#include <QStringList>

namespace morlenta::documents {

// The family itself, then its metric-compatible stand-in when there is one.
QStringList printFamilies(const QString &family);

} // namespace morlenta::documents
