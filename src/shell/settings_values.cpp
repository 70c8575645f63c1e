/*
 * Loads, validates and saves the values the settings window edits, and checks a database location
 * before the program moves to it. loadSettings reads the flags, the scanner's serial line and the
 * printer from this computer's settings, and the amounts, choices and dual-display date from the
 * shop's preferences. It writes defaults for some absent keys and resets invalid ones, collecting
 * their captions for correctedSettingsMessage. saveSettings writes the printer locally and the
 * preferences in one transaction. The database checks run from a name test, through opening the
 * location and comparing its schema, to finding an empty server database that
 * initializeServerDatabase can fill.
 */
#include "shell/settings_values.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "data/database.h"
#include "data/default_database.h"
#include "data/schema.h"
#include "data/schema_builder.h"
#include "data/transaction.h"
#include "finance/own_currency.h"
#include "stock/barcode_reader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace morlenta::shell {

// Mode 1 is fixed amounts per job, 3 is fixed amounts per order and 2 is the technician's percent;
// 0 and any unknown value leave all three controls off.
PayControls payControlsOf(int mode)
{
    switch (mode) {
    case 1: return {true, 0, false};
    case 2: return {false, 0, true};
    case 3: return {true, 1, false};
    default: return {};
    }
}

int payModeOf(const PayControls &c)
{
    // allJobs takes precedence over percent, so controls with both set map to 1 or 3, never to 2.
    if (c.allJobs)
        return c.jobsIndex == 1 ? 3 : 1;
    return c.percent ? 2 : 0;
}

namespace {

// A registry-style flag: written false when missing; a value that is no flag
// is written back as false and reported.
bool loadFlag(LocalSettings &s, const char *name, const QString &caption, QStringList &corrected)
{
    const QString key = QLatin1String(name);
    // An absent key is written as false so later reads find it, but it is not reported as
    // corrected.
    if (!s.contains(key)) {
        s.setValue(key, false);
        return false;
    }
    // The comparison ignores case and spaces, so " True" and "1" read true, while "yes" is written
    // back as false and its caption reported.
    const QString text = s.text(key).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text != QLatin1String("false") && text != QLatin1String("0")) {
        s.setValue(key, false);
        corrected << caption;
    }
    return false;
}

bool sensibleAmount(double v)
{
    // Rejects NaN, infinities, negatives and anything from 1e9 up.
    return std::isfinite(v) && v >= 0 && v < 1e9;
}

// The scanner's serial line: a value the serial port cannot take is put back to its default.
void checkScannerLine(LocalSettings &s, QStringList &corrected)
{
    // Set when any serial value is removed, so the scanner settings are rewritten once at the end.
    bool wrong = false;
    auto number = [&](const char *name, int low, int high) {
        const QString key = QLatin1String(name);
        if (!s.contains(key))
            return;
        bool ok = false;
        const int v = s.text(key).trimmed().toInt(&ok);
        // A value that does not parse or is out of range is removed rather than rewritten here;
        // for example, 9 data bits is outside 5..8 and is dropped.
        if (!ok || v < low || v > high) {
            s.remove(key);
            wrong = true;
        }
    };
    number(Local::ScannerBaudRate, 50, 4000000);
    number(Local::ScannerDataBits, 5, 8);
    number(Local::ScannerStopBits, 1, 3);
    auto choice = [&](const char *name, const QStringList &allowed) {
        const QString key = QLatin1String(name);
        // Parity and flow control are compared case-insensitively after trimming, so "even" passes
        // while "Xon" is removed.
        if (s.contains(key) && !allowed.contains(s.text(key).trimmed(), Qt::CaseInsensitive)) {
            s.remove(key);
            wrong = true;
        }
    };
    choice(Local::ScannerParity, {QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd"),
                                  QStringLiteral("Space"), QStringLiteral("Mark")});
    choice(Local::ScannerFlowControl,
           {QStringLiteral("None"), QStringLiteral("Hardware"), QStringLiteral("Software")});
    if (wrong) {
        // The scanner settings are loaded and saved straight after the removals to write back a
        // full set of values. The serial line is reported once, however many of its values were
        // wrong.
        stock::ScannerSettings::load(s).save(s);
        corrected << QStringLiteral("Настройка на порта на баркод скенера");
    }
}

} // namespace

LoadedSettings loadSettings(LocalSettings &s, Preferences &prefs)
{
    LoadedSettings out;
    SettingsValues &v = out.values;
    QStringList &corrected = out.corrected;

    v.publish = loadFlag(s, Local::PublishToInternet, QStringLiteral("Публикуване в Интернет"), corrected);
    v.barcode = loadFlag(s, Local::UseBarcodeScanner, QStringLiteral("Баркод скенер"), corrected);
    v.autoArchive = loadFlag(s, Local::AutoArchive, QStringLiteral("Архивиране при изход"), corrected);
    checkScannerLine(s, corrected);

    const QString printerKey = QLatin1String(Local::Printer);
    // Only the exact texts "Matrix" and "Windows" are valid; anything else, including "matrix" in
    // lower case, is reset to "Windows" and reported.
    if (!s.contains(printerKey))
        s.setValue(printerKey, QStringLiteral("Windows"));
    const QString printer = s.text(printerKey);
    v.matrixPrinter = printer == QLatin1String("Matrix");
    if (!v.matrixPrinter && printer != QLatin1String("Windows")) {
        s.setValue(printerKey, QStringLiteral("Windows"));
        corrected << QStringLiteral("Принтер");
    }

    // The preferences: missing keys appended with their defaults, nonsense put right.
    auto amount = [&](const char *key, const QString &caption, bool appendWhenMissing) {
        const QString k = QLatin1String(key);
        // An absent preference gives 0 and is written only when appendWhenMissing is set, so Taksa
        // stays absent until saveSettings writes it.
        if (!prefs.contains(k)) {
            if (appendWhenMissing) {
                prefs.setNum(k, 0);
            }
            return 0.0;
        }
        const double n = prefs.num(k);
        // A sensible amount is returned rounded by Money::rounded; the stored value is not
        // rewritten.
        if (sensibleAmount(n))
            return Money::rounded(n);
        // For example, a stored -5 or 2e9 is overwritten with 0, reported, and 0 is returned.
        prefs.setNum(k, 0);
        corrected << caption;
        return 0.0;
    };
    auto choice = [&](const char *key, const QString &caption, int high, bool appendWhenMissing) {
        const QString k = QLatin1String(key);
        if (!prefs.contains(k)) {
            if (appendWhenMissing) {
                prefs.setInt(k, 0);
            }
            return 0;
        }
        const int n = prefs.intValue(k);
        // The valid range is 0..high inclusive: the pay mode accepts 0 to 3 and the other choices
        // 0 or 1.
        if (n >= 0 && n <= high)
            return n;
        prefs.setInt(k, 0);
        corrected << caption;
        return 0;
    };
    v.taksa = amount(Pref::Taksa, QStringLiteral("Такса"), false);
    v.useSN = choice(Pref::UseSN, QStringLiteral("Серийни номера на частите"), 1, true) == 1;
    v.sumAllJobs = amount(Pref::SumAllJobs, QStringLiteral("Сума за платен ремонт"), true);
    v.sumWarJobs = amount(Pref::SumWarJobs, QStringLiteral("Сума за гаранционен ремонт"), true);
    v.payMode = choice(Pref::PaymentWorkers, QStringLiteral("Заплащане на техниците"), 3, true);
    // Currency and Prices pass appendWhenMissing false, so a store without them stays without the
    // key until the next save.
    v.currency = choice(Pref::Currency, QStringLiteral("Валути"), 1, false);
    v.prices = choice(Pref::Prices, QStringLiteral("Продажни цени при доставка"), 1, false);
    // Null while not set (the default day stands); a date that is no date is put right.
    const QString dual = QLatin1String(Pref::DualUntil);
    if (prefs.contains(dual)) {
        // The text must be exactly dd.MM.yyyy; otherwise the day from
        // finance::dualDisplayUntil(nullptr) replaces it and is written back in dateText's form.
        v.dualUntil = QDate::fromString(prefs.str(dual), QStringLiteral("dd.MM.yyyy"));
        if (!v.dualUntil.isValid()) {
            v.dualUntil = finance::dualDisplayUntil(nullptr);
            prefs.setStr(dual, dateText(v.dualUntil));
            corrected << QStringLiteral("Двойно обозначаване до");
        }
    }

    // The database location is read as stored, with no check and no default.
    v.baseFile = s.text(QLatin1String(Local::BaseFile));
    return out;
}

void saveSettings(data::Database &db, LocalSettings &s, Preferences &prefs, const SettingsValues &v)
{
    // The printer is written to this computer's settings outside the transaction, so it stays
    // written even if the preference writes fail.
    s.setValue(QLatin1String(Local::Printer),
               v.matrixPrinter ? QStringLiteral("Matrix") : QStringLiteral("Windows"));
    try {
        // One transaction: another computer never reads half of the change.
        data::Transaction tx(db);
        prefs.setNum(QLatin1String(Pref::Taksa), v.taksa);
        prefs.setInt(QLatin1String(Pref::UseSN), v.useSN ? 1 : 0);
        prefs.setNum(QLatin1String(Pref::SumAllJobs), v.sumAllJobs);
        prefs.setNum(QLatin1String(Pref::SumWarJobs), v.sumWarJobs);
        prefs.setInt(QLatin1String(Pref::PaymentWorkers), v.payMode);
        // The local AutoArchive flag is also copied into the shop's preferences.
        prefs.setInt(QLatin1String(Pref::AutoArchive), v.autoArchive ? 1 : 0);
        prefs.setInt(QLatin1String(Pref::Currency), v.currency);
        prefs.setInt(QLatin1String(Pref::Prices), v.prices);
        // A null date leaves the stored day unchanged rather than clearing it.
        if (v.dualUntil.isValid())
            prefs.setStr(QLatin1String(Pref::DualUntil), dateText(v.dualUntil));
        tx.commit();
    } catch (const data::DbError &) {
        // The setters above may already have changed the in-memory store; reloading makes it match
        // the database again before the error goes on to the caller.
        prefs.load(); // the store as the database still has it
        throw;
    }
}

QString correctedSettingsMessage(const QStringList &corrected)
{
    // Empty when nothing was corrected, so the caller can show the message only when it has text.
    if (corrected.isEmpty())
        return {};
    return QStringLiteral("Следните настройки имаха невалидни стойности и бяха върнати към стойностите "
                          "по подразбиране:\n\n") +
           corrected.join(QLatin1Char('\n')) + QStringLiteral("\n\nПроверете ги и запишете настройките.");
}

// Counts parts whose ipVal is positive and differs from the own currency's code on `day`; parts
// with ipVal 0 or below never count.
bool foreignCurrencyParts(data::Database &db, const QDate &day)
{
    // Foreign is what is not the own currency of the day: a changed-over shop's catalogue is in euro.
    return db.scalar(QStringLiteral("select count(*) from parts where ipVal > 0 and ipVal <> ?"),
                     {int(finance::ownCurrency(db, day))})
               .toLongLong() > 0;
}

QString foreignCurrencyRefusal(Currency own)
{
    // The euro shop's message speaks of currencies other than the euro; every other own currency
    // gets the USD and EUR wording.
    if (own == CurEur)
        return QStringLiteral("Не можете да изключите работата с валути,\nзащото имате доставени резервни "
                              "части във валута, различна от евро!");
    return QStringLiteral("Не можете да изключите работата с валути USD и EUR,\nзащото имате доставени "
                          "резервни части в тези валути!");
}

QStringList currencyChoices(Currency own)
{
    // The lev is closed in a euro shop: its choices are the euro alone or with the dollar.
    if (own == CurEur)
        return {QStringLiteral("Само в евро"), QStringLiteral("В евро и USD")};
    // Any own currency other than CurEur gets the leva wording. The chosen index is what the
    // Currency preference stores: 0 for one currency, 1 with the foreign ones.
    return {QStringLiteral("Само в лева"), QStringLiteral("В лева, USD и EUR")};
}

bool parseFee(const QString &text, double *value)
{
    // Allows up to nine integer digits and an optional point or comma with at most two decimals.
    // There is no sign, so negatives never match, and "12," matches and gives 12.
    static const QRegularExpression kAmount(QStringLiteral("^[0-9]{1,9}([.,][0-9]{0,2})?$"));
    const QString t = text.trimmed();
    // Blank text is accepted as 0.
    if (t.isEmpty()) {
        *value = 0;
        return true;
    }
    if (!kAmount.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !sensibleAmount(v))
        return false;
    *value = v;
    return true;
}

QString feeText(double value)
{
    return moneyText(value);
}

QString databaseFileName()
{
    return QStringLiteral("Morlenta.sv");
}

QString databaseNameRefusal(const QString &location, const QStringList &acceptedNames)
{
    // A server connection string skips the file-name test.
    if (data::Database::isServerLocation(location))
        return {};
    const QString upper = QFileInfo(location).fileName().toUpper();
    // The test is containment in upper case, not equality, so "MORLENTA.SV.BAK" or "Copy of
    // Morlenta.sv" also pass.
    if (upper.contains(databaseFileName().toUpper()))
        return {};
    for (const QString &name : acceptedNames)
        if (!name.isEmpty() && upper == name.toUpper())
            return {};
    return QStringLiteral("Името на файла трябва да е \"Morlenta.sv\"!");
}

QString foreignDatabaseText()
{
    return QStringLiteral("Тази база данни не е за програмата!");
}

QString otherDatabaseRefusal(const QString &location)
{
    std::unique_ptr<data::Database> other;
    try {
        // An open failure, like a failing schema read below, gives the foreign-database text
        // followed by the driver's message.
        other = data::Database::open(location);
    } catch (const data::DbError &e) {
        return foreignDatabaseText() + QStringLiteral("\n\n") + e.message();
    }
    QStringList missing;
    try {
        missing = data::missingSchemaParts(*other);
    } catch (const data::DbError &e) {
        return foreignDatabaseText() + QStringLiteral("\n\n") + e.message();
    }
    // What the start-up adds to an older file is not missing.
    QStringList lacking;
    for (const QString &part : missing) {
        // A part is either a table name or "table.column"; the dot splits the two.
        const qsizetype dot = part.indexOf(QLatin1Char('.'));
        const data::TableDef *t = data::findTable(dot < 0 ? part : part.left(dot));
        // A part whose table findTable does not know is not counted.
        if (!t)
            continue;
        // A missing table is tolerated when it is createdAtStart, and a missing column when its
        // definition has addedAtStart.
        if (dot < 0 ? t->createdAtStart
                    : (t->find(part.mid(dot + 1)) && t->find(part.mid(dot + 1))->addedAtStart))
            continue;
        lacking << part;
    }
    if (lacking.isEmpty())
        return {};
    // At most eight parts are listed; with 11 lacking, the list ends with " и още 3".
    const int shown = 8;
    QString list = lacking.mid(0, shown).join(QStringLiteral(", "));
    if (lacking.size() > shown)
        list += QStringLiteral(" и още %1").arg(lacking.size() - shown);
    return foreignDatabaseText() + QStringLiteral("\n\nЛипсват: ") + list;
}

bool emptyServerDatabase(const QString &location)
{
    // A file location is never reported as an empty server database.
    if (!data::Database::isServerLocation(location))
        return false;
    try {
        const auto other = data::Database::open(location);
        const QStringList present = other->tables();
        // If any one of the schema's tables is present, in any letter case, the database counts as
        // in use.
        for (const data::TableDef &t : data::schemaTables())
            if (present.contains(QLatin1String(t.name), Qt::CaseInsensitive))
                return false;
        return true;
    } catch (const data::DbError &) {
        // A failure to open or list the tables answers false, so a server that does not answer is
        // not reported as empty.
        return false;
    }
}

void initializeServerDatabase(const QString &location)
{
    // Unlike the checks above, nothing is caught here: failures from opening or initializing reach
    // the caller.
    const auto other = data::Database::open(location);
    data::initializeNewDatabase(*other);
}

} // namespace morlenta::shell
