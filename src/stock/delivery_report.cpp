/*
 * Builds the delivery report's query over the delivery log, joined with the supplier, part, type
 * and brand names. It filters by search text, date range and supplier, and appends each bound
 * value in the same order as its placeholder. It also holds the rule for search text that is too
 * short, and the date rules of the two period boxes: the default start, and the correction made
 * after one box changes.
 */
#include "stock/delivery_report.h"

#include "data/database.h"
#include "data/dialect.h"

namespace morlenta::stock {

bool searchTooShort(const QString &text)
{
    const QString t = text.trimmed();
    // A blank text is not "too short"; it means no search at all. For example " ab " trims to
    // "ab", which has 2 characters, so the result is true; "" gives false.
    return !t.isEmpty() && t.size() <= 2;
}

QString searchTooShortText()
{
    return QStringLiteral("Въведете поне 3 символа за търсене!");
}

Statement deliveryReportStatement(const data::Database &db, const DeliveryReportCriteria &c)
{
    Statement s;
    s.sql = QStringLiteral(
        "select d.id, d.partID, d.idDost, s.Name as Dost, t.Type, p.PartNo as ParNum, p.barcode, p.Part, "
        "m.Marka, d.Data, d.Price, d.amnt, d.Price * d.amnt as Suma, d.idVal, d.serial, p.Opis from sprDost "
        "d "
        "left join delivers s on s.id = d.idDost left join parts p on p.id = d.partID "
        "left join typeparts t on t.id = p.TypeID left join partMarka m on m.id = p.idMarka");
    QStringList where;
    const QString text = c.text.trimmed();
    // Text that is too short adds no condition, so the report is not filtered by text rather than
    // showing no rows.
    if (!text.isEmpty() && !searchTooShort(text)) {
        // The text is wrapped in "*" on both sides, so it matches anywhere in the column.
        const QString pattern = data::likePattern(QStringLiteral("*") + text + QStringLiteral("*"));
        // Each branch adds exactly one LIKE condition, so the single pattern pushed below matches
        // whichever field was chosen.
        if (c.field == ReportField::Type) {
            where << QStringLiteral("p.TypeID in (select id from typeparts where ") +
                         db.dialect().likeCondition(QStringLiteral("Type")) + QStringLiteral(")");
        } else {
            // PartNo and Catalogs pick their own columns. Part, and any other value, falls back to
            // the designation column.
            const char *column = c.field == ReportField::PartNo     ? "PartNo"
                                 : c.field == ReportField::Catalogs ? "catalogs"
                                                                    : "Part";
            where << QStringLiteral("d.partID in (select id from parts where ") +
                         db.dialect().likeCondition(QLatin1String(column)) + QStringLiteral(")");
        }
        s.params << pattern;
    }
    // Each filter's value is appended right after its condition, which keeps the placeholders and
    // `params` in step.
    if (c.from.isValid()) {
        where << QStringLiteral("d.Data >= ?");
        s.params << c.from;
    }
    if (c.to.isValid()) {
        where << QStringLiteral("d.Data <= ?");
        s.params << c.to;
    }
    // A supplier id of 0 or less leaves the supplier unfiltered.
    if (c.supplierId > 0) {
        where << QStringLiteral("d.idDost = ?");
        s.params << c.supplierId;
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    // Sorting by id within the same date keeps the row order stable.
    s.sql += QStringLiteral(" order by d.Data, d.id");
    return s;
}

QDate defaultReportStart(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // On the 15th of a month the start is the 1st of that month. On the 1st it is the 1st of the
    // previous month, so that a whole month is shown.
    return today.day() == 1 ? first.addMonths(-1) : first;
}

void correctReportPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today)
{
    if (fromChanged) {
        // After a change to "from", nothing is corrected unless both dates are set. "From" is
        // capped at today, then "to" is pulled up to "from".
        if (from.isValid() && to.isValid()) {
            if (from > today)
                from = today;
            if (to < from)
                to = from;
        }
    } else {
        // After a change to "to", the cap at today applies even when "from" is empty. Then "from"
        // is pulled down to "to". For example, "to" moved before "from" makes both equal to the
        // new "to".
        if (to.isValid() && to > today)
            to = today;
        if (from.isValid() && to.isValid() && from > to)
            from = to;
    }
}

} // namespace morlenta::stock
