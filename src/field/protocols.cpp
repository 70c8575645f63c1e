/*
 * Builds the SQL and caption for each protocol-list filter, reads the matching protocols with
 * their orders into display rows, and supplies the fixed texts shown with them. The Selection from
 * protocolSelection is what loadProtocolList runs, and the row builder there reads columns by
 * position, so the two select lists must stay in step. extendProtocol runs inside a transaction.
 * It closes an active protocol and inserts a successor that ends one day later and has a new
 * number.
 */
#include "field/protocols.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"

#include <QSqlQuery>

namespace morlenta::field {

QStringList protocolFilterTexts()
{
    // The caption is taken from this list by filter index, so the text order must match the filter
    // values.
    return {QStringLiteral("Активни протоколи, изтичащи днес"),
            QStringLiteral("Протоколи по номер на поръчка"), QStringLiteral("Протокол по номер"),
            QStringLiteral("Всички активни протоколи"), QStringLiteral("Всички протоколи")};
}

bool filterTakesNumber(int filter)
{
    // Only these two filters use the entered number; the others ignore it.
    return filter == OfOrder || filter == ProtocolNumber;
}

Selection protocolSelection(int filter, qint64 number, const QDate &today)
{
    Selection s;
    // The left join keeps protocols whose order row is missing; the order columns of such rows
    // come back null.
    s.sql = QStringLiteral("select p.id, p.idPor, p.ProtNo, p.DateEnd, p.TimeEnd, p.closed, p.TaxAdmin, "
                           "o.PorDate, o.Art, o.Marka, "
                           "o.Model, o.Serial, o.Fiscal, o.ready, o.clientNames, o.clientAdres, "
                           "o.clientPhones, o.payed, o.payDate "
                           "from protokol_ka p left join porychka o on o.idPor = p.idPor");
    switch (filter) {
    case EndingToday:
        s.sql += QStringLiteral(" where p.DateEnd = ? and p.closed = ?");
        // Only protocols ending today that are still open.
        s.params << today << false;
        break;
    case OfOrder:
        s.sql += QStringLiteral(" where p.idPor = ?");
        s.params << number;
        break;
    case ProtocolNumber:
        s.sql += QStringLiteral(" where p.ProtNo = ?");
        s.params << number;
        break;
    case Active:
        s.sql += QStringLiteral(" where p.closed = ?");
        s.params << false;
        break;
    // Any other filter, such as all protocols, adds no condition and no parameters.
    default: break;
    }
    // Sorting by id after ProtNo keeps rows that share a number in a fixed order.
    s.sql += QStringLiteral(" order by p.ProtNo, p.id");
    const QStringList texts = protocolFilterTexts();
    // An out-of-range filter gives an empty caption, because QStringList::value returns an empty
    // string there.
    s.caption = texts.value(filter);
    return s;
}

ProtocolList loadProtocolList(data::Database &db, const Selection &s)
{
    ProtocolList list;
    // These 18 names label the row values in order; txtClosed and txtReady are texts built here,
    // not columns of the select.
    list.fields = QStringList{
        QStringLiteral("id"),          QStringLiteral("idPor"),        QStringLiteral("ProtNo"),
        QStringLiteral("DateEnd"),     QStringLiteral("TimeEnd"),      QStringLiteral("txtClosed"),
        QStringLiteral("closed"),      QStringLiteral("PorDate"),      QStringLiteral("Art"),
        QStringLiteral("Marka"),       QStringLiteral("Model"),        QStringLiteral("Serial"),
        QStringLiteral("Fiscal"),      QStringLiteral("txtReady"),     QStringLiteral("clientNames"),
        QStringLiteral("clientAdres"), QStringLiteral("clientPhones"), QStringLiteral("TaxAdmin")};
    QSqlQuery q = db.exec(s.sql, s.params);
    while (q.next()) {
        // The indices are positions in the select: 5 closed, 6 TaxAdmin, 13 ready, 17 payed, 18
        // payDate. TaxAdmin is moved to the last field.
        auto v = [&](int i) { return q.value(i); };
        // A null ready means the join found no order, so txtReady stays null instead of reading as
        // in repair.
        const bool hasOrder = !v(13).isNull();
        list.rows.push_back(
            {v(0), v(1), v(2), v(3), v(4), closedText(v(5).toBool()), v(5).toBool(), v(7), v(8), v(9), v(10),
             v(11), v(12), hasOrder ? QVariant(readyText(v(13).toBool(), v(17).toBool(), v(18))) : QVariant(),
             v(14), v(15), v(16), v(6)});
    }
    return list;
}

QString closedText(bool closed)
{
    // The first letter of the active text is the Latin capital A, as it always was.
    return closed ? QStringLiteral("Неактивен") : QStringLiteral("Aктивен");
}

QString readyText(bool ready, bool payed, const QVariant &payDate)
{
    QString text = ready ? QStringLiteral("Приключен ремонт") : QStringLiteral("В процес на ремонт");
    if (payed) {
        text += QStringLiteral(" - издаден на клиента на ");
        const QDate d = payDate.toDate();
        // The date is appended only for a paid order with a non-null, valid payDate; otherwise the
        // text ends right after the issued phrase.
        if (!payDate.isNull() && d.isValid())
            text += dateText(d);
    }
    return text;
}

QString numberNeededText()
{
    return QStringLiteral("Въведете номера, който търсите");
}

QString inactiveText()
{
    return QStringLiteral("Не можете да продължавате срока на протокол, който е неактивен");
}

Extension extendProtocol(const Session &session, qint64 id)
{
    // The right is checked before any database work.
    requireRight(session, Right::Protocols);
    data::Database &db = *session.db;
    Extension e;
    data::inTransaction(db, [&] {
        // The result is reset each time the body runs, so it only reflects the current run.
        e = Extension{};
        // The close comes first and only from active: the second of two
        // computers extending at once waits here and then finds it closed.
        if (db.execute(QStringLiteral("update protokol_ka set closed = ? where id = ? and closed = ?"),
                       {true, id, false}) == 0) {
            // Zero updated rows means either no such id (Missing) or a protocol already closed
            // (Inactive).
            e.result = db.scalar(QStringLiteral("select id from protokol_ka where id = ?"), {id}).isNull()
                           ? Extension::Missing
                           : Extension::Inactive;
            return;
        }
        // Because of the left join, a missing order yields empty strings for the device and client
        // fields.
        const QVariantList p = db.firstRow(
            QStringLiteral("select p.idPor, p.DateEnd, p.TimeEnd, p.TaxAdmin, o.Marka, o.Model, o.Serial, "
                           "o.Fiscal, o.clientNames, o.clientAdres from protokol_ka p "
                           "left join porychka o on o.idPor = p.idPor where p.id = ?"),
            {id});
        e.idPor = p.value(0).toLongLong();
        e.oldEnd = p.value(1).toDate();
        e.timeEnd = p.value(2).toTime();
        e.taxAdmin = p.value(3).toString();
        e.brand = p.value(4).toString();
        e.model = p.value(5).toString();
        e.serial = p.value(6).toString();
        e.fiscal = p.value(7).toString();
        e.clientName = p.value(8).toString();
        e.clientAddress = p.value(9).toString();
        // For example, a protocol ending on the 10th gets a successor ending on the 11th, at the
        // same end time.
        e.newEnd = e.oldEnd.addDays(1);
        // The number is taken inside the same transaction as the insert.
        e.number = db.nextNumber(QStringLiteral("protokol_ka"), QStringLiteral("ProtNo"));
        // The successor copies the order, end time and tax admin and starts active; the old row
        // stays closed.
        db.insert(QStringLiteral("protokol_ka"), {
                                                     {QStringLiteral("idPor"), e.idPor},
                                                     {QStringLiteral("DateEnd"), e.newEnd},
                                                     {QStringLiteral("TimeEnd"), e.timeEnd},
                                                     {QStringLiteral("ProtNo"), e.number},
                                                     {QStringLiteral("TaxAdmin"), e.taxAdmin},
                                                     {QStringLiteral("closed"), false},
                                                 });
        e.result = Extension::Extended;
    });
    return e;
}

} // namespace morlenta::field
