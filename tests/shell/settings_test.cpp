// The settings without their window: where every value lives, the pay mode's
// controls, nonsense in the settings, the checks of another database and the
// clearing of data groups.

#include "common/local_settings.h"
#include "common/preferences.h"
#include "data/database.h"
#include "data/default_database.h"
#include "data/schema.h"
#include "maintenance/archive.h"
#include "shell/data_clearing.h"
#include "shell/settings_values.h"
#include "stock/barcode_reader.h"
#include "support/db_fixture.h"
#include "support/every_right.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTime>

#include <cmath>
#include <map>

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::DbTest;
using morlenta::test::everyRight;

TEST(PayControls, EveryModeHasItsControlsAndBack)
{
    const struct {
        int mode;
        PayControls controls;
    } cases[] = {
        {0, {false, 0, false}},
        {1, {true, 0, false}},
        {2, {false, 0, true}},
        {3, {true, 1, false}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(payControlsOf(c.mode), c.controls) << c.mode;
        EXPECT_EQ(payModeOf(c.controls), c.mode) << c.mode;
    }
    // The per-order choice means nothing without the fixed amounts.
    EXPECT_EQ(payModeOf({false, 1, false}), 0);
    EXPECT_EQ(payControlsOf(7), PayControls{});
}

TEST(Fee, OnlyAmountsAreTaken)
{
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"", true, 0},          {"12", true, 12},  {"12.5", true, 12.5}, {"12,50", true, 12.5},
        {" 3.25 ", true, 3.25}, {"-1", false, 0},  {"1e3", false, 0},    {"abc", false, 0},
        {"1.234", false, 0},    {"inf", false, 0}, {"nan", false, 0},    {"1.2.3", false, 0},
    };
    for (const auto &c : cases) {
        double v = -1;
        EXPECT_EQ(parseFee(QString::fromUtf8(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(DatabaseName, OnlyTheShopsFileNameOrAServer)
{
    EXPECT_EQ(databaseNameRefusal(QStringLiteral("/srv/shop/Morlenta.sv")), QString());
    EXPECT_EQ(databaseNameRefusal(QStringLiteral("/srv/shop/MORLENTA.SV")), QString());
    EXPECT_EQ(databaseNameRefusal(QStringLiteral("postgresql://user:secret@server/morlenta")), QString());
    EXPECT_EQ(databaseNameRefusal(QStringLiteral("/srv/shop/Copy.sv")),
              QStringLiteral("Името на файла трябва да е \"Morlenta.sv\"!"));
    // A folder of that name does not make another file the shop's.
    EXPECT_FALSE(databaseNameRefusal(QStringLiteral("/srv/Morlenta.sv/Copy.sv")).isEmpty());
    EXPECT_EQ(databaseNameRefusal(QStringLiteral("/home/x/Demo.sv"), {QStringLiteral("Demo.sv")}), QString());
}

TEST(ClearSelection, GroupsTakeTheGroupsTheyNeedAndGiveThemBack)
{
    ClearSelection s;
    EXPECT_FALSE(s.any());
    s.set(0, true);
    EXPECT_EQ(s.tickedGroups(), (QList<int>{0, 1, 3, 4, 5, 13}));
    for (int g : {1, 3, 4, 5, 13})
        EXPECT_TRUE(s.locked(g)) << g;
    s.set(5, false); // locked: stays ticked
    EXPECT_TRUE(s.ticked(5));

    // Group 5 stays locked while another group needs it.
    s.set(6, true);
    s.set(0, false);
    EXPECT_EQ(s.tickedGroups(), (QList<int>{5, 6}));
    EXPECT_TRUE(s.locked(5));
    EXPECT_FALSE(s.locked(1));
    s.set(7, true);
    EXPECT_EQ(s.tickedGroups(), (QList<int>{5, 6, 7, 12}));
    s.set(6, false);
    s.set(7, false);
    EXPECT_FALSE(s.any());

    // A group the clerk ticked himself stays when the group that locked it goes.
    s.set(5, true);
    s.set(2, true);
    s.set(2, false);
    EXPECT_EQ(s.tickedGroups(), QList<int>{5});
    EXPECT_FALSE(s.locked(5));

    s.setAll(true);
    EXPECT_EQ(s.tickedGroups().size(), kClearGroups);
    s.setAll(false);
    EXPECT_FALSE(s.any());
}

class SettingsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        prefs = std::make_unique<Preferences>(db());
        prefs->fillDefaults(QDate(2026, 3, 1));
    }
    std::unique_ptr<Preferences> prefs;
};

TEST_P(SettingsTest, LoadingWritesWhatIsMissingAndPutsNonsenseRight)
{
    LocalSettings &s = settings();
    // A fresh computer: the defaults are written, nothing is reported.
    LoadedSettings first = loadSettings(s, *prefs);
    EXPECT_EQ(first.corrected, QStringList());
    EXPECT_EQ(first.values, SettingsValues{.baseFile = QString()});
    EXPECT_EQ(s.text(QLatin1String(Local::Printer)), QStringLiteral("Windows"));
    for (const char *name : {Local::PublishToInternet, Local::UseBarcodeScanner, Local::AutoArchive})
        EXPECT_EQ(s.text(QLatin1String(name)), QStringLiteral("false")) << name;
    Preferences stored(db());
    stored.load();
    for (const char *key : {Pref::UseSN, Pref::SumAllJobs, Pref::SumWarJobs, Pref::PaymentWorkers})
        EXPECT_TRUE(stored.contains(QLatin1String(key))) << key;

    // A settings file and a store someone has spoilt.
    s.setValue(QLatin1String(Local::Printer), QStringLiteral("Laser"));
    s.setValue(QLatin1String(Local::UseBarcodeScanner), QStringLiteral("banana"));
    s.setValue(QLatin1String(Local::AutoArchive), QStringLiteral("1"));
    s.setValue(QLatin1String(Local::ScannerBaudRate), QStringLiteral("fast"));
    s.setValue(QLatin1String(Local::ScannerParity), QStringLiteral("Weird"));
    s.setValue(QLatin1String(Local::ScannerPort), QStringLiteral("/dev/ttyS3"));
    s.setValue(QLatin1String(Local::BaseFile), QStringLiteral("/srv/Morlenta.sv"));
    prefs->setInt(QLatin1String(Pref::Currency), 7);
    prefs->setNum(QLatin1String(Pref::Taksa), -5);
    prefs->setNum(QLatin1String(Pref::SumAllJobs), std::nan(""));
    prefs->setNum(QLatin1String(Pref::SumWarJobs), 4.5);
    prefs->setInt(QLatin1String(Pref::PaymentWorkers), 9);
    prefs->setInt(QLatin1String(Pref::Prices), 1);

    const LoadedSettings l = loadSettings(s, *prefs);
    EXPECT_EQ(l.corrected,
              (QStringList{QStringLiteral("Баркод скенер"),
                           QStringLiteral("Настройка на порта на баркод скенера"), QStringLiteral("Принтер"),
                           QStringLiteral("Такса"), QStringLiteral("Сума за платен ремонт"),
                           QStringLiteral("Заплащане на техниците"), QStringLiteral("Валути")}));
    SettingsValues expected;
    expected.autoArchive = true;
    expected.sumWarJobs = 4.5;
    expected.prices = 1;
    expected.baseFile = QStringLiteral("/srv/Morlenta.sv");
    EXPECT_EQ(l.values, expected);
    EXPECT_TRUE(correctedSettingsMessage(l.corrected).contains(QStringLiteral("Принтер")));
    EXPECT_EQ(correctedSettingsMessage({}), QString());

    // Written back, so that every window reads what the settings window shows.
    EXPECT_EQ(s.text(QLatin1String(Local::Printer)), QStringLiteral("Windows"));
    EXPECT_FALSE(s.flag(QLatin1String(Local::UseBarcodeScanner), true));
    const stock::ScannerSettings line = stock::ScannerSettings::load(s);
    EXPECT_EQ(line.baudRate, 9600);
    EXPECT_EQ(line.parity, QStringLiteral("None"));
    EXPECT_EQ(line.port, QStringLiteral("/dev/ttyS3"));
    stored.load();
    EXPECT_EQ(stored.intValue(QLatin1String(Pref::Currency)), 0);
    EXPECT_EQ(stored.num(QLatin1String(Pref::Taksa)), 0);
    EXPECT_EQ(stored.num(QLatin1String(Pref::SumAllJobs)), 0);
    EXPECT_EQ(stored.intValue(QLatin1String(Pref::PaymentWorkers)), 0);
    // Loaded again, nothing more to correct.
    EXPECT_EQ(loadSettings(s, *prefs).corrected, QStringList());
}

TEST_P(SettingsTest, SavingWritesThePrinterAndEveryPreference)
{
    SettingsValues v;
    v.matrixPrinter = true;
    v.autoArchive = true;
    v.taksa = 15;
    v.useSN = true;
    v.sumAllJobs = 7.5;
    v.sumWarJobs = 3;
    v.payMode = 3;
    v.currency = 1;
    v.prices = 1;
    saveSettings(db(), settings(), *prefs, v);
    EXPECT_EQ(settings().text(QLatin1String(Local::Printer)), QStringLiteral("Matrix"));
    Preferences stored(db());
    stored.load();
    const std::map<const char *, double> expected{
        {Pref::Taksa, 15},         {Pref::UseSN, 1},       {Pref::SumAllJobs, 7.5}, {Pref::SumWarJobs, 3},
        {Pref::PaymentWorkers, 3}, {Pref::AutoArchive, 1}, {Pref::Currency, 1},     {Pref::Prices, 1}};
    for (const auto &[key, value] : expected) {
        const QString k = QLatin1String(key);
        const double got = stored.num(k) != 0 ? stored.num(k) : stored.intValue(k);
        EXPECT_EQ(got, value) << key;
    }
    // Read back as the window shows them.
    v.baseFile = settings().text(QLatin1String(Local::BaseFile));
    v.barcode = v.publish = false;
    settings().setValue(QLatin1String(Local::AutoArchive), true);
    EXPECT_EQ(loadSettings(settings(), stored).values, v);
}

TEST_P(SettingsTest, LevaOnlyIsRefusedWhilePartsWereDeliveredInForeignCurrency)
{
    EXPECT_FALSE(foreignCurrencyParts(db()));
    db().insert(QStringLiteral("parts"),
                {{QStringLiteral("Part"), QStringLiteral("Дисплей")}, {QStringLiteral("ipVal"), 1}});
    EXPECT_FALSE(foreignCurrencyParts(db()));
    db().insert(QStringLiteral("parts"),
                {{QStringLiteral("Part"), QStringLiteral("Батерия")}, {QStringLiteral("ipVal"), 3}});
    EXPECT_TRUE(foreignCurrencyParts(db()));
}

TEST_P(SettingsTest, AnotherDatabaseMustHaveTheProgramsTablesAndColumns)
{
    // The fixture's own database is one of ours, on either engine.
    EXPECT_EQ(otherDatabaseRefusal(location()), QString());

    // An older file without the parts the start-up adds is ours too.
    const QString older = tempPath(QStringLiteral("older/Morlenta.sv"));
    {
        auto db = data::createDefaultDatabase(older);
        db->dropTable(QStringLiteral("Instruments"));
    }
    EXPECT_EQ(otherDatabaseRefusal(older), QString());

    // A table of ours missing: refused, and what is missing is named.
    const QString broken = tempPath(QStringLiteral("broken/Morlenta.sv"));
    data::createDefaultDatabase(broken)->dropTable(QStringLiteral("kasa"));
    const QString refusal = otherDatabaseRefusal(broken);
    EXPECT_TRUE(refusal.startsWith(foreignDatabaseText())) << qPrintable(refusal);
    EXPECT_TRUE(refusal.contains(QStringLiteral("kasa"))) << qPrintable(refusal);

    // A file that is no database, and one that is not there.
    const QString text = tempPath(QStringLiteral("text/Morlenta.sv"));
    QDir().mkpath(QFileInfo(text).absolutePath());
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_TRUE(otherDatabaseRefusal(text).contains(QStringLiteral("не е база данни")))
        << qPrintable(otherDatabaseRefusal(text));
    EXPECT_TRUE(otherDatabaseRefusal(tempPath(QStringLiteral("none/Morlenta.sv")))
                    .contains(QStringLiteral("не съществува")));
    // Nothing was created by the check.
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("none/Morlenta.sv"))));
    EXPECT_TRUE(
        otherDatabaseRefusal(QStringLiteral("postgresql:///nohost")).startsWith(foreignDatabaseText()));
}

class EmptyDatabaseTest : public DbTest {
protected:
    bool startInitialized() const override { return false; }
};

TEST_P(EmptyDatabaseTest, AnEmptyServerDatabaseCanBeMadeTheShops)
{
    const bool server = engine() == data::Engine::Postgres;
    EXPECT_EQ(emptyServerDatabase(location()), server);
    EXPECT_FALSE(otherDatabaseRefusal(location()).isEmpty());
    if (!server)
        return; // an empty file is no shop's database
    initializeServerDatabase(location());
    EXPECT_FALSE(emptyServerDatabase(location()));
    EXPECT_EQ(otherDatabaseRefusal(location()), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from clerks where id = 1")).toInt(), 1);
}

class ClearTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Two rows in every table (clerks: the administrator and one more), so that
        // what is cleared and what is left are both seen.
        for (const data::TableDef &t : data::schemaTables())
            for (int i = 1; i <= 2; ++i)
                fillRow(t, i);
        db().execute(QStringLiteral("update parts set amnt = 4"));
        QDir().mkpath(tempPath(QStringLiteral("templates")));
    }
    void fillRow(const data::TableDef &t, int i)
    {
        const QString table = QLatin1String(t.name);
        if (table.compare(QLatin1String("clerks"), Qt::CaseInsensitive) == 0 && i == 1)
            return; // the administrator is there already
        if (table == QLatin1String("connect") || table == QLatin1String("currency"))
            return;
        for (const data::ColumnDef &c : t.columns) {
            QVariant v;
            switch (c.type) {
            case data::ColType::AutoKey: continue;
            case data::ColType::Integer:
            case data::ColType::SmallInt: v = 100 + i; break;
            case data::ColType::Float:
            case data::ColType::Single: v = 1.5 * i; break;
            case data::ColType::Boolean: v = false; break;
            case data::ColType::Date:
            case data::ColType::DateTime: v = QDate(2026, 1, i); break;
            case data::ColType::Time: v = QTime(10, i); break;
            default: v = QStringLiteral("ред %1").arg(i);
            }
            db().insert(table, {{QLatin1String(c.name), v}});
            return;
        }
    }
    std::map<QString, qint64> counts()
    {
        std::map<QString, qint64> out;
        for (const data::TableDef &t : data::schemaTables())
            out[QLatin1String(t.name)] =
                db().scalar(QStringLiteral("select count(*) from ") + QLatin1String(t.name)).toLongLong();
        return out;
    }
    QString archivePath() const { return tempPath(QStringLiteral("archives/Преди изтриване.srz")); }
};

TEST_P(ClearTest, OrdersAloneLeaveEveryOtherTableAsItWasAndAnArchiveFromBefore)
{
    auto before = counts();
    ClearSelection s;
    s.set(5, true);
    QStringList labels;
    qint64 lastDone = -1, lastTotal = -1;
    ClearProgress progress;
    progress.label = [&](const QString &l) {
        if (labels.isEmpty() || labels.last() != l)
            labels << l;
    };
    progress.rows = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
    };
    const ClearOutcome out =
        clearData(everyRight(db()), s, archivePath(), tempPath(QStringLiteral("templates")), progress);
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(out.groupsCleared, 1);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Архивиране на базата данни ..."),
                                   QStringLiteral("Изтриване на поръчки")}));
    EXPECT_EQ(lastDone, 6);
    EXPECT_EQ(lastTotal, 6);

    auto after = counts();
    for (const char *cleared : {"porychka", "PartsInPor", "Jobs_In_Por"}) {
        EXPECT_EQ(after[QLatin1String(cleared)], 0) << cleared;
        after.erase(QLatin1String(cleared));
        before.erase(QLatin1String(cleared));
    }
    EXPECT_EQ(after, before);

    // The archive holds the orders as they were.
    QString error;
    ASSERT_TRUE(maintenance::checkArchive(archivePath(), &error)) << qPrintable(error);
}

TEST_P(ClearTest, TheAdministratorAndTheCatalogueStay)
{
    ClearSelection s;
    s.set(1, true); // the stock only
    s.set(7, true); // clerks, with their orders and pay
    const ClearOutcome out = clearData(everyRight(db()), s, archivePath(), tempPath(QStringLiteral("templates")));
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from parts")).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select sum(amnt) from parts")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from PartSN")).toInt(), 0);
    EXPECT_EQ(db().rows(QStringLiteral("select id from clerks")), (QList<QVariantList>{{1}}));
    for (const char *table : {"porychka", "paymClerks", "zaplati"})
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(), 0)
            << table;
}

TEST_P(ClearTest, AFailureLeavesItsGroupAndTheNextOnesAsTheyWere)
{
    // The salaries refuse to go: the pay group fails after its first table was emptied.
    if (engine() == data::Engine::Sqlite) {
        db().execute(QStringLiteral("create trigger keep_salaries before delete on zaplati "
                                    "begin select raise(abort, 'kept'); end"));
    } else {
        db().execute(QStringLiteral("create function keep_salaries() returns trigger language plpgsql as "
                                    "$$ begin raise exception 'kept'; end $$"));
        db().execute(QStringLiteral("create trigger keep_salaries before delete on zaplati "
                                    "for each statement execute function keep_salaries()"));
    }
    ClearSelection s;
    s.set(9, true);  // the till: cleared first
    s.set(12, true); // pay: fails half-way, after paymClerks
    s.set(15, true); // IMEI protocols: never reached
    const ClearOutcome out = clearData(everyRight(db()), s, archivePath(), tempPath(QStringLiteral("templates")));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.archived);
    EXPECT_EQ(out.groupsCleared, 1);
    EXPECT_TRUE(out.message.contains(QStringLiteral("\"Изтриване на плащания за служители\"")))
        << qPrintable(out.message);
    EXPECT_TRUE(out.message.contains(QDir::toNativeSeparators(archivePath()))) << qPrintable(out.message);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from paymClerks")).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from replaceSN")).toInt(), 2);
}

TEST_P(ClearTest, NothingIsClearedWithoutTheArchive)
{
    // The archive's folder cannot be made: a file stands where it should be.
    QFile blocker(tempPath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ClearSelection s;
    s.set(9, true);
    const ClearOutcome out = clearData(everyRight(db()), s, tempPath(QStringLiteral("blocked/archive.srz")),
                                       tempPath(QStringLiteral("templates")));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.archived);
    EXPECT_TRUE(out.message.contains(QStringLiteral("Данните не са изтрити."))) << qPrintable(out.message);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 2);
}

TEST(ClearTexts, TheQuestionSaysWhereTheArchiveGoes)
{
    const QString q = clearQuestion(QStringLiteral("/home/ivan/Архиви/Преди изтриване.srz"));
    EXPECT_TRUE(q.startsWith(QStringLiteral("ВНИМАНИЕ! Наистина ли желаете да изтриете данните?")));
    EXPECT_TRUE(q.endsWith(QStringLiteral("/home/ivan/Архиви/Преди изтриване.srz")));
    EXPECT_EQ(clearArchiveName(QDateTime(QDate(2026, 12, 12), QTime(15, 7, 5))),
              QStringLiteral("Преди изтриване 2026-12-12 15.07.05.srz"));
    for (int g = 0; g < kClearGroups; ++g)
        EXPECT_FALSE(clearGroupCaption(g).isEmpty()) << g;
}

MORLENTA_ON_BOTH_ENGINES(SettingsTest);
MORLENTA_ON_BOTH_ENGINES(ClearTest);
MORLENTA_ON_BOTH_ENGINES(EmptyDatabaseTest);
