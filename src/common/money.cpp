#include "common/money.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace morlenta {

double roundCents(double amount)
{
    // nearbyint rounds in the default mode: to nearest, halves to even.
    return std::nearbyint(amount * 100.0) / 100.0;
}

QString amountText(double amount)
{
    // QString::asprintf ignores the C locale, which Qt sets from the user's.
    return QString::asprintf("%8.2f", amount);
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

__extension__ typedef __int128 Wide;

// The amount in millionths, exact for every amount of up to twelve digits
// before the point: the rate has five decimals and the amount rarely more
// than three, so the product is taken in whole numbers.
Wide millionths(double amount)
{
    return static_cast<Wide>(std::llround(amount * 1e6));
}

// n / d rounded to the nearest whole number, halves away from zero.
qint64 divideRounded(Wide n, Wide d)
{
    const bool negative = (n < 0) != (d < 0);
    if (n < 0)
        n = -n;
    if (d < 0)
        d = -d;
    const Wide q = (2 * n + d) / (2 * d);
    return static_cast<qint64>(negative ? -q : q);
}

} // namespace

double levaToEuro(double leva)
{
    // cents = leva * 100 / 1.95583 = leva[millionths] * 10 / 195583
    return static_cast<double>(divideRounded(millionths(leva) * 10, 195583)) / 100.0;
}

double euroToLeva(double euro)
{
    // cents = euro * 100 * 1.95583 = euro[millionths] * 195583 / 10^9
    return static_cast<double>(divideRounded(millionths(euro) * 195583, 1000000000)) / 100.0;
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
