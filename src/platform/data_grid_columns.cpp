// The grid's columns: captions, visibility, the columns a clerk may not see,
// fitting, the column chooser and the layout kept per computer.

#include "platform/data_grid.h"

#include "common/prompt.h"
#include "platform/grid_export.h"
#include "platform/grid_print.h"
#include "platform/grid_view.h"
#include "platform/message_prompt.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QProgressDialog>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>

namespace morlenta {

int DataGrid::column(const QString &name) const
{
    return model_->columnIndex(name);
}

// The index is passed on as found, so a name the model does not know reaches the model as a
// negative column; the same holds for the formatter and the foreground below.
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
    // The source model is held through a QPointer, so once it is gone the calculated column gives
    // an empty value instead of calling `value` on a destroyed model.
    model_->addCalculatedColumn(name, caption, [this, value = std::move(value)](int row) {
        return source_ ? value(*source_, row) : QVariant();
    });
}

void DataGrid::addLookupColumn(const QString &name, const QString &caption, const QString &keyColumn,
                               std::function<QVariant(const QVariant &)> lookup)
{
    model_->addCalculatedColumn(name, caption, [this, keyColumn, lookup = std::move(lookup)](int row) {
        // The key column is looked up by name on every call, so a lookup column added before its
        // key column exists starts working once that column appears; until then it gives an empty
        // value.
        const int key = model_->columnIndex(keyColumn);
        return key >= 0 ? lookup(model_->rawValue(row, key)) : QVariant();
    });
}

void DataGrid::setSummedColumns(const QStringList &columns)
{
    // Every column's flag is set again, so a column missing from `columns` stops being summed;
    // names are compared without regard to case.
    for (int c = 0; c < model_->columnCount(); ++c)
        model_->setSummed(c, columns.contains(model_->columnName(c), Qt::CaseInsensitive));
    footer_->refresh();
}

void DataGrid::setGroupColumns(const QStringList &columns)
{
    QList<int> indexes;
    // Unknown and forbidden names are dropped without notice, so the grouping applied can be
    // shorter than the list asked for.
    for (const QString &c : columns)
        if (column(c) >= 0 && !forbidden(column(c)))
            indexes << column(c);
    // Groups of a long list are few: the tree shows them; without groups it goes flat first.
    const bool flat = longList() && indexes.isEmpty();
    // The view switch sits on the side of the regrouping where the tree only ever holds the
    // grouped rows: to go flat the grid switches first and then ungroups, and to group it groups
    // first and then shows the tree.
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
    // The sort goes to whichever view is showing, so that view's header shows the sort.
    if (flatOn_)
        flat_->sortByColumn(this->column(column), order);
    else
        view_->sortByColumn(this->column(column), order);
}

void DataGrid::setColumnVisible(const QString &column, bool visible)
{
    const int c = this->column(column);
    // Hiding a forbidden column is allowed and showing one is refused; an unknown name changes
    // nothing.
    if (c < 0 || (visible && forbidden(c)))
        return;
    header()->setSectionHidden(c, !visible);
    // The chooser's checks are brought in line with the header, and the footer repaints so its
    // sums follow the shown columns.
    if (chooser_)
        chooser_->refresh(header());
    footer_->update();
}

bool DataGrid::isColumnVisible(const QString &column) const
{
    const int c = this->column(column);
    // A forbidden column reads as hidden even if its header section is shown.
    return c >= 0 && !header()->isSectionHidden(c) && !forbidden(c);
}

void DataGrid::setForbiddenColumns(const QStringList &columns)
{
    // The list replaces the previous one; it is not merged with it.
    forbidden_ = columns;
    hideForbidden();
    // A group row names its value, and the order tells which is more: neither by
    // a forbidden column (grouping and sorting refuse them from now on).
    const QList<int> groups = model_->groupColumns();
    if (std::any_of(groups.begin(), groups.end(), [this](int c) { return forbidden(c); }))
        setGroupColumns(groupColumns());
    // With no sort column the index is negative, and forbidden() gives false for it, so nothing is
    // cleared.
    if (forbidden(model_->sortColumn())) {
        if (flatOn_)
            flat_->sortByColumn(-1, Qt::AscendingOrder);
        else
            view_->sortByColumn(-1, Qt::AscendingOrder);
    }
    const int preview = previewIndex();
    // The preview stays on if either the tree has it on or the mnInfo action is checked; both
    // views then get the same column, or -1 when that column is forbidden.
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
    // A negative column is never forbidden, and an empty list gives false before any name is
    // looked up.
    return column >= 0 && !forbidden_.isEmpty() && isColumnForbidden(model_->columnName(column));
}

void DataGrid::hideForbidden()
{
    if (forbidden_.isEmpty())
        return;
    QHeaderView *h = header();
    // This only hides: a column taken off the forbidden list stays hidden until it is shown again.
    // Names the model lacks are skipped.
    for (const QString &name : std::as_const(forbidden_))
        if (const int c = column(name); c >= 0 && !h->isSectionHidden(c))
            h->setSectionHidden(c, true);
    footer_->update();
}

int DataGrid::previewIndex() const
{
    const int c = column(previewColumn_);
    // -1 when the preview column is forbidden, so neither view paints it.
    return forbidden(c) ? -1 : c;
}

QList<int> DataGrid::visualColumns() const
{
    QList<int> out;
    QHeaderView *h = header();
    // Visual positions are walked and mapped to logical columns, so the result is in screen order.
    // Example: with logical column 2 dragged to the front and column 1 hidden, the result is [2,
    // 0].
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
    // The position is clamped to the header: with 5 columns, position 9 becomes 4 and -3 becomes
    // 0.
    h->moveSection(h->visualIndex(c), qBound(0, visualPosition, h->count() - 1));
}

void DataGrid::setColumnWidth(const QString &column, int width)
{
    if (this->column(column) >= 0)
        header()->resizeSection(this->column(column), width);
}

int DataGrid::columnWidth(const QString &column) const
{
    // An unknown column reads as width 0.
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

void DataGrid::bestFit()
{
    // The view would measure only the rows on screen; this looks at every row up
    // to a few thousand and at an even sample beyond, and at the sums.
    const QFontMetrics fm(view()->font());
    QFont bold = footer_->font();
    bold.setBold(true);
    const QFontMetrics boldFm(bold);
    // Pixels added to every measured text, cell and sum alike.
    const int pad = 16;
    const auto sumWidth = [this, boldFm, pad](int c) {
        return boldFm.horizontalAdvance(model_->sumText(c, model_->total(c))) + pad;
    };
    // A list in the engine is measured by its first rows: reading it all would cost what it avoids.
    std::vector<int> order;
    // Only the first rows up to 1000 are measured, by their plain leaf numbers 0 to n-1, not in
    // the shown order.
    if (model_->engine()) {
        order.resize(size_t(std::min(model_->leafCount(), 1000)));
        std::iota(order.begin(), order.end(), 0);
    } else {
        order = model_->rowsInOrder();
    }
    // Below 10000 rows every row is read; at 12000 rows the step is 2, so 6000 rows are measured.
    const size_t step = std::max<size_t>(1, order.size() / 5000);
    const int first = firstShownSection(header());
    const int depth = int(model_->groupColumns().size());
    // Shaping text is the cost here: each text is measured once, and where the
    // font's digits are all as wide, texts differing only in digits (dates,
    // amounts, numbers) count as one.
    bool evenDigits = true;
    // Digits count as even only when 1 to 9 each measure the same as 0 in the grid's font.
    for (char d = '1'; d <= '9'; ++d)
        evenDigits =
            evenDigits && fm.horizontalAdvance(QLatin1Char(d)) == fm.horizontalAdvance(QLatin1Char('0'));
    QSet<QString> measured;
    for (int c : visualColumns()) {
        int w = header()->sectionSizeHint(c);
        measured.clear();
        for (size_t i = 0; i < order.size(); i += step) {
            const QString text = model_->displayText(c, model_->rawValue(order[i], c));
            // With even digits, "1 234,50" and "9 876,10" both become "0 000,00", so only the
            // first of them is measured; the width comes from the real text.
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
        // Sums are measured only when they are final; pending ones are handled further down.
        if (model_->isSummed(c) && !model_->totalsPending())
            w = qMax(w, sumWidth(c));
        // The first shown column carries the tree's indentation: with 2 group columns it gets 3
        // indentation steps more.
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
    // The walk takes group rows depth first and stops a level at its first data row, so it expects
    // groups before data rows under a parent. All levels together read at most 5000 group rows.
    std::function<void(const QModelIndex &, int)> groups = [&](const QModelIndex &parent, int level) {
        for (int r = 0; r < model_->rowCount(parent) && seen < 5000; ++r) {
            const QModelIndex g = model_->index(r, 0, parent);
            if (!model_->isGroup(g))
                return;
            ++seen;
            // A caption needs its bold text, the padding, and one indentation step more than its
            // level: a caption at level 1 gets 2 steps.
            need = qMax(need, boldFm.horizontalAdvance(g.data(GridModel::GroupTextRole).toString()) + pad +
                                  view_->indentation() * (level + 1));
            groups(g, level + 1);
        }
    };
    groups(QModelIndex(), 0);
    // Widths of the shown columns before the first summed one; with no summed column this is the
    // width of every shown column.
    int span = 0;
    for (int c : visualColumns()) {
        if (model_->isSummed(c))
            break;
        span += view_->columnWidth(c);
    }
    // The first column grows by the shortfall: need 300, span 220 and first width 120 give 200,
    // capped at 600.
    if (need > span)
        view_->setColumnWidth(first, qMin(view_->columnWidth(first) + need - span, 600));
}

void DataGrid::showColumnChooser(bool show)
{
    if (show && !chooser_) {
        // Made once, on first show, and kept; its filter leaves forbidden columns out of its list.
        chooser_ = new GridColumnChooser(
            model_, [this](int c) { return !forbidden(c); }, this);
        connect(chooser_, &GridColumnChooser::columnToggled, this, [this](int c, bool visible) {
            // A forbidden column is refused here as well, should the chooser still offer it.
            if (visible && forbidden(c))
                return;
            header()->setSectionHidden(c, !visible);
            footer_->update();
        });
        // Closing the chooser itself unchecks mnColumns, so the action and the window agree.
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
        // The chooser is placed only when it comes up while the grid is shown; a chooser already
        // open stays where it is.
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

// Layout kept per computer: the columns in their order with width and
// visibility, the grouping and the sorting. The column names are stored too,
// and a layout stored for other columns is left alone.
void DataGrid::setLayoutKey(const QString &key, QSettings *settings)
{
    layoutKey_ = key;
    // A settings object passed in is not owned. Without one the grid makes and owns its own,
    // replacing any it made before.
    settings_ = settings;
    if (!settings_) {
        ownSettings_ = std::make_unique<QSettings>(QStringLiteral("Dravik"), QStringLiteral("Morlenta"));
        settings_ = ownSettings_.get();
    }
    // The layout is applied at once, so only columns that exist at this point can match the stored
    // ones.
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
    // The stored lists are read before anything is written, so forbidden columns can carry their
    // old entries over.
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
            // A forbidden column keeps its stored width found by name, or "0" when none was
            // stored; restoreLayout keeps the current width for a 0.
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
    // Removing the empty key inside the group clears all of its keys, so nothing stale survives
    // next to the new values.
    settings_->remove(QString());
    settings_->setValue(QStringLiteral("Columns"), columns);
    settings_->setValue(QStringLiteral("Widths"), widths);
    settings_->setValue(QStringLiteral("Hidden"), hidden);
    settings_->setValue(QStringLiteral("GroupBy"), groupColumns());
    settings_->setValue(QStringLiteral("SortColumn"), model_->columnName(model_->sortColumn()));
    settings_->setValue(QStringLiteral("SortDescending"), model_->sortOrder() == Qt::DescendingOrder);
    settings_->endGroup();
    // Written to storage now, not when the settings object goes away.
    settings_->sync();
}

bool DataGrid::restoreLayout()
{
    // Without columns there is nothing to match, so the layout is left for a later call.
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
    // One unknown group name rejects the whole layout.
    for (const QString &g : groups)
        if (column(g) < 0)
            return false;
    QList<int> sizes;
    for (const QString &w : widths) {
        bool ok = false;
        const int size = w.toInt(&ok);
        // Any width that is not a number, or is negative, rejects the layout; nothing has been
        // changed up to here, so the grid keeps its layout.
        if (!ok || size < 0)
            return false;
        sizes << size;
    }

    QHeaderView *h = header();
    for (int i = 0; i < columns.size(); ++i) {
        const int logical = column(columns[i]);
        // Moving each stored column to position i in turn leaves the header in the stored order.
        h->moveSection(h->visualIndex(logical), i);
        // A stored width of 0 keeps the column's current width.
        if (sizes[i] > 0)
            h->resizeSection(logical, sizes[i]);
        h->setSectionHidden(logical, hidden.contains(columns[i], Qt::CaseInsensitive));
    }
    // Forbidden group columns are dropped again by setGroupColumns.
    setGroupColumns(groups);
    if (column(sortColumn) >= 0)
        sortBy(sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The stored hidden list may show a forbidden column, so they are hidden again after it is
    // applied.
    hideForbidden();
    if (chooser_)
        chooser_->refresh(header());
    footer_->update();
    return true;
}

} // namespace morlenta
