/*
 * Tests the fixed leva–euro rate and the shop's own currency. It starts with convertFixed on
 * single amounts, then FixedRateTotal, which adds rows of either currency into one target
 * currency, converts each row by itself and keeps a note of what it converted. LevaShop and
 * EuroShop differ only in the creation date they give the base fixture: the first starts in leva
 * and switches when a changeover row is written, the second starts in euro. The last test checks
 * the consumer text that shows a euro amount with its leva value.
 */
#include "finance/own_currency.h"

#include "common/preferences.h"
#include "data/default_database.h"
#include "data/transaction.h"
#include "finance/finance_fixture.h"

#include <stdexcept>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::FinanceTest;

TEST(FixedRate, ConvertsLevaAndEuroAsTheLawRounds)
{
    struct Case {
        double amount;
        Currency from, to;
        double expected;
    };
    // Each case divides or multiplies by 1.95583 and rounds to the cent. For example, 100 лв. /
    // 1.95583 = 51.129... gives 51.13, 0.01 лв. is 0.0051... and still gives 0.01, and 51.13 EUR *
    // 1.95583 = 100.0016... gives 100.00. A currency converted to itself comes back unchanged.
    const Case cases[] = {
        {100.00, CurLeva, CurEur, 51.13},   {1.95583, CurLeva, CurEur, 1.00},
        {0.01, CurLeva, CurEur, 0.01},      {10000.00, CurLeva, CurEur, 5112.92},
        {-100.00, CurLeva, CurEur, -51.13}, {51.13, CurEur, CurLeva, 100.00},
        {12.34, CurEur, CurEur, 12.34},     {7.5, CurLeva, CurLeva, 7.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(convertFixed(c.amount, c.from, c.to), c.expected) << c.amount << " " << c.from;
    EXPECT_THROW(convertFixed(1, CurUsd, CurEur), std::invalid_argument); // a day's rate, never the fixed one
}

TEST(FixedRate, ATotalOverBothCurrenciesSaysWhatItConverted)
{
    FixedRateTotal t(CurEur);
    t.add(10.00, CurEur);
    t.add(0, CurLeva); // an empty leva row converts nothing
    EXPECT_FALSE(t.converted());
    EXPECT_TRUE(t.note().isEmpty());
    // 10.00 EUR plus 100.00 лв. taken as 51.13 EUR gives 61.13, and the note now names the leva
    // amounts as converted into EUR.
    t.add(100.00, CurLeva);
    EXPECT_DOUBLE_EQ(t.total(), 61.13);
    EXPECT_EQ(t.note(), QStringLiteral("Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583"));
    // The other direction: 51.13 EUR becomes 100.00 лв., and the note names the euro amounts
    // instead.
    FixedRateTotal leva(CurLeva);
    leva.add(51.13, CurEur);
    EXPECT_DOUBLE_EQ(leva.total(), 100.00);
    EXPECT_EQ(leva.note(), QStringLiteral("Сумите в EUR са превърнати в лв. по фиксирания курс 1.95583"));
}

TEST(FixedRate, ATotalAddsTheRowsAsShownAndConvertsEachByItself)
{
    FixedRateTotal euro(CurEur);
    for (int i = 0; i < 10; ++i)
        euro.add(0.10, CurEur);
    EXPECT_EQ(euro.total(), 1.00); // cents: ten doubles of 0.10 fall short of 1
    // Five leva rows of 0.01 are 0.01 EUR each: 0.05, where their sum would be 0.03.
    for (int i = 0; i < 5; ++i)
        euro.add(0.01, CurLeva);
    EXPECT_EQ(euro.sum(), Money::fromCents(105));
    EXPECT_EQ(euro.total(), 1.05);
    // A stored amount with a third decimal counts as a list shows it.
    FixedRateTotal leva(CurLeva);
    // Each 0.285 counts as the 0.29 a list shows, so the two make 58 cents, not the 57 that
    // rounding the raw sum 0.570 would give.
    leva.add(0.285, CurLeva);
    leva.add(0.285, CurLeva);
    EXPECT_EQ(leva.sum(), Money::fromCents(58));
    // A currency other than leva or euro is refused when added to a total, just as in
    // convertFixed.
    EXPECT_THROW(leva.add(1.00, CurUsd), std::invalid_argument);
}

class LevaShop : public FinanceTest {};

TEST_P(LevaShop, KeepsLevaUntilItChangesOverAndThenClosesTheLevaBooks)
{
    // With no changeover row the shop has no euro day, and every date, posting and period stays in
    // leva.
    EXPECT_FALSE(euroFrom(db()).isValid());
    EXPECT_EQ(ownCurrency(db(), {2026, 12, 13}), CurLeva);
    EXPECT_EQ(postingCurrency(db(), {2026, 12, 13}), CurLeva);
    EXPECT_EQ(periodCurrency(db(), {2021, 1, 1}, {2026, 12, 31}), CurLeva);

    const QDate d(2026, 12, 14);
    // The changeover row switches the own currency from day d on, while the days before it keep
    // leva.
    db().insert(QStringLiteral("changeover"),
                {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), d}, {QStringLiteral("Kind"), 1}});
    EXPECT_EQ(euroFrom(db()), d);
    EXPECT_EQ(ownCurrency(db(), d.addDays(-1)), CurLeva); // history keeps its currency
    EXPECT_EQ(ownCurrency(db(), d), CurEur);
    EXPECT_EQ(ownCurrencyLabel(db(), d), QStringLiteral("EUR"));
    EXPECT_EQ(postingCurrency(db(), d.addDays(3)), CurEur);
    // A posting dated before the changeover is refused with a database error, and its message
    // names the changeover day as 14.12.2026.
    try {
        postingCurrency(db(), d.addDays(-1));
        ADD_FAILURE() << "a leva posting after the changeover was accepted";
    } catch (const data::DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("14.12.2026"))) << e.message().toStdString();
    }
    // A period is in euro as soon as it reaches the changeover day, even when it starts in leva.
    EXPECT_EQ(periodCurrency(db(), {2026, 1, 1}, d.addDays(-1)), CurLeva);
    EXPECT_EQ(periodCurrency(db(), {2026, 1, 1}, d), CurEur);
    // The row is one: a second changeover cannot be written beside it.
    EXPECT_THROW(
        db().insert(QStringLiteral("changeover"), {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), d}}),
        data::DbError);
}

MORLENTA_ON_BOTH_ENGINES(LevaShop);

class EuroShop : public FinanceTest {
protected:
    // A shop created on 01.01.2026 is in euro from that day, and no changeover_lines rows are
    // written for it.
    QDate createdOn() const override { return {2026, 1, 1}; }
};

TEST_P(EuroShop, StartsInEuroWithNothingToConvert)
{
    EXPECT_EQ(euroFrom(db()), QDate(2026, 1, 1));
    EXPECT_EQ(postingCurrency(db(), {2026, 1, 1}), CurEur);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from changeover_lines")).toInt(), 0);
}

MORLENTA_ON_BOTH_ENGINES(EuroShop);

TEST(DualDisplay, EuroAmountsCarryLevaUntilTheShopsDay)
{
    // Not set: the law's last day, 08.08.2026.
    EXPECT_EQ(consumerAmountText(51.13, CurEur, nullptr, {2026, 8, 8}),
              QStringLiteral("51.13 EUR (100.00 лв.)"));
    // From 09.08.2026 the leva equivalent is dropped, and a leva amount is shown alone.
    EXPECT_EQ(consumerAmountText(51.13, CurEur, nullptr, {2026, 8, 9}), QStringLiteral("51.13 EUR"));
    EXPECT_EQ(consumerAmountText(100, CurLeva, nullptr, {2025, 6, 1}), QStringLiteral("100.00 лв."));
}
