#pragma once

// A package sale's lines before it is closed: each line takes its pieces out
// of stock at once and is kept in tmpSales under this computer's id, so an
// unfinished package survives the program's end and is offered again on the
// same computer only. Receipt numbers are handed out once, ever.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::fiscal {
struct SaleReceipt;
}

namespace morlenta::sales {

struct SaleDay;

// The price of a package line: the list price less the firm's reduction and
// the article's discount (both in percent), to the cent.
double packagePrice(double listPrice, double reduction, double discount);

struct PackageLine {
    qint64 id = 0;
    qint64 idPart = 0;
    double price = 0; // of one piece, in `currency`
    int currency = 1;
    int amount = 0;
    QString serial; // the piece's serial number; empty for articles without them
    qint64 idClient = 0;
};

// This computer's lines, in the order they were added.
std::vector<PackageLine> packageLines(data::Database &db, const QString &pcId);
// The client of this computer's unfinished package, if it has lines.
std::optional<qint64> unfinishedPackageClient(data::Database &db, const QString &pcId);

enum class LineRefusal {
    None,
    AlreadyInPackage, // an article without serials has one line
    Amount,           // not above 0
    AboveStock,       // `stock` tells what there is: the quantity becomes that
    Price,            // not above 0
    SerialGone        // the piece was sold meanwhile
};
struct ReserveResult {
    LineRefusal refusal = LineRefusal::None;
    int stock = 0;
    QString message; // empty when reserved
    bool reserved() const { return refusal == LineRefusal::None; }
};
// Checks the line and takes its pieces out of stock with its tmpSales row, in
// one transaction (nothing written on a refusal). `line.id` gets the row's id.
// A price other than the listed one for the client (packagePrice, converted
// at the day's rates) needs the right to change prices.
ReserveResult reserveLine(const Session &session, const QString &pcId, qint64 idClient, PackageLine &line,
                          const SaleDay &day);
// The same with leva only.
ReserveResult reserveLine(const Session &session, const QString &pcId, qint64 idClient, PackageLine &line);
// A line of this computer's package given back to stock (its serial too), in
// one transaction; false when there is no such line of this computer.
bool releaseLine(const Session &session, const QString &pcId, qint64 lineId);
// Every line of this computer's package given back; how many there were.
int releasePackage(const Session &session, const QString &pcId);

// Inside the caller's transaction: the next goods receipt number (the highest
// ever given + 1), claimed for the firm so that no other computer gets it.
qint64 claimReceiptNumber(data::Database &db, qint64 idClient, const QDate &day);

// The receipt number a package closed now would get; nothing is claimed.
// The sale number of a closed receipt's fiscal receipt; empty when it was not printed on the device.
QString receiptSaleNumber(data::Database &db, qint64 receiptNo);
qint64 nextReceiptNumber(data::Database &db);

QString alreadyInPackageText(); // "Тази част вече е въведена в описа на продажбата!"
// An article without serials has one line: true when this computer's package has it.
bool hasPlainLine(data::Database &db, const QString &pcId, qint64 idPart);
// The article's sale discount for its brand and type, 0 when there is none.
double articleSaleDiscount(data::Database &db, qint64 idPart);

// This computer's lines as the window lists them: id, Type, Part, Opis, Marka,
// barcode, notes (the serial), amnt, Price, idVal, suma.
QString packageLinesSql();

// A line as the goods receipt prints it.
struct ReceiptLine {
    QString type, part, opis, marka, barcode, serial;
    int amount = 0;
    double price = 0;
    int currency = 1;
};
std::vector<ReceiptLine> receiptLines(data::Database &db, const QString &pcId);

// A line or an article of this computer's package in another currency: closing needs the day's rates.
bool packageNeedsRates(data::Database &db, const QString &pcId, const SaleDay &day);

struct PackageClose {
    qint64 receiptNo = 0;
    double totals[3] = {0, 0, 0}; // per currency (leva, USD, EUR)
    double ownTotal = 0;          // awaiting its invoice, in the own currency of the day
};
// Closes this computer's package for the firm in one transaction: one receipt
// number; every line logged with the firm and the receipt, its profit added;
// per currency the money into the till (paid now, "Продажба към " + the firm)
// or onto the firm's account ("От продажба рез. части "); the receipt's total
// in the own currency awaiting its invoice. Nothing when the package has no lines. Needs the
// day's rates when a line or an article is in another currency (the caller
// asks for them first), and the right to sell.
// The refusal of a package closed from another computer meanwhile.
QString packageClosedText();
// The fiscal receipt of a package paid at once: its lines in the own currency.
fiscal::SaleReceipt packageReceipt(data::Database &db, const std::vector<PackageLine> &lines,
                                   const QString &clientName, const SaleDay &day);
std::optional<PackageClose> closePackage(const Session &session, const QString &pcId, qint64 idClient,
                                         const QString &clientName, bool payNow, const SaleDay &day,
                                         int clerkId, const QDateTime &now);

} // namespace morlenta::sales
