#pragma once

// Amounts written out in Bulgarian for invoices and payment texts.
// Pure functions: the machine's locale and decimal separator play no part.

#include "common/money.h"

#include <QString>

namespace morlenta {

// Words of a whole number from -999 to 999, each followed by one blank
// ("сто седемдесет и седем "). 0 gives "нула ".
QString triadInWords(int n);

// The amount in words, the local currency's label and the subunits in figures:
// "Хиляда и един лв. 00 ст.". Correct up to 999 999 999 999.99; a third
// decimal rounds the subunits half up and carries into the whole units.
QString amountInWords(double amount);

// The amount in words in the given currency. Leva give the text above; euro
// follow Bulgarian grammar for the neuter "евро" with the cents in figures:
// "Сто и едно евро и 05 цента", "Двадесет и една хиляди евро и 00 цента";
// dollars the same with the masculine "щатски долар(а)".
QString amountInWords(double amount, Currency currency);

} // namespace morlenta
