/*
 * Opens the demo shops the benchmarks share and keeps them open. A SQLite shop is a demo database
 * file made once for each order count and reused on later runs. A server shop is a PostgreSQL
 * schema for each order count. It is rebuilt from that SQLite file whenever it has no porychka
 * table or its porychka or kasa row counts differ from the file's. shopOf keeps each open database
 * in a map keyed by engine and size, upgrades it on first open and holds it until closeShops.
 * runWidgetBenchmarks runs the registered benchmarks inside a QApplication and closes the shops
 * before that application ends.
 */
#include "bench_shop.h"

#include "data/database.h"
#include "data/default_database.h"
#include "data/schema.h"
#include "data/snapshot.h"
#include "data/upgrade.h"
#include "maintenance/demo_database.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <map>
#include <memory>

namespace morlenta::bench {

namespace {

// MORLENTA_BENCH_PG wins; when it is empty or unset, MORLENTA_TEST_PG is used, and an empty result
// means no server.
QString serverUrl()
{
    const QString pg = qEnvironmentVariable("MORLENTA_BENCH_PG");
    return pg.isEmpty() ? qEnvironmentVariable("MORLENTA_TEST_PG") : pg;
}

// Rewrites one stderr line in place with a carriage return, ends it once done reaches total, and
// always returns true.
bool progressLine(int done, int total)
{
    std::fprintf(stderr, "\r  demo shop: %d / %d orders", done, total);
    if (done == total)
        std::fprintf(stderr, "\n");
    return true;
}

std::unique_ptr<data::Database> openSqliteShop(int orders)
{
    const QString dir = qEnvironmentVariable("MORLENTA_BENCH_DIR", QStringLiteral("/tmp"));
    const QString path = QDir(dir).filePath(QStringLiteral("morlenta-bench-%1.sv").arg(orders));
    // The file is made only when missing; an existing file is reused whatever it holds.
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "making %s\n", qPrintable(path));
        maintenance::DemoOptions o;
        o.orders = orders;
        maintenance::createDemoDatabase(path, o, progressLine);
    }
    return data::Database::openSqlite(path);
}

std::unique_ptr<data::Database> openServerShop(int orders)
{
    // One schema per order count, e.g. 100000 orders gives bench_100000.
    const QString schema = QStringLiteral("bench_%1").arg(orders);
    {
        // The admin connection is scoped so it closes once the schema exists, before the
        // connection that works inside it opens.
        auto admin = data::Database::openPostgres(serverUrl());
        admin->execute(QStringLiteral("create schema if not exists ") + schema);
    }
    QUrl url(serverUrl());
    QUrlQuery query(url);
    // The options item sets the session's search_path, so unqualified table names resolve to this
    // shop's schema, and mutes notices below warning.
    query.addQueryItem(QStringLiteral("options"), QStringLiteral("-c search_path=") + schema +
                                                      QStringLiteral(" -c client_min_messages=warning"));
    url.setQuery(query);
    auto db = data::Database::openPostgres(url.toString());
    // Made from the file as it is now: the same orders and the same till.
    const auto file = openSqliteShop(orders);
    auto same = [&](const char *table) {
        const QString sql = QStringLiteral("select count(*) from ") + QLatin1String(table);
        return db->scalar(sql).toLongLong() == file->scalar(sql).toLongLong();
    };
    // Short-circuits: a missing porychka table skips both counts, and any mismatch rebuilds the
    // whole schema.
    const bool made = db->hasTable(QStringLiteral("porychka")) && same("porychka") && same("kasa");
    if (!made) {
        // The shop's orders go through the program's logic, one round trip per
        // statement on a server: the SQLite shop is made (or reused) and copied over.
        std::fprintf(stderr, "making schema %s\n", qPrintable(schema));
        // Every table goes first, so the copy lands in the schema initializeNewDatabase creates.
        for (const QString &t : db->tables())
            db->dropTable(t);
        data::initializeNewDatabase(*db);
        // The search indexes are dropped before the copy and made again after it, so the bulk copy
        // runs without them.
        for (const data::SearchIndexDef &index : data::schemaSearchIndexes())
            db->dropSearchIndex(index);
        data::copyAllTables(*file, *db);
        for (const data::SearchIndexDef &index : data::schemaSearchIndexes())
            db->createSearchIndex(index);
        // Refreshes the planner's statistics after the bulk load.
        db->execute(QStringLiteral("analyze"));
    }
    return db;
}

// Opened once per engine and size; closed before the application ends.
std::map<std::pair<int64_t, int64_t>, std::unique_ptr<data::Database>> shops;

} // namespace

data::Database *shopOf(int64_t engine, int64_t orders)
{
    // operator[] inserts an empty pointer on the first lookup of a key.
    const auto key = std::pair{engine, orders};
    auto &db = shops[key];
    if (!db) {
        // Without a server this returns null and leaves the empty entry in the map, so a later
        // call checks again.
        if (onServer(engine) && serverUrl().isEmpty())
            return nullptr;
        db = onServer(engine) ? openServerShop(int(orders)) : openSqliteShop(int(orders));
        // As the program's start does: a shop made by an earlier version gets the current indexes.
        SilentPrompt prompt;
        // Runs on every first open, including a shop made just now; any question gets Yes.
        data::upgradeDatabase(*db, prompt);
    }
    return db.get();
}

QString shopLocation(int64_t engine, int64_t orders)
{
    // The path must match openSqliteShop's naming; for the server only the address, since the
    // schema comes from the search path.
    if (onServer(engine))
        return serverUrl();
    const QString dir = qEnvironmentVariable("MORLENTA_BENCH_DIR", QStringLiteral("/tmp"));
    return QDir(dir).filePath(QStringLiteral("morlenta-bench-%1.sv").arg(orders));
}

data::Database *shop(benchmark::State &state)
{
    // range(0) is the engine, range(1) the order count.
    data::Database *db = shopOf(state.range(0), state.range(1));
    if (!db)
        state.SkipWithError("no PostgreSQL server named");
    return db;
}

void closeShops()
{
    // Destroys every open database; called while the QApplication still exists.
    shops.clear();
}

int runWidgetBenchmarks(int argc, char **argv)
{
    // A platform already chosen is kept; otherwise offscreen, set before QApplication is
    // constructed so it takes effect.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Benchmark flags are parsed after the application exists, so benchmarks can create widgets.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeShops();
    return 0;
}

} // namespace morlenta::bench
