#pragma once

// The clerks: technicians and employees with their pay, percent, login and
// rights. Nobody is deleted; a clerk who leaves is marked "Напуснал" and can
// no longer log in. The administrator (id 1) keeps his status, kind, level
// and rights as stored.

#include <QString>
#include <QVariant>

#include <optional>

namespace morlenta {
struct Session;
class Prompt;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::staff {

inline constexpr int kAdministratorId = 1;
enum ClerkKind : int { KindTechnician = 0, KindEmployee = 1 };

struct Clerk {
    int id = 0; // 0: not stored yet
    QString name;
    QString info;
    QString nick;
    double pay = 0;
    int percent = 0;
    bool active = true;
    int nivo = 2;
    int worker = KindTechnician;
    QString rights;
    // The clerk's operator on the fiscal device (0: none) and its password.
    int fpOperator = 0;
    QString fpPassword;
};

inline constexpr int kFiscalOperatorMax = 9999;
inline constexpr int kFiscalPasswordMax = 8;

// What the fiscal device knows the clerk by.
struct FiscalOperator {
    int number;
    QString password;
};

// "Работещ" / "Напуснал".
QString clerkStatusText(bool active);
// "Служител" for an employee, "Техник" for any other kind, empty when none is stored.
QString clerkKindText(const QVariant &worker);

// A new clerk: working, level 2, the new clerk's rights.
Clerk newClerk();
std::optional<Clerk> loadClerk(data::Database &db, int id);
// The clerk's operator on the fiscal device; nothing when none is set.
std::optional<FiscalOperator> fiscalOperator(data::Database &db, int clerkId);

class ClerkStore {
public:
    // The clerks are stored by one who holds the right to the clerks window.
    explicit ClerkStore(const Session &session);

    // Stores a new clerk (id 0) or changes a stored one. Name, login name and
    // password are trimmed (and written back into `clerk`); an empty password
    // keeps the stored one, a typed one is stored as its hash. An employee's
    // percent is 0. False, with the message shown, for an empty or taken name,
    // an operator number out of range or given to another working clerk, or a
    // too long operator password.
    bool save(Clerk &clerk, const QString &typedPassword);
    // The field the last refusal was about.
    enum class Field { Name, Operator, OperatorPassword };
    Field refused() const { return refused_; }

    static QString duplicateText(); // "Служител с такова име вече е въведен!"
    static QString emptyNameText();
    static QString operatorRangeText();
    static QString operatorPasswordText();
    static QString operatorTakenText(int number, const QString &clerkName);

private:
    const Session &session_;
    data::Database &db_;
    Prompt &prompt_;
    Field refused_ = Field::Name;
};

} // namespace morlenta::staff
