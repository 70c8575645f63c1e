#pragma once

// The changeover of a shop that kept leva to the euro on a day D: an archive
// first, then in one transaction every leva balance becomes the same balance
// in euro by a pair of rows dated D, every open amount and every price list
// is converted at the fixed rate, the changeover row is written and the
// protocol of what changed is kept in `changeover_lines`.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace morlenta {
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::maintenance {

// The note of the conversion rows and the protocol's title.
QString changeoverNote(); // "Преминаване към евро"

// The last day of a money row (till, profit, accounts, deliveries, sales,
// expenses, income, pay and salaries, invoices, settled orders); null when none.
QDate lastMoneyDay(data::Database &db);
// The earliest day the changeover may take: 01.01.2026, or the day after the last money row.
QDate earliestChangeoverDay(data::Database &db);

// Why the changeover cannot be made on `day` now, in Bulgarian; nothing when it can.
// `salaryWindowOpen`: a salary or pay window of this computer is open.
std::optional<QString> changeoverRefusal(const Session &session, const QDate &day,
                                         bool salaryWindowOpen = false);

// The question asked before anything is done: what will happen, where the archive goes.
QString changeoverQuestion(const QDate &day, const QString &archivePath);
// The archive's file name, e.g. "Преди евро 2026-12-12 15.07.05.srz".
QString changeoverArchiveName(const QDateTime &now);

struct ChangeoverRequest {
    QDate day;
    QString archivePath; // where the archive goes
    QString templatesFolder;
    bool skipArchive = false; // only for a file made by the program itself (the demo shop)
    bool salaryWindowOpen = false;
    // When it is made; the clock when null (the demo shop gives its own moment).
    QDateTime made;
    // Called before each step, inside the transaction, with the step's name;
    // a step that throws undoes the whole changeover.
    std::function<void(const QString &step)> step;
};

struct ChangeoverOutcome {
    bool ok = false;
    bool archived = false;
    QString message; // why nothing changed
};

// The changeover itself: refusals, archive, then everything in one
// transaction. Nothing changes unless everything does.
ChangeoverOutcome changeOver(const Session &session, const ChangeoverRequest &request);

// The demo shop's changeover on `day` (01.01.2026), made as the
// administrator, without an archive (the shop is made by the program itself).
ChangeoverOutcome changeOverDemo(data::Database &db, const QDate &day = QDate(2026, 1, 1),
                                 const QDateTime &made = {});

// One line of the protocol.
struct ProtocolLine {
    int ord = 0;
    QString section;
    QString name;
    qint64 rows = 0;
    double oldAmount = 0;  // in leva
    double newAmount = 0;  // in euro
    double difference = 0; // new amount less the old amount converted as a whole
};

struct ChangeoverRecord {
    QDate day;
    QDateTime made;
    QString clerk;
    QString archive;
    int kind = 0; // 0 started in euro, 1 changed over
};

// The changeover made, when there is one.
std::optional<ChangeoverRecord> changeoverRecord(data::Database &db);
QList<ProtocolLine> changeoverProtocol(data::Database &db);

} // namespace morlenta::maintenance
