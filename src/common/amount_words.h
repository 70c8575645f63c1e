#pragma once

// Amounts written out in Bulgarian for invoices and payment texts.
// Pure functions: the machine's locale and decimal separator play no part.

#include <QString>

namespace morlenta {

// Words of a whole number from -999 to 999, each followed by one blank
// ("сто седемдесет и седем "). 0 gives "нула ".
QString triadInWords(int n);

// The amount in words, the local currency's label and the subunits in figures:
// "Хиляда и един лв. 00 ст.". Correct up to 999 999 999 999.99; a third
// decimal rounds the subunits half up and carries into the whole units.
QString amountInWords(double amount);

} // namespace morlenta
