/*
 * Reads, proposes and stores the exchange rates of one day in valcourse, and converts amounts with
 * them. storedRates reads exactly one date and stamps the row with that day's own currency;
 * saveRates and ratesOfDay build on it, and ratesOfDay asks the session's enterRates hook only in
 * multi-currency mode, then reads the table again. toOwn and fromOwn multiply or divide by
 * DayRates::rate, except leva against an own euro, which goes through convertFixed. convertPrice
 * chains the two and rounds to the cent.
 */
#include "finance/rates.h"

#include "common/money.h"
#include "common/preferences.h"
#include "common/session.h"
#include "data/database.h"
#include "data/transaction.h"
#include "finance/own_currency.h"

#include <QSqlQuery>

#include <cmath>

namespace morlenta::finance {

namespace {

DayRates fromQuery(QSqlQuery &q)
{
    // Columns in the order of the select: date, USD, EUR; `own` keeps its default CurLeva until
    // the caller sets it.
    return {q.value(0).toDate(), q.value(1).toDouble(), q.value(2).toDouble()};
}

double roundRate(double rate)
{
    // Five decimals, as the rate grid shows them: 1.23456789 becomes 1.23457.
    return std::round(rate * 100000.0) / 100000.0;
}

} // namespace

double DayRates::rate(int currency) const
{
    // On euro days the stored eur column plays no part: the euro is 1 and the lev is worth
    // 1/kLevaPerEuro euro.
    if (own == CurEur) {
        switch (currency) {
        case CurLeva: return 1.0 / kLevaPerEuro;
        case CurUsd: return usd;
        case CurEur: return 1.0;
        default: return 0.0;
        }
    }
    // Any id other than the three gives 0, which usableRate turns into an exception.
    switch (currency) {
    case CurLeva: return 1.0;
    case CurUsd: return usd;
    case CurEur: return eur;
    default: return 0.0;
    }
}

bool multiCurrency(const Preferences *prefs)
{
    // A null prefs counts as leva only.
    return prefs && prefs->intValue(QLatin1String(Pref::Currency)) == 1;
}

std::optional<DayRates> storedRates(data::Database &db, const QDate &day)
{
    QSqlQuery q = db.exec(QStringLiteral("select Data, USD, EUR from valcourse where Data = ?"), {day});
    if (!q.next())
        return std::nullopt;
    DayRates r = fromQuery(q);
    r.day = day;
    // The own currency comes from the changeover day, not from the row; on euro days the stored
    // EUR value is replaced by 1.
    r.own = ownCurrency(db, day);
    if (r.own == CurEur)
        r.eur = 1.0;
    return r;
}

DayRates proposedRates(data::Database &db, const QDate &day)
{
    QSqlQuery q = db.exec(QStringLiteral("select Data, USD, EUR from valcourse order by Data desc"));
    // Used only when valcourse is empty.
    DayRates r{day, 1.7, 1.956};
    QDate last;
    // Only the first row of the descending order is read: the latest stored day, even one after
    // `day`.
    if (q.next()) {
        last = q.value(0).toDate();
        r.usd = q.value(1).toDouble();
        r.eur = q.value(2).toDouble();
    }
    // Releases the query before euroFrom runs its own.
    q.finish();
    const QDate d = euroFrom(db);
    if (d.isValid() && day >= d) {
        r.own = CurEur;
        // Only when the latest stored day falls before the changeover, and so its dollar rate is
        // in leva, is it divided by the fixed rate.
        if (!last.isValid() || last < d)
            r.usd = roundRate(r.usd / kLevaPerEuro); // the last dollar rate was in leva
        r.eur = 1.0;
    }
    return r;
}

int invalidRateField(double usd, double eur)
{
    // Not "<= 0": a NaN must not pass either.
    if (!(usd > 0) || !std::isfinite(usd))
        return 1;
    if (!(eur > 0) || !std::isfinite(eur))
        return 2;
    return 0;
}

QString invalidRatesText()
{
    return QStringLiteral("Не можете да въвеждате нулеви или отрицателни стойност за валутния курс!");
}

DayRates saveRates(data::Database &db, const DayRates &given)
{
    DayRates rates = given;
    // The own currency is read from the database again; the caller's `own` is ignored.
    rates.own = ownCurrency(db, rates.day);
    if (rates.own == CurEur)
        rates.eur = 1.0; // not asked: the euro is the own currency
    // Checked after the euro is forced to 1, so on euro days only the dollar can fail.
    if (invalidRateField(rates.usd, rates.eur) != 0)
        throw std::invalid_argument("rates must be greater than 0");
    DayRates result = rates;
    // The lookup and the insert share one transaction; a day that already has a row keeps it, and
    // that row, not `given`, is returned.
    data::inTransaction(db, [&] {
        if (const auto existing = storedRates(db, rates.day)) {
            result = *existing;
            return;
        }
        db.insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), rates.day},
                                                {QStringLiteral("USD"), rates.usd},
                                                {QStringLiteral("EUR"), rates.eur}});
        result = rates;
    });
    return result;
}

RatesAnswer ratesOfDay(Session &session, const QDate &day)
{
    data::Database &db = *session.db;
    // Read before the mode check, so leva-only mode can still hand back the day's row.
    const std::optional<DayRates> stored = storedRates(db, day);
    if (!multiCurrency(session.prefs))
        return {RatesAnswer::NotNeeded, stored.value_or(DayRates{day, 0, 0, ownCurrency(db, day)})};
    if (stored)
        return {RatesAnswer::Found, *stored};
    // No hook, or the clerk refused: the operation stops.
    if (!session.enterRates || !session.enterRates(day))
        return {RatesAnswer::Cancelled, DayRates{day, 0, 0}};
    // What the clerk saved, or what another computer saved first.
    if (const auto entered = storedRates(db, day))
        return {RatesAnswer::Entered, *entered};
    // The hook reported success, yet the day still has no row.
    return {RatesAnswer::Cancelled, DayRates{day, 0, 0}};
}

namespace {

// A conversion without the day's rate is a caller's fault, never a price of 0.
double usableRate(int currency, const DayRates &rates)
{
    const double r = rates.rate(currency);
    // Also rejects NaN, since any comparison with NaN is false.
    if (!(r > 0))
        throw std::invalid_argument("no rate for the currency");
    return r;
}

} // namespace

double toOwn(double amount, int currency, const DayRates &rates)
{
    // Leva into an own euro goes through convertFixed rather than the rate; fromOwn mirrors this.
    if (rates.own == CurEur && currency == CurLeva)
        return convertFixed(amount, CurLeva, CurEur);
    return amount * usableRate(currency, rates);
}

double fromOwn(double own, int currency, const DayRates &rates)
{
    if (rates.own == CurEur && currency == CurLeva)
        return convertFixed(own, CurEur, CurLeva);
    return own / usableRate(currency, rates);
}

double convertPrice(double amount, int fromCurrency, int toCurrency, const DayRates &rates)
{
    // Same currency: only rounded, no rate is read, so this path never throws.
    if (fromCurrency == toCurrency)
        return Money::rounded(amount);
    // Leva and euro once the euro is own: the fixed rate alone, never a day's.
    const auto pegged = [](int c) { return c == CurLeva || c == CurEur; };
    // Both pegged on a euro day: one fixed conversion, and no dollar rate is needed.
    if (rates.own == CurEur && pegged(fromCurrency) && pegged(toCurrency))
        return convertFixed(amount, Currency(fromCurrency), Currency(toCurrency));
    // Otherwise through the own currency: on a leva day with usd 1.8 and eur 1.95, 10 USD gives 18
    // leva, then 9.2307 EUR, rounded to 9.23.
    return Money::rounded(fromOwn(toOwn(amount, fromCurrency, rates), toCurrency, rates));
}

} // namespace morlenta::finance
