#include "documents/font_substitutes.h"

namespace morlenta::documents {

namespace {

// One pair: the family a template names and the family printed in its place.
struct Substitute {
    const char *family;
    const char *standIn;
};

// Same glyph widths; installed with fonts-liberation2, fonts-crosextra-carlito
// and fonts-crosextra-caladea.
constexpr Substitute kSubstitutes[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Calibri", "Carlito"},
    {"Cambria", "Caladea"},
};

} // namespace

QStringList printFamilies(const QString &family)
{
    for (const Substitute &s : kSubstitutes) {
        // Case-insensitive, and the caller's spelling is kept: "arial" gives {"arial", "Liberation
        // Sans"}.
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0)
            return {family, QString::fromLatin1(s.standIn)};
    }
    return {family};
}

} // namespace morlenta::documents
