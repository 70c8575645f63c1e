#pragma once

// Subscription contracts: a client firm pays a monthly fee, the shop visits it
// on a schedule. The visit dates (`homevisit` rows, idContract = the number)
// and the monthly instalments (`paycontracts`) are generated from the terms;
// an instalment is paid through the till with its income, profit and
// non-invoiced amount. Creating, changing and cancelling a contract, paying
// an instalment and recording a visit are each one transaction; every check
// and question comes before it.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace morlenta {
struct Session;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::contracts {

// contracts.FreqVisit
enum class VisitKind { Weekly = 0, Monthly = 1, List = 2 };

struct Schedule {
    VisitKind kind = VisitKind::Monthly;
    QList<int> weekdays; // weekly: 1 Monday .. 5 Friday
    int day1 = 1;        // monthly: first day of the month, 1..31 (clamped to a shorter month)
    int day2 = 0;        // monthly: second day, 0 none
    QList<QDate> dates;  // explicit list
    int payDay = 1;      // instalments: day of the month, 1..31 (clamped)
};

// Day `day` of a month, or the month's last day when it is shorter.
QDate dayOfMonth(int year, int month, int day);
// One calendar month later, the day clamped to the month's length.
QDate oneMonthLater(const QDate &d);
// Every generator starts from the later of today and the contract's start.
QDate startDay(const QDate &begin, const QDate &today);
// The end may not be earlier than one month after the start, nor, for a start
// in the past, than one month after today.
QDate earliestEnd(const QDate &begin, const QDate &today);
// A second monthly day not later than the first + 1 is none.
int secondDay(int day1, int day2);

// Each ticked weekday from one week after the start on, before the end.
QList<QDate> weeklyVisits(const QDate &start, const QDate &end, const QList<int> &weekdays);
// Day N of every month from the start on while a month remains before the
// end; a Saturday or Sunday visit moves to Monday, the next month counts from
// the unmoved day.
QList<QDate> monthlyVisits(const QDate &start, const QDate &end, int day1, int day2);
// The visits of a schedule, in date order, each day once.
QList<QDate> visitDates(const Schedule &schedule, const QDate &start, const QDate &end);
// The pay day of the start's month (or the next month when the start is past
// it), then monthly while before the end.
QList<QDate> instalmentDates(const QDate &start, const QDate &end, int payDay);
// "април 2026": the month of a due date and its year, for the notes.
QString periodText(const QDate &due);

struct ContractTerms {
    QString number; // as typed
    int clientId = 0;
    QDate begin, end;
    QString fee; // as typed
    QString devices;
    Schedule schedule;
};

enum class TermsField { None, Number, Client, Fee, End, Dates, Weekdays };
struct TermsResult {
    TermsField field = TermsField::None; // the field to correct; None once written
    bool saved = false;
};

// A new contract with its visits and instalments. Messages go through the session's prompt.
TermsResult createContract(Session &session, const ContractTerms &terms, const QDate &today);

// Why the terms of a contract cannot change, or be cancelled, today: an
// instalment dated after today is paid already. Empty when they can.
QString changeRefusal(data::Database &db, int dogNo, const QDate &today);
QString cancelRefusal(data::Database &db, int dogNo, const QDate &today);

// The terms as the contract window opens them for a change: the schedule
// rebuilt from the visits of today on and the pay day from the first unpaid
// instalment of today on.
std::optional<ContractTerms> termsForChange(data::Database &db, int dogNo, const QDate &today);
// New devices, schedule, end and fee from today on: the unrecorded visits and
// unpaid instalments of today on are generated anew.
TermsResult changeContract(Session &session, int dogNo, const ContractTerms &terms, const QDate &today);

// Asks, then ends the contract today: its unrecorded visits after today and
// its unpaid instalments of today on are deleted. True when cancelled.
bool cancelContract(Session &session, int dogNo, const QDate &today);

// Asks, then pays the earliest unpaid instalment: the till, the income
// "Абонаменти", the profit of the day, the non-invoiced amount. True when paid.
bool payNextInstalment(Session &session, int dogNo, const QDateTime &now = QDateTime::currentDateTime());

// A visit can be recorded when not yet made and at most 7 days ahead.
bool visitRecordable(const QDate &visit, bool visited, const QDate &today);
bool recordVisit(Session &session, qint64 visitId, int clerkId, const QString &note, const QDate &today);

struct ActiveClerk {
    int id = 0;
    QString name;
};
QList<ActiveClerk> activeClerks(data::Database &db); // by name

enum class ContractList { Running, Ended, Cancelled, All };
struct ListQuery {
    QString sql;
    QVariantList params;
};
// The contracts with the client's name (`Client`).
ListQuery contractList(ContractList which, const QDate &today);
ListQuery visitList(int dogNo);       // the contract's visits with the clerk's name (`Clerk`)
ListQuery instalmentList(int dogNo); // by due date
bool contractRunning(const QDate &endDate, const QDate &today);

} // namespace morlenta::contracts
