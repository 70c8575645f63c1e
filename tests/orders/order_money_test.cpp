/*
 * Tests the money rules of an order. OrderAmounts holds the part, work and fee amounts with their
 * discounts; recompute derives the total suma and the discount otst, and discountFromTotal and
 * totalFromDiscount keep the two in step when the clerk edits either one. partPrice,
 * partPriceNeedsRates and workPrice price a part or a job by Basis and currency rates, including
 * the case where the euro is the own currency. technicianShare gives the technician's pay for one
 * operation under each pay mode.
 */
#include "orders/order_money.h"

#include "common/money.h"

#include <gtest/gtest.h>

using namespace morlenta::orders;

namespace {

// The base case: parts 40, work 30 and taksa 10, adding up to 80, with discount figures 10 and 20
// that yield a discount of 10 for this order.
OrderAmounts firmOrder()
{
    OrderAmounts a;
    a.parts = 40;
    a.trudClient = 30;
    a.taksa = 10;
    a.discParts = 10;
    a.discJobs = 20;
    return a;
}

} // namespace

TEST(OrderMoney, DiscountAndSurchargeOfAFirmsOrder)
{
    OrderAmounts a = firmOrder();
    // recompute gives otst 10 and suma 70, which is the 80 less the discount.
    a.recompute();
    EXPECT_DOUBLE_EQ(a.otst, 10.0);
    EXPECT_DOUBLE_EQ(a.suma, 70.0);
    EXPECT_TRUE(a.discountEnabled);
    // Setting the total to 75 makes the discount 80 minus 75, which is 5.
    a.suma = 75;
    a.discountFromTotal();
    EXPECT_DOUBLE_EQ(a.otst, 5.0);
    // A negative discount is a surcharge: otst -5 gives a total of 85.
    a.otst = -5;
    a.totalFromDiscount();
    EXPECT_DOUBLE_EQ(a.suma, 85.0);

    OrderAmounts w = firmOrder();
    // Under warranty both the total and the discount are zero and the discount cannot be edited.
    w.warranty = true;
    w.recompute();
    EXPECT_DOUBLE_EQ(w.suma, 0.0);
    EXPECT_DOUBLE_EQ(w.otst, 0.0);
    EXPECT_FALSE(w.discountEnabled);

    OrderAmounts p = firmOrder();
    // While parts are issued no discount applies, so the total is the full 80.
    p.partsMode = true;
    p.recompute();
    EXPECT_DOUBLE_EQ(p.suma, 80.0); // no discount while parts are issued
    EXPECT_DOUBLE_EQ(p.otst, 0.0);
}

TEST(OrderMoney, PartAndWorkPricesByBasis)
{
    const CurrencyRates rates{1.8, 1.95583};
    const PartPrices dollarPart{10, 2, 12.345, 3};
    // The Paid price is 12.345 times 1.95583, which is 24.1447, rounded to 24.14.
    EXPECT_DOUBLE_EQ(partPrice(Basis::Paid, dollarPart, rates), 24.14); // 12.345 EUR
    EXPECT_DOUBLE_EQ(partPrice(Basis::Own, dollarPart, rates), 0.0);
    // The Giver price is 10 times the first rate 1.8, which is 18.
    EXPECT_DOUBLE_EQ(partPrice(Basis::Giver, dollarPart, rates), 18.0); // 10 USD bought
    EXPECT_DOUBLE_EQ(partPrice(Basis::Paid, PartPrices{1, 0, 7.5, 0}, rates), 7.5);
    EXPECT_TRUE(partPriceNeedsRates(Basis::Paid, dollarPart));
    EXPECT_FALSE(partPriceNeedsRates(Basis::Own, dollarPart));
    // This part needs no rates under Paid, unlike dollarPart.
    EXPECT_FALSE(partPriceNeedsRates(Basis::Paid, PartPrices{1, 2, 5, 1}));

    // From the changeover the euro is the own currency: its prices need no rate,
    // the dollar's rate is given in euro.
    const CurrencyRates euro{1.1, 0, morlenta::CurEur};
    EXPECT_FALSE(partPriceNeedsRates(Basis::Paid, dollarPart, morlenta::CurEur));
    // With the euro as own currency, 12.345 is taken as it is and rounded half away from zero to
    // 12.35.
    EXPECT_DOUBLE_EQ(partPrice(Basis::Paid, dollarPart, euro), 12.35); // 12.345 EUR, halves away from zero
    EXPECT_DOUBLE_EQ(partPrice(Basis::Paid, PartPrices{1, 0, 7.5, 3}, euro), 7.5);
    // A leva price left in the catalogue converts at the fixed rate, never at a day's.
    EXPECT_FALSE(partPriceNeedsRates(Basis::Paid, PartPrices{1, 0, 7.5, 1}, morlenta::CurEur));
    // The leva price converts at the fixed rate even though this rates struct gives 0 for it: 7.5
    // becomes 3.83.
    EXPECT_DOUBLE_EQ(partPrice(Basis::Paid, PartPrices{1, 0, 7.5, 1}, euro), 3.83);
    EXPECT_TRUE(partPriceNeedsRates(Basis::Giver, dollarPart, morlenta::CurEur));
    // Under Giver the first rate, now 1.1, still applies: 10 times 1.1 gives 11.
    EXPECT_DOUBLE_EQ(partPrice(Basis::Giver, dollarPart, euro), 11.0);

    // workPrice takes the first of the four operation prices for Paid, nothing for Own and the
    // fourth for Giver.
    const OperationPrices op{30, 8, 12, 25};
    EXPECT_DOUBLE_EQ(workPrice(Basis::Paid, op), 30.0);
    EXPECT_DOUBLE_EQ(workPrice(Basis::Own, op), 0.0);
    EXPECT_DOUBLE_EQ(workPrice(Basis::Giver, op), 25.0);
}

TEST(OrderMoney, TechniciansShareByPayMode)
{
    const OperationPrices op{30, 8, 12, 25};
    struct Case {
        int mode;
        Basis basis;
        double pr1;
        bool first;
        double share;
    };
    // Each row gives mode, basis, pr1, first and the expected share; for example mode 2 with price
    // 30 gives 4.5, which is 15 percent of the price, and mode 3 pays nothing when first is false.
    const Case cases[] = {
        {0, Basis::Paid, 30, true, 12}, {0, Basis::Own, 0, true, 8},    {0, Basis::Giver, 25, false, 8},
        {1, Basis::Paid, 30, false, 5}, {1, Basis::Giver, 25, true, 3}, {2, Basis::Paid, 30, true, 4.5},
        {2, Basis::Own, 0, true, 0},    {3, Basis::Paid, 30, true, 5},  {3, Basis::Paid, 30, false, 0},
        {3, Basis::Own, 0, true, 3},
    };
    for (const Case &c : cases) {
        const PayRule rule{c.mode, 5, 3};
        // Every case uses the same rule figures 5 and 3, so only the mode, basis, price and first
        // flag vary.
        EXPECT_DOUBLE_EQ(technicianShare(rule, c.basis, &op, c.pr1, 15, c.first), c.share) << c.mode;
    }
    // With no operation given, the share is 0 even in mode 0 under Own, where an operation would
    // pay 8.
    EXPECT_DOUBLE_EQ(technicianShare(PayRule{0, 5, 3}, Basis::Own, nullptr, 0, 15, true), 0.0);
}
