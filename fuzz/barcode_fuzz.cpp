// The scanner's chunks on any bytes: however the port cuts the stream, the
// same codes come out, each a short printable line, and the pending bytes
// stay bounded.

#include "fuzz_check.h"
#include "stock/barcode_reader.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using morlenta::stock::BarcodeAssembler;
    if (size < 1)
        return 0;
    // The first byte seeds the chunk lengths; the rest is the stream.
    unsigned cut = data[0];
    const QByteArray stream = morlenta::fuzz::bytes(data + 1, size - 1);

    BarcodeAssembler whole;
    const QStringList expected = whole.feed(stream);

    BarcodeAssembler chunked;
    QStringList got;
    for (qsizetype at = 0; at < stream.size();) {
        cut = cut * 1103515245u + 12345u;
        const qsizetype len = 1 + qsizetype((cut >> 16) % 40);
        got += chunked.feed(stream.mid(at, len));
        MORLENTA_FUZZ_EXPECT(chunked.pending().size() <= BarcodeAssembler::kMaxPending);
        at += len;
    }
    MORLENTA_FUZZ_EXPECT(got == expected);
    for (const QString &code : expected) {
        MORLENTA_FUZZ_EXPECT(!code.isEmpty() && code.size() <= BarcodeAssembler::kCodeLength);
        for (QChar c : code)
            MORLENTA_FUZZ_EXPECT(c.unicode() >= 0x20 && c.unicode() < 0x7f);
    }
    return 0;
}
