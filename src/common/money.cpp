/*
 * Implements the shop's money arithmetic. A double from a stored column is first read as an exact
 * count of millionths. Products, percentages and fixed-rate conversions are then worked in 128-bit
 * integers. divideRounded rounds each result once, halves away from zero, to cents (Money) or
 * ten-thousandths (UnitPrice). Several methods fall back to double arithmetic for values too large
 * for exact millionths. Typed amounts are parsed straight into cents without rounding, and dates
 * and times are formatted for display.
 */
#include "common/money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace morlenta {

QString amountText(double amount)
{
    return amountText(Money::fromAmount(amount));
}

QString moneyText(double amount)
{
    return Money::fromAmount(amount).text();
}

QString amountText(Money amount)
{
    return amount.text().rightJustified(8, QLatin1Char(' '));
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString timeText(const QTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString dateTimeText(const QDateTime &when)
{
    return when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

namespace {

// Products such as cents times millionths overflow 64 bits, so the intermediate arithmetic uses
// the compiler's 128-bit integer. __extension__ keeps pedantic builds from warning about it.
__extension__ typedef __int128 Wide;

// n / d rounded to the nearest whole number, halves away from zero.
qint64 divideRounded(Wide n, Wide d)
{
    const bool negative = (n < 0) != (d < 0);
    if (n < 0)
        n = -n;
    if (d < 0)
        d = -d;
    // Adding half the divisor before dividing rounds the magnitude: 285000 / 10000 gives (570000 +
    // 10000) / 20000 = 29. The sign is put back afterwards, so -285000 gives -29.
    const Wide q = (2 * n + d) / (2 * d);
    return static_cast<qint64>(negative ? -q : q);
}

// The decimal a double stands for, in millionths. A stored 0.285 is
// 0.28499999999999998; times a million it rounds back to 285000, so a half
// stays a half. Past what millionths hold exactly, the cents are what the
// double can tell anyway.
constexpr double kExactMillionths = 9e15;
// 9e15 lies just below 2^53, below which a double holds every integer exactly, so the scaled value
// loses no digit. This covers amounts under 9e9 in magnitude.
bool inMillionths(double amount)
{
    return std::fabs(amount) * 1e6 < kExactMillionths;
}
Wide millionths(double amount)
{
    return static_cast<Wide>(std::llround(amount * 1e6));
}

// Whole amounts times 10^4: quantities and rates to four decimals.
Wide scaledQuantity(double factor)
{
    return static_cast<Wide>(std::llround(factor * 1e4));
}

qint64 clampToCents(double cents)
{
    constexpr double limit = 9e18;
    return std::llround(std::clamp(cents, -limit, limit));
}

} // namespace

Money Money::fromAmount(double amount)
{
    if (!std::isfinite(amount))
        return {};
    if (!inMillionths(amount))
        return fromCents(clampToCents(amount * 100.0));
    return fromCents(divideRounded(millionths(amount), 10000));
}

Money Money::product(double quantity, double unitPrice)
{
    if (!std::isfinite(quantity) || !std::isfinite(unitPrice))
        return {};
    // Worked example: 2.5 × 1.99 is 25000 × 1990000 = 49750000000 in units of 10^-10. Divided by
    // 10^8 and rounded, it is 498 cents, which is 4.975 rounded half up.
    if (!inMillionths(unitPrice) || std::fabs(quantity) >= 1e11)
        return fromAmount(quantity * unitPrice);
    // quantity[1e-4] × price[1e-6] = value[1e-10]; cents are value[1e-2].
    return fromCents(divideRounded(scaledQuantity(quantity) * millionths(unitPrice), Wide(100000000)));
}

QString Money::text() const
{
    // The sign is written apart from the magnitude, so -5 cents prints as "-0.05". Dividing the
    // signed value would lose the sign whenever the whole part is zero.
    const qint64 a = cents_ < 0 ? -cents_ : cents_;
    return QStringLiteral("%1%2.%3")
        .arg(cents_ < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Money::localeText() const
{
    return QLocale(QLocale::Bulgarian, QLocale::Bulgaria).toString(amount(), 'f', 2);
}

Money Money::times(double factor) const
{
    if (!std::isfinite(factor))
        return {};
    // Factors of 10^11 or more go through the double amount instead. Otherwise cents × factor in
    // millionths is divided back by 10^6.
    if (std::fabs(factor) >= 1e11)
        return fromAmount(amount() * factor);
    // cents × factor[1e-6], back to cents.
    return fromCents(divideRounded(Wide(cents_) * millionths(factor), Wide(1000000)));
}

Money Money::percent(double percent) const
{
    if (!std::isfinite(percent) || std::fabs(percent) >= 1e11)
        return {};
    // Worked example: 20 % of 1000 cents is 1000 × 20000000 / 10^8 = 200 cents. The 10^8 removes
    // both the millionths and the percent.
    return fromCents(divideRounded(Wide(cents_) * millionths(percent), Wide(100000000)));
}

Money Money::levaToEuro() const
{
    // euro cents = leva cents / 1.95583 = leva cents × 100000 / 195583
    return fromCents(divideRounded(Wide(cents_) * 100000, 195583));
}

Money Money::levaToEuroNotLess() const
{
    // Towards +infinity: a deduction (below 0) is not made larger either.
    const Wide n = Wide(cents_) * 100000;
    // Integer division truncates towards zero. Adding one only when a positive quotient dropped a
    // remainder lifts it, so 100 cents give 52 rather than 51, while -100 cents stay at -51.
    Wide q = n / 195583;
    if (q * 195583 < n)
        ++q;
    return fromCents(static_cast<qint64>(q));
}

Money Money::euroToLeva() const
{
    return fromCents(divideRounded(Wide(cents_) * 195583, 100000));
}

UnitPrice UnitPrice::fromAmount(double price)
{
    if (!std::isfinite(price))
        return {};
    if (!inMillionths(price))
        return fromTenThousandths(clampToCents(price * 10000.0));
    // Millionths divided by 100 give ten-thousandths, halves away from zero: 1.23456 becomes
    // 12346.
    return fromTenThousandths(divideRounded(millionths(price), 100));
}

QString UnitPrice::text() const
{
    const qint64 a = v_ < 0 ? -v_ : v_;
    QString decimals = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    // Trailing zeros are trimmed down to two decimals: 12500 prints as "1.25", 10000 as "1.00" and
    // 12345 as "1.2345".
    while (decimals.size() > 2 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QStringLiteral("%1%2.%3")
        .arg(v_ < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(decimals);
}

Money UnitPrice::times(double quantity) const
{
    if (!std::isfinite(quantity) || std::fabs(quantity) >= 1e11)
        return {};
    // price[1e-4] × quantity[1e-4] = value[1e-8]; cents are value[1e-2].
    return Money::fromCents(divideRounded(Wide(v_) * scaledQuantity(quantity), Wide(1000000)));
}

UnitPrice UnitPrice::dividedBy(double factor) const
{
    const Wide f = millionths(factor);
    if (f == 0)
        return {};
    // v_ × 10^6 divided by the factor in millionths keeps ten-thousandths: 12000 divided by 1.2
    // (1200000) gives 10000, a price of 1.00. A factor that is zero in millionths gives a zero
    // price above.
    return fromTenThousandths(divideRounded(Wide(v_) * 1000000, f));
}

UnitPrice UnitPrice::times4(double factor) const
{
    return fromTenThousandths(divideRounded(Wide(v_) * millionths(factor), Wide(1000000)));
}

MoneyInput parseMoney(const QString &text, const QString &field)
{
    using Fault = MoneyInput::Fault;
    const QString where = field.isEmpty() ? QString() : QStringLiteral(" в полето „%1“").arg(field);
    MoneyInput r;
    QString s = text.trimmed();
    // Blanks, including no-break, narrow no-break and thin spaces, are removed anywhere, so "1
    // 234,50" is read as 1234,50.
    for (const QChar blank : {QChar(u' '), QChar(0x00A0), QChar(0x202F), QChar(0x2009)})
        s.remove(blank);
    if (s.isEmpty()) {
        r.fault = Fault::Empty;
        r.message = QStringLiteral("Въведете сума%1.").arg(where);
        return r;
    }
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    qint64 whole = 0;
    int wholeDigits = 0, decimals = 0, separators = 0;
    qint64 fraction = 0;
    bool bad = s.isEmpty();
    for (const QChar c : s) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            ++separators;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const int d = c.unicode() - '0';
            if (separators == 0) {
                // A sixteenth whole digit ends the scan, and the amount is then reported as too
                // large whatever else follows.
                if (++wholeDigits > 15)
                    break;
                whole = whole * 10 + d;
            } else {
                ++decimals;
                if (decimals <= 2)
                    fraction = fraction * 10 + d;
            }
        } else {
            bad = true;
        }
    }
    // Only one separator is allowed, and at least one digit is needed: "12." is 12.00 and ".5" is
    // 0.50, but "." and "1.2.3" are not numbers.
    if (separators > 1 || (wholeDigits == 0 && decimals == 0))
        bad = true;
    if (bad) {
        r.fault = Fault::NotANumber;
        r.message =
            QStringLiteral("„%1“ не е сума%2: въведете число, например 12.50.").arg(text.trimmed(), where);
        return r;
    }
    if (decimals > 2) {
        r.fault = Fault::TooManyDecimals;
        r.message = QStringLiteral("Сумата%1 има повече от два знака след десетичната точка: "
                                   "въведете я с точност до цент (стотинка).")
                        .arg(where);
        return r;
    }
    if (decimals == 1)
        fraction *= 10;
    const qint64 cents = wholeDigits > 15 ? kMaxMoneyCents + 1 : whole * 100 + fraction;
    if (cents > kMaxMoneyCents) {
        r.fault = Fault::TooLarge;
        r.message = QStringLiteral("Сумата%1 е твърде голяма: най-много 999 999 999 999.99.").arg(where);
        return r;
    }
    r.value = Money::fromCents(negative ? -cents : cents);
    return r;
}

// A double may carry more decimals than the cent (a share of pay): it is
// converted as the decimal it stands for and rounded once, at the end.
double levaToEuro(double leva)
{
    // Worked example: 1 leva is 1000000 millionths, and 10000000 / 195583 ≈ 51.13 rounds to 51
    // cents, so 0.51 euro. Non-finite or very large amounts divide the double instead.
    if (!std::isfinite(leva) || !inMillionths(leva))
        return Money::fromAmount(leva / kLevaPerEuro).amount();
    // cents = leva[millionths] * 10 / 195583
    return Money::fromCents(divideRounded(millionths(leva) * 10, 195583)).amount();
}

double euroToLeva(double euro)
{
    if (!std::isfinite(euro) || !inMillionths(euro))
        return Money::fromAmount(euro * kLevaPerEuro).amount();
    // cents = euro[millionths] * 195583 / 10^9
    return Money::fromCents(divideRounded(millionths(euro) * 195583, 1000000000)).amount();
}

QString localCurrencyLabel()
{
    return QStringLiteral("лв.");
}

QString localSubunitLabel()
{
    return QStringLiteral("ст.");
}

QDate reportPeriodStart(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // On the first of a month the period starts a month back, so a report opened that day begins
    // on the previous month's first day.
    return today.day() == 1 ? first.addMonths(-1) : first;
}

QString currencyLabel(int currencyId)
{
    switch (currencyId) {
    case CurLeva: return localCurrencyLabel();
    case CurUsd: return QStringLiteral("USD");
    case CurEur: return QStringLiteral("EUR");
    default: return {};
    }
}

QString fixedRateText()
{
    return QStringLiteral("1 %1 = %2 %3")
        .arg(currencyLabel(CurEur), QString::number(kLevaPerEuro, 'f', 5), currencyLabel(CurLeva));
}

} // namespace morlenta
