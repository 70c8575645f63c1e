#pragma once

// The account of a supplier (payments): deliveries on credit raise what the
// shop owes, payments lower it. The supplier transactions window lists one
// supplier's rows for a period and books a payment to or from the supplier,
// always together with its row in the till.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <vector>

namespace morlenta {
struct Session;
}
namespace morlenta::data {
class Database;
}

namespace morlenta::finance {

struct Supplier {
    qint64 id = 0;
    QString name;
};

// Every supplier in the order they were entered.
std::vector<Supplier> loadSuppliers(data::Database &db);

// From the first day of this month to today.
struct AccountPeriod {
    QDate from; // null: from the first row
    QDate to;   // null: up to today
};
AccountPeriod initialAccountPeriod(const QDate &today);

struct AccountRow {
    qint64 id = 0;
    QDate date;
    QTime time;
    double amount = 0; // above 0 the shop owes more, 0 or less it owes less
    int currency = 1;
    QString notes;
};

// The supplier's rows dated within the period, in the order they were written.
std::vector<AccountRow> loadSupplierAccount(data::Database &db, qint64 idDost, const AccountPeriod &period);

// What the shop owes the supplier per currency (index 0 leva, 1 USD, 2 EUR),
// over the whole account, whatever the period shown.
std::array<double, 3> supplierBalances(data::Database &db, qint64 idDost);

enum class AccountDirection {
    ToSupplier,  // money paid to the supplier: the debt and the till go down
    FromSupplier // money received from the supplier: both go up
};

// The captions of the two directions; they become part of the till's notes.
QString directionCaption(AccountDirection direction);

struct AccountEntry {
    QString amount; // as typed
    AccountDirection direction = AccountDirection::ToSupplier;
    int currency = 1;
    QString reason;
};

class SupplierAccount {
public:
    enum class Result {
        Booked,
        FixAmount,  // not a positive number: the amount is focused and selected
        FixReason,  // empty reason
        Declined,   // not confirmed
        NoSupplier, // the supplier is gone (another computer deleted it)
        NotAllowed  // the clerk lacks the right of supplier transactions: nothing is shown
    };

    explicit SupplierAccount(Session &session) : session_(session) {}

    // The currency can be chosen only in multi-currency mode; otherwise every entry is in leva.
    bool currencyChoice() const;
    // Checks, asks, then writes the account row and the till row in one transaction.
    Result book(const Supplier &supplier, const AccountEntry &entry,
                const QDateTime &now = QDateTime::currentDateTime());

    static QString amountText();
    static QString reasonText();
    static QString confirmText();
    static QString noSupplierText();

private:
    Session &session_;
};

} // namespace morlenta::finance
