#include "common/amount_words.h"

#include "common/money.h"

#include <QStringList>

#include <cmath>

namespace morlenta {

namespace {

const char16_t *const kUnits[] = {u"",     u"един ", u"два ",   u"три ",  u"четири ",
                                  u"пет ", u"шест ", u"седем ", u"осем ", u"девет "};
const char16_t *const kTeens[] = {u"десет ",         u"единадесет ",  u"дванадесет ",  u"тринадесет ",
                                  u"четиринадесет ", u"петнадесет ",  u"шестнадесет ", u"седемнадесет ",
                                  u"осемнадесет ",   u"деветнадесет "};
const char16_t *const kTens[] = {u"",          u"",           u"двадесет ",   u"тридесет ",  u"четиридесет ",
                                 u"петдесет ", u"шестдесет ", u"седемдесет ", u"осемдесет ", u"деветдесет "};
const char16_t *const kHundreds[] = {
    u"",           u"сто ",        u"двеста ",      u"триста ",     u"четиристотин ",
    u"петстотин ", u"шестстотин ", u"седемстотин ", u"осемстотин ", u"деветстотин "};

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The amount as plain decimal text with at most 15 significant digits and
// no trailing zeros, always with a point: the digits the words are made of.
QString plainDigits(double x)
{
    if (x == 0 || !std::isfinite(x))
        return QStringLiteral("0");
    const double r = QString::number(x, 'g', 15).toDouble();
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(r))));
    QString s = QString::number(r, 'f', std::max(0, 14 - exponent));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// One group of thousands ("две хиляди"): the feminine "две" for a group ending in two.
QString thousandsPart(int group)
{
    if (group == 0)
        return {};
    if (group == 1)
        return QStringLiteral("хиляда ");
    QString words = triadInWords(group);
    if (words.endsWith(QStringLiteral("два ")))
        words.replace(words.size() - 4, 4, QStringLiteral("две "));
    return words + QStringLiteral("хиляди ");
}

QString largePart(int group, const QString &one, const QString &many)
{
    if (group == 0)
        return {};
    if (group == 1)
        return QStringLiteral("един ") + one + QLatin1Char(' ');
    return triadInWords(group) + many + QLatin1Char(' ');
}

} // namespace

QString triadInWords(int n)
{
    if (n == 0)
        return QStringLiteral("нула ");
    QString out;
    if (n < 0) {
        out = QStringLiteral("минус ");
        n = -n;
    }
    n %= 1000;
    bool hundreds = false, tens = false;
    int r = n;
    if (n >= 100) {
        out += text(kHundreds[n / 100]);
        hundreds = true;
        r = n % 100;
    }
    if (r >= 10 && r <= 19) {
        if (hundreds)
            out += QStringLiteral("и ");
        out += text(kTeens[r - 10]);
        return out;
    }
    if (r >= 20) {
        if (r % 10 == 0 && hundreds)
            out += QStringLiteral("и ");
        out += text(kTens[r / 10]);
        tens = true;
        r %= 10;
    }
    if (r >= 1) {
        if (hundreds || tens)
            out += QStringLiteral("и ");
        out += text(kUnits[r]);
    }
    return out;
}

namespace {

struct SplitAmount {
    QString sign; // "минус " or empty
    qint64 units = 0;
    QString cents; // two digits
};

// The whole units and the subunits in figures: a third decimal rounds the
// second, carrying as far as the whole units.
SplitAmount splitAmount(double amount)
{
    SplitAmount out;
    QString digits = plainDigits(amount);
    if (digits.startsWith(QLatin1Char('-'))) {
        out.sign = QStringLiteral("минус ");
        digits.remove(0, 1);
    }
    const int point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);

    int carry = 0;
    if (fraction.isEmpty()) {
        out.cents = QStringLiteral("00");
    } else if (fraction.size() == 1) {
        out.cents = fraction + QLatin1Char('0');
    } else if (fraction.size() == 2) {
        out.cents = fraction;
    } else {
        int d1 = fraction[0].digitValue(), d2 = fraction[1].digitValue();
        const int d3 = fraction[2].digitValue();
        if (d3 >= 5 && ++d2 == 10) {
            d2 = 0;
            if (++d1 == 10) {
                d1 = 0;
                carry = 1;
            }
        }
        out.cents = QString::number(d1) + QString::number(d2);
    }
    out.units = whole.toLongLong() + carry;
    return out;
}

enum class Gender { Masculine, Feminine, Neuter };

// A group of up to three digits in the gender of the noun it counts: "един"
// becomes "една"/"едно" and "два" becomes "две" in its last word.
QString groupInWords(int n, Gender gender)
{
    QString words = triadInWords(n);
    if (gender == Gender::Masculine)
        return words;
    const bool lastIsWord = words.size() == 5 || words.at(words.size() - 6) == QLatin1Char(' ');
    if (words.endsWith(QStringLiteral("един ")) && lastIsWord)
        words.replace(words.size() - 5, 5,
                      gender == Gender::Feminine ? QStringLiteral("една ") : QStringLiteral("едно "));
    else if (words.endsWith(QStringLiteral(" два ")) || words == QStringLiteral("два "))
        words.replace(words.size() - 4, 4, QStringLiteral("две "));
    return words;
}

// How many words a group of up to three digits is written with ("сто" 1,
// "сто и двадесет" 2, "сто двадесет и едно" 3), the conjunction not counted.
int groupWordCount(int n)
{
    const int r = n % 100;
    int count = n >= 100 ? 1 : 0;
    if (r >= 10 && r <= 19)
        return count + 1;
    return count + (r >= 20 ? 1 : 0) + (r % 10 ? 1 : 0);
}

} // namespace

QString amountInWords(double amount)
{
    const SplitAmount a = splitAmount(amount);
    const qint64 units = a.units;
    const int u = static_cast<int>(units % 1000);
    const int thousands = static_cast<int>(units / 1000 % 1000);
    const int millions = static_cast<int>(units / 1000000 % 1000);
    const int milliards = static_cast<int>(units / 1000000000 % 1000);

    const QString higher = largePart(milliards, QStringLiteral("милиард"), QStringLiteral("милиарда")) +
                           largePart(millions, QStringLiteral("милион"), QStringLiteral("милиона")) +
                           thousandsPart(thousands);
    QString unitsPart = triadInWords(u);
    if (!higher.isEmpty()) {
        if (u == 0)
            unitsPart.clear();
        else if (u < 100)
            unitsPart = QStringLiteral("и ") + unitsPart;
    }
    QString result = a.sign + higher + unitsPart + localCurrencyLabel() + QLatin1Char(' ') + a.cents +
                     QLatin1Char(' ') + localSubunitLabel();
    result[0] = result[0].toUpper();
    return result;
}

QString amountInWords(double amount, Currency currency)
{
    if (currency == CurLeva)
        return amountInWords(amount);
    const SplitAmount a = splitAmount(amount);
    const Gender unitGender = currency == CurEur ? Gender::Neuter : Gender::Masculine;
    const int groups[] = {
        static_cast<int>(a.units / 1000000000 % 1000),
        static_cast<int>(a.units / 1000000 % 1000),
        static_cast<int>(a.units / 1000 % 1000),
        static_cast<int>(a.units % 1000),
    };
    // Each group's words, its noun included; the conjunction between groups
    // stands before the last group when that group is a single word
    // ("хиляда и сто", "два милиона и петстотин хиляди"); inside a group of
    // more words it stands where the group puts it ("хиляда сто и двадесет").
    QStringList parts;
    int last = -1;
    for (int i = 0; i < 4; ++i) {
        const int g = groups[i];
        if (g == 0)
            continue;
        QString words;
        switch (i) {
        case 0:
            words = g == 1 ? QStringLiteral("един милиард ")
                           : groupInWords(g, Gender::Masculine) + QStringLiteral("милиарда ");
            break;
        case 1:
            words = g == 1 ? QStringLiteral("един милион ")
                           : groupInWords(g, Gender::Masculine) + QStringLiteral("милиона ");
            break;
        case 2:
            words = g == 1 ? QStringLiteral("хиляда ")
                           : groupInWords(g, Gender::Feminine) + QStringLiteral("хиляди ");
            break;
        default: words = groupInWords(g, unitGender); break;
        }
        parts << words;
        last = i;
    }
    QString words;
    if (parts.isEmpty()) {
        words = QStringLiteral("нула ");
    } else {
        if (parts.size() > 1 && groupWordCount(groups[last]) == 1)
            parts.last().prepend(QStringLiteral("и "));
        words = parts.join(QString());
    }
    QString noun;
    if (currency == CurEur)
        noun = QStringLiteral("евро");
    else
        noun = a.units == 1 ? QStringLiteral("щатски долар") : QStringLiteral("щатски долара");
    // The word agrees with the number: "01 цент", "02 цента".
    const QString cent = a.cents == QLatin1String("01") ? QStringLiteral(" цент") : QStringLiteral(" цента");
    QString result = a.sign + words + noun + QStringLiteral(" и ") + a.cents + cent;
    result[0] = result[0].toUpper();
    return result;
}

} // namespace morlenta
