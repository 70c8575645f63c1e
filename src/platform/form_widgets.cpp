#include "platform/form_widgets.h"

#include "common/prompt.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace morlenta {

QPushButton *namedButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *namedLineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QComboBox *namedComboBox(QWidget *parent, const char *name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    if (editable) {
        c->setInsertPolicy(QComboBox::NoInsert);
        c->completer()->setCompletionMode(QCompleter::PopupCompletion);
        c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return c;
}

int chosenEntry(const QComboBox *box)
{
    const int current = box->currentIndex();
    if (current >= 0 && box->itemText(current) == box->currentText())
        return current;
    return box->findText(box->currentText());
}

namespace {

// The box's lowest date stands for "no date" and shows as a blank.
const QDate kNoDate(2000, 1, 1);

// A date as a clerk types it: "13.12.2026", "13.12.26", "131226" or "13122026"
// ('/', '-' and ',' part it as well as '.'); two-digit years are of this century.
// `partial` tells a text that typing on may still make a date.
QDate typedDate(const QString &input, bool *partial)
{
    static const QRegularExpression whole(QStringLiteral(
        "^(?:(\\d{1,2})[./,-](\\d{1,2})[./,-](\\d{2}|\\d{4})|(\\d{2})(\\d{2})(\\d{2}|\\d{4}))$"));
    static const QRegularExpression begun(
        QStringLiteral("^(?:\\d{0,2}(?:[./,-]\\d{0,2}(?:[./,-]\\d{0,4})?)?|\\d{0,8})$"));
    const QString text = input.trimmed();
    *partial = begun.match(text).hasMatch();
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return {};
    const int first = m.capturedLength(1) > 0 ? 1 : 4;
    const int day = m.captured(first).toInt();
    const int month = m.captured(first + 1).toInt();
    const QString yearText = m.captured(first + 2);
    const int year = yearText.size() == 2 ? 2000 + yearText.toInt() : yearText.toInt();
    return QDate(year, month, day);
}

// A date box that takes the date as it is typed, whole, rather than section by
// section, and whose calendar opens on today while the box is empty.
class DateBox : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // Only the date as shown is taken while typing, so that "13.12.20" on the
    // way to "13.12.2026" is never taken for a date; the short forms become it
    // when the clerk leaves the box or presses Enter (settle()).
    QValidator::State validate(QString &input, int &) const override
    {
        if (input.trimmed().isEmpty())
            return QValidator::Acceptable; // no date
        bool partial = false;
        const QDate d = typedDate(input, &partial);
        if (d.isValid() && d > minimumDate() && d <= maximumDate() && input == d.toString(displayFormat()))
            return QValidator::Acceptable;
        return partial ? QValidator::Intermediate : QValidator::Invalid;
    }

    void fixup(QString &input) const override
    {
        bool partial = false;
        const QDate d = typedDate(input, &partial);
        if (d.isValid() && d > minimumDate() && d <= maximumDate())
            input = d.toString(displayFormat());
    }

    QDateTime dateTimeFromText(const QString &text) const override
    {
        bool partial = false;
        const QDate d = text.trimmed().isEmpty() ? kNoDate : typedDate(text, &partial);
        return QDateTime(d.isValid() ? d : date(), QTime(0, 0));
    }

    // Tab goes on to the next field, as in every other box, not to the date's next part.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    void focusOutEvent(QFocusEvent *e) override
    {
        settle();
        QDateEdit::focusOutEvent(e);
    }

    void focusInEvent(QFocusEvent *e) override
    {
        QDateEdit::focusInEvent(e);
        // Reached by the keyboard, or blank: what is typed replaces the whole date.
        if (e->reason() != Qt::MouseFocusReason || date() == kNoDate)
            lineEdit()->selectAll();
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const QString text = e->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                           !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            settle();
        if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
            e->accept();
            return;
        }
        if (typed || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
            // Plain text editing: the validator above takes what may become a date.
            if (date() == kNoDate && lineEdit()->text() == specialValueText())
                lineEdit()->selectAll();
            if (typed)
                lineEdit()->insert(text);
            else if (e->key() == Qt::Key_Backspace)
                lineEdit()->backspace();
            else
                lineEdit()->del();
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        calendarOnToday();
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        QDateEdit::mousePressEvent(e);
        calendarOnToday();
    }

private:
    // The typed text as the date it makes; what makes no date gives way to the
    // box's last date, shown again, so that the box never holds a text it does not mean.
    void settle()
    {
        QString text = lineEdit()->text();
        int pos = 0;
        fixup(text);
        if (validate(text, pos) != QValidator::Acceptable)
            text = date() == kNoDate ? specialValueText() : date().toString(displayFormat());
        if (text != lineEdit()->text())
            lineEdit()->setText(text);
    }

    // The calendar of an empty box shows today, chosen but not yet taken: Enter
    // or a click takes a day, Escape leaves the box empty.
    void calendarOnToday()
    {
        if (date() != kNoDate || !calendarPopup())
            return;
        QCalendarWidget *calendar = calendarWidget();
        if (!calendar || !calendar->isVisible())
            return;
        const QSignalBlocker quiet(calendar);
        calendar->setSelectedDate(QDate::currentDate());
        calendar->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    }
};

} // namespace

QDateEdit *clearableDateEdit(QWidget *parent, const char *name)
{
    auto *d = new DateBox(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setMinimumDate(kNoDate);
    d->setSpecialValueText(QStringLiteral(" "));
    return d;
}

QDate dateOf(const QDateEdit *box)
{
    return box->date() == kNoDate ? QDate() : box->date();
}

void setDateOf(QDateEdit *box, const QDate &date)
{
    box->setDate(date.isValid() ? date : kNoDate);
}

void takeTaxNumber(QLineEdit *box)
{
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(?:[Bb][Gg]?)?[0-9]{0,13}")), box));
    box->setMaxLength(15);
    box->setPlaceholderText(QStringLiteral("10 цифри, BG… или празно"));
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        if (text.startsWith(QLatin1String("bg"), Qt::CaseInsensitive) &&
            !text.startsWith(QLatin1String("BG"))) {
            const int pos = box->cursorPosition();
            box->setText(QStringLiteral("BG") + text.mid(2));
            box->setCursorPosition(pos);
        }
    });
}

void takeDigits(QLineEdit *box, int length)
{
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(length)), box));
    box->setMaxLength(length);
}

void fitTitle(QWidget *dialog)
{
    QFont bold = dialog->font();
    bold.setBold(true);
    QString shown = dialog->windowTitle();
    if (const QString program = QGuiApplication::applicationDisplayName(); !program.isEmpty())
        shown += QStringLiteral(" — ") + program;
    // The window manager's icon and its three buttons take about this much.
    dialog->setMinimumWidth(
        std::max(dialog->minimumWidth(), QFontMetrics(bold).horizontalAdvance(shown) + 130));
}

void setComboItems(QComboBox *box, const QStringList &items)
{
    const QString text = box->isEditable() ? box->currentText() : QString();
    box->blockSignals(true);
    box->clear();
    box->addItems(items);
    if (box->isEditable())
        box->setEditText(text);
    box->blockSignals(false);
}

bool offerNewEntry(Prompt &prompt, QComboBox *box, bool known, const QString &caption, const QString &text,
                   const std::function<void()> &add, const std::function<QStringList()> &list)
{
    if (known)
        return true;
    if (prompt.ask(caption, text, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        box->setEditText(QString());
        box->setFocus();
        return false;
    }
    const QString value = box->currentText();
    add();
    setComboItems(box, list());
    box->setCurrentIndex(box->findText(value));
    return true;
}

} // namespace morlenta
