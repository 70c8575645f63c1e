#pragma once

// The currency ids that prices typed in this shop's windows are posted in.
// A single-currency shop's prices carry the lev's id (1) or none at all: they
// are in the shop's own currency. From the changeover on the catalogue's
// prices are in euro and the lev is closed for new postings, so the lev's id
// of a price stands for the own currency of the posting's day.

#include <QList>

namespace morlenta::finance {
struct DayRates;
}

namespace morlenta::stock {

// The id a posting writes for a price of currency id `id` (1 or none: the
// own one) on a day whose own currency is `own` (finance::postingCurrency).
// Unknown ids count as the own currency.
int postedCurrency(int id, int own);

// finance::offeredCurrencies as ids, for the windows that offer a price's currency.
QList<int> offeredCurrencies(int own);

// The own currency for one unit of `currency` on a day of own currency `own`:
// 1 for the own currency itself; before the changeover the day's rates in
// leva, from it on the dollar's rate, which is then given in euro. 0 when the
// rates do not hold it.
double ownCurrencyRate(const finance::DayRates &rates, int currency, int own);

} // namespace morlenta::stock
