/*
 * Moves stock parts to active technicians and back, and builds the queries that list parts held by
 * technicians, parts in stock and part moves. Each change first checks the parts right and the
 * input. The database work then runs in one transaction, where a thrown Refusal rolls back every
 * step and ends up as a warning and an Outcome. Parts with a serial number move one piece per
 * PartsInClerks line, keeping the serial in notes. Parts without serials pile up on one
 * unserialled line per technician and article.
 */
#include "stock/clerk_holdings.h"

#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTime>

namespace morlenta::stock {

namespace {

// The declared length of PartsInClerks.notes, where a held piece keeps its serial.
constexpr int kSerialLength = 30;

// Thrown inside a transaction to roll it back; the message is shown after.
struct Refusal {
    ClerkHoldings::Result result;
    QString text;
    int limit = 0;
};

} // namespace

// A technician here is an active clerk whose worker kind is 0.
std::vector<Technician> loadTechnicians(data::Database &db)
{
    std::vector<Technician> out;
    QSqlQuery q = db.exec(
        QStringLiteral("select id, Name from clerks where Active = ? and worker = 0 order by id"), {true});
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

Statement holdingsStatement()
{
    return {QStringLiteral("select c.id, c.idPart, c.idClerk, t.Type, p.Part, p.PartNo, p.Opis, m.Marka, "
                           "p.barcode, c.amnt, c.notes, k.Name as clerk from PartsInClerks c "
                           "left join parts p on p.id = c.idPart left join typeparts t on t.id = p.TypeID "
                           "left join partMarka m on m.id = p.idMarka left join clerks k on k.id = c.idClerk "
                           "order by c.id"),
            {}};
}

Statement stockForHandOutStatement()
{
    return {QStringLiteral("select p.id, t.Type, p.Part, p.PartNo, p.Opis, p.amnt, p.barcode, m.Marka "
                           "from parts p left join typeparts t on t.id = p.TypeID "
                           "left join partMarka m on m.id = p.idMarka where p.amnt > 0 order by p.id"),
            {}};
}

// Accepts only plain decimal digits after trimming, at most nine of them. For example, "12" gives
// 12, while "-3", "1.5", "+4" and "" give no value. The nine-digit limit keeps the value within
// int; "0" passes here and is refused by the callers.
std::optional<int> parseCount(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty() || s.size() > 9)
        return std::nullopt;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return s.toInt();
}

std::optional<HoldingLine> holdingLine(data::Database &db, qint64 lineId)
{
    QSqlQuery q = db.exec(
        QStringLiteral("select id, idPart, idClerk, amnt, notes from PartsInClerks where id = ?"), {lineId});
    if (!q.next())
        return std::nullopt;
    // The serial is trimmed, so a blank notes field counts as no serial.
    return HoldingLine{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                       q.value(3).toInt(), q.value(4).toString().trimmed()};
}

QString ClerkHoldings::countText(int limit)
{
    // With a limit of 1, the wording drops the range. For example, a limit of 5 gives "от 1 до 5".
    return limit == 1 ? QStringLiteral("Броят може да бъде само 1!")
                      : QStringLiteral("Моля въведете брой от 1 до %1!").arg(limit);
}

QString ClerkHoldings::notInStockText()
{
    return QStringLiteral("Артикулът не е намерен в наличността!");
}

QString ClerkHoldings::lineGoneText()
{
    return QStringLiteral("Тази част вече не е при техника!");
}

QString ClerkHoldings::serialTooLongText()
{
    return QStringLiteral("Серийният номер е по-дълъг от %1 знака и частта не може да бъде дадена на техник!")
        .arg(kSerialLength);
}

QString ClerkHoldings::serialInStockText(const QString &serial)
{
    return QStringLiteral("Сериен номер %1 вече е в наличност!").arg(serial);
}

QString ClerkHoldings::noArticleText()
{
    return QStringLiteral("Артикулът не е намерен в номенклатурата!");
}

QString ClerkHoldings::noTechnicianText()
{
    return QStringLiteral("Техникът не е намерен или вече не е активен!");
}

// Every refusal warns the user before returning, but a missing right returns NotAllowed without
// any message.
ClerkHoldings::Outcome ClerkHoldings::refuse(Result result, const QString &text, int limit)
{
    session_.prompt->warning(text);
    Outcome o;
    o.result = result;
    o.countLimit = limit;
    return o;
}

ClerkHoldings::Outcome ClerkHoldings::handOut(qint64 idClerk, qint64 idPart, const QString &countText,
                                              const QString &serialText)
{
    if (!session_.hasRight(Right::PartsToTechnicians))
        return {Result::NotAllowed};
    data::Database &db = *session_.db;
    const QString serial = serialText.trimmed();
    // A serial longer than the notes column could not be stored on the technician's line, so it is
    // refused before anything is touched.
    if (serial.size() > kSerialLength)
        return refuse(Result::Refused, serialTooLongText());
    // A serial-numbered piece goes alone.
    const std::optional<int> count = serial.isEmpty() ? parseCount(countText) : std::optional<int>(1);
    // This first stock check happens outside the transaction. It sets the count limit shown to the
    // user, for example FixCount with a limit of 5 when "7" is asked and 5 are on hand. The real
    // taking below checks the stock again.
    const int onHand = inStock(db, idPart);
    if (onHand <= 0)
        return refuse(Result::NotInStock, notInStockText());
    if (!count || *count <= 0 || *count > onHand)
        return refuse(Result::FixCount, ClerkHoldings::countText(onHand), onHand);

    Outcome out;
    try {
        data::Transaction tx(db);
        // The technician is checked inside the transaction, so a clerk deactivated after the list
        // was shown is refused.
        if (db.scalar(QStringLiteral("select id from clerks where id = ? and Active = ? and worker = 0"),
                      {idClerk, true})
                .isNull())
            throw Refusal{Result::Refused, noTechnicianText()};
        SerialStock serials(db);
        if (!serial.isEmpty()) {
            if (!serials.takePiece(idPart, serial))
                throw Refusal{Result::NotInStock, notInStockText()};
            out.lineId = db.insert(QStringLiteral("PartsInClerks"), {{QStringLiteral("idPart"), idPart},
                                                                     {QStringLiteral("amnt"), 1},
                                                                     {QStringLiteral("notes"), serial},
                                                                     {QStringLiteral("idClerk"), idClerk}});
        } else {
            // A serial-numbered article leaves by its serials only.
            if (serials.hasSerials(idPart) || !takeFromStock(db, idPart, *count))
                throw Refusal{Result::NotInStock, notInStockText()};
            // Pieces without serials join the technician's line of the article.
            const QVariant line =
                db.scalar(QStringLiteral("select min(id) from PartsInClerks where idPart = ? and idClerk = ? "
                                         "and coalesce(trim(notes), '') = ''"),
                          {idPart, idClerk});
            if (!line.isNull()) {
                db.execute(
                    QStringLiteral("update PartsInClerks set amnt = coalesce(amnt, 0) + ? where id = ?"),
                    {*count, line});
                out.lineId = line.toLongLong();
            } else {
                out.lineId =
                    db.insert(QStringLiteral("PartsInClerks"), {{QStringLiteral("idPart"), idPart},
                                                                {QStringLiteral("amnt"), *count},
                                                                {QStringLiteral("notes"), QString()},
                                                                {QStringLiteral("idClerk"), idClerk}});
            }
        }
        // Tells the caller whether this hand-out used up the stock of the article.
        out.stockEmptied = inStock(db, idPart) <= 0;
        tx.commit();
    } catch (const Refusal &r) {
        return refuse(r.result, r.text, r.limit);
    }
    out.result = Result::Done;
    return out;
}

// Returns one serial-numbered piece: the serial goes back to the serial stock and the line is
// deleted, all in one transaction. It is reached directly, or from takeBack when a line has a
// serial.
ClerkHoldings::Outcome ClerkHoldings::takeBackSerial(qint64 lineId)
{
    if (!session_.hasRight(Right::PartsToTechnicians))
        return {Result::NotAllowed};
    data::Database &db = *session_.db;
    try {
        data::Transaction tx(db);
        const std::optional<HoldingLine> line = holdingLine(db, lineId);
        if (!line)
            throw Refusal{Result::NotInStock, lineGoneText()};
        if (line->serial.isEmpty())
            throw Refusal{Result::Refused, lineGoneText()};
        if (db.scalar(QStringLiteral("select id from parts where id = ?"), {line->idPart}).isNull())
            throw Refusal{Result::Refused, noArticleText()};
        if (!SerialStock(db).returnPiece(line->idPart, line->serial))
            throw Refusal{Result::Refused, serialInStockText(line->serial)};
        // A line holds one serial-numbered piece; an older file may say more.
        addToStock(db, line->idPart, line->amnt - 1);
        // Deleting anything other than exactly one row means the line was removed meanwhile, and
        // everything is rolled back.
        if (db.execute(QStringLiteral("delete from PartsInClerks where id = ?"), {lineId}) != 1)
            throw Refusal{Result::NotInStock, lineGoneText()};
        tx.commit();
    } catch (const Refusal &r) {
        return refuse(r.result, r.text, r.limit);
    }
    return {Result::Done};
}

ClerkHoldings::Outcome ClerkHoldings::takeBack(qint64 lineId, const QString &countText)
{
    if (!session_.hasRight(Right::PartsToTechnicians))
        return {Result::NotAllowed};
    data::Database &db = *session_.db;
    // This read outside the transaction only decides whether the line is serialled and checks the
    // count. The decrement below works on the stored amount.
    const std::optional<HoldingLine> before = holdingLine(db, lineId);
    if (!before)
        return refuse(Result::NotInStock, lineGoneText());
    if (!before->serial.isEmpty())
        return takeBackSerial(lineId);
    const std::optional<int> count = parseCount(countText);
    if (!count || *count <= 0 || *count > before->amnt)
        return refuse(Result::FixCount, ClerkHoldings::countText(before->amnt), before->amnt);

    Outcome out;
    try {
        data::Transaction tx(db);
        if (db.scalar(QStringLiteral("select id from parts where id = ?"), {before->idPart}).isNull())
            throw Refusal{Result::Refused, noArticleText()};
        // The line as it is now: the order window may have used pieces of it meanwhile.
        if (!db.decrementIfEnough(QStringLiteral("PartsInClerks"), QStringLiteral("amnt"),
                                  QStringLiteral("id"), lineId, *count)) {
            const std::optional<HoldingLine> now = holdingLine(db, lineId);
            if (!now || now->amnt <= 0)
                throw Refusal{Result::NotInStock, lineGoneText()};
            // The decrement failed, so the message depends on what is left now: nothing left means
            // the line is gone, otherwise the count limit becomes the current amount.
            throw Refusal{Result::FixCount, ClerkHoldings::countText(now->amnt), now->amnt};
        }
        addToStock(db, before->idPart, *count);
        // A line brought down to 0 is deleted, and out.lineId stays unset. For example, taking 3
        // of 3 deletes the line, while taking 2 of 3 leaves 1 and returns the line's id.
        if (db.execute(QStringLiteral("delete from PartsInClerks where id = ? and amnt <= 0"), {lineId}) == 0)
            out.lineId = lineId;
        tx.commit();
    } catch (const Refusal &r) {
        return refuse(r.result, r.text, r.limit);
    }
    out.result = Result::Done;
    return out;
}

MovesPeriod initialMovesPeriod(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // The period runs from the first of this month to today. On the first day of a month, it
    // starts from the first of the previous month instead, so the list is not almost empty.
    return {today.day() == 1 ? first.addMonths(-1) : first, today};
}

Statement partMovesStatement(const MovesPeriod &period)
{
    Statement s;
    s.sql =
        QStringLiteral("select m.id, m.data, p.Part, mk.Marka, t.Type, m.amnt, m.serial, m.idPor, "
                       "c.Name as clerk, m.chas from Part_Moves m left join parts p on p.id = m.idPart "
                       "left join partMarka mk on mk.id = p.idMarka left join typeparts t on t.id = p.TypeID "
                       "left join clerks c on c.id = m.idClerk");
    QStringList conditions;
    // `data` is a date-time: the whole last day is included.
    if (period.from.isValid()) {
        conditions << QStringLiteral("m.data >= ?");
        s.params << QDateTime(period.from, QTime(0, 0));
    }
    if (period.to.isValid()) {
        conditions << QStringLiteral("m.data < ?");
        // The upper bound is midnight after the last day, used with "<". For example, a period up
        // to the 10th keeps moves made on the 10th until 23:59.
        s.params << QDateTime(period.to.addDays(1), QTime(0, 0));
    }
    if (!conditions.isEmpty())
        s.sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    s.sql += QStringLiteral(" order by m.id");
    return s;
}

QString moveCondition(int amnt)
{
    // A negative amount is a part taken from the warehouse; zero or a positive amount counts as
    // returned.
    return amnt < 0 ? QStringLiteral("Изтеглена от склада") : QStringLiteral("Върната в склада");
}

} // namespace morlenta::stock
