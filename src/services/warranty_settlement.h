#pragma once

// Claims on warranty givers: what the shop claimed when a warranty order was
// made ready, and the settlement when the giver reports what it accepts. A
// settlement takes the money into the till, clears the giver's account,
// corrects the technician's share for accepted labour, and books the profit,
// all in one transaction and once only.

#include "services/short_services.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::services {

struct WarrantyGiver {
    qint64 id = 0;
    QString name;
};
// The suppliers marked as warranty givers, in the order they were entered.
QList<WarrantyGiver> warrantyGivers(data::Database &db);

enum class ClaimFilter { Open, SettledInPeriod, All };
// The claims of one giver with their totals Suma, Otchet and Razlika; `kept` are
// rows listed already (settled meanwhile) that stay in the list whatever the filter.
Statement warrantyClaims(qint64 idDost, ClaimFilter filter, const QDate &from, const QDate &to,
                         const QList<qint64> &kept = {});

struct WarrantyClaim {
    qint64 id = 0;
    qint64 idPor = 0;
    qint64 idDost = 0;
    double parts = 0, labour = 0, transport = 0; // claimed; no transport counts as 0
    bool ready = false;
    double total() const;
};
// The claimed amounts as stored, in the currency the claim is kept in: an open
// claim in the one it will be settled in (the changeover converted the open
// ones), a settled one in the own currency of its settlement. With a `day`,
// taken into the own currency of that day at the fixed rate where they differ.
std::optional<WarrantyClaim> loadClaim(data::Database &db, qint64 claimId, const QDate &day = {});

struct Accepted {
    double parts = 0, labour = 0, transport = 0;
    double total() const;
};

enum class SettleResult { Settled, Negative, AlreadySettled, NoClaim };
struct SettleOutcome {
    SettleResult result = SettleResult::NoClaim;
    double labourTerm = 0; // what the accepted labour leaves to the shop
    double correction = 0; // added to the technician's share (may be below 0)
};
// Records the settlement of a claim not yet settled; a second settlement of the
// same claim (from another computer meanwhile) is refused with nothing written.
// Needs the right to the warranty reports.
SettleOutcome settleClaim(const Session &session, int clerkId, qint64 claimId, const Accepted &accepted,
                          const QDateTime &now);

QString differentTotalQuestion(); // the accepted total is not the claimed one
QString negativeAcceptedText();
QString alreadySettledText();

} // namespace morlenta::services
