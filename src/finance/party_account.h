#pragma once

// The account of a supplier (payments) or of a client firm (payClient), one
// logic for both: rows above 0 are owed (by the shop to the supplier, by the
// firm to the shop), and every balance is the sum of the rows per currency.
// The account windows list one holder's rows for a period and book money paid
// either way, always together with its row in the till.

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

enum class Party { Supplier, Client };

struct PartyConfig {
    const char *accountTable; // payments, payClient
    const char *holderColumn; // of the account row: idDost, idName
    const char *holderTable;  // delivers, firms
    int right;                // of booking a transaction
    int tillSign;             // the till's row against the account's
    const char *directions[2];
    const char *noHolderText; // the holder was deleted meanwhile
    // The window.
    const char *objectName, *title, *chooserLabel, *balancesTitle, *panelTitle, *exportName, *exportCaption,
        *layoutKey;
};
const PartyConfig &partyConfig(Party party);

struct AccountHolder {
    qint64 id = 0;
    QString name;
};
using Supplier = AccountHolder;

// Every supplier or client firm in the order they were entered.
std::vector<AccountHolder> loadAccountHolders(data::Database &db, Party party);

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
    double amount = 0; // above 0 more is owed, 0 or less less is owed
    int currency = 1;
    QString notes;
    QString unp; // a client firm's payment: the sale number of its fiscal receipt
};

// The holder's rows dated within the period, in the order they were written.
std::vector<AccountRow> loadAccount(data::Database &db, Party party, qint64 holder,
                                    const AccountPeriod &period);

// What is owed per currency (index 0 leva, 1 USD, 2 EUR), over the whole
// account, whatever the period shown.
std::array<double, 3> accountBalances(data::Database &db, Party party, qint64 holder);

enum class AccountDirection {
    Lower, // paid to the supplier, or paid by the firm: the account goes down
    Raise  // received from the supplier, or paid out to the firm: the account goes up
};

// The captions of the two directions; they become part of the till's notes.
QString directionCaption(Party party, AccountDirection direction);

struct AccountEntry {
    QString amount; // as typed
    AccountDirection direction = AccountDirection::Lower;
    int currency = 0; // CurOwn: the own currency of the day
    QString reason;
};

class PartyAccount {
public:
    enum class Result {
        Booked,
        FixAmount, // not a positive number: the amount is focused and selected
        FixReason, // empty reason
        Declined,  // not confirmed
        NoHolder,  // the supplier or firm is gone (another computer deleted it)
        NotAllowed // the clerk lacks the right: nothing is shown
    };

    PartyAccount(Session &session, Party party) : session_(session), party_(party) {}

    Party party() const { return party_; }
    // The currency can be chosen only in multi-currency mode; otherwise every entry is in the
    // own currency of its day (leva, or the euro from the changeover on).
    bool currencyChoice() const;
    // Checks, asks, then writes the account row and the till row in one transaction.
    Result book(const AccountHolder &holder, const AccountEntry &entry,
                const QDateTime &now = QDateTime::currentDateTime());

    static QString amountText();
    static QString reasonText();
    static QString confirmText();
    QString noHolderText() const;

private:
    Session &session_;
    Party party_;
};

} // namespace morlenta::finance
