#pragma once

// Enter in a field that does one thing: a search field searches, and the key
// goes no further, so that neither the dialog's default button nor the
// window's own Enter handling acts on the row the search has just found.

#include <functional>

class QLineEdit;

namespace morlenta {

void onEnterOnly(QLineEdit *field, std::function<void()> action);

} // namespace morlenta
