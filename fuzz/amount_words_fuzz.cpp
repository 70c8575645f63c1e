// Any amount up to the largest an invoice takes: the words are letters and
// blanks only, followed by the currency and the subunits in figures, and the
// subunits are those of the amount, in leva and in euro.

#include "common/amount_words.h"
#include "fuzz_check.h"

#include <QString>
#include <QStringList>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quint64 raw = 0;
    std::memcpy(&raw, data, std::min(size, sizeof raw));
    const quint64 cents = raw % 100000000000000ull; // up to 999 999 999 999.99
    const QString text = morlenta::amountInWords(double(cents) / 100.0);
    const QString tail = QStringLiteral(" лв. %1 ст.").arg(int(cents % 100), 2, 10, QLatin1Char('0'));
    MORLENTA_FUZZ_EXPECT(text.endsWith(tail));
    const QString words = text.left(text.size() - tail.size());
    MORLENTA_FUZZ_EXPECT(!words.trimmed().isEmpty());
    for (const QChar c : words)
        MORLENTA_FUZZ_EXPECT(c.isLetter() || c == QLatin1Char(' '));
    MORLENTA_FUZZ_EXPECT(!words.contains(QStringLiteral("  ")));

    const QString euro = morlenta::amountInWords(double(cents) / 100.0, morlenta::CurEur);
    // The word agrees with the number: "01 цент", "02 цента".
    const QString euroTail = QStringLiteral(" евро и %1 %2")
                                 .arg(int(cents % 100), 2, 10, QLatin1Char('0'))
                                 .arg(cents % 100 == 1 ? QStringLiteral("цент") : QStringLiteral("цента"));
    MORLENTA_FUZZ_EXPECT(euro.endsWith(euroTail));
    const QString euroWords = euro.left(euro.size() - euroTail.size());
    MORLENTA_FUZZ_EXPECT(!euroWords.trimmed().isEmpty() && !euroWords.contains(QStringLiteral("  ")));
    // The conjunction never opens the words nor stands twice in a row ("хиляди и" is sound).
    const QStringList euroList = euroWords.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    MORLENTA_FUZZ_EXPECT(euroList.first() != QStringLiteral("И"));
    for (qsizetype i = 1; i < euroList.size(); ++i)
        MORLENTA_FUZZ_EXPECT(euroList[i] != QStringLiteral("и") || euroList[i - 1] != QStringLiteral("и"));
    for (const QChar c : euroWords)
        MORLENTA_FUZZ_EXPECT(c.isLetter() || c == QLatin1Char(' '));

    const int triad = int(raw % 1999) - 999;
    const QString t = morlenta::triadInWords(triad);
    MORLENTA_FUZZ_EXPECT(t.endsWith(QLatin1Char(' ')) && !t.trimmed().isEmpty());
    return 0;
}
