// The changeover to the euro of the demo shop kept in leva until 31.12.2025, on
// SQLite and (with MORLENTA_BENCH_PG or MORLENTA_TEST_PG naming a server) on
// PostgreSQL; the archive apart. Not a Google Benchmark: one changeover is one
// run, each on a fresh copy of the shop.
// usage: changeover_bench <orders> [years]

#include "data/database.h"
#include "data/default_database.h"
#include "data/schema.h"
#include "data/snapshot.h"
#include "maintenance/demo_database.h"
#include "maintenance/euro_changeover.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

using namespace morlenta;

namespace {

// The demo shop is made with today set to the day before this, so all its data stays in leva up to
// the changeover.
const QDate kEuroDay(2026, 1, 1);

// Reads the protocol after the run: its line count, the sum of its Rows column (0 on an empty
// table through coalesce) and the order count.
void report(const char *engine, data::Database &db, qint64 ms)
{
    const qint64 lines = db.scalar(QStringLiteral("select count(*) from changeover_lines")).toLongLong();
    const qint64 rows =
        db.scalar(QStringLiteral("select coalesce(sum(Rows), 0) from changeover_lines")).toLongLong();
    std::printf("%-10s changeover %8lld ms  (%lld protocol lines over %lld rows; %lld orders in the file)\n",
                engine, ms, lines, rows,
                db.scalar(QStringLiteral("select count(*) from porychka")).toLongLong());
}

// Only changeOverDemo is timed; report's counting queries run after the clock stops. A failed
// outcome prints its message and skips the report.
bool changeOver(const char *engine, data::Database &db)
{
    QElapsedTimer t;
    t.start();
    const maintenance::ChangeoverOutcome done = maintenance::changeOverDemo(db, kEuroDay);
    const qint64 ms = t.elapsed();
    if (!done.ok) {
        std::fprintf(stderr, "%s: %s\n", engine, qPrintable(done.message));
        return false;
    }
    report(engine, db, ms);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = false;
    maintenance::DemoOptions options;
    // A missing or non-numeric argument leaves ok false, and like a count below 1 it ends with
    // exit code 2.
    options.orders = args.size() > 1 ? args[1].toInt(&ok) : 0;
    if (!ok || options.orders < 1) {
        std::fprintf(stderr, "usage: changeover_bench <orders> [years]\n");
        return 2;
    }
    // Years is optional; a non-numeric value gives 0.
    if (args.size() > 2)
        options.years = args[2].toInt();
    options.today = kEuroDay.addDays(-1);

    const QString dir = qEnvironmentVariable("MORLENTA_BENCH_DIR", QStringLiteral("/tmp"));
    // A file name apart from the shops of bench_shop.h, since this shop is made with a different
    // today.
    const QString leva = QDir(dir).filePath(QStringLiteral("morlenta-leva-%1.sv").arg(options.orders));
    if (!QFileInfo::exists(leva)) {
        std::fprintf(stderr, "making %s\n", qPrintable(leva));
        maintenance::createDemoDatabase(leva, options, [](int done, int total) {
            std::fprintf(stderr, "\r  demo shop: %d / %d orders", done, total);
            return true;
        });
        std::fprintf(stderr, "\n");
    }

    int failed = 0;
    {
        // Each run works on a fresh copy, removed before and after, so the leva file stays
        // unchanged and the run can be repeated.
        const QString copy =
            QDir(dir).filePath(QStringLiteral("morlenta-changeover-%1.sv").arg(options.orders));
        // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
        QFile::remove(copy);
        if (!QFile::copy(leva, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(leva));
            return 1;
        }
        auto db = data::Database::openSqlite(copy);
        // failed counts the engines whose changeover failed; it becomes the exit code.
        failed += changeOver("SQLite", *db) ? 0 : 1;
        // The database is closed before its file is removed.
        db.reset();
        QFile::remove(copy);
    }

    QString server = qEnvironmentVariable("MORLENTA_BENCH_PG");
    if (server.isEmpty())
        server = qEnvironmentVariable("MORLENTA_TEST_PG");
    if (!server.isEmpty()) {
        const QString schema = QStringLiteral("changeover_%1").arg(options.orders);
        auto admin = data::Database::openPostgres(server);
        admin->execute(QStringLiteral("set client_min_messages to warning"));
        // Dropped and made anew, so each server run starts from an empty schema.
        admin->execute(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
        admin->execute(QStringLiteral("create schema %1").arg(schema));
        QUrl url(server);
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("options"), QStringLiteral("-c search_path=") + schema +
                                                          QStringLiteral(" -c client_min_messages=warning"));
        url.setQuery(query);
        {
            auto db = data::Database::openPostgres(url.toString());
            // Initialised with the administrator's first password and the leva shop's today, then
            // filled from the file.
            data::initializeNewDatabase(*db, data::administratorFirstPassword(), options.today);
            auto file = data::Database::openSqlite(leva);
            std::fprintf(stderr, "copying the shop to the server\n");
            data::copyAllTables(*file, *db);
            db->execute(QStringLiteral("analyze"));
            failed += changeOver("PostgreSQL", *db) ? 0 : 1;
        }
        // Runs after the scoped connection inside the schema has closed.
        admin->execute(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
    }
    // 0 when every engine run succeeds, otherwise the number of failed changeovers.
    return failed;
}
