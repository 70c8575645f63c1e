#pragma once

// What the fuzz targets share: the input as Qt bytes, and a failed property
// that stops the run loudly (libFuzzer saves the input, the replay test fails).

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace morlenta::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

#define MORLENTA_FUZZ_EXPECT(cond)                                                                           \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::morlenta::fuzz::fail(#cond);                                                                   \
    } while (0)

} // namespace morlenta::fuzz
