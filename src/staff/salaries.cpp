/*
 * Implements clerks' monthly pay over two tables. paymClerks holds the dated items of a month:
 * positive for earnings and bonuses, negative for advances and deductions. zaplati holds the
 * paid-salary row of a clerk and month. addItem and paySalary check the caller's right, open a
 * data::Transaction and re-check salaryPaid inside it before posting to the till and the expense
 * bookings and writing their rows. Once a month has a zaplati row, it takes no more items.
 * salaryFigures derives the figures paySalary stores, and paidSalary reads them back.
 */
#include "staff/salaries.h"

#include "common/money.h"
#include "common/preferences.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/bookings.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"

#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace morlenta::staff {

QString monthName(int month)
{
    static const char *const kNames[] = {"Януари",    "Февруари", "Март",    "Април",
                                         "Май",       "Юни",      "Юли",     "Август",
                                         "Септември", "Октомври", "Ноември", "Декември"};
    // Months are 1-based: 1 gives the first name, while 0 or 13 give an empty string.
    return month >= 1 && month <= 12 ? QString::fromUtf8(kNames[month - 1]) : QString();
}

QList<PaymItem> monthItems(data::Database &db, qint64 idClerk, int month, int year)
{
    QString sql = QStringLiteral("select p.id, p.idClerk, c.Name, p.data, p.noPor, p.notes, p.suma, p.payed "
                                 "from paymClerks p left join clerks c on c.id = p.idClerk "
                                 "where p.mesec = ? and p.godina = ?");
    QVariantList params{month, year};
    // With idClerk 0 or below the clerk filter is left out and every clerk's items of the month
    // are returned, sorted by clerk name.
    if (idClerk > 0) {
        sql += QStringLiteral(" and p.idClerk = ?");
        params << idClerk;
    }
    // The left join keeps items whose clerk row is missing; their name reads as an empty string.
    QSqlQuery q = db.exec(sql + QStringLiteral(" order by c.Name, p.data, p.id"), params);
    QList<PaymItem> out;
    while (q.next())
        out << PaymItem{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                        q.value(3).toDate(),     q.value(4).toLongLong(), q.value(5).toString(),
                        q.value(6).toDouble(),   q.value(7).toBool()};
    return out;
}

bool salaryPaid(data::Database &db, qint64 idClerk, int month, int year)
{
    // Any zaplati row for the clerk and month counts as paid, whatever its amounts.
    return db.scalar(QStringLiteral(
                         "select count(*) from zaplati where idClerk = ? and mesec = ? and godina = ?"),
                     {idClerk, month, year})
               .toInt() > 0;
}

QList<std::pair<qint64, QString>> activeClerks(data::Database &db)
{
    QList<std::pair<qint64, QString>> out;
    QSqlQuery q =
        db.exec(QStringLiteral("select id, Name from clerks where Active = ? order by Name"), {true});
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

SalaryReport paidSalaries(const QDate &from, const QDate &to)
{
    SalaryReport r;
    // Only the query text and its parameters are built here; the caller runs them. Suma adds
    // earnings and base pay without subtracting minus.
    r.sql =
        QStringLiteral("select z.id, c.Name, z.data, z.minus, z.percent, z.zaplata, z.mesec, z.godina, "
                       "z.percent + z.zaplata as Suma from zaplati z left join clerks c on c.id = z.idClerk");
    // Whole years compare first, so that the year's index serves the period.
    QStringList where;
    // Only year and month of each bound are used. For example, from 2023-11-15 and to 2024-02-03
    // select November 2023 through February 2024, whatever the days.
    if (from.isValid()) {
        where << QStringLiteral("(z.godina > ? or (z.godina = ? and z.mesec >= ?))");
        r.params << from.year() << from.year() << from.month();
    }
    if (to.isValid()) {
        where << QStringLiteral("(z.godina < ? or (z.godina = ? and z.mesec <= ?))");
        r.params << to.year() << to.year() << to.month();
    }
    // Two invalid dates leave no where clause, so every paid salary is listed.
    if (!where.isEmpty())
        r.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    r.sql += QStringLiteral(" order by z.godina, z.mesec, c.Name");
    return r;
}

QString salaryPaidText()
{
    return QStringLiteral(
        "За този месец вече е изплатена заплатата на избрания служител\nНе можете да въвеждате суми!");
}

QString positiveAmountText()
{
    return QStringLiteral("Въведете положително число");
}

QString reasonText()
{
    return QStringLiteral("Моля въведете основание");
}

namespace {

QString clerkName(data::Database &db, qint64 idClerk)
{
    return db.scalar(QStringLiteral("select Name from clerks where id = ?"), {idClerk}).toString();
}

} // namespace

std::optional<QString> addItem(Session &session, qint64 idClerk, ItemKind kind, const QString &amountText,
                               const QString &rawReason, const QDateTime &now)
{
    // An advance needs the advances right; deductions and bonuses share one right.
    requireRight(session, kind == ItemKind::Advance ? Right::Advances : Right::DeductionsBonuses);
    const MoneyInput typed = parseMoney(amountText, finance::CashDesk::amountField());
    // Text that does not parse and a zero or negative amount are both refused with the message
    // finance::amountRefusal builds from the parse result.
    if (!typed.ok() || !(typed.value > Money()))
        return finance::amountRefusal(typed, positiveAmountText());
    const double amount = typed.value.amount();
    // An advance always gets a fixed reason, so the empty-reason check can only refuse a deduction
    // or bonus.
    const QString reason = kind == ItemKind::Advance ? QStringLiteral("Аванс") : rawReason.trimmed();
    if (reason.isEmpty())
        return reasonText();
    data::Database &db = *session.db;
    // The item always belongs to the month of now; the caller cannot date it elsewhere.
    const int month = now.date().month(), year = now.date().year();
    data::Transaction tx(db);
    // Read inside the write: another computer may have paid the month meanwhile.
    if (salaryPaid(db, idClerk, month, year))
        return salaryPaidText();
    // Only an advance moves money now: it posts a negative till entry in the day's posting
    // currency and books the same amount as a salary expense.
    if (kind == ItemKind::Advance) {
        const Currency currency = finance::postingCurrency(db, now.date());
        const QString text = QStringLiteral("Аванс за ") + clerkName(db, idClerk) + QStringLiteral(" - ") +
                             monthName(month) + QLatin1Char(' ') + QString::number(year);
        finance::postCash(db, session.clerkId, {-typed.value, currency, text}, now);
        finance::addFixedBooking(db, finance::BookingKind::Expense, finance::Category::Salaries, now.date(),
                                 amount, text);
    }
    // The sign is stored in suma: a bonus of 50 becomes 50, while an advance or deduction of 50
    // becomes -50.
    db.insert(QStringLiteral("paymClerks"),
              {{QStringLiteral("idClerk"), idClerk},
               {QStringLiteral("data"), now.date()},
               {QStringLiteral("mesec"), month},
               {QStringLiteral("godina"), year},
               {QStringLiteral("suma"), kind == ItemKind::Bonus ? amount : -amount},
               {QStringLiteral("payed"), false},
               {QStringLiteral("notes"), reason}});
    // An early return above leaves the transaction without commit, so a refusal writes nothing.
    tx.commit();
    return std::nullopt;
}

SalaryFigures salaryFigures(data::Database &db, qint64 idClerk, int month, int year)
{
    SalaryFigures f;
    // The base pay is read from the clerk's current row, not from any earlier value.
    f.zaplata = db.scalar(QStringLiteral("select Pay from clerks where id = ?"), {idClerk}).toDouble();
    double earnings = 0;
    // Items count whether or not they are already marked payed. For example, items +120, -30, +15
    // and -10 give minus 40 and earnings 135.
    for (const PaymItem &i : monthItems(db, idClerk, month, year)) {
        f.minus += i.avans();
        earnings += i.zarabotka();
    }
    // Only the advance and deduction total is rounded here; the earnings pass through Money before
    // being cut to whole units.
    f.minus = Money::rounded(f.minus);
    // The salary row keeps the earnings as a whole number.
    f.percent = int(Money::fromAmount(earnings).wholeUnits());
    return f;
}

std::optional<SalaryFigures> paidSalary(data::Database &db, qint64 idClerk, int month, int year)
{
    const QVariantList row = db.firstRow(QStringLiteral("select zaplata, minus, percent, data from zaplati "
                                                        "where idClerk = ? and mesec = ? and godina = ?"),
                                         {idClerk, month, year});
    // An empty row means no salary was paid for that clerk and month.
    if (row.isEmpty())
        return std::nullopt;
    SalaryFigures f;
    f.zaplata = row[0].toDouble();
    f.minus = row[1].toDouble();
    f.percent = row[2].toInt();
    f.paidOn = data::storedDate(row[3]);
    return f;
}

YearMonth firstUseMonth(Session &session)
{
    const QDate today = QDate::currentDate();
    // Without preferences the current month is used; a missing key in the preferences also falls
    // back to the current year or month.
    if (!session.prefs)
        return {today.year(), today.month()};
    return {session.prefs->intValue(QLatin1String(Pref::FirstTimeYear), today.year()),
            session.prefs->intValue(QLatin1String(Pref::FirstTimeMonth), today.month())};
}

YearMonth previousMonth(const QDate &today)
{
    // Starting from day 1 lets addMonths step back across the year: January 2024 gives December
    // 2023.
    const QDate p = QDate(today.year(), today.month(), 1).addMonths(-1);
    return {p.year(), p.month()};
}

std::optional<QString> paySalary(Session &session, qint64 idClerk, int month, int year, const QDateTime &now)
{
    requireRight(session, Right::SalaryPayment);
    const YearMonth chosen{year, month}, current{now.date().year(), now.date().month()};
    // Equality is tested first. With now in March 2024, month 3 of 2024 gets the current-month
    // refusal and month 4 of 2024 gets the future-period refusal.
    if (chosen == current)
        return QStringLiteral("Не можете да плащате преди да е приключил текущия месец");
    if (current < chosen)
        return QStringLiteral("Не можете да плащате за бъдещ период");
    data::Database &db = *session.db;
    const QString name = clerkName(db, idClerk);
    const QString period = monthName(month) + QLatin1Char(' ') + QString::number(year);
    // Built before the transaction so that the unique-violation handler below can return the same
    // message.
    const QString paidTwice = QStringLiteral("Заплатата на %1 за %2 вече е изплатена!").arg(name, period);
    try {
        data::Transaction tx(db);
        // Once per clerk and month, also when two computers pay at once (unique index behind it).
        if (salaryPaid(db, idClerk, month, year))
            return paidTwice;
        const Currency currency = finance::postingCurrency(db, now.date());
        const SalaryFigures f = salaryFigures(db, idClerk, month, year);
        // The net is base pay plus whole-unit earnings less advances and deductions. For example,
        // 800 + 135 - 40 gives 895, which is paid from the till and booked as the expense.
        const double a = Money::rounded(f.net());
        finance::postCash(db, session.clerkId,
                          {Money::fromAmount(-a), currency,
                           QStringLiteral("Заплата - ") + name + QStringLiteral(" - ") + period},
                          now);
        finance::addFixedBooking(db, finance::BookingKind::Expense, finance::Category::Salaries, now.date(),
                                 a, name + QStringLiteral(" - ") + period);
        // The zaplati row keeps the parts that made the net, so paidSalary can show the salary as
        // it was paid.
        db.insert(QStringLiteral("zaplati"), {{QStringLiteral("idClerk"), idClerk},
                                              {QStringLiteral("data"), now.date()},
                                              {QStringLiteral("minus"), f.minus},
                                              {QStringLiteral("percent"), f.percent},
                                              {QStringLiteral("zaplata"), f.zaplata},
                                              {QStringLiteral("mesec"), month},
                                              {QStringLiteral("godina"), year}});
        // Every item of the clerk's month is marked payed in the same transaction as the salary
        // row.
        db.execute(
            QStringLiteral("update paymClerks set payed = ? where idClerk = ? and mesec = ? and godina = ?"),
            {true, idClerk, month, year});
        tx.commit();
    } catch (const data::DbError &e) {
        if (!e.isUniqueViolation())
            throw;
        // Any other database error is rethrown; only a unique violation is reported as a second
        // payment.
        return paidTwice;
    }
    return std::nullopt;
}

} // namespace morlenta::staff
