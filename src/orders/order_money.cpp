/*
 * Computes the money of a repair order: prices of parts and work by warranty basis, the
 * technician's share by pay mode, and the total with its discount. Currencies go through
 * knownCurrency, so every id at or below CurLeva counts as leva. CurrencyRates::of and priceInOwn
 * turn a price into the day's own currency, with leva to euro at the fixed rate instead of a day's
 * rate. OrderAmounts keeps subtotal, discount and total consistent whichever of the last two was
 * typed.
 */
#include "orders/order_money.h"

#include "common/money.h"
#include "common/preferences.h"
#include "finance/own_currency.h"

namespace morlenta::orders {

namespace {

int knownCurrency(int currency)
{
    return currency <= CurLeva ? CurLeva : currency;
}

// A price the day's rates are needed for: neither in the own currency nor in
// leva once the euro is the own one.
bool needsDayRate(int currency, int own)
{
    // Example: own leva, price in USD gives true; own euro, price in leva gives false, because the
    // fixed rate needs no day's rate.
    const int c = knownCurrency(currency);
    return c != knownCurrency(own) && !(knownCurrency(own) == CurEur && c == CurLeva);
}

} // namespace

double CurrencyRates::of(int currency) const
{
    const int c = knownCurrency(currency);
    if (c == knownCurrency(own))
        return 1;
    // With the euro as own currency, every currency other than leva and euro takes the usd rate.
    if (knownCurrency(own) == CurEur)
        return c == CurLeva ? 1 / kLevaPerEuro : usd;
    return c == CurUsd ? usd : eur;
}

double priceInOwn(double price, int currency, const CurrencyRates &rates)
{
    const int c = knownCurrency(currency);
    // Leva into euro goes through the fixed conversion with its own rounding, not through a day's
    // rate.
    if (knownCurrency(rates.own) == CurEur && c == CurLeva)
        return finance::convertFixed(price, CurLeva, CurEur);
    return Money::rounded(price * rates.of(c));
}

PayRule payRule(const Preferences &prefs)
{
    return {prefs.intValue(QLatin1String(Pref::PaymentWorkers)), prefs.num(QLatin1String(Pref::SumAllJobs)),
            prefs.num(QLatin1String(Pref::SumWarJobs))};
}

double partPrice(Basis basis, const PartPrices &part, const CurrencyRates &rates)
{
    switch (basis) {
    case Basis::Paid: return priceInOwn(part.outPrice, part.opVal, rates);
    case Basis::Own: return 0;
    case Basis::Giver: return priceInOwn(part.inPrice, part.ipVal, rates);
    }
    return 0;
}

bool partPriceNeedsRates(Basis basis, const PartPrices &part, int own)
{
    if (basis == Basis::Paid)
        return needsDayRate(part.opVal, own);
    return basis == Basis::Giver && needsDayRate(part.ipVal, own);
}

double workPrice(Basis basis, const OperationPrices &op)
{
    switch (basis) {
    case Basis::Paid: return op.clientPrice;
    case Basis::Own: return 0;
    case Basis::Giver: return op.fromGarant;
    }
    return 0;
}

double fixedShare(const PayRule &rule, Basis basis)
{
    return basis == Basis::Paid ? rule.sumAllJobs : rule.sumWarJobs;
}

double technicianShare(const PayRule &rule, Basis basis, const OperationPrices *op, double pr1, int percent,
                       bool firstLine)
{
    switch (rule.mode) {
    case 1: return fixedShare(rule, basis);
    // Example: pr1 45.50 at 30 percent gives 13.65.
    case 2: return Money::rounded(pr1 * percent / 100.0);
    // Mode 3 pays the fixed amount once per order, on the first work line only.
    case 3: return firstLine ? fixedShare(rule, basis) : 0;
    default:
        if (!op)
            return 0;
        // A missing operation pays nothing in mode 0, since there are no amounts to take.
        return basis == Basis::Paid ? op->workerPrice : op->warrantyPrice;
    }
}

double OrderAmounts::subtotal() const
{
    return parts + trudClient + taksa + outer + trans;
}

void OrderAmounts::recompute()
{
    suma = warranty ? 0 : subtotal();
    // With no positive total or in parts mode the discount is cleared and locked.
    if (suma <= 0 || partsMode) {
        otst = 0;
        discountEnabled = false;
        return;
    }
    discountEnabled = true;
    // Example: parts 100 at 10 percent and labour 50 at 20 percent give a discount of 20 and a
    // total of 130.
    otst = Money::rounded(parts * discParts / 100 + trudClient * discJobs / 100);
    totalFromDiscount();
}

void OrderAmounts::totalFromDiscount()
{
    suma = warranty ? 0 : Money::rounded(subtotal() - otst);
}

void OrderAmounts::discountFromTotal()
{
    // A typed total above the subtotal makes otst negative, a surcharge.
    otst = Money::rounded(subtotal() - suma);
}

} // namespace morlenta::orders
