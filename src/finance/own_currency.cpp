/*
 * Decides which currency the shop keeps on a day from the single changeover row, and converts
 * between leva and euro at the fixed rate. ownCurrency, postingCurrency and periodCurrency each
 * read the changeover date afresh through euroFrom and compare a day with it. ownCurrencyOn does
 * the same comparison for a date already read. FixedRateTotal sums amounts into one target
 * currency, converting each amount by itself and remembering whether any conversion happened so
 * that note can explain it. The dual-display functions read the preference's end day and add a
 * leva value to euro amounts shown to consumers.
 */
#include "finance/own_currency.h"

#include "common/preferences.h"
#include "data/database.h"

#include <QVariant>

#include <stdexcept>

namespace morlenta::finance {

QDate euroFrom(data::Database &db)
{
    // Read every time, never kept: another computer may change over while this one runs.
    return db.scalar(QStringLiteral("select Day from changeover where id = 1")).toDate();
}

Currency ownCurrency(data::Database &db, const QDate &day)
{
    return ownCurrencyOn(euroFrom(db), day);
}

Currency ownCurrencyOn(const QDate &d, const QDate &day)
{
    // A null changeover date always gives leva; otherwise the changeover day itself already counts
    // as euro.
    return d.isValid() && day >= d ? CurEur : CurLeva;
}

Currency postingCurrency(data::Database &db, const QDate &day)
{
    const QDate d = euroFrom(db);
    if (!d.isValid())
        return CurLeva;
    // Only reached once D is set: an earlier day throws before anything is written, and D itself
    // or any later day gets the euro.
    if (day < d)
        throw data::DbError(QStringLiteral("Магазинът преминава към евро от %1. Сметките в лева са "
                                           "приключени: плащане с дата %2 не може да бъде записано.")
                                .arg(dateText(d), dateText(day)));
    return CurEur;
}

QString ownCurrencyLabel(data::Database &db, const QDate &day)
{
    return currencyLabel(ownCurrency(db, day));
}

double convertFixed(double amount, Currency from, Currency to)
{
    const auto known = [](Currency c) { return c == CurLeva || c == CurEur; };
    // USD or any other id throws before any arithmetic, so no day's rate is silently skipped.
    if (!known(from) || !known(to))
        throw std::invalid_argument("the fixed rate converts leva and euro only");
    if (from == to)
        return amount;
    return from == CurLeva ? levaToEuro(amount) : euroToLeva(amount);
}

Currency periodCurrency(data::Database &db, const QDate &from, const QDate &to)
{
    Q_UNUSED(from);
    // The start of the period is ignored, so a period that begins in leva and ends on or after D
    // is totalled in euro.
    return ownCurrencyOn(euroFrom(db), to); // the own currency of the period's last day
}

QString fixedRateNote(Currency from, Currency to)
{
    // Returns empty for equal currencies or any id outside leva and euro, so a caller may pass any
    // pair.
    if (from == to || (to != CurLeva && to != CurEur) || (from != CurLeva && from != CurEur))
        return {};
    return QStringLiteral("Сумите в %1 са превърнати в %2 по фиксирания курс %3")
        .arg(currencyLabel(from), currencyLabel(to), QString::number(kLevaPerEuro, 'f', 5));
}

void FixedRateTotal::add(Money amount, Currency currency)
{
    const auto known = [](Currency c) { return c == CurLeva || c == CurEur; };
    if (!known(currency) || !known(target_))
        throw std::invalid_argument("the fixed rate converts leva and euro only");
    // An amount already in the target currency is added as it is and never marks the total as
    // converted.
    if (currency == target_) {
        total_ += amount;
        return;
    }
    if (!amount.isZero()) // nothing converted, nothing to note
        converted_ = true;
    // Each amount is converted on its own, so rounding happens row by row and not once on the sum.
    total_ += currency == CurLeva ? amount.levaToEuro() : amount.euroToLeva();
}

QString FixedRateTotal::note() const
{
    // Only leva and euro are ever accepted, so the source of any conversion is whichever of the
    // two is not the target.
    return converted_ ? fixedRateNote(target_ == CurEur ? CurLeva : CurEur, target_) : QString();
}

QDate dualDisplayUntil(const Preferences *prefs)
{
    // The law asks for both currencies until 08.08.2026; a shop may keep the leva beside longer.
    const QDate fallback(2026, 8, 8);
    // A null Preferences pointer, or a DualUntil value not in dd.MM.yyyy form, falls back to the
    // fixed day.
    if (!prefs)
        return fallback;
    const QDate d =
        QDate::fromString(prefs->str(QLatin1String(Pref::DualUntil)), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : fallback;
}

bool dualDisplayOn(const Preferences *prefs, const QDate &day)
{
    // The end day itself still counts as within dual display.
    return day <= dualDisplayUntil(prefs);
}

QString consumerAmountText(double amount, Currency currency, const Preferences *prefs, const QDate &day)
{
    QString text = moneyText(amount) + QLatin1Char(' ') + currencyLabel(currency);
    // Only euro amounts get the leva value in brackets; leva and USD amounts show their own label
    // alone.
    if (currency == CurEur && dualDisplayOn(prefs, day))
        text += QStringLiteral(" (") + moneyText(euroToLeva(amount)) + QLatin1Char(' ') +
                currencyLabel(CurLeva) + QLatin1Char(')');
    return text;
}

} // namespace morlenta::finance
