#pragma once

// What the settings window edits, without the window: every value with its
// place (the shop's preference store or this computer's settings), how the
// technicians' pay mode maps onto its three controls, the currency check,
// and the checks of another database before the program moves to it.

#include "common/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace morlenta {
class LocalSettings;
class Preferences;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::shell {

// The technicians' pay mode (preference "Payment workers") as the window shows it.
struct PayControls {
    bool allJobs = false; // chkAllJobs: fixed amounts
    int jobsIndex = 0;    // cmbJobs: 0 per job, 1 per order
    bool percent = false; // chkProcent: the technician's percent
    bool operator==(const PayControls &) const = default;
};
PayControls payControlsOf(int mode);
int payModeOf(const PayControls &controls);

struct SettingsValues {
    bool matrixPrinter = false; // Radio1; Radio2 is the system printer
    bool barcode = false;       // "Use barcode scanner"
    bool publish = false;       // "Publish to Internet"
    bool autoArchive = false;   // "AutoArchive"
    double taksa = 0;
    bool useSN = false;
    double sumAllJobs = 0;
    double sumWarJobs = 0;
    int payMode = 0;  // 0..3
    int currency = 0; // cmbVal: 0 leva only, 1 with USD and EUR
    int prices = 0;   // cmbPrices
    QDate dualUntil; // "Двойно обозначаване до": euro amounts shown with their leva until this day
    QString baseFile; // eDatabase
    bool operator==(const SettingsValues &) const = default;
};

struct LoadedSettings {
    SettingsValues values;
    // Captions of the values that held nonsense and were put back to their defaults.
    QStringList corrected;
};

// Reads every value the window shows. Missing values are written with their
// defaults; values that make no sense (a flag that is not a flag, an amount
// that is no amount or below 0, a choice outside its list) are written back
// corrected, so that every window reads the same as the settings window.
LoadedSettings loadSettings(LocalSettings &settings, Preferences &prefs);

// Writes the printer choice to this computer and the shop's preferences in
// one transaction (a failure leaves the store as it was and throws DbError). The three boxes written at once
// on change (scanner, export, archive at exit) are not written here, except that "AutoArchive" is copied into
// the store as well.
void saveSettings(data::Database &db, LocalSettings &settings, Preferences &prefs,
                  const SettingsValues &values);

// The message that names the corrected values; empty when there were none.
QString correctedSettingsMessage(const QStringList &corrected);

// True when a part was delivered in a currency other than the own one of `day`
// (USD or EUR in a leva shop, USD in a euro shop): one-currency mode is refused then.
bool foreignCurrencyParts(data::Database &db, const QDate &day = QDate::currentDate());
QString foreignCurrencyRefusal(Currency own = CurLeva);
// The two choices of the currencies box, named after the own currency.
QStringList currencyChoices(Currency own);

// A number typed into an amount box ("12.50", "12,50"); nothing for
// anything else, a negative amount or more than two decimals.
bool parseFee(const QString &text, double *value);
QString feeText(double value);

// ---- moving to another database ----

// The name every database file of the shop has.
QString databaseFileName(); // "Morlenta.sv"

// Why the chosen location is refused before it is opened (a file of
// another name); empty when it may be checked. Server connection strings
// have no file name. `acceptedNames` are further file names allowed (the
// demo shop's file).
QString databaseNameRefusal(const QString &location, const QStringList &acceptedNames = {});

// Opens the location on a connection of its own and compares its tables and
// columns with the program's schema; empty when it is the program's
// database. Tables and columns that the start-up adds to an older file are
// not required. The connection is closed again before this returns.
QString otherDatabaseRefusal(const QString &location);
QString foreignDatabaseText(); // "Тази база данни не е за програмата!"

// A server's database that holds none of the program's tables: a shop
// moving to a server starts from an empty one. False for files and for
// servers that do not answer.
bool emptyServerDatabase(const QString &location);
// Makes the program's tables, the currencies and the administrator there.
// Throws DbError.
void initializeServerDatabase(const QString &location);

} // namespace morlenta::shell
