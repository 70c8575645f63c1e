/*
 * Issues parts to a repair order and takes them back, moving them between the shop's stock, a
 * technician's holdings and the order. Each posting runs in one transaction that writes a
 * Part_Moves line, the order's PartsInPor line, any replaceSN serial swap and the order's sumParts
 * and sumAll together. addToOrderSums refuses the whole posting once the order is completed. The
 * price and any day's rates are settled before the transaction opens, so no dialog waits inside
 * it. The remaining functions build the stock-list queries and the look-ups the parts panel uses
 * before it calls issuePart.
 */
#include "orders/order_parts.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/transaction.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "orders/order_money.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"

#include <QSqlQuery>

#include <stdexcept>

namespace morlenta::orders {

namespace {

// Thrown inside the posting when the stock refuses it: the transaction rolls back.
struct NotInStock {};

struct PartRow {
    PartPrices prices;
    // Starts with ";  " alone when the part has no type row, since the type comes from a left
    // join.
    QString replacementText; // type + ";  " + designation, as replaceSN.part holds it
};

std::optional<PartRow> loadPart(data::Database &db, qint64 idPart)
{
    // Reads both prices with their currency ids, plus the part's text for serial-replacement
    // records; nothing when the part id is unknown.
    const QVariantList v =
        db.firstRow(QStringLiteral("select p.inPrice, p.ipVal, p.outPrice, p.opVal, p.Part, t.Type "
                                   "from parts p left join typeparts t on t.id = p.TypeID where p.id = ?"),
                    {idPart});
    if (v.isEmpty())
        return std::nullopt;
    PartRow r;
    r.prices.inPrice = v[0].toDouble();
    r.prices.ipVal = v[1].toInt();
    r.prices.outPrice = v[2].toDouble();
    r.prices.opVal = v[3].toInt();
    r.replacementText = v[5].toString() + QStringLiteral(";  ") + v[4].toString();
    return r;
}

struct LineRow {
    qint64 id = 0;
    int amnt = 0;
    double priceLV = 0;
};

std::optional<LineRow> existingLine(data::Database &db, qint64 idPor, qint64 idPart)
{
    // Takes the lowest-id line of this part on the order; its priceLV fixes the price of every
    // later addition.
    const QVariantList v = db.firstRow(
        QStringLiteral("select id, amnt, priceLV from PartsInPor where idPor = ? and idPart = ? order by id"),
        {idPor, idPart});
    if (v.isEmpty())
        return std::nullopt;
    return LineRow{v[0].toLongLong(), v[1].toInt(), v[2].toDouble()};
}

// The rates of the day whenever a price in a foreign currency is to be
// converted, in leva-only mode as well: such a price cannot be guessed.
std::optional<CurrencyRates> ratesForPrice(Session &session, const QDate &day)
{
    auto stored = finance::storedRates(*session.db, day);
    if (!stored) {
        // Asks the clerk through the session's enterRates callback and reads the rates again.
        // Gives nothing when there is no callback, the clerk declines, or still no rates are
        // stored.
        if (!session.enterRates || !session.enterRates(day))
            return std::nullopt;
        stored = finance::storedRates(*session.db, day);
        if (!stored)
            return std::nullopt;
    }
    return CurrencyRates{stored->usd, stored->eur, finance::ownCurrency(*session.db, day)};
}

void addMove(data::Database &db, int clerkId, qint64 idPart, int amnt, const QString &serial, qint64 idPor,
             const QDateTime &when)
{
    // amnt is negative for an issue and positive for a take-back. data keeps the day at midnight
    // and chas keeps the same day with the time cut to whole seconds.
    db.insert(QStringLiteral("Part_Moves"),
              {{QStringLiteral("idPart"), idPart},
               {QStringLiteral("idClerk"), clerkId},
               {QStringLiteral("amnt"), amnt},
               // The log's column holds 25 characters; the whole number stays in replaceSN.
               {QStringLiteral("serial"),
                serial.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(serial.left(25))},
               {QStringLiteral("data"), QDateTime(when.date(), QTime(0, 0))},
               {QStringLiteral("chas"), QDateTime(when.date(), QTime(when.time().hour(), when.time().minute(),
                                                                     when.time().second()))},
               {QStringLiteral("idPor"), idPor}});
}

// Adds `delta` to the order's parts and total; returns both as stored now.
// Parts come and go only until the order is completed: an issue or take-back
// from another computer after the completion is refused whole.
std::pair<double, double> addToOrderSums(data::Database &db, qint64 idPor, double delta)
{
    // The update touches only an order that is not ready. Zero rows on an existing order means it
    // was completed meanwhile, so StateChanged is thrown and the whole posting stays unwritten. An
    // order that does not exist falls through and yields {0, 0}.
    if (db.execute(QStringLiteral("update porychka set sumParts = coalesce(sumParts, 0) + ?, "
                                  "sumAll = coalesce(sumAll, 0) + ? where idPor = ? and "
                                  "(ready = ? or ready is null)"),
                   {delta, delta, idPor, false}) == 0 &&
        !db.scalar(QStringLiteral("select idPor from porychka where idPor = ?"), {idPor}).isNull())
        throw StateChanged(QStringLiteral("Поръчка  №%1 вече е отчетена!").arg(idPor));
    const QVariantList v =
        db.firstRow(QStringLiteral("select sumParts, sumAll from porychka where idPor = ?"), {idPor});
    if (v.isEmpty())
        return {0, 0};
    return {Money::rounded(v[0].toDouble()), Money::rounded(v[1].toDouble())};
}

} // namespace

QString partNotInStockText()
{
    return QStringLiteral("Артикулът не е намерен в наличността!");
}

QString amountAboveStockText()
{
    return QStringLiteral("Не може да въведете по-голямо количество от наличното!");
}

IssueResult issuePart(Session &session, qint64 idPor, const QString &orderSerial, const PartPick &pick,
                      const QDateTime &when)
{
    // The parts panel serves the parts command and the completion.
    requireAnyRight(session, {Right::OrderPartsAndWork, Right::CompleteOrder});
    data::Database &db = *session.db;
    IssueResult result;
    // Bad input is a caller error and throws, unlike a stock refusal, which returns a result with
    // its refusal text.
    if (pick.amount <= 0)
        throw std::invalid_argument("issuePart: the amount must be above 0");
    if (!pick.serial.isEmpty() && pick.amount != 1)
        throw std::invalid_argument("issuePart: a serial-numbered piece goes one at a time");

    const std::optional<PartRow> part = loadPart(db, pick.idPart);
    // Sets the refusal text, warns the clerk and returns the result as it stands.
    auto refuse = [&] {
        result.refusal = partNotInStockText();
        session.prompt->warning(result.refusal);
        return result;
    };
    if (!part)
        return refuse();

    // The price and the rates come first: nothing may wait for the clerk inside the transaction.
    if (const auto line = existingLine(db, idPor, pick.idPart)) {
        // A part already on the order keeps its stored price, so one line never mixes prices.
        result.price = line->priceLV;
    } else {
        CurrencyRates rates;
        // When no day's rates are needed, usd and eur stay 0 and are never used: the price is in
        // the own currency (rate 1) or in leva under the euro (fixed rate).
        rates.own = finance::ownCurrency(db, when.date());
        if (partPriceNeedsRates(Basis::Paid, part->prices, rates.own)) {
            const auto dayRates = ratesForPrice(session, when.date());
            if (!dayRates)
                return result; // the clerk gave up: nothing written
            rates = *dayRates;
        }
        result.price = partPrice(Basis::Paid, part->prices, rates);
    }
    // Example: 3 pieces at 12.35 give a delta of 37.05.
    result.delta = Money::rounded(pick.amount * result.price);

    try {
        data::Transaction tx(db);
        // The technician's row as it is now: another computer may have used it.
        QString holdingSerial;
        if (pick.source == FromTechnician) {
            QSqlQuery q =
                db.exec(QStringLiteral("select idPart, amnt, notes from PartsInClerks where id = ?"),
                        {pick.clerkStockRow});
            // The row must still hold this part in at least the picked amount; otherwise the stock
            // refusal rolls everything back.
            if (!q.next() || q.value(0).toLongLong() != pick.idPart || q.value(1).toInt() < pick.amount)
                throw NotInStock{};
            // The technician's notes hold the serial of a serial-numbered piece in their hands.
            holdingSerial = q.value(2).toString().trimmed();
        }
        // From a technician, the serial comes from their row, not from the pick.
        const QString serial = pick.source == FromTechnician ? holdingSerial : pick.serial;

        addMove(db, session.clerkId, pick.idPart, -pick.amount, serial, idPor, when);

        if (!serial.isEmpty()) {
            // Records the swap: the order's serial as oldSN, the issued piece as newSN.
            db.insert(QStringLiteral("replaceSN"), {{QStringLiteral("idPor"), idPor},
                                                    {QStringLiteral("oldSN"), orderSerial},
                                                    {QStringLiteral("newSN"), serial},
                                                    {QStringLiteral("part"), part->replacementText}});
            result.serialReplaced = true;
        }

        // Read again inside the write: another computer may have added the line meanwhile.
        if (const auto line = existingLine(db, idPor, pick.idPart)) {
            // An existing line grows by the amount at its first price. A new line is stored with
            // the price worked out above.
            db.execute(QStringLiteral("update PartsInPor set amnt = coalesce(amnt, 0) + ? where id = ?"),
                       {pick.amount, line->id});
        } else {
            db.insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), idPor},
                                                     {QStringLiteral("idPart"), pick.idPart},
                                                     {QStringLiteral("priceLV"), result.price},
                                                     {QStringLiteral("amnt"), pick.amount},
                                                     {QStringLiteral("closed"), false}});
        }

        const auto [sumParts, sumAll] = addToOrderSums(db, idPor, result.delta);
        result.sumParts = sumParts;
        result.sumAll = sumAll;

        if (pick.source == FromTechnician) {
            // Takes the amount off only when the row still holds enough. A row left at zero or
            // below is then deleted.
            if (!db.decrementIfEnough(QStringLiteral("PartsInClerks"), QStringLiteral("amnt"),
                                      QStringLiteral("id"), pick.clerkStockRow, pick.amount))
                throw NotInStock{};
            db.execute(QStringLiteral("delete from PartsInClerks where id = ? and amnt <= 0"),
                       {pick.clerkStockRow});
        } else if (!pick.serial.isEmpty()) {
            // A serial-numbered piece leaves the shop's stock by its own serial.
            if (!stock::SerialStock(db).takePiece(pick.idPart, pick.serial))
                throw NotInStock{};
        } else if (stock::SerialStock(db).hasSerials(pick.idPart) ||
                   !stock::takeFromStock(db, pick.idPart, pick.amount)) {
            // A serial-numbered article leaves by its serial only.
            throw NotInStock{};
        }
        tx.commit();
    } catch (const NotInStock &) {
        // Clears sums, delta and serialReplaced, so a refused posting reports nothing that was
        // rolled back.
        result = IssueResult{};
        return refuse();
    }
    result.ok = true;
    return result;
}

TakeBackResult takeBackPart(Session &session, qint64 idPor, qint64 lineId, const QString &orderSerial,
                            const QDateTime &when)
{
    requireAnyRight(session, {Right::OrderPartsAndWork, Right::CompleteOrder});
    data::Database &db = *session.db;
    TakeBackResult result;
    // The whole take-back runs in one transaction. When the line is already gone it ends with done
    // left false.
    data::Transaction tx(db);
    QSqlQuery q =
        db.exec(QStringLiteral("select idPart, amnt, priceLV from PartsInPor where id = ? and idPor = ?"),
                {lineId, idPor});
    if (!q.next()) {
        tx.commit(); // nothing written: another computer took it back already
        return result;
    }
    const qint64 idPart = q.value(0).toLongLong();
    const int amnt = q.value(1).toInt();
    const double priceLV = q.value(2).toDouble();
    q.finish();
    // The line leaves the order once: a second computer taking back the same
    // line waits here, finds it gone and writes nothing.
    if (db.execute(QStringLiteral("delete from PartsInPor where id = ? and idPor = ?"), {lineId, idPor}) == 0)
        return result; // rolled back
    // Only the replacements of this very part go back: the order may hold
    // serial-numbered pieces of other parts too. The issue movements name the
    // serials this part brought to this order, whatever the order's serial
    // became since; lines without movements (older files) are matched by the
    // order's serial and the part's text.
    if (const auto part = loadPart(db, idPart); part && amnt > 0) {
        const bool moved =
            !db.scalar(QStringLiteral("select id from Part_Moves where idPor = ? and idPart = ? "
                                      "and amnt < 0"),
                       {idPor, idPart})
                 .isNull();
        // Movements store at most 25 characters of a serial, so newSN is cut the same way to match
        // them.
        QSqlQuery r =
            moved
                ? db.exec(
                      QStringLiteral("select r.id, r.newSN from replaceSN r where r.idPor = ? and exists "
                                     "(select 1 from Part_Moves m where m.idPor = r.idPor and m.idPart = ? "
                                     "and m.amnt < 0 and m.serial = substr(r.newSN, 1, 25)) order by r.id"),
                      {idPor, idPart})
                : db.exec(QStringLiteral("select id, newSN from replaceSN where idPor = ? and oldSN = ? and "
                                         "part = ? order by id"),
                          {idPor, orderSerial, part->replacementText});
        QList<std::pair<qint64, QString>> replacements;
        // At most amnt serials go back. Example: 2 pieces and 3 matching rows return the two with
        // the lowest ids.
        while (r.next() && replacements.size() < amnt)
            replacements.append({r.value(0).toLongLong(), r.value(1).toString()});
        stock::SerialStock serials(db);
        for (const auto &[id, sn] : replacements) {
            serials.add(idPart, sn); // a number in stock already stays once
            db.execute(QStringLiteral("delete from replaceSN where id = ?"), {id});
        }
    }
    // The stock movement carries no serial; the serials went back through SerialStock above.
    stock::addToStock(db, idPart, amnt);
    addMove(db, session.clerkId, idPart, amnt, QString(), idPor, when);
    // The refund uses the line's stored price, so the order's sums drop by exactly what the issue
    // added. addToOrderSums refuses it once the order is completed.
    result.delta = Money::rounded(amnt * priceLV);
    const auto [sumParts, sumAll] = addToOrderSums(db, idPor, -result.delta);
    result.sumParts = sumParts;
    result.sumAll = sumAll;
    tx.commit();
    result.done = true;
    return result;
}

stock::Statement shopStockStatement(const data::Database &db, const QString &partText,
                                    const QString &numberText)
{
    stock::Statement s;
    // Lists only parts with a quantity above zero. Each non-blank filter adds a LIKE condition on
    // the part's name or number, trimmed first.
    s.sql =
        QStringLiteral("select p.*, t.Type, m.Marka from parts p left join typeparts t on t.id = p.TypeID "
                       "left join partMarka m on m.id = p.idMarka where p.amnt > 0");
    if (const QString t = partText.trimmed(); !t.isEmpty()) {
        s.sql += QStringLiteral(" and ") + db.likeCondition(QStringLiteral("p.Part"));
        s.params << data::likePattern(t);
    }
    if (const QString t = numberText.trimmed(); !t.isEmpty()) {
        s.sql += QStringLiteral(" and ") + db.likeCondition(QStringLiteral("p.PartNo"));
        s.params << data::likePattern(t);
    }
    s.sql += QStringLiteral(" order by p.id");
    return s;
}

stock::Statement technicianStockStatement(qint64 idClerk)
{
    // Every row of PartsInClerks for the technician, with the part, type, brand and technician
    // name joined. c.id is the row that issuePart's clerkStockRow refers to.
    return {QStringLiteral("select c.id, c.idPart, k.Name as technician, t.Type, p.Part, p.PartNo, p.Opis, "
                           "c.notes, c.amnt, m.Marka, p.barcode from PartsInClerks c "
                           "join parts p on p.id = c.idPart left join typeparts t on t.id = p.TypeID "
                           "left join partMarka m on m.id = p.idMarka left join clerks k on k.id = c.idClerk "
                           "where c.idClerk = ? order by c.id"),
            {idClerk}};
}

std::optional<qint64> technicianByName(data::Database &db, const QString &name)
{
    // When names repeat, the lowest id wins.
    const QVariant id = db.scalar(QStringLiteral("select id from clerks where Name = ? order by id"), {name});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

bool holdsParts(data::Database &db, qint64 idClerk)
{
    return !db.scalar(QStringLiteral("select id from PartsInClerks where idClerk = ?"), {idClerk}).isNull();
}

QString latestReplacementSerial(data::Database &db, qint64 idPor)
{
    // The newest replacement by id; an empty string when the order has none.
    return db.scalar(QStringLiteral("select newSN from replaceSN where idPor = ? order by id desc"), {idPor})
        .toString();
}

bool stillInStock(data::Database &db, const PartPick &pick)
{
    // Checked outside any transaction, so issuePart checks again inside its own. A serial pick
    // passes only when that serial is in stock under the same part.
    if (stock::inStock(db, pick.idPart) < pick.amount)
        return false;
    if (pick.serial.isEmpty())
        return true;
    const auto piece = stock::SerialStock(db).find(pick.serial);
    return piece && piece->idPart == pick.idPart;
}

} // namespace morlenta::orders
