#pragma once

// Money and the display formats shared by every window.

#include <QString>

class QDate;
class QTime;
class QDateTime;

namespace morlenta {

// Currency ids of every money column.
enum Currency : int { CurLeva = 1, CurUsd = 2, CurEur = 3 };
// Given to a posting function instead of an id: the shop's own currency of the
// posting's day, resolved inside its transaction (finance/own_currency.h).
inline constexpr int CurOwn = 0;

// The amount times 100, rounded to the nearest whole number with halves
// going to the even neighbour, divided by 100. The product is taken in
// double precision as it comes out (12.345 * 100 is 1234.4999..., so 12.34).
double roundCents(double amount);

// "%8.2f": at least eight characters, two decimals, always a point.
QString amountText(double amount);

QString dateText(const QDate &date);         // "dd.MM.yyyy"; empty for a null date
QString timeText(const QTime &time);         // "hh:mm:ss"; empty for a null time
QString dateTimeText(const QDateTime &when); // "dd.MM.yyyy hh:mm:ss"
// Where a report's period starts when its window opens: the first of this
// month, or of the previous month on the first day of a month.
QDate reportPeriodStart(const QDate &today);

// "лв.", "USD", "EUR"; empty for an unknown id.
QString currencyLabel(int currencyId);
// The local currency's label, the one place it is written.
QString localCurrencyLabel();
// The label of its hundredth part, after the subunits in figures ("ст.").
QString localSubunitLabel();

// The lev's irrevocably fixed rate to the euro.
inline constexpr double kLevaPerEuro = 1.95583;
// "1 EUR = 1.95583 лв.": the fixed rate as every text states it.
QString fixedRateText();
// Leva to euro and euro to leva at the fixed rate, the final amount rounded
// to the cent with halves away from zero (the law's rounding, not roundCents).
double levaToEuro(double leva);
double euroToLeva(double euro);

// Value added tax factor.
inline constexpr double kVatFactor = 1.2;

} // namespace morlenta
