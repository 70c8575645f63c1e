#pragma once

// The rows of a long list left in the engine: read a page at a time as the
// view asks for them, kept compactly, the pages far from the view dropped.
// The engine orders, counts and sums them (GridEngineSource), so the grid's
// cost is what it shows, whatever the length of the list.

#include "platform/grid_model.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QSqlRecord;

namespace morlenta::data {
class Database;
}

namespace morlenta {

class GridPagedModel final : public QAbstractTableModel, public GridEngineSource {
    Q_OBJECT
public:
    explicit GridPagedModel(QObject *parent = nullptr);
    ~GridPagedModel() override;

    // The rows of a statement, identified by `keyColumn` (unique, never null),
    // which also breaks ties of every order. `firstRows`: its first rows as the
    // caller read them, in its own order, with their `columns` (none: read
    // here): the list's first page where it keeps that order, and what tells
    // the kinds of the columns. `counted`: its rows as counted up to `countedTo` (-1: counted
    // here up to countedAtOnce()); a list that reaches it is counted on a
    // thread of its own while the first rows are shown.
    void load(data::Database &db, const QString &sql, const QVariantList &params, const QString &keyColumn,
              const QSqlRecord &columns, QList<QVariantList> firstRows, qint64 counted = -1,
              qint64 countedTo = 0);
    // Drops the rows and the statement.
    void clear();
    // Rows per page and how many pages stay in memory.
    void setPageSize(int rows, int keptPages = 12);
    int loadedPages() const { return int(pages_.size()); }
    // Rows counted before the first ones are shown; the rest are counted aside.
    // 0: up to where a list stops being a small part of its table, which
    // decides how its pages are ordered.
    void setCountedAtOnce(int rows) { countedAtOnce_ = std::max(0, rows); }
    // The rows load() counts before the first ones are shown, on `db`.
    int countedAtOnce(const data::Database &db) const;

    // All the rows: waits for the count. The grid reads rowsKnown() instead.
    int rowCount(const QModelIndex &parent = {}) const override;
    // Not bounded by rowCount(), which would wait for the count.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setOrder(const QList<GridOrder> &order) override;
    std::vector<GridGroupRow> groups(const QList<GridOrder> &by, const QList<int> &summed) override;
    std::vector<double> totals(const QList<int> &summed) override;
    bool totalsKnown(const QList<int> &summed) const override { return totals_.count(summed) > 0; }
    bool sumInBackground(const QList<int> &summed, std::function<void()> ready) override;
    int rowsKnown() const override { return rows_; }
    bool counting() const override { return countPending_; }
    void settleCount() override;
    void onCounted(std::function<void()> counted) override { counted_ = std::move(counted); }
    int rowWhere(int column, const QVariant &value) override;
    void setCurrent(int column, const QVariant &value) override;
    bool integral(int column) const override;
    // Reads the rows [first, first + count) through, page by page, for print
    // and export: `visit` is called for each row while its page is held.
    void scan(int first, int count, const std::function<bool(int row)> &visit) override;

private:
    struct Page;
    struct Background;
    enum Kind : quint8 { Null, Int, Double, Bool, Text, Date, DateTime };
    struct Cell {
        union {
            qint64 i;
            double d;
        };
        quint32 from; // the text within the page's buffer
        quint32 length;
        Kind kind;
    };

    QString source() const;
    // The longest list that is a small part of its table: one count at once tells it.
    int smallPartRows() const;
    // Unsorted, in the statement's own order (no clause).
    bool natural() const { return order_.isEmpty() && natural_; }
    QString orderClause(bool reversed) const;
    QString quoted(int column) const;
    const Page *page(int number) const;
    std::unique_ptr<Page> read(const QList<QVariantList> &rows) const;
    Cell cell(const QVariant &value, int column, QString &text) const;
    QVariant value(const Page &p, const Cell &c) const;
    QVariant converted(const QVariant &value, int column) const;
    void keep(int number, std::unique_ptr<Page> page) const;
    int findRow(int column, const QVariant &value);
    QString rowsBefore(const QVariant &key, QVariantList &params) const;
    int rowInMemory(const QVariant &key) const;
    bool deliver(int start, QList<QVariantList> &rows, const std::function<bool(int row)> &visit);
    QString totalsStatement(const QList<int> &summed) const;
    // Waits for the sums being read in the background; their answer is kept.
    // Dropped: they are stopped where the engine can stop them, and not kept.
    void finishBackground(bool dropped = false);
    // A statement's first row read on a thread over a second connection;
    // `done` is called on this thread afterwards unless the model is gone.
    // `column`: the first column of every row, as whole numbers, instead.
    // `params`: the statement's own when none are given.
    std::unique_ptr<Background> readAside(const QString &sql, std::function<void(quint64 ticket)> done,
                                          bool column = false, const QVariantList &params = {});
    void readKeys();
    void takeKeys();
    void dropKeys();
    // The rows of `size` keys from `first` on, in that order; empty if one is gone.
    QList<QVariantList> rowsByKeys(const std::vector<qint64> &keys, size_t first, int size) const;
    QList<QVariantList> rowsInGroup(int first, int size) const;
    static void stop(Background &work);
    static void join(Background &work);
    // Stops a read aside, waits for its thread and drops its answer.
    static void drop(std::unique_ptr<Background> &work);
    // Another connection sees this one's rows: it is inside no transaction.
    bool othersSeeRows() const;
    // Waits for the count without telling the listener (it hears of it from the event loop).
    void takeCount();
    void dropCount();

    data::Database *db_ = nullptr;
    QString sql_;
    QVariantList params_;
    QStringList fields_;
    int key_ = -1;
    int rows_ = 0;
    int pageRows_ = 200;
    int keptPages_ = 12;
    int countedAtOnce_ = 0;
    QList<GridOrder> order_;
    bool ordered_ = false; // the statement has an order of its own
    bool smallPart_ = false;
    // Unsorted, the list keeps the statement's order: its own, or SQLite's
    // for a small part of a table, which is the same at every read.
    bool natural_ = false;
    QHash<QString, int> found_; // rowWhere's answers in the current order
    QVariant current_;          // the key last looked for: the current record
    bool grouped_ = false;      // the current order's groups were asked for
    std::map<QList<int>, std::vector<double>> totals_;
    std::pair<std::pair<QList<GridOrder>, QList<int>>, std::vector<GridGroupRow>> groups_;
    // Text columns that hold ISO dates: parsed once, as their page is read.
    std::vector<char> dateColumn_;
    std::vector<char> integral_;
    mutable std::map<int, std::unique_ptr<Page>> pages_;
    std::unique_ptr<Background> background_;
    std::unique_ptr<Background> counter_;
    std::unique_ptr<Background> keyReader_;
    std::vector<qint64> keys_;  // every row's key in the current order, once read aside
    // The keys of the current record's group in the order shown, read aside
    // while the list is grouped, and the row its first one is shown at.
    std::vector<qint64> groupKeys_;
    qint64 groupKeysStart_ = 0;
    quint64 keysGeneration_ = 0;
    bool keysWanted_ = false;   // the current order reads its keys aside
    bool countPending_ = false; // until the listener has heard the count
    quint64 countTicket_ = 0;
    std::function<void()> counted_;
    quint64 tickets_ = 0;
};

} // namespace morlenta
