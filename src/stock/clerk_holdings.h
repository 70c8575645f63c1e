#pragma once

// Parts held by technicians (PartsInClerks): a hand-out moves pieces from the
// shop's stock into a technician's holding, a hand-back the other way. One
// line per technician and article for pieces without serial numbers; a
// serial-numbered piece is a line of its own holding exactly one piece, its
// serial in `notes` (and out of PartSN while held). The order window issues
// parts from these lines.

#include "stock/parts_catalogue.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace morlenta {
struct Session;
}

namespace morlenta::stock {

struct Technician {
    qint64 id = 0;
    QString name;
};

// Active clerks whose `worker` is 0, in the order they were entered.
std::vector<Technician> loadTechnicians(data::Database &db);

// Every holding line of every technician with its article and the technician's
// name (columns id, idPart, idClerk, Type, Part, PartNo, Opis, Marka, barcode,
// amnt, notes, clerk).
Statement holdingsStatement();
// The articles in stock (amnt > 0) a technician can be given (columns id, Type,
// Part, PartNo, Opis, amnt, barcode, Marka).
Statement stockForHandOutStatement();

// A count as the clerk types it: digits only; nothing otherwise.
std::optional<int> parseCount(const QString &text);

struct HoldingLine {
    qint64 id = 0;
    qint64 idPart = 0;
    qint64 idClerk = 0;
    int amnt = 0;
    QString serial; // empty for pieces without serial numbers
};
std::optional<HoldingLine> holdingLine(data::Database &db, qint64 lineId);

class ClerkHoldings {
public:
    enum class Result {
        Done,
        FixCount,   // the count is outside 1..what there is: `countLimit` tells the bound
        NotInStock, // the pieces or the serial are gone (another computer took them)
        Refused,    // anything else, told to the clerk; nothing written
        NotAllowed  // the clerk lacks the right of technicians' parts: nothing is shown
    };
    struct Outcome {
        Result result = Result::Refused;
        int countLimit = 0;        // with FixCount: the most that may be given or taken back
        qint64 lineId = 0;         // with Done: the holding line written (0 when it was deleted)
        bool stockEmptied = false; // with a hand-out: the article has no pieces left
    };

    explicit ClerkHoldings(Session &session) : session_(session) {}

    // Gives `countText` pieces (or the piece with `serial`) of the article to
    // the technician, in one transaction.
    Outcome handOut(qint64 idClerk, qint64 idPart, const QString &countText, const QString &serial = {});
    // Takes back the serial-numbered line whole.
    Outcome takeBackSerial(qint64 lineId);
    // Takes back `countText` pieces of a line without serial numbers; the line
    // goes when nothing is left on it.
    Outcome takeBack(qint64 lineId, const QString &countText);

    static QString countText(int limit);
    static QString notInStockText();
    static QString lineGoneText();
    static QString serialTooLongText();
    static QString serialInStockText(const QString &serial);
    static QString noArticleText();
    static QString noTechnicianText();

private:
    Outcome refuse(Result result, const QString &text, int limit = 0);

    Session &session_;
};

// The log of parts moved by orders, by period.
struct MovesPeriod {
    QDate from; // null: no lower bound
    QDate to;   // null: no upper bound
};
// From the first day of this month (of the previous month on the 1st) to today.
MovesPeriod initialMovesPeriod(const QDate &today);
// Columns id, data, Part, Marka, Type, amnt, serial, idPor, clerk, chas.
Statement partMovesStatement(const MovesPeriod &period);
// "Изтеглена от склада" for a part taken out (amnt below 0), "Върната в склада" otherwise.
QString moveCondition(int amnt);

} // namespace morlenta::stock
