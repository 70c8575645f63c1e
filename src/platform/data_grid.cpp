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
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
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
    malloc_trim(0);
#endif
}

// The columns as one view shows them, for the other: order, widths, hidden
// ones (with the width they had when shown) and the sort indicator.
void copyColumns(const QHeaderView *from, QHeaderView *to, const QHash<QString, int> &shownWidths,
                 const GridModel &model)
{
    for (int v = 0; v < from->count() && v < to->count(); ++v) {
        const int logical = from->logicalIndex(v);
        to->moveSection(to->visualIndex(logical), v);
        const bool hidden = from->isSectionHidden(logical);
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
    flat_->hide();
    footer_ = new GridFooter(view_, view_->header(), model_, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(flat_);
    layout->addWidget(footer_);
    setFocusProxy(view_);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("popGrid"));
    createActions();
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(view_), static_cast<QAbstractItemView *>(flat_)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint &pos) {
            updateActions();
            menu_->popup(v->viewport()->mapToGlobal(pos));
        });
        QHeaderView *h = v == view_ ? view_->header() : flat_->horizontalHeader();
        h->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(h, &QWidget::customContextMenuRequested, this, &DataGrid::headerMenu);
        connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (size > 0)
                shownWidths_[model_->columnName(logical)] = size;
        });
        connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
            const int row = model_->sourceRow(index);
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
    disconnect(currentWatch_);
    currentWatch_ = connect(view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                            [this](const QModelIndex &current) {
                                const int row = model_->sourceRow(current);
                                if (row >= 0)
                                    currentKey_ = model_->rawValue(row, column(keyColumn_));
                                Q_EMIT currentRecordChanged(row);
                            });
}

bool DataGrid::wantsFlat() const
{
    return longList() && model_->groupColumns().isEmpty();
}

void DataGrid::showFlat(bool on)
{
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
    watchReset();
    copyColumns(fromHeader, header(), shownWidths_, *model_);
    hideForbidden();
    to->setSelectionMode(from->selectionMode());
    to->setEditTriggers(from->editTriggers());
    to->setDragEnabled(from->dragEnabled());
    to->setDragDropMode(from->dragDropMode());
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
    if (current.isValid()) {
        to->setCurrentIndex(current);
        to->scrollTo(current);
    }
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
    blockSignals(true);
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
    view_->installEventFilter(filter);
    flat_->installEventFilter(filter);
}

void DataGrid::createActions()
{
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
    return paged_ && source_ == paged_;
}

void DataGrid::dropRows()
{
    bool freed = false;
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
            countedTo = std::max<qint64>(longListRows_ + 1, paged_->countedAtOnce(db));
            counted = db.scalar(QStringLiteral("select count(*) from (select 1 from (") + sql +
                                    QStringLiteral(") t limit ") + QString::number(countedTo) +
                                    QStringLiteral(") c"),
                                params)
                          .toLongLong();
        }
        if (counted > longListRows_) {
            paged_->load(db, sql, params, keyColumn_, columns,
                         QList<QVariantList>(std::make_move_iterator(first.begin()),
                                             std::make_move_iterator(first.end())),
                         counted, countedTo);
            if (source_ != paged_)
                attach(paged_);
            return;
        }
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
    if (flat)
        showFlat(true);
    source_ = source;
    model_->setSourceModel(source);
    if (!flat)
        showFlat(false);
    const int preview = previewIndex();
    const bool previewOn = view_->previewOn() || action(QStringLiteral("mnInfo"))->isChecked();
    view_->setPreview(preview, previewOn);
    flat_->setPreview(preview, previewOn);
    if (!layoutKey_.isEmpty())
        restoreLayout();
    hideForbidden();
    updateActions();
}

int DataGrid::column(const QString &name) const
{
    return model_->columnIndex(name);
}

void DataGrid::setColumnCaption(const QString &column, const QString &caption)
{
    model_->setCaption(this->column(column), caption);
}

void DataGrid::setColumnFormatter(const QString &column, GridModel::FormatFn format)
{
    model_->setFormatter(this->column(column), std::move(format));
}

void DataGrid::setColumnForeground(const QString &column, const QColor &color)
{
    model_->setForeground(this->column(column), color);
}

void DataGrid::addCalculatedColumn(const QString &name, const QString &caption,
                                   std::function<QVariant(const QAbstractItemModel &, int)> value)
{
    model_->addCalculatedColumn(name, caption, [this, value = std::move(value)](int row) {
        return source_ ? value(*source_, row) : QVariant();
    });
}

void DataGrid::addLookupColumn(const QString &name, const QString &caption, const QString &keyColumn,
                               std::function<QVariant(const QVariant &)> lookup)
{
    model_->addCalculatedColumn(name, caption, [this, keyColumn, lookup = std::move(lookup)](int row) {
        const int key = model_->columnIndex(keyColumn);
        return key >= 0 ? lookup(model_->rawValue(row, key)) : QVariant();
    });
}

void DataGrid::setSummedColumns(const QStringList &columns)
{
    for (int c = 0; c < model_->columnCount(); ++c)
        model_->setSummed(c, columns.contains(model_->columnName(c), Qt::CaseInsensitive));
    footer_->refresh();
}

void DataGrid::setGroupColumns(const QStringList &columns)
{
    QList<int> indexes;
    for (const QString &c : columns)
        if (column(c) >= 0 && !forbidden(column(c)))
            indexes << column(c);
    // Groups of a long list are few: the tree shows them; without groups it goes flat first.
    const bool flat = longList() && indexes.isEmpty();
    if (flat)
        showFlat(true);
    model_->setGroupColumns(indexes);
    if (!flat)
        showFlat(false);
    updateActions();
}

QStringList DataGrid::groupColumns() const
{
    QStringList out;
    for (int c : model_->groupColumns())
        out << model_->columnName(c);
    return out;
}

void DataGrid::sortBy(const QString &column, Qt::SortOrder order)
{
    if (forbidden(this->column(column)))
        return;
    if (flatOn_)
        flat_->sortByColumn(this->column(column), order);
    else
        view_->sortByColumn(this->column(column), order);
}

void DataGrid::setColumnVisible(const QString &column, bool visible)
{
    const int c = this->column(column);
    if (c < 0 || (visible && forbidden(c)))
        return;
    header()->setSectionHidden(c, !visible);
    if (chooser_)
        chooser_->refresh(header());
    footer_->update();
}

bool DataGrid::isColumnVisible(const QString &column) const
{
    const int c = this->column(column);
    return c >= 0 && !header()->isSectionHidden(c) && !forbidden(c);
}

void DataGrid::setForbiddenColumns(const QStringList &columns)
{
    forbidden_ = columns;
    hideForbidden();
    // A group row names its value, and the order tells which is more: neither by
    // a forbidden column (grouping and sorting refuse them from now on).
    const QList<int> groups = model_->groupColumns();
    if (std::any_of(groups.begin(), groups.end(), [this](int c) { return forbidden(c); }))
        setGroupColumns(groupColumns());
    if (forbidden(model_->sortColumn())) {
        if (flatOn_)
            flat_->sortByColumn(-1, Qt::AscendingOrder);
        else
            view_->sortByColumn(-1, Qt::AscendingOrder);
    }
    const int preview = previewIndex();
    const bool on = view_->previewOn() || action(QStringLiteral("mnInfo"))->isChecked();
    view_->setPreview(preview, on);
    flat_->setPreview(preview, on);
    if (chooser_)
        chooser_->refresh(header());
    updateActions();
}

bool DataGrid::isColumnForbidden(const QString &column) const
{
    return forbidden_.contains(column, Qt::CaseInsensitive);
}

bool DataGrid::forbidden(int column) const
{
    return column >= 0 && !forbidden_.isEmpty() && isColumnForbidden(model_->columnName(column));
}

void DataGrid::hideForbidden()
{
    if (forbidden_.isEmpty())
        return;
    QHeaderView *h = header();
    for (const QString &name : std::as_const(forbidden_))
        if (const int c = column(name); c >= 0 && !h->isSectionHidden(c))
            h->setSectionHidden(c, true);
    footer_->update();
}

int DataGrid::previewIndex() const
{
    const int c = column(previewColumn_);
    return forbidden(c) ? -1 : c;
}

QList<int> DataGrid::visualColumns() const
{
    QList<int> out;
    QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical) && !forbidden(logical))
            out << logical;
    }
    return out;
}

QStringList DataGrid::visibleColumns() const
{
    QStringList out;
    for (int c : visualColumns())
        out << model_->columnName(c);
    return out;
}

void DataGrid::moveColumn(const QString &column, int visualPosition)
{
    const int c = this->column(column);
    if (c < 0)
        return;
    QHeaderView *h = header();
    h->moveSection(h->visualIndex(c), qBound(0, visualPosition, h->count() - 1));
}

void DataGrid::setColumnWidth(const QString &column, int width)
{
    if (this->column(column) >= 0)
        header()->resizeSection(this->column(column), width);
}

int DataGrid::columnWidth(const QString &column) const
{
    return this->column(column) >= 0 ? header()->sectionSize(this->column(column)) : 0;
}

void DataGrid::setPreviewColumn(const QString &column)
{
    previewColumn_ = column;
    const bool on = view_->previewOn() || action(QStringLiteral("mnInfo"))->isChecked();
    view_->setPreview(previewIndex(), on);
    flat_->setPreview(previewIndex(), on);
    updateActions();
}

void DataGrid::setPreviewVisible(bool on)
{
    QAction *info = action(QStringLiteral("mnInfo"));
    if (info->isChecked() != on) {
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
    while (top.isValid() && top.parent().isValid())
        top = top.parent();
    view_->collapseAll();
    if (top.isValid())
        view_->setCurrentIndex(top);
}

void DataGrid::bestFit()
{
    // The view would measure only the rows on screen; this looks at every row up
    // to a few thousand and at an even sample beyond, and at the sums.
    const QFontMetrics fm(view()->font());
    QFont bold = footer_->font();
    bold.setBold(true);
    const QFontMetrics boldFm(bold);
    const int pad = 16;
    const auto sumWidth = [this, boldFm, pad](int c) {
        return boldFm.horizontalAdvance(model_->sumText(c, model_->total(c))) + pad;
    };
    // A list in the engine is measured by its first rows: reading it all would cost what it avoids.
    std::vector<int> order;
    if (model_->engine()) {
        order.resize(size_t(std::min(model_->leafCount(), 1000)));
        std::iota(order.begin(), order.end(), 0);
    } else {
        order = model_->rowsInOrder();
    }
    const size_t step = std::max<size_t>(1, order.size() / 5000);
    const int first = firstShownSection(header());
    const int depth = int(model_->groupColumns().size());
    // Shaping text is the cost here: each text is measured once, and where the
    // font's digits are all as wide, texts differing only in digits (dates,
    // amounts, numbers) count as one.
    bool evenDigits = true;
    for (char d = '1'; d <= '9'; ++d)
        evenDigits =
            evenDigits && fm.horizontalAdvance(QLatin1Char(d)) == fm.horizontalAdvance(QLatin1Char('0'));
    QSet<QString> measured;
    for (int c : visualColumns()) {
        int w = header()->sectionSizeHint(c);
        measured.clear();
        for (size_t i = 0; i < order.size(); i += step) {
            const QString text = model_->displayText(c, model_->rawValue(order[i], c));
            QString shape = text;
            if (evenDigits)
                for (QChar &ch : shape)
                    if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'))
                        ch = QLatin1Char('0');
            if (!measured.contains(shape)) {
                measured.insert(shape);
                w = qMax(w, fm.horizontalAdvance(text) + pad);
            }
        }
        if (model_->isSummed(c) && !model_->totalsPending())
            w = qMax(w, sumWidth(c));
        if (c == first && depth > 0)
            w += view_->indentation() * (depth + 1);
        header()->resizeSection(c, qMin(w, 600));
    }
    if (model_->totalsPending()) {
        // A long list's sums come a moment later: their columns widen for them then.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(model_, &GridModel::totalsChanged, this, [this, sumWidth, once] {
            if (model_->totalsPending())
                return;
            disconnect(*once);
            for (int c : visualColumns())
                if (model_->isSummed(c))
                    header()->resizeSection(c, qMax(header()->sectionSize(c), qMin(sumWidth(c), 600)));
        });
    }
    if (depth == 0)
        return;
    // A group row's caption runs from the first column up to the first summed one:
    // the first column grows when the caption would not fit there.
    int need = 0, seen = 0;
    std::function<void(const QModelIndex &, int)> groups = [&](const QModelIndex &parent, int level) {
        for (int r = 0; r < model_->rowCount(parent) && seen < 5000; ++r) {
            const QModelIndex g = model_->index(r, 0, parent);
            if (!model_->isGroup(g))
                return;
            ++seen;
            need = qMax(need, boldFm.horizontalAdvance(g.data(GridModel::GroupTextRole).toString()) + pad +
                                  view_->indentation() * (level + 1));
            groups(g, level + 1);
        }
    };
    groups(QModelIndex(), 0);
    int span = 0;
    for (int c : visualColumns()) {
        if (model_->isSummed(c))
            break;
        span += view_->columnWidth(c);
    }
    if (need > span)
        view_->setColumnWidth(first, qMin(view_->columnWidth(first) + need - span, 600));
}

void DataGrid::showColumnChooser(bool show)
{
    if (show && !chooser_) {
        chooser_ = new GridColumnChooser(
            model_, [this](int c) { return !forbidden(c); }, this);
        connect(chooser_, &GridColumnChooser::columnToggled, this, [this](int c, bool visible) {
            if (visible && forbidden(c))
                return;
            header()->setSectionHidden(c, !visible);
            footer_->update();
        });
        connect(chooser_, &GridColumnChooser::closed, this, [this] {
            action(QStringLiteral("mnColumns"))->setChecked(false);
            Q_EMIT columnChooserClosed();
        });
    }
    QAction *a = action(QStringLiteral("mnColumns"));
    if (a->isChecked() != show)
        a->setChecked(show);
    if (!chooser_)
        return;
    if (show) {
        chooser_->refresh(header());
        if (!chooser_->isVisible() && isVisible()) {
            // Beside the grid's right edge, over the grid, where it hides the fewest columns.
            const QPoint corner = mapToGlobal(QPoint(width() - chooser_->width() - 24, 24));
            chooser_->move(corner);
        }
        chooser_->show();
        chooser_->raise();
    } else if (chooser_->isVisible()) {
        chooser_->close();
    }
}

bool DataGrid::columnChooserVisible() const
{
    return chooser_ && chooser_->isVisible();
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
    if (GridEngineSource *engine = model_->engine(); engine && key >= 0 && model_->sourceColumn(key) >= 0)
        engine->setCurrent(model_->sourceColumn(key), currentKey_);
    expandedPaths_.clear();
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
        Q_EMIT currentRecordChanged(-1);
        if (model_->rowCount() > 0)
            view()->setCurrentIndex(model_->index(0, 0));
    }
    updateActions();
    footer_->refresh();
}

void DataGrid::headerMenu(const QPoint &pos)
{
    QHeaderView *h = header();
    const int c = h->logicalIndexAt(pos);
    QMenu m(this);
    if (c >= 0) {
        const QString name = model_->columnName(c);
        QStringList groups = groupColumns();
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
    m.exec(h->mapToGlobal(pos));
}

// Layout kept per computer: the columns in their order with width and
// visibility, the grouping and the sorting. The column names are stored too,
// and a layout stored for other columns is left alone.
void DataGrid::setLayoutKey(const QString &key, QSettings *settings)
{
    layoutKey_ = key;
    settings_ = settings;
    if (!settings_) {
        ownSettings_ = std::make_unique<QSettings>(QStringLiteral("Dravik"), QStringLiteral("Morlenta"));
        settings_ = ownSettings_.get();
    }
    restoreLayout();
}

void DataGrid::saveLayout()
{
    if (layoutKey_.isEmpty() || !settings_)
        return;
    QHeaderView *h = header();
    // The layout is this computer's, for every clerk: a column this clerk may
    // not see keeps what was stored for it by one who may.
    settings_->beginGroup(layoutKey_);
    const QStringList storedColumns = settings_->value(QStringLiteral("Columns")).toStringList();
    const QStringList storedWidths = settings_->value(QStringLiteral("Widths")).toStringList();
    const QStringList storedHidden = settings_->value(QStringLiteral("Hidden")).toStringList();
    settings_->endGroup();
    QStringList columns, widths, hidden;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QString name = model_->columnName(logical);
        columns << name;
        if (forbidden(logical)) {
            const qsizetype at = storedColumns.indexOf(name);
            widths << (at >= 0 && at < storedWidths.size() ? storedWidths[at] : QStringLiteral("0"));
            if (storedHidden.contains(name, Qt::CaseInsensitive))
                hidden << name;
            continue;
        }
        // A hidden column has no size of its own; the width it had when shown is kept.
        const int size = h->isSectionHidden(logical) ? shownWidths_.value(name, 0) : h->sectionSize(logical);
        widths << QString::number(size);
        if (h->isSectionHidden(logical))
            hidden << name;
    }
    settings_->beginGroup(layoutKey_);
    settings_->remove(QString());
    settings_->setValue(QStringLiteral("Columns"), columns);
    settings_->setValue(QStringLiteral("Widths"), widths);
    settings_->setValue(QStringLiteral("Hidden"), hidden);
    settings_->setValue(QStringLiteral("GroupBy"), groupColumns());
    settings_->setValue(QStringLiteral("SortColumn"), model_->columnName(model_->sortColumn()));
    settings_->setValue(QStringLiteral("SortDescending"), model_->sortOrder() == Qt::DescendingOrder);
    settings_->endGroup();
    settings_->sync();
}

bool DataGrid::restoreLayout()
{
    if (layoutKey_.isEmpty() || !settings_ || model_->columnCount() == 0)
        return false;
    settings_->beginGroup(layoutKey_);
    const QStringList columns = settings_->value(QStringLiteral("Columns")).toStringList();
    const QStringList widths = settings_->value(QStringLiteral("Widths")).toStringList();
    const QStringList hidden = settings_->value(QStringLiteral("Hidden")).toStringList();
    const QStringList groups = settings_->value(QStringLiteral("GroupBy")).toStringList();
    const QString sortColumn = settings_->value(QStringLiteral("SortColumn")).toString();
    const bool descending = settings_->value(QStringLiteral("SortDescending")).toBool();
    settings_->endGroup();

    // Fits only when it names exactly the grid's columns.
    QStringList mine = model_->columnNames();
    QStringList stored = columns;
    for (QString &s : mine)
        s = s.toLower();
    for (QString &s : stored)
        s = s.toLower();
    mine.sort();
    stored.sort();
    if (stored != mine || widths.size() != columns.size())
        return false;
    for (const QString &g : groups)
        if (column(g) < 0)
            return false;
    QList<int> sizes;
    for (const QString &w : widths) {
        bool ok = false;
        const int size = w.toInt(&ok);
        if (!ok || size < 0)
            return false;
        sizes << size;
    }

    QHeaderView *h = header();
    for (int i = 0; i < columns.size(); ++i) {
        const int logical = column(columns[i]);
        h->moveSection(h->visualIndex(logical), i);
        if (sizes[i] > 0)
            h->resizeSection(logical, sizes[i]);
        h->setSectionHidden(logical, hidden.contains(columns[i], Qt::CaseInsensitive));
    }
    setGroupColumns(groups);
    if (column(sortColumn) >= 0)
        sortBy(sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    hideForbidden();
    if (chooser_)
        chooser_->refresh(header());
    footer_->update();
    return true;
}

Prompt &DataGrid::prompt()
{
    if (prompt_)
        return *prompt_;
    if (!ownPrompt_)
        ownPrompt_ = std::make_unique<MessagePrompt>(this);
    return *ownPrompt_;
}

void DataGrid::setPrintTitle(const QString &title, const QStringList &extraLines)
{
    printTitle_ = title;
    printExtra_ = extraLines;
}

void DataGrid::setExportName(const QString &fileStem, const QString &dialogTitle)
{
    exportStem_ = fileStem;
    exportTitle_ = dialogTitle;
}

GridTable DataGrid::tableHead() const
{
    GridTable t;
    for (int c : visualColumns()) {
        GridTableColumn col;
        col.caption = model_->caption(c);
        col.width = header()->sectionSize(c);
        col.alignRight =
            model_->isSummed(c) || (model_->leafCount() > 0 && isNumberValue(model_->rawValue(0, c)));
        t.columns << col;
    }
    return t;
}

GridTable DataGrid::shownTable() const
{
    model_->settleCount();
    model_->settleTotals();
    GridTable t = tableHead();
    const QList<int> columns = visualColumns();
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int level) {
        const int n = model_->rowCount(parent);
        GridEngineSource *engine = model_->engine();
        if (engine && n > 0 && !model_->isGroup(model_->index(0, 0, parent))) {
            // A run of the engine's rows, read through once.
            engine->scan(model_->sourceRow(model_->index(0, 0, parent)), n, [&](int row) {
                GridTableLine line;
                line.level = level;
                for (int c : columns)
                    line.cells << model_->displayText(c, model_->rawValue(row, c));
                t.lines << line;
                return true;
            });
            return;
        }
        for (int r = 0; r < n; ++r) {
            const QModelIndex index = model_->index(r, 0, parent);
            GridTableLine line;
            if (model_->isGroup(index)) {
                line.kind = GridTableLine::Group;
                line.level = level;
                line.text = index.data(GridModel::GroupTextRole).toString();
                for (int c : columns)
                    line.cells << (model_->isSummed(c) ? model_->sumText(c, model_->groupSum(index, c))
                                                       : QString());
                t.lines << line;
                if (!flatOn_ && view_->isExpanded(index))
                    walk(index, level + 1);
            } else {
                const int row = model_->sourceRow(index);
                line.level = level;
                for (int c : columns)
                    line.cells << model_->displayText(c, model_->rawValue(row, c));
                t.lines << line;
            }
        }
    };
    walk({}, 0);
    bool summed = false;
    GridTableLine total;
    total.kind = GridTableLine::Total;
    total.text = QStringLiteral("Общо");
    for (int c : columns) {
        summed = summed || model_->isSummed(c);
        total.cells << (model_->isSummed(c) ? model_->sumText(c, model_->total(c)) : QString());
    }
    if (summed)
        t.lines << total;
    return t;
}

GridTable DataGrid::flatTable() const
{
    GridTable t = tableHead();
    const QList<int> columns = visualColumns();
    eachRowInOrder([&](int row) {
        GridTableLine line;
        for (int c : columns) {
            const QVariant v = model_->rawValue(row, c);
            line.values << v;
            line.cells << model_->displayText(c, v);
        }
        t.lines << line;
        return true;
    });
    return t;
}

void DataGrid::eachRowInOrder(const std::function<bool(int)> &visit) const
{
    // The engine's list is read through once rather than a page at a time.
    if (GridEngineSource *engine = model_->engine()) {
        model_->settleCount();
        engine->scan(0, model_->leafCount(), visit);
        return;
    }
    for (int row : model_->rowsInOrder())
        if (!visit(row))
            return;
}

void DataGrid::printPreview()
{
    GridPrinter(shownTable(), printTitle_, printExtra_, printFooter_).preview(this, &prompt());
}

bool DataGrid::writePdf(const QString &path) const
{
    return GridPrinter(shownTable(), printTitle_, printExtra_, printFooter_).writePdf(path);
}

bool DataGrid::exportWithDialog()
{
    if (model_->leafCount() == 0)
        return false;
    const QString path = QFileDialog::getSaveFileName(
        this, exportTitle_.isEmpty() ? QStringLiteral("Експорт в Excel") : exportTitle_,
        proposedExportPath(exportStem_), spreadsheetFilter());
    if (path.isEmpty())
        return false;
    return exportTo(withSpreadsheetSuffix(path));
}

bool DataGrid::exportTo(const QString &path)
{
    // Row by row into the file: a list of any length costs a row's memory.
    const GridTable head = tableHead();
    const QList<int> columns = visualColumns();
    model_->settleCount();
    const int total = model_->leafCount();
    XlsxWriter writer(path, head.columns, exportTitle_, total);
    QProgressDialog progress(QStringLiteral("Експорт в Excel, моля изчакайте ..."), QStringLiteral("Отказ"),
                             0, total, this);
    progress.setWindowTitle(QStringLiteral("Експорт"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    QElapsedTimer since;
    since.start();
    bool cancelled = false;
    int done = 0;
    if (writer.ok()) {
        QVariantList values;
        QStringList cells;
        eachRowInOrder([&](int row) {
            values.clear();
            cells.clear();
            for (int c : columns) {
                const QVariant v = model_->rawValue(row, c);
                // Only a text is written as the grid shows it.
                cells << (XlsxWriter::writtenAsText(v) ? model_->displayText(c, v) : QString());
                values << v;
            }
            writer.addRow(values, cells);
            if (++done % 1000 == 0) {
                progress.setValue(done);
                cancelled = progress.wasCanceled();
            }
            return !cancelled;
        });
    }
    if (cancelled) {
        progress.close();
        return false; // the unfinished file goes with the writer
    }
    // The rows are read; the file is packed meanwhile, the window still answering.
    progress.setLabelText(QStringLiteral("Записване на файла, моля изчакайте ..."));
    progress.setRange(0, 0);
    QString error;
    const bool written = writer.finish(&error, [&] {
        if (!progress.isVisible() && since.elapsed() >= progress.minimumDuration())
            progress.show();
        // As the dialog's own steps: events only while it keeps the window from the clerk.
        if (progress.isVisible())
            QCoreApplication::processEvents();
        cancelled = cancelled || progress.wasCanceled();
        return !cancelled;
    });
    progress.close();
    if (written || cancelled)
        return written;
    prompt().error(QStringLiteral("Файлът не може да бъде записан: %1\n%2").arg(path, error));
    return false;
}

} // namespace morlenta
