/*
 * Presents the rows of a source item model as a tree of group rows, one level per chosen group
 * column, with data rows under the deepest groups, an optional sort order and per-group sums of
 * chosen columns. When the source is also a GridEngineSource, the engine is asked for the order,
 * the group runs, the counts and the sums, and the tree holds only groups whose rows are
 * consecutive source row numbers. Otherwise rebuild() reads every needed value, ranks it,
 * stable-sorts the row numbers and fills the groups' row lists plus the source-row back maps. Any
 * source signal, and every setter that changes grouping, sorting or summing, rebuilds the whole
 * tree inside a model reset. Each index's internal pointer is its containing Group, and its row is
 * a position among that group's child groups or among its rows.
 */
#include "platform/grid_model.h"
#include "platform/grid_table.h"

#include "common/money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morlenta {

// One tree node: it holds child groups when holdsGroups() says so, otherwise data rows. With no
// group columns the root itself holds the rows.
struct GridModel::Group {
    Group *parent = nullptr;
    int rowInParent = 0;
    int level = -1; // -1: the root
    QVariant key;
    std::vector<std::unique_ptr<Group>> groups;
    // Filled only on the path without an engine; leafGroup_ and leafPos_ point back into it.
    std::vector<int> rows; // source rows, only in the deepest level
    // Set only on the engine path, where the row at position i of a deepest group is source row
    // first + i.
    int first = 0;         // an engine's list: its rows are first .. first + count - 1
    int count = 0;         // rows below, at any depth
    // One slot per model column, including columns that are not summed, which stay 0.
    std::vector<double> sums;
};

namespace {

// Three-way comparison that needs only operator<, giving -1, 0 or 1.
template <typename T> int cmp(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A value reduced once to what ordering needs, so that sorting 100 000 rows
// compares plain numbers and case-folded text instead of variants.
struct SortKey {
    // compareKeys orders by kind first, so empties come before all numbers and dates, and those
    // come before all texts.
    int kind = 0; // 0 empty, 1 number, date or flag, 2 text
    double number = 0;
    QString text;
};

SortKey sortKey(const QVariant &v)
{
    // Dates and date-times share one millisecond scale: the Julian day times 86 400 000, plus the
    // time of day for a date-time. A date therefore equals the same day's date-time at midnight
    // and sorts before any later time that day.
    constexpr double msPerDay = 86400000.0;
    if (v.isNull())
        return {};
    if (isNumberValue(v))
        return {1, v.toDouble(), {}};
    switch (v.typeId()) {
    case QMetaType::QDate: return {1, double(v.toDate().toJulianDay()) * msPerDay, {}};
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return {1, double(dt.date().toJulianDay()) * msPerDay + dt.time().msecsSinceStartOfDay(), {}};
    }
    // Flags become 0 and 1 within kind 1, so false ties with the number 0 and true with 1, and 0.5
    // sorts between them.
    case QMetaType::Bool: return {1, v.toBool() ? 1.0 : 0.0, {}};
    // Other types compare by case-folded text, so "abc" and "ABC" get the same rank.
    default: return {2, 0, v.toString().toCaseFolded()};
    }
}

// Two empties compare equal. Texts compare by QString::compare on the folded strings, which is not
// locale-aware.
int compareKeys(const SortKey &a, const SortKey &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1)
        return cmp(a.number, b.number);
    if (a.kind == 2) {
        const int c = QString::compare(a.text, b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;
}

// Each row's place among the column's distinct values: equal values get the
// same rank, so the row sort and the group breaks compare integers only.
std::vector<int> ranksBySorting(const std::vector<SortKey> &keys)
{
    // Sorts row positions by key, then walks them in order, starting a new rank wherever a key
    // differs from the one before. For keys "b", "a", "b" the order is 1, 0, 2 and the ranks are
    // 1, 0, 1.
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return compareKeys(keys[size_t(a)], keys[size_t(b)]) < 0; });
    std::vector<int> rank(keys.size());
    int current = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compareKeys(keys[size_t(order[i - 1])], keys[size_t(order[i])]) != 0)
            ++current;
        rank[size_t(order[i])] = current;
    }
    return rank;
}

// Chooses a strategy from the first 1000 keys. With at least 100 sampled and more than half of
// them distinct, everything is sorted directly. Example: 700 distinct values in 1000 go to
// ranksBySorting, 20 distinct take the hash path, and fewer than 100 rows always take the hash
// path.
std::vector<int> ranks(const std::vector<SortKey> &keys)
{
    // Mostly distinct values (names, numbers): sorting them directly is cheaper than hashing.
    const size_t sample = std::min<size_t>(keys.size(), 1000);
    {
        QHash<QString, int> seen;
        for (size_t r = 0; r < sample; ++r)
            seen.insert(keys[r].kind == 2 ? keys[r].text : QString::number(keys[r].number), 0);
        if (sample >= 100 && size_t(seen.size()) > sample / 2)
            return ranksBySorting(keys);
    }
    // Hash path: each distinct value gets an id in order of first appearance, only the distinct
    // values are sorted, and ids are mapped to ranks. Texts and numbers use separate hashes, so
    // text "1" and number 1 stay apart.
    QHash<QString, int> texts;
    QHash<double, int> numbers;
    std::vector<int> id(keys.size());
    std::vector<const SortKey *> distinct;
    int empty = -1;
    // Returns the existing id for `key`, or stores `next` as a new one.
    auto idOf = [&](auto &hash, const auto &key, int next) {
        auto it = hash.constFind(key);
        return it == hash.constEnd() ? *hash.insert(key, next) : *it;
    };
    for (size_t r = 0; r < keys.size(); ++r) {
        const SortKey &k = keys[r];
        const int next = int(distinct.size());
        int found;
        if (k.kind == 2) {
            found = idOf(texts, k.text, next);
        } else if (k.kind == 1) {
            found = idOf(numbers, k.number, next);
        } else {
            // Every empty key shares one id, taken when the first empty is met.
            if (empty < 0)
                empty = next;
            found = empty;
        }
        // A newly assigned id marks a new distinct value, and its first key stands for it in the
        // sort.
        if (found == next)
            distinct.push_back(&k);
        id[r] = found;
    }
    std::vector<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return compareKeys(*distinct[size_t(a)], *distinct[size_t(b)]) < 0; });
    std::vector<int> rankOfId(distinct.size());
    // Ranks here are positions 0 .. distinct - 1 among the sorted distinct values, the same dense
    // form ranksBySorting gives.
    for (size_t i = 0; i < order.size(); ++i)
        rankOfId[size_t(order[i])] = int(i);
    for (int &v : id)
        v = rankOfId[size_t(v)];
    return id;
}

} // namespace

// The root exists from the start, so groupOf() of an invalid index always has a node to return.
GridModel::GridModel(QObject *parent) : QAbstractItemModel(parent), root_(std::make_unique<Group>()) {}

GridModel::~GridModel() = default;

// The same ordering the model's sort uses, exposed for callers comparing two values.
int GridModel::compareValues(const QVariant &a, const QVariant &b)
{
    return compareKeys(sortKey(a), sortKey(b));
}

void GridModel::setSourceModel(QAbstractItemModel *source)
{
    // The old source's signals and the engine callback are detached first, so a source no longer
    // in use can't reset this model.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    if (engine_)
        engine_->onCounted(nullptr);
    source_ = source;
    // Whether the source is an engine decides between rebuildFromEngine() and the in-memory
    // rebuild.
    engine_ = dynamic_cast<GridEngineSource *>(source);
    if (engine_)
        engine_->onCounted([this] { rowsCounted(); });
    if (source_) {
        // Every listed signal, even dataChanged for a single cell, resets the whole model and
        // rebuilds the tree.
        auto reset = [this] { sourceReset(); };
        connect(source_, &QAbstractItemModel::modelReset, this, reset);
        connect(source_, &QAbstractItemModel::layoutChanged, this, reset);
        connect(source_, &QAbstractItemModel::rowsInserted, this, reset);
        connect(source_, &QAbstractItemModel::rowsRemoved, this, reset);
        connect(source_, &QAbstractItemModel::rowsMoved, this, reset);
        connect(source_, &QAbstractItemModel::columnsInserted, this, reset);
        connect(source_, &QAbstractItemModel::columnsRemoved, this, reset);
        connect(source_, &QAbstractItemModel::dataChanged, this, reset);
        connect(source_, &QObject::destroyed, this, reset);
    }
    sourceReset();
}

// Calculated columns are kept in calculated_ and appended after the source's columns on each
// buildColumns(). The returned index is found by a case-insensitive name lookup, so an earlier
// column with the same name wins.
int GridModel::addCalculatedColumn(const QString &name, const QString &caption, ValueFn value)
{
    Column c;
    c.name = name;
    c.caption = caption;
    c.value = std::move(value);
    calculated_ << c;
    sourceReset();
    return columnIndex(name);
}

// Recreates the column list from the source header. The name comes from the UserRole header,
// falling back to the display caption. Caption, formatter and summed flag carry over from a
// previous column with exactly the same name; the foreground does not.
void GridModel::buildColumns()
{
    // A copy is taken because columns_ is cleared below and previous() returns pointers into the
    // old list.
    const QList<Column> old = columns_;
    auto previous = [&old](const QString &name) -> const Column * {
        for (const Column &c : old)
            if (c.name == name)
                return &c;
        return nullptr;
    };
    columns_.clear();
    const int n = source_ ? source_->columnCount() : 0;
    for (int i = 0; i < n; ++i) {
        Column c;
        QVariant name = source_->headerData(i, Qt::Horizontal, Qt::UserRole);
        if (!name.isValid())
            name = source_->headerData(i, Qt::Horizontal, Qt::DisplayRole);
        c.name = name.toString();
        c.caption = source_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        c.source = i;
        columns_ << c;
    }
    for (const Column &c : std::as_const(calculated_))
        columns_ << c;
    for (Column &c : columns_) {
        if (const Column *p = previous(c.name)) {
            c.caption = p->caption;
            c.format = p->format;
            c.summed = p->summed;
        }
    }
}

void GridModel::sourceReset()
{
    // fromSource_ stays true only while this function runs and is restored on return.
    const QScopedValueRollback<bool> flag(fromSource_, true);
    beginResetModel();
    const QStringList before = columnNames();
    buildColumns();
    // Any change in the names or their order drops the grouping and sort, whose indices may now
    // point at other columns. Otherwise both survive the reset.
    if (columnNames() != before) {
        groupColumns_.clear();
        sortColumn_ = -1;
    }
    rebuild();
    endResetModel();
}

// Case-insensitive; the first match wins, and -1 means none.
int GridModel::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString GridModel::columnName(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].name : QString();
}

int GridModel::sourceColumn(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].source : -1;
}

QStringList GridModel::columnNames() const
{
    QStringList out;
    for (const Column &c : columns_)
        out << c.name;
    return out;
}

QString GridModel::caption(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].caption : QString();
}

void GridModel::setCaption(int column, const QString &caption)
{
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column].caption = caption;
    // Updates the calculated column's own copy too, which buildColumns() appends on the next
    // reset.
    for (Column &c : calculated_)
        if (c.name == columns_[column].name)
            c.caption = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void GridModel::setForeground(int column, const QVariant &color)
{
    if (column < 0 || column >= columns_.size())
        return;
    // Read only by data rows' ForegroundRole; group rows ignore it.
    columns_[column].foreground = color;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void GridModel::setFormatter(int column, FormatFn format)
{
    if (column < 0 || column >= columns_.size())
        return;
    // Only texts change, not the order, which rests on raw values, so a reset without rebuild() is
    // enough.
    columns_[column].format = std::move(format);
    beginResetModel();
    endResetModel();
}

void GridModel::setSummed(int column, bool summed)
{
    // No-op when the flag is unchanged; otherwise rebuild() recomputes every group's sums.
    if (column < 0 || column >= columns_.size() || columns_[column].summed == summed)
        return;
    beginResetModel();
    columns_[column].summed = summed;
    rebuild();
    endResetModel();
}

bool GridModel::isSummed(int column) const
{
    return column >= 0 && column < columns_.size() && columns_[column].summed;
}

void GridModel::setGroupColumns(const QList<int> &columns)
{
    // Drops indices out of range and repeats, keeping first-seen order: {2, 7, 2} with 5 columns
    // becomes {2}. No reset happens when the result equals the current grouping.
    QList<int> valid;
    for (int c : columns)
        if (c >= 0 && c < columns_.size() && !valid.contains(c))
            valid << c;
    if (valid == groupColumns_)
        return;
    beginResetModel();
    groupColumns_ = valid;
    rebuild();
    endResetModel();
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    // An index past the last column means unsorted, so rows keep source order within their groups.
    if (column >= columns_.size())
        column = -1;
    // A view asks again for the order it shows when it is given the model.
    if (column == sortColumn_ && order == sortOrder_)
        return;
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    rebuild();
    endResetModel();
}

// Source columns are read with DisplayRole from the source; calculated columns call their function
// with the source row, or give an empty value without one.
QVariant GridModel::rawValue(int sourceRow, int column) const
{
    if (!source_ || column < 0 || column >= columns_.size())
        return {};
    const Column &c = columns_[column];
    if (c.source >= 0)
        return source_->data(source_->index(sourceRow, c.source), Qt::DisplayRole);
    return c.value ? c.value(sourceRow) : QVariant();
}

QString GridModel::displayText(int column, const QVariant &value) const
{
    // A column's formatter takes precedence, even for null values.
    if (column >= 0 && column < columns_.size() && columns_[column].format)
        return columns_[column].format(value);
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return moneyText(value.toDouble());
    case QMetaType::QDate: return dateText(value.toDate());
    case QMetaType::QDateTime: return dateTimeText(value.toDateTime());
    // The yes/no texts are fixed literals and ignore any formatter-free locale.
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Не");
    default: return value.toString();
    }
}

QString GridModel::sumText(int column, double sum) const
{
    // In an integral column the sum is rounded to a qint64, so it is shown by the integer branch
    // rather than as money. A sum of 12.0 shows "12" there and moneyText(12.0) otherwise.
    if (column >= 0 && size_t(column) < integral_.size() && integral_[size_t(column)])
        return displayText(column, qint64(std::llround(sum)));
    return displayText(column, sum);
}

int GridModel::leafCount() const
{
    // Without an engine, leafGroup_ has one entry per source row.
    return engine_ ? root_->count : int(leafGroup_.size());
}

size_t GridModel::leafSize(const Group *g) const
{
    return engine_ ? size_t(g->count) : g->rows.size();
}

int GridModel::leafRow(const Group *g, size_t i) const
{
    return engine_ ? g->first + int(i) : g->rows[i];
}

// The engine orders the rows by the group columns and then the sort column,
// and gives each group's count and sums: the tree holds groups only, and a
// deepest group's rows are a run of the source's row numbers.
void GridModel::rebuildFromEngine()
{
    // The back maps belong to the in-memory path; clearing and shrinking them frees their memory,
    // since the engine path uses leaves_ and first instead.
    root_ = std::make_unique<Group>();
    leafGroup_.clear();
    leafGroup_.shrink_to_fit();
    leafPos_.clear();
    leafPos_.shrink_to_fit();
    leaves_.clear();
    const int ncol = int(columns_.size());
    // Only the source's own columns are known to the engine.
    QList<int> groups;
    for (int c : std::as_const(groupColumns_))
        if (columns_[c].source >= 0)
            groups << c;
    groupColumns_ = groups;
    if (sortColumn_ >= 0 && columns_[sortColumn_].source < 0)
        sortColumn_ = -1;
    QList<GridOrder> by;
    for (int c : std::as_const(groupColumns_))
        by << GridOrder{columns_[c].source, c == sortColumn_ && sortOrder_ == Qt::DescendingOrder};
    QList<GridOrder> order = by;
    // The sort column follows the group columns unless it is one of them, so rows sort within
    // their deepest group.
    if (sortColumn_ >= 0 && !groupColumns_.contains(sortColumn_))
        order << GridOrder{columns_[sortColumn_].source, sortOrder_ == Qt::DescendingOrder};
    engine_->setOrder(order);

    std::vector<int> summed;
    QList<int> summedSource;
    for (int c = 0; c < ncol; ++c)
        if (columns_[c].summed && columns_[c].source >= 0) {
            summed.push_back(c);
            summedSource << columns_[c].source;
        }
    root_->sums.assign(size_t(ncol), 0.0);
    // Every column counts as integral by default; only summed source columns ask the engine.
    integral_.assign(size_t(ncol), 1);
    for (int c : summed)
        integral_[size_t(c)] = engine_->integral(columns_[c].source) ? 1 : 0;

    const int levels = int(groupColumns_.size());
    if (levels == 0) {
        // Ungrouped, the root holds the rows directly, and its count is what the engine knows so
        // far; later rows arrive through rowsCounted().
        root_->count = engine_->rowsKnown();
        if (summed.empty())
            return;
        // Summing a long list reads all of it: the first rows are shown before.
        const int generation = ++totalsGeneration_;
        // Deferred reading of the totals into the root; settleTotals() runs it at most once.
        pendingTotals_ = [this, summed, summedSource] {
            const std::vector<double> sums = engine_->totals(summedSource);
            for (size_t i = 0; i < summed.size() && i < sums.size(); ++i)
                root_->sums[size_t(summed[i])] = sums[i];
        };
        // Totals that are already known are filled in at once, inside the current reset, with no
        // extra signal.
        if (engine_->totalsKnown(summedSource)) {
            settleTotals();
            return;
        }
        auto ready = [this, generation] {
            if (generation == totalsGeneration_ && pendingTotals_) {
                settleTotals();
                Q_EMIT totalsChanged();
            }
        };
        // Started from the event loop: a window setting up its columns changes
        // the summed ones one by one, and only the last set is read.
        QTimer::singleShot(0, this, [this, generation, summedSource, ready] {
            if (generation != totalsGeneration_ || !pendingTotals_)
                return;
            // When sumInBackground returns false, ready runs right away; ready fills in the totals
            // and emits totalsChanged.
            if (!engine_->sumInBackground(summedSource, ready))
                ready();
        });
        return;
    }
    // Each entry of groups() is one deepest group, with a key per level, its row count and sums in
    // summedSource order. A new group opens at every level from the first key that differs from
    // the previous entry, starting at the running row number `next`. Example with two levels:
    // (A,x,3), (A,y,2), (B,x,4) opens A and A/x at 0, then A/y at 3, then B and B/x at 5, giving
    // counts A 5, B 4 and root 9.
    std::vector<Group *> open(size_t(levels), nullptr);
    const std::vector<GridGroupRow> rows = engine_->groups(by, summedSource);
    int next = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const GridGroupRow &row = rows[i];
        int firstNew = levels;
        for (int l = 0; l < levels; ++l)
            if (i == 0 || rows[i - 1].keys.value(l) != row.keys.value(l)) {
                firstNew = l;
                break;
            }
        for (int l = firstNew; l < levels; ++l) {
            open[size_t(l)] = openGroup(l == 0 ? root_.get() : open[size_t(l - 1)], l, row.keys.value(l));
            open[size_t(l)]->first = next;
        }
        Group *leaf = open[size_t(levels - 1)];
        // Each new deepest group is appended once, in ascending `first`, which the binary search
        // in indexOfSourceRow relies on. An entry with the same keys as the one before adds to the
        // existing group instead.
        if (firstNew < levels)
            leaves_.push_back(leaf);
        // Count and sums go up the whole chain, root included.
        for (Group *g = leaf; g; g = g->parent) {
            g->count += int(row.count);
            for (size_t k = 0; k < summed.size() && k < row.sums.size(); ++k)
                g->sums[size_t(summed[k])] += row.sums[k];
        }
        next += int(row.count);
    }
}

void GridModel::settleCount()
{
    // Only asks the engine when countPending() reports rows still uncounted.
    if (countPending())
        engine_->settleCount();
}

// The rest of a long list comes after its first rows: appended, so that the
// view keeps its place and current row.
void GridModel::rowsCounted()
{
    // Grouped trees keep their shape here; only totalsChanged tells the view. Ungrouped, more rows
    // are inserted at the end, while fewer rows force a full reset.
    if (!engine_)
        return;
    if (groupColumns_.isEmpty()) {
        const int n = engine_->rowsKnown();
        if (n > root_->count) {
            beginInsertRows({}, root_->count, n - 1);
            root_->count = n;
            endInsertRows();
        } else if (n < root_->count) {
            sourceReset();
        }
    }
    Q_EMIT totalsChanged();
}

void GridModel::settleTotals()
{
    if (!pendingTotals_)
        return;
    // The function is moved out and the member cleared before calling it, so a nested call finds
    // nothing to run.
    const std::function<void()> sum = std::move(pendingTotals_);
    pendingTotals_ = nullptr;
    sum();
}

void GridModel::rebuild()
{
    // Totals queued by an earlier rebuild must not land in the new tree.
    pendingTotals_ = nullptr;
    if (engine_ && source_) {
        rebuildFromEngine();
        return;
    }
    leaves_.clear();
    root_ = std::make_unique<Group>();
    const int n = source_ ? source_->rowCount() : 0;
    const int ncol = int(columns_.size());
    // For each source row: the group that holds it and its position in that group's rows, later
    // used by indexOfSourceRow.
    leafGroup_.assign(size_t(n), nullptr);
    leafPos_.assign(size_t(n), 0);

    // Keys are read once; the comparisons then work on plain vectors.
    const int levels = int(groupColumns_.size());
    // One rank vector per group level, plus one for the sort column, which stays empty when
    // unsorted.
    std::vector<std::vector<int>> keys(size_t(levels + 1));
    auto rankColumn = [&](int column) {
        std::vector<SortKey> k(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            k[size_t(r)] = sortKey(rawValue(r, column));
        return ranks(k);
    };
    for (int l = 0; l < levels; ++l)
        keys[size_t(l)] = rankColumn(groupColumns_[l]);
    const bool sorted = sortColumn_ >= 0;
    if (sorted)
        keys[size_t(levels)] = rankColumn(sortColumn_);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps source order among equal keys, so unsorted rows inside a group keep
    // their source order.
    if (levels > 0 || sorted) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (int l = 0; l <= levels; ++l) {
                if (l == levels && !sorted)
                    break;
                const int c = cmp(keys[size_t(l)][size_t(a)], keys[size_t(l)][size_t(b)]);
                if (c == 0)
                    continue;
                // A grouped column that is also the sort column orders its groups.
                const int column = l < levels ? groupColumns_[l] : sortColumn_;
                // Only the sort column's own level is reversed. Grouping by column 2 sorted
                // descending on 2 reverses the groups; sorted on 5 instead, the groups stay
                // ascending and their rows descend.
                const bool descending = column == sortColumn_ && sortOrder_ == Qt::DescendingOrder;
                return descending ? c > 0 : c < 0;
            }
            return false;
        });
    }

    std::vector<int> summed;
    for (int c = 0; c < ncol; ++c)
        if (columns_[c].summed)
            summed.push_back(c);
    root_->sums.assign(size_t(ncol), 0.0);
    integral_.assign(size_t(ncol), 1);

    // Walk the sorted rows, opening a new group wherever a key changes.
    std::vector<Group *> open(size_t(levels), nullptr);
    for (int i = 0; i < n; ++i) {
        const int r = order[size_t(i)];
        int firstNew = levels;
        // The first row opens every level; after that, groups open from the first level whose rank
        // differs from the previous row.
        if (i == 0) {
            firstNew = 0;
        } else {
            const int prev = order[size_t(i - 1)];
            for (int l = 0; l < levels; ++l)
                if (keys[size_t(l)][size_t(prev)] != keys[size_t(l)][size_t(r)]) {
                    firstNew = l;
                    break;
                }
        }
        for (int l = firstNew; l < levels; ++l)
            open[size_t(l)] =
                openGroup(l == 0 ? root_.get() : open[size_t(l - 1)], l, rawValue(r, groupColumns_[l]));
        // Without group columns the root collects the rows itself.
        Group *leafHolder = levels == 0 ? root_.get() : open[size_t(levels - 1)];
        leafGroup_[size_t(r)] = leafHolder;
        leafPos_[size_t(r)] = int(leafHolder->rows.size());
        leafHolder->rows.push_back(r);
        for (Group *g = leafHolder; g; g = g->parent) {
            ++g->count;
        }
        for (int c : summed) {
            const QVariant value = rawValue(r, c);
            // A single Double or Float value marks the column as not integral for the whole build.
            const bool fraction = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
            if (fraction)
                integral_[size_t(c)] = 0;
            // Each row as it is shown, to the cent: the footer is the sum of the rows printed.
            const double v = fraction ? Money::rounded(value.toDouble()) : value.toDouble();
            for (Group *g = leafHolder; g; g = g->parent)
                g->sums[size_t(c)] += v;
        }
    }
}

// A new last group under `parent`, with no rows or sums yet.
GridModel::Group *GridModel::openGroup(Group *parent, int level, const QVariant &key)
{
    // rowInParent is the child's final index, since it is appended right after.
    auto g = std::make_unique<Group>();
    g->parent = parent;
    g->level = level;
    g->rowInParent = int(parent->groups.size());
    g->key = key;
    g->sums.assign(size_t(columns_.size()), 0.0);
    parent->groups.push_back(std::move(g));
    return parent->groups.back().get();
}

bool GridModel::holdsGroups(const Group *g) const
{
    // The root (level -1) holds groups whenever a group column exists. With two group columns,
    // levels -1 and 0 hold groups and level 1 holds rows.
    return g->level + 1 < groupColumns_.size();
}

GridModel::Group *GridModel::groupOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return root_.get();
    // The internal pointer is the container, so the group this index names is the container's
    // child at index.row().
    auto *container = static_cast<Group *>(index.internalPointer());
    if (!holdsGroups(container))
        return nullptr; // a data row
    return container->groups[size_t(index.row())].get();
}

bool GridModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && holdsGroups(static_cast<Group *>(index.internalPointer()));
}

int GridModel::sourceRow(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    auto *container = static_cast<Group *>(index.internalPointer());
    if (holdsGroups(container))
        return -1;
    // Inside a deepest group the row is the position among its rows, mapped to a source row by
    // leafRow().
    return leafRow(container, size_t(index.row()));
}

QModelIndex GridModel::indexOfSourceRow(int sourceRow, int column) const
{
    // Engine path: ungrouped, the view row equals the source row. Grouped, the last leaf whose
    // first is at or below the row holds it: with firsts 0, 3, 5, row 4 falls in the leaf starting
    // at 3, at position 1.
    if (engine_) {
        if (sourceRow < 0 || sourceRow >= root_->count)
            return {};
        if (groupColumns_.isEmpty())
            return createIndex(sourceRow, column, root_.get());
        auto it = std::upper_bound(leaves_.begin(), leaves_.end(), sourceRow,
                                   [](int row, const Group *g) { return row < g->first; });
        if (it == leaves_.begin())
            return {};
        Group *g = *(it - 1);
        return createIndex(sourceRow - g->first, column, g);
    }
    // Rows never placed, or out of range, give an invalid index.
    if (sourceRow < 0 || sourceRow >= int(leafGroup_.size()) || !leafGroup_[size_t(sourceRow)])
        return {};
    return createIndex(leafPos_[size_t(sourceRow)], column, leafGroup_[size_t(sourceRow)]);
}

double GridModel::total(int column) const
{
    // The root's sums are the grand totals, 0 for unknown columns.
    return column >= 0 && size_t(column) < root_->sums.size() ? root_->sums[size_t(column)] : 0.0;
}

double GridModel::groupSum(const QModelIndex &group, int column) const
{
    const Group *g = isGroup(group) ? groupOf(group) : nullptr;
    return g && column >= 0 && size_t(column) < g->sums.size() ? g->sums[size_t(column)] : 0.0;
}

int GridModel::groupCount(const QModelIndex &group) const
{
    const Group *g = isGroup(group) ? groupOf(group) : nullptr;
    return g ? g->count : 0;
}

QVariantList GridModel::groupPath(const QModelIndex &group) const
{
    QVariantList path;
    // Keys are collected from the group up to, but excluding, the root, and prepended so the path
    // reads from the top level down.
    for (const Group *g = isGroup(group) ? groupOf(group) : nullptr; g && g->level >= 0; g = g->parent)
        path.prepend(g->key);
    return path;
}

QModelIndex GridModel::indexOfGroupPath(const QVariantList &path) const
{
    // Keys match by QVariant equality, taking the first child with that key. An empty path gives
    // an invalid index, and a path longer than the group levels gives an invalid one too.
    const Group *g = root_.get();
    QModelIndex index;
    for (const QVariant &key : path) {
        if (!holdsGroups(g))
            return {};
        const Group *found = nullptr;
        for (const auto &child : g->groups)
            if (child->key == key) {
                found = child.get();
                break;
            }
        if (!found)
            return {};
        index = createIndex(found->rowInParent, 0, found->parent);
        g = found;
    }
    return index;
}

std::vector<int> GridModel::rowsInOrder()
{
    std::vector<int> out;
    // Counting is settled first, so the list covers every row, not just those known so far.
    settleCount();
    if (engine_) {
        // The engine's rows are numbered in the order shown.
        out.resize(size_t(root_->count));
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    out.reserve(leafGroup_.size());
    // Depth-first over the groups in shown order, gathering each deepest group's rows.
    std::function<void(const Group *)> walk = [&](const Group *g) {
        if (holdsGroups(g)) {
            for (const auto &child : g->groups)
                walk(child.get());
        } else {
            out.insert(out.end(), g->rows.begin(), g->rows.end());
        }
    };
    walk(root_.get());
    return out;
}

QModelIndex GridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columns_.size() || row < 0)
        return {};
    // A parent that is a data row has no Group of its own, so it has no children.
    Group *g = groupOf(parent);
    if (!g)
        return {};
    const size_t size = holdsGroups(g) ? g->groups.size() : leafSize(g);
    if (size_t(row) >= size)
        return {};
    return createIndex(row, column, g);
}

QModelIndex GridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    auto *container = static_cast<Group *>(child.internalPointer());
    // Top-level items live in the root, whose children have no parent index.
    if (container == root_.get())
        return {};
    return createIndex(container->rowInParent, 0, container->parent);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 of a group row has children, as tree views expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Group *g = groupOf(parent);
    if (!g)
        return 0;
    return int(holdsGroups(g) ? g->groups.size() : leafSize(g));
}

int GridModel::columnCount(const QModelIndex &) const
{
    return int(columns_.size());
}

bool GridModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    if (isGroup(index)) {
        const Group *g = groupOf(index);
        switch (role) {
        case Qt::DisplayRole:
            // Group rows show sums only in summed columns; other cells stay empty.
            return columns_[column].summed ? sumText(column, g->sums[size_t(column)]) : QVariant();
        case RawValueRole: return columns_[column].summed ? QVariant(g->sums[size_t(column)]) : QVariant();
        case Qt::TextAlignmentRole: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case IsGroupRole: return true;
        case SourceRowRole: return -1;
        case GroupLevelRole: return g->level;
        // Builds "caption: key (count)", e.g. "Client: A (12)", from the group column of this
        // group's level.
        case GroupTextRole: {
            const int by = groupColumns_[g->level];
            return columns_[by].caption + QStringLiteral(": ") + displayText(by, g->key) +
                   QStringLiteral(" (%1)").arg(g->count);
        }
        default: return {};
        }
    }
    const int row = sourceRow(index);
    switch (role) {
    case Qt::DisplayRole: return displayText(column, rawValue(row, column));
    case RawValueRole:
    case Qt::EditRole: return rawValue(row, column);
    case Qt::TextAlignmentRole: {
        const QVariant v = rawValue(row, column);
        // Alignment follows the raw value, so formatted numbers still align right.
        return isNumberValue(v) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole: return columns_[column].foreground;
    case IsGroupRole: return false;
    case SourceRowRole: return row;
    // A data row reports one level below the deepest group, that is, the number of group columns.
    case GroupLevelRole: return int(groupColumns_.size());
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    if (role == Qt::UserRole)
        return columns_[section].name;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Data rows say they never have children: the tree view then keeps no
    // persistent index per row when it expands everything.
    if (!isGroup(index)) {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        // Editable and drag flags come from the source cell and only for source columns;
        // calculated columns never get them.
        const int column = columns_[index.column()].source;
        if (source_ && column >= 0)
            f |= source_->flags(source_->index(sourceRow(index), column)) &
                 (Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        return f;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !source_ || isGroup(index))
        return false;
    const int column = columns_[index.column()].source;
    if (column < 0)
        return false;
    // A successful edit makes the source emit dataChanged, which resets and rebuilds this whole
    // model through the connection in setSourceModel.
    return source_->setData(source_->index(sourceRow(index), column), value, role);
}

} // namespace morlenta
