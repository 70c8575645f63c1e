#pragma once

// A delivery from one supplier on one day: its lines are assembled in
// memory, then closed in one transaction that raises the stock with the
// average purchase price, writes the delivery log and the serial numbers,
// and posts the amounts owed (or paid at once) per currency.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace morlenta {
class Prompt;
struct Session;
namespace data {
class Database;
}
namespace finance {
struct DayRates;
}
} // namespace morlenta

namespace morlenta::stock {

struct DeliveryLine {
    qint64 partId = 0;
    QString part, type, marka, barcode, opis; // shown in the list
    qint64 idMarka = 0, idType = 0;           // for the discount table
    int count = 1;
    double inPrice = 0;
    int ipId = 1;
    double outPrice = 0;
    double salePrice = 0;
    int opId = 1;
    QStringList serials; // one per piece when given

    double sum() const { return count * inPrice; }
    double sumSale() const { return count * outPrice; }
};

// "Доставка от <supplier> на <day>"
QString deliveryCaption(const QString &supplierName, const QDate &day);

// A new line for an article: the last price from this supplier (or 0), in
// the own currency of today (a leva price of before the changeover converted
// at the fixed rate), the article's selling prices, and the supplier's
// discount of the discount table for the article's brand and type (0 without a row).
struct NewLine {
    DeliveryLine line;
    double discount = 0;
};
NewLine newDeliveryLine(data::Database &db, qint64 partId, qint64 supplierId, bool currencies,
                        const QDate &today = QDate::currentDate());

// Markup: both selling prices become the purchase price plus `percent`, then
// shown in `shownCurrency`. Nothing for a 0 percent.
void applyMarkup(DeliveryLine &line, double percent, int shownCurrency, const finance::DayRates &rates);
// Supplier discount: the purchase price becomes the sale price less `percent`,
// in the selling currency. Nothing for a 0 percent.
void applySupplierDiscount(DeliveryLine &line, double percent);
// The selling prices shown in another currency (converted through leva).
void changeSellingCurrency(DeliveryLine &line, int currency, const finance::DayRates &rates);

enum class LineField { None, InPrice, Count, OutPrice, SalePrice };
struct LineCheck {
    LineField field = LineField::None;
    QString message;
    bool ok() const { return field == LineField::None; }
};
// The line dialog's checks in order; the count follows the serials given.
// Without an editable sale price the sale price is the order price.
LineCheck checkLine(DeliveryLine &line, bool salePriceEditable, const finance::DayRates &rates);

// A serial typed for a piece of this delivery.
enum class SerialRefusal { None, EmptyOrRepeated, InStock };
SerialRefusal checkNewSerial(data::Database &db, const QList<DeliveryLine> &lines, const QString &serial);
QString serialRepeatedText(); // "Невалиден сериен номер!\n..."
QString serialInStockText(); // "Такъв сериен номер вече съществува в базата данни!"

// The amount of the delivery per currency (index 0 leva, 1 USD, 2 EUR).
std::array<double, 3> deliveryTotals(const QList<DeliveryLine> &lines);

// True when closing needs the day's rates: a line in another currency than
// the stock it joins.
bool deliveryNeedsRates(data::Database &db, const QList<DeliveryLine> &lines);

struct DeliveryClose {
    qint64 supplierId = 0;
    QDate day;            // the delivery's date, on the log rows
    bool paidNow = false; // paid from the till at once, or owed
    int userId = 0;
    QDateTime when; // of the money rows
};

// Why a close was refused; nothing was written.
enum class CloseRefusal { None, NoLines, SupplierGone, SerialInStock, RatesMissing };
struct CloseResult {
    CloseRefusal refusal = CloseRefusal::None;
    QString message; // for a refusal
    QString caption; // of the delivery, as noted in the till
    bool ok() const { return refusal == CloseRefusal::None; }
};

// Closes the delivery in one transaction; needs the right to deliveries.
// `progress` (may be empty) is told each line written.
CloseResult closeDelivery(const Session &session, const DeliveryClose &close,
                          const QList<DeliveryLine> &lines, const finance::DayRates &rates,
                          const std::function<void(int done)> &progress = {});

// The stock view's change of an article's selling prices and quantity; false,
// nothing written, unless all three are above 0.
bool saveStockPrices(const Session &session, qint64 partId, double outPrice, double salePrice, int currency,
                     int amnt);

// "Веднага ли са платени сумите по доставката? ..."
QString paidNowQuestion();

} // namespace morlenta::stock
