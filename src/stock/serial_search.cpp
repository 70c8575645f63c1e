/*
 * Lists serial numbers with their part, type and description, filtered by serial number once the
 * search text has at least 3 characters.
 */
#include "stock/serial_search.h"

#include "data/database.h"

namespace morlenta::stock {

Statement serialListStatement(const data::Database &db, const QString &text)
{
    Statement s;
    // The description falls back to the catalogue text when `Opis` is empty or null.
    s.sql = QStringLiteral("select PartSN.id, PartSN.idPart, typeparts.Type, parts.Part, "
                           "coalesce(nullif(parts.Opis, ''), parts.catalogs) as Opis, PartSN.SN "
                           "from PartSN left join parts on parts.id = PartSN.idPart "
                           "left join typeparts on typeparts.id = parts.TypeID");
    const QString t = text.trimmed();
    // A text of 2 characters or fewer lists every serial number.
    if (t.size() > 2) {
        s.sql += QStringLiteral(" where ") + db.likeCondition(QStringLiteral("PartSN.SN"));
        s.params << data::searchPattern(t);
    }
    s.sql += QStringLiteral(" order by PartSN.id");
    return s;
}

} // namespace morlenta::stock
