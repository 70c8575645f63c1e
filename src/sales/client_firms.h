#pragma once

// The client firms register (firms): the shop's business customers with
// their numbers and the reductions they get on parts and on work. Every firm
// is also offered among the private clients' names (clients).

#include <QString>

#include <optional>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::sales {

struct ClientFirm {
    qint64 id = 0; // 0: a new firm
    QString name, dn, bstat, adres, mol, contact, phones, email, web, moreInfo;
    double reduction = 0;  // percent on parts
    double reductJobs = 0; // percent on work
};

std::optional<ClientFirm> loadClientFirm(data::Database &db, qint64 id);
// The first firm of exactly that name.
std::optional<qint64> clientFirmId(data::Database &db, const QString &name);
// The register's list in table order.
QString clientFirmsStatement();

enum class FirmField { None, Name, TaxNumber, CompanyNumber, Reduction, ReductJobs };
struct FirmSave {
    FirmField field = FirmField::None; // None: saved
    QString message;
    bool saved() const { return field == FirmField::None; }
};
// Trims and checks the firm, then writes it (a new one gets its id) and
// offers its name among the clients, in one transaction. A refusal names the
// field to fix and its message; nothing is written then.
FirmSave saveClientFirm(const Session &session, ClientFirm &firm);

// The firm has rows in its account (it cannot be deleted then).
bool firmHasAccount(data::Database &db, qint64 id);
// A firm with rows in its account is kept: false then, nothing deleted.
bool deleteClientFirm(const Session &session, qint64 id);
QString firmInUseText(); // "Не можете да изтриете този клиент, ..."

} // namespace morlenta::sales
