/*
 * Posts rows to the kasa ledger, sums it per currency and holds the currency rules around the
 * changeover day, when EUR becomes the own currency. postCash checks the currency, flattens the
 * notes to one line and inserts the row inside a Transaction. The other helpers decide which
 * currencies are offered, which one a posting takes, and which balances a window shows.
 */
#include "finance/cash_ledger.h"

#include "common/money.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morlenta::finance {

qint64 postCash(data::Database &db, int userId, const CashPosting &posting, const QDateTime &when)
{
    // The accepted range is CurOwn through CurEur, that is 0 to 3.
    if (posting.currency < CurOwn || posting.currency > CurEur)
        throw std::invalid_argument("unknown currency");
    QString notes = posting.notes;
    // The "\r\n" pair is replaced first, so a Windows line break becomes one blank rather than
    // two.
    notes.replace(QLatin1String("\r\n"), QLatin1String(" "));
    notes.replace(QLatin1Char('\r'), QLatin1Char(' '));
    notes.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Only hours, minutes and seconds are stored; milliseconds are dropped.
    const QTime t = when.time();
    data::Transaction tx(db);
    // CurOwn is resolved inside the transaction, just before the insert.
    const int currency = posting.currency == CurOwn ? postingCurrency(db, when.date()) : posting.currency;
    const qint64 id =
        db.insert(QStringLiteral("kasa"), {{QStringLiteral("Data"), when.date()},
                                           {QStringLiteral("Chas"), QTime(t.hour(), t.minute(), t.second())},
                                           {QStringLiteral("Suma"), posting.amount.amount()},
                                           {QStringLiteral("idVal"), currency},
                                           {QStringLiteral("Notes"), notes},
                                           {QStringLiteral("UserID"), userId}});
    tx.commit();
    return id;
}

std::array<double, 3> cashBalances(data::Database &db)
{
    std::array<double, 3> result{0, 0, 0};
    for (int currency : {CurLeva, CurUsd, CurEur}) {
        const QVariant sum =
            db.scalar(QStringLiteral("select sum(Suma) as summary from kasa where idVal = ?"), {currency});
        // Each sum is rounded by Money::rounded, and a currency with no rows reads as 0.
        result[size_t(currency - 1)] = sum.isNull() ? 0.0 : Money::rounded(sum.toDouble());
    }
    return result;
}

std::vector<Currency> offeredCurrencies(Currency own)
{
    if (own == CurEur)
        return {CurEur, CurUsd};
    return {CurLeva, CurUsd, CurEur};
}

Currency chosenPostingCurrency(data::Database &db, const QDate &day, int chosen, bool choice)
{
    const Currency own = postingCurrency(db, day);
    // Without the choice, or with CurOwn or the own currency chosen, the result is the day's own
    // currency. Any other choice must be among the offered currencies, so the lev on or after the
    // changeover day reaches the DbError.
    if (!choice || chosen == CurOwn || chosen == own)
        return own;
    for (Currency c : offeredCurrencies(own))
        if (c == chosen)
            return c;
    throw data::DbError(QStringLiteral("Левът не е платежно средство след преминаването към евро: "
                                       "изберете EUR или USD."));
}

std::vector<ShownBalance> shownBalances(const std::array<double, 3> &balances, Currency own, bool multi)
{
    // The own currency comes first whatever its balance, and the others follow in the order leva,
    // USD, EUR. With own EUR and multi off, a leva remainder is listed only while it rounds to a
    // non-zero amount.
    std::vector<ShownBalance> out{{own, balances[size_t(own - 1)]}};
    const std::vector<Currency> offered = offeredCurrencies(own);
    for (Currency c : {CurLeva, CurUsd, CurEur}) {
        if (c == own)
            continue;
        const double amount = balances[size_t(c - 1)];
        const bool postable = multi && std::find(offered.begin(), offered.end(), c) != offered.end();
        if (postable || Money::rounded(amount) != 0)
            out.push_back({c, amount});
    }
    return out;
}

QString balancesText(const std::vector<ShownBalance> &balances)
{
    QStringList parts;
    for (const ShownBalance &b : balances)
        parts << amountText(b.amount).trimmed() + QLatin1Char(' ') + currencyLabel(b.currency);
    return parts.join(QStringLiteral(", "));
}

} // namespace morlenta::finance
