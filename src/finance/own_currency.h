#pragma once

// The shop's own currency. Leva until the changeover day D, the euro from D
// on; a row's currency id keeps telling its own currency (1 лв., 2 USD,
// 3 EUR), and a row without one is in the own currency of its date. D is the
// `changeover` table's one row: written when a file is created in 2026 or
// later (D = 01.01.2026) or by the changeover of a leva file, never changed.
// From D on the lev is closed: converted only at the fixed rate.

#include "common/money.h"

#include <QDate>
#include <QString>

namespace morlenta {
class Preferences;
namespace data {
class Database;
}
} // namespace morlenta

namespace morlenta::finance {

// The euro's first day in this file; null while the shop keeps leva.
QDate euroFrom(data::Database &db);

// The own currency of a day: CurEur from D on, CurLeva before and in a leva file.
Currency ownCurrency(data::Database &db, const QDate &day);
// The same with D already read (null in a leva file), for the rows of a list.
Currency ownCurrencyOn(const QDate &euroFrom, const QDate &day);

// The currency a new posting dated `day` is written in. Call it inside the
// posting's transaction, before anything is written: it reads the changeover
// row there, so a posting waits for a changeover running on another computer
// and then takes the euro. A day before D once the changeover is made is
// refused (DbError with the Bulgarian reason): the leva books are closed.
Currency postingCurrency(data::Database &db, const QDate &day = QDate::currentDate());

// The label of the own currency of a day (currencyLabel of ownCurrency).
QString ownCurrencyLabel(data::Database &db, const QDate &day = QDate::currentDate());

// An amount in another currency of the two the shop has kept, at the fixed
// rate (leva <-> euro); the same amount when the currencies are equal.
// std::invalid_argument for USD or an unknown id: a day's rate is asked for those.
double convertFixed(double amount, Currency from, Currency to);

// A total over [from, to]: in euro when the period reaches D, else in leva.
Currency periodCurrency(data::Database &db, const QDate &from, const QDate &to);

// What a list or report says under a total that converted leva rows
// ("Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583") or euro rows
// to leva; empty when `to` is not one of the two or equals `from`.
QString fixedRateNote(Currency from, Currency to);

// Sums amounts of either currency in `target`, in whole cents: each amount is
// taken to the cent as a list prints it, and one of the other currency is
// converted by itself at the fixed rate (Money::levaToEuro), so the total is
// the sum of the rows as shown converted. Remembers whether any was converted.
class FixedRateTotal {
public:
    explicit FixedRateTotal(Currency target) : target_(target) {}
    void add(double amount, Currency currency) { add(Money::fromAmount(amount), currency); }
    void add(Money amount, Currency currency);
    Money sum() const { return total_; }
    double total() const { return total_.amount(); }
    Currency currency() const { return target_; }
    bool converted() const { return converted_; }
    // fixedRateNote of the conversion made; empty when none was.
    QString note() const;

private:
    Currency target_;
    Money total_;
    bool converted_ = false;
};

// Dual display: until the shop's "Двойно обозначаване до" day (preference
// DualUntil, 08.08.2026 when not set) an amount in euro shown to a consumer
// also carries its value in leva at the fixed rate.
QDate dualDisplayUntil(const Preferences *prefs);
bool dualDisplayOn(const Preferences *prefs, const QDate &day = QDate::currentDate());
// The amount with two decimals and its currency's label; an amount in euro also
// carries its value in leva, in brackets, while dual display is on.
QString consumerAmountText(double amount, Currency currency, const Preferences *prefs,
                           const QDate &day = QDate::currentDate());

} // namespace morlenta::finance
