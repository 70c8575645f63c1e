#pragma once

// The model behind DataGrid: the columns of a flat source table plus
// calculated ones, sorted, and grouped by any number of columns into a tree
// of group rows with their row counts and sums. Source rows are never copied;
// the tree holds row numbers only.

#include <QAbstractItemModel>
#include <QVariantList>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace morlenta {

// One step of an order: a column of the source, and its direction.
struct GridOrder {
    int column = -1;
    bool descending = false;
    bool operator==(const GridOrder &o) const { return column == o.column && descending == o.descending; }
};

// One group of the engine's GROUP BY: its keys, its rows and their sums.
struct GridGroupRow {
    QVariantList keys;
    qint64 count = 0;
    std::vector<double> sums;
};

// A source whose rows stay in the engine, which orders, groups and sums them:
// its row numbers follow the order last set. Empty values come first in an
// ascending order and last in a descending one, as the grid orders them.
class GridEngineSource {
public:
    virtual ~GridEngineSource() = default;
    virtual void setOrder(const QList<GridOrder> &order) = 0;
    // The groups over `by`, in that order, with the sums of the `summed` columns.
    virtual std::vector<GridGroupRow> groups(const QList<GridOrder> &by, const QList<int> &summed) = 0;
    virtual std::vector<double> totals(const QList<int> &summed) = 0;
    // The totals are at hand, without asking the engine.
    virtual bool totalsKnown(const QList<int> &summed) const = 0;
    // Starts reading the totals where the window does not wait for them;
    // `ready` is called on this thread once totals() has them. false: not started.
    virtual bool sumInBackground(const QList<int> &summed, std::function<void()> ready)
    {
        (void)summed;
        (void)ready;
        return false;
    }
    // The rows counted so far: a long list is counted while its first rows are
    // shown, and `counting()` until the listener has heard the full count.
    virtual int rowsKnown() const = 0;
    virtual bool counting() const { return false; }
    // Waits for the count; the listener hears of it before this returns.
    virtual void settleCount() {}
    // Called on this thread once the full count is known.
    virtual void onCounted(std::function<void()> counted) { (void)counted; }
    // The row of the current order whose `column` holds `value`; -1 when none.
    virtual int rowWhere(int column, const QVariant &value) = 0;
    // The grid's current record, by a `column` that identifies it: a new
    // order or grouping finds its place in the same pass.
    virtual void setCurrent(int column, const QVariant &value)
    {
        (void)column;
        (void)value;
    }
    // The column holds whole numbers only.
    virtual bool integral(int column) const = 0;
    // Visits rows [first, first + count) in order, each while it can be read; false stops.
    virtual void scan(int first, int count, const std::function<bool(int row)> &visit) = 0;
};

class GridModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, // the value as stored, for sorting and export
        SourceRowRole,                   // the row of the source model; -1 for a group row
        IsGroupRole,
        GroupTextRole, // "Caption: value (count)" of a group row
        GroupLevelRole,
    };
    // A calculated or looked-up column: the value for one source row.
    using ValueFn = std::function<QVariant(int sourceRow)>;
    using FormatFn = std::function<QString(const QVariant &)>;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // A flat table; column names come from the header's Qt::UserRole, else its text.
    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return source_; }

    // Appended after the source columns; kept when the source changes.
    int addCalculatedColumn(const QString &name, const QString &caption, ValueFn value);

    int columnIndex(const QString &name) const; // -1 when there is none
    QString columnName(int column) const;
    // The source model's column behind a column; -1 for a calculated one.
    int sourceColumn(int column) const;
    QStringList columnNames() const;
    QString caption(int column) const;
    void setCaption(int column, const QString &caption);
    // How a column's values are shown; numbers, dates and flags have defaults.
    void setFormatter(int column, FormatFn format);
    // The text colour of a column's rows (a QColor), or the view's own when null.
    void setForeground(int column, const QVariant &color);
    void setSummed(int column, bool summed);
    bool isSummed(int column) const;

    void setGroupColumns(const QList<int> &columns);
    const QList<int> &groupColumns() const { return groupColumns_; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    QVariant rawValue(int sourceRow, int column) const;
    QString displayText(int column, const QVariant &value) const;
    // A sum as the column shows it: whole numbers without decimals.
    QString sumText(int column, double sum) const;
    bool isGroup(const QModelIndex &index) const;
    int sourceRow(const QModelIndex &index) const;
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const;
    int leafCount() const;
    // The rows stay in the engine, which sorts, groups and sums them.
    GridEngineSource *engine() const { return engine_; }
    // The sum of a summed column over all rows, or over the rows of one group.
    double total(int column) const;
    // An engine's list sums itself a moment after its rows are shown: until
    // then the totals are pending (the footer shows none); settleTotals() sums now.
    bool totalsPending() const { return bool(pendingTotals_); }
    void settleTotals();
    // An engine's list is counted while its first rows are shown: until then
    // leafCount() is the rows known so far; settleCount() waits for them all.
    bool countPending() const { return engine_ && engine_->counting(); }
    void settleCount();
    double groupSum(const QModelIndex &group, int column) const;
    int groupCount(const QModelIndex &group) const;
    // The keys of a group and its parents, to find the same group after a rebuild.
    QVariantList groupPath(const QModelIndex &group) const;
    QModelIndex indexOfGroupPath(const QVariantList &path) const;
    // true while the model is rebuilt because the source's rows changed (not
    // for a new sort or grouping): source row numbers then no longer mean the same rows.
    bool rebuildingFromSource() const { return fromSource_; }
    // Every source row in the order shown, groups flattened; waits for the count.
    std::vector<int> rowsInOrder();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Data rows take editing and dragging from the source's own flags; an
    // edit goes to the source row.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // An engine's list got its totals after its rows were shown.
    void totalsChanged();

public:
    // Orders values as the grid sorts them: empty first, numbers and dates by
    // value, text without regard to letter case.
    static int compareValues(const QVariant &a, const QVariant &b);

private:
    struct Group;
    struct Column {
        QString name;
        QString caption;
        int source = -1;
        ValueFn value;
        FormatFn format;
        bool summed = false;
        QVariant foreground; // a QColor, or none for the view's own
    };

    void sourceReset();
    void rebuild();
    void buildColumns();
    void rebuildFromEngine();
    void rowsCounted();
    Group *openGroup(Group *parent, int level, const QVariant &key);
    bool holdsGroups(const Group *g) const;
    size_t leafSize(const Group *g) const;
    int leafRow(const Group *g, size_t i) const;
    Group *groupOf(const QModelIndex &index) const;

    QPointer<QAbstractItemModel> source_;
    QList<Column> columns_;
    QList<Column> calculated_;
    QList<int> groupColumns_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::unique_ptr<Group> root_;
    // Where each source row sits in the tree.
    std::vector<Group *> leafGroup_;
    std::vector<int> leafPos_;
    // Summed columns holding whole numbers only show their sums without decimals.
    std::vector<char> integral_;
    bool fromSource_ = false;
    GridEngineSource *engine_ = nullptr;
    int totalsGeneration_ = 0;
    std::function<void()> pendingTotals_;
    // The deepest groups of an engine's list by their first row.
    std::vector<Group *> leaves_;
};

} // namespace morlenta
