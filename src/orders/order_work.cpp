/*
 * Reads and rewrites the work lines (Jobs_In_Por) and part lines (PartsInPor) of one repair order,
 * and writes the order's money columns back to porychka. Each writing function first checks the
 * session's rights and then runs its steps inside data::inTransaction, so a repricing or a removal
 * lands whole or not at all. Prices and technician shares come from workPrice, technicianShare,
 * fixedShare and partPrice; this code picks their inputs, walks the lines in id order and sums
 * what was stored. Callers change the lines, then take lineSums or the returned sums before
 * writing the totals with writeOrderMoney.
 */
#include "orders/order_work.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QSqlQuery>

namespace morlenta::orders {

using data::Database;

// Only clerks with Active true and worker 0 are listed, and ordering by id keeps the list the same
// between openings.
QList<OrderTechnician> orderTechnicians(Database &db)
{
    QList<OrderTechnician> list;
    QSqlQuery q = db.exec(
        QStringLiteral("select id, Name, Percent from clerks where Active = ? and worker = 0 order by id"),
        {true});
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return list;
}

QList<WorkLine> workLines(Database &db, qint64 idPor)
{
    QList<WorkLine> list;
    for (const QVariantList &v : db.rows(
             QStringLiteral("select id, idOp, Trud, Pr1, Pr2 from Jobs_In_Por where idPor = ? order by id"),
             {idPor}))
        list.append({v[0].toLongLong(), v[1].toInt(), v[2].toString(), v[3].toDouble(), v[4].toDouble()});
    return list;
}

// The left join keeps a line whose part row is gone; that line's name and number then read as
// empty strings.
QList<PartLine> partLines(Database &db, qint64 idPor)
{
    QList<PartLine> list;
    QSqlQuery q = db.exec(QStringLiteral("select pp.id, pp.idPart, p.Part, p.PartNo, pp.amnt, pp.priceLV "
                                         "from PartsInPor pp left join parts p on p.id = pp.idPart "
                                         "where pp.idPor = ? order by pp.id"),
                          {idPor});
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toInt(), q.value(5).toDouble()});
    return list;
}

// A deleted catalogue row gives nullopt rather than zero prices, so callers can tell a missing
// operation from a free one.
std::optional<OperationPrices> operationPrices(Database &db, int idOp)
{
    const QVariantList v = db.firstRow(
        QStringLiteral(
            "select clientPrice, warrantyPrice, workerPrice, fromGarant from Operations where id = ?"),
        {idOp});
    if (v.isEmpty())
        return std::nullopt;
    return OperationPrices{v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
}

QString workLineText(const QString &code, const QString &name)
{
    return code.isEmpty() ? name : QStringLiteral("код: ") + code + QStringLiteral(" - ") + name;
}

QString missingOperationsText()
{
    return QStringLiteral(
        "Има неоткрити операции в таблицата за работни операции!\nПрограмата ще изтрие всички "
        "въведени операции и трябва \nда въведете изцяло наново труда в тази поръчка!");
}

// The first flag is read in the same transaction as the insert. It is true only when the order had
// no work line yet, which is what pay mode 3 needs.
WorkLine addWorkLine(const Session &session, qint64 idPor, const OperationChoice &op, Basis basis,
                     const PayRule &rule, int percent)
{
    requireRight(session, Right::CompleteOrder);
    Database &db = *session.db;
    WorkLine line;
    data::inTransaction(db, [&] {
        const bool first =
            db.scalar(QStringLiteral("select id from Jobs_In_Por where idPor = ? order by id"), {idPor})
                .isNull();
        line.idOp = op.id;
        line.trud = workLineText(op.code, op.name);
        line.pr1 = workPrice(basis, op.prices);
        line.pr2 = technicianShare(rule, basis, &op.prices, line.pr1, percent, first);
        line.id = db.insert(QStringLiteral("Jobs_In_Por"), {{QStringLiteral("idPor"), idPor},
                                                            {QStringLiteral("idOp"), op.id},
                                                            {QStringLiteral("Trud"), line.trud},
                                                            {QStringLiteral("Pr1"), line.pr1},
                                                            {QStringLiteral("Pr2"), line.pr2}});
    });
    return line;
}

// The delete also matches idPor, so a line id from another order removes nothing. Only pay mode 3
// goes further: the remaining line with the lowest id takes the fixed share, so removing the first
// line moves that share onto the next one.
void removeWorkLine(const Session &session, qint64 idPor, qint64 lineId, Basis basis, const PayRule &rule)
{
    requireRight(session, Right::CompleteOrder);
    Database &db = *session.db;
    data::inTransaction(db, [&] {
        db.execute(QStringLiteral("delete from Jobs_In_Por where id = ? and idPor = ?"), {lineId, idPor});
        if (rule.mode != 3)
            return;
        const QVariant first =
            db.scalar(QStringLiteral("select id from Jobs_In_Por where idPor = ? order by id"), {idPor});
        if (!first.isNull())
            db.execute(QStringLiteral("update Jobs_In_Por set Pr2 = ? where id = ?"),
                       {fixedShare(rule, basis), first});
    });
}

LineSums lineSums(Database &db, qint64 idPor)
{
    LineSums s;
    s.trudClient =
        db.scalar(QStringLiteral("select sum(Pr1) from Jobs_In_Por where idPor = ?"), {idPor}).toDouble();
    s.trudClerk =
        db.scalar(QStringLiteral("select sum(Pr2) from Jobs_In_Por where idPor = ?"), {idPor}).toDouble();
    s.parts = db.scalar(QStringLiteral("select sum(amnt * priceLV) from PartsInPor where idPor = ?"), {idPor})
                  .toDouble();
    return s;
}

namespace {

struct PartRow {
    qint64 line;
    PartPrices prices;
};

// For a part deleted from the catalogue, the left join yields nulls, which are read here as price
// 0 and currency 0.
QList<PartRow> partPrices(Database &db, qint64 idPor)
{
    QList<PartRow> rows;
    for (const QVariantList &v :
         db.rows(QStringLiteral("select pp.id, p.inPrice, p.ipVal, p.outPrice, p.opVal from PartsInPor pp "
                                "left join parts p on p.id = pp.idPart where pp.idPor = ? order by pp.id"),
                 {idPor}))
        rows.append(
            PartRow{v[0].toLongLong(), {v[1].toDouble(), v[2].toInt(), v[3].toDouble(), v[4].toInt()}});
    return rows;
}

void removeAllWork(Database &db, qint64 idPor)
{
    db.execute(QStringLiteral("delete from Jobs_In_Por where idPor = ?"), {idPor});
}

} // namespace

// Stops at the first part whose price in this basis needs the day's rates; an order without parts
// needs none.
bool repriceNeedsRates(Database &db, qint64 idPor, Basis basis)
{
    const int own = finance::ownCurrency(db, QDate::currentDate());
    for (const PartRow &r : partPrices(db, idPor))
        if (partPriceNeedsRates(basis, r.prices, own))
            return true;
    return false;
}

// Work lines are walked in id order, so only the first gets first = true. Under Basis::Own a
// missing operation only zeroes that line. Under any other basis it marks the order; all work
// lines are then deleted in the same transaction and the labour sums reset, and the caller is
// expected to show missingOperationsText.
LineSums repriceLines(const Session &session, qint64 idPor, Basis basis, const PayRule &rule, int percent,
                      const CurrencyRates &rates)
{
    requireAnyRight(session, {Right::OrderPartsAndWork, Right::CompleteOrder});
    Database &db = *session.db;
    LineSums s;
    data::inTransaction(db, [&] {
        // Cleared at the start of the lambda, so the sums hold only what this run of the
        // transaction wrote.
        s = LineSums{};
        bool first = true;
        for (const WorkLine &w : workLines(db, idPor)) {
            const auto op = operationPrices(db, w.idOp);
            if (!op && basis != Basis::Own)
                s.missingOperation = true;
            const double pr1 = op ? workPrice(basis, *op) : 0;
            const double pr2 = technicianShare(rule, basis, op ? &*op : nullptr, pr1, percent, first);
            first = false;
            db.execute(QStringLiteral("update Jobs_In_Por set Pr1 = ?, Pr2 = ? where id = ?"),
                       {pr1, pr2, w.id});
            s.trudClient += pr1;
            s.trudClerk += pr2;
        }
        if (s.missingOperation) {
            removeAllWork(db, idPor);
            s.trudClient = s.trudClerk = 0;
        }
        // Priced today, in the own currency of today.
        CurrencyRates today = rates;
        today.own = finance::ownCurrency(db, QDate::currentDate());
        for (const PartRow &r : partPrices(db, idPor)) {
            const double price = partPrice(basis, r.prices, today);
            db.execute(QStringLiteral("update PartsInPor set priceLV = ? where id = ?"), {price, r.line});
        }
        // The parts total is read back from the table after the updates rather than added up in
        // the loop, so it multiplies each price by amnt.
        s.parts =
            db.scalar(QStringLiteral("select sum(amnt * priceLV) from PartsInPor where idPor = ?"), {idPor})
                .toDouble();
    });
    return s;
}

// Each share is the given percent of the operation's client price under Basis::Paid, of its
// fromGarant price under Basis::Giver, and 0 under any other basis, rounded by Money::rounded; for
// example 25.00 at 40 percent gives 10.00. A missing operation skips its line, and after the loop
// all work of the order is removed.
LineSums reshareLines(const Session &session, qint64 idPor, Basis basis, int percent)
{
    requireRight(session, Right::CompleteOrder);
    Database &db = *session.db;
    LineSums s;
    data::inTransaction(db, [&] {
        s = LineSums{};
        for (const WorkLine &w : workLines(db, idPor)) {
            const auto op = operationPrices(db, w.idOp);
            if (!op) {
                s.missingOperation = true;
                continue;
            }
            const double base = basis == Basis::Paid    ? op->clientPrice
                                : basis == Basis::Giver ? op->fromGarant
                                                        : 0;
            const double pr2 = Money::rounded(base * percent / 100.0);
            db.execute(QStringLiteral("update Jobs_In_Por set Pr2 = ? where id = ?"), {pr2, w.id});
            s.trudClerk += pr2;
        }
        if (s.missingOperation)
            removeAllWork(db, idPor);
        // The returned sums are read back from the table, so after a removal the labour sums come
        // out 0, not the shares added up in the loop.
        const LineSums now = lineSums(db, idPor);
        s.parts = now.parts;
        s.trudClient = now.trudClient;
        s.trudClerk = now.trudClerk;
    });
    return s;
}

// TypeWarr stores the basis as its integer value. WarName is cleared for Basis::Paid and
// Basis::Own, so a warrantor name is kept only under the other bases.
void writeOrderMoney(const Session &session, qint64 idPor, const OrderAmounts &a, Basis basis,
                     const QString &warName)
{
    requireAnyRight(session, {Right::OrderPartsAndWork, Right::CompleteOrder});
    Database &db = *session.db;
    db.execute(
        QStringLiteral("update porychka set taksa = ?, sumParts = ?, sumTrud = ?, sumAll = ?, TypeWarr = ?, "
                       "WarName = ? where idPor = ?"),
        {a.taksa, a.parts, a.trudClient, a.suma, int(basis),
         basis == Basis::Paid || basis == Basis::Own ? QString() : warName, idPor});
}

} // namespace morlenta::orders
