#pragma once

// A clerk's money items of a month (earnings from orders and services,
// bonuses; advances and deductions as negative items) and the salary of the
// month: base pay plus earnings less advances and deductions, paid from the
// till and booked as an expense, once per clerk and month.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>

namespace morlenta {
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::staff {

// "Януари" ... "Декември"; empty outside 1..12.
QString monthName(int month);

struct PaymItem {
    qint64 id = 0;
    qint64 idClerk = 0;
    QString clerk;
    QDate data;
    qint64 noPor = 0;
    QString notes;
    double suma = 0;
    bool payed = false;
    double avans() const { return suma < 0 ? -suma : 0; }
    double zarabotka() const { return suma >= 0 ? suma : 0; }
};
// The items of a month of one clerk, or of every clerk when `idClerk` is 0.
QList<PaymItem> monthItems(data::Database &db, qint64 idClerk, int month, int year);
bool salaryPaid(data::Database &db, qint64 idClerk, int month, int year);
// The clerks at work, by name: whose items and salaries the windows offer.
QList<std::pair<qint64, QString>> activeClerks(data::Database &db);
// The paid salaries with the clerk's name and Suma = earnings + base pay, for
// the salary report: of the months from `from`'s to `to`'s (a null date leaves
// that end open, so two give every salary).
struct SalaryReport {
    QString sql;
    QVariantList params;
};
SalaryReport paidSalaries(const QDate &from, const QDate &to);
QString salaryPaidText(); // "За този месец вече е изплатена заплатата ..."

enum class ItemKind {
    Advance,   // negative, paid out of the till and booked as an expense
    Deduction, // negative
    Bonus      // positive
};
// Records an item of the current month (of `now`) with its till posting and
// expense for an advance, in one transaction. A refusal's message otherwise
// (amount, reason, a salary paid for the month meanwhile); nothing written then.
std::optional<QString> addItem(Session &session, qint64 idClerk, ItemKind kind, const QString &amount,
                               const QString &reason, const QDateTime &now = QDateTime::currentDateTime());
QString positiveAmountText(); // "Въведете положително число"
QString reasonText();         // "Моля въведете основание"

struct SalaryFigures {
    double zaplata = 0; // the base pay
    double minus = 0;   // advances and deductions
    int percent = 0;    // earnings, to the whole lev
    QDate paidOn;       // of a paid salary: its currency is the own currency of that day
    double net() const { return percent + zaplata - minus; }
};
SalaryFigures salaryFigures(data::Database &db, qint64 idClerk, int month, int year);
// The salary of a paid month as it was paid (its zaplati row); nothing for a month not paid.
std::optional<SalaryFigures> paidSalary(data::Database &db, qint64 idClerk, int month, int year);

// The first month the program may pay (the month of first use).
struct YearMonth {
    int year = 0;
    int month = 0;
    bool operator<(const YearMonth &o) const { return year != o.year ? year < o.year : month < o.month; }
    bool operator==(const YearMonth &o) const = default;
};
YearMonth firstUseMonth(Session &session);
YearMonth previousMonth(const QDate &today);

// Pays the salary of a month: a refusal's message, or nothing when paid (the
// salary row, the till, the expense and the items marked paid, in one transaction).
std::optional<QString> paySalary(Session &session, qint64 idClerk, int month, int year,
                                 const QDateTime &now = QDateTime::currentDateTime());

} // namespace morlenta::staff
