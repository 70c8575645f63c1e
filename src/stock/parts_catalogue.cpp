/*
 * Reads and writes the `parts` table. `save` normalises the entry and refuses a missing
 * designation, type or brand. In one transaction it then checks that the barcode is unique and
 * that designation, brand and type are unique together, before it inserts or updates. Refusal
 * messages wait until the transaction has ended. The list and search methods return a Statement
 * for a grid to run rather than running it; barcode look-ups and `load` each read one article.
 */
#include "stock/parts_catalogue.h"

#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QSqlRecord>

namespace morlenta::stock {

namespace {

// The barcode is trimmed before it is cut to this length; the catalogue text is cut without
// trimming.
constexpr int kBarcodeLength = 13;
constexpr int kCatalogsLength = 200;

QVariant optionalId(const std::optional<qint64> &id)
{
    // A missing id is bound as a null of type LongLong, not as an untyped null.
    return id ? QVariant(*id) : QVariant(QMetaType(QMetaType::LongLong));
}

QVariant textOrNull(const QString &text)
{
    // A blank barcode is written as SQL NULL rather than as an empty string.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// Expects the id in column 0 and the text in column 1.
QList<NamedItem> namedItems(data::Database &db, const QString &sql)
{
    QList<NamedItem> items;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        items.append({q.value(0).toLongLong(), q.value(1).toString()});
    return items;
}

} // namespace

QString PartsCatalogue::describe(const PartEntry &e)
{
    // An unknown or missing brand or type reads as an empty text, which leaves an extra space in
    // the description.
    const QString brand =
        db_.scalar(QStringLiteral("select Marka from partMarka where id = ?"), {optionalId(e.idMarka)})
            .toString();
    const QString type =
        db_.scalar(QStringLiteral("select Type from typeparts where id = ?"), {optionalId(e.typeId)})
            .toString();
    return brand + QLatin1Char(' ') + type + QLatin1Char(' ') + e.part;
}

SaveOutcome PartsCatalogue::save(const Session &session, PartEntry &e)
{
    // The right is checked before the entry is modified at all.
    requireRight(session, Right::PartsCatalogue);
    e.part = e.part.trimmed();
    e.barcode = e.barcode.trimmed().left(kBarcodeLength);
    e.catalogs = e.catalogs.left(kCatalogsLength);
    auto refuse = [this](const QString &text, PartField focus) {
        prompt_.show(Prompt::warningCaption(), text, PromptIcon::Warning);
        return SaveOutcome{false, focus};
    };
    // The checks run in this order (designation, type, brand), and the first one that fails
    // decides the message and the focus.
    if (e.part.isEmpty())
        return refuse(QStringLiteral("Моля въведете обозначение за частта!"), PartField::Part);
    if (!e.typeId)
        return refuse(QStringLiteral("Моля въведете тип за частта!"), PartField::Type);
    if (!e.idMarka)
        return refuse(QStringLiteral("Моля въведете марка (производител) за частта!"), PartField::Marka);

    // The checks and the write share one transaction, so that no other computer
    // slips the same article in between; the messages wait until it has ended.
    QString refusal;
    PartField focus = PartField::None;
    // Restored on a database error, so that an id assigned by an insert whose commit then failed
    // does not stay in the entry and turn the next save into an update.
    const qint64 originalId = e.id;
    try {
        data::Transaction tx(db_);
        // Only a non-empty barcode is checked. `id <> ?` skips the article itself; a new article
        // has id 0.
        if (!e.barcode.isEmpty() &&
            !db_.scalar(QStringLiteral("select id from parts where barcode = ? and id <> ?"),
                        {e.barcode, e.id})
                 .isNull()) {
            refusal = QStringLiteral("Такъв баркод вече е въведен!");
            focus = PartField::Barcode;
        } else if (!db_.scalar(QStringLiteral("select id from parts where ") +
                                   db_.likeCondition(QStringLiteral("Part")) +
                                   QStringLiteral(" and idMarka = ? and TypeID = ? and id <> ?"),
                               {data::exactPattern(e.part), *e.idMarka, *e.typeId, e.id})
                        .isNull()) {
            // The description is read inside the transaction, so it uses the same brand and type
            // rows as the check.
            refusal = describe(e) + QStringLiteral(" вече е въведен!");
            focus = PartField::Part;
        } else if (e.id == 0) {
            // Priced in the own currency of today until a delivery says otherwise.
            const int own = finance::ownCurrency(db_, QDate::currentDate());
            // A new article is priced in today's own currency for both `ipVal` and `opVal`.
            e.id = db_.insert(QStringLiteral("parts"), {{QStringLiteral("Part"), e.part},
                                                        {QStringLiteral("TypeID"), *e.typeId},
                                                        {QStringLiteral("idMarka"), *e.idMarka},
                                                        {QStringLiteral("PartNo"), e.partNo},
                                                        {QStringLiteral("barcode"), textOrNull(e.barcode)},
                                                        {QStringLiteral("catalogs"), e.catalogs},
                                                        {QStringLiteral("ipVal"), own},
                                                        {QStringLiteral("opVal"), own}});
        } else {
            // An update leaves `ipVal`, `opVal` and the stock quantity untouched.
            db_.execute(
                QStringLiteral("update parts set Part = ?, TypeID = ?, idMarka = ?, PartNo = ?, barcode = ?, "
                               "catalogs = ? where id = ?"),
                {e.part, *e.typeId, *e.idMarka, e.partNo, textOrNull(e.barcode), e.catalogs, e.id});
        }
        // A refusal skips the commit, so the transaction ends without one.
        if (refusal.isEmpty())
            tx.commit();
    } catch (const data::DbError &err) {
        e.id = originalId;
        // These errors are shown through `error`, not `refuse`, and both put the focus back on the
        // designation.
        if (!err.isUniqueViolation()) {
            prompt_.error(err.message());
            return {false, PartField::Part};
        }
        prompt_.error(QStringLiteral("Такава част вече е въведена!"));
        return {false, PartField::Part};
    }
    // The warning is shown only after the transaction object has gone out of scope.
    if (!refusal.isEmpty())
        return refuse(refusal, focus);
    return {true, PartField::None};
}

std::optional<qint64> PartsCatalogue::findByBarcode(const QString &code)
{
    // An exact match, with no wildcard applied to the code.
    const QVariant id = db_.scalar(QStringLiteral("select id from parts where barcode = ?"), {code});
    return id.isNull() ? std::nullopt : std::optional<qint64>(id.toLongLong());
}

std::optional<qint64> PartsCatalogue::inStockByBarcode(data::Database &db, const QString &code)
{
    const QVariant id =
        db.scalar(QStringLiteral("select id from parts where amnt > 0 and barcode = ? order by id"), {code});
    return id.isNull() ? std::nullopt : std::optional<qint64>(id.toLongLong());
}

PartEntry PartsCatalogue::load(qint64 id)
{
    PartEntry e;
    QSqlQuery q = db_.exec(
        QStringLiteral("select id, Part, TypeID, idMarka, PartNo, barcode, catalogs from parts where id = ?"),
        {id});
    // No row returns a default entry with id 0, which reads as a new article.
    if (!q.next())
        return e;
    // Columns are found by name, so their position in the select list does not matter.
    const QSqlRecord r = q.record();
    e.id = q.value(r.indexOf(QStringLiteral("id"))).toLongLong();
    e.part = q.value(r.indexOf(QStringLiteral("Part"))).toString();
    // A null type or brand stays empty, and `save` will refuse it until one is chosen.
    if (const QVariant v = q.value(r.indexOf(QStringLiteral("TypeID"))); !v.isNull())
        e.typeId = v.toLongLong();
    if (const QVariant v = q.value(r.indexOf(QStringLiteral("idMarka"))); !v.isNull())
        e.idMarka = v.toLongLong();
    e.partNo = q.value(r.indexOf(QStringLiteral("PartNo"))).toString();
    e.barcode = q.value(r.indexOf(QStringLiteral("barcode"))).toString();
    e.catalogs = q.value(r.indexOf(QStringLiteral("catalogs"))).toString();
    return e;
}

Statement PartsCatalogue::fullList()
{
    return {QStringLiteral("select * from parts order by id"), {}};
}

Statement PartsCatalogue::inStockList()
{
    return {QStringLiteral("select * from parts where amnt > 0 order by id"), {}};
}

Statement PartsCatalogue::oneArticle(qint64 id)
{
    return {QStringLiteral("select * from parts where id = ?"), {id}};
}

std::optional<Statement> PartsCatalogue::searchStatement(const QString &text, int columns,
                                                         bool inStockOnly) const
{
    // This order fixes the order of both the conditions and the bound patterns, which must stay
    // aligned.
    static const std::pair<int, const char *> kColumns[] = {{SearchPart, "Part"},
                                                            {SearchPartNo, "PartNo"},
                                                            {SearchCatalogs, "catalogs"},
                                                            {SearchBarcode, "barcode"}};
    // Bits outside the four flags are ignored; with none of the four set there is no statement.
    if ((columns & (SearchPart | SearchPartNo | SearchCatalogs | SearchBarcode)) == 0)
        return std::nullopt;
    const QString trimmed = text.trimmed();
    // A blank text lists the articles in stock, whatever `inStockOnly` is and whichever columns
    // are ticked.
    if (trimmed.isEmpty())
        return inStockList();
    Statement s;
    QStringList conditions;
    for (const auto &[flag, column] : kColumns) {
        if (!(columns & flag))
            continue;
        conditions << db_.likeCondition(QLatin1String(column));
        // Every ticked column gets its own copy of the same pattern. For example, columns 5 (Part
        // | Catalogs) give two conditions and two values.
        s.params << data::likePattern(trimmed);
    }
    // The parentheses make `amnt > 0` apply to the whole OR group rather than to its last
    // condition.
    s.sql = QStringLiteral("select * from parts where (") + conditions.join(QStringLiteral(" or ")) +
            (inStockOnly ? QStringLiteral(") and amnt > 0") : QStringLiteral(")")) +
            QStringLiteral(" order by id");
    return s;
}

QList<NamedItem> PartsCatalogue::types()
{
    // Sorted by text, unlike `NameList::items`, which sorts by key.
    return namedItems(db_, QStringLiteral("select id, Type from typeparts order by Type"));
}

QList<NamedItem> PartsCatalogue::brands()
{
    return namedItems(db_, QStringLiteral("select id, Marka from partMarka order by Marka"));
}

} // namespace morlenta::stock
