/*
 * Reads an article's prices, converts money between the day's currencies and writes one sold line:
 * first the sales-log row, then the day's profit, then the serial and quantity out of stock.
 * SaleDay maps every currency column through stock::postedCurrency; with one currency, each column
 * resolves from the own currency alone, so listPriceIn and lineProfit need no rate. postSoldLine
 * loads the article, gets the profit from lineProfit and inserts before it touches the stock. It
 * relies on the caller's transaction to undo those writes when it throws OutOfStock.
 */
#include "sales/sale_posting.h"

#include "common/labels.h"
#include "common/money.h"
#include "data/database.h"
#include "finance/profit.h"
#include "stock/posted_currency.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"

namespace morlenta::sales {

QString notInStockText()
{
    return QStringLiteral("Артикулът не е намерен в наличността!");
}

std::optional<SaleArticle> loadSaleArticle(data::Database &db, qint64 id)
{
    const QVariantList v = db.firstRow(
        QStringLiteral("select id, Part, inPrice, ipVal, salePrice, opVal, amnt from parts where id = ?"),
        {id});
    if (v.isEmpty())
        return std::nullopt;
    SaleArticle a;
    a.id = v[0].toLongLong();
    a.part = v[1].toString();
    a.inPrice = v[2].toDouble();
    // A null ipVal or opVal is read as currency 1, the same value a default SaleArticle carries.
    a.ipVal = v[3].isNull() ? 1 : v[3].toInt();
    a.salePrice = v[4].toDouble();
    a.opVal = v[5].isNull() ? 1 : v[5].toInt();
    a.amnt = v[6].toInt();
    return a;
}

int SaleDay::currency(int idVal) const
{
    // With one currency the column's idVal is ignored and own is passed in its place.
    return stock::postedCurrency(multiCurrency ? idVal : own, own);
}

double SaleDay::rate(int idVal) const
{
    return stock::ownCurrencyRate(rates, currency(idVal), own);
}

QList<int> saleCurrencies(const SaleDay &day)
{
    return stock::offeredCurrencies(day.own);
}

QString saleRatesText(const SaleDay &day)
{
    const QString own = currencyLabel(day.own);
    const auto rate = [](double r) { return QString::number(r, 'f', 4); };
    // On a euro day only the dollar's rate is shown; otherwise both, with %4 reused for the own
    // currency's label.
    if (day.own == CurEur)
        return QStringLiteral("Курс за %1: USD %2 %3").arg(dateText(day.day), rate(day.rates.usd), own);
    return QStringLiteral("Курс за %1: USD %2 %4, EUR %3 %4")
        .arg(dateText(day.day), rate(day.rates.usd), rate(day.rates.eur), own);
}

namespace {

double usableRate(const SaleDay &day, int currency)
{
    // The negated comparison also catches NaN, so a zero, negative or missing rate throws instead
    // of dividing into infinity or zero.
    const double r = day.rate(currency);
    if (!(r > 0))
        throw std::invalid_argument("no rate for the currency");
    return r;
}

} // namespace

double listPriceIn(const SaleArticle &article, int currency, const SaleDay &day)
{
    const int from = day.currency(article.opVal);
    const int to = day.currency(currency);
    // Equal after mapping: the list price comes back unrounded and no rate is read.
    if (from == to)
        return article.salePrice;
    // Converted through the own currency: 10.00 at a rate of 1.8 into a currency at 1.95 is 18 /
    // 1.95 = 9.2307…, rounded to 9.23.
    return Money::rounded(article.salePrice * usableRate(day, from) / usableRate(day, to));
}

LinePosted lineProfit(const SaleArticle &article, const SoldLine &line, const SaleDay &day)
{
    LinePosted p;
    p.profitCurrency = day.currency(article.ipVal);
    if (!day.multiCurrency) {
        // Both prices count as in one currency: 3 pieces sold at 12.50 and bought at 10.00 give 3
        // × 2.50 = 7.50.
        p.profit = Money::rounded(line.amount * (line.price - article.inPrice));
        return p;
    }
    // Both prices go into the own currency, and the difference goes back into the purchase
    // currency: 2 pieces sold at 10.00 (rate 2) and bought at 8.00 (rate 1) give 2 × (20 − 8) / 1
    // = 24.00.
    const double bought = article.inPrice * usableRate(day, p.profitCurrency);
    const double sold = line.price * usableRate(day, line.currency);
    p.profit = Money::rounded(line.amount * (sold - bought) / usableRate(day, p.profitCurrency));
    return p;
}

LinePosted postSoldLine(data::Database &db, const SoldLine &line, const SaleDay &day)
{
    const std::optional<SaleArticle> article = loadSaleArticle(db, line.partId);
    // A missing article and a non-positive amount both throw OutOfStock, so the caller rolls back
    // the whole action.
    if (!article || line.amount <= 0)
        throw OutOfStock(line.partId);
    if (!line.serial.isEmpty() && line.amount != 1)
        throw std::invalid_argument("a serial-numbered piece is sold one at a time");
    const LinePosted posted = lineProfit(*article, line, day);
    data::Row row{{QStringLiteral("idPart"), line.partId},
                  {QStringLiteral("Data"), day.day},
                  {QStringLiteral("Price"), Money::rounded(line.price)},
                  {QStringLiteral("idVal"), day.currency(line.currency)},
                  {QStringLiteral("amnt"), line.amount},
                  {QStringLiteral("notes"), line.serial}};
    // The firm, receipt and fiscal sale number columns are written only when set; a counter sale
    // leaves them to the table.
    if (line.clientId)
        row.append({QStringLiteral("idClient"), *line.clientId});
    if (line.receiptNo)
        row.append({QStringLiteral("RazpNo"), *line.receiptNo});
    if (!line.unp.isEmpty())
        row.append({QStringLiteral("Unp"), line.unp});
    db.insert(QStringLiteral("sprSales"), row);
    finance::addProfit(db, day.day, ProfitShopSale, posted.profitCurrency, posted.profit);
    // A package line took its serial and pieces when it was reserved; taking them again would
    // count them twice.
    if (line.stockTaken)
        return posted;
    // The serial goes first, so a serial no longer in stock throws before the quantity is lowered.
    if (!line.serial.isEmpty() && !stock::SerialStock(db).remove(line.partId, line.serial))
        throw OutOfStock(line.partId);
    if (!stock::takeFromStock(db, line.partId, line.amount))
        throw OutOfStock(line.partId);
    return posted;
}

} // namespace morlenta::sales
