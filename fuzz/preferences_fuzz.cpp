// The preferences memo on any text: what it reads, written again, reads
// back the same.

#include "common/preferences.h"
#include "fuzz_check.h"

#include <cmath>

namespace {

// Two rows count as the same when every field matches, except that the number is compared by value
// with two NaNs taken as equal.
bool same(const morlenta::PreferenceRow &a, const morlenta::PreferenceRow &b)
{
    // A plain == would find a NaN read from the text unequal to itself and fail a sound round
    // trip.
    const bool num = a.num == b.num || (std::isnan(a.num) && std::isnan(b.num));
    return a.id == b.id && a.key == b.key && a.str == b.str && num && a.intValue == b.intValue &&
           a.reg == b.reg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using morlenta::Preferences;
    const QList<morlenta::PreferenceRow> rows =
        Preferences::fromText(QString::fromUtf8(morlenta::fuzz::bytes(data, size)));
    // The written text, read again, must give as many rows, each the same and in the same order.
    const QList<morlenta::PreferenceRow> again = Preferences::fromText(Preferences::toText(rows));
    MORLENTA_FUZZ_EXPECT(again.size() == rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        MORLENTA_FUZZ_EXPECT(same(rows[i], again[i]));
    return 0;
}
