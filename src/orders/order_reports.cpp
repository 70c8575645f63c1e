/*
 * Builds two read-only lists around the orders. replacementsStatement returns SQL plus parameters
 * for the serial replacements, leaving execution to the caller. partsInUnfinishedOrders runs a
 * single grouped query and maps its columns, in select order, onto PartInOrders.
 */
#include "orders/order_reports.h"

#include "data/database.h"
#include "data/dialect.h"

namespace morlenta::orders {

ListStatement replacementsStatement(const data::Database &db, const QString &text)
{
    ListStatement s;
    s.sql = QStringLiteral("select id, idPor, oldSN, newSN, part from replaceSN");
    const QString t = text.trimmed();
    // Filters only from three characters after trimming. Both serial columns use the same pattern,
    // so it is bound twice, once for each like condition.
    if (t.size() > 2) {
        s.sql += QStringLiteral(" where ") + db.likeCondition(QStringLiteral("oldSN")) +
                 QStringLiteral(" or ") + db.likeCondition(QStringLiteral("newSN"));
        const QString like = data::searchPattern(t);
        s.params << like << like;
    }
    s.sql += QStringLiteral(" order by id");
    return s;
}

QList<PartInOrders> partsInUnfinishedOrders(data::Database &db)
{
    // One statement: the lines of the open orders summed per part, the
    // catalogue's names beside them (kept when the article is gone).
    const QList<QVariantList> rows = db.rows(
        QStringLiteral("select l.idPart, sum(l.amnt), t.Type, p.Part, p.PartNo "
                       "from PartsInPor l join porychka o on o.idPor = l.idPor "
                       "left join parts p on p.id = l.idPart left join typeparts t on t.id = p.TypeID "
                       "where o.ready = ? group by l.idPart, t.Type, p.Part, p.PartNo order by l.idPart"),
        {false});
    QList<PartInOrders> out;
    out.reserve(rows.size());
    // The fields follow the select's column order; sum(amnt) is read as int.
    for (const QVariantList &r : rows)
        out.append({r[0].toLongLong(), r[1].toInt(), r[2].toString(), r[3].toString(), r[4].toString()});
    return out;
}

} // namespace morlenta::orders
