/*
 * Shows query results either in a tree view that can group rows or in a flat table used for long
 * lists paged from the database, with one GridModel between the views and the row source.
 * `setQuery` chooses between an in-memory GridRowsModel and a GridPagedModel by measuring the
 * result against the long-list limit, and `attach` sets the model's source and picks the view.
 * Only one view holds the model at a time: `showFlat` moves the model, column layout, current row,
 * focus and footer from one view to the other. Around each model reset, `rememberState` and
 * `restoreState` keep the expanded groups and the current record, found again by its key column.
 */
#include "platform/data_grid.h"

#include <functional>

#include "common/prompt.h"
#include "data/database.h"
#include "platform/grid_export.h"
#include "platform/grid_paged_model.h"
#include "platform/grid_print.h"
#include "platform/grid_rows_model.h"
#include "platform/grid_view.h"
#include "platform/message_prompt.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QProgressDialog>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <numeric>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morlenta {

namespace {

// glibc keeps the freed memory of a long list for the process; it goes back
// to the system here, so that closing a list gives it back.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    // A pad of 0 asks glibc to return as much free heap as it can.
    malloc_trim(0);
#endif
}

// The columns as one view shows them, for the other: order, widths, hidden
// ones (with the width they had when shown) and the sort indicator.
void copyColumns(const QHeaderView *from, QHeaderView *to, const QHash<QString, int> &shownWidths,
                 const GridModel &model)
{
    // Walking the source's visual positions in order and moving each logical section to the same
    // position builds the same left-to-right order; e.g. if `from` shows logical column 2 first,
    // it is moved to position 0 in `to`.
    for (int v = 0; v < from->count() && v < to->count(); ++v) {
        const int logical = from->logicalIndex(v);
        to->moveSection(to->visualIndex(logical), v);
        const bool hidden = from->isSectionHidden(logical);
        // A hidden section has size 0, so its width comes from the last shown width stored by
        // column name; when no width is known (0), `to` keeps its own.
        const int width =
            hidden ? shownWidths.value(model.columnName(logical), 0) : from->sectionSize(logical);
        if (width > 0)
            to->resizeSection(logical, width);
        to->setSectionHidden(logical, hidden);
    }
    // Only the arrow: the rows are in that order already.
    const QSignalBlocker quiet(to);
    to->setSortIndicator(from->sortIndicatorSection(), from->sortIndicatorOrder());
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    view_ = new GridTreeView(this);
    view_->setObjectName(QStringLiteral("tvGrid"));
    view_->setModel(model_);
    flat_ = new GridFlatView(this);
    flat_->setObjectName(QStringLiteral("tvFlat"));
    // The tree is the view shown at first; the flat table appears only through `showFlat`.
    flat_->hide();
    footer_ = new GridFooter(view_, view_->header(), model_, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(flat_);
    layout->addWidget(footer_);
    // The focus proxy follows whichever view is shown; `showFlat` resets it.
    setFocusProxy(view_);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("popGrid"));
    createActions();
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(view_), static_cast<QAbstractItemView *>(flat_)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint &pos) {
            // Menu entries are enabled for the model as it is when the menu opens.
            updateActions();
            menu_->popup(v->viewport()->mapToGlobal(pos));
        });
        QHeaderView *h = v == view_ ? view_->header() : flat_->horizontalHeader();
        h->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(h, &QWidget::customContextMenuRequested, this, &DataGrid::headerMenu);
        connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            // Hiding a column resizes it to 0, which is skipped here, so the map keeps the width
            // from before it was hidden.
            if (size > 0)
                shownWidths_[model_->columnName(logical)] = size;
        });
        // Enter on a row is the grid's: see eventFilter.
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
            const int row = model_->sourceRow(index);
            // Group rows have no source row (negative); in the tree they open or close, and in the
            // flat table nothing happens.
            if (row >= 0)
                Q_EMIT rowActivated(row);
            else if (!flatOn_)
                view_->setExpanded(index, !view_->isExpanded(index));
        });
    }
    connect(model_, &GridModel::totalsChanged, footer_, &GridFooter::refresh);
    watchReset();
    watchSelection();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A view passes Enter on to its window after activating the row, so a dialog's
    // default button would act as well (a new clerk after the one opened). A row
    // that opens something, and a group that opens or closes, keep the key.
    if (event->type() != QEvent::KeyPress || (watched != view_ && watched != flat_))
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only plain Enter or keypad Enter is taken; with Shift, Ctrl or Alt the key goes on as usual.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *v = static_cast<QAbstractItemView *>(watched);
    // Enter in a cell's editor reaches the view as well: the editor commits the
    // cell, and neither the row nor the dialog's default button acts on it.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != v && v->isAncestorOf(focus))
        return true;
    const QModelIndex index = v->currentIndex();
    if (!index.isValid())
        return false;
    // A negative source row means the current index is a group row.
    const int row = model_->sourceRow(index);
    if (row >= 0) {
        if (!isSignalConnected(QMetaMethod::fromSignal(&DataGrid::rowActivated)))
            return false; // the window's default button chooses the row
        Q_EMIT rowActivated(row);
        return true;
    }
    if (flatOn_)
        return false;
    view_->setExpanded(index, !view_->isExpanded(index));
    return true;
}

void DataGrid::watchReset()
{
    // After the view's own: a view clears its current row when the model is reset.
    disconnect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberState);
    disconnect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::restoreState);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberState);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::restoreState);
}

void DataGrid::watchSelection()
{
    // A view gets a new selection model when it is given a model, so the old connection is dropped
    // and a new one is made on the shown view.
    disconnect(currentWatch_);
    currentWatch_ = connect(view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                            [this](const QModelIndex &current) {
                                const int row = model_->sourceRow(current);
                                // The key is remembered only for data rows; a group row still
                                // emits, with a negative row.
                                if (row >= 0)
                                    currentKey_ = model_->rawValue(row, column(keyColumn_));
                                Q_EMIT currentRecordChanged(row);
                            });
}

bool DataGrid::wantsFlat() const
{
    // A long list goes flat only while it is ungrouped, because the flat table cannot show groups.
    return longList() && model_->groupColumns().isEmpty();
}

void DataGrid::showFlat(bool on)
{
    // Already in the requested mode: nothing moves, so `attach` can call this on every source
    // change.
    if (on == flatOn_)
        return;
    QAbstractItemView *from = view();
    QHeaderView *fromHeader = header();
    const QModelIndex current = from->currentIndex();
    const bool focused = from->hasFocus();
    flatOn_ = on;
    QAbstractItemView *to = view();
    {
        // A view given a model sorts it by its arrow: the arrow is the model's order already.
        const QSignalBlocker quiet(header());
        header()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
    }
    to->setModel(model_);
    // Reconnected after the new view's `setModel`, so `restoreState` runs after that view has
    // handled the reset.
    watchReset();
    copyColumns(fromHeader, header(), shownWidths_, *model_);
    // Runs after the copy, so the hidden states copied from the old header cannot undo it.
    hideForbidden();
    to->setSelectionMode(from->selectionMode());
    to->setEditTriggers(from->editTriggers());
    to->setDragEnabled(from->dragEnabled());
    to->setDragDropMode(from->dragDropMode());
    // The palette is copied only when one was set on purpose, so a default palette keeps following
    // the style.
    if (from->testAttribute(Qt::WA_SetPalette))
        to->setPalette(from->palette());
    if (on)
        flat_->updateRowHeight();
    else
        view_->setRootIsDecorated(!model_->groupColumns().isEmpty());
    // The view left holds no rows: the tree would lay out every one of a long list.
    from->setModel(nullptr);
    setFocusProxy(to);
    to->show();
    from->hide();
    // Both views share `model_`, so the old current index is valid in the new view.
    if (current.isValid()) {
        to->setCurrentIndex(current);
        to->scrollTo(current);
    }
    // The new view's selection model is connected only after it was given the model.
    watchSelection();
    footer_->follow(to, header());
    if (chooser_)
        chooser_->refresh(header());
    if (focused)
        to->setFocus();
}

DataGrid::~DataGrid()
{
    // The window owning the grid is half gone: no signal reaches it now.
    disconnect(model_, nullptr, this, nullptr);
    // Blocking the grid's own signals keeps the detach below from emitting `currentRecordChanged`
    // and the like.
    blockSignals(true);
    // The source is detached before `rows_` and `paged_` are deleted, so the model never points at
    // a deleted source; deleting them here rather than as ordinary children lets the memory trim
    // that follows return their rows.
    model_->setSourceModel(nullptr);
    delete rows_;
    delete paged_;
    returnFreedMemory();
}

QAbstractItemView *DataGrid::view() const
{
    return flatOn_ ? static_cast<QAbstractItemView *>(flat_) : view_;
}

QTreeView *DataGrid::treeView() const
{
    return view_;
}

QHeaderView *DataGrid::header() const
{
    return flatOn_ ? flat_->horizontalHeader() : view_->header();
}

void DataGrid::installViewEventFilter(QObject *filter)
{
    // Installed on both views, so the filter keeps working after a switch between tree and table.
    view_->installEventFilter(filter);
    flat_->installEventFilter(filter);
}

void DataGrid::createActions()
{
    // In the table below, an entry with a null name is a separator, and a null slot means the
    // action is wired separately afterwards.
    struct Def {
        const char *name;
        const char *caption;
        void (DataGrid::*slot)();
    };
    const Def defs[] = {
        {"expandOne", "Разгъване на групата", &DataGrid::expandOne},
        {"collapseOne", "Свиване на групата", &DataGrid::collapseOne},
        {"fullExpand", "Разгъване на всички групи", &DataGrid::fullExpand},
        {"fullCollapse", "Свиване на всички групи", &DataGrid::fullCollapse},
        {nullptr, nullptr, nullptr},
        {"grBestFit", "Автоматична ширина на колоните", &DataGrid::bestFit},
        {"mnInfo", "Ред за преглед", nullptr},
        {"mnColumns", "Избор на колони", nullptr},
        {"mnSaveGrid", "Запис на изгледа", &DataGrid::saveLayout},
        {nullptr, nullptr, nullptr},
        {"prnGrid", "Печат...", &DataGrid::printPreview},
        {"popExcel", "Експорт в Excel...", nullptr},
    };
    for (const Def &d : defs) {
        if (!d.name) {
            menu_->addSeparator();
            continue;
        }
        auto *a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        if (d.slot)
            connect(a, &QAction::triggered, this, d.slot);
        menu_->addAction(a);
    }
    QAction *info = action(QStringLiteral("mnInfo"));
    info->setCheckable(true);
    info->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    info->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(info);
    connect(info, &QAction::toggled, this, &DataGrid::setPreviewVisible);
    QAction *columns = action(QStringLiteral("mnColumns"));
    columns->setCheckable(true);
    connect(columns, &QAction::toggled, this, &DataGrid::showColumnChooser);
    connect(action(QStringLiteral("popExcel")), &QAction::triggered, this, [this] { exportWithDialog(); });
    updateActions();
}

QAction *DataGrid::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void DataGrid::updateActions()
{
    // The group actions need grouping, printing and export need at least one data row, and the
    // preview needs a preview column (`previewIndex() >= 0`).
    const bool grouped = !model_->groupColumns().isEmpty();
    for (const char *n : {"expandOne", "collapseOne", "fullExpand", "fullCollapse"})
        action(QString::fromLatin1(n))->setEnabled(grouped);
    const bool rows = model_->leafCount() > 0;
    action(QStringLiteral("prnGrid"))->setEnabled(rows);
    action(QStringLiteral("popExcel"))->setEnabled(rows);
    action(QStringLiteral("mnInfo"))->setEnabled(previewIndex() >= 0);
}

void DataGrid::setModel(QAbstractItemModel *source)
{
    attach(source);
}

void DataGrid::setLongList(int rows, int pageRows, int countedAtOnce)
{
    longListRows_ = rows;
    pageRows_ = pageRows;
    countedAtOnce_ = countedAtOnce;
}

bool DataGrid::longList() const
{
    // True only while the paged model is the attached source; a paged model that was created but
    // not attached does not count.
    return paged_ && source_ == paged_;
}

void DataGrid::dropRows()
{
    bool freed = false;
    // Each model is emptied only if it holds rows, and memory is trimmed only if something was
    // freed.
    if (rows_ && rows_->rowCount() > 0) {
        rows_->setRows(rows_->fields(), {});
        freed = true;
    }
    if (paged_ && paged_->rowsKnown() > 0) {
        paged_->clear();
        freed = true;
    }
    if (freed)
        returnFreedMemory();
}

void DataGrid::setQuery(data::Database &db, const QString &sql, const QVariantList &params)
{
    if (!rows_)
        rows_ = new GridRowsModel(this);
    // The rows of the list before go first, so that two lists are never held at once.
    if (source_ == rows_ && rows_->rowCount() > 0)
        rows_->setRows(rows_->fields(), {});
    if (paged_ && paged_->rowsKnown() > 0)
        paged_->clear();
    returnFreedMemory();
    // Paging needs both a row limit and a key column; without either, the whole result is read
    // through `rows_` with `firstRows_`.
    if (longListRows_ > 0 && !keyColumn_.isEmpty()) {
        // Up to the limit the rows are held in memory; a longer list stays in the engine.
        // On SQLite a page of the first rows tells most lists short; past it
        // the list is counted up to the limit rather than read, and a long
        // one's first page is what was read. A server starts every statement
        // at a cost of its own (the trip, the plan, a subquery's hash): there
        // the count, which needs none of the columns, comes first.
        const int page = std::min(pageRows_, longListRows_);
        QSqlRecord columns;
        std::vector<QVariantList> first;
        bool fits = false;
        if (db.engine() == data::Engine::Sqlite) {
            QSqlQuery q = db.exec(QStringLiteral("select * from (") + sql + QStringLiteral(") t limit ") +
                                      QString::number(page + 1),
                                  params);
            columns = q.record();
            fits = rows_->loadAtMost(q, page, &first);
        }
        qint64 counted = 0;
        qint64 countedTo = 0;
        if (!fits) {
            // One count tells a long list and is the long list's own.
            if (!paged_)
                paged_ = new GridPagedModel(this);
            paged_->setPageSize(pageRows_);
            paged_->setCountedAtOnce(countedAtOnce_);
            // The count goes at least one past the limit so that a long list shows itself; e.g.
            // with a limit of 10000 and 50000 counted at once, up to 50000 rows are counted, and
            // with 0 counted at once, up to 10001.
            countedTo = std::max<qint64>(longListRows_ + 1, paged_->countedAtOnce(db));
            // The inner limit lets the engine stop after `countedTo` rows instead of counting the
            // whole result.
            counted = db.scalar(QStringLiteral("select count(*) from (select 1 from (") + sql +
                                    QStringLiteral(") t limit ") + QString::number(countedTo) +
                                    QStringLiteral(") c"),
                                params)
                          .toLongLong();
        }
        // When the first page already fitted, `counted` stays 0 and this branch is skipped.
        // Otherwise `paged_` exists here, and on a server it gets an empty first page and an empty
        // column record.
        if (counted > longListRows_) {
            paged_->load(db, sql, params, keyColumn_, columns,
                         QList<QVariantList>(std::make_move_iterator(first.begin()),
                                             std::make_move_iterator(first.end())),
                         counted, countedTo);
            if (source_ != paged_)
                attach(paged_);
            return;
        }
        // The count showed a short list, so the whole result is read into memory with one more
        // query.
        if (!fits) {
            first.clear();
            QSqlQuery all = db.exec(sql, params);
            rows_->load(all);
        }
        if (source_ != rows_)
            attach(rows_);
        return;
    }
    rows_->load(db, sql, params, firstRows_);
    if (source_ != rows_)
        attach(rows_);
}

void DataGrid::finishLoading()
{
    // Only the in-memory model has loading to finish; a paged source is left alone.
    if (rows_ && source_ == rows_)
        rows_->finishLoading();
}

void DataGrid::clearRows()
{
    dropRows();
}

void DataGrid::attach(QAbstractItemModel *source)
{
    // A long list reaches the flat table before its rows do, never the tree.
    const bool flat = source && source == paged_ && model_->groupColumns().isEmpty();
    // For any other source, the model gets its rows first and the view switches back to the tree
    // afterwards.
    if (flat)
        showFlat(true);
    source_ = source;
    model_->setSourceModel(source);
    if (!flat)
        showFlat(false);
    const int preview = previewIndex();
    // The preview stays on if either the tree had it on or the action is checked.
    const bool previewOn = view_->previewOn() || action(QStringLiteral("mnInfo"))->isChecked();
    view_->setPreview(preview, previewOn);
    flat_->setPreview(preview, previewOn);
    if (!layoutKey_.isEmpty())
        restoreLayout();
    hideForbidden();
    updateActions();
}

void DataGrid::setPreviewVisible(bool on)
{
    QAction *info = action(QStringLiteral("mnInfo"));
    if (info->isChecked() != on) {
        // Checking the action emits `toggled`, which calls this method again with the same value,
        // and that call updates both views; the action's check mark and the views therefore always
        // agree.
        info->setChecked(on); // comes back here through toggled
        return;
    }
    view_->setPreview(previewIndex(), on);
    flat_->setPreview(previewIndex(), on);
}

bool DataGrid::previewVisible() const
{
    return view_->previewOn();
}

void DataGrid::expandOne()
{
    if (flatOn_)
        return;
    // Groups sit in column 0, and a data row is replaced by its parent group.
    QModelIndex g = view_->currentIndex().siblingAtColumn(0);
    if (g.isValid() && !model_->isGroup(g))
        g = g.parent();
    if (g.isValid())
        view_->expandRecursively(g);
}

void DataGrid::collapseOne()
{
    if (flatOn_)
        return;
    QModelIndex g = view_->currentIndex().siblingAtColumn(0);
    if (g.isValid() && !model_->isGroup(g))
        g = g.parent();
    if (!g.isValid())
        return;
    // The group's children that are groups are taken to come before its data rows: the loop stops
    // at the first data row. Inner groups are closed before their parent, so reopening it shows
    // them closed.
    std::function<void(const QModelIndex &)> collapse = [&](const QModelIndex &group) {
        for (int r = 0; r < model_->rowCount(group); ++r) {
            const QModelIndex child = model_->index(r, 0, group);
            if (!model_->isGroup(child))
                break;
            collapse(child);
        }
        view_->collapse(group);
    };
    collapse(g);
    // The current row moves to the collapsed group so it is not left inside a closed branch.
    view_->setCurrentIndex(g);
}

void DataGrid::fullExpand()
{
    if (flatOn_)
        return;
    view_->expandAll();
}

void DataGrid::fullCollapse()
{
    if (flatOn_)
        return;
    // The focus moves up to the outermost group, which stays in sight.
    QModelIndex top = view_->currentIndex().siblingAtColumn(0);
    // Climbs to the top-level group containing the current row.
    while (top.isValid() && top.parent().isValid())
        top = top.parent();
    view_->collapseAll();
    if (top.isValid())
        view_->setCurrentIndex(top);
}

int DataGrid::currentSourceRow() const
{
    return model_->sourceRow(view()->currentIndex());
}

int DataGrid::sourceRowWhere(const QString &column, const QVariant &value) const
{
    const int c = model_->columnIndex(column);
    if (c < 0 || !model_->sourceModel())
        return -1;
    // An engine source searches the column itself. Otherwise the rows are scanned comparing text,
    // so 5 matches "5", and the first match wins.
    if (GridEngineSource *engine = model_->engine()) {
        const int sourceColumn = model_->sourceColumn(c);
        return sourceColumn >= 0 ? engine->rowWhere(sourceColumn, value) : -1;
    }
    const QString wanted = value.toString();
    for (int r = 0; r < model_->sourceModel()->rowCount(); ++r)
        if (model_->rawValue(r, c).toString() == wanted)
            return r;
    return -1;
}

QVariant DataGrid::currentValue(const QString &column) const
{
    const int row = currentSourceRow();
    return row >= 0 ? model_->rawValue(row, this->column(column)) : QVariant();
}

QModelIndex DataGrid::indexOfSourceRow(int sourceRow) const
{
    QModelIndex index = model_->indexOfSourceRow(sourceRow);
    // A row past those counted so far: the rest of the list is waited for.
    if (!index.isValid() && sourceRow >= 0 && model_->countPending()) {
        model_->settleCount();
        index = model_->indexOfSourceRow(sourceRow);
    }
    return index;
}

void DataGrid::setCurrentSourceRow(int sourceRow)
{
    const QModelIndex index = indexOfSourceRow(sourceRow);
    if (!index.isValid())
        return;
    if (!flatOn_)
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            view_->expand(p);
    view()->setCurrentIndex(index);
    view()->scrollTo(index);
}

int DataGrid::rowCount() const
{
    // A long list's count may still be running; it is completed first, so the number is the full
    // one. `isEmpty` does not wait.
    model_->settleCount();
    return model_->leafCount();
}

bool DataGrid::isEmpty() const
{
    return model_->leafCount() == 0;
}

void DataGrid::rememberState()
{
    const int key = column(keyColumn_);
    // The engine is given the current key before the reset.
    if (GridEngineSource *engine = model_->engine(); engine && key >= 0 && model_->sourceColumn(key) >= 0)
        engine->setCurrent(model_->sourceColumn(key), currentKey_);
    expandedPaths_.clear();
    // Records the value paths of the expanded groups, descending only into expanded ones; in the
    // flat table nothing is recorded.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        if (flatOn_)
            return;
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex child = model_->index(r, 0, parent);
            if (!model_->isGroup(child))
                return;
            if (view_->isExpanded(child)) {
                expandedPaths_ << model_->groupPath(child);
                walk(child);
            }
        }
    };
    walk({});
    // After new rows a row number means another record; the key finds the same one.
    // The engine numbers its rows in the order shown, so there it is always the key.
    keptSourceRow_ = model_->rebuildingFromSource() || model_->engine() ? -1 : currentSourceRow();
}

void DataGrid::restoreState()
{
    // Columns and decoration come first, then the expanded groups are found by their value paths,
    // and finally the current record.
    hideForbidden();
    if (!flatOn_)
        view_->setRootIsDecorated(!model_->groupColumns().isEmpty());
    for (const QVariantList &path : std::as_const(expandedPaths_)) {
        const QModelIndex g = model_->indexOfGroupPath(path);
        if (g.isValid())
            view_->expand(g);
    }
    expandedPaths_.clear();
    int kept = keptSourceRow_;
    keptSourceRow_ = -1;
    const int key = column(keyColumn_);
    // The row is found through the engine by key, or by scanning for the key when the model
    // rebuilds from its source; otherwise the row number kept before the reset is used.
    if (GridEngineSource *engine = model_->engine()) {
        if (key >= 0 && currentKey_.isValid() && model_->sourceColumn(key) >= 0)
            kept = engine->rowWhere(model_->sourceColumn(key), currentKey_);
    } else if (model_->rebuildingFromSource() && key >= 0 && currentKey_.isValid()) {
        const int n = model_->leafCount();
        for (int r = 0; r < n && kept < 0; ++r)
            if (GridModel::compareValues(model_->rawValue(r, key), currentKey_) == 0)
                kept = r;
    }
    const QModelIndex index = indexOfSourceRow(kept);
    if (index.isValid()) {
        setCurrentSourceRow(kept);
    } else {
        // The record is reported gone. Selecting the first row, which may be a group, then emits
        // again through the selection watch.
        Q_EMIT currentRecordChanged(-1);
        if (model_->rowCount() > 0)
            view()->setCurrentIndex(model_->index(0, 0));
    }
    updateActions();
    // The footer's totals are refreshed for the new rows.
    footer_->refresh();
}

void DataGrid::headerMenu(const QPoint &pos)
{
    QHeaderView *h = header();
    // A click outside the sections gives -1, and the menu then offers only the general entries.
    const int c = h->logicalIndexAt(pos);
    QMenu m(this);
    if (c >= 0) {
        const QString name = model_->columnName(c);
        QStringList groups = groupColumns();
        // Grouping is toggled by column name, and a newly grouped column is appended to the end of
        // the group list.
        if (groups.contains(name)) {
            m.addAction(QStringLiteral("Без групиране по „%1“").arg(model_->caption(c)), this, [this, name] {
                QStringList g = groupColumns();
                g.removeAll(name);
                setGroupColumns(g);
            });
        } else {
            m.addAction(QStringLiteral("Групиране по „%1“").arg(model_->caption(c)), this,
                        [this, name] { setGroupColumns(groupColumns() << name); });
        }
        m.addAction(QStringLiteral("Скриване на колоната"), this,
                    [this, name] { setColumnVisible(name, false); });
    }
    if (!model_->groupColumns().isEmpty())
        m.addAction(QStringLiteral("Без групиране"), this, [this] { setGroupColumns({}); });
    m.addSeparator();
    m.addAction(action(QStringLiteral("mnColumns")));
    m.addAction(action(QStringLiteral("grBestFit")));
    // `exec` blocks until the menu closes, so the stack-owned menu is still alive while its
    // actions run.
    m.exec(h->mapToGlobal(pos));
}

} // namespace morlenta
