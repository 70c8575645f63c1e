// The plain-text template path on any bytes: decoded (UTF-8 or
// Windows-1251), filled, cut into sheets and fragments and turned into the
// printer's bytes.

#include "documents/cp1251.h"
#include "documents/dot_matrix.h"
#include "documents/placeholders.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace morlenta;
    using namespace morlenta::documents;
    // The first two bytes choose the sheet's height and the fragment's width.
    const int height = size > 0 ? data[0] % 70 : 0;
    const int width = size > 1 ? data[1] % 130 : 0;
    const QByteArray file = fuzz::bytes(data, size);

    const QString text = decodeTextFile(file);
    // A file that says it is UTF-8 (its mark) or is valid UTF-8 is read as UTF-8;
    // anything else is Windows-1251, one character per byte.
    if (file.startsWith("\xEF\xBB\xBF") || isValidUtf8(file))
        MORLENTA_FUZZ_EXPECT(text.size() <= file.size());
    else
        MORLENTA_FUZZ_EXPECT(text.size() == file.size());

    const Placeholders values = {
        {QStringLiteral("%nomer%"), QStringLiteral("1234")},
        {QStringLiteral("%client%"), QStringLiteral("Иван %nomer% Петров")},
        {QStringLiteral("%parts%"), QStringLiteral("дисплей\nбатерия\n%client%"), true},
    };
    const QString filled = fillText(text, values);
    for (const MatrixJob &job : planPrint(filled.split(QLatin1Char('\n')), height, width))
        for (const QString &line : job.lines)
            (void)printerBytes(line);
    return 0;
}
