/*
 * Builds the demo shop in a database. writeCatalogue first inserts the fixed data: own firm, bank
 * account, clerks, client firms, suppliers, services, operations, defects, and makes, models and
 * parts. It returns a Catalogue of ids and list indices for writeOrders to draw from. writeTools
 * then records tools under the same administrator Session. fillDemoDatabase runs all of this in a
 * single transaction, with the search indexes dropped while orders are written and rebuilt
 * afterwards. createDemoDatabase makes the SQLite file and deletes it when the fill stops or
 * throws. Every random value comes from one seeded Random in a fixed call order, so the same
 * options give the same shop only while that order is kept.
 */
#include "maintenance/demo_database.h"

#include "services/short_services.h"

#include "common/money.h"
#include "common/password.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/default_database.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "invoicing/banks.h"
#include "maintenance/demo_catalogue.h"
#include "maintenance/demo_shop.h"
#include "maintenance/tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace morlenta::maintenance::demo {

using data::Database;

namespace {

// All table names, column names and texts in this file are UTF-8 literals.
QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

// The technicians' share of the labour in the percent pay mode.
constexpr int kTechnicianPercent = 35;

} // namespace

// Insert order matters here. Supplier ids and part-type ids must exist before the parts that refer
// to them. Every draw from `r` shifts all later draws, so adding or moving a draw changes the
// whole shop for a given seed.
Catalogue writeCatalogue(Database &db, const DemoOptions &o, Random &r, const Texts &texts,
                         const QString &passwordHash)
{
    // Returns the new row's id, narrowed to int.
    auto insert = [&](const char *table, const data::Row &row) { return int(db.insert(u8(table), row)); };
    // The bank account and the short services go through the windows' own postings.
    Session session;
    session.db = &db;
    // These postings run under administrator rights, because they go through the windows' own save
    // functions.
    session.rights = administratorRights();
    Catalogue cat;
    // The shop's first day, `years` years before `today`. It is also the date of the shop's own
    // tools.
    cat.first = o.today.addYears(-o.years);
    // Maps a share of the span onto a date, truncating to whole days. Over 10 years (about 3652
    // days), a share of 0.5 gives about 1826 days after the first day.
    auto dateAt = [&](double share) {
        return cat.first.addDays(qint64(share * double(cat.first.daysTo(o.today))));
    };
    insert("myinfo", {{u8("Name"), u8("Демо Сервиз ЕООД")},
                      {u8("bulstat"), u8("204567891")},
                      {u8("ndr"), u8("BG204567891")},
                      {u8("Adres"), u8("гр. София, ул. „Пиротска“ 5")},
                      {u8("MOL"), u8("Иван Демиров")},
                      {u8("ServiceName"), u8("Сервиз „Демо“")},
                      {u8("ServiceAddress"), u8("гр. София, ул. „Пиротска“ 5")},
                      {u8("ServicePhones"), u8("02 987 6543, 0888 765 432")}});
    // The firm's bank account, for the invoices paid by transfer.
    invoicing::BankAccount account{0, u8("Демо Банк АД"), u8("66196633"), u8("1234567890"), u8("1234567891")};
    if (!invoicing::saveBank(session, account).saved())
        throw data::DbError(QStringLiteral("Демонстрационната база данни: банковата сметка не е записана"));

    // A small shop pays small wages (a tiny one pays its technicians by their
    // share alone): the base pay grows with the orders of a month up to a full
    // wage, so that the takings carry the salaries and the shop makes a profit.
    const double ordersPerMonth = double(o.orders) / (std::max(o.years, 1) * 12.0);
    // Rounds to tens and caps the result at the full wage. With 25 orders a month, wage(900) =
    // round(2.8125) * 10 = 30 and wage(1200) = round(3.75) * 10 = 40. A full wage needs at least
    // 800 orders a month.
    auto wage = [&](double full) {
        return std::clamp(std::round(ordersPerMonth * full / 8000) * 10, 0.0, full);
    };
    for (const ClerkDef &c : kClerks) {
        const bool active = c.to >= 1.0;
        const double pay = wage(c.technician ? 900.0 : 1200.0);
        // A clerk who has left gets an Info note and is marked inactive. The worker column holds 0
        // for technicians and 1 for the others.
        const int id = insert("clerks", {{u8("Name"), u8(c.name)},
                                         {u8("Info"), active ? QString() : u8("Напуснал")},
                                         {u8("Nick"), u8(c.nick)},
                                         {u8("Password"), passwordHash},
                                         {u8("Pay"), pay},
                                         {u8("Percent"), c.technician ? kTechnicianPercent : 0},
                                         {u8("Active"), active},
                                         {u8("Nivo"), c.level},
                                         {u8("worker"), c.technician ? 0 : 1},
                                         {u8("preferences"), rightsPreset(c.level)}});
        // An active clerk's last day is today; for the others it is dateAt(to).
        cat.clerks.push_back({id, u8(c.name), c.technician, c.level, c.technician ? kTechnicianPercent : 0,
                              dateAt(c.from), c.to >= 1.0 ? o.today : dateAt(c.to), pay});
    }

    // Each firm draws its address, phones, registration number and MOL in that order. The VAT
    // number is that same registration number with "BG" in front.
    for (const QString &name : texts.firmNames()) {
        Client f{name, texts.address(r), texts.phones(r), true};
        const QString bulstat = texts.bulstat(r);
        const QString mol = texts.person(r).name;
        insert("firms", {{u8("Name"), f.name},
                         {u8("BStat"), bulstat},
                         {u8("DN"), QStringLiteral("BG") + bulstat},
                         {u8("Adres"), f.address},
                         {u8("MOL"), mol},
                         {u8("Contact"), r.chance(0.5) ? mol : texts.person(r).name},
                         {u8("phones"), f.phones},
                         {u8("Reduction"), double(r.below(3) * 5)},
                         {u8("ReductJobs"), double(r.below(2) * 5)},
                         {u8("web"), QString()},
                         {u8("email"), QString()},
                         {u8("MoreInfo"), QString()}});
        cat.firms.push_back(f);
    }
    // 300 private clients, stored by name only.
    for (int i = 0; i < 300; ++i)
        insert("clients", {{u8("Name"), texts.person(r).name}});

    // Supplier ids in kSuppliers order, so kGroups[g].supplier can index this vector.
    std::vector<int> suppliers;
    for (const SupplierDef &s : kSuppliers) {
        suppliers.push_back(insert(
            "delivers", {{u8("Name"), u8(s.name)}, {u8("Info"), u8(s.info)}, {u8("Garant"), s.garant}}));
        if (s.garant)
            cat.warrantors.push_back({u8(s.name), u8(s.info)});
    }
    for (const ShortServiceDef &d : kShortServices) {
        services::ShortService s{0, u8(d.name), d.price, d.share};
        // Any result other than Saved throws DbError, which stops the whole fill.
        if (services::saveShortService(session, s) != services::ServiceSave::Saved)
            throw data::DbError(QStringLiteral("Демонстрационната база данни: услугата не е записана"));
    }
    for (const auto &s : kOtherServices) {
        insert("OtherServices", {{u8("Name"), u8(s[0])}, {u8("Address"), u8(s[1])}});
        cat.services.push_back({u8(s[0]), u8(s[1])});
    }

    // Operations under their groups.
    cat.groupOperations.resize(std::size(kGroups));
    QHash<QString, int> types;
    for (size_t g = 0; g < std::size(kGroups); ++g) {
        const int node = insert("opTree", {{u8("Parent"), 0}, {u8("Classification"), u8(kGroups[g].name)}});
        // Operations are tied to their group through the Classification text, not through this
        // node id.
        Q_UNUSED(node);
        // The map deduplicates part types across groups, so a type keeps the id of its first
        // insert.
        for (const QString &t : u8(kGroups[g].partTypes).split(QLatin1Char(',')))
            if (!types.contains(t))
                types.insert(t, insert("typeparts", {{u8("Type"), t}}));
    }
    int code = 0;
    for (const OperationDef &op : kOperations) {
        // A zero-padded running number: the first operation becomes OP001.
        const QString opCode = QStringLiteral("OP%1").arg(++code, 3, 10, QLatin1Char('0'));
        // The classification is the group's path, as the catalogue writes it ("Group\").
        const int id =
            insert("Operations", {{u8("Classification"), u8(kGroups[op.group].name) + QLatin1Char('\\')},
                                  {u8("Code"), opCode},
                                  {u8("Operation"), u8(op.name)},
                                  {u8("clientPrice"), op.client},
                                  {u8("warrantyPrice"), op.warranty},
                                  {u8("idMarka"), 0},
                                  {u8("workerPrice"), op.worker},
                                  {u8("fromGarant"), op.fromGarant}});
        cat.groupOperations[size_t(op.group)].push_back(int(cat.operations.size()));
        cat.operations.push_back(
            {id, op.group, opCode, u8(op.name), op.client, op.worker, op.warranty, op.fromGarant});
    }
    // The defect code comes from r.between(100, 999), so two defects can share a code.
    for (size_t g = 0; g < std::size(kDefects); ++g)
        for (const char *d : kDefects[g])
            insert("Sympt_Codes", {{u8("Description"), u8(d)},
                                   {u8("Marka"), u8(kGroups[g].name)},
                                   {u8("code_add"), QStringLiteral("S%1").arg(r.between(100, 999))},
                                   {u8("Value"), 0.0}});
    for (const char *a : {"Климатик до 12000 BTU", "Климатик до 18000 BTU", "Мултисплит система"})
        insert("monArt", {{u8("Art"), u8(a)}});

    // Articles, makes, models, and the parts that fit each model.
    QHash<QString, int> makes, partMakes;
    // Incremented before each part is written, so the first part's barcode is 380000000001 and
    // every part gets its own barcode.
    qint64 barcode = 380000000000;
    // Running total of the model weights. It reaches about 1.0 after the last kind.
    double weight = 0;
    for (const DeviceKind &d : kDevices) {
        insert("art", {{u8("Art"), u8(d.art)}});
        const QStringList brands = u8(d.brands).split(QLatin1Char(';'));
        const QStringList partTypes = u8(kGroups[d.group].partTypes).split(QLatin1Char(','));
        // Models are gathered per kind first, because each model's weight needs the kind's model
        // count.
        QList<Model> kind;
        for (const QString &entry : brands) {
            const QString brand = entry.section(QLatin1Char(':'), 0, 0).trimmed();
            if (!makes.contains(brand))
                makes.insert(brand, insert("marka", {{u8("Marka"), brand}}));
            if (!partMakes.contains(brand))
                partMakes.insert(brand, insert("partMarka", {{u8("Marka"), brand}}));
            for (const QString &m : entry.section(QLatin1Char(':'), 1).split(QLatin1Char(','))) {
                Model model{u8(d.art), brand, m.trimmed(), d.group, d.warranty, {}};
                insert("models", {{u8("idMarka"), makes.value(brand)}, {u8("Model"), model.model}});
                // cat.models only grows after the whole kind is done, so every model of a kind
                // gets the same three types. For example, the first kind starts at offset 0 and
                // gets types 0, 1 and 2. The second kind starts at offset 28 (the first kind's
                // model count); its group has 5 types, so it gets types 3, 4 and 0.
                for (int t = 0; t < 3; ++t) {
                    const QString type = partTypes[(t + int(cat.models.size())) % partTypes.size()];
                    // A purchase price between 5 and about 129.99. The sale prices are 1.6 and 1.8
                    // times that price, so a part bought at 50 is written with 80 and 90.
                    const double in = Money::rounded(5 + r.below(120) + r.below(100) / 100.0);
                    // The database row's amount starts at 0. The opening stock is kept only in the
                    // catalogue.
                    const int opening = r.below(12);
                    ++barcode;
                    const int id = insert(
                        "parts",
                        {{u8("Part"), type + QLatin1Char(' ') + brand + QLatin1Char(' ') + model.model},
                         {u8("TypeID"), types.value(type)},
                         {u8("PartNo"),
                          QStringLiteral("%1-%2").arg(brand.left(2).toUpper()).arg(r.between(10000, 99999))},
                         {u8("Opis"), QString()},
                         {u8("inPrice"), in},
                         {u8("ipVal"), CurLeva},
                         {u8("outPrice"), Money::rounded(in * 1.6)},
                         {u8("salePrice"), Money::rounded(in * 1.8)},
                         {u8("opVal"), CurLeva},
                         {u8("amnt"), 0},
                         {u8("idMarka"), partMakes.value(brand)},
                         {u8("barcode"), QString::number(barcode)},
                         {u8("catalogs"), QString()}});
                    model.parts.push_back(int(cat.parts.size()));
                    // The part records its group's supplier id, and it is flagged when its type is
                    // "Фискална памет".
                    cat.parts.push_back({id, suppliers[size_t(kGroups[d.group].supplier)], in, opening,
                                         type == u8("Фискална памет")});
                }
                kind.append(model);
            }
        }
        for (const Model &m : kind) {
            // Each model gets an equal slice of its kind's share. For the first kind, 0.44 / 28 is
            // about 0.0157 per model.
            weight += d.share / double(kind.size());
            cat.models.push_back(m);
            cat.modelWeights.push_back(weight);
        }
    }
    return cat;
}

// Records the tools through saveTool and scrapTool, as the tools window does. It is called after
// the orders are written, still inside the fill's transaction.
void writeTools(Database &db, const Catalogue &cat)
{
    // Recorded as the tools window records them: the shop's own, and one per
    // technician handed over on his first day; a worn one scrapped.
    Session session;
    session.db = &db;
    session.rights = administratorRights();
    struct ToolDef {
        const char *name, *serial;
        double price;
        const char *notes;
    };
    static constexpr ToolDef kShopTools[] = {
        {"Осцилоскоп Rigol DS1054Z", "DS1ZA2041", 820.0, "на работния плот"},
        {"Захранващ блок 30V/5A", "PS-3005D", 145.0, ""},
        {"Ултразвукова вана", "UC-02/2L", 96.5, ""},
        {"Програматор за касови апарати", "PRG-FM-7", 310.0, "с кабели за Datecs и Tremol"},
        {"Стара поялна станция", "SL-30", 60.0, "изгорял нагревател"},
    };
    static constexpr ToolDef kTechnicianTools[] = {
        {"Поялна станция Hakko FX-888D", "FX888D-", 260.0, ""},
        {"Комплект отвертки", "", 45.0, "32 накрайника"},
    };
    // Returns the id that saveTool left in the tool, which scrapTool needs.
    auto save = [&](const ToolDef &d, int idClerk, const QDate &date, const QString &serial) {
        Tool t;
        t.name = QString::fromUtf8(d.name);
        t.serial = serial;
        t.price = d.price;
        t.idClerk = idClerk;
        t.date = date;
        t.notes = QString::fromUtf8(d.notes);
        saveTool(session, t);
        return t.id;
    };
    qint64 last = 0;
    for (const ToolDef &d : kShopTools)
        last = save(d, 0, cat.first, QString::fromUtf8(d.serial));
    // Only the last shop tool is scrapped, so the worn tool must stay last in kShopTools.
    scrapTool(session, last);
    int n = 0;
    for (const Clerk &c : cat.clerks)
        if (c.technician)
            for (const ToolDef &d : kTechnicianTools)
                save(d, c.id, c.from,
                     *d.serial ? QString::fromUtf8(d.serial) + QString::number(1000 + ++n) : QString());
}

} // namespace morlenta::maintenance::demo

namespace morlenta::maintenance {

using data::Database;

QString demoClerkPassword()
{
    return QStringLiteral("demo");
}

// With no "--demo", `wanted` stays false. A "--demo" that is last or followed by another "--"
// option keeps the default 3000. "--demo 500" gives 500. A value such as "0" or "abc" sets
// `error`, and wanted stays true.
DemoRequest demoRequest(const QStringList &arguments)
{
    DemoRequest r;
    const qsizetype at = arguments.indexOf(QStringLiteral("--demo"));
    if (at < 0)
        return r;
    r.wanted = true;
    if (at + 1 >= arguments.size() || arguments[at + 1].startsWith(QLatin1String("--")))
        return r;
    bool ok = false;
    const int n = arguments[at + 1].toInt(&ok);
    if (!ok || n < 1 || n > kMaxDemoOrders)
        r.error = QStringLiteral(
                      "Броят поръчки в демонстрационната база данни трябва да е цяло число от 1 до %1: %2")
                      .arg(kMaxDemoOrders)
                      .arg(arguments[at + 1]);
    else
        r.orders = n;
    return r;
}

// Both files sit in the default database's folder, under fixed names.
QString demoDatabasePath(const QString &defaultDatabasePath)
{
    return QFileInfo(defaultDatabasePath).absoluteDir().filePath(QStringLiteral("Demo.sv"));
}

QString demoSettingsPath(const QString &defaultDatabasePath)
{
    return QFileInfo(defaultDatabasePath).absoluteDir().filePath(QStringLiteral("Demo.ini"));
}

bool fillDemoDatabase(Database &db, const DemoOptions &options, const DemoProgress &progress)
{
    // Without the transaction, a stop or failure would leave a half-filled database.
    const QString hash = hashPassword(demoClerkPassword()); // before the transaction: it takes a moment
    // One transaction: the actions of the orders join it, and a stop leaves nothing.
    data::Transaction tx(db);
    // The search index is built from all the orders at the end, many times
    // faster than order by order.
    std::vector<const data::SearchIndexDef *> searchIndexes;
    // Only the indexes that already exist are dropped, and only those are rebuilt.
    for (const data::SearchIndexDef &index : data::schemaSearchIndexes())
        if (db.hasSearchIndex(index)) {
            db.dropSearchIndex(index);
            searchIndexes.push_back(&index);
        }
    demo::Random random(options.seed);
    const demo::Texts texts;
    const demo::Catalogue catalogue = demo::writeCatalogue(db, options, random, texts, hash);
    // Returning here skips commit, so the transaction leaves nothing written.
    if (!demo::writeOrders(db, options, random, texts, catalogue, progress))
        return false; // rolled back
    demo::writeTools(db, catalogue);
    for (const data::SearchIndexDef *index : searchIndexes)
        db.createSearchIndex(*index);
    // Commit happens after writing the tools and rebuilding the indexes, so they are part of the
    // same all-or-nothing write.
    tx.commit();
    // Only now: a progress window closes when it is told everything is done.
    if (progress)
        progress(options.orders, options.orders);
    return true;
}

// The database is created dated at the shop's first day, `years` before today.
bool createDemoDatabase(const QString &path, const DemoOptions &options, const DemoProgress &progress)
{
    // The shop opened years ago, in leva; it changes over as a shop of that age would.
    std::unique_ptr<Database> db = data::createDefaultDatabase(path, data::administratorFirstPassword(),
                                                               options.today.addYears(-options.years));
    bool done = false;
    try {
        // A new file nobody else uses: no need to wait for the disk after every page.
        db->execute(QStringLiteral("pragma synchronous = off"));
        // In SQLite a negative cache_size counts KiB, so this is about 200 MB of page cache.
        db->execute(QStringLiteral("pragma cache_size = -200000"));
        done = fillDemoDatabase(*db, options, progress);
    } catch (...) {
        // The connection is closed before the file is removed, then the error is passed on.
        db.reset();
        QFile::remove(path);
        throw;
    }
    // Closing before the removal below also applies when the fill was stopped and returned false.
    db.reset();
    if (!done)
        QFile::remove(path);
    return done;
}

} // namespace morlenta::maintenance
