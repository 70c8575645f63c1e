/*
 * Builds each parameterised test's database. For SQLite it is a file in the test's temporary
 * folder. For PostgreSQL an admin connection to the server named by MORLENTA_TEST_PG creates a
 * fresh schema, and the test's own connection has its search_path set to that schema. TearDown
 * closes the test's connection before the admin connection drops the schema.
 */
#include "support/db_fixture.h"

#include "data/default_database.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

namespace morlenta::test {

namespace {

// Counts the schemas made in this process, so two tests in one run never share a schema name; the
// process id in the name keeps separate runs apart.
int schemaCounter = 0;

} // namespace

std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

void DbTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    if (engine() == Engine::Sqlite) {
        location_ = dir_.filePath(QStringLiteral("test.sv"));
        db_ = data::Database::openSqlite(location_, true);
    } else {
        const QString server = qEnvironmentVariable("MORLENTA_TEST_PG");
        if (server.isEmpty())
            GTEST_SKIP() << "MORLENTA_TEST_PG is not set";
        admin_ = data::Database::openPostgres(server);
        admin_->execute(QStringLiteral("set client_min_messages to warning"));
        // With process id 4312 and the third test of the run, the schema is mt_4312_3.
        schema_ = QStringLiteral("mt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++schemaCounter);
        admin_->execute(QStringLiteral("drop schema if exists %1 cascade").arg(schema_));
        admin_->execute(QStringLiteral("create schema %1").arg(schema_));
        QUrl url(server);
        QUrlQuery query(url);
        // The connection URI's options parameter sets search_path for the session, so unqualified
        // table names resolve into the test's schema.
        query.addQueryItem(QStringLiteral("options"), QStringLiteral("-c search_path=") + schema_ +
                                                          QStringLiteral(" -c client_min_messages=warning"));
        url.setQuery(query);
        location_ = url.toString();
        db_ = data::Database::openPostgres(location_);
    }
    if (startInitialized())
        data::initializeNewDatabase(*db_, data::administratorFirstPassword(), createdOn());
}

void DbTest::TearDown()
{
    // The test's connection closes first, so nothing still holds the schema's tables when the
    // admin connection drops it.
    db_.reset();
    if (admin_ && !schema_.isEmpty())
        admin_->execute(QStringLiteral("drop schema if exists %1 cascade").arg(schema_));
    admin_.reset();
}

} // namespace morlenta::test
