// The rich-text reader on any bytes: no fault, and a refused file leaves
// the document empty.

#include "documents/rtf_reader.h"
#include "fuzz_check.h"

#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace morlenta;
    QTextDocument doc;
    const documents::RtfResult r = documents::readRtf(fuzz::bytes(data, size), &doc);
    if (!r.ok) {
        MORLENTA_FUZZ_EXPECT(!r.error.isEmpty());
        MORLENTA_FUZZ_EXPECT(doc.isEmpty());
    }
    (void)documents::rtfPageLayout(doc);
    (void)doc.toPlainText();
    return 0;
}
