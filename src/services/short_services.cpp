/*
 * Reads and writes the small-job price list, records a paid batch of jobs, builds the report's
 * statement and keeps the list of outside services, all through the session's database. Each
 * writing function first calls requireRight, then checks its input, then does its reads and writes
 * inside one data::Transaction. That transaction is committed even when the function refuses
 * early, at which point nothing has been written. recordBatch links the batch to the fiscal sale:
 * it builds the receipt from the jobs and does every money and log write inside the callback it
 * passes to fiscal::paySale. The text functions return the fixed messages the windows show.
 */
#include "services/short_services.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/bookings.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "fiscal/fiscal_sale.h"

#include <QSqlQuery>

#include <cmath>

namespace morlenta::services {

QList<ShortService> loadShortServices(data::Database &db)
{
    QList<ShortService> list;
    QSqlQuery q =
        db.exec(QStringLiteral("select id, Service, pr1, pr2 from short_service order by Service, id"));
    while (q.next())
        list.append(
            {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    return list;
}

ServiceSave saveShortService(const Session &session, ShortService &s)
{
    requireRight(session, Right::EditPriceLists);
    data::Database &db = *session.db;
    s.service = s.service.trimmed();
    // The checks run in a fixed order (price, share, name), so input that fails several of them
    // reports Price. The price is judged after rounding: a value that Money::rounded brings to 0
    // gives Price, and so do NaN and infinity.
    if (!std::isfinite(s.pr1) || !(Money::rounded(s.pr1) > 0))
        return ServiceSave::Price;
    // A share of exactly 0 is accepted. Only NaN, infinity or a negative value gives Share.
    if (!std::isfinite(s.pr2) || s.pr2 < 0)
        return ServiceSave::Share;
    // The name is measured after trimming, so surrounding spaces neither count toward the
    // 60-character limit nor make a name distinct.
    if (s.service.isEmpty() || s.service.size() > 60)
        return ServiceSave::Name;
    data::Transaction tx(db);
    // Leaving out the entry's own id lets an edit keep its name. A new entry has id 0, so it is
    // compared with every row. A clash returns Name, the same result as an empty name, which is
    // why serviceNameText covers both.
    if (!db.scalar(QStringLiteral("select id from short_service where Service = ? and id <> ?"),
                   {s.service, s.id})
             .isNull()) {
        // Nothing has been written at this point, so the commit only ends the transaction.
        tx.commit();
        return ServiceSave::Name;
    }
    // The stored prices are the rounded ones, while s keeps the values as the caller entered them.
    const double pr1 = Money::rounded(s.pr1), pr2 = Money::rounded(s.pr2);
    if (s.id == 0)
        s.id = db.insert(QStringLiteral("short_service"), {{QStringLiteral("Service"), s.service},
                                                           {QStringLiteral("pr1"), pr1},
                                                           {QStringLiteral("pr2"), pr2}});
    else
        db.execute(QStringLiteral("update short_service set Service = ?, pr1 = ?, pr2 = ? where id = ?"),
                   {s.service, pr1, pr2, s.id});
    tx.commit();
    return ServiceSave::Saved;
}

int deleteShortServices(const Session &session, const QList<qint64> &ids)
{
    requireRight(session, Right::EditPriceLists);
    data::Database &db = *session.db;
    int deleted = 0;
    data::Transaction tx(db);
    // Each delete adds the number of rows it removed. An id that no longer exists adds nothing,
    // and so does the second copy of an id listed twice, so the result can be below ids.size().
    for (qint64 id : ids)
        deleted += db.execute(QStringLiteral("delete from short_service where id = ?"), {id});
    tx.commit();
    return deleted;
}

QString zeroPriceText()
{
    return QStringLiteral("Цената към клиент трябва да е положително число!");
}

QString serviceNameText()
{
    return QStringLiteral("Не сте въвели име на услугата или така услуга вече е въведена!");
}

QString negativeShareText()
{
    return QStringLiteral("Сумата за техника трябва да е число, не по-малко от 0!");
}

QString deleteQuestionText()
{
    return QStringLiteral("Ще изтриете всички селектирани редове, \rжелаете ли да продължите?");
}

double batchTotal(const QList<BatchJob> &jobs)
{
    // The prices are summed as entered and rounded once at the end, not job by job.
    double total = 0;
    for (const BatchJob &j : jobs)
        total += j.pr1;
    return Money::rounded(total);
}

BatchOutcome recordBatch(const Session &session, int clerkId, const QList<BatchJob> &jobs,
                         const QDateTime &now)
{
    requireRight(session, Right::NewOrder);
    data::Database &db = *session.db;
    if (jobs.isEmpty())
        return {BatchResult::Empty};
    const double total = batchTotal(jobs);
    // Only a negative total is refused; a total of 0 goes on to be recorded.
    if (total < 0)
        return {BatchResult::Negative};
    const QDate day = now.date();
    // Asked before the device prints; asked again inside the transaction.
    for (const BatchJob &j : jobs)
        if (db.scalar(QStringLiteral("select id from clerks where id = ? and active = ?"), {j.idClerk, true})
                .isNull())
            return {BatchResult::ClerkGone, j.clerk};
    // The receipt has one line per job, with quantity 1, the client price and the service tax
    // kind, and it is paid to the rounded total.
    fiscal::SaleReceipt receipt;
    receipt.what = QStringLiteral("Извършени услуги");
    for (const BatchJob &j : jobs)
        receipt.lines.append({j.service, 1, j.pr1, fiscal::TaxKind::Service});
    receipt.payTo(total);
    std::optional<BatchOutcome> gone;
    // Every write happens in this callback. It receives unp from paySale and stores it with each
    // logged job, or stores null when unp is empty.
    fiscal::paySale(session, receipt, [&](const QString &unp) {
        // gone is cleared on each call, so only the latest call of the callback decides the
        // outcome returned at the end.
        gone.reset();
        // Closed leva books refuse before anything is written.
        const int own = finance::postingCurrency(db, day);
        // A technician who left while the batch was open gets nothing credited: the clerk picks another.
        for (const BatchJob &j : jobs)
            if (db.scalar(QStringLiteral("select id from clerks where id = ? and active = ?"),
                          {j.idClerk, true})
                    .isNull()) {
                gone = BatchOutcome{BatchResult::ClerkGone, j.clerk};
                if (!unp.isEmpty()) // nothing may be printed for it
                    throw StateChanged(clerkGoneText(j.clerk));
                // Returning here, before any insert, leaves the till, the income, the shares and
                // the log untouched for this call.
                return;
            }
        // A zero total writes no till or income row, but the shares and the log below are still
        // written.
        if (total > 0) {
            finance::postCash(db, clerkId,
                              {Money::fromAmount(total), own, QStringLiteral("от извършени услуги")}, now);
            finance::addFixedBooking(db, finance::BookingKind::Income, finance::Category::Services, day,
                                     total, {});
        }
        for (const BatchJob &j : jobs) {
            // A share that rounds to 0 creates no pay item. Each positive share becomes an unpaid
            // item for the job's technician, filed under the day's month and year.
            if (Money::rounded(j.pr2) > 0)
                db.insert(QStringLiteral("paymClerks"),
                          {{QStringLiteral("idClerk"), j.idClerk},
                           {QStringLiteral("data"), day},
                           {QStringLiteral("mesec"), day.month()},
                           {QStringLiteral("godina"), day.year()},
                           {QStringLiteral("suma"), Money::rounded(j.pr2)},
                           {QStringLiteral("payed"), false},
                           {QStringLiteral("notes"), QStringLiteral("От услуги")}});
            // The log keeps only the day, at midnight, not the time in now.
            db.insert(QStringLiteral("spr_shorts"),
                      {{QStringLiteral("Service"), j.service},
                       {QStringLiteral("idClerk"), j.idClerk},
                       {QStringLiteral("servDate"), QDateTime(day, QTime(0, 0))},
                       {QStringLiteral("Unp"), unp.isEmpty() ? QVariant() : QVariant(unp)}});
        }
    });
    if (gone)
        return *gone;
    return {BatchResult::Recorded};
}

QString zeroTotalQuestion()
{
    // The first letter is a Latin O, as the shop has always seen it.
    return QStringLiteral("Oбщата сума е нулева, желаете ли да продължите?");
}

QString leaveBatchQuestion()
{
    return QStringLiteral("Желаете ли изход без запис?");
}

QString clerkGoneText(const QString &clerk)
{
    return QStringLiteral("Техникът %1 вече не работи в сервиза. Изтрийте неговите услуги и ги добавете с "
                          "друг техник.")
        .arg(clerk);
}

Statement shortsReport(const QDate &from, const QDate &to)
{
    Statement s;
    s.sql = QStringLiteral("select s.id, s.Service, s.servDate, c.Name as Clerk, s.Unp from spr_shorts s "
                           "left join clerks c on c.id = s.idClerk");
    QStringList where;
    // Each bound is added only when its date is valid, so an invalid from or to leaves that side
    // open, and two invalid dates select the whole log. The parameters are appended in the same
    // order as their placeholders.
    if (from.isValid()) {
        where << QStringLiteral("s.servDate >= ?");
        s.params << QDateTime(from, QTime(0, 0));
    }
    if (to.isValid()) {
        // The whole last day, whatever time an older file stored.
        where << QStringLiteral("s.servDate < ?");
        // The end is exclusive at the next midnight. A to on the 15th gives servDate before the
        // 16th at 00:00, which takes every time on the 15th.
        s.params << QDateTime(to.addDays(1), QTime(0, 0));
    }
    if (!where.isEmpty())
        s.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    s.sql += QStringLiteral(" order by s.servDate, s.id");
    return s;
}

QDate reportStart(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // On the 1st it returns the first of the previous month, so the report covers the month just
    // ended. On the 17th it returns the first of the current month.
    return today.day() == 1 ? first.addMonths(-1) : first;
}

QList<OtherService> loadOtherServices(data::Database &db)
{
    QList<OtherService> list;
    QSqlQuery q = db.exec(QStringLiteral("select id, Name, Address from OtherServices order by id"));
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return list;
}

OtherSave saveOtherService(const Session &session, OtherService &s)
{
    requireRight(session, Right::OrderPartsAndWork);
    data::Database &db = *session.db;
    s.name = s.name.trimmed();
    s.address = s.address.trimmed();
    // Both fields are trimmed before the check. Only the name must be present; an empty address is
    // stored as it is.
    if (s.name.isEmpty())
        return OtherSave::Empty;
    data::Transaction tx(db);
    // As with the price list, the entry's own id is left out, so an edit can keep its name. A
    // clash with another row returns Duplicate without writing anything.
    if (!db.scalar(QStringLiteral("select id from OtherServices where Name = ? and id <> ?"), {s.name, s.id})
             .isNull()) {
        tx.commit();
        return OtherSave::Duplicate;
    }
    if (s.id == 0)
        s.id = db.insert(QStringLiteral("OtherServices"),
                         {{QStringLiteral("Name"), s.name}, {QStringLiteral("Address"), s.address}});
    else
        db.execute(QStringLiteral("update OtherServices set Name = ?, Address = ? where id = ?"),
                   {s.name, s.address, s.id});
    tx.commit();
    return OtherSave::Saved;
}

QString otherDuplicateText()
{
    return QStringLiteral("Това име вече е въведено!");
}

} // namespace morlenta::services
