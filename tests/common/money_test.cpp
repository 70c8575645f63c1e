/*
 * Pins down the money rules. Money keeps whole cents as an integer, built from a double by
 * rounding half away from zero as the decimal reads, and products and percents round only once, at
 * the end. parseMoney returns a MoneyInput whose fault and message name the field, UnitPrice keeps
 * four decimals, and the leva and euro conversions round the final amount. A seeded random
 * property test checks products against exact integer arithmetic and checks that the rows add up
 * to the total; smaller tests cover date, time and currency labels.
 */
#include "common/money.h"

#include <QDate>
#include <QTime>

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

using namespace morlenta;

// Beyond the halves, 0.004 and -0.004 give zero, -0.005 gives -1 because it moves away from zero,
// and 1e10 + 0.5 keeps its half cent.
TEST(Money, StoredAmountsRoundHalvesAwayFromZeroAsTheirDecimal)
{
    // Halves a double misstates (1.005 is 1.00499..., 218.225 is 218.22499...)
    // round as the decimal a person reads.
    const struct {
        double in;
        qint64 cents;
    } cases[] = {
        {1.005, 101},     {0.285, 29},
        {218.225, 21823}, {2.675, 268},
        {12.345, 1235},   {0.125, 13},
        {-0.125, -13},    {-2.675, -268},
        {0.004, 0},       {-0.004, 0},
        {19.999, 2000},   {3.14159, 314},
        {0.0, 0},         {1e10 + 0.5, 1000000000050},
        {0.1 + 0.2, 30},  {3.33 * 7, 2331},
        {-0.005, -1},     {1234567.895, 123456790},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::fromAmount(c.in).cents(), c.cents) << c.in;
    // An amount that is NaN gives zero cents.
    EXPECT_EQ(Money::fromAmount(std::numeric_limits<double>::quiet_NaN()).cents(), 0);
    // rounded applies the same rule but returns a double: 218.225 becomes 218.23.
    EXPECT_DOUBLE_EQ(Money::rounded(218.225), 218.23);
}

TEST(Money, ProductsAndPercentsRoundOnceAtTheEnd)
{
    EXPECT_EQ(Money::product(1, 218.225).cents(), 21823);
    EXPECT_EQ(Money::product(3, 0.335).cents(), 101); // 1.005, not 3 × 0.34
    EXPECT_EQ(Money::product(7, 3.33).cents(), 2331);
    // 2.5 × 0.01 is 0.025, a half cent, which goes up to 3 cents.
    EXPECT_EQ(Money::product(2.5, 0.01).cents(), 3);
    EXPECT_EQ(Money::product(-3, 0.335).cents(), -101);
    EXPECT_EQ(Money::fromCents(1001).percent(20).cents(), 200); // 200.2
    EXPECT_EQ(Money::fromCents(1003).percent(20).cents(), 201); // 200.6
    EXPECT_EQ(Money::fromCents(1000).percent(7.5).cents(), 75);
    EXPECT_EQ(Money::fromCents(1).percent(50).cents(), 1); // half a cent
    EXPECT_EQ(Money::fromCents(-1).percent(50).cents(), -1);
    EXPECT_EQ(Money::fromCents(1250).times(3).cents(), 3750);
    // 100 cents × 1.955835 is 195.5835 cents, rounded to 196.
    EXPECT_EQ(Money::fromCents(100).times(1.955835).cents(), 196);
    // An integer column (a salary's earnings) takes whole units by the same rule.
    EXPECT_EQ(Money::fromCents(12350).wholeUnits(), 124);
    // 122.50 goes to 123, not to 122, so halves are not rounded to even.
    EXPECT_EQ(Money::fromCents(12250).wholeUnits(), 123);
    EXPECT_EQ(Money::fromCents(12349).wholeUnits(), 123);
    EXPECT_EQ(Money::fromCents(-12350).wholeUnits(), -124);
}

TEST(Money, TextHasAPointTwoDecimalsAndTheSign)
{
    EXPECT_EQ(Money::fromCents(123450).text(), QStringLiteral("1234.50"));
    EXPECT_EQ(Money::fromCents(-5).text(), QStringLiteral("-0.05"));
    EXPECT_EQ(Money::fromCents(0).text(), QStringLiteral("0.00"));
    // amountText right-aligns the value in eight characters; a longer value such as 12345678.90 is
    // printed whole, in eleven.
    EXPECT_EQ(amountText(3.5), QStringLiteral("    3.50"));
    EXPECT_EQ(amountText(-1.235), QStringLiteral("   -1.24"));
    EXPECT_EQ(amountText(12345678.9), QStringLiteral("12345678.90"));
}

// Spaces and no-break spaces are taken as digit grouping, a comma or a point as the decimal mark,
// and one leading sign. A point with a comma, an exponent, or a sign or mark without digits is
// NotANumber.
TEST(Money, ParsesWhatAClerkTypesAndRefusesTheRestByName)
{
    using F = MoneyInput::Fault;
    const struct {
        const char *typed;
        F fault;
        // cents is expected to be 0 whenever a fault is set.
        qint64 cents;
    } cases[] = {
        {"12.50", F::None, 1250},
        {"12,5", F::None, 1250},
        {" 1 200.05 ", F::None, 120005},
        {"1\u00a0200", F::None, 120000},
        {"-3,10", F::None, -310},
        {"+7", F::None, 700},
        {"12.", F::None, 1200},
        {".5", F::None, 50},
        {"0", F::None, 0},
        {"12.345", F::TooManyDecimals, 0},
        {"0,005", F::TooManyDecimals, 0},
        {"", F::Empty, 0},
        {"   ", F::Empty, 0},
        {"12a", F::NotANumber, 0},
        {"abc", F::NotANumber, 0},
        {"1.2.3", F::NotANumber, 0},
        {"1,200.50", F::NotANumber, 0},
        {"1e5", F::NotANumber, 0},
        {"-", F::NotANumber, 0},
        {".", F::NotANumber, 0},
        {"--5", F::NotANumber, 0},
        {"999999999999.99", F::None, 99999999999999},
        {"1000000000000", F::TooLarge, 0},
        {"99999999999999999999", F::TooLarge, 0},
    };
    for (const auto &c : cases) {
        const MoneyInput in = parseMoney(QString::fromUtf8(c.typed), QStringLiteral("Сума"));
        EXPECT_EQ(in.fault, c.fault) << c.typed;
        EXPECT_EQ(in.value.cents(), c.cents) << c.typed;
        // The message is empty exactly when the input is ok, and every fault message quotes the
        // field name in „“ quotes.
        EXPECT_EQ(in.message.isEmpty(), in.ok()) << c.typed;
        if (!in.ok()) {
            EXPECT_TRUE(in.message.contains(QStringLiteral("„Сума“"))) << c.typed;
        }
    }
    EXPECT_EQ(parseMoney(QStringLiteral("12.345"), QStringLiteral("Сума")).message,
              QStringLiteral("Сумата в полето „Сума“ има повече от два знака след десетичната точка: "
                             "въведете я с точност до цент (стотинка)."));
}

// 100000 additions of 0.1 as Money give exactly 1000000 cents, that is 10000.00, while the double
// sum drifts.
TEST(Money, ManySmallAmountsSumExactly)
{
    Money sum;
    double naive = 0;
    for (int i = 0; i < 100000; ++i) {
        sum += Money::fromAmount(0.1);
        naive += 0.1;
    }
    EXPECT_EQ(sum.cents(), 1000000);
    EXPECT_NE(naive, 10000.0); // what summing doubles gives instead
    EXPECT_EQ((Money::fromCents(5) - Money::fromCents(7)).cents(), -2);
    // Money orders by cents; a default Money starts at zero, as the sum above shows.
    EXPECT_LT(Money::fromCents(-1), Money());
}

// Random quantities and prices: each printed value is quantity × price
// rounded half away from zero, computed here in exact decimal arithmetic,
// and the printed rows add up to the printed total.
TEST(Money, PropertyValueIsTheExactProductRoundedAndRowsAddUp)
{
    // The fixed seed makes every run draw the same rows.
    std::mt19937_64 rng(20261214);
    for (int round = 0; round < 2000; ++round) {
        qint64 totalCents = 0;
        Money total;
        const int rows = 1 + int(rng() % 12);
        for (int r = 0; r < rows; ++r) {
            const qint64 qty = 1 + qint64(rng() % 500);
            // Prices kept in thousandths make the exact product a whole number of thousandths.
            const qint64 priceMilli = qint64(rng() % 10000000) - 1000000; // -1000.000 .. 8999.999
            const double price = double(priceMilli) / 1000.0;
            const Money value = Money::product(double(qty), price);
            // exact: qty × priceMilli thousandths → cents, halves away from zero
            const qint64 thousandths = qty * priceMilli;
            // Adding 5 before the integer division by 10 rounds the magnitude half up, and the
            // sign is put back afterwards, so halves go away from zero: 3 × 0.335 is 1005
            // thousandths, and (1005 + 5) / 10 = 101 cents. The largest magnitude, 500 × 9000000,
            // fits easily in qint64.
            const qint64 mag = (std::llabs(thousandths) + 5) / 10;
            const qint64 expected = thousandths < 0 ? -mag : mag;
            ASSERT_EQ(value.cents(), expected) << qty << " × " << price;
            // The amount read back as a double gives the same cents again.
            ASSERT_EQ(value.cents(), Money::fromAmount(value.amount()).cents());
            total += value;
            totalCents += expected;
        }
        // The Money total matches the integer total exactly.
        ASSERT_EQ(total.cents(), totalCents);
    }
}

// text prints at least two decimals and at most four, dropping trailing zeros after the second:
// 23.125, but -0.50.
TEST(UnitPrice, KeepsFourDecimalsAndPrintsWhatItHas)
{
    EXPECT_EQ(UnitPrice::fromAmount(3.33).text(), QStringLiteral("3.33"));
    // 27.75 / 1.2 is 23.125; 10 / 1.2 is cut to four decimals, 8.3333.
    EXPECT_EQ(UnitPrice::fromAmount(27.75 / 1.2).text(), QStringLiteral("23.125"));
    EXPECT_EQ(UnitPrice::fromAmount(10 / 1.2).text(), QStringLiteral("8.3333"));
    EXPECT_EQ(UnitPrice::fromAmount(-0.5).text(), QStringLiteral("-0.50"));
    EXPECT_EQ(UnitPrice::fromAmount(218.225).times(1).cents(), 21823);
    // times rounds to cents: 8.3333 × 3 is 24.9999, which gives 25.00.
    EXPECT_EQ(UnitPrice::fromAmount(8.3333).times(3).cents(), 2500); // 24.9999
    EXPECT_EQ(UnitPrice::fromAmount(10).dividedBy(1.2).tenThousandths(), 83333);
    // times4 keeps four decimals: 9.99996 rounds to 10.0000.
    EXPECT_EQ(UnitPrice::fromAmount(8.3333).times4(1.2).tenThousandths(), 100000); // 9.99996
}

TEST(DateText, ShortFormatsAndEmptyForMissing)
{
    // Day and month take two digits each and are separated by points; an invalid date or time
    // gives an empty string.
    EXPECT_EQ(dateText(QDate(2009, 3, 5)), QStringLiteral("05.03.2009"));
    EXPECT_EQ(dateText(QDate()), QString());
    EXPECT_EQ(timeText(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
    EXPECT_EQ(timeText(QTime()), QString());
}

TEST(CurrencyLabel, KnownIdsAndEmptyOtherwise)
{
    EXPECT_EQ(currencyLabel(CurLeva), QStringLiteral("лв."));
    EXPECT_EQ(currencyLabel(CurUsd), QStringLiteral("USD"));
    EXPECT_EQ(currencyLabel(CurEur), QStringLiteral("EUR"));
    EXPECT_EQ(currencyLabel(0), QString());
    // Ids outside the known ones, 0 and 4 here, give no label.
    EXPECT_EQ(currencyLabel(4), QString());
}

TEST(FixedRate, LevaToEuroRoundsTheFinalAmountHalvesAwayFromZero)
{
    const struct {
        double leva, euro;
    } cases[] = {
        {100.00, 51.13},     {1.95583, 1.00},  {0.01, 0.01},
        {10000.00, 5112.92}, {0, 0},           {-100.00, -51.13},
        {0.97791, 0.50},     {0.977915, 0.50}, {999999999999.99, 511291881196.21},
        {3.91166, 2.00},     {12.34, 6.31},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(levaToEuro(c.leva), c.euro) << c.leva;
    EXPECT_DOUBLE_EQ(euroToLeva(1.00), 1.96);
    // Pay goes up to the next cent, so that it is never worth less than the leva.
    const struct {
        qint64 leva, euro;
    } pay[] = {{100000, 51130}, {120050, 61381}, {195583, 100000}, {1, 1}, {-100, -51}, {0, 0}};
    for (const auto &c : pay)
        EXPECT_EQ(Money::fromCents(c.leva).levaToEuroNotLess().cents(), c.euro) << c.leva;
    EXPECT_DOUBLE_EQ(euroToLeva(51.13), 100.00);
    // -0.5 euro is -0.977915 leva, rounded away from zero to -0.98.
    EXPECT_DOUBLE_EQ(euroToLeva(-0.5), -0.98);
}
