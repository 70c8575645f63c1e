#pragma once

// The controls every window builds the same way: named as the window's
// documents name them, buttons that do not grab Enter.

class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace morlenta {

QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption);
// `maxLength` 0 leaves the length free.
QLineEdit *namedLineEdit(QWidget *parent, const char *name, int maxLength = 0);
// An editable box takes its own text and completes from its list without regard to letter case.
QComboBox *namedComboBox(QWidget *parent, const char *name, bool editable = false);
// A date box ("dd.MM.yyyy", calendar) that may also be left empty: dateOf gives a null
// date then, and setDateOf with a null date empties it.
QDateEdit *clearableDateEdit(QWidget *parent, const char *name);
QDate dateOf(const QDateEdit *box);
void setDateOf(QDateEdit *box, const QDate &date);

// A tax number box: only digits, after a VAT number's "BG" (a typed "bg" is
// raised); at most 15 characters.
void takeTaxNumber(QLineEdit *box);
// Only digits; given a width of `length` characters at most.
void takeDigits(QLineEdit *box, int length);

// A small dialog no narrower than its whole title, as the window manager shows
// it (bold, with the program's name after it) beside its buttons.
void fitTitle(QWidget *dialog);

} // namespace morlenta
