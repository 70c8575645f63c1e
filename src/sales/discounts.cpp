/*
 * Maintains the discounts table: one pair of percents, for delivery and for sale, per brand and
 * part type. The readers take the lowest-id row for a brand and type. DiscountTable checks and
 * writes rows, shows its own warnings through the session's prompt, and refuses a second row for
 * the same pair. The text functions supply the messages that save and remove show.
 */
#include "sales/discounts.h"

#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>

#include <cmath>

namespace morlenta::sales {

namespace {

// column is put into the SQL text as given, and only the two fixed names below are passed. The
// first row by id wins, and no row gives nullopt.
std::optional<double> firstPercent(data::Database &db, const char *column, qint64 idMarka, qint64 idType)
{
    QSqlQuery q =
        db.exec(QStringLiteral("select %1 from discounts where idMarka = ? and idType = ? order by id")
                    .arg(QLatin1String(column)),
                {idMarka, idType});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toDouble();
}

// Each row gives an id from column 0 and a name from column 1, in the order the statement returns
// them.
QList<std::pair<qint64, QString>> namedRows(data::Database &db, const QString &sql)
{
    QList<std::pair<qint64, QString>> out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

} // namespace

std::optional<double> deliveryDiscount(data::Database &db, qint64 idMarka, qint64 idType)
{
    return firstPercent(db, "discDlvr", idMarka, idType);
}

std::optional<double> saleDiscount(data::Database &db, qint64 idMarka, qint64 idType)
{
    return firstPercent(db, "discSale", idMarka, idType);
}

std::vector<DiscountRow> loadDiscounts(data::Database &db)
{
    std::vector<DiscountRow> out;
    QSqlQuery q =
        db.exec(QStringLiteral("select id, idMarka, idType, discDlvr, discSale from discounts order by id"));
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                       q.value(3).toDouble(), q.value(4).toDouble()});
    return out;
}

// Accepts digits with at most one decimal point, and a comma counts as the point. For example, "
// 12,5 " becomes 12.5, while "5%", "-3", "1.2.3" and a lone "." give nullopt. There is no upper
// bound here; save checks the range 0 to 100.
std::optional<double> parsePercent(const QString &text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    // Text longer than twelve characters is refused before any scanning.
    if (s.isEmpty() || s.size() > 12)
        return std::nullopt;
    int points = 0;
    for (const QChar c : s) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    if (points > 1 || s == QLatin1String("."))
        return std::nullopt;
    return s.toDouble();
}

QString DiscountTable::brandText()
{
    return QStringLiteral("Моля изберете марка!");
}

QString DiscountTable::typeText()
{
    return QStringLiteral("Моля изберете тип на частта!");
}

QString DiscountTable::percentText()
{
    return QStringLiteral("Отстъпката трябва да бъде процент от 0 до 100!");
}

QString DiscountTable::duplicateText()
{
    return QStringLiteral("За тази марка и тип вече има въведени отстъпки!");
}

QString DiscountTable::deleteText(const QString &description)
{
    return QStringLiteral("Желаете ли да изтриете отстъпките за %1?").arg(description);
}

QList<std::pair<qint64, QString>> DiscountTable::brands()
{
    // Sorted by name, with the id breaking ties between equal names.
    return namedRows(*session_.db, QStringLiteral("select id, Marka from partMarka order by Marka, id"));
}

QList<std::pair<qint64, QString>> DiscountTable::types()
{
    return namedRows(*session_.db, QStringLiteral("select id, Type from typeparts order by Type, id"));
}

std::optional<qint64> DiscountTable::save(const DiscountRow &row)
{
    // Without the Deliveries right, nothing is shown and nothing is written.
    if (!session_.hasRight(Right::Deliveries))
        return std::nullopt;
    Prompt &prompt = *session_.prompt;
    data::Database &db = *session_.db;
    // The brand must be a positive id that still exists in partMarka. It is checked before the
    // type and the percents.
    if (row.idMarka <= 0 ||
        db.scalar(QStringLiteral("select id from partMarka where id = ?"), {row.idMarka}).isNull()) {
        prompt.warning(brandText());
        return std::nullopt;
    }
    if (row.idType <= 0 ||
        db.scalar(QStringLiteral("select id from typeparts where id = ?"), {row.idType}).isNull()) {
        prompt.warning(typeText());
        return std::nullopt;
    }
    // NaN and infinity fail here, as well as values outside 0 to 100.
    for (double p : {row.discDlvr, row.discSale})
        if (!std::isfinite(p) || p < 0 || p > 100) {
            prompt.warning(percentText());
            return std::nullopt;
        }

    // An id of 0 means a new row, and the insert gives it an id.
    qint64 id = row.id;
    bool duplicate = false;
    {
        data::Transaction tx(db);
        // The readers take the first row of a pair: a second one would never be used.
        duplicate = !db.scalar(QStringLiteral("select id from discounts where idMarka = ? and idType = ? "
                                              "and id <> ?"),
                               {row.idMarka, row.idType, row.id})
                         .isNull();
        // A duplicate skips the write, but the transaction is still committed with nothing
        // changed.
        if (!duplicate) {
            const data::Row values{{QStringLiteral("idMarka"), row.idMarka},
                                   {QStringLiteral("idType"), row.idType},
                                   {QStringLiteral("discDlvr"), row.discDlvr},
                                   {QStringLiteral("discSale"), row.discSale}};
            // The update sets every column from row and finds the row by id, which here equals
            // row.id.
            if (id == 0)
                id = db.insert(QStringLiteral("discounts"), values);
            else
                db.execute(QStringLiteral("update discounts set idMarka = ?, idType = ?, discDlvr = ?, "
                                          "discSale = ? where id = ?"),
                           {row.idMarka, row.idType, row.discDlvr, row.discSale, id});
        }
        tx.commit();
    }
    // The warning is shown only after the transaction block has ended.
    if (duplicate) {
        prompt.warning(duplicateText());
        return std::nullopt;
    }
    // The caller gets the id of the saved row, whether new or existing.
    return id;
}

bool DiscountTable::remove(qint64 id, const QString &description)
{
    if (!session_.hasRight(Right::Deliveries))
        return false;
    // Nothing is deleted unless the clerk answers yes.
    if (!session_.prompt->yesNoProposingNo(deleteText(description)))
        return false;
    // This delete runs without a transaction. An id with no row deletes nothing and still returns
    // true.
    session_.db->execute(QStringLiteral("delete from discounts where id = ?"), {id});
    return true;
}

} // namespace morlenta::sales
