#include "platform/money_edit.h"

#include "common/prompt.h"

#include <QValidator>

#include <utility>

namespace morlenta {

namespace {

// Lets in what an amount is written with and nothing else. Everything it lets
// in is Acceptable: a QLineEdit emits neither editingFinished nor returnPressed
// on anything less, and a third decimal or a second point must reach the
// window's check and its message, never be dropped or fixed up on the way.
class MoneyValidator : public QValidator {
public:
    explicit MoneyValidator(MoneyEdit *edit) : QValidator(edit), edit_(edit) {}

    State validate(QString &input, int &) const override
    {
        // A Bulgarian keyboard's decimal key gives a comma; the program shows amounts with a point.
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        for (const QChar c : std::as_const(input)) {
            const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
            if (sign && c == QLatin1Char('-') && !edit_->negativeAllowed())
                return Invalid;
            if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('.') && !sign && !c.isSpace())
                return Invalid;
        }
        return Acceptable;
    }

private:
    const MoneyEdit *edit_;
};

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent, const char *name, const QString &field)
    : QLineEdit(parent), field_(field)
{
    setObjectName(QLatin1String(name));
    setAlignment(Qt::AlignRight);
    setValidator(new MoneyValidator(this));
    connect(this, &QLineEdit::editingFinished, this, &MoneyEdit::showAmount);
}

void MoneyEdit::setNegativeAllowed(bool allowed)
{
    negative_ = allowed;
}

MoneyInput MoneyEdit::input() const
{
    return parseMoney(text(), field_);
}

std::optional<Money> MoneyEdit::money() const
{
    const MoneyInput in = input();
    return in.ok() ? std::optional<Money>(in.value) : std::nullopt;
}

void MoneyEdit::setMoney(Money amount)
{
    setText(amount.text());
}

std::optional<Money> MoneyEdit::takeMoney(Prompt &prompt)
{
    const MoneyInput in = input();
    if (in.ok())
        return in.value;
    prompt.warning(in.message);
    setFocus();
    selectAll();
    return std::nullopt;
}

void MoneyEdit::showAmount()
{
    // Only what is an amount is rewritten; anything else stays as typed for its message.
    if (const std::optional<Money> m = money(); m && m->text() != text())
        setMoney(*m);
}

MoneyDelegate::MoneyDelegate(QObject *parent, Prompt &prompt, const QString &field)
    : QStyledItemDelegate(parent), prompt_(prompt), field_(field)
{
}

QWidget *MoneyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new MoneyEdit(parent, "eCellMoney", field_);
    // The cell's own frame is the editor's.
    e->setFrame(false);
    return e;
}

void MoneyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = static_cast<MoneyEdit *>(editor);
    const QVariant v = index.data(Qt::EditRole);
    e->setText(v.isNull() ? QString() : Money::fromAmount(v.toDouble()).text());
}

void MoneyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *e = static_cast<MoneyEdit *>(editor);
    const MoneyInput in = e->input();
    if (!in.ok()) {
        prompt_.warning(in.message);
        return;
    }
    model->setData(index, in.value.amount(), Qt::EditRole);
}

} // namespace morlenta
