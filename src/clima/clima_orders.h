#pragma once

// Air-conditioner jobs: a mounting order with its maintenance visits planned
// at a fixed interval, and later a maintenance order for one of those visits,
// which keeps the mounted device and its client.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::clima {

enum class ClimaKind { Mounting, Maintenance };

QString kindText(ClimaKind kind); // "Монтаж", "Профилактика"

// The four maintenance days, each `months` after the one before; a day the
// month has not (31 August + 6 months) becomes the month's last day.
QList<QDate> maintenanceDays(const QDate &jobDay, int months);

// A job is never planned before today.
QDate jobDayFrom(const QDate &typed, const QDate &today);

struct ClimaInput {
    ClimaKind kind = ClimaKind::Mounting;
    qint64 number = 0; // proposed; a number taken meanwhile becomes highest + 1
    QString clientName, clientAddress, clientPhones;
    QString article, brand, model, serial;
    int clerkId = 0;
    QDate jobDay;
    QString partOfDay;
    // Mounting: the ticked maintenance days, in order (an invalid one is missing).
    QList<QDate> maintenance;
    // Maintenance: the visit the order is taken for.
    qint64 visitId = 0;
};

enum class ClimaField { ClientName, Address, Phone, Article, Brand, Model, Serial, MaintenanceDays };

struct ClimaProblem {
    ClimaField field;
    QString message;
};

// Trims the inputs in place, then the first missing one, if any.
std::optional<ClimaProblem> checkClima(ClimaInput &in);

// "Монтаж на " / "Профилактика на " + article: the note of a visit.
QString visitNote(ClimaKind kind, const QString &article);

struct ClimaSaved {
    qint64 number = 0;
    QString refusal; // not empty: nothing was written
};

// The order and its visits (or the maintenance visit now under the order),
// all or nothing.
ClimaSaved saveClima(const Session &session, const ClimaInput &in, const QDate &today);

// The articles offered for mounting, kept apart from the repair articles.
QStringList mountingArticles(data::Database &db);
bool hasMountingArticle(data::Database &db, const QString &article);
// Also into the general articles, where the order register finds it.
void addMountingArticle(const Session &session, const QString &article);

} // namespace morlenta::clima
