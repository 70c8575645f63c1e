#include "stock/posted_currency.h"

#include "common/money.h"
#include "finance/rates.h"

namespace morlenta::stock {

int postedCurrency(int id, int own)
{
    return id == CurUsd || (id == CurEur && own != CurEur) ? id : own;
}

QList<int> offeredCurrencies(int own)
{
    if (own == CurEur)
        return {CurEur, CurUsd};
    return {CurLeva, CurUsd, CurEur};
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
