#pragma once

// A new database: the full schema, the currency list and the administrator.

#include <QDate>
#include <QString>

#include <memory>

namespace morlenta::data {

class Database;

// The administrator's login name and first password (the README tells it).
QString administratorLogin();
QString administratorFirstPassword();

// The first day of the euro, the own currency of every file created on or after it.
QDate euroAdoptionDay();

// Fills an empty database, all in one transaction. A file created on or
// after the euro's adoption starts in euro (its changeover row says so).
void initializeNewDatabase(Database &db, const QString &adminPassword = administratorFirstPassword(),
                           const QDate &createdOn = QDate::currentDate());

// Creates a new SQLite file (its folder too) and fills it. On any failure
// the half-made file is removed and DbError is thrown.
std::unique_ptr<Database> createDefaultDatabase(const QString &path,
                                                const QString &adminPassword = administratorFirstPassword(),
                                                const QDate &createdOn = QDate::currentDate());

} // namespace morlenta::data
