// A long list left in the engine shows what the same list held in memory
// shows: the same rows in the same order, the same groups, sums and totals,
// and the same current record, read a few rows at a time.

#include "data/database.h"
#include "data/transaction.h"
#include "platform/data_grid.h"
#include "platform/grid_paged_model.h"
#include "platform/grid_table.h"
#include "support/db_fixture.h"

#include <QDate>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <tuple>

using namespace morlenta;
using morlenta::test::DbTest;

namespace {

class PagedGrid : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().execute(QStringLiteral("create table gridp (id integer primary key, kind varchar(30), maker "
                                    "varchar(30), amnt integer, price double precision, taken date)"));
        const QVariant noDate = QVariant(QMetaType(QMetaType::QDate));
        const QVariant noText = QVariant(QMetaType(QMetaType::QString));
        struct Row {
            const char *kind, *maker;
            int amnt;
            double price;
            QVariant taken;
        };
        const Row rows[] = {
            {"Дисплей", "Nokia", 2, 10.5, QDate(2026, 3, 1)},   {"Батерия", "Nokia", 5, 4.25, QDate(2026, 1, 15)},
            {"Дисплей", "Samsung", 1, 22.0, QDate(2025, 12, 31)}, {"Капак", "Samsung", 3, 6.0, noDate},
            {"Дисплей", "Nokia", 4, 15.75, QDate(2026, 1, 15)},  {"Батерия", "Alcatel", 0, 3.0, QDate(2026, 4, 4)},
            {nullptr, "Sony", 2, 1.5, QDate(2026, 3, 1)},        {"Капак", "Nokia", 7, 2.0, QDate(2025, 11, 2)},
            {"Батерия", "Samsung", 2, 8.0, noDate},             {"Дисплей", "Sony", 6, 30.25, QDate(2026, 2, 2)},
            {"Капак", "Alcatel", 1, 1.0, QDate(2026, 2, 2)},
        };
        int id = 0;
        for (const Row &r : rows)
            db().execute(QStringLiteral("insert into gridp (id, kind, maker, amnt, price, taken) values (?, ?, ?, ?, ?, ?)"),
                         {++id, r.kind ? QVariant(QString::fromUtf8(r.kind)) : noText, QString::fromLatin1(r.maker),
                          r.amnt, r.price, r.taken});
    }

    // The same grid over the rows in memory, or left in the engine three rows a page.
    void open(DataGrid &grid, bool inEngine, const QString &where = {}, const QVariantList &params = {})
    {
        grid.setKeyColumn(QStringLiteral("id"));
        grid.setLongList(inEngine ? 4 : 0, 3, 3);
        grid.setQuery(db(), QStringLiteral("select * from gridp") + where + QStringLiteral(" order by id"), params);
        grid.setSummedColumns({QStringLiteral("amnt"), QStringLiteral("price")});
        ASSERT_EQ(grid.longList(), inEngine);
    }

    // Every line as shown, groups expanded, with the totals.
    static QStringList lines(DataGrid &grid)
    {
        grid.fullExpand();
        QStringList out;
        for (const GridTableLine &l : grid.shownTable().lines)
            out << QString::number(int(l.kind)) + QLatin1Char('|') + l.text + QLatin1Char('|') +
                       l.cells.join(QLatin1Char('|'));
        return out;
    }
};

TEST_P(PagedGrid, ShowsTheSameRowsGroupsAndSumsAsTheListInMemory)
{
    struct Case {
        const char *name;
        const char *sortBy; // nullptr: the statement's order
        Qt::SortOrder order;
        QStringList groups;
        QString where;
        QVariantList params;
    };
    const Case cases[] = {
        {"as read", nullptr, Qt::AscendingOrder, {}, {}, {}},
        {"by amount up", "amnt", Qt::AscendingOrder, {}, {}, {}},
        {"by amount down", "amnt", Qt::DescendingOrder, {}, {}, {}},
        {"by date up, empty first", "taken", Qt::AscendingOrder, {}, {}, {}},
        {"by date down, empty last", "taken", Qt::DescendingOrder, {}, {}, {}},
        {"by kind", "kind", Qt::AscendingOrder, {}, {}, {}},
        {"grouped by kind", nullptr, Qt::AscendingOrder, {QStringLiteral("kind")}, {}, {}},
        {"grouped, by price down", "price", Qt::DescendingOrder, {QStringLiteral("kind")}, {}, {}},
        {"grouped by its sort column down", "kind", Qt::DescendingOrder, {QStringLiteral("kind")}, {}, {}},
        {"two levels", "amnt", Qt::AscendingOrder, {QStringLiteral("maker"), QStringLiteral("taken")}, {}, {}},
        {"filtered", "price", Qt::AscendingOrder, {}, QStringLiteral(" where amnt >= ?"), {2}},
        {"filtered and grouped", nullptr, Qt::AscendingOrder, {QStringLiteral("taken")},
         QStringLiteral(" where maker <> ?"), {QStringLiteral("Sony")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataGrid memory, engine;
        open(memory, false, c.where, c.params);
        open(engine, true, c.where, c.params);
        for (DataGrid *g : {&memory, &engine}) {
            g->setGroupColumns(c.groups);
            if (c.sortBy)
                g->sortBy(QLatin1String(c.sortBy), c.order);
        }
        EXPECT_EQ(engine.rowCount(), memory.rowCount());
        EXPECT_EQ(lines(engine), lines(memory));
        // What export writes: every row in the order shown, read through once.
        const GridTable a = engine.flatTable(), b = memory.flatTable();
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (qsizetype i = 0; i < a.lines.size(); ++i)
            EXPECT_EQ(a.lines[i].cells, b.lines[i].cells) << i;
        // Each record read by its row number holds the same values.
        for (int r = 0; r < engine.rowCount(); ++r) {
            engine.setCurrentSourceRow(r);
            const QVariant id = engine.currentValue(QStringLiteral("id"));
            memory.setCurrentSourceRow(memory.sourceRowWhere(QStringLiteral("id"), id));
            for (const char *column : {"kind", "maker", "amnt", "price", "taken"}) {
                const QVariant a = engine.currentValue(QLatin1String(column));
                const QVariant b = memory.currentValue(QLatin1String(column));
                EXPECT_TRUE(a.isNull() ? b.isNull() : a == b) << column << " of " << id.toInt();
            }
        }
    }
}

TEST_P(PagedGrid, CurrentRecordStaysByItsKeyAndFarPagesAreDropped)
{
    DataGrid grid;
    open(grid, true);
    auto *rows = qobject_cast<GridPagedModel *>(grid.gridModel()->sourceModel());
    ASSERT_TRUE(rows);
    grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), 8));
    ASSERT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 8);
    grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 8);
    EXPECT_EQ(grid.currentValue(QStringLiteral("price")).toDouble(), 2.0);
    grid.setGroupColumns({QStringLiteral("maker")});
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 8);
    EXPECT_EQ(grid.currentValue(QStringLiteral("maker")).toString(), QStringLiteral("Nokia"));
    // The engine numbers its rows as shown: the cheapest of Nokia's, below its 4.25 one.
    const int row = grid.currentSourceRow();
    const QModelIndex above = grid.treeView()->indexAbove(grid.treeView()->currentIndex());
    EXPECT_EQ(grid.gridModel()->sourceRow(above), row - 1);
    EXPECT_EQ(grid.gridModel()->rawValue(row - 1, grid.gridModel()->columnIndex(QStringLiteral("price"))), 4.25);

    // Reading every row keeps only the pages near the last one read.
    rows->setPageSize(3, 2);
    for (int r = 0; r < rows->rowCount(); ++r)
        EXPECT_FALSE(rows->index(r, 0).data().isNull());
    EXPECT_LE(rows->loadedPages(), 2);
    EXPECT_EQ(rows->index(0, 0).data(), grid.gridModel()->rawValue(0, 0));

    // Read through for export in the key's order: on a server in one statement
    // on a connection of its own, or inside a transaction in several pieces
    // on this one, which alone sees the transaction's rows.
    grid.setGroupColumns({});
    grid.sortBy(QString());
    data::Transaction tx(db());
    for (int id = 12; id <= 60; ++id)
        db().execute(QStringLiteral("insert into gridp (id, kind, maker, amnt, price) values (?, ?, ?, ?, ?)"),
                     {id, QStringLiteral("Капак"), QStringLiteral("Nokia"), id, 1.0});
    for (bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "in the transaction");
        if (committed)
            tx.commit();
        grid.setQuery(db(), QStringLiteral("select * from gridp"));
        ASSERT_TRUE(grid.longList());
        rows->setPageSize(3, 2);
        const GridTable all = grid.flatTable();
        ASSERT_EQ(all.lines.size(), 60);
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(all.lines[i].values.value(0).toInt(), i + 1);
    }

    // A short list goes back to memory, and an empty one shows nothing.
    grid.setQuery(db(), QStringLiteral("select * from gridp where id <= ?"), {2});
    EXPECT_FALSE(grid.longList());
    EXPECT_EQ(grid.rowCount(), 2);
    grid.setQuery(db(), QStringLiteral("select * from gridp where id > ?"), {100});
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.currentSourceRow(), -1);
}

// Counts the keys pressed in the list, whichever view shows it.
class KeyCounter final : public QObject {
public:
    int keys = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        keys += event->type() == QEvent::KeyPress;
        return false;
    }
};

TEST_P(PagedGrid, LongListIsFlatUntilGroupedAndKeepsItsColumnsAndRecord)
{
    DataGrid grid;
    KeyCounter counter;
    grid.installViewEventFilter(&counter);
    grid.resize(800, 400);
    grid.show();
    open(grid, true);
    // The tree never holds the long list: it would lay out every row.
    ASSERT_TRUE(qobject_cast<QTableView *>(grid.view()));
    EXPECT_EQ(grid.treeView()->model(), nullptr);
    EXPECT_TRUE(grid.view()->isVisible());
    EXPECT_FALSE(grid.treeView()->isVisible());

    grid.setColumnWidth(QStringLiteral("maker"), 155);
    grid.setColumnVisible(QStringLiteral("amnt"), false);
    grid.moveColumn(QStringLiteral("price"), 0);
    grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
    grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), 8));
    const QStringList columns = grid.visibleColumns();
    ASSERT_EQ(columns.value(0), QStringLiteral("price"));

    QSignalSpy changed(&grid, &DataGrid::currentRecordChanged);
    grid.setGroupColumns({QStringLiteral("maker")});
    EXPECT_EQ(grid.view(), grid.treeView());
    EXPECT_TRUE(grid.treeView()->isVisible());
    EXPECT_EQ(grid.visibleColumns(), columns);
    EXPECT_EQ(grid.columnWidth(QStringLiteral("maker")), 155);
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 8);
    EXPECT_TRUE(grid.treeView()->isExpanded(grid.view()->currentIndex().parent()));
    // Still by price, highest first, within the group.
    EXPECT_EQ(grid.gridModel()->sortColumn(), grid.gridModel()->columnIndex(QStringLiteral("price")));
    EXPECT_EQ(grid.treeView()->header()->sortIndicatorSection(), grid.gridModel()->sortColumn());

    // The record's place comes with the groups, in the group of empty values too.
    for (int id : {7, 11, 1}) {
        grid.setGroupColumns({});
        grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), id));
        grid.setGroupColumns({QStringLiteral("kind")});
        EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), id);
    }
    grid.setGroupColumns({QStringLiteral("maker")});
    grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), 8));

    grid.setGroupColumns({});
    ASSERT_TRUE(qobject_cast<QTableView *>(grid.view()));
    EXPECT_EQ(grid.treeView()->model(), nullptr);
    EXPECT_EQ(grid.visibleColumns(), columns);
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 8);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(grid.gridModel()->rawValue(changed.last().value(0).toInt(), 0), 8);

    // The keys reach the window's filter and move the current row in the flat view.
    grid.view()->setFocus();
    const int row = grid.currentSourceRow();
    QTest::keyClick(grid.view(), Qt::Key_Down);
    EXPECT_EQ(counter.keys, 1);
    EXPECT_EQ(grid.currentSourceRow(), row + 1);
    // End goes to the last row, as in the tree, not to the last column.
    const QModelIndex before = grid.view()->currentIndex();
    QTest::keyClick(grid.view(), Qt::Key_End);
    EXPECT_EQ(grid.currentSourceRow(), grid.rowCount() - 1);
    EXPECT_EQ(grid.view()->currentIndex().column(), before.column());

    // A short list goes back to the tree.
    grid.setQuery(db(), QStringLiteral("select * from gridp where id <= ?"), {2});
    EXPECT_EQ(grid.view(), grid.treeView());
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST_P(PagedGrid, TotalsReadAsideBelongToTheListShown)
{
    DataGrid grid;
    open(grid, true);
    EXPECT_TRUE(grid.gridModel()->totalsPending());
    // Another list before the first one's sums came: only its own sums are shown.
    open(grid, true, QStringLiteral(" where amnt >= ?"), {3});
    const int price = grid.gridModel()->columnIndex(QStringLiteral("price"));
    QTRY_VERIFY_WITH_TIMEOUT(!grid.gridModel()->totalsPending(), 10000);
    EXPECT_DOUBLE_EQ(grid.gridModel()->total(price), 4.25 + 6.0 + 15.75 + 2.0 + 30.25);
    // A list dropped while its sums are read leaves nothing behind.
    open(grid, true);
    grid.clearRows();
    QTest::qWait(50);
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_P(PagedGrid, FirstRowsComeBeforeTheCountAndTheRestJoinThem)
{
    DataGrid grid;
    grid.resize(600, 400);
    grid.show();
    GridModel *m = grid.gridModel();
    const auto currentId = [&] { return grid.currentValue(QStringLiteral("id")).toInt(); };
    open(grid, true);
    EXPECT_TRUE(m->countPending());
    // Counted at once: as far as tells the list long.
    EXPECT_EQ(m->leafCount(), 5);
    grid.setCurrentSourceRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(!m->countPending(), 10000);
    EXPECT_EQ(grid.view()->model()->rowCount(), 11);
    EXPECT_EQ(currentId(), 2);

    // Before the count: End, a record past the rows known, the count itself,
    // print and export all see the whole list.
    open(grid, true);
    ASSERT_TRUE(m->countPending());
    QTest::keyClick(grid.view(), Qt::Key_End);
    EXPECT_EQ(currentId(), 11);
    open(grid, true);
    grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), 9));
    EXPECT_EQ(currentId(), 9);
    open(grid, true);
    EXPECT_EQ(grid.rowCount(), 11);
    open(grid, true);
    EXPECT_EQ(grid.flatTable().lines.size(), 11);
    open(grid, true);
    EXPECT_EQ(grid.shownTable().lines.size(), 12); // and the totals

    // The count of a list replaced before it came changes nothing.
    open(grid, true);
    open(grid, true, QStringLiteral(" where amnt >= ?"), {3});
    QTRY_VERIFY_WITH_TIMEOUT(!m->countPending(), 10000);
    QTest::qWait(50);
    EXPECT_EQ(m->leafCount(), 5);
    EXPECT_EQ(grid.view()->model()->rowCount(), 5);
}

TEST_P(PagedGrid, FarPagesOfASortedListComeByTheirKeysInTheOrderShown)
{
    for (int id = 12; id <= 60; ++id)
        db().execute(
            QStringLiteral("insert into gridp (id, kind, maker, amnt, price) values (?, ?, ?, ?, ?)"),
            {id, QStringLiteral("Капак"), QStringLiteral("Nokia"), id, double((id * 7) % 13)});
    DataGrid grid;
    // Prices changed in a transaction: only this connection sees the new order.
    for (bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "in the transaction");
        data::Transaction tx(db());
        db().execute(QStringLiteral("update gridp set price = ? - price where id > ?"), {13.0, 11});
        if (committed)
            tx.commit();
        open(grid, true);
        grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
        // The keys in this order are read aside from the event loop (a server uses them once they came).
        QTest::qWait(300);
        // Highest price first, ties by the key.
        std::vector<std::pair<double, int>> expected;
        for (int r = 0; r < 60; ++r)
            expected.push_back(
                {db().scalar(QStringLiteral("select price from gridp where id = ?"), {r + 1}).toDouble(),
                 r + 1});
        std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        ASSERT_EQ(grid.rowCount(), 60);
        const int id = grid.gridModel()->columnIndex(QStringLiteral("id"));
        for (int r = 0; r < 60; ++r)
            EXPECT_EQ(grid.gridModel()->rawValue(r, id).toInt(), expected[size_t(r)].second) << "row " << r;
        // A record deep in the list is found by its key's place.
        grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), expected[30].second));
        EXPECT_EQ(grid.currentSourceRow(), 30);
        grid.clearRows();
    }

    // Grouped, a far page inside one group is read from that group alone, or
    // by the keys of the current record's group, read while it was grouped.
    open(grid, true);
    grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
    std::vector<std::tuple<QString, double, int>> grouped;
    for (int r = 1; r <= 60; ++r) {
        const QVariantList row =
            db().firstRow(QStringLiteral("select maker, price from gridp where id = ?"), {r});
        grouped.emplace_back(row.value(0).toString(), row.value(1).toDouble(), r);
    }
    std::sort(grouped.begin(), grouped.end(), [](const auto &a, const auto &b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) < std::get<0>(b);
        return std::get<1>(a) != std::get<1>(b) ? std::get<1>(a) > std::get<1>(b)
                                                : std::get<2>(a) < std::get<2>(b);
    });
    // The current record moved to by the keyboard, deep in the Nokia group.
    const int deep = 30;
    ASSERT_EQ(std::get<0>(grouped[deep]), QStringLiteral("Nokia"));
    grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), std::get<2>(grouped[deep - 1])));
    QTest::keyClick(grid.view(), Qt::Key_Down);
    grid.setGroupColumns({QStringLiteral("maker")});
    EXPECT_EQ(grid.currentSourceRow(), deep);
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), std::get<2>(grouped[deep]));
    const int id = grid.gridModel()->columnIndex(QStringLiteral("id"));
    for (int r = 0; r < 60; ++r)
        EXPECT_EQ(grid.gridModel()->rawValue(r, id).toInt(), std::get<2>(grouped[size_t(r)])) << "row " << r;
}

TEST_P(PagedGrid, UnsortedLongListKeepsOneOrderOnEveryPage)
{
    const char *makers[] = {"Sony", "Alcatel", "Samsung", "Nokia", "Motorola"};
    for (int id = 12; id <= 60; ++id)
        db().execute(
            QStringLiteral("insert into gridp (id, kind, maker, amnt, price) values (?, ?, ?, ?, ?)"),
            {id, QStringLiteral("Капак"), QString::fromLatin1(makers[id % 5]), id, 1.0});
    db().execute(QStringLiteral("create index ix_gridp_maker on gridp (maker)"));
    // SQLite walks the index, so its own order is by maker; a server's is not
    // the same at every read, and the list goes by the key there.
    const bool sqlite = db().engine() == data::Engine::Sqlite;
    const QString sql = sqlite
                            ? QStringLiteral("select * from gridp indexed by ix_gridp_maker where maker > ?")
                            : QStringLiteral("select * from gridp where maker > ?");
    const QVariantList from{QStringLiteral("A")};
    std::vector<int> expected;
    for (const QVariantList &r : db().rows(sql, from))
        expected.push_back(r.value(0).toInt());
    const int all = int(expected.size());
    ASSERT_GT(all, 40);
    ASSERT_EQ(std::is_sorted(expected.begin(), expected.end()), !sqlite) << "the statement's own order";
    // Counted at once, or aside (then in the key's order on every engine).
    for (int countedAtOnce : {0, 3}) {
        SCOPED_TRACE(countedAtOnce);
        std::vector<int> order = expected;
        if (countedAtOnce > 0 || !sqlite)
            std::sort(order.begin(), order.end());
        DataGrid grid;
        grid.resize(600, 400);
        grid.show();
        grid.setKeyColumn(QStringLiteral("id"));
        grid.setLongList(4, 3, countedAtOnce);
        grid.setQuery(db(), sql, from);
        ASSERT_TRUE(grid.longList());
        ASSERT_EQ(grid.rowCount(), all);
        const int id = grid.gridModel()->columnIndex(QStringLiteral("id"));
        for (int r = 0; r < all; ++r)
            EXPECT_EQ(grid.gridModel()->rawValue(r, id).toInt(), order[size_t(r)]) << "row " << r;
        QTest::keyClick(grid.view(), Qt::Key_End);
        EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), order.back());
        // The same list again keeps a record deep in it; another list without it starts at its top.
        grid.setCurrentSourceRow(grid.sourceRowWhere(QStringLiteral("id"), order[40]));
        grid.setQuery(db(), sql, from);
        EXPECT_EQ(grid.currentSourceRow(), 40);
        EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), order[40]);
        const QString maker = grid.currentValue(QStringLiteral("maker")).toString();
        grid.setQuery(db(), QStringLiteral("select * from gridp where maker <> ?"), {maker});
        ASSERT_TRUE(grid.longList());
        EXPECT_EQ(grid.currentSourceRow(), 0);
    }
}

MORLENTA_ON_BOTH_ENGINES(PagedGrid);

} // namespace
