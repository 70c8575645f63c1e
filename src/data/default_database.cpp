/*
 * Creates and fills a new database with its schema, the three fixed currencies, the administrator
 * clerk and, for files begun on or after the euro's adoption, the changeover row.
 * createDefaultDatabase opens a new SQLite file and passes it to initializeNewDatabase. If filling
 * fails, the half-made file is deleted and the error is thrown again. initializeNewDatabase does
 * all its writes between the construction of its Transaction and the final commit.
 */
#include "data/default_database.h"

#include "common/money.h"
#include "common/password.h"
#include "common/rights.h"
#include "data/database.h"
#include "data/schema_builder.h"
#include "data/transaction.h"

#include <QDateTime>
#include <QFile>

namespace morlenta::data {

QString administratorLogin()
{
    return QStringLiteral("Administrator");
}

QString administratorFirstPassword()
{
    return QStringLiteral("admin");
}

QDate euroAdoptionDay()
{
    return {2026, 1, 1};
}

void initializeNewDatabase(Database &db, const QString &adminPassword, const QDate &createdOn)
{
    const QString hash = hashPassword(adminPassword); // before the transaction: it takes a moment
    Transaction tx(db);
    createSchema(db);
    // The ids are given explicitly, because money columns refer to these fixed currency ids.
    for (int id : {CurLeva, CurUsd, CurEur})
        db.insert(QStringLiteral("currency"),
                  {{QStringLiteral("idCur"), id}, {QStringLiteral("Currency"), currencyLabel(id)}});
    // The administrator is given key 1 explicitly, and the changeover row below refers to it
    // through idUser 1.
    db.insert(QStringLiteral("clerks"), {{QStringLiteral("id"), 1},
                                         {QStringLiteral("Name"), QStringLiteral("Администратор")},
                                         {QStringLiteral("Info"), QString()},
                                         {QStringLiteral("Nick"), administratorLogin()},
                                         {QStringLiteral("Password"), hash},
                                         {QStringLiteral("Pay"), 0.0},
                                         {QStringLiteral("Percent"), 0},
                                         {QStringLiteral("Active"), true},
                                         {QStringLiteral("Nivo"), 0},
                                         {QStringLiteral("worker"), 1},
                                         {QStringLiteral("preferences"), administratorRights()}});
    if (db.engine() == Engine::Postgres)
        // The key was given explicitly; move the counter past it.
        db.scalar(QStringLiteral("select setval(pg_get_serial_sequence('clerks', 'id'), 1)"));
    // A file created on the adoption day itself gets the row, and one created the day before does
    // not. The row's Day is always the adoption day, not createdOn. Kind 0 marks a file that
    // started in euro rather than one that changed over.
    if (createdOn >= euroAdoptionDay())
        db.insert(QStringLiteral("changeover"), {{QStringLiteral("id"), 1},
                                                 {QStringLiteral("Day"), euroAdoptionDay()},
                                                 {QStringLiteral("Made"), QDateTime::currentDateTime()},
                                                 {QStringLiteral("idUser"), 1},
                                                 {QStringLiteral("Kind"), 0},
                                                 {QStringLiteral("Archive"), QString()}});
    tx.commit();
}

std::unique_ptr<Database> createDefaultDatabase(const QString &path, const QString &adminPassword,
                                                const QDate &createdOn)
{
    std::unique_ptr<Database> db = Database::openSqlite(path, true);
    try {
        initializeNewDatabase(*db, adminPassword, createdOn);
    } catch (...) {
        // The Database is destroyed before its file is removed, so that the file is no longer held
        // open when it is deleted; the original exception is then thrown again.
        db.reset();
        QFile::remove(path);
        throw;
    }
    return db;
}

} // namespace morlenta::data
