#pragma once

// A firm's tax number and company number (ЕИК/БУЛСТАТ) as the shop's forms take them.

#include <QString>

namespace morlenta {

// Firms registered since 2007 have no 10-digit tax number, only their code (and
// with VAT its "BG" form): empty, 10 digits, or "BG" and 9, 10 or 13 digits.
bool isTaxNumber(const QString &text);
// Trimmed, with a typed "bg" as "BG".
QString normalizedTaxNumber(const QString &text);
// Empty, or 9 or 13 digits.
bool isCompanyNumber(const QString &text);

QString taxNumberFormatText(); // the second line of a refusal: what is expected
QString companyNumberFormatText();

} // namespace morlenta
