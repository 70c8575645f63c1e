#pragma once

// The demo shop the benchmarks run on: SQLite files made once as
// /tmp/morlenta-bench-<orders>.sv (the folder can be changed with
// MORLENTA_BENCH_DIR) and reused; with MORLENTA_BENCH_PG (or else
// MORLENTA_TEST_PG) naming a server, the same shop in the schema
// bench_<orders>, also made once, copied from the SQLite file.

#include "common/prompt.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace morlenta::data {
class Database;
}

namespace morlenta::bench {

// The windows never ask here: every period list gets its dates.
class SilentPrompt final : public Prompt {
public:
    void show(const QString &, const QString &, PromptIcon) override {}
    PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons) override
    {
        return PromptAnswer::Yes;
    }
    void waitMessage(const QString &) override {}
};

// Engine 0 is SQLite, 1 the server.
inline bool onServer(int64_t engine)
{
    return engine == 1;
}

// The shop of the benchmark's first two arguments (engine, orders), opened once
// per engine and size; nothing (and the benchmark skipped) without a server.
data::Database *shop(benchmark::State &state);
// The same outside a benchmark; nothing without a server.
data::Database *shopOf(int64_t engine, int64_t orders);
// The file, or the server's address (the shop is its schema bench_<orders>).
QString shopLocation(int64_t engine, int64_t orders);
// Closes them before the application ends.
void closeShops();

// The benchmarks of a program with windows: a widget application (offscreen
// unless QT_QPA_PLATFORM says otherwise), the benchmarks, the shops closed.
int runWidgetBenchmarks(int argc, char **argv);

} // namespace morlenta::bench
