/*
 * Edits the discount table in a grid, one row at a time. DiscountsModel holds the rows and a
 * browsing or editing state, and the dialog only drives it: the insert, post, cancel and delete
 * buttons call the model. stateChanged enables the buttons from the model's state and the grid's
 * current row. Per-column delegates supply brand and type lists and checked percentage fields, and
 * Tab moves the editor along the four editable columns of the row. While a row is pending the
 * dialog cannot be closed, and Escape cancels the row first.
 */
#include "sales/tfrm_discounts.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "sales/discounts_model.h"
#include "stock/tsr_type.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::sales {

namespace {

// Tab and Backtab go along the row being edited (a tree view would go down a row).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(std::function<void(bool forward)> move, QObject *parent)
        : QStyledItemDelegate(parent), move_(std::move(move))
    {
    }

    // Rows high enough for the editors, so that a list is not squeezed into a text line.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base hint's height is raised to the font height plus 12 pixels when it is smaller;
        // with a 16-pixel font each row is at least 28 pixels high.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), option.fontMetrics.height() + 12));
        return s;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Before the view sees the key, the value is written to the model and the editor
            // closed; then the dialog opens the neighbouring cell. Returning true keeps the view
            // from handling the Tab itself.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                auto *editor = qobject_cast<QWidget *>(object);
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                move_(key == Qt::Key_Tab);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(bool)> move_;
};

// Brand and type are chosen from their lists.
class ChoiceDelegate final : public CellDelegate {
public:
    ChoiceDelegate(const DiscountsModel &model, bool brands, std::function<void(bool)> move, QObject *parent)
        : CellDelegate(std::move(move), parent), model_(model), brands_(brands)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The list is built afresh for every editor, so names added through the brands and types
        // windows appear once reloadLookups has run.
        QComboBox *c = namedComboBox(parent, brands_ ? "cmbMarka" : "cmbType");
        for (const auto &[id, name] : brands_ ? model_.brands() : model_.types())
            c->addItem(name, id);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        // The cell holds the shown name, so the entry is found by text; an unknown name leaves the
        // list with no entry chosen.
        c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        // With nothing chosen the cell keeps its old value.
        if (c->currentIndex() >= 0)
            model->setData(index, c->currentData(), Qt::EditRole);
    }

private:
    const DiscountsModel &model_;
    bool brands_;
};

// A percentage: digits and one decimal separator; a minus sign never gets in.
class PercentDelegate final : public CellDelegate {
public:
    using CellDelegate::CellDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        QLineEdit *e = namedLineEdit(parent, "ePercent", 10);
        e->setAlignment(Qt::AlignRight);
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,3}([.,][0-9]{0,4})?")), e));
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The stored number is shown without padding, so 12.5 becomes "12.5" and 0 becomes "0".
        static_cast<QLineEdit *>(editor)->setText(QString::number(index.data(Qt::EditRole).toDouble()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text();
        // A blank field is stored as 0; any other text goes to the model as typed, comma included.
        model->setData(index, text.trimmed().isEmpty() ? QStringLiteral("0") : text, Qt::EditRole);
    }
};

} // namespace

TfrmDiscounts::TfrmDiscounts(Session &session, QWidget *parent)
    : QDialog(parent), session_(session), table_(session)
{
    setObjectName(QStringLiteral("TfrmDiscounts"));
    setWindowTitle(QStringLiteral("Таблица с отстъпки по марки и типове части"));
    resize(720, 480);
    // Both windows are modal, and after either one closes the model reloads its brand and type
    // lists.
    openBrands = [this](QWidget *p) {
        stock::TsrPartMarka w(session_, p);
        w.exec();
    };
    openTypes = [this](QWidget *p) {
        stock::TsrType w(session_, stock::NameListKind::PartTypes, p);
        w.exec();
    };

    model_ = new DiscountsModel(table_, *session_.db, this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setModel(model_);
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnWidth(QStringLiteral("Marka"), 170);
    grid->setColumnWidth(QStringLiteral("Type"), 170);
    grid->setColumnWidth(QStringLiteral("discDlvr"), 150);
    grid->setColumnWidth(QStringLiteral("discSale"), 150);
    // Both discount columns show the number without trailing zeros.
    grid->setColumnFormatter(QStringLiteral("discDlvr"),
                             [](const QVariant &v) { return QString::number(v.toDouble()); });
    grid->setColumnFormatter(QStringLiteral("discSale"),
                             [](const QVariant &v) { return QString::number(v.toDouble()); });
    grid->setLayoutKey(QStringLiteral("Discounts"), session_.settings ? &session_.settings->raw() : nullptr);
    QAbstractItemView *view = grid->view();
    const GridModel *gm = grid->gridModel();
    auto move = [this](bool forward) { moveAlongRow(forward); };
    // Delegates are placed by the model's column index, looked up by name, so they do not depend
    // on the order of the grid's columns.
    view->setItemDelegateForColumn(gm->columnIndex(QStringLiteral("Marka")),
                                   new ChoiceDelegate(*model_, true, move, this));
    view->setItemDelegateForColumn(gm->columnIndex(QStringLiteral("Type")),
                                   new ChoiceDelegate(*model_, false, move, this));
    for (const char *column : {"discDlvr", "discSale"})
        view->setItemDelegateForColumn(gm->columnIndex(QLatin1String(column)),
                                       new PercentDelegate(move, this));
    // Typing in a selected cell starts editing it, as do double-click and the edit key.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    dbNav = new QWidget(this);
    dbNav->setObjectName(QStringLiteral("dbNav"));
    nbInsert = namedButton(dbNav, "nbInsert", QStringLiteral("Добавяне"));
    nbDelete = namedButton(dbNav, "nbDelete", QStringLiteral("Изтриване"));
    nbPost = namedButton(dbNav, "nbPost", QStringLiteral("Запис"));
    nbCancel = namedButton(dbNav, "nbCancel", QStringLiteral("Отказ"));
    auto *nav = new QHBoxLayout(dbNav);
    nav->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {nbInsert, nbDelete, nbPost, nbCancel})
        nav->addWidget(b);
    btnMarka = namedButton(this, "btnMarka", QStringLiteral("Марки..."));
    btnTypes = namedButton(this, "btnTypes", QStringLiteral("Типове..."));
    mnExit = namedButton(this, "mnExit", QStringLiteral("Изход"));
    auto *top = new QHBoxLayout;
    top->addWidget(dbNav);
    top->addStretch();
    top->addWidget(btnMarka);
    top->addWidget(btnTypes);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(mnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    connect(nbInsert, &QPushButton::clicked, this, &TfrmDiscounts::insertRow);
    connect(nbDelete, &QPushButton::clicked, this, &TfrmDiscounts::deleteRow);
    connect(nbPost, &QPushButton::clicked, this, &TfrmDiscounts::postRow);
    connect(nbCancel, &QPushButton::clicked, this, &TfrmDiscounts::cancelRow);
    connect(btnMarka, &QPushButton::clicked, this, [this] {
        openBrands(this);
        model_->reloadLookups();
    });
    connect(btnTypes, &QPushButton::clicked, this, [this] {
        openTypes(this);
        model_->reloadLookups();
    });
    connect(mnExit, &QPushButton::clicked, this, &TfrmDiscounts::close);
    // The buttons follow both the model's editing state and the grid's current row, since Delete
    // needs a row to act on.
    connect(model_, &DiscountsModel::stateChanged, this, &TfrmDiscounts::stateChanged);
    connect(grid, &DataGrid::currentRecordChanged, this, [this] { stateChanged(); });
    stateChanged();
}

TfrmDiscounts::~TfrmDiscounts()
{
    // The children go after this destructor, the model before the grid; the
    // grid then reports its current record again, and no longer to this window.
    grid->disconnect(this);
}

bool TfrmDiscounts::browsing() const
{
    return model_->state() == DiscountsModel::State::Browsing;
}

void TfrmDiscounts::stateChanged()
{
    const bool b = browsing();
    mnExit->setEnabled(b);
    nbInsert->setEnabled(b);
    // Delete needs a current row. Post and Cancel only have something to do while a row is being
    // added or edited.
    nbDelete->setEnabled(b && grid->currentSourceRow() >= 0);
    nbPost->setEnabled(!b);
    nbCancel->setEnabled(!b);
    btnMarka->setEnabled(b);
    btnTypes->setEnabled(b);
}

void TfrmDiscounts::focusPending(int column)
{
    // The row being added or edited; it is negative when there is none, and then nothing is
    // focused.
    const int row = model_->pendingRow();
    if (row < 0)
        return;
    grid->setCurrentSourceRow(row);
    QAbstractItemView *view = grid->view();
    const QModelIndex current = view->currentIndex();
    // The cell is taken from the view's current index, which setCurrentSourceRow has just moved,
    // with only the column changed.
    const QModelIndex cell = current.sibling(current.row(), column);
    view->setFocus();
    view->setCurrentIndex(cell);
    // Opening the editor at once lets the clerk type into the row without a click.
    view->edit(cell);
}

void TfrmDiscounts::moveAlongRow(bool forward)
{
    static const char *const order[] = {"Marka", "Type", "discDlvr", "discSale"};
    QAbstractItemView *view = grid->view();
    const QModelIndex current = view->currentIndex();
    const GridModel *gm = grid->gridModel();
    // A column that is not one of the four counts as the first, so Tab from it goes to Type.
    int at = 0;
    for (int i = 0; i < 4; ++i)
        if (gm->columnIndex(QLatin1String(order[i])) == current.column())
            at = i;
    const int next = forward ? at + 1 : at - 1;
    // Tab past the last percentage, or Backtab before the brand, leaves the row pending with no
    // editor open and focus on the grid. From discSale, at is 3, so next is 4.
    if (next < 0 || next > 3) {
        view->setFocus();
        return;
    }
    const QModelIndex cell = current.sibling(current.row(), gm->columnIndex(QLatin1String(order[next])));
    view->setCurrentIndex(cell);
    view->edit(cell);
}

void TfrmDiscounts::insertRow()
{
    // The new row opens at its brand cell.
    model_->startInsert();
    focusPending(grid->gridModel()->columnIndex(QStringLiteral("Marka")));
}

void TfrmDiscounts::deleteRow()
{
    // Deleting is ignored while a row is pending.
    if (!browsing())
        return;
    try {
        model_->removeRow(grid->currentSourceRow());
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
    }
    // Called after the attempt whatever its outcome, since the row count and the current row may
    // have changed.
    stateChanged();
}

void TfrmDiscounts::postRow()
{
    // A cell still being edited is part of the row: its editor is the index widget of the current cell.
    QAbstractItemView *view = grid->view();
    const QModelIndex cell = view->currentIndex();
    if (QWidget *editor = view->indexWidget(cell)) {
        QAbstractItemDelegate *delegate = view->itemDelegateForIndex(cell);
        // The open editor is committed and closed first, otherwise the value still in it would be
        // missing from the posted row.
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Read before posting, while the row is still pending.
    const int row = model_->pendingRow();
    bool saved = false;
    try {
        saved = model_->post();
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
    }
    // On success the posted row becomes current. On failure, whether from the model or from the
    // database, the row stays pending and its brand cell is opened again.
    if (saved && row >= 0)
        grid->setCurrentSourceRow(row); // the saved row stays current
    else if (!saved)
        focusPending(grid->gridModel()->columnIndex(QStringLiteral("Marka")));
}

void TfrmDiscounts::cancelRow()
{
    // Focus returns to the grid before the pending row is dropped.
    grid->view()->setFocus();
    model_->cancel();
}

void TfrmDiscounts::closeEvent(QCloseEvent *event)
{
    // A row being edited or added must be saved or cancelled first.
    if (!browsing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmDiscounts::reject()
{
    // Escape while a row is pending cancels that row and keeps the window open; a second Escape
    // closes it.
    if (!browsing()) {
        cancelRow();
        return;
    }
    QDialog::reject();
}

} // namespace morlenta::sales
