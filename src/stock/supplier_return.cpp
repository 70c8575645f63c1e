/*
 * Returns articles to a supplier. `suppliersOfArticle` and `lastDeliveryPrice` read the delivery
 * log to find who supplied an article and at what price. `returnToSupplier` checks the right and
 * the count, needs both a price and a supplier, and then, in one transaction, converts the amount
 * into the day's currency. It takes the pieces from stock and posts either a cash entry or a
 * negative payment row. Only the final commit keeps the changes. It returns a message on refusal
 * and nothing on success.
 */
#include "stock/supplier_return.h"

#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "stock/suppliers.h"

#include <QSqlQuery>

namespace morlenta::stock {

namespace {

// Account rows keep the time to the second, as the till does.
QTime wholeSeconds(const QTime &t)
{
    // Drops the milliseconds.
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

QList<Supplier> suppliersOfArticle(data::Database &db, qint64 partId)
{
    QList<Supplier> out;
    // Only suppliers with at least one delivery-log row for the part are listed, in id order.
    QSqlQuery q = db.exec(QStringLiteral("select id, Name, Info, Garant from delivers where id in "
                                         "(select idDost from sprDost where partID = ?) order by id"),
                          {partId});
    while (q.next())
        out << Supplier{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toBool()};
    return out;
}

std::optional<LastPrice> lastDeliveryPrice(data::Database &db, qint64 partId, qint64 supplierId)
{
    // The newest delivery comes first, by date and then by id within a date.
    QSqlQuery q = db.exec(QStringLiteral("select Price, idVal from sprDost where partID = ? and idDost = ? "
                                         "order by Data desc, id desc"),
                          {partId, supplierId});
    if (!q.next())
        return std::nullopt;
    // A null currency id reads as 1, and any id outside 1..3 also becomes 1. For example, idVal 5
    // gives 1.
    const int c = q.value(1).isNull() ? 1 : q.value(1).toInt();
    return LastPrice{q.value(0).toDouble(), c >= 1 && c <= 3 ? c : 1};
}

QString noSupplierText()
{
    return QStringLiteral("Артикулът не е доставян от никой доставчик и не може да бъде върнат!");
}

std::optional<QString> returnToSupplier(const Session &session, const SupplierReturn &r)
{
    requireRight(session, Right::Deliveries);
    data::Database &db = *session.db;
    // A zero or negative count is refused before anything is read.
    if (r.count <= 0)
        return QStringLiteral("Грешно въведени данни - количеството трябва да е положително число!");
    const auto price = lastDeliveryPrice(db, r.partId, r.supplierId);
    const auto supplier = loadSupplier(db, r.supplierId);
    // No delivery by this supplier means no price, which gets the same message as an unknown
    // supplier.
    if (!price || !supplier)
        return noSupplierText();
    // Every write below happens inside this transaction, and the early return after a failed stock
    // take skips the commit.
    data::Transaction tx(db);
    // Back in the own currency of the day: a price in leva once the books are in
    // euro is converted at the fixed rate, and closed leva books refuse.
    const int own = finance::postingCurrency(db, r.when.date());
    // For example, 3 pieces at a last price of 10.00 give 30.00.
    double amount = r.count * price->price;
    int currency = price->currency;
    // Only leva into euro is converted; a price in any other currency is posted as it is.
    if (currency == CurLeva && own == CurEur) {
        amount = finance::convertFixed(amount, CurLeva, CurEur);
        currency = CurEur;
    }
    // Taken only while still there: another computer may have sold the pieces.
    const bool taken = r.serial.isEmpty() ? takeFromStock(db, r.partId, r.count)
                                          : r.count == 1 && SerialStock(db).takePiece(r.partId, r.serial);
    if (!taken)
        return QStringLiteral("Няма толкова бройки от артикула в наличност!");
    // The till entry's text names the supplier; the payment row records the supplier by id
    // instead.
    if (r.toTill) {
        finance::postCash(
            db, r.userId,
            {Money::fromAmount(amount), currency, QStringLiteral("Анулирана доставка от ") + supplier->name},
            r.when);
    } else {
        db.insert(QStringLiteral("payments"),
                  {{QStringLiteral("Data"), r.when.date()},
                   {QStringLiteral("Chas"), wholeSeconds(r.when.time())},
                   {QStringLiteral("Suma"), -Money::rounded(amount)},
                   {QStringLiteral("idVal"), currency},
                   {QStringLiteral("Notes"), QStringLiteral("Анулирана доставка")},
                   {QStringLiteral("idDost"), r.supplierId}});
    }
    // The commit is reached only after both the stock take and the posting.
    tx.commit();
    return std::nullopt;
}

} // namespace morlenta::stock
