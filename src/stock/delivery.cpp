/*
 * Assembles, checks and closes a supplier delivery. newDeliveryLine proposes a line's prices from
 * the catalogue and the supplier's last price, applyMarkup, applySupplierDiscount and
 * changeSellingCurrency reshape them, and checkLine and checkNewSerial validate what the clerk
 * typed. closeDelivery then works inside one transaction: it raises each article's stock at a
 * weighted average purchase price, writes the sprDost log, registers the serials, and writes
 * payment rows per currency, posting to the till as well when the delivery is paid at once.
 * Currencies are ints kept to 1..3, and conversions go through leva with the day's rates. Every
 * refusal returns before tx.commit().
 */
#include "stock/delivery.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "sales/discounts.h"
#include "stock/posted_currency.h"
#include "stock/serial_stock.h"
#include "stock/suppliers.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morlenta::stock {

namespace {

// Account rows keep the time to the second, as the till does.
QTime wholeSeconds(const QTime &t)
{
    // Rebuilding from hour, minute and second drops the milliseconds: 10:15:30.742 becomes
    // 10:15:30.
    return QTime(t.hour(), t.minute(), t.second());
}

int currencyOf(const QVariant &v)
{
    // A null or out-of-range currency code counts as 1: 0 or 5 give 1, while 3 stays 3.
    const int c = v.isNull() ? 1 : v.toInt();
    return c >= 1 && c <= 3 ? c : 1;
}

// Leva of an amount, or nothing when its currency has no rate.
std::optional<double> inLeva(double amount, int currency, const finance::DayRates &rates)
{
    // Currency 1 or below is already leva and needs no rate; for others, 10 at a rate of 2 gives
    // 20.
    if (currency <= 1)
        return amount;
    const double rate = rates.rate(currency);
    // The negated test also turns down a NaN rate, not only zero or negative ones.
    if (!(rate > 0))
        return std::nullopt;
    return amount * rate;
}

bool positive(double v)
{
    // Zero, negatives, NaN and infinities all fail.
    return std::isfinite(v) && v > 0;
}

LineCheck refuse(LineField field, const char *text)
{
    return {field, QString::fromUtf8(text)};
}

} // namespace

QString deliveryCaption(const QString &supplierName, const QDate &day)
{
    return QStringLiteral("Доставка от ") + supplierName + QStringLiteral(" на ") + dateText(day);
}

NewLine newDeliveryLine(data::Database &db, qint64 partId, qint64 supplierId, bool currencies,
                        const QDate &today)
{
    // Prices are proposed in the own currency of today: the catalogue's are
    // (converted at the changeover), and a last price in leva from before it is
    // converted at the fixed rate.
    const int own = finance::ownCurrency(db, today);
    NewLine out;
    DeliveryLine &l = out.line;
    l.partId = partId;
    QSqlQuery a = db.exec(QStringLiteral("select p.Part, t.Type, m.Marka, p.barcode, p.Opis, p.outPrice, "
                                         "p.salePrice, p.opVal, p.idMarka, p.TypeID from parts p "
                                         "left join typeparts t on t.id = p.TypeID "
                                         "left join partMarka m on m.id = p.idMarka where p.id = ?"),
                          {partId});
    // An unknown article yields a line holding only partId, with zero prices and no discount.
    if (!a.next())
        return out;
    l.part = a.value(0).toString();
    l.type = a.value(1).toString();
    l.marka = a.value(2).toString();
    l.barcode = a.value(3).toString();
    l.opis = a.value(4).toString();
    l.idMarka = a.value(8).toLongLong();
    l.idType = a.value(9).toLongLong();
    out.discount = sales::deliveryDiscount(db, l.idMarka, l.idType).value_or(0);

    // The last price this supplier asked for the article.
    QSqlQuery last =
        db.exec(QStringLiteral("select Price, idVal from sprDost where partID = ? and idDost = ? "
                               "order by Data desc, id desc"),
                {partId, supplierId});
    // The query sorts by date, then id, descending, so the newest row for this supplier and
    // article wins. Without any row the price stays 0, in today's own currency.
    if (last.next()) {
        l.inPrice = last.value(0).toDouble();
        l.ipId = currencyOf(last.value(1));
        if (l.ipId == CurLeva && own == CurEur) {
            l.inPrice = finance::convertFixed(l.inPrice, CurLeva, CurEur);
            l.ipId = CurEur;
        }
    } else {
        l.ipId = own;
    }
    const double out_ = a.value(5).toDouble();
    // Only a non-null, nonzero catalogue order price is taken; otherwise the order price is 0 and
    // the selling currency follows the purchase currency.
    if (!a.value(5).isNull() && out_ != 0) {
        l.outPrice = out_;
        l.opId = postedCurrency(currencies ? currencyOf(a.value(7)) : own, own);
    } else {
        l.outPrice = 0;
        l.opId = l.ipId;
    }
    const double sale = a.value(6).toDouble();
    // A null or zero catalogue sale price leaves 0 for the clerk to fill in.
    l.salePrice = !a.value(6).isNull() && sale != 0 ? sale : 0;
    return out;
}

// Both selling prices go to leva, then are divided by the target rate. For example, 100 in
// currency 2 at rate 1.8 is 180 leva, which is 90 in currency 3 at rate 2. Everything is computed
// before anything is assigned, so missing rates leave the line unchanged.
static bool changeSellingCurrencyImpl(DeliveryLine &l, int currency, const finance::DayRates &rates)
{
    if (currency == l.opId)
        return true;
    const auto sale = inLeva(l.salePrice, l.opId, rates);
    const auto order = inLeva(l.outPrice, l.opId, rates);
    const double rate = currency <= 1 ? 1 : rates.rate(currency);
    if (!sale || !order || !(rate > 0))
        return false; // no rates: the prices stay as they are
    l.salePrice = Money::rounded(*sale / rate);
    l.outPrice = Money::rounded(*order / rate);
    l.opId = currency;
    return true;
}

void changeSellingCurrency(DeliveryLine &line, int currency, const finance::DayRates &rates)
{
    // The success flag is dropped; the line simply keeps its currency when rates are missing.
    changeSellingCurrencyImpl(line, currency, rates);
}

void applyMarkup(DeliveryLine &l, double percent, int shownCurrency, const finance::DayRates &rates)
{
    // A 0 or non-finite percent changes nothing.
    if (percent == 0 || !std::isfinite(percent))
        return;
    // Purchase 50 with 20 percent gives 60 for both selling prices. The selling currency is first
    // set to the purchase currency, so the price is correct before any conversion to
    // shownCurrency.
    l.salePrice = Money::rounded(l.inPrice * (1 + percent / 100));
    l.outPrice = l.salePrice;
    l.opId = l.ipId;
    changeSellingCurrencyImpl(l, shownCurrency, rates);
}

void applySupplierDiscount(DeliveryLine &l, double percent)
{
    if (percent == 0 || !std::isfinite(percent))
        return;
    // Sale 60 less 10 percent gives a purchase price of 54, and the purchase currency becomes the
    // selling one.
    l.ipId = l.opId;
    l.inPrice = Money::rounded(l.salePrice * (1 - percent / 100));
}

LineCheck checkLine(DeliveryLine &l, bool salePriceEditable, const finance::DayRates &rates)
{
    // The first failing check decides the returned field, so the order of the checks sets which
    // field the dialog marks.
    if (!salePriceEditable)
        l.salePrice = l.outPrice;
    if (!positive(l.inPrice))
        return refuse(LineField::InPrice,
                      "Грешно въведени данни - доставната цена трябва да е положително число!");
    if (l.count <= 0)
        return refuse(LineField::Count,
                      "Грешно въведени данни - количеството трябва да е положително число!");
    // The serial count replaces the typed count only after count > 0 has passed: count 5 with 3
    // serials becomes 3.
    if (!l.serials.isEmpty() && l.serials.size() != l.count)
        l.count = int(l.serials.size());
    if (!positive(l.outPrice))
        return refuse(LineField::OutPrice,
                      "Грешно въведени данни - цената в поръчка трябва да е положително число!");
    if (!positive(l.salePrice))
        return refuse(LineField::SalePrice,
                      "Грешно въведени данни - продажната цена трябва да е положително число!");
    const auto in = inLeva(l.inPrice, l.ipId, rates);
    const auto order = inLeva(l.outPrice, l.opId, rates);
    const auto sale = inLeva(l.salePrice, l.opId, rates);
    // Without the day's rates only prices of one currency can be compared.
    const bool comparable = (in && order && sale) || l.ipId == l.opId;
    const double i = in ? *in : l.inPrice, o = order ? *order : l.outPrice, s = sale ? *sale : l.salePrice;
    // Both the order price and the sale price must be strictly above the purchase price, so
    // purchase 50 with order price 50 is refused. When rates are missing and the currencies
    // differ, this check is skipped.
    if (comparable && !(o > i && s > i))
        return refuse(LineField::InPrice, "Грешно въведени данни - доставната цена е по-голяма или равна на "
                                          "продажната или цената в поръчка!");
    return {};
}

QString serialRepeatedText()
{
    return QStringLiteral(
        "Невалиден сериен номер!\nвече е въведен в таблицата или не сте въвели нищо в полето!");
}

QString serialInStockText()
{
    return QStringLiteral("Такъв сериен номер вече съществува в базата данни!");
}

SerialRefusal checkNewSerial(data::Database &db, const QList<DeliveryLine> &lines, const QString &serial)
{
    // A blank serial, or one already on any line of this delivery, is refused before the database
    // is asked.
    const QString sn = serial.trimmed();
    if (sn.isEmpty())
        return SerialRefusal::EmptyOrRepeated;
    for (const DeliveryLine &l : lines)
        if (l.serials.contains(sn))
            return SerialRefusal::EmptyOrRepeated;
    if (SerialStock(db).find(sn))
        return SerialRefusal::InStock;
    return SerialRefusal::None;
}

std::array<double, 3> deliveryTotals(const QList<DeliveryLine> &lines)
{
    std::array<double, 3> t{0, 0, 0};
    // Out-of-range codes are clamped into 1 or 3, and the index is the currency minus 1. For
    // example, ipId 2 with count 3 at 4.5 adds 13.5 to t[1].
    for (const DeliveryLine &l : lines)
        t[size_t(std::clamp(l.ipId, 1, 3) - 1)] += l.count * l.inPrice;
    return t;
}

bool deliveryNeedsRates(data::Database &db, const QList<DeliveryLine> &lines)
{
    for (const DeliveryLine &l : lines) {
        QSqlQuery q = db.exec(QStringLiteral("select amnt, ipVal from parts where id = ?"), {l.partId});
        // Only an article with stock above 0 in a different purchase currency forces the
        // cross-currency average in closeDelivery. Articles that no longer exist are skipped.
        if (q.next() && q.value(0).toInt() > 0 && currencyOf(q.value(1)) != l.ipId)
            return true;
    }
    return false;
}

bool saveStockPrices(const Session &session, qint64 partId, double outPrice, double salePrice, int currency,
                     int amnt)
{
    // The right is checked before any input is looked at. The currency is clamped to 1..3 when
    // written.
    requireRight(session, Right::ChangePrices);
    data::Database &db = *session.db;
    if (!positive(outPrice) || !positive(salePrice) || amnt <= 0)
        return false;
    db.execute(
        QStringLiteral("update parts set outPrice = ?, salePrice = ?, opVal = ?, amnt = ? where id = ?"),
        {outPrice, salePrice, std::clamp(currency, 1, 3), amnt, partId});
    return true;
}

QString paidNowQuestion()
{
    return QStringLiteral("Веднага ли са платени сумите по доставката?\n\n"
                          "   Yes - сумите се отразяват директно в касата\n"
                          "   No  - сумите се записват като задължение към доставчика");
}

CloseResult closeDelivery(const Session &session, const DeliveryClose &c, const QList<DeliveryLine> &typed,
                          const finance::DayRates &rates, const std::function<void(int)> &progress)
{
    requireRight(session, Right::Deliveries);
    data::Database &db = *session.db;
    CloseResult r;
    // An empty list is turned down before the transaction is opened.
    if (typed.isEmpty()) {
        r.refusal = CloseRefusal::NoLines;
        return r;
    }
    data::Transaction tx(db);
    // The log, the prices and the money in the own currency of the day; a
    // delivery dated in closed leva books is refused before anything is written.
    if (c.day.isValid() && c.day < c.when.date())
        finance::postingCurrency(db, c.day);
    const int own = finance::postingCurrency(db, c.when.date());
    QList<DeliveryLine> lines = typed;
    // The lines are copied so the caller's list keeps the currencies as typed.
    for (DeliveryLine &l : lines) {
        l.ipId = postedCurrency(l.ipId, own);
        l.opId = postedCurrency(l.opId, own);
    }
    // The own currency of an amount, or nothing when its currency has no rate.
    const auto inOwn = [&](double amount, int currency) -> std::optional<double> {
        // A rate that is zero, negative or NaN yields nothing, and closeDelivery then refuses the
        // delivery.
        const double rate = ownCurrencyRate(rates, currency, own);
        if (!(rate > 0))
            return std::nullopt;
        return amount * rate;
    };
    // Read inside the write: another computer may have removed the supplier.
    const auto supplier = loadSupplier(db, c.supplierId);
    if (!supplier) {
        r.refusal = CloseRefusal::SupplierGone;
        r.message =
            QStringLiteral("Доставчикът вече не е в списъка на доставчиците!\nДоставката не е записана.");
        return r;
    }
    r.caption = deliveryCaption(supplier->name, c.day);
    int done = 0;
    for (const DeliveryLine &l : lines) {
        // Locks the article's row (on a server) before its quantity and price are read.
        db.execute(QStringLiteral("update parts set amnt = coalesce(amnt, 0) where id = ?"), {l.partId});
        QSqlQuery a =
            db.exec(QStringLiteral("select amnt, inPrice, ipVal from parts where id = ?"), {l.partId});
        if (!a.next())
            continue; // an article deleted meanwhile has no stock to raise
        const int amnt = a.value(0).toInt();
        const double oldPrice = a.value(1).toDouble();
        const int oldCurrency = postedCurrency(currencyOf(a.value(2)), own);
        // Stock below 0 (pieces taken out before they were received, kept by older
        // files) is covered by the received pieces first: the quantity keeps the
        // shortfall, and what is left on stock is of this delivery, at its price.
        int quantity = l.count + std::min(amnt, 0);
        double price = l.inPrice;
        // Same currency: 10 at 4.0 joining 30 at 2.0 gives 40 pieces at (40 + 60) / 40 = 2.5. With
        // different currencies, both amounts are averaged in the own currency, then divided by the
        // line's rate, so the result is in ipId.
        if (amnt > 0) {
            quantity = l.count + amnt;
            if (oldCurrency == l.ipId) {
                price = (l.count * l.inPrice + amnt * oldPrice) / quantity;
            } else {
                const auto oldOwn = inOwn(oldPrice, oldCurrency);
                const auto newOwn = inOwn(l.inPrice, l.ipId);
                const double rate = ownCurrencyRate(rates, l.ipId, own);
                // A missing rate for either the old or the new price returns before commit.
                if (!oldOwn || !newOwn || !(rate > 0)) {
                    r.refusal = CloseRefusal::RatesMissing;
                    r.message = QStringLiteral("Няма валутни курсове за %1!\nДоставката не е записана.")
                                    .arg(dateText(c.day));
                    return r;
                }
                price = (l.count * *newOwn + amnt * *oldOwn) / quantity / rate;
            }
        }
        // The article's purchase currency becomes the line's, and its selling prices are
        // overwritten by the line's.
        db.execute(QStringLiteral("update parts set amnt = ?, inPrice = ?, ipVal = ?, outPrice = ?, "
                                  "salePrice = ?, opVal = ? where id = ?"),
                   {quantity, Money::rounded(price), l.ipId, l.outPrice, l.salePrice, l.opId, l.partId});
        const QString insertLog =
            QStringLiteral("insert into sprDost (partID, Data, Price, idVal, amnt, serial, "
                           "idDost) values (?, ?, ?, ?, ?, ?, ?)");
        // A line without serials gives one log row with its count; a line with serials gives one
        // row of amount 1 per serial.
        if (l.serials.isEmpty()) {
            db.execute(insertLog, {l.partId, c.day, Money::rounded(l.inPrice), l.ipId, l.count, QString(),
                                   c.supplierId});
        } else {
            for (const QString &sn : l.serials)
                db.execute(insertLog,
                           {l.partId, c.day, Money::rounded(l.inPrice), l.ipId, 1, sn, c.supplierId});
        }
        // Only articles actually written are counted, so a skipped, deleted article does not
        // advance the progress.
        if (progress)
            progress(++done);
    }
    // Serials are registered after every stock row is written, and the first one that can't be
    // added aborts the whole close.
    SerialStock serials(db);
    for (const DeliveryLine &l : lines)
        for (const QString &sn : l.serials)
            if (!serials.add(l.partId, sn)) {
                // Received meanwhile on another computer.
                r.refusal = CloseRefusal::SerialInStock;
                r.message = serialInStockText() + QStringLiteral("\n") + sn;
                return r;
            }
    const auto totals = deliveryTotals(lines);
    const QString today = dateText(c.when.date());
    // A currency whose total is 0 gets no rows, and the amounts written are the rounded totals.
    for (int i = 0; i < 3; ++i) {
        if (totals[size_t(i)] == 0)
            continue;
        const int currency = i + 1;
        const double total = Money::rounded(totals[size_t(i)]);
        auto account = [&](double amount, const QString &notes) {
            db.insert(QStringLiteral("payments"), {{QStringLiteral("Data"), c.when.date()},
                                                   {QStringLiteral("Chas"), wholeSeconds(c.when.time())},
                                                   {QStringLiteral("Suma"), amount},
                                                   {QStringLiteral("idVal"), currency},
                                                   {QStringLiteral("Notes"), notes},
                                                   {QStringLiteral("idDost"), c.supplierId}});
        };
        // A delivery paid at once takes the total from the till and writes a negative payment row
        // beside the positive delivery row, so the supplier's rows net to 0 in that currency. An
        // unpaid delivery leaves only the positive amount owed.
        if (c.paidNow) {
            finance::postCash(db, c.userId, {Money::fromAmount(-total), currency, r.caption}, c.when);
            account(-total, QStringLiteral("Плащане доставка от ") + today);
        }
        account(total, QStringLiteral("Доставка от ") + today);
    }
    // This point is reached only when nothing was refused.
    tx.commit();
    return r;
}

} // namespace morlenta::stock
