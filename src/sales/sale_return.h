#pragma once

// Taking back pieces of a sold line: back into stock (a serial back among the
// serials in stock), the money out of the till or off the client firm's
// account in the sale's own currency, and the sales-log row lowered or
// removed, in one transaction. The sold quantity falls by a conditional
// update, so two computers never take back more than was sold.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
}
namespace morlenta::data {
class Database;
}

namespace morlenta::sales {

// A sales-log row as a return sees it.
struct LoggedSale {
    qint64 id = 0;
    qint64 idPart = 0;
    QString partName; // empty when the article was deleted
    QDate date;
    double price = 0; // one piece, in `currency`
    int currency = 1;
    int amount = 0;
    QString serial;      // the sold piece's serial, or empty
    qint64 clientId = 0; // 0: a counter sale
    QString clientName;  // empty when there is no firm (or it was deleted)
};

std::optional<LoggedSale> loggedSale(data::Database &db, qint64 saleId);

enum class RefundTo { Till, ClientAccount };

struct SaleReturnEntry {
    qint64 saleId = 0;
    int count = 1;
    RefundTo refundTo = RefundTo::Till;
};

// What the pieces were sold for: count x price, to the cent.
double refundAmount(double price, int count);
// What a return pays back on a day whose own currency is `own`: the pieces'
// price in the sale's currency, or, for a sale in leva taken back once the
// books are in euro, that amount in euro at the fixed rate (the lev is closed).
struct Refund {
    double amount = 0;
    int currency = 1;
};
Refund refundOf(const LoggedSale &line, int count, int own);
// The note of the money posting: "Анулирана продажба от " + the sale's date.
QString refundNote(const QDate &saleDate);

enum class ReturnResult {
    Returned,
    Refused,   // the clerk was told why; nothing written
    NotAllowed // no right to the sales report: nothing shown, nothing written
};

struct ReturnOutcome {
    ReturnResult result = ReturnResult::Refused;
    int remaining = 0; // pieces left on the row; 0: the row was removed
};

// Checks, then writes everything in one transaction; messages go to the session's prompt.
ReturnOutcome returnSale(Session &session, const SaleReturnEntry &entry,
                         const QDateTime &now = QDateTime::currentDateTime());

QString countText();        // a count below 1
QString moreThanSoldText(); // more than is left on the row (also taken back meanwhile elsewhere)
QString saleGoneText();     // the row was taken back whole meanwhile
QString serialExistsText(); // the returned serial is in stock already; the rest still runs

} // namespace morlenta::sales
