/*
 * Creates, changes, cancels and pays subscription contracts and generates their visit dates
 * (homevisit) and monthly instalments (paycontracts) from a Schedule. check validates the terms in
 * the order the window shows them and fills a Checked with the parsed number, the fee and the
 * generated dates; createContract and changeContract then write everything inside one transaction.
 * Work that another computer could do first is checked again, or done by conditional updates,
 * inside the transaction. Each action first needs Right::Contracts, and the list functions only
 * build SQL with its parameters for the window to run.
 */
#include "contracts/subscriptions.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/bookings.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/profit.h"
#include "fiscal/fiscal_sale.h"
#include "invoicing/firms.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace morlenta::contracts {

namespace {

QString numberMissingText()
{
    return QStringLiteral("Въведете номер на договора!");
}
QString numberTakenText()
{
    return QStringLiteral("Toзи номер на договор вече съществува!");
}
// The fee's caption in the contract window, named by the parser's messages.
QString feeField()
{
    return QStringLiteral("Месечна такса");
}
QString feeText()
{
    return QStringLiteral("Tаксата трябва да е положително число!");
}
QString noDatesText()
{
    return QStringLiteral("Въведете дати за посещения при клиента!");
}
QString noWeekdaysText()
{
    return QStringLiteral("Отбележете дни от седмицата за посещения при клиента!");
}

// Gives day `day` of the month after d's, clamped to that month: from 31 January with day 31 it
// gives the last day of February, and from there the next call gives 31 March, because the day is
// passed on separately.
QDate nextMonthDay(const QDate &d, int day)
{
    const QDate first = QDate(d.year(), d.month(), 1).addMonths(1);
    return dayOfMonth(first.year(), first.month(), day);
}

// Saturday moves two days and Sunday one day, both to the following Monday.
QDate offWeekend(const QDate &d)
{
    if (d.dayOfWeek() == Qt::Saturday)
        return d.addDays(2);
    if (d.dayOfWeek() == Qt::Sunday)
        return d.addDays(1);
    return d;
}

// Example: start 15 March with day 10 gives 10 March, which is before the start, so the first
// candidate is 10 April.
void monthlyDay(QList<QDate> &out, const QDate &start, const QDate &end, int day)
{
    // The first day N on or after the start; a month without day N has its last day.
    QDate r = dayOfMonth(start.year(), start.month(), day);
    if (r < start)
        r = nextMonthDay(r, day);
    // A date is kept only while a full month after it still falls before the end, so the last
    // visit lies at least a month before the end. The weekend shift applies only to the stored
    // date, and r itself stays on day N for the next month.
    while (oneMonthLater(r) < end) {
        out.append(offWeekend(r));
        r = nextMonthDay(r, day);
    }
}

// What check derives from the clerk's text and hands on to the writers.
struct Checked {
    int number = 0;
    double fee = 0;
    QList<QDate> visits;
    QList<QDate> instalments;
};

// The checks every save makes, in the order the clerk sees them. `start` is
// where the generators begin; `newContract` also checks the number and client.
TermsResult check(Session &session, const ContractTerms &t, const QDate &start, bool newContract,
                  Checked &out)
{
    Prompt &prompt = *session.prompt;
    if (newContract) {
        bool ok = false;
        const QString digits = t.number.trimmed();
        // The number is trimmed and refused unless it is a whole positive number of at most nine
        // characters with digits only, so "+5", which toInt accepts, is refused too.
        out.number = digits.toInt(&ok);
        if (!ok || out.number <= 0 || digits.size() > 9 ||
            std::any_of(digits.begin(), digits.end(), [](QChar c) { return !c.isDigit(); })) {
            prompt.warning(numberMissingText());
            return {TermsField::Number};
        }
        // This check only warns early; createContract checks again inside its transaction.
        if (session.db->scalar(QStringLiteral("select count(*) from contracts where DogNo = ?"), {out.number})
                .toInt() > 0) {
            prompt.warning(numberTakenText());
            return {TermsField::Number};
        }
        if (t.clientId <= 0 || !invoicing::firmById(*session.db, t.clientId)) {
            prompt.warning(QStringLiteral("Изберете клиент от списъка на фирмите-клиенти!"));
            return {TermsField::Client};
        }
    }
    const MoneyInput fee = parseMoney(t.fee, feeField());
    // A fee that fails to parse counts as 0 and is refused; an accepted fee is above zero and
    // below one billion.
    out.fee = fee.ok() ? fee.value.amount() : 0;
    if (out.fee <= 0 || out.fee >= 1e9) {
        prompt.warning(finance::amountRefusal(fee, feeText()));
        return {TermsField::Fee};
    }
    const Schedule &s = t.schedule;
    if (s.kind == VisitKind::List && s.dates.isEmpty()) {
        prompt.warning(noDatesText());
        return {TermsField::Dates};
    }
    // A weekly schedule needs at least one weekday from 1 to 5, Monday to Friday; ticking only
    // weekend days is refused.
    if (s.kind == VisitKind::Weekly &&
        std::none_of(s.weekdays.begin(), s.weekdays.end(), [](int d) { return d >= 1 && d <= 5; })) {
        prompt.warning(noWeekdaysText());
        return {TermsField::Weekdays};
    }
    if (!t.end.isValid() || t.end < oneMonthLater(start)) {
        // The message names today's date when start was moved to today because the contract began
        // earlier, and the contract's beginning otherwise.
        prompt.warning(
            QStringLiteral("Крайният срок трябва да е поне един месец след ") +
            (start > t.begin ? QStringLiteral("днешната дата!") : QStringLiteral("началото на договора!")));
        return {TermsField::End};
    }
    if (s.kind == VisitKind::List) {
        for (const QDate &d : s.dates) {
            if (d > t.end) {
                prompt.warning(QStringLiteral("Въведената дата е след крайния срок на договора!"));
                return {TermsField::Dates};
            }
            if (d < start) {
                prompt.warning(QStringLiteral("Въведената дата е преди началото на посещенията (") +
                               dateText(start) + QStringLiteral(")!"));
                return {TermsField::Dates};
            }
        }
    }
    // These two refusals show no message and return only the field: a monthly first day must be 1
    // to 31, a second day 0 (none) to 31, and the pay day 1 to 31.
    if (s.kind == VisitKind::Monthly && (s.day1 < 1 || s.day1 > 31 || s.day2 < 0 || s.day2 > 31))
        return {TermsField::Dates};
    if (s.payDay < 1 || s.payDay > 31)
        return {TermsField::Fee};
    // The dates are generated only after every check has passed.
    out.visits = visitDates(s, start, t.end);
    out.instalments = instalmentDates(start, t.end, s.payDay);
    return {};
}

void writeVisits(data::Database &db, int number, const invoicing::Firm &firm, const QList<QDate> &dates)
{
    // Each visit copies the client's name and address as they are now and starts unvisited with
    // clerk 0.
    for (const QDate &d : dates)
        db.insert(QStringLiteral("homevisit"), {{QStringLiteral("DateVisit"), d},
                                                {QStringLiteral("Notes"), QString()},
                                                {QStringLiteral("ClientName"), firm.name},
                                                {QStringLiteral("ClientAdres"), firm.address},
                                                {QStringLiteral("idContract"), number},
                                                {QStringLiteral("visited"), false},
                                                {QStringLiteral("idClerk"), 0}});
}

void writeInstalments(data::Database &db, int number, double fee, const QList<QDate> &dates)
{
    for (const QDate &d : dates)
        db.insert(QStringLiteral("paycontracts"), {{QStringLiteral("data"), d},
                                                   {QStringLiteral("DogNo"), number},
                                                   {QStringLiteral("suma"), fee},
                                                   {QStringLiteral("payed"), false}});
}

// True when any paid instalment is dated after today; a paid instalment due today does not count.
bool futurePaid(data::Database &db, int dogNo, const QDate &today)
{
    return db.scalar(QStringLiteral(
                         "select count(*) from paycontracts where DogNo = ? and payed = ? and data > ?"),
                     {dogNo, true, today})
               .toInt() > 0;
}

QString futurePaidChangeText()
{
    return QStringLiteral(
        "Не можете да променяте условия по договор, \nпо който има направени бъдещи плащания!");
}
QString futurePaidCancelText()
{
    return QStringLiteral("Не можете да анулирате договор, по който\nима направени бъдещи плащания!");
}

struct ContractRow {
    int clientId = 0;
    QDate begin, end;
    bool cancelled = false;
};
std::optional<ContractRow> contractRow(data::Database &db, int dogNo)
{
    const QVariantList r = db.firstRow(
        QStringLiteral("select idClient, DateDog, endDate, AnulDate from contracts where DogNo = ?"),
        {dogNo});
    if (r.isEmpty())
        return std::nullopt;
    // The contract counts as cancelled when AnulDate is set, whatever its date.
    return ContractRow{r[0].toInt(), data::storedDate(r[1]), data::storedDate(r[2]), !r[3].isNull()};
}

} // namespace

QDate dayOfMonth(int year, int month, int day)
{
    const QDate first(year, month, 1);
    // The day is clamped into the month: day 30 of a February gives its last day, and day 0 gives
    // the 1st.
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

QDate oneMonthLater(const QDate &d)
{
    return d.addMonths(1); // Qt clamps the day to the month's length
}

// Generation starts on the later of the beginning and today, so a contract dated in the past gets
// no visits or instalments before today.
QDate startDay(const QDate &begin, const QDate &today)
{
    return std::max(begin, today);
}

QDate earliestEnd(const QDate &begin, const QDate &today)
{
    // Example: beginning 1 March and today 10 April give the later of 1 April and 10 May, which is
    // 10 May; a beginning not before today gives one month after the beginning.
    QDate limit = oneMonthLater(begin);
    if (begin < today)
        limit = std::max(limit, oneMonthLater(today));
    return limit;
}

int secondDay(int day1, int day2)
{
    // A second day counts only when it is at least two days after the first: 10 with 11 gives 0,
    // 10 with 12 gives 12, and a second day of 0 gives 0.
    return day2 > day1 + 1 ? day2 : 0;
}

QList<QDate> weeklyVisits(const QDate &start, const QDate &end, const QList<int> &weekdays)
{
    QList<QDate> out;
    for (int w : weekdays) {
        if (w < 1 || w > 5)
            continue;
        // The ticked weekday on or after the start is not a visit itself: the
        // first visit comes a week later.
        QDate d = start.addDays((w - start.dayOfWeek() + 7) % 7);
        // Every appended visit falls strictly before the end.
        while (d.addDays(7) < end) {
            d = d.addDays(7);
            out.append(d);
        }
    }
    // Sorting merges the lists made for each weekday into date order.
    std::sort(out.begin(), out.end());
    return out;
}

QList<QDate> monthlyVisits(const QDate &start, const QDate &end, int day1, int day2)
{
    QList<QDate> out;
    monthlyDay(out, start, end, day1);
    if (day2 > 0)
        monthlyDay(out, start, end, day2);
    std::sort(out.begin(), out.end());
    // Both days can land on the same date, as days 29 and 31 do in a February of 28 days, and the
    // repeat is removed.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QList<QDate> visitDates(const Schedule &s, const QDate &start, const QDate &end)
{
    QList<QDate> out;
    switch (s.kind) {
    case VisitKind::Weekly: out = weeklyVisits(start, end, s.weekdays); break;
    // A monthly schedule returns at once, since monthlyVisits already sorts and removes repeats; a
    // listed schedule is sorted and cleared of repeated dates below.
    case VisitKind::Monthly: return monthlyVisits(start, end, s.day1, secondDay(s.day1, s.day2));
    case VisitKind::List: out = s.dates; break;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QList<QDate> instalmentDates(const QDate &start, const QDate &end, int payDay)
{
    QList<QDate> out;
    // The first instalment is on the pay day on or after the start, then one a month while before
    // the end: start 15 March, pay day 10 and end 15 June give 10 April, 10 May and 10 June.
    // Unlike visits, instalments are not moved off weekends.
    QDate p = dayOfMonth(start.year(), start.month(), payDay);
    if (start > p)
        p = nextMonthDay(p, payDay);
    while (p < end) {
        out.append(p);
        p = nextMonthDay(p, payDay);
    }
    return out;
}

QString periodText(const QDate &due)
{
    static const char *const kMonths[] = {"януари",    "февруари", "март",    "април",
                                          "май",       "юни",      "юли",     "август",
                                          "септември", "октомври", "ноември", "декември"};
    // The month's name followed by its year: a due date in March gives "март" and then the year.
    return QString::fromUtf8(kMonths[due.month() - 1]) + QLatin1Char(' ') + QString::number(due.year());
}

TermsResult createContract(Session &session, const ContractTerms &terms, const QDate &today)
{
    // Without the right, nothing is written and no message is shown.
    if (!session.hasRight(Right::Contracts))
        return {TermsField::Number};
    data::Database &db = *session.db;
    Checked c;
    const QDate start = startDay(terms.begin, today);
    TermsResult r = check(session, terms, start, true, c);
    if (r.field != TermsField::None)
        return r;
    // The firm exists here because check, run for a new contract, refused a client it could not
    // find.
    const invoicing::Firm firm = *invoicing::firmById(db, terms.clientId);
    bool taken = false;
    try {
        data::Transaction tx(db);
        // Another computer may have taken the number since the check.
        if (db.scalar(QStringLiteral("select count(*) from contracts where DogNo = ?"), {c.number}).toInt() >
            0) {
            taken = true;
            tx.commit();
        } else {
            db.insert(QStringLiteral("contracts"), {{QStringLiteral("DogNo"), c.number},
                                                    {QStringLiteral("DateDog"), terms.begin},
                                                    {QStringLiteral("idClient"), terms.clientId},
                                                    {QStringLiteral("OpisUredi"), terms.devices},
                                                    {QStringLiteral("FreqVisit"), int(terms.schedule.kind)},
                                                    {QStringLiteral("endDate"), terms.end},
                                                    {QStringLiteral("Taksa"), c.fee}});
            writeVisits(db, c.number, firm, c.visits);
            writeInstalments(db, c.number, c.fee, c.instalments);
            tx.commit();
        }
    } catch (const data::DbError &e) {
        // A unique violation from the insert, such as another computer inserting the same number
        // at the same moment, counts as a taken number; any other failure propagates to the
        // caller.
        if (!e.isUniqueViolation())
            throw;
        taken = true;
    }
    if (taken) {
        session.prompt->warning(numberTakenText());
        return {TermsField::Number};
    }
    return {TermsField::None, true};
}

// An empty text means the change is allowed.
QString changeRefusal(data::Database &db, int dogNo, const QDate &today)
{
    return futurePaid(db, dogNo, today) ? futurePaidChangeText() : QString();
}

// An empty text means cancelling is allowed.
QString cancelRefusal(data::Database &db, int dogNo, const QDate &today)
{
    return futurePaid(db, dogNo, today) ? futurePaidCancelText() : QString();
}

// Rebuilds the terms of a stored contract for the change window, recovering the schedule from the
// visits dated today or later.
std::optional<ContractTerms> termsForChange(data::Database &db, int dogNo, const QDate &today)
{
    const QVariantList r = db.firstRow(
        QStringLiteral(
            "select idClient, DateDog, endDate, Taksa, OpisUredi, FreqVisit from contracts where DogNo = ?"),
        {dogNo});
    if (r.isEmpty())
        return std::nullopt;
    ContractTerms t;
    t.number = QString::number(dogNo);
    t.clientId = r[0].toInt();
    t.begin = data::storedDate(r[1]);
    t.end = data::storedDate(r[2]);
    t.fee = moneyText(r[3].toDouble());
    t.devices = r[4].toString();
    const int kind = r[5].toInt();
    // A stored FreqVisit of 0 reads as weekly, 2 as a list, and any other value as monthly.
    t.schedule.kind = kind == 0 ? VisitKind::Weekly : kind == 2 ? VisitKind::List : VisitKind::Monthly;

    QList<QDate> visits;
    for (const QVariantList &v :
         db.rows(QStringLiteral("select DateVisit from homevisit where idContract = ? and DateVisit >= ? "
                                "order by DateVisit"),
                 {dogNo, today}))
        visits.append(data::storedDate(v[0]));
    Schedule &s = t.schedule;
    switch (s.kind) {
    case VisitKind::Weekly:
        // The weekdays come from at most the first five upcoming visits, Monday to Friday only,
        // without repeats, and are sorted.
        for (int i = 0; i < std::min<qsizetype>(5, visits.size()); ++i)
            if (!s.weekdays.contains(visits[i].dayOfWeek()) && visits[i].dayOfWeek() <= 5)
                s.weekdays.append(visits[i].dayOfWeek());
        std::sort(s.weekdays.begin(), s.weekdays.end());
        break;
    case VisitKind::Monthly: {
        if (visits.isEmpty())
            break;
        // A visit on a Monday may have been moved off a weekend: take the
        // days whose schedule gives back exactly the visits there are.
        auto candidates = [](const QDate &d) {
            QList<int> days{d.day()};
            if (d.dayOfWeek() == Qt::Monday)
                for (int back : {1, 2})
                    if (d.day() > back)
                        days.append(d.day() - back);
            // The last days of a short month may stand for a later day.
            if (d.day() >= 28 && d.day() == d.daysInMonth())
                for (int day = d.day() + 1; day <= 31; ++day)
                    days.append(day);
            return days;
        };
        // The first guess comes from the first two visit days in order and stays when no candidate
        // below matches.
        s.day1 = visits[0].day();
        s.day2 = visits.size() > 1 && visits[1].day() != visits[0].day() ? visits[1].day() : 0;
        if (s.day2 > 0 && s.day2 < s.day1)
            std::swap(s.day1, s.day2);
        bool found = false;
        // Single days are tried first; one whose schedule, from the same start to the same end,
        // gives back exactly the stored visits is taken.
        for (int d1 : candidates(visits[0])) {
            if (monthlyVisits(startDay(t.begin, today), t.end, d1, 0) == visits) {
                s.day1 = d1;
                s.day2 = 0;
                found = true;
                break;
            }
        }
        // Only then are pairs of candidates from the first two visits tried, the smaller as the
        // first day.
        if (!found && visits.size() > 1)
            for (int a : candidates(visits[0])) {
                for (int b : candidates(visits[1]))
                    if (monthlyVisits(startDay(t.begin, today), t.end, std::min(a, b), std::max(a, b)) ==
                        visits) {
                        s.day1 = std::min(a, b);
                        s.day2 = std::max(a, b);
                        found = true;
                        break;
                    }
                if (found)
                    break;
            }
        // The second day is normalised the same way generation reads it.
        s.day2 = secondDay(s.day1, s.day2);
        break;
    }
    case VisitKind::List: s.dates = visits; break;
    }
    const QVariant pay = db.scalar(
        QStringLiteral("select min(data) from paycontracts where DogNo = ? and payed = ? and data >= ?"),
        {dogNo, false, today});
    // The pay day is the day of the earliest unpaid instalment from today on, or the contract's
    // first day when there is none.
    s.payDay = pay.isNull() ? data::storedDate(r[1]).day() : data::storedDate(pay).day();
    return t;
}

TermsResult changeContract(Session &session, int dogNo, const ContractTerms &terms, const QDate &today)
{
    // Without the right, or for a contract that has ended or was cancelled, it returns at once
    // without a message.
    if (!session.hasRight(Right::Contracts))
        return {TermsField::Fee};
    data::Database &db = *session.db;
    const std::optional<ContractRow> row = contractRow(db, dogNo);
    if (!row || !contractRunning(row->end, today) || row->cancelled)
        return {TermsField::End};
    if (futurePaid(db, dogNo, today)) {
        session.prompt->warning(futurePaidChangeText());
        return {TermsField::Fee};
    }
    Checked c;
    ContractTerms t = terms;
    // The stored beginning is used, whatever beginning the terms carry; number and client are not
    // checked or changed.
    t.begin = row->begin;
    // A contract that has not started yet keeps its start.
    TermsResult r = check(session, t, startDay(row->begin, today), false, c);
    if (r.field != TermsField::None)
        return r;
    const std::optional<invoicing::Firm> firm = invoicing::firmById(db, row->clientId);
    bool refused = false;
    {
        data::Transaction tx(db);
        // Only the devices, the schedule kind, the end and the fee are updated.
        db.execute(QStringLiteral("update contracts set OpisUredi = ?, FreqVisit = ?, endDate = ?, Taksa = ? "
                                  "where DogNo = ?"),
                   {t.devices, int(t.schedule.kind), t.end, c.fee, dogNo});
        // Recorded visits are kept: they happened.
        db.execute(QStringLiteral("delete from homevisit where idContract = ? and DateVisit >= ? and "
                                  "(visited = ? or visited is null)"),
                   {dogNo, today, false});
        // Unpaid instalments from today on are deleted; paid ones stay.
        db.execute(QStringLiteral("delete from paycontracts where DogNo = ? and data >= ? and "
                                  "(payed = ? or payed is null)"),
                   {dogNo, today, false});
        // Checked after the delete: an instalment being paid from another computer
        // meanwhile has made it wait, and its payment is seen now.
        if (futurePaid(db, dogNo, today)) {
            refused = true; // rolled back
        } else {
            QList<QDate> visits;
            // Visits that survived the delete, which are the recorded ones, are not written again
            // on the same date.
            QSet<QDate> kept;
            for (const QVariantList &v :
                 db.rows(QStringLiteral(
                             "select DateVisit from homevisit where idContract = ? and DateVisit >= ?"),
                         {dogNo, today}))
                kept.insert(data::storedDate(v[0]));
            for (const QDate &d : c.visits)
                if (!kept.contains(d))
                    visits.append(d);
            // A month already paid is not charged again.
            QSet<int> paidMonths;
            for (const QVariantList &v :
                 db.rows(QStringLiteral("select data from paycontracts where DogNo = ? and data >= ?"),
                         {dogNo, QDate(today.year(), today.month(), 1)}))
                paidMonths.insert(data::storedDate(v[0]).year() * 12 + data::storedDate(v[0]).month());
            QList<QDate> instalments;
            for (const QDate &d : c.instalments)
                if (!paidMonths.contains(d.year() * 12 + d.month()))
                    instalments.append(d);
            // An empty firm is used when the client row is missing, so the visits get empty name
            // and address.
            writeVisits(db, dogNo, firm.value_or(invoicing::Firm{}), visits);
            writeInstalments(db, dogNo, c.fee, instalments);
            tx.commit();
        }
    }
    if (refused) {
        session.prompt->warning(futurePaidChangeText());
        return {TermsField::Fee};
    }
    return {TermsField::None, true};
}

bool cancelContract(Session &session, int dogNo, const QDate &today)
{
    if (!session.hasRight(Right::Contracts))
        return false;
    data::Database &db = *session.db;
    const std::optional<ContractRow> row = contractRow(db, dogNo);
    if (!row || !contractRunning(row->end, today) || row->cancelled)
        return false;
    if (futurePaid(db, dogNo, today)) {
        session.prompt->warning(futurePaidCancelText());
        return false;
    }
    // The question proposes No, so Enter keeps the contract.
    const PromptAnswer a = session.prompt->askProposing(
        QStringLiteral("Анулиране"),
        QStringLiteral(
            "При анулиране на договора ще бъдат изтрити\nвсички дати за посещения след днешна дата "
            "и\nи всички бъдещи плащания по този договор\n\nЖелаете ли да анулирате този договор?"),
        PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::No);
    if (a != PromptAnswer::Yes)
        return false;
    bool refused = false;
    {
        data::Transaction tx(db);
        // Once: a second computer cancelling the same contract changes nothing.
        if (db.execute(QStringLiteral("update contracts set endDate = ?, AnulDate = ? where DogNo = ? and "
                                      "AnulDate is null"),
                       {today, today, dogNo}) == 0)
            return false;
        // Visits after today are deleted, so today's visit stays; unpaid instalments from today on
        // are deleted.
        db.execute(QStringLiteral("delete from homevisit where idContract = ? and DateVisit > ? and "
                                  "(visited = ? or visited is null)"),
                   {dogNo, today, false});
        db.execute(QStringLiteral("delete from paycontracts where DogNo = ? and data >= ? and "
                                  "(payed = ? or payed is null)"),
                   {dogNo, today, false});
        // Checked after the delete: an instalment being paid from another computer
        // meanwhile has made it wait, and its payment is seen now.
        refused = futurePaid(db, dogNo, today);
        if (!refused)
            tx.commit();
    }
    if (refused)
        session.prompt->warning(futurePaidCancelText());
    return !refused;
}

bool payNextInstalment(Session &session, int dogNo, const QDateTime &now)
{
    if (!session.hasRight(Right::Contracts))
        return false;
    data::Database &db = *session.db;
    // The earliest unpaid instalment by date, then id, whatever today's date is, so an overdue one
    // is paid first.
    const QVariantList due = db.firstRow(
        QStringLiteral(
            "select id, data, suma from paycontracts where DogNo = ? and (payed = ? or payed is null) "
            "order by data, id"),
        {dogNo, false});
    if (due.isEmpty())
        return false;
    const qint64 id = due[0].toLongLong();
    const QDate date = data::storedDate(due[1]);
    const double amount = due[2].toDouble();
    const std::optional<ContractRow> row = contractRow(db, dogNo);
    if (!row)
        return false;
    if (!session.prompt->yesNo(QStringLiteral("Ще се извърши плащане за ") + dateText(date) +
                                   QStringLiteral("\nЖелаете ли да продължите?"),
                               QStringLiteral("Плащане")))
        return false;
    const QString client = invoicing::firmById(db, row->clientId).value_or(invoicing::Firm{}).name;
    const QString number = QString::number(dogNo);
    const QString period = periodText(date);
    const QDate today = now.date();
    bool paid = false;
    fiscal::SaleReceipt receipt;
    receipt.what = QStringLiteral("По абонаментен договор №") + number + QStringLiteral(", ") + client;
    receipt.lines.append({QStringLiteral("Абонамент №") + number + QStringLiteral(" за ") + period, 1, amount,
                          fiscal::TaxKind::Service});
    receipt.payTo(Money::rounded(amount));
    fiscal::paySale(session, receipt, [&](const QString &unp) {
        // Reset at the start of the callback, so only a call whose update changed the row leaves
        // it true.
        paid = false;
        const Currency currency = finance::postingCurrency(db, today);
        // Paid once, also when two computers pay at the same moment.
        if (db.execute(QStringLiteral(
                           "update paycontracts set payed = ? where id = ? and (payed = ? or payed is null)"),
                       {true, id, false}) == 1) {
            finance::addFixedBooking(db, finance::BookingKind::Income, finance::Category::Subscriptions,
                                     today, amount,
                                     QStringLiteral("По договор №") + number + QStringLiteral(", ") + client +
                                         QStringLiteral(" за ") + period);
            finance::postCash(
                db, session.clerkId,
                {Money::fromAmount(amount), currency,
                 QStringLiteral("По абонаментен договор №") + number + QStringLiteral(", ") + client},
                now);
            finance::addProfit(db, today, ProfitContracts, currency, amount);
            db.insert(QStringLiteral("payNoFact"),
                      {{QStringLiteral("idClient"), row->clientId},
                       {QStringLiteral("data"), today},
                       {QStringLiteral("opis"),
                        QStringLiteral("Плащане по договор №") + number + QStringLiteral(" - за ") + period},
                       {QStringLiteral("suma"), amount},
                       {QStringLiteral("Unp"), unp.isEmpty() ? QVariant() : QVariant(unp)}});
            // The text the callback receives is stored on the instalment only when it is not
            // empty.
            if (!unp.isEmpty())
                db.execute(QStringLiteral("update paycontracts set Unp = ? where id = ?"), {unp, id});
            paid = true;
        } else if (!unp.isEmpty()) {
            // Paid by another computer meanwhile: no receipt for it.
            throw StateChanged(QStringLiteral("Тази вноска вече е платена от друг компютър!"));
        }
    });
    // The warning below is shown whenever paySale returns with paid left false.
    if (!paid)
        session.prompt->warning(QStringLiteral("Тази вноска вече е платена от друг компютър!"));
    return paid;
}

bool visitRecordable(const QDate &visit, bool visited, const QDate &today)
{
    // A visit can be recorded while unvisited and dated at most seven days ahead; a past visit of
    // any age qualifies.
    return !visited && visit.isValid() && visit <= today.addDays(7);
}

bool recordVisit(Session &session, qint64 visitId, int clerkId, const QString &note, const QDate &today)
{
    if (!session.hasRight(Right::Contracts))
        return false;
    data::Database &db = *session.db;
    const QVariantList v =
        db.firstRow(QStringLiteral("select DateVisit, visited from homevisit where id = ?"), {visitId});
    if (v.isEmpty())
        return false;
    if (!visitRecordable(data::storedDate(v[0]), v[1].toBool(), today)) {
        // An already visited row is refused silently; only a date too far ahead is warned about.
        if (!v[1].toBool())
            session.prompt->warning(QStringLiteral("Не можете да отчетете посещение, което е за\nтолкова "
                                                   "отдалечена дата от днешната!"));
        return false;
    }
    // The clerk must exist and be active.
    if (db.scalar(QStringLiteral("select count(*) from clerks where id = ? and Active = ?"), {clerkId, true})
            .toInt() == 0) {
        session.prompt->warning(QStringLiteral("Изберете служител, направил посещението!"));
        return false;
    }
    data::Transaction tx(db);
    // The condition on visited makes a visit recorded meanwhile from another computer change no
    // row and give false; field2 receives the report date as text.
    const int n =
        db.execute(QStringLiteral("update homevisit set visited = ?, Notes = ?, idClerk = ?, field2 = ? "
                                  "where id = ? and (visited = ? or visited is null)"),
                   {true, note, clerkId, dateText(today), visitId, false});
    tx.commit();
    return n == 1;
}

QList<ActiveClerk> activeClerks(data::Database &db)
{
    QList<ActiveClerk> out;
    for (const QVariantList &r :
         db.rows(QStringLiteral("select id, Name from clerks where Active = ? order by Name"), {true}))
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

ListQuery contractList(ContractList which, const QDate &today)
{
    QString sql =
        QStringLiteral("select c.id, c.DogNo, c.DateDog, f.Name as Client, c.OpisUredi, c.FreqVisit, "
                       "c.endDate, c.Taksa, c.AnulDate from contracts c left join firms f on f.ID = "
                       "c.idClient");
    QVariantList params;
    switch (which) {
    case ContractList::Running:
        // A contract cancelled today ends today: it is running until the day is over.
        sql += QStringLiteral(" where c.endDate >= ? and (c.AnulDate is null or c.AnulDate >= ?)");
        // A contract cancelled today matches both this list and the cancelled one.
        params << today << today;
        break;
    case ContractList::Ended:
        // Ended leaves out cancelled contracts; Cancelled lists every cancelled one whatever its
        // end date.
        sql += QStringLiteral(" where c.endDate < ? and c.AnulDate is null");
        params << today;
        break;
    case ContractList::Cancelled: sql += QStringLiteral(" where c.AnulDate is not null"); break;
    case ContractList::All: break;
    }
    sql += QStringLiteral(" order by c.DogNo");
    return {sql, params};
}

ListQuery visitList(int dogNo)
{
    // Sorting by date and then id keeps the order of visits on the same day the same each time.
    return {QStringLiteral(
                "select h.id, h.DateVisit, h.visited, c.Name as Clerk, h.field2 as DateReport, h.Notes, "
                "h.ClientName, h.ClientAdres from homevisit h left join clerks c on c.id = h.idClerk "
                "where h.idContract = ? order by h.DateVisit, h.id"),
            {dogNo}};
}

ListQuery instalmentList(int dogNo)
{
    // Instalments are sorted by date and then id, the order payNextInstalment pays them in.
    return {QStringLiteral(
                "select id, data, suma, payed, Unp from paycontracts where DogNo = ? order by data, id"),
            {dogNo}};
}

bool contractRunning(const QDate &endDate, const QDate &today)
{
    // A contract runs only while its end date is after today, so one ending or cancelled today no
    // longer runs here; an invalid end date never runs.
    return endDate.isValid() && endDate > today;
}

} // namespace morlenta::contracts
