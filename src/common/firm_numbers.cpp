/*
 * Validates and tidies the tax and company numbers typed into forms, and supplies the texts that
 * state each expected format.
 */
#include "common/firm_numbers.h"

namespace morlenta {

namespace {

// Every character must be an ASCII digit. An empty view passes, so each caller checks the length
// as well.
bool digits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool isTaxNumber(const QString &text)
{
    // An empty field is accepted, and so is a plain ten-digit number. Otherwise only "BG" in
    // capitals followed by 9, 10 or 13 digits passes.
    if (text.isEmpty() || (text.size() == 10 && digits(text)))
        return true;
    const QStringView rest = QStringView(text).mid(2);
    return text.startsWith(QLatin1String("BG")) &&
           (rest.size() == 9 || rest.size() == 10 || rest.size() == 13) && digits(rest);
}

QString normalizedTaxNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("bg"), Qt::CaseInsensitive))
        t.replace(0, 2, QStringLiteral("BG"));
    return t;
}

bool isCompanyNumber(const QString &text)
{
    return text.isEmpty() || ((text.size() == 9 || text.size() == 13) && digits(text));
}

QString taxNumberFormatText()
{
    return QStringLiteral("Данъчният номер е 10 цифри или ДДС номер: BG и 9, 10 или 13 цифри.\n"
                          "Фирма без такъв номер оставя полето празно.");
}

QString companyNumberFormatText()
{
    return QStringLiteral("БУЛСТАТ (ЕИК) е 9 или 13 цифри.");
}

} // namespace morlenta
