/*
 * Maps a price's currency id to the id a posting writes, and gives that currency's rate into the
 * day's own currency.
 */
#include "stock/posted_currency.h"

#include "common/money.h"
#include "finance/cash_ledger.h"
#include "finance/rates.h"

namespace morlenta::stock {

int postedCurrency(int id, int own)
{
    // USD is always kept, and EUR is kept unless the own currency is EUR; everything else becomes
    // `own`.
    return id == CurUsd || (id == CurEur && own != CurEur) ? id : own;
}

QList<int> offeredCurrencies(int own)
{
    QList<int> out;
    for (const Currency c : finance::offeredCurrencies(Currency(own)))
        out << c;
    return out;
}

double ownCurrencyRate(const finance::DayRates &rates, int currency, int own)
{
    currency = postedCurrency(currency, own);
    if (currency == own)
        return 1;
    if (own == CurLeva)
        return rates.rate(currency);
    return currency == CurUsd ? rates.usd : 0;
}

} // namespace morlenta::stock
