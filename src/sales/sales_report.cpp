/*
 * Builds the SQL text and parameters of the sales report over sprSales, joined to the article, its
 * type, its brand and the firm. A positive receipt number alone selects the rows. Otherwise,
 * search text on one chosen field, a date range and a firm are each added as a condition joined by
 * "and", with each parameter appended in the same order as its placeholder. receiptNumber turns
 * typed text into that receipt number.
 */
#include "sales/sales_report.h"

#include "data/database.h"
#include "data/dialect.h"
#include "stock/delivery_report.h"

#include <QStringList>

namespace morlenta::sales {

stock::Statement salesReportStatement(const data::Database &db, const SalesReportCriteria &c)
{
    stock::Statement s;
    s.sql = QStringLiteral(
        "select s.id, s.idPart, s.Data, t.Type, p.Part, p.PartNo, p.Opis, m.Marka, s.amnt, s.Price, "
        "s.Price * s.amnt as suma, s.idVal, s.notes, f.Name as Client, s.RazpNo, s.Unp, s.idClient from "
        "sprSales s "
        "left join parts p on p.id = s.idPart left join typeParts t on t.id = p.TypeID "
        "left join partMarka m on m.id = p.idMarka left join firms f on f.ID = s.idClient");
    QStringList where;
    if (c.receiptNo > 0) {
        // A receipt's rows, whatever the period, text and firm say.
        where << QStringLiteral("s.RazpNo = ?");
        s.params << c.receiptNo;
    } else {
        const QString text = c.text.trimmed();
        // Text too short to search is dropped rather than refused; the other criteria still apply.
        if (!text.isEmpty() && !stock::searchTooShort(text)) {
            // The text is wrapped in * on both sides and turned into a LIKE pattern, so it matches
            // anywhere in the column.
            const QString pattern = data::likePattern(QStringLiteral("*") + text + QStringLiteral("*"));
            switch (c.field) {
            case SalesField::Type:
                where << QStringLiteral("s.idPart in (select id from parts where TypeID in "
                                        "(select id from typeParts where ") +
                             db.dialect().likeCondition(QStringLiteral("Type")) + QStringLiteral("))");
                break;
            case SalesField::Notes:
                // The sold serial number is kept in the log row itself.
                where << db.dialect().likeCondition(QStringLiteral("s.notes"));
                break;
            // PartNo and Catalogs search their own columns; any other field searches Part.
            default: {
                const char *column = c.field == SalesField::PartNo     ? "PartNo"
                                     : c.field == SalesField::Catalogs ? "catalogs"
                                                                       : "Part";
                where << QStringLiteral("s.idPart in (select id from parts where ") +
                             db.dialect().likeCondition(QLatin1String(column)) + QStringLiteral(")");
            }
            }
            // Each branch adds one condition, and this single pattern is appended once after it as
            // its parameter.
            s.params << pattern;
        }
        // Both ends are inclusive; an invalid date leaves that end open.
        if (c.from.isValid()) {
            where << QStringLiteral("s.Data >= ?");
            s.params << c.from;
        }
        if (c.to.isValid()) {
            where << QStringLiteral("s.Data <= ?");
            s.params << c.to;
        }
        if (c.clientId > 0) {
            where << QStringLiteral("s.idClient = ?");
            s.params << c.clientId;
        }
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    // Ordered by date, then id, so rows of the same day keep the order in which they were logged.
    s.sql += QStringLiteral(" order by s.Data, s.id");
    return s;
}

qint64 receiptNumber(const QString &typed)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 42 " gives 42, while "abc", "0" or "-5" give 0, which the
    // criteria treat as no receipt.
    const qint64 n = typed.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace morlenta::sales
