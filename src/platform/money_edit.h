#pragma once

// The field a clerk types money into: a point or a comma, shown with the
// point whatever the locale, read by the one parser of typed amounts.

#include "common/money.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

#include <optional>

namespace morlenta {

class Prompt;

// Keeps every character the clerk typed (a third decimal stays visible, so
// that the message can name it); letters never get in. A typed comma becomes
// a point; a valid amount is shown with its two decimals once the clerk
// leaves the field. A currency beside it is the window's own label.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    // `field` is the caption the window shows beside it: the parser's messages name it.
    MoneyEdit(QWidget *parent, const char *name, const QString &field);

    QString fieldName() const { return field_; }
    // Without negatives (a base pay) the minus sign is not taken at all.
    void setNegativeAllowed(bool allowed);
    bool negativeAllowed() const { return negative_; }

    // What is typed, read by parseMoney: the amount, or the fault and its message.
    MoneyInput input() const;
    std::optional<Money> money() const;
    // "25.00".
    void setMoney(Money amount);

    // The amount; or, when the parser refuses the text, its message through
    // `prompt` with the field focused and selected, and nothing.
    std::optional<Money> takeMoney(Prompt &prompt);

private:
    void showAmount();

    QString field_;
    bool negative_ = true;
};

// The editor of a grid's money cell: a MoneyEdit instead of the locale's
// spin box. A refused text is named through `prompt` and leaves the cell as it was.
class MoneyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MoneyDelegate(QObject *parent, Prompt &prompt, const QString &field);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Prompt &prompt_;
    QString field_;
};

} // namespace morlenta
