#pragma once

// Small jobs done while the client waits: the price list (short_service),
// a batch of jobs recorded at once with its money, income, the technicians'
// shares and the log (spr_shorts), the report of jobs done, and the outside
// services the shop sends devices to (OtherServices).

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::services {

struct ShortService {
    qint64 id = 0; // 0 for a new one
    QString service;
    double pr1 = 0; // price to the client, leva
    double pr2 = 0; // the technician's share, leva
};

QList<ShortService> loadShortServices(data::Database &db); // by name

enum class ServiceSave { Saved, Price, Share, Name };
// Checks and writes an entry (a new one when its id is 0); `s.id` gets the new id.
ServiceSave saveShortService(const Session &session, ShortService &s);
// The rows of those ids, in one transaction; how many went.
int deleteShortServices(const Session &session, const QList<qint64> &ids);

QString zeroPriceText(); // "Цената към клиент трябва да е положително число!"
QString serviceNameText(); // "Не сте въвели име на услугата или така услуга вече е въведена!"
QString negativeShareText();  // the share cannot be below 0
QString deleteQuestionText(); // the question before deleting the selected rows

// One job of a batch.
struct BatchJob {
    qint64 idClerk = 0;
    QString clerk; // the technician's name, as shown
    QString service;
    double pr1 = 0;
    double pr2 = 0;
};

double batchTotal(const QList<BatchJob> &jobs);

enum class BatchResult {
    Recorded,
    Empty,     // nothing to record
    Negative,  // the total is below 0
    ClerkGone, // a job's technician has left meanwhile: `clerk` names him
};
struct BatchOutcome {
    BatchResult result = BatchResult::Empty;
    QString clerk;
};
// The whole batch in one transaction: the total into the till ("от извършени
// услуги") and booked as income under "Услуги" when above 0, each positive
// share onto its technician's month ("От услуги"), each job logged. Needs the
// right to new orders and short services.
BatchOutcome recordBatch(const Session &session, int clerkId, const QList<BatchJob> &jobs,
                         const QDateTime &now);

QString zeroTotalQuestion(); // "Oбщата сума е нулева, желаете ли да продължите?"
QString leaveBatchQuestion(); // "Желаете ли изход без запис?"
QString clerkGoneText(const QString &clerk);

// The report's statement for the dates that are set (both included).
struct Statement {
    QString sql;
    QVariantList params;
};
Statement shortsReport(const QDate &from, const QDate &to);
// The report's first day: the month's first, or the previous month's on the first of a month.
QDate reportStart(const QDate &today);

struct OtherService {
    qint64 id = 0;
    QString name;
    QString address;
};
QList<OtherService> loadOtherServices(data::Database &db); // in the order entered
enum class OtherSave { Saved, Empty, Duplicate };
// Trims both; `s.id` gets the new id.
OtherSave saveOtherService(const Session &session, OtherService &s);
QString otherDuplicateText(); // "Това име вече е въведено!"

} // namespace morlenta::services
