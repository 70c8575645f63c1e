#pragma once

// The own firm's bank accounts (banks) and the amounts awaiting an invoice (payNoFact).

#include <QDate>
#include <QList>
#include <QString>

namespace morlenta {
struct Session;
}

namespace morlenta::data {
class Database;
}

namespace morlenta::invoicing {

struct BankAccount {
    qint64 id = 0; // 0: a new account
    QString name, kod, smetka, ddsSmetka;
};

QList<BankAccount> loadBanks(data::Database &db); // by name

enum class BankField { None, Name, Kod, Smetka };
struct BankSave {
    BankField field = BankField::None; // None: saved
    QString message;
    bool saved() const { return field == BankField::None; }
};
// Checks the account in order and stores it (a new one gets its id); an
// account number stored already is refused and nothing is written.
BankSave saveBank(const Session &session, BankAccount &account);

struct NoFactRow {
    qint64 id = 0;
    QDate data;
    QString opis;
    double suma = 0;
    int currency = 1; // its own, or that of its day: leva before the changeover, then the euro
};

QList<NoFactRow> loadNoFact(data::Database &db, qint64 idClient);
// Removes the rows by hand, all or none.
void deleteNoFact(const Session &session, const QList<qint64> &ids);

} // namespace morlenta::invoicing
