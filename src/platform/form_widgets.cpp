#include "platform/form_widgets.h"

#include "common/prompt.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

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

namespace {

// The box's lowest date stands for "no date" and shows as a blank.
const QDate kNoDate(2000, 1, 1);

} // namespace

QDateEdit *clearableDateEdit(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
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
