/*
 * Tests DataGrid, a grid built on a tree view over a GridRowsModel, through its named actions and
 * public methods. It covers column grouping with expand and collapse, and keeping the current
 * record across sorting, grouping and reloads. Calculated and lookup columns with sums are
 * covered, along with the preview line and the column chooser. Export to shown and flat tables,
 * layouts saved in QSettings, best-fit widths and long query results loaded in steps are tested
 * too. Each GridTest builds a fresh grid over test::partsRows() with two captions and two summed
 * columns.
 */
#include "platform/data_grid.h"

#include "data/database.h"
#include "grid_fixture.h"
#include "platform/grid_rows_model.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using namespace morlenta;

namespace {

struct GridTest : ::testing::Test {
    // Declared before grid, so members are destroyed in reverse order and the model outlives the
    // grid that uses it.
    std::unique_ptr<GridRowsModel> rows = test::partsRows();
    DataGrid grid;

    void SetUp() override
    {
        // A real size gives the view column widths to work with before it is shown.
        grid.resize(900, 500);
        grid.setModel(rows.get());
        grid.setColumnCaption(QStringLiteral("Type"), QStringLiteral("Вид"));
        grid.setColumnCaption(QStringLiteral("Marka"), QStringLiteral("Марка"));
        grid.setSummedColumns({QStringLiteral("amnt"), QStringLiteral("price")});
    }
    QTreeView *view() { return grid.treeView(); }
    GridModel *model() { return grid.gridModel(); }
    // Looks an action up by object name and triggers it; a name the grid does not know would
    // dereference null.
    void trigger(const char *name) { grid.action(QString::fromLatin1(name))->trigger(); }
    QModelIndex group(int row, const QModelIndex &parent = {}) { return model()->index(row, 0, parent); }
    // Counts expanded group rows depth-first. The walk stops at a parent's first non-group row, so
    // it assumes groups and data rows are not mixed at one level.
    int expandedGroups()
    {
        int n = 0;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &p) {
            for (int r = 0; r < model()->rowCount(p); ++r) {
                const QModelIndex i = model()->index(r, 0, p);
                if (!model()->isGroup(i))
                    return;
                n += view()->isExpanded(i);
                walk(i);
            }
        };
        walk({});
        return n;
    }
};

} // namespace

TEST_F(GridTest, ContextMenuCarriesTheGridCommands)
{
    const QStringList names = {QStringLiteral("expandOne"),  QStringLiteral("collapseOne"),
                               QStringLiteral("fullExpand"), QStringLiteral("fullCollapse"),
                               QStringLiteral("grBestFit"),  QStringLiteral("prnGrid"),
                               QStringLiteral("popExcel"),   QStringLiteral("mnInfo"),
                               QStringLiteral("mnColumns"),  QStringLiteral("mnSaveGrid")};
    for (const QString &n : names) {
        QAction *a = grid.action(n);
        ASSERT_NE(a, nullptr) << n.toStdString();
        EXPECT_TRUE(grid.contextMenu()->actions().contains(a)) << n.toStdString();
        // Every command's text contains a Cyrillic letter, so none is left with an untranslated
        // caption.
        EXPECT_TRUE(a->text().contains(QRegularExpression(QStringLiteral("[а-яА-Я]")))) << n.toStdString();
    }
}

TEST_F(GridTest, ExpandAndCollapseTheFocusedGroupWithItsSubGroupsOrAll)
{
    grid.setGroupColumns({QStringLiteral("Type"), QStringLiteral("Marka")});
    // Grouping turns on root decoration so the group rows get expand handles.
    EXPECT_TRUE(view()->rootIsDecorated());
    trigger("fullCollapse");
    EXPECT_EQ(expandedGroups(), 0);

    // "Дисплей" with Nokia and Samsung under it; "Батерия" stays closed.
    view()->setCurrentIndex(group(1));
    // expandOne opens the focused group together with both of its sub-groups, and leaves the other
    // top-level group closed.
    trigger("expandOne");
    EXPECT_TRUE(view()->isExpanded(group(1)));
    EXPECT_TRUE(view()->isExpanded(group(0, group(1))));
    EXPECT_TRUE(view()->isExpanded(group(1, group(1))));
    EXPECT_FALSE(view()->isExpanded(group(0)));

    // On a data row the command works on the group holding it.
    view()->setCurrentIndex(model()->index(0, 0, group(0, group(1))));
    // Collapsing from a data row closes the sub-group holding it, moves the current index to that
    // sub-group and leaves the parent open.
    trigger("collapseOne");
    EXPECT_FALSE(view()->isExpanded(group(0, group(1))));
    EXPECT_TRUE(view()->isExpanded(group(1)));
    EXPECT_EQ(view()->currentIndex(), group(0, group(1)));

    view()->setCurrentIndex(group(1));
    trigger("collapseOne");
    // Collapsing the top group also closes its sub-groups, so none is counted.
    EXPECT_EQ(expandedGroups(), 0);

    trigger("fullExpand");
    // Two top-level groups plus five sub-groups in all.
    EXPECT_EQ(expandedGroups(), 2 + 5);
    trigger("fullCollapse");
    EXPECT_EQ(expandedGroups(), 0);
}

TEST_F(GridTest, CurrentRecordIsTheSourceRowAndSurvivesSortingAndGrouping)
{
    QSignalSpy changed(&grid, &DataGrid::currentRecordChanged);
    // The current record is reported as a row of the source model, and the change signal carries
    // that row.
    grid.setCurrentSourceRow(4);
    EXPECT_EQ(grid.currentSourceRow(), 4);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toInt(), 4);
    EXPECT_EQ(grid.currentValue(QStringLiteral("Part")).toString(), QStringLiteral("LCD 6230"));

    grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
    EXPECT_EQ(grid.currentSourceRow(), 4);
    grid.setGroupColumns({QStringLiteral("Marka")});
    EXPECT_EQ(grid.currentSourceRow(), 4);
    // After grouping, the current row's group is opened so the record stays visible.
    EXPECT_TRUE(view()->isExpanded(view()->currentIndex().parent()));

    // A group row is no record.
    view()->setCurrentIndex(group(0));
    // Selecting a group row reports -1, and currentValue gives an invalid variant.
    EXPECT_EQ(grid.currentSourceRow(), -1);
    EXPECT_EQ(changed.last().at(0).toInt(), -1);
    EXPECT_FALSE(grid.currentValue(QStringLiteral("Part")).isValid());
}

TEST_F(GridTest, EnterOpensTheRecordOrTogglesTheGroup)
{
    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    grid.setGroupColumns({QStringLiteral("Type")});
    grid.show();
    view()->setFocus();
    grid.fullCollapse();
    view()->setCurrentIndex(group(0));
    // On a group row, Return toggles expansion; on a data row it emits rowActivated with the
    // source row.
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_TRUE(view()->isExpanded(group(0)));
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(grid.currentSourceRow(), 1); // the first battery
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0].at(0).toInt(), 1);
    QTest::keyClick(view(), Qt::Key_Up);
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_FALSE(view()->isExpanded(group(0)));
}

TEST_F(GridTest, EnterOnARowThatOpensSomethingIsNotTheDialogsDefaultButtonToo)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new DataGrid(&dialog);
    list->setModel(rows.get());
    layout->addWidget(list);
    auto *button = new QPushButton(QStringLiteral("Нов"), &dialog);
    button->setDefault(true);
    layout->addWidget(button);
    QSignalSpy pressed(button, &QPushButton::clicked);
    dialog.show();
    QAbstractItemView *v = list->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(1, 0));
    ASSERT_EQ(list->currentSourceRow(), 1);
    // A list that opens nothing on Enter leaves it to the dialog, as before.
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(pressed.size(), 1);

    int opened = 0;
    QObject::connect(list, &DataGrid::rowActivated, &dialog, [&] { ++opened; });
    // Once a slot is connected, Return opens the row and the default button is not pressed again.
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(pressed.size(), 1);
}

TEST_F(GridTest, ReloadedRowsKeepTheSameRecordCurrentByItsKey)
{
    // The same rows again with one more in front, as another computer might have added it.
    int nextId = 7;
    // Rebuilds the rows with a new first row holding the next id, copying every existing row after
    // it; each call adds one row.
    auto reloadWithNewFirstRow = [this, &nextId] {
        std::vector<QVariantList> data = {{nextId++, QStringLiteral("Капак"), QStringLiteral("Nokia"),
                                           QStringLiteral("Капак 3310"), 1, 2.0, QDate(2026, 5, 5),
                                           QString()}};
        for (int r = 0; r < rows->rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < rows->columnCount(); ++c)
                row << rows->value(r, c);
            data.push_back(row);
        }
        rows->setRows(rows->fields(), data);
    };
    // The fixture's source row 4 holds id 5.
    grid.setCurrentSourceRow(4); // id 5
    reloadWithNewFirstRow();
    // Without a key the row number would now point at id 4: the first row is taken instead.
    EXPECT_EQ(grid.currentSourceRow(), 0);

    grid.setKeyColumn(QStringLiteral("id"));
    // After the first reload the rows shifted by one, so source row 4 now holds id 4.
    grid.setCurrentSourceRow(4); // id 4 in the reloaded rows
    ASSERT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 4);
    reloadWithNewFirstRow();
    // With a key column, id 4 is found again after the second reload, now at row 5 of eight (six
    // rows plus two added).
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 4);
    EXPECT_EQ(grid.currentSourceRow(), 5);
    EXPECT_EQ(grid.rowCount(), 8);
}

TEST_F(GridTest, ExpandedGroupsStayOpenWhenTheGridIsSorted)
{
    grid.setGroupColumns({QStringLiteral("Type"), QStringLiteral("Marka")});
    view()->setCurrentIndex(group(1));
    trigger("expandOne");
    grid.sortBy(QStringLiteral("Part"));
    // Sorting keeps group 1 and its two sub-groups open: three in all.
    EXPECT_EQ(expandedGroups(), 3);
    EXPECT_TRUE(view()->isExpanded(group(1)));
}

TEST_F(GridTest, CalculatedAndLookedUpColumnsShowSortGroupAndSum)
{
    grid.addCalculatedColumn(
        QStringLiteral("value"), QStringLiteral("Стойност"), [](const QAbstractItemModel &src, int row) {
            // Value is column 4 times column 5, the amount and price fields of the fixture rows.
            return src.index(row, 4).data().toInt() * src.index(row, 5).data().toDouble();
        });
    const QHash<QString, QString> countries = {{QStringLiteral("Nokia"), QStringLiteral("Финландия")},
                                               {QStringLiteral("Samsung"), QStringLiteral("Корея")}};
    grid.addLookupColumn(
        QStringLiteral("country"), QStringLiteral("Държава"), QStringLiteral("Marka"),
        [&countries](const QVariant &key) -> QVariant { return countries.value(key.toString()); });
    grid.setSummedColumns({QStringLiteral("value")});
    const int value = model()->columnIndex(QStringLiteral("value"));
    const int country = model()->columnIndex(QStringLiteral("country"));
    ASSERT_GE(value, 0);
    ASSERT_GE(country, 0);
    EXPECT_EQ(model()->headerData(value, Qt::Horizontal).toString(), QStringLiteral("Стойност"));
    EXPECT_DOUBLE_EQ(model()->rawValue(0, value).toDouble(), 21.0);
    EXPECT_EQ(model()->rawValue(3, country).toString(), QStringLiteral("Корея"));
    EXPECT_TRUE(model()->rawValue(5, country).toString().isEmpty());
    // total sums the calculated column over every source row.
    EXPECT_DOUBLE_EQ(model()->total(value), 21.0 + 21.25 + 22.0 + 18.0 + 63.0);

    grid.setGroupColumns({QStringLiteral("country")});
    // Grouping by the lookup column puts the rows without a country in their own group, ahead of
    // the two named ones.
    ASSERT_EQ(model()->rowCount(), 3); // none, Корея, Финландия
    EXPECT_EQ(model()->groupCount(group(1)), 2);
    EXPECT_DOUBLE_EQ(model()->groupSum(group(1), value), 22.0 + 18.0);
    EXPECT_EQ(model()->groupCount(group(2)), 3);
}

TEST_F(GridTest, PreviewLineDoublesTheRowAndNeedsAColumn)
{
    QAction *info = grid.action(QStringLiteral("mnInfo"));
    // The preview command stays disabled until a preview column is set.
    EXPECT_FALSE(info->isEnabled());
    grid.setPreviewColumn(QStringLiteral("notes"));
    EXPECT_TRUE(info->isEnabled());
    const int plain = view()->sizeHintForRow(0);
    info->trigger();
    EXPECT_TRUE(grid.previewVisible());
    // The preview line doubles the row's height hint, and turning it off restores the height.
    EXPECT_EQ(view()->sizeHintForRow(0), plain * 2);
    info->trigger();
    EXPECT_FALSE(grid.previewVisible());
    EXPECT_EQ(view()->sizeHintForRow(0), plain);
}

TEST_F(GridTest, ColumnChooserHidesAndShowsColumns)
{
    QSignalSpy closed(&grid, &DataGrid::columnChooserClosed);
    grid.show();
    grid.action(QStringLiteral("mnColumns"))->trigger();
    auto *chooser = grid.findChild<QWidget *>(QStringLiteral("TfmColumns"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    auto *list = chooser->findChild<QListWidget *>(QStringLiteral("lstColumns"));
    // Eight list entries, one per column of the fixture rows; the caption set in SetUp is what the
    // list shows.
    ASSERT_EQ(list->count(), 8);
    QListWidgetItem *typeItem = list->findItems(QStringLiteral("Вид"), Qt::MatchExactly).value(0);
    ASSERT_NE(typeItem, nullptr);
    typeItem->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(grid.isColumnVisible(QStringLiteral("Type")));
    EXPECT_FALSE(grid.visibleColumns().contains(QStringLiteral("Type")));
    typeItem->setCheckState(Qt::Checked);
    EXPECT_TRUE(grid.isColumnVisible(QStringLiteral("Type")));

    chooser->close();
    // Closing the chooser emits columnChooserClosed once and unchecks its action.
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(grid.action(QStringLiteral("mnColumns"))->isChecked());
}

TEST_F(GridTest, ShownTableFollowsTheGroupsAsOpenedAndFlatTableHasEveryRow)
{
    grid.setGroupColumns({QStringLiteral("Type")});
    grid.setColumnVisible(QStringLiteral("notes"), false);
    grid.moveColumn(QStringLiteral("price"), 0);
    trigger("fullCollapse");
    view()->setCurrentIndex(group(1));
    trigger("expandOne");

    const GridTable shown = grid.shownTable();
    // Seven of the eight columns remain with notes hidden. Price now comes first under its field
    // name, since no caption was set for it, and is right-aligned.
    ASSERT_EQ(shown.columns.size(), 7);
    EXPECT_EQ(shown.columns[0].caption, QStringLiteral("price"));
    EXPECT_TRUE(shown.columns[0].alignRight);
    // The collapsed first group gives one line, the expanded second group a header plus its three
    // rows, and the total one more.
    ASSERT_EQ(shown.lines.size(), 1 + 1 + 3 + 1);
    EXPECT_EQ(shown.lines[0].kind, GridTableLine::Group);
    // Group text reads caption, value and row count; the group's price cell holds its sum.
    EXPECT_EQ(shown.lines[0].text, QStringLiteral("Вид: Батерия (3)"));
    EXPECT_EQ(shown.lines[0].cells[0], QStringLiteral("13.25"));
    EXPECT_EQ(shown.lines[2].kind, GridTableLine::Row);
    EXPECT_EQ(shown.lines.last().kind, GridTableLine::Total);
    EXPECT_EQ(shown.lines.last().cells[0], QStringLiteral("61.50"));

    const GridTable flat = grid.flatTable();
    // The flat table has all six rows in the grid's order, and its values keep their raw types.
    ASSERT_EQ(flat.lines.size(), 6);
    for (const GridTableLine &l : flat.lines)
        EXPECT_EQ(l.kind, GridTableLine::Row);
    // With price moved to the front, the id is in column 1.
    EXPECT_EQ(flat.lines[0].values[1].toInt(), 2); // the first battery, id 2
    EXPECT_EQ(flat.lines[0].values[0].typeId(), QMetaType::Double);
}

TEST_F(GridTest, LayoutIsKeptPerComputerAndAForeignOneIgnored)
{
    QTemporaryDir dir;
    // An INI file in a temporary directory stands in for the computer's settings, so the test
    // leaves nothing behind.
    QSettings settings(dir.filePath(QStringLiteral("Morlenta.ini")), QSettings::IniFormat);
    grid.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
    grid.moveColumn(QStringLiteral("price"), 0);
    grid.setColumnWidth(QStringLiteral("notes"), 173);
    grid.setColumnVisible(QStringLiteral("notes"), false);
    grid.setColumnWidth(QStringLiteral("Part"), 251);
    grid.setGroupColumns({QStringLiteral("Type")});
    grid.sortBy(QStringLiteral("amnt"), Qt::DescendingOrder);
    grid.saveLayout();
    const QStringList shown = grid.visibleColumns();

    DataGrid again;
    auto rows2 = test::partsRows();
    again.setModel(rows2.get());
    again.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
    // A second grid over the same columns and key gets back the order, widths, hidden columns,
    // grouping and sort.
    EXPECT_EQ(again.visibleColumns(), shown);
    EXPECT_EQ(again.columnWidth(QStringLiteral("Part")), 251);
    EXPECT_FALSE(again.isColumnVisible(QStringLiteral("notes")));
    again.setColumnVisible(QStringLiteral("notes"), true); // comes back at the width it had
    // A hidden column keeps its saved width and gets it back when shown again.
    EXPECT_EQ(again.columnWidth(QStringLiteral("notes")), 173);
    EXPECT_EQ(again.groupColumns(), QStringList{QStringLiteral("Type")});
    EXPECT_EQ(again.gridModel()->sortColumn(), again.gridModel()->columnIndex(QStringLiteral("amnt")));
    EXPECT_EQ(again.gridModel()->sortOrder(), Qt::DescendingOrder);

    // A grid with other columns under the same key keeps its own layout.
    GridRowsModel other;
    other.setRows({QStringLiteral("id"), QStringLiteral("Type"), QStringLiteral("price")},
                  {{1, QStringLiteral("А"), 2.0}});
    DataGrid foreign;
    foreign.setModel(&other);
    // Saved columns that differ from this model's are ignored, and the grid keeps its default
    // layout.
    foreign.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
    EXPECT_EQ(foreign.visibleColumns(), other.fields());
    EXPECT_TRUE(foreign.groupColumns().isEmpty());

    // Damaged values are ignored the same way.
    settings.setValue(QStringLiteral("Nomenklatura/Widths"), QStringList(8, QStringLiteral("wide")));
    DataGrid damaged;
    damaged.setModel(rows2.get());
    damaged.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
    EXPECT_EQ(damaged.visibleColumns(), rows2->fields());
}

TEST(GridBestFit, FitsTheWidestTextAlsoOffScreen)
{
    GridRowsModel rows;
    std::vector<QVariantList> data;
    // Far below the screen and past the first thousand rows the view would measure itself.
    for (int i = 0; i < 3000; ++i)
        data.push_back({i, QStringLiteral("Част %1").arg(i)});
    const QString wide = QStringLiteral("Дисплей с тъч панел и рамка за Samsung Galaxy, оригинален");
    data[2500][1] = wide;
    rows.setRows({QStringLiteral("id"), QStringLiteral("Part")}, std::move(data));
    DataGrid grid;
    grid.resize(400, 200);
    grid.setModel(&rows);
    grid.show();
    grid.action(QStringLiteral("grBestFit"))->trigger();
    EXPECT_GE(grid.columnWidth(QStringLiteral("Part")),
              QFontMetrics(grid.view()->font()).horizontalAdvance(wide));
    // The id column is fitted separately and stays narrower than the part column.
    EXPECT_LT(grid.columnWidth(QStringLiteral("id")), grid.columnWidth(QStringLiteral("Part")));
}

TEST(GridBestFit, GroupCaptionsFitBeforeTheFirstSummedColumn)
{
    GridRowsModel rows;
    const QString day = QStringLiteral("Доставчик с дълго име на фирма ООД");
    rows.setRows({QStringLiteral("Dost"), QStringLiteral("sum"), QStringLiteral("d")},
                 {{day, 10.0, 1}, {day, 5.0, 2}});
    DataGrid grid;
    grid.resize(600, 200);
    grid.setModel(&rows);
    grid.setSummedColumns({QStringLiteral("sum")});
    // The group caption is drawn in bold across the columns before the first summed one; here that
    // is only Dost.
    grid.setGroupColumns({QStringLiteral("Dost")});
    grid.show();
    grid.bestFit();
    QFont bold = grid.view()->font();
    bold.setBold(true);
    // The group's caption ("Dost: <name> (2)", bold) is drawn from the first column up to "sum".
    const int span = grid.columnWidth(QStringLiteral("Dost"));
    const QString caption = grid.gridModel()->index(0, 0).data(GridModel::GroupTextRole).toString();
    ASSERT_TRUE(caption.contains(day));
    // The bold caption, which includes the long name, must fit the width given to Dost.
    EXPECT_GE(span, QFontMetrics(bold).horizontalAdvance(caption));
}

TEST(GridRows, LongListShowsItsFirstRowsAndTheRestFromTheEventLoop)
{
    QTemporaryDir dir;
    auto db = data::Database::openSqlite(dir.filePath(QStringLiteral("rows.sv")), true);
    db->execute(QStringLiteral("create table t (id integer, d date)"));
    db->execute(QStringLiteral("begin"));
    for (int i = 1; i <= 2500; ++i)
        db->execute(QStringLiteral("insert into t values (?, ?)"), {i, QDate(2026, 1, 1).addDays(i % 300)});
    db->execute(QStringLiteral("commit"));

    DataGrid grid;
    grid.setKeyColumn(QStringLiteral("id"));
    // Long-list mode with a first chunk of 1000 rows: the first rows arrive at once, and the rest
    // after the event loop gets a turn.
    grid.setLongList(0); // read whole, in two steps
    grid.setFirstRows(1000);
    grid.setQuery(*db, QStringLiteral("select id, d from t order by id"));
    grid.setSummedColumns({QStringLiteral("id")});
    EXPECT_EQ(grid.rowCount(), 1000);
    grid.setCurrentSourceRow(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.rowCount(), 2500);
    // The key column keeps id 11 current across the second load step.
    EXPECT_EQ(grid.currentValue(QStringLiteral("id")).toInt(), 11); // the same record stays current
    // Dates of the later rows are dates too, so they sort and export as dates.
    EXPECT_EQ(grid.gridModel()->rawValue(2400, 1).typeId(), QMetaType::QDate);
    // Ids 1 to 2500 sum to 2500 × 2501 / 2 = 3126250, so the total covers every loaded row.
    EXPECT_DOUBLE_EQ(grid.gridModel()->total(0), 2500.0 * 2501 / 2);

    // A short list comes whole, and a new query drops what was still to come.
    grid.setQuery(*db, QStringLiteral("select id, d from t where id <= 5"));
    EXPECT_EQ(grid.rowCount(), 5);
    grid.setQuery(*db, QStringLiteral("select id, d from t"));
    // A new query before the event loop runs drops the pending rest of the previous one, leaving
    // only its three rows.
    grid.setQuery(*db, QStringLiteral("select id, d from t where id <= 3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.rowCount(), 3);
    grid.setQuery(*db, QStringLiteral("select id, d from t"));
    // finishLoading reads the remaining rows at once, without waiting for the event loop.
    grid.finishLoading();
    EXPECT_EQ(grid.rowCount(), 2500);
}
