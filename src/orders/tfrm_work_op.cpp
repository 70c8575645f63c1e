/*
 * A dialog edits the work-operation catalogue: a group tree on the left, the operations filed
 * under the selected group in a grid on the right, and two hidden panels, one for a new root brand
 * group and one for adding or editing an operation. Every change goes through the WorkOperations
 * catalogue inside shownEdit, which turns a DbError into a prompt and a fallback value; after a
 * change, loadTree rebuilds the tree or refreshList rebuilds the list. updateCommands derives the
 * enabled state of all commands from editingId_, the root panel, the edit right, the current group
 * and the current row. loading_ keeps groupSelected from running while the tree is rebuilt or a
 * placeholder row is selected. searchShown_ and searchIds_ keep a code search's results in place
 * of the group's list until a group is selected again.
 */
#include "orders/tfrm_work_op.h"

#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "orders/op_tree.h"
#include "orders/order_intake.h"
#include "orders/work_operations_model.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <type_traits>

namespace morlenta::orders {

namespace {

// An edit of the catalogue; a refused or failed one is shown and gives `failed`.
template <class Edit, class Result = std::invoke_result_t<Edit>>
Result shownEdit(Prompt &prompt, Edit &&edit, Result failed)
{
    // Result defaults to the edit's return type, so failed must have that type: 0 for ids, false
    // for flags, an empty OpSaveResult for saves. Only DbError is caught; any other exception
    // passes through.
    try {
        return edit();
    } catch (const data::DbError &e) {
        prompt.show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return failed;
    }
}

QAction *action(QToolBar *bar, const char *name, const QString &caption, bool checkable = false)
{
    // A checkable action reports its state through toggled, which drives price editing and drag
    // mode.
    QAction *a = bar->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

// The panel's amounts with their captions, as the panel shows them. Negative
// amounts can be typed so that the catalogue's check can name them.
struct PriceField {
    // name becomes the MoneyEdit's object name. The same caption text goes to the box and to the
    // label beside it.
    const char *name;
    const char *caption;
};
constexpr PriceField kClientPrice{"eClientPrice", "Към клиента"};
constexpr PriceField kFromGarant{"eFromGarant", "От гаранта"};
constexpr PriceField kWorkerPrice{"eWorkerPrice", "Техник (платен)"};
constexpr PriceField kWarrantyPrice{"eWarrantyPrice", "Техник (гаранция)"};

MoneyEdit *amountBox(QWidget *parent, const PriceField &field)
{
    // The captions are UTF-8 Cyrillic literals held as const char *, so they are converted with
    // fromUtf8.
    return new MoneyEdit(parent, field.name, QString::fromUtf8(field.caption));
}

QLabel *captionOf(QWidget *parent, const PriceField &field)
{
    return new QLabel(QString::fromUtf8(field.caption), parent);
}

} // namespace

// The dialog owns the catalogue through unique_ptr. The right to edit price lists is read once
// here, and mayEdit_ gates every editing command afterwards.
TfrmWorkOp::TfrmWorkOp(Session &session, bool chooser, QWidget *parent)
    : QDialog(parent), session_(session), catalogue_(std::make_unique<WorkOperations>(session)),
      chooser_(chooser), mayEdit_(session.hasRight(Right::EditPriceLists))
{
    setObjectName(QStringLiteral("TfrmWorkOp"));
    setWindowTitle(QStringLiteral("Работни операции"));
    setSizeGripEnabled(true);
    // Printing and export go through these two members rather than through direct grid calls, so
    // replacing them changes every print and export path.
    preview = [](DataGrid &g) { g.printPreview(); };
    exportGrid = [](DataGrid &g) { g.exportWithDialog(); };

    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    opNew = action(tbMain, "opNew", QStringLiteral("Нова операция"));
    opEdit = action(tbMain, "opEdit", QStringLiteral("Редакция"));
    opDelete = action(tbMain, "opDelete", QStringLiteral("Изтриване"));
    tbMain->addSeparator();
    mnEditPrices = action(tbMain, "mnEditPrices", QStringLiteral("Редакция на цените"), true);
    mnDrag = action(tbMain, "mnDrag", QStringLiteral("Влачене"), true);
    tbMain->addSeparator();
    // Printing and export in one drop-down, so that the bar fits a small screen.
    auto *output = new QMenu(this);
    auto outputAction = [output](const char *name, const QString &caption) {
        QAction *a = output->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    opPrint = outputAction("opPrint", QStringLiteral("Печат на всички операции"));
    // TBItem1 and TBItem3 act on the list currently shown, while opPrint and TBItem2 first load
    // all operations.
    TBItem1 = outputAction("TBItem1", QStringLiteral("Печат на списъка"));
    output->addSeparator();
    TBItem2 = outputAction("TBItem2", QStringLiteral("Експорт на всички операции"));
    TBItem3 = outputAction("TBItem3", QStringLiteral("Експорт на списъка"));
    auto *outputButton = new QToolButton(tbMain);
    outputButton->setObjectName(QStringLiteral("btnOutput"));
    outputButton->setText(QStringLiteral("Печат и експорт"));
    outputButton->setMenu(output);
    // InstantPopup opens the menu on any click; the button has no action of its own.
    outputButton->setPopupMode(QToolButton::InstantPopup);
    tbMain->addWidget(outputButton);
    QAction *help = action(tbMain, "mnHelp", QStringLiteral("Помощ"));

    // The group tree and its panel for a new root.
    auto *left = new QWidget(this);
    // The OpTree pointer is kept locally so that its accepts, entered and dropped hooks can be set
    // further down.
    auto *opTree = new OpTree(left);
    tree = opTree;
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::CopyAction);
    tree->setExpandsOnDoubleClick(!mayEdit_); // a double-click renames then
    // With the edit right, F2 or a double-click renames a group, and closing that editor ends in
    // treeEditClosed.
    tree->setEditTriggers(mayEdit_ ? QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked
                                   : QAbstractItemView::NoEditTriggers);
    btnAdd = namedButton(left, "btnAdd", QStringLiteral("Нова група"));
    btnAddChild = namedButton(left, "btnAddChild", QStringLiteral("Подгрупа"));
    btnDelete = namedButton(left, "btnDelete", QStringLiteral("Изтриване"));
    addRoot = new QFrame(left);
    addRoot->setObjectName(QStringLiteral("addRoot"));
    addRoot->setFrameShape(QFrame::StyledPanel);
    eMarka = new QComboBox(addRoot);
    eMarka->setObjectName(QStringLiteral("eMarka"));
    eMarka->setEditable(true);
    // NoInsert: a typed brand is not added to the list here; eMarkaExit decides whether to create
    // it.
    eMarka->setInsertPolicy(QComboBox::NoInsert);
    bRecExp = namedButton(addRoot, "bRecExp", QStringLiteral("Запис"));
    bCancelExp = namedButton(addRoot, "bCancelExp", QStringLiteral("Отказ"));
    auto *rootLayout = new QGridLayout(addRoot);
    rootLayout->addWidget(new QLabel(QStringLiteral("Марка"), addRoot), 0, 0);
    rootLayout->addWidget(eMarka, 0, 1, 1, 2);
    rootLayout->addWidget(bRecExp, 1, 1);
    rootLayout->addWidget(bCancelExp, 1, 2);
    addRoot->hide();
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(btnAdd);
    treeButtons->addWidget(btnAddChild);
    treeButtons->addWidget(btnDelete);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tree, 1);
    leftLayout->addLayout(treeButtons);
    leftLayout->addWidget(addRoot);

    // The operations with the search and the operation panel.
    auto *right = new QWidget(this);
    eSearch = new QLineEdit(right);
    eSearch->setObjectName(QStringLiteral("eSearch"));
    eSearch->setPlaceholderText(QStringLiteral("Търсене по код (Ctrl+F)"));
    btnGo = namedButton(right, "btnGo", QStringLiteral("Търси"));
    // The model shows the catalogue's operations; its rows are replaced as a whole through
    // setRows.
    model_ = new WorkOperationsModel(*catalogue_, this);
    grid = new DataGrid(right);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session.prompt);
    grid->setPrintFooter(session.printFooter);
    grid->setExportName(QStringLiteral("work_operations"));
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setModel(model_);
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnCaption(QStringLiteral("Classification"), QStringLiteral("Класификация"));
    grid->setColumnCaption(QStringLiteral("Code"), QStringLiteral("Код"));
    grid->setColumnCaption(QStringLiteral("Operation"), QStringLiteral("Операция"));
    grid->setColumnCaption(QStringLiteral("clientPrice"), QStringLiteral("Към клиента"));
    grid->setColumnCaption(QStringLiteral("warrantyPrice"), QStringLiteral("Техник (гаранция)"));
    grid->setColumnCaption(QStringLiteral("workerPrice"), QStringLiteral("Техник (платен)"));
    grid->setColumnCaption(QStringLiteral("fromGarant"), QStringLiteral("От гаранта"));
    grid->setColumnWidth(QStringLiteral("Classification"), 150);
    grid->setColumnWidth(QStringLiteral("Operation"), 240);
    grid->setLayoutKey(QStringLiteral("WorkOp"));
    // Extended selection lets one drag or one delete carry several operations, which
    // selectedOperationIds collects.
    grid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The grid only starts drags; the drops land on the tree through OpTree's hooks.
    grid->view()->setDragDropMode(QAbstractItemView::DragOnly);
    // Prices edited in the grid are typed as everywhere else, with a point.
    for (const char *column : {"clientPrice", "warrantyPrice", "workerPrice", "fromGarant"}) {
        // The column is looked up by name, and its caption is passed to the delegate along with
        // the prompt.
        const int at = grid->gridModel()->columnIndex(QLatin1String(column));
        grid->view()->setItemDelegateForColumn(
            at, new MoneyDelegate(grid->view(), *session.prompt, grid->gridModel()->caption(at)));
    }

    addOp = new QFrame(right);
    addOp->setObjectName(QStringLiteral("addOp"));
    addOp->setFrameShape(QFrame::StyledPanel);
    eCode = new QLineEdit(addOp);
    eCode->setObjectName(QStringLiteral("eCode"));
    eOperation = new QLineEdit(addOp);
    eOperation->setObjectName(QStringLiteral("eOperation"));
    // The boxes are created in one order but placed and tab-ordered in another; btnRecOp reads
    // them in the placed order.
    eClientPrice = amountBox(addOp, kClientPrice);
    eWarrantyPrice = amountBox(addOp, kWarrantyPrice);
    eWorkerPrice = amountBox(addOp, kWorkerPrice);
    eFromGarant = amountBox(addOp, kFromGarant);
    btnRecOp = namedButton(addOp, "btnRecOp", QStringLiteral("Запис"));
    btnCancelOp = namedButton(addOp, "btnCancelOp", QStringLiteral("Отказ"));
    auto *opLayout = new QGridLayout(addOp);
    opLayout->addWidget(new QLabel(QStringLiteral("Код"), addOp), 0, 0);
    opLayout->addWidget(eCode, 0, 1);
    opLayout->addWidget(new QLabel(QStringLiteral("Операция"), addOp), 0, 2);
    opLayout->addWidget(eOperation, 0, 3, 1, 3);
    opLayout->addWidget(captionOf(addOp, kClientPrice), 1, 0);
    opLayout->addWidget(eClientPrice, 1, 1);
    opLayout->addWidget(captionOf(addOp, kFromGarant), 1, 2);
    opLayout->addWidget(eFromGarant, 1, 3);
    opLayout->addWidget(captionOf(addOp, kWorkerPrice), 2, 0);
    opLayout->addWidget(eWorkerPrice, 2, 1);
    opLayout->addWidget(captionOf(addOp, kWarrantyPrice), 2, 2);
    opLayout->addWidget(eWarrantyPrice, 2, 3);
    opLayout->addWidget(btnRecOp, 2, 4);
    opLayout->addWidget(btnCancelOp, 2, 5);
    opLayout->setColumnStretch(1, 1);
    opLayout->setColumnStretch(3, 1);
    // Tab goes through the panel as it reads, row by row.
    const QList<QWidget *> tabOrder{eCode,        eOperation,     eClientPrice, eFromGarant,
                                    eWorkerPrice, eWarrantyPrice, btnRecOp,     btnCancelOp};
    // Each widget is chained to the next one, from eCode through btnCancelOp.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    addOp->hide();

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Код"), right));
    searchRow->addWidget(eSearch, 1);
    searchRow->addWidget(btnGo);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(searchRow);
    rightLayout->addWidget(grid, 1);
    rightLayout->addWidget(addOp);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // The group tree starts 240 wide and the list 640 wide, and extra width goes to the list.
    split->setSizes({240, 640});

    panButtons = new QFrame(this);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    btnOk = namedButton(panButtons, "btnOk", QStringLiteral("Избор"));
    btnCancel = namedButton(panButtons, "btnCancel", QStringLiteral("Отказ"));
    auto *panLayout = new QHBoxLayout(panButtons);
    panLayout->addStretch();
    panLayout->addWidget(btnOk);
    panLayout->addWidget(btnCancel);
    // Pick and Cancel exist only in chooser mode; otherwise the window is left by closing it.
    panButtons->setVisible(chooser);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    lblPath = new QLabel(status);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    status->addWidget(lblPath, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbMain);
    layout->addWidget(split, 1);
    layout->addWidget(panButtons);
    layout->addWidget(status);

    connect(opNew, &QAction::triggered, this, &TfrmWorkOp::opNewClick);
    connect(opEdit, &QAction::triggered, this, &TfrmWorkOp::opEditClick);
    connect(opDelete, &QAction::triggered, this, &TfrmWorkOp::opDeleteClick);
    // Turning this on makes the price cells editable in the model and lets a double-click, F2 or
    // any key open a cell editor; turning it off removes all edit triggers.
    connect(mnEditPrices, &QAction::toggled, this, [this](bool on) {
        model_->setPricesEditable(on);
        grid->view()->setEditTriggers(on ? QAbstractItemView::DoubleClicked |
                                               QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
    });
    connect(mnDrag, &QAction::toggled, this, [this](bool on) {
        // Drag mode toggles dragging from both views, and OpTree::accepts checks the same action
        // before taking a drop.
        tree->setDragEnabled(on);
        grid->view()->setDragEnabled(on);
    });
    connect(opPrint, &QAction::triggered, this, &TfrmWorkOp::opPrintClick);
    connect(TBItem1, &QAction::triggered, this, &TfrmWorkOp::TBItem1Click);
    connect(TBItem2, &QAction::triggered, this, &TfrmWorkOp::TBItem2Click);
    connect(TBItem3, &QAction::triggered, this, &TfrmWorkOp::TBItem3Click);
    connect(help, &QAction::triggered, this,
            [this] { showHelpTopic(QStringLiteral("WorkOperations"), this); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmWorkOp::btnAddClick);
    connect(btnAddChild, &QPushButton::clicked, this, &TfrmWorkOp::btnAddChildClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmWorkOp::btnDeleteClick);
    connect(bRecExp, &QPushButton::clicked, this, &TfrmWorkOp::bRecExpClick);
    connect(bCancelExp, &QPushButton::clicked, this, [this] { setPanel(nullptr); });
    connect(eMarka->lineEdit(), &QLineEdit::editingFinished, this, &TfrmWorkOp::eMarkaExit);
    connect(btnRecOp, &QPushButton::clicked, this, &TfrmWorkOp::btnRecOpClick);
    connect(btnCancelOp, &QPushButton::clicked, this, &TfrmWorkOp::btnCancelOpClick);
    connect(btnGo, &QPushButton::clicked, this, &TfrmWorkOp::btnGoClick);
    // Enter in the search box runs the search, just as the Search button does.
    onEnterOnly(eSearch, [this] { btnGoClick(); });
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] { eSearch->setFocus(); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmWorkOp::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmWorkOp::reject);
    // In chooser mode, activating a row picks it. Otherwise a user with the edit right gets the
    // edit panel, and anyone else gets nothing.
    connect(grid, &DataGrid::rowActivated, this, [this] {
        if (chooser_)
            btnOkClick();
        else if (mayEdit_)
            opEditClick();
    });
    connect(grid, &DataGrid::currentRecordChanged, this, &TfrmWorkOp::updateCommands);
    // loading_ suppresses this during the tree's clear and rebuild and while a placeholder row is
    // made current.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!loading_)
            groupSelected();
    });
    // closeEditor fires both when a name is committed and when editing is escaped;
    // RevertModelCache marks the escaped case.
    connect(tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                treeEditClosed(hint == QAbstractItemDelegate::RevertModelCache);
            });
    // A drop is taken only with the edit right, with drag mode on, and only from this dialog's own
    // tree or grid.
    opTree->accepts = [this](QObject *source) {
        return mayEdit_ && mnDrag->isChecked() && (source == tree || source == grid->view());
    };
    // Back in the tree after a code search, the group's list returns.
    opTree->entered = [this] {
        // Only a search result list is replaced here; a group's own list is left alone.
        if (searchShown_ && !loading_)
            groupSelected();
    };
    // A drop from the tree moves a group under target. A drop from the grid files the selected
    // operations under target.
    opTree->dropped = [this](QObject *source, int group, int target) {
        if (source == tree)
            groupDropped(group, target);
        else
            operationsDropped(target);
    };

    resize(900, 560);
    // On a screen whose available width is below 1024 pixels, for example 800, the window opens
    // maximized instead of at 900×560.
    if (const QScreen *s = screen(); s && s->availableGeometry().width() < 1024)
        setWindowState(Qt::WindowMaximized);
    // -1 matches no group, so the first root becomes current.
    loadTree(-1);
    grid->setFocus();
}

TfrmWorkOp::~TfrmWorkOp()
{
    // The children go after this; their last signals must not reach a half-destroyed window.
    disconnect(grid, nullptr, this, nullptr);
    disconnect(tree, nullptr, this, nullptr);
    disconnect(tree->itemDelegate(), nullptr, this, nullptr);
}

int TfrmWorkOp::currentGroupId() const
{
    // A placeholder row stores -1 as its group id, so while it is current every `group >= 0` check
    // fails.
    return groupIdOf(tree->currentItem());
}

std::optional<WorkOperation> TfrmWorkOp::chosen() const
{
    const int row = grid->currentSourceRow();
    // The grid's source row indexes model_->rows() directly, and a row outside that range yields
    // no operation.
    if (row < 0 || row >= model_->rows().size())
        return std::nullopt;
    return model_->rows()[row];
}

void TfrmWorkOp::loadTree(int selectId)
{
    // The items are recreated, so the expanded groups are remembered by id and expanded again
    // after the rebuild.
    QSet<int> expanded;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(groupIdOf(*it));
    loading_ = true;
    // clear deletes a placeholder row too, so pending_ is reset and treeEditClosed can no longer
    // match a freed item.
    pending_ = nullptr;
    tree->clear();
    const QList<OpGroup> groups = catalogue_->groups();
    QHash<int, QTreeWidgetItem *> items;
    // All items are created first, so a child can be attached whether its parent comes before or
    // after it in the list.
    for (const OpGroup &g : groups) {
        auto *item = new QTreeWidgetItem(QStringList{g.name});
        item->setData(0, kGroupIdRole, g.id);
        if (mayEdit_)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        items.insert(g.id, item);
    }
    // A group whose parent is gone is shown as a root, so that it can be reached.
    for (const OpGroup &g : groups) {
        // A negative parent, a group naming itself as parent, or an unknown parent id makes the
        // group a root; for example, group 5 with parent 5 is placed at the top.
        QTreeWidgetItem *parent = g.parent >= 0 && g.parent != g.id ? items.value(g.parent) : nullptr;
        if (parent)
            parent->addChild(items[g.id]);
        else
            tree->addTopLevelItem(items[g.id]);
    }
    for (int id : std::as_const(expanded))
        if (QTreeWidgetItem *item = items.value(id))
            item->setExpanded(true);
    // An unknown selectId, such as -1 or a deleted group, falls back to the first root; an empty
    // tree leaves no current item. The ancestors are expanded so the current item is visible.
    QTreeWidgetItem *current = items.value(selectId);
    if (!current && tree->topLevelItemCount() > 0)
        current = tree->topLevelItem(0);
    for (QTreeWidgetItem *p = current ? current->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
    tree->setCurrentItem(current);
    // The guard is lifted first, so groupSelected runs exactly once per rebuild.
    loading_ = false;
    groupSelected();
}

void TfrmWorkOp::selectGroup(int groupId)
{
    loadTree(groupId);
}

void TfrmWorkOp::groupSelected()
{
    const int id = currentGroupId();
    // With no group, path_ is empty. Selecting a group also ends any search result list.
    path_ = id >= 0 ? catalogue_->pathOf(id) : QString();
    lblPath->setText(path_);
    searchShown_ = false;
    showRows(catalogue_->operationsUnder(path_), -1);
}

void TfrmWorkOp::showRows(const QList<WorkOperation> &rows, int focusId)
{
    model_->setRows(rows);
    // By default the first row becomes current, or the row whose id equals focusId; for example,
    // focusId 42 found at index 3 makes row 3 current. An empty list sets no row.
    int focus = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].id == focusId)
            focus = i;
    if (focus >= 0)
        grid->setCurrentSourceRow(focus);
    updateCommands();
}

void TfrmWorkOp::refreshList(int focusId)
{
    if (!searchShown_) {
        showRows(catalogue_->operationsUnder(path_), focusId);
        return;
    }
    QList<WorkOperation> rows;
    // Search results are fetched again id by id, so an operation that no longer exists drops out
    // of the list.
    for (int id : std::as_const(searchIds_))
        if (const auto op = catalogue_->operation(id))
            rows.append(*op);
    showRows(rows, focusId);
}

void TfrmWorkOp::updateCommands()
{
    // Browsing ends while the operation panel holds an editingId_ >= 0 or while the root panel is
    // shown.
    const bool browsing = editingId_ < 0 && !addRoot->isVisible();
    const int group = currentGroupId();
    const bool current = grid->currentSourceRow() >= 0;
    const bool any = model_->rowCount() > 0;
    opNew->setEnabled(browsing && mayEdit_);
    opEdit->setEnabled(browsing && mayEdit_ && current);
    // Delete needs rows but no current row, because selectedOperationIds can use the selection
    // instead.
    opDelete->setEnabled(browsing && mayEdit_ && any);
    mnEditPrices->setEnabled(browsing && mayEdit_);
    mnDrag->setEnabled(browsing && mayEdit_);
    btnAdd->setEnabled(browsing && mayEdit_);
    btnAddChild->setEnabled(browsing && mayEdit_ && group >= 0);
    // Whether the group can be deleted is asked of the catalogue on every update.
    btnDelete->setEnabled(browsing && mayEdit_ && group >= 0 && catalogue_->canDeleteGroup(group));
    opPrint->setEnabled(browsing);
    TBItem1->setEnabled(browsing && any);
    // Printing or exporting every operation does not depend on the rows shown.
    TBItem2->setEnabled(browsing);
    TBItem3->setEnabled(browsing && any);
    btnOk->setEnabled(browsing && current);
    btnCancel->setEnabled(browsing);
    tree->setEnabled(browsing);
    grid->setEnabled(browsing);
    eSearch->setEnabled(browsing);
    btnGo->setEnabled(browsing);
}

void TfrmWorkOp::setPanel(QFrame *panel)
{
    // At most one panel is shown at a time, and nullptr closes both. Any panel other than addOp
    // ends operation editing.
    addRoot->setVisible(panel == addRoot);
    addOp->setVisible(panel == addOp);
    if (panel != addOp)
        editingId_ = -1;
    updateCommands();
}

void TfrmWorkOp::loadBrands()
{
    // clear also empties the edit text, so the typed text is saved and put back after the refill.
    const QString typed = eMarka->currentText();
    eMarka->clear();
    eMarka->addItems(OrderIntake(*session_.db).brands());
    eMarka->setEditText(typed);
}

void TfrmWorkOp::btnAddClick()
{
    if (!mayEdit_)
        return;
    QTreeWidgetItem *focused = tree->currentItem();
    // With a root item or no current item, the new-root panel opens. Otherwise the new group
    // becomes a sibling under the current item's parent; for example, with "Pumps" current under a
    // brand, the new row goes under that brand.
    QTreeWidgetItem *parent = focused ? focused->parent() : nullptr;
    if (!parent) {
        eMarka->setEditText(QString());
        loadBrands();
        setPanel(addRoot);
        eMarka->setFocus();
        return;
    }
    pendingParent_ = groupIdOf(parent);
    // The placeholder row carries -1 and is made current under loading_, so no list is loaded for
    // it. The name typed into it is handled by treeEditClosed.
    pending_ = new QTreeWidgetItem(parent);
    pending_->setFlags(pending_->flags() | Qt::ItemIsEditable);
    pending_->setData(0, kGroupIdRole, -1);
    loading_ = true; // the empty row is no group yet
    tree->setCurrentItem(pending_);
    loading_ = false;
    tree->editItem(pending_, 0);
}

void TfrmWorkOp::btnAddChildClick()
{
    QTreeWidgetItem *focused = tree->currentItem();
    if (!mayEdit_ || !focused)
        return;
    pendingParent_ = groupIdOf(focused);
    // The parent is expanded so the new child row is visible while it is being named.
    focused->setExpanded(true);
    pending_ = new QTreeWidgetItem(focused);
    pending_->setFlags(pending_->flags() | Qt::ItemIsEditable);
    pending_->setData(0, kGroupIdRole, -1);
    loading_ = true; // the empty row is no group yet
    tree->setCurrentItem(pending_);
    loading_ = false;
    tree->editItem(pending_, 0);
}

void TfrmWorkOp::treeEditClosed(bool reverted)
{
    // The current item is the placeholder when a new group is being named, because both add
    // commands made it current.
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    int select = groupIdOf(item);
    if (item == pending_) {
        // For a new group, Escape or a failed add reselects the parent, and the reload removes the
        // placeholder. A positive id from addGroup selects the new group.
        select = pendingParent_;
        if (!reverted) {
            if (const int id = shownEdit(
                    *session_.prompt, [&] { return catalogue_->addGroup(pendingParent_, item->text(0)); }, 0);
                id > 0)
                select = id;
        }
    } else if (!reverted) {
        // The result of the rename is ignored, and the reload shows whatever name is stored.
        shownEdit(
            *session_.prompt, [&] { return catalogue_->renameGroup(groupIdOf(item), item->text(0)); }, false);
    }
    // The tree is read again once the view is done with its editor.
    QMetaObject::invokeMethod(
        this, [this, select] { loadTree(select); }, Qt::QueuedConnection);
}

void TfrmWorkOp::eMarkaExit()
{
    // This only runs while the new-root panel is open, because editingFinished also fires when
    // focus leaves the box in other states.
    if (!addRoot->isVisible())
        return;
    const QString name = eMarka->currentText().trimmed();
    eMarka->setEditText(name);
    // An empty name or a known brand needs no action. An unknown brand is created with ensureBrand
    // and then selected from the refilled list; on failure the box is cleared and refocused.
    if (name.isEmpty() || OrderIntake(*session_.db).hasBrand(name))
        return;
    if (shownEdit(
            *session_.prompt, [&] { return catalogue_->ensureBrand(name); }, false)) {
        loadBrands();
        eMarka->setCurrentIndex(eMarka->findText(name));
    } else {
        eMarka->setEditText(QString());
        eMarka->setFocus();
    }
}

void TfrmWorkOp::bRecExpClick()
{
    const QString name = eMarka->currentText().trimmed();
    if (name.isEmpty()) {
        eMarka->setFocus();
        return;
    }
    // addRoot's failure value is 0 through shownEdit, so the panel stays open with the name for
    // another try.
    const int id = shownEdit(
        *session_.prompt, [&] { return catalogue_->addRoot(name); }, 0);
    if (id == 0) {
        eMarka->setFocus();
        return;
    }
    // The panel is closed first, so the rebuilt tree and list come back enabled with the new root
    // selected.
    setPanel(nullptr);
    loadTree(id);
}

void TfrmWorkOp::btnDeleteClick()
{
    const int id = currentGroupId();
    if (!mayEdit_ || id < 0)
        return;
    QTreeWidgetItem *item = tree->currentItem();
    // After the delete, the parent group is selected, or the first root when a root was deleted.
    const int next = item->parent() ? groupIdOf(item->parent()) : -1;
    if (shownEdit(
            *session_.prompt, [&] { return catalogue_->deleteGroup(id); }, false))
        loadTree(next);
}

void TfrmWorkOp::groupDropped(int groupId, int targetId)
{
    // The moved group stays selected, and its new ancestors are expanded by loadTree.
    if (shownEdit(
            *session_.prompt, [&] { return catalogue_->moveGroup(groupId, targetId); }, false))
        loadTree(groupId);
}

void TfrmWorkOp::operationsDropped(int targetId)
{
    const QList<int> ids = selectedOperationIds();
    if (ids.isEmpty())
        return;
    // The filing always reports true, so a failure only shows the prompt, and the list is
    // refreshed either way.
    shownEdit(
        *session_.prompt,
        [&] {
            catalogue_->fileOperations(ids, targetId);
            return true;
        },
        false);
    refreshList(-1);
    updateCommands();
}

QList<int> TfrmWorkOp::selectedOperationIds() const
{
    QList<int> ids;
    // selectedRows gives view indexes, and SourceRowRole maps each one back to a model row, so a
    // sorted grid still yields the right ids. Out-of-range rows are skipped, and with nothing
    // selected the current row is used.
    const QModelIndexList rows = grid->view()->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        const int row = index.data(GridModel::SourceRowRole).toInt();
        if (row >= 0 && row < model_->rows().size())
            ids.append(model_->rows()[row].id);
    }
    if (ids.isEmpty()) {
        if (const auto op = chosen())
            ids.append(op->id);
    }
    return ids;
}

void TfrmWorkOp::opNewClick()
{
    if (!mayEdit_)
        return;
    // A new operation needs a current group, because its classification and idMarka come from it.
    if (tree->topLevelItemCount() == 0 || currentGroupId() < 0) {
        session_.prompt->warning(QStringLiteral("Няма въведени класификации!"));
        return;
    }
    // 0 marks a new operation, for which btnRecOp takes the current group's path.
    editingId_ = 0;
    eCode->clear();
    eOperation->clear();
    for (MoneyEdit *b : {eClientPrice, eWarrantyPrice, eWorkerPrice, eFromGarant})
        b->setMoney(Money());
    setPanel(addOp);
    eCode->setFocus();
}

void TfrmWorkOp::opEditClick()
{
    const auto op = chosen();
    if (!mayEdit_ || !op)
        return;
    // The edit keeps the operation's id, and the focus goes to the name.
    editingId_ = op->id;
    eCode->setText(op->code);
    eOperation->setText(op->operation);
    eClientPrice->setMoney(Money::fromAmount(op->clientPrice));
    eWarrantyPrice->setMoney(Money::fromAmount(op->warrantyPrice));
    eWorkerPrice->setMoney(Money::fromAmount(op->workerPrice));
    eFromGarant->setMoney(Money::fromAmount(op->fromGarant));
    setPanel(addOp);
    eOperation->setFocus();
}

void TfrmWorkOp::btnRecOpClick()
{
    // -1 means no operation panel is open.
    if (editingId_ < 0)
        return;
    // The typed amounts first, in the panel's order: the first one refused is named and focused.
    std::optional<Money> prices[4];
    // The indexes below follow this order: 0 client, 1 from guarantor, 2 paid technician, 3
    // warranty technician. An empty takeMoney stops the save at the first refused box.
    MoneyEdit *const fields[4] = {eClientPrice, eFromGarant, eWorkerPrice, eWarrantyPrice};
    for (int i = 0; i < 4; ++i)
        if (!(prices[i] = fields[i]->takeMoney(*session_.prompt)))
            return;
    WorkOperation op;
    // An edit starts from the stored record, so fields not on the panel, such as classification
    // and idMarka, are kept; if the record is gone, op stays default-built. A new operation takes
    // the current group's path and id.
    if (editingId_ > 0) {
        if (const auto stored = catalogue_->operation(editingId_))
            op = *stored;
    } else {
        op.classification = path_;
        op.idMarka = currentGroupId();
    }
    op.id = editingId_;
    op.code = eCode->text();
    op.operation = eOperation->text();
    op.clientPrice = prices[0]->amount();
    op.fromGarant = prices[1]->amount();
    op.workerPrice = prices[2]->amount();
    op.warrantyPrice = prices[3]->amount();
    const OpSaveResult r = shownEdit(
        *session_.prompt, [&] { return catalogue_->saveOperation(op); }, OpSaveResult{});
    if (!r.saved) {
        // On a refusal, r.field names the box to focus. A refused code is replaced with
        // r.storedCode.
        switch (r.field) {
        case OpField::Code:
            eCode->setText(r.storedCode);
            eCode->setFocus();
            break;
        case OpField::Name: eOperation->setFocus(); break;
        default: eClientPrice->setFocus(); break;
        }
        return;
    }
    // A saved new operation joins the search results so that it stays in the shown list.
    if (searchShown_ && !searchIds_.contains(op.id))
        searchIds_.append(op.id);
    setPanel(nullptr);
    refreshList(op.id);
    grid->setFocus();
}

void TfrmWorkOp::btnCancelOpClick()
{
    setPanel(nullptr);
    grid->setFocus();
}

void TfrmWorkOp::opDeleteClick()
{
    if (!mayEdit_ || model_->rowCount() == 0)
        return;
    // Deletes the selected operations, or the current one when none are selected.
    if (shownEdit(
            *session_.prompt, [&] { return catalogue_->deleteOperations(selectedOperationIds()); }, false)) {
        refreshList(-1);
        updateCommands();
    }
}

void TfrmWorkOp::btnGoClick()
{
    const auto found = catalogue_->searchByCode(eSearch->text());
    // No result leaves the list and the typed code as they are.
    if (!found)
        return;
    searchShown_ = true;
    searchIds_.clear();
    for (const WorkOperation &op : found->rows)
        searchIds_.append(op.id);
    grid->sortBy(QStringLiteral("Code"));
    // The focus index comes from the search result and selects the row with that id.
    showRows(found->rows, found->rows.isEmpty() ? -1 : found->rows[found->focus].id);
    eSearch->clear();
}

void TfrmWorkOp::opPrintClick()
{
    // All operations are loaded temporarily, sorted by classification, for the preview; afterwards
    // the current list comes back with its first row current.
    model_->setRows(catalogue_->allOperations());
    grid->sortBy(QStringLiteral("Classification"));
    grid->setPrintTitle(windowTitle());
    preview(*grid);
    refreshList(-1);
}

void TfrmWorkOp::TBItem1Click()
{
    // The list print carries the group's path in its title.
    grid->setPrintTitle(windowTitle() + QStringLiteral(" ") + path_);
    preview(*grid);
}

void TfrmWorkOp::TBItem2Click()
{
    // The current operation's id is kept across the full export and made current again afterwards.
    const int keep = chosen() ? chosen()->id : -1;
    model_->setRows(catalogue_->allOperations());
    exportGrid(*grid);
    refreshList(keep);
}

void TfrmWorkOp::TBItem3Click()
{
    exportGrid(*grid);
}

void TfrmWorkOp::commitPendingEdit()
{
    // An open cell editor is the index widget of the current cell.
    QAbstractItemView *view = grid->view();
    if (QWidget *editor = view->indexWidget(view->currentIndex())) {
        // The data is committed before the editor closes, so a price typed into a cell is stored
        // before chosen() reads the row.
        Q_EMIT view->itemDelegate()->commitData(editor);
        Q_EMIT view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TfrmWorkOp::btnOkClick()
{
    // Outside chooser mode there is nothing to pick.
    if (!chooser_)
        return;
    commitPendingEdit();
    if (chosen())
        accept();
}

// Escape goes through reject as well as the Cancel button, so both close an open panel before they
// can close the dialog.
void TfrmWorkOp::reject()
{
    // Not while a panel is open: it is closed first.
    if (addOp->isVisible() || addRoot->isVisible()) {
        setPanel(nullptr);
        return;
    }
    QDialog::reject();
}

} // namespace morlenta::orders
