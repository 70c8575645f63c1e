#pragma once

// The controls every window builds the same way: named as the window's
// documents name them, buttons that do not grab Enter.

#include <QStringList>

#include <functional>

class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;

namespace morlenta {

class Prompt;

QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption);
// `maxLength` 0 leaves the length free.
QLineEdit *namedLineEdit(QWidget *parent, const char *name, int maxLength = 0);
// An editable box takes its own text and completes from its list without regard to letter case.
QComboBox *namedComboBox(QWidget *parent, const char *name, bool editable = false);
// The entry an editable box stands on: the one picked in the list, so that of
// two entries of one text the chosen one counts; a text typed over it takes the
// first entry of that text. -1 when the text is no entry.
int chosenEntry(const QComboBox *box);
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

// Replaces a list box's items, keeping what is typed in an editable one.
void setComboItems(QComboBox *box, const QStringList &items);
// A value typed into a list box that the list does not know: asks `text`;
// Yes adds it (`add`) and reloads the items (`list`) with it chosen, No empties
// the box and leaves the focus there. False when declined.
bool offerNewEntry(Prompt &prompt, QComboBox *box, bool known, const QString &caption, const QString &text,
                   const std::function<void()> &add, const std::function<QStringList()> &list);

} // namespace morlenta
