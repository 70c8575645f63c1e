#pragma once

// Money and the display formats shared by every window.

#include <QString>
#include <QtGlobal>

#include <compare>

class QDate;
class QTime;
class QDateTime;

namespace morlenta {

// Currency ids of every money column.
enum Currency : int { CurLeva = 1, CurUsd = 2, CurEur = 3 };
// Given to a posting function instead of an id: the shop's own currency of the
// posting's day, resolved inside its transaction (finance/own_currency.h).
inline constexpr int CurOwn = 0;

// An amount of money in whole cents (stotinki). The currency travels beside
// it, as every money column has its own currency column.
//
// The shop's one rounding rule lives here: halves away from zero, to the cent,
// applied once at the step a document shows (a line's value, the VAT of a
// base, a discount, a conversion at the fixed rate). A stored or computed
// double is first read as the decimal it stands for, so 0.285 stored as
// 0.28499... is 0.29, as a person reading it rounds it.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents)
    {
        Money m;
        m.cents_ = cents;
        return m;
    }
    // A stored column or a computed amount, rounded to the cent by the rule.
    static Money fromAmount(double amount);
    // The rule for code that still keeps amounts in doubles: the amount of
    // fromAmount, exact to the cent as a double can hold it.
    static double rounded(double amount) { return fromAmount(amount).amount(); }
    // quantity × unit price, rounded once (quantities to four decimals, prices to six).
    static Money product(double quantity, double unitPrice);

    constexpr qint64 cents() const { return cents_; }
    // What a money column stores: the cents over 100.
    double amount() const { return static_cast<double>(cents_) / 100.0; }
    constexpr bool isZero() const { return cents_ == 0; }
    // The amount to whole units by the rule (an integer column such as a salary's earnings).
    constexpr qint64 wholeUnits() const { return cents_ < 0 ? -((-cents_ + 50) / 100) : (cents_ + 50) / 100; }
    constexpr bool isNegative() const { return cents_ < 0; }

    // "-1234.50": a point, two decimals, no grouping (the screen and printouts).
    QString text() const;
    // "1 234,50": the Bulgarian locale's way, where a dialog shows an amount so.
    QString localeText() const;

    // The amount times `factor` (a quantity, a rate), rounded once.
    Money times(double factor) const;
    // `percent` % of the amount, rounded once (VAT 20, a discount of 7.5).
    Money percent(double percent) const;
    // The fixed rate of the lev to the euro, the final amount rounded by the rule.
    Money levaToEuro() const;
    Money euroToLeva() const;
    // Pay at the changeover: the euro amount rounded up, so it is never worth less than the leva.
    Money levaToEuroNotLess() const;

    constexpr Money operator-() const { return fromCents(-cents_); }
    constexpr Money operator+(Money o) const { return fromCents(cents_ + o.cents_); }
    constexpr Money operator-(Money o) const { return fromCents(cents_ - o.cents_); }
    constexpr Money &operator+=(Money o)
    {
        cents_ += o.cents_;
        return *this;
    }
    constexpr Money &operator-=(Money o)
    {
        cents_ -= o.cents_;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 cents_ = 0;
};

// A unit price that may keep more decimals than the cent (an invoice's price
// without VAT worked out from a price with VAT): four decimals, so that the
// printed price times the quantity, rounded once, is the printed value.
class UnitPrice {
public:
    constexpr UnitPrice() = default;
    // The price to four decimals, halves away from zero, read as its decimal.
    static UnitPrice fromAmount(double price);
    static UnitPrice fromMoney(Money m) { return fromTenThousandths(m.cents() * 100); }
    static constexpr UnitPrice fromTenThousandths(qint64 v)
    {
        UnitPrice p;
        p.v_ = v;
        return p;
    }
    constexpr qint64 tenThousandths() const { return v_; }
    double amount() const { return static_cast<double>(v_) / 10000.0; }
    // Two decimals, more (up to four) where it has them.
    QString text() const;
    // The line's value: quantity × this price, rounded once to the cent.
    Money times(double quantity) const;
    // The price divided (or multiplied) by a factor such as the VAT's 1.2, to four decimals.
    UnitPrice dividedBy(double factor) const;
    UnitPrice times4(double factor) const;
    constexpr auto operator<=>(const UnitPrice &) const = default;

private:
    qint64 v_ = 0;
};

// What a clerk typed as an amount: digits with a point or a comma, blanks
// between the groups, an optional sign; at most two decimals. A third decimal
// is refused, never rounded away. `field` names the field in the message.
struct MoneyInput {
    enum class Fault { None, Empty, NotANumber, TooManyDecimals, TooLarge };
    Fault fault = Fault::None;
    Money value;
    QString message; // Bulgarian, naming the field; empty when it is an amount
    bool ok() const { return fault == Fault::None; }
};
MoneyInput parseMoney(const QString &text, const QString &field = QString());
// The largest amount the program takes (its words are written correctly up to it).
inline constexpr qint64 kMaxMoneyCents = 99999999999999;

// "%8.2f" of the amount rounded by the rule: at least eight characters, two
// decimals, always a point (the ledger's and the lists' column width).
QString amountText(double amount);
QString amountText(Money amount);
// The amount rounded by the rule as the screen shows it: "1234.50".
QString moneyText(double amount);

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
// by the money rule (Money::levaToEuro).
double levaToEuro(double leva);
double euroToLeva(double euro);

// Value added tax factor.
inline constexpr double kVatFactor = 1.2;

} // namespace morlenta
