/*
 * Keeps one of four small name tables. The kind given to the constructor fixes the table, key
 * column and text column that every statement is built from. `save` trims and caps the name and
 * checks the clerk's rights. Inside one transaction it then looks for another row with the same
 * name and only writes when there is none. A unique violation raised by the database ends in the
 * same duplicate message. `items` and `listStatement` read every row ordered by key.
 */
#include "stock/name_list.h"

#include "common/prompt.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

namespace morlenta::stock {

NameList::NameList(const Session &session, NameListKind kind)
    : session_(session), db_(*session.db), prompt_(*session.prompt), kind_(kind)
{
    switch (kind) {
    // Only PartBrands sets a length limit. The other lists keep `maxLength_` at 0, meaning no cut.
    case NameListKind::PartTypes: table_ = "typeparts", key_ = "id", text_ = "Type"; break;
    case NameListKind::PartBrands: table_ = "partMarka", key_ = "id", text_ = "Marka", maxLength_ = 20; break;
    case NameListKind::DeviceArticles: table_ = "art", key_ = "idArt", text_ = "Art"; break;
    case NameListKind::DeviceBrands: table_ = "marka", key_ = "idMarka", text_ = "Marka"; break;
    }
}

QString NameList::duplicateMessage()
{
    return QStringLiteral("Такъв вид вече е въведен!");
}

std::optional<qint64> NameList::save(std::optional<qint64> id, const QString &name)
{
    QString text = name.trimmed();
    if (maxLength_ > 0)
        text = text.left(maxLength_).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString table = QLatin1String(table_);
    const QString key = QLatin1String(key_);
    const QString column = QLatin1String(text_);
    bool duplicate = false;
    // A new name has `savedId` 0, so the `<> ?` in the duplicate query excludes nothing. An edited
    // row excludes itself.
    qint64 savedId = id.value_or(0);
    try {
        const bool partList = kind_ == NameListKind::PartTypes || kind_ == NameListKind::PartBrands;
        // Rights are checked before the transaction opens and before any read or write.
        if (partList)
            requireAnyRight(session_, {Right::PartsCatalogue, Right::Deliveries, Right::EditPriceLists});
        else
            requireAnyRight(session_,
                            {Right::NewOrder, Right::MountingOrder, Right::EditOrder, Right::EditPriceLists});
        data::Transaction tx(db_);
        // The exact-pattern LIKE finds the same name under the database's matching rules. Any row
        // found makes the name a duplicate.
        duplicate = !db_.scalar(QStringLiteral("select %1 from %2 where %3 and %1 <> ?")
                                    .arg(key, table, db_.likeCondition(column)),
                                {data::exactPattern(text), savedId})
                         .isNull();
        if (!duplicate) {
            if (id)
                db_.execute(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(table, column, key),
                            {text, *id});
            else
                savedId = db_.insert(table, {{column, text}});
            // The commit is reached only after a write. A duplicate leaves the transaction without
            // a commit.
            tx.commit();
        }
    } catch (const data::DbError &e) {
        // Any other database error is shown with its own message and returns nothing. A unique
        // violation is reported as a duplicate instead.
        if (!e.isUniqueViolation()) {
            prompt_.error(e.message());
            return std::nullopt;
        }
        duplicate = true;
    }
    if (duplicate) {
        prompt_.error(duplicateMessage());
        return std::nullopt;
    }
    // For an update this is the id that was passed in; for an insert it is the new row's id.
    return savedId;
}

QList<NamedItem> NameList::items()
{
    QList<NamedItem> out;
    // `items` uses the same statement, so rows come in key order.
    QSqlQuery q = db_.exec(listStatement().sql);
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

Statement NameList::listStatement() const
{
    return {QStringLiteral("select %1, %2 from %3 order by %1")
                .arg(QLatin1String(key_), QLatin1String(text_), QLatin1String(table_)),
            {}};
}

} // namespace morlenta::stock
