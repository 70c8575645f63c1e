/*
 * Builds the queries for the register of devices sent to outside services, loads single rows, and
 * records a device's return and the payment to the outside service. A selection hands the SQL, its
 * positional parameters and a caption to the window, which runs them. recordReturn and payExternal
 * each check the right and the freshly read row first. They then write inside one transaction
 * whose update is guarded on the row's previous state, so a change made meanwhile on another
 * computer yields a result code instead of a second write. A payment above zero also takes cash
 * out of the till and books an expense in the own currency.
 */
#include "field/externals.h"

#include "common/money.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/bookings.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "stock/posted_currency.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace morlenta::field {

namespace {

const QString kSelect = QStringLiteral("select * from externals");

// An invalid date leaves its part out; with only `from` set, the caption is the head, then " от
// дата " and the date.
QString periodCaption(const QString &head, const QDate &from, const QDate &to)
{
    QString caption = head;
    if (from.isValid())
        caption += QStringLiteral(" от дата ") + dateText(from);
    if (to.isValid())
        caption += QStringLiteral(" до дата ") + dateText(to);
    return caption;
}

} // namespace

QString choiceCaption(ExtChoice choice)
{
    switch (choice) {
    case ExtChoice::NotReturned: return QStringLiteral("Невърнати уреди");
    case ExtChoice::Unpaid: return QStringLiteral("Неплатени ремонти");
    case ExtChoice::Sent: return QStringLiteral("Всички изпратени уреди");
    case ExtChoice::Returned: return QStringLiteral("Всички върнати уреди");
    }
    return {};
}

// Conditions and parameters are appended in step, so each "?" matches its parameter by position.
// Example: Returned with `from` set and `to` invalid gives "where back = ? and DateBack >= ?" with
// the parameters true and `from`.
Selection externalsSelection(ExtChoice choice, const QDate &from, const QDate &to)
{
    Selection s;
    QStringList where;
    switch (choice) {
    case ExtChoice::NotReturned:
        where << QStringLiteral("back = ?");
        s.params << false;
        s.caption = choiceCaption(choice);
        break;
    case ExtChoice::Unpaid:
        where << QStringLiteral("payed = ? and success = ?");
        s.params << false << true;
        s.caption = choiceCaption(choice);
        break;
    case ExtChoice::Sent:
    case ExtChoice::Returned: {
        // Sent filters on the send date and has no back condition; Returned also requires the row
        // to be back and filters on the return date.
        const bool sent = choice == ExtChoice::Sent;
        const QString column = sent ? QStringLiteral("DateSend") : QStringLiteral("DateBack");
        if (!sent) {
            where << QStringLiteral("back = ?");
            s.params << true;
        }
        if (from.isValid()) {
            where << column + QStringLiteral(" >= ?");
            s.params << from;
        }
        if (to.isValid()) {
            where << column + QStringLiteral(" <= ?");
            s.params << to;
        }
        s.caption = periodCaption(choiceCaption(choice), from, to);
        break;
    }
    }
    s.sql = kSelect;
    // NotReturned and Unpaid always add a condition; Sent with both dates invalid has none and
    // lists every row.
    if (!where.isEmpty())
        s.sql += QStringLiteral("\nwhere ") + where.join(QStringLiteral(" and "));
    s.sql += QStringLiteral(" order by id");
    return s;
}

Selection externalsOfOrder(qint64 idPor)
{
    return {kSelect + QStringLiteral("\nwhere idPor = ? order by id"),
            {idPor},
            QStringLiteral("Поръчка No ") + QString::number(idPor)};
}

// The clamp to today runs before the crossing check. Example: `from` 05.05 and `to` 03.05. If
// `from` was just changed, `from` becomes 03.05; otherwise `to` becomes 05.05.
void correctExtPeriod(QDate &from, QDate &to, bool fromChanged, const QDate &today)
{
    if (to.isValid() && to > today)
        to = today;
    if (from.isValid() && to.isValid() && from > to) {
        if (fromChanged)
            from = to;
        else
            to = from;
    }
}

std::optional<ExternalRow> loadExternal(data::Database &db, qint64 id)
{
    QSqlQuery q =
        db.exec(QStringLiteral("select id, idPor, Contragent, DateSend, DateBack, back, success, payed, "
                               "Price, idVal from externals where id = ?"),
                {id});
    if (!q.next())
        return std::nullopt;
    ExternalRow r;
    r.id = q.value(0).toLongLong();
    r.idPor = q.value(1).toLongLong();
    r.contragent = q.value(2).toString();
    r.dateSend = q.value(3).toDate();
    r.dateBack = q.value(4).toDate();
    r.back = q.value(5).toBool();
    r.success = q.value(6).toBool();
    r.payed = q.value(7).toBool();
    // A null Price or idVal is read as 0, and idVal 0 stands for no currency.
    r.price = q.value(8).isNull() ? 0 : q.value(8).toDouble();
    r.idVal = q.value(9).isNull() ? 0 : q.value(9).toInt();
    return r;
}

QString returnBeforeSendingText()
{
    return QStringLiteral("Датата на връщане е предишна спрямо датата на изпращане!");
}
QString negativePriceText()
{
    return QStringLiteral("Не може да въвеждате отрицателно число!");
}
QString negativePaymentText()
{
    return QStringLiteral("Не можете да въвеждате отрицателна стойност!");
}
QString zeroValueQuestion()
{
    return QStringLiteral("Въвели сте нулева стойност!\nЖелаете ли да продължите?");
}
QString notANumberText()
{
    return QStringLiteral("Въведете сумата като число, например 12.50!");
}
QString alreadyReturnedText()
{
    return QStringLiteral("Връщането на този уред вече е записано от друг компютър!");
}
QString notPayableText()
{
    return QStringLiteral("Този уред не е върнат поправен или ремонтът вече е платен!");
}

// Accepts a comma as the decimal point: " 12,50 " gives 12.5. Empty text, letters, or a value that
// is not finite give nothing.
std::optional<double> amountOf(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

ReturnResult recordReturn(const Session &session, qint64 id, const ReturnInput &in)
{
    // The right is checked before anything is read.
    requireRight(session, Right::ExternalService);
    data::Database &db = *session.db;
    const auto row = loadExternal(db, id);
    if (!row)
        return ReturnResult::Missing;
    // The window makes the same checks, but they are repeated here on the row just read, because
    // another computer may have changed it.
    if (row->back)
        return ReturnResult::AlreadyBack;
    if (row->dateSend.isValid() && in.dateBack < row->dateSend)
        return ReturnResult::BeforeSending;
    // The price is checked only for a repaired device, since an unrepaired return always writes 0.
    if (in.repaired && (in.price < 0 || !std::isfinite(in.price)))
        return ReturnResult::Negative;
    ReturnResult result = ReturnResult::Recorded;
    // The price asked is in the own currency of the return's day unless a foreign one was chosen.
    const int currency = stock::postedCurrency(in.currency, finance::ownCurrency(db, in.dateBack));
    data::inTransaction(db, [&] {
        // Only a row still out: two computers never record the same return twice.
        const int changed =
            in.repaired
                ? db.execute(
                      QStringLiteral("update externals set back = ?, DateBack = ?, success = ?, Price = ?, "
                                     "idVal = ? where id = ? and back = ?"),
                      {true, in.dateBack, true, in.price, currency, id, false})
                : db.execute(
                      QStringLiteral("update externals set back = ?, DateBack = ?, success = ?, Price = ?, "
                                     "idVal = ?, payed = ? where id = ? and back = ?"),
                      {true, in.dateBack, false, 0.0, QVariant(QMetaType::fromType<int>()), true, id, false});
        // Zero rows changed means the row was already back when the update ran. The order's state
        // is then left alone and the caller receives AlreadyBack.
        if (changed == 0) {
            result = ReturnResult::AlreadyBack;
            return;
        }
        // The order is moved to state 1 in the same transaction as the return.
        db.execute(QStringLiteral("update porychka set porState = ? where idPor = ?"), {1, row->idPor});
    });
    return result;
}

QString changedOverText()
{
    return QStringLiteral("Магазинът премина към евро междувременно (от друг компютър).\n"
                          "Плащането не е записано: въведете го отново.");
}

PayResult payExternal(Session &session, qint64 id, double amount, int currency, const QDateTime &now)
{
    requireRight(session, Right::ExternalService);
    data::Database &db = *session.db;
    if (amount < 0 || !std::isfinite(amount))
        return PayResult::Negative;
    const auto row = loadExternal(db, id);
    // These are the same conditions under which the window enables its payment button: returned,
    // repaired and unpaid.
    if (!row || !row->back || !row->success || row->payed)
        return PayResult::NotPayable;
    // Paid in the own currency of the day, or in a foreign one booked as an
    // expense in the own currency at the day's rate.
    const int own = finance::ownCurrency(db, now.date());
    currency = stock::postedCurrency(currency, own);
    double inOwn = amount;
    // A zero amount, or one already in the own currency, skips the rates entirely. Example: 50 in
    // a foreign currency at a rate of 2 gives inOwn = 100 for the expense, while the till posting
    // keeps 50 in the foreign currency.
    if (amount != 0 && currency != own) {
        const finance::RatesAnswer rates = finance::ratesOfDay(session, now.date());
        const double rate = stock::ownCurrencyRate(rates.rates, currency, own);
        // A cancelled rates prompt stops the payment before any write. `!(rate > 0)` also rejects
        // a NaN rate.
        if (rates.cancelled() || !(rate > 0))
            return PayResult::Cancelled;
        inOwn = Money::rounded(amount * rate);
    }
    PayResult result = PayResult::Paid;
    data::inTransaction(db, [&] {
        // Closed leva books refuse before anything is written; a changeover made
        // meanwhile on another computer changed the currency the amount was taken in.
        if (finance::postingCurrency(db, now.date()) != own)
            throw data::DbError(changedOverText());
        // The update is guarded on payed = false and success = true, so a second payment of the
        // same row changes nothing and reports NotPayable.
        if (db.execute(QStringLiteral("update externals set payed = ?, Price = ?, idVal = ? "
                                      "where id = ? and payed = ? and success = ?"),
                       {true, amount, currency, id, false, true}) == 0) {
            result = PayResult::NotPayable;
            return;
        }
        // A zero payment still marks the row paid, but it posts no cash and books no expense.
        if (amount == 0)
            return;
        // The till posting is the negative amount in the currency actually paid; the expense below
        // uses inOwn, in the own currency.
        finance::postCash(
            db, session.clerkId,
            {Money::fromAmount(-amount), currency,
             QStringLiteral("Изплащане на външен ремонт - поръчка ") + QString::number(row->idPor)},
            now);
        finance::addFixedBooking(db, finance::BookingKind::Expense, finance::Category::ExternalServices,
                                 now.date(), inOwn, row->contragent);
    });
    return result;
}

} // namespace morlenta::field
