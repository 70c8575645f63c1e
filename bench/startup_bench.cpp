// From process start to the login window, on the demo shop of 10 000,
// 100 000 and 1 000 000 orders, beside a bare Qt window's start to shown on
// the same machine (and a plain dialog with two fields: the part of the gap
// any window with text has). Each run is a new process (QProcess), timed from its
// launch to the line it prints once its window is up: the program does that
// when MORLENTA_EXIT_AT_LOGIN is set, and then ends.
//
// The shops are the SQLite files of register_bench, /tmp/morlenta-bench-<orders>.sv
// (MORLENTA_BENCH_DIR to change the folder), made once when missing. Each
// benchmark runs in a home folder of its own, so no one's settings are
// touched. One untimed run comes first: it warms the system's file cache for
// both sides alike, lets a file made by an older build take its upgrade and
// writes the settings of a first start, so the timed ones are ordinary starts.
//
// Run with a display (or QT_QPA_PLATFORM=offscreen); both sides use the same.
// BM_DaySummary times the main window's day lines on the same files.

#include "data/database.h"
#include "finance/till_balance.h"
#include "maintenance/demo_database.h"
#include "shell/day_summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morlenta;

namespace {

QString shopPath(int orders)
{
    const QString dir = qEnvironmentVariable("MORLENTA_BENCH_DIR", QStringLiteral("/tmp"));
    const QString path = QDir(dir).filePath(QStringLiteral("morlenta-bench-%1.sv").arg(orders));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "making %s\n", qPrintable(path));
        maintenance::DemoOptions o;
        o.orders = orders;
        maintenance::createDemoDatabase(path, o, [](int done, int total) {
            std::fprintf(stderr, "\r  demo shop: %d / %d orders", done, total);
            if (done == total)
                std::fprintf(stderr, "\n");
            return true;
        });
    }
    return path;
}

// A computer's home folder with the program's settings pointing at the shop,
// kept for all the runs of one benchmark: after the untimed first run every
// start is an ordinary one (nothing left to write before the login).
class Home {
public:
    explicit Home(const QString &database)
    {
        if (database.isEmpty())
            return;
        QSettings s(dir_.filePath(QStringLiteral("config/Dravik/Morlenta.conf")), QSettings::IniFormat);
        s.setValue(QStringLiteral("BaseFile"), database);
        s.setValue(QStringLiteral("user"), QStringLiteral("Administrator"));
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("MORLENTA_EXIT_AT_LOGIN"), QStringLiteral("1"));
        return env;
    }

private:
    QTemporaryDir dir_;
};

// One launch; the seconds from start to the line, or a negative value when
// the process ended or hung without it.
double timedLaunch(const QString &program, const Home &home, const QStringList &arguments)
{
    QProcess p;
    p.setProcessEnvironment(home.environment());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(program, arguments);
    QByteArray out;
    while (!out.contains('\n')) {
        if (!p.waitForReadyRead(60000))
            break;
        out += p.readAllStandardOutput();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!p.waitForFinished(60000))
        p.kill();
    return out.contains("shown") ? seconds : -1;
}

void run(benchmark::State &state, const QString &program, const QString &database,
         const QStringList &arguments = {})
{
    const Home home(database);
    if (timedLaunch(program, home, arguments) < 0) {
        state.SkipWithError("no window was shown");
        return;
    }
    for (auto _ : state) {
        const double seconds = timedLaunch(program, home, arguments);
        if (seconds < 0) {
            state.SkipWithError("no window was shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_BareQtWindow(benchmark::State &state)
{
    run(state, QStringLiteral(MORLENTA_BARE_WINDOW), QString());
}

void BM_PlainQtDialog(benchmark::State &state)
{
    run(state, QStringLiteral(MORLENTA_BARE_WINDOW), QString(), {QStringLiteral("--text")});
}

void BM_StartToLoginWindow(benchmark::State &state)
{
    run(state, QStringLiteral(MORLENTA_PROGRAM), shopPath(int(state.range(0))));
}

// The main window's day lines, read once it is up (not part of the start):
// without and with the till's balance.
void BM_DaySummary(benchmark::State &state)
{
    auto db = data::Database::open(shopPath(int(state.range(0))));
    finance::TillBalance till;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            shell::daySummary(*db, QDate::currentDate(), state.range(1) != 0 ? &till : nullptr));
}

} // namespace

BENCHMARK(BM_DaySummary)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"orders", "till"})
    ->Unit(benchmark::kMillisecond);
// One launch per repetition: the median and the fastest of 15 say more than
// a mean on a machine where others work too.
void launches(benchmark::internal::Benchmark *b)
{
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(15)
        ->ComputeStatistics(
            "min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_BareQtWindow)->Apply(launches);
BENCHMARK(BM_PlainQtDialog)->Apply(launches);
BENCHMARK(BM_StartToLoginWindow)->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(launches);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
