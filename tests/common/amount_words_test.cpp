/*
 * Checks the Bulgarian words printed for amounts: triadInWords spells one group below a thousand,
 * with a trailing space and a leading minus word for negatives. amountInWords builds the whole
 * phrase from groups of milliards, millions, thousands and units, capitalises it, and appends the
 * rounded subunits as two digits. The last test repeats two cases under a Bulgarian default locale
 * to show that the result does not depend on it.
 */
#include "common/amount_words.h"

#include "support/qt_print.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace morlenta;

// The cases pin the conjunction's place: 170 takes и right after сто, while 177 takes it only
// before the last word, седем.
TEST(TriadInWords, TheConjunctionStandsBeforeTheLastWordOnly)
{
    const struct {
        int n;
        const char *words;
    } cases[] = {
        {0, "нула "},          {7, "седем "},
        {17, "седемнадесет "}, {70, "седемдесет "},
        {77, "седемдесет и седем "}, {100, "сто "},
        {107, "сто и седем "}, {117, "сто и седемнадесет "},
        {170, "сто и седемдесет "}, {177, "сто седемдесет и седем "},
        {10, "десет "},        {200, "двеста "},
        {999, "деветстотин деветдесет и девет "}, {-45, "минус четиридесет и пет "},
    };
    // Each failure prints the number that produced it.
    for (const auto &c : cases)
        EXPECT_EQ(triadInWords(c.n), QString::fromUtf8(c.words)) << c.n;
}

// Amounts are rounded to cents half away from zero before they are put into words: 0.125 gives 13
// ст., and 0.996 carries into one whole unit, as 9.995 carries into ten.
TEST(AmountInWords, WholeUnitsGroupsAndSubunits)
{
    const struct {
        double amount;
        const char *words;
    } cases[] = {
        {0, "Нула лв. 00 ст."},
        {5.5, "Пет лв. 50 ст."},
        {0.125, "Нула лв. 13 ст."},
        {0.996, "Един лв. 00 ст."},
        {9.995, "Десет лв. 00 ст."},
        {1001, "Хиляда и един лв. 00 ст."},
        {1100, "Хиляда сто лв. 00 ст."},
        {2000, "Две хиляди лв. 00 ст."},
        {21000, "Двадесет и един хиляди лв. 00 ст."},
        {1000000, "Един милион лв. 00 ст."},
        {1002000, "Един милион две хиляди лв. 00 ст."},
        {2500000, "Два милиона петстотин хиляди лв. 00 ст."},
        // Carries and the conjunction before the units after a larger group.
        {999.995, "Хиляда лв. 00 ст."},
        {999999.999, "Един милион лв. 00 ст."},
        {1020, "Хиляда и двадесет лв. 00 ст."},
        {1200, "Хиляда двеста лв. 00 ст."},
        {1215.4, "Хиляда двеста и петнадесет лв. 40 ст."},
        {22000, "Двадесет и две хиляди лв. 00 ст."},
        {12000, "Дванадесет хиляди лв. 00 ст."},
        {202002, "Двеста и две хиляди и два лв. 00 ст."},
        {1000100, "Един милион сто лв. 00 ст."},
        {3000005, "Три милиона и пет лв. 00 ст."},
        {36, "Тридесет и шест лв. 00 ст."},
        {360, "Триста и шестдесет лв. 00 ст."},
        {0.07, "Нула лв. 07 ст."},
        {12.344, "Дванадесет лв. 34 ст."},
        {0.1 + 0.2, "Нула лв. 30 ст."},
        // Milliards are written out, never dropped.
        {1234567890, "Един милиард двеста тридесет и четири милиона петстотин шестдесет и седем хиляди "
                     "осемстотин и деветдесет лв. 00 ст."},
        {999999999999.99, "Деветстотин деветдесет и девет милиарда деветстотин деветдесет и девет милиона "
                          "деветстотин деветдесет и девет хиляди деветстотин деветдесет и девет лв. 99 ст."},
        {2000000000, "Два милиарда лв. 00 ст."},
    };
    // The cases show и before a trailing group below a hundred (1020, 3000005) but not before
    // round hundreds (1100, 1000100).
    for (const auto &c : cases)
        EXPECT_EQ(amountInWords(c.amount), QString::fromUtf8(c.words)) << c.amount;
}

// Sets both the Qt default locale and the C numeric locale to Bulgarian, which writes a decimal
// comma, and checks that the words stay the same.
TEST(AmountInWords, TheMachinesDecimalCommaPlaysNoPart)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    std::setlocale(LC_NUMERIC, "bg_BG.UTF-8");
    EXPECT_EQ(amountInWords(1215.4), QStringLiteral("Хиляда двеста и петнадесет лв. 40 ст."));
    EXPECT_EQ(amountInWords(0.125), QStringLiteral("Нула лв. 13 ст."));
    // Restores the C numeric locale and the earlier Qt default so that later tests run as before.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}
