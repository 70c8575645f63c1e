/*
 * Loads the suppliers and one supplier's payments rows, sums the whole account per currency, and
 * books a new payment. SupplierAccount::book checks the clerk's right, the amount and the reason
 * in that order, asks for confirmation, then inside one transaction reads the supplier's name
 * again, inserts the payments row and posts the same signed amount to the till through postCash.
 * Each check that fails shows its message and returns a Result telling the caller which field to
 * correct.
 */
#include "finance/supplier_account.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/rates.h"

#include <QSqlQuery>

namespace morlenta::finance {

std::vector<Supplier> loadSuppliers(data::Database &db)
{
    std::vector<Supplier> out;
    // Ordered by id, the order in which suppliers were entered.
    QSqlQuery q = db.exec(QStringLiteral("select id, Name from delivers order by id"));
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

AccountPeriod initialAccountPeriod(const QDate &today)
{
    // The first day of today's month to today: day 15 of a month gives day 1 to day 15 of that
    // month.
    return {QDate(today.year(), today.month(), 1), today};
}

std::vector<AccountRow> loadSupplierAccount(data::Database &db, qint64 idDost, const AccountPeriod &period)
{
    // A null end means up to the current date; a null start drops the lower bound entirely.
    const QDate to = period.to.isValid() ? period.to : QDate::currentDate();
    QString sql = QStringLiteral("select id, Data, Chas, Suma, idVal, Notes from payments "
                                 "where idDost = ? and Data <= ?");
    QVariantList params{idDost, to};
    if (period.from.isValid()) {
        sql += QStringLiteral(" and Data >= ?");
        params << period.from;
    }
    // Ordered by id, the order written, which need not be date order.
    sql += QStringLiteral(" order by id");
    QSqlQuery q = db.exec(sql, params);
    std::vector<AccountRow> rows;
    while (q.next()) {
        AccountRow r;
        r.id = q.value(0).toLongLong();
        r.date = q.value(1).toDate();
        // Other engines return a QTime; text that does not parse yields an invalid time.
        const QVariant t = q.value(2);
        // SQLite keeps the time as text.
        r.time =
            t.typeId() == QMetaType::QTime ? t.toTime() : QTime::fromString(t.toString(), Qt::ISODateWithMs);
        r.amount = q.value(3).toDouble();
        r.currency = q.value(4).toInt();
        r.notes = q.value(5).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::array<double, 3> supplierBalances(data::Database &db, qint64 idDost)
{
    std::array<double, 3> out{0, 0, 0};
    // Every row of the supplier, whatever period is shown.
    QSqlQuery q = db.exec(QStringLiteral("select idVal, sum(Suma) from payments where idDost = ? "
                                         "group by idVal"),
                          {idDost});
    while (q.next()) {
        const int currency = q.value(0).toInt();
        // Rows with an idVal outside 1 to 3 are left out; id 1 goes to index 0, 3 to index 2.
        if (currency >= CurLeva && currency <= CurEur)
            out[size_t(currency - 1)] = q.value(1).toDouble();
    }
    return out;
}

QString directionCaption(AccountDirection direction)
{
    // Any direction other than ToSupplier gets the receiving caption.
    return direction == AccountDirection::ToSupplier ? QStringLiteral("Плащане към доставчик")
                                                     : QStringLiteral("Получаване от доставчик");
}

bool SupplierAccount::currencyChoice() const
{
    // Read from the preferences at each call.
    return multiCurrency(session_.prefs);
}

QString SupplierAccount::amountText()
{
    return QStringLiteral("Моля въведете положително число!");
}

QString SupplierAccount::reasonText()
{
    return QStringLiteral("Моля въведете основание за транзакцията на сумата!");
}

QString SupplierAccount::confirmText()
{
    return QStringLiteral("Моля потвърдете транзакцията!");
}

SupplierAccount::Result SupplierAccount::book(const Supplier &supplier, const AccountEntry &entry,
                                              const QDateTime &now)
{
    // Checked before any prompt, so a clerk without the right sees no message.
    if (!session_.hasRight(Right::SupplierTransactions))
        return Result::NotAllowed;
    Prompt &prompt = *session_.prompt;
    // The account and the till get the same amount: the one "%8.2f" stands for.
    const std::optional<double> typed = parseAmount(entry.amount);
    // Text that does not parse becomes 0 and fails the check below.
    const double amount = typed ? storedCashAmount(*typed, CashRounding::Cents) : 0.0;
    // Rejects zero, negatives and NaN.
    if (!(amount > 0)) {
        prompt.show(Prompt::errorCaption(), amountText(), PromptIcon::Error);
        return Result::FixAmount;
    }
    // Trimmed first, so a reason of spaces only counts as empty.
    const QString reason = entry.reason.trimmed();
    if (reason.isEmpty()) {
        prompt.show(Prompt::errorCaption(), reasonText(), PromptIcon::Warning);
        return Result::FixReason;
    }
    if (!prompt.yesNo(confirmText()))
        return Result::Declined;

    // Paying the supplier is stored negative: 50.00 to the supplier is -50.00 in both the account
    // and the till.
    const double signedAmount = entry.direction == AccountDirection::ToSupplier ? -amount : amount;
    // Leva-only mode, or an id outside 1 to 3, books in leva.
    const int currency = currencyChoice() && entry.currency >= CurLeva && entry.currency <= CurEur
                             ? entry.currency
                             : int(CurLeva);
    data::Database &db = *session_.db;
    // Rounded down to whole seconds: milliseconds are dropped.
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());
    {
        // The name lookup and both writes happen in one transaction.
        data::Transaction tx(db);
        // The name as it is now: it goes into the till's notes.
        const QVariant found =
            db.scalar(QStringLiteral("select coalesce(Name, '') from delivers where id = ?"), {supplier.id});
        // coalesce turns a null Name into an empty string, so a null result means no row with that
        // id: the supplier was deleted after the list was loaded.
        if (!found.isNull()) {
            const QString name = found.toString();
            db.insert(QStringLiteral("payments"), {{QStringLiteral("Data"), now.date()},
                                                   {QStringLiteral("Chas"), time},
                                                   {QStringLiteral("idDost"), supplier.id},
                                                   {QStringLiteral("idVal"), currency},
                                                   {QStringLiteral("Notes"), reason},
                                                   {QStringLiteral("Suma"), signedAmount}});
            // The till's notes are the direction caption, " - " and the name read above.
            postCash(db, session_.clerkId,
                     {signedAmount, currency,
                      directionCaption(entry.direction) + QStringLiteral(" - ") + name, CashRounding::Cents},
                     now);
            tx.commit();
            return Result::Booked;
        }
        tx.commit(); // nothing written
    }
    // Reached only when the lookup found no supplier.
    prompt.warning(noSupplierText());
    return Result::NoSupplier;
}

QString SupplierAccount::noSupplierText()
{
    return QStringLiteral("Доставчикът не е намерен в списъка на доставчиците!");
}

} // namespace morlenta::finance
