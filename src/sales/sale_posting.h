#pragma once

// The postings of one sold line, shared by the counter sale and the package
// sale: the sales-log row, the profit of the day, the serial out of stock and
// the quantity down. Always inside the caller's transaction; a line that the
// stock no longer holds throws OutOfStock before anything of the action may be
// committed, so the caller's transaction rolls back whole.

#include "finance/rates.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace morlenta::data {
class Database;
}

namespace morlenta::sales {

// "Артикулът не е намерен в наличността!"
QString notInStockText();

class OutOfStock : public std::runtime_error {
public:
    explicit OutOfStock(qint64 partId) : std::runtime_error("out of stock"), partId_(partId) {}
    qint64 partId() const { return partId_; }

private:
    qint64 partId_;
};

// The article as a sale reads it.
struct SaleArticle {
    qint64 id = 0;
    QString part;
    double inPrice = 0;
    int ipVal = 1; // the currency it was bought in
    double salePrice = 0;
    int opVal = 1; // the currency of the list price
    int amnt = 0;
};
std::optional<SaleArticle> loadSaleArticle(data::Database &db, qint64 id);

// The day of a sale and its rates; with one currency only every currency is
// the own one.
struct SaleDay {
    QDate day;
    bool multiCurrency = false;
    finance::DayRates rates;
    // The shop's own currency on the day (finance::postingCurrency when posting).
    int own = 1;
    // The currency a money column stands for: with one currency only, always the own one.
    int currency(int idVal) const;
    // The own currency for one unit of a currency of the day; 0 when the rates lack it.
    double rate(int idVal) const;
};

// The currencies a sale of the day may be made in: the own one first; from the
// changeover on the lev is closed and no longer offered.
QList<int> saleCurrencies(const SaleDay &day);
// The rates line of the sale windows: the foreign currencies' rates in the own
// currency of the day (from the changeover on the dollar's alone, in euro).
QString saleRatesText(const SaleDay &day);

// The list price of an article in another currency, rounded to the cent.
double listPriceIn(const SaleArticle &article, int currency, const SaleDay &day);

struct SoldLine {
    qint64 partId = 0;
    int amount = 0;   // pieces, above 0
    double price = 0; // of one piece, in `currency`
    int currency = 1;
    QString serial;                  // the sold piece, empty when the article has none
    std::optional<qint64> clientId;  // a package sale's firm
    std::optional<qint64> receiptNo; // a package sale's goods receipt
    bool stockTaken = false;         // a package line took its pieces when it was added
    QString unp;                     // the sale number of its fiscal receipt, empty without one
};

struct LinePosted {
    double profit = 0; // in the currency the article was bought in, to the cent
    int profitCurrency = 1;
};

// Profit of a line: pieces times (sale price - purchase price, both in the own currency),
// in the purchase currency, rounded to the cent.
LinePosted lineProfit(const SaleArticle &article, const SoldLine &line, const SaleDay &day);

// Writes the line: sprSales, the day's pech row (source 0, purchase currency),
// the serial out of PartSN, the quantity down when enough is in stock (both
// already done for a line whose stock was taken).
// OutOfStock when the article, its quantity or the serial is gone.
LinePosted postSoldLine(data::Database &db, const SoldLine &line, const SaleDay &day);

} // namespace morlenta::sales
