/*
 * Tests spreadsheet export from DataGrid by writing real .xlsx files and reading them back.
 * readSheet opens the workbook with libzip and parses three parts with QXmlStreamReader: shared
 * strings, style number formats and the first sheet. The result maps each cell reference to its
 * type, style and value, so tests can compare cells as the spreadsheet would see them. The fixture
 * sets up a grid over the fixture rows with a FakePrompt that records errors instead of showing
 * them. The tests cover typed cells, write failures, forbidden columns that survive saved layouts,
 * abandoned XlsxWriter runs, engine-paged versus in-memory lists, and suggested file names.
 */
#include "platform/grid_export.h"

#include "data/transaction.h"
#include "grid_fixture.h"
#include "pdf_text.h"
#include "platform/data_grid.h"
#include "platform/grid_table.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"

#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

using namespace morlenta;

namespace {

// Returns an entry's bytes, or an empty array if the archive can't be opened or has no such entry.
// An empty array makes the parsing loops in readSheet read nothing.
QByteArray zipEntry(const QString &path, const char *name)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
        char buf[8192];
        zip_int64_t n;
        // Reads in 8 KB chunks until zip_fread returns 0 at the end or a negative value on error.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

// A single parsed cell. `style` is the cell's s attribute; a missing attribute parses as 0.
struct Cell {
    QString type;  // "s" shared or "inlineStr" inline string, "b" boolean, empty for a number
    int style = 0; // index into cellXfs
    QString value;
};

// The sheet's cells by reference ("B2"), shared strings resolved.
struct Sheet {
    QMap<QString, Cell> cells;
    // Indexed by style number, because cellXfs entries are numbered by their order.
    QStringList numFmtOfStyle; // format code of each cell style
    // A missing cell reads as empty text, the same as an empty cell.
    QString text(const QString &ref) const { return cells.value(ref).value; }
};

Sheet readSheet(const QString &path)
{
    Sheet sheet;
    QStringList strings;
    // A shared string can be split into several <t> runs, so the runs are joined until </si> and
    // then appended. The list position is the index that cells refer to.
    QXmlStreamReader ss(zipEntry(path, "xl/sharedStrings.xml"));
    QString current;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si"))
            current.clear();
        else if (ss.isStartElement() && ss.name() == QLatin1String("t"))
            current += ss.readElementText();
        else if (ss.isEndElement() && ss.name() == QLatin1String("si"))
            strings << current;
    }
    // Id 0 is the built-in General format. Other built-in ids not declared in numFmt map to an
    // empty code.
    QMap<int, QString> formats = {{0, QStringLiteral("General")}};
    QXmlStreamReader st(zipEntry(path, "xl/styles.xml"));
    // Only xf inside cellXfs are cell styles; the xf entries under cellStyleXfs must not shift the
    // indexes.
    bool inXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        // This relies on numFmts coming before cellXfs in styles.xml, so each id is known before
        // an xf looks it up.
        if (st.isStartElement() && st.name() == QLatin1String("numFmt"))
            formats[st.attributes().value(QLatin1String("numFmtId")).toInt()] =
                st.attributes().value(QLatin1String("formatCode")).toString();
        if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
            inXfs = true;
        if (st.isEndElement() && st.name() == QLatin1String("cellXfs"))
            inXfs = false;
        if (inXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
            sheet.numFmtOfStyle << formats.value(st.attributes().value(QLatin1String("numFmtId")).toInt());
    }
    QXmlStreamReader x(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref;
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        // Each <c> starts a fresh cell, so no value carries over from the previous cell.
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            cell = Cell{x.attributes().value(QLatin1String("t")).toString(),
                        x.attributes().value(QLatin1String("s")).toInt(),
                        {}};
        } else if (x.isStartElement() && x.name() == QLatin1String("t")) {
            cell.value = x.readElementText(); // an inline string
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            cell.value = x.readElementText();
            // For type "s" the <v> value is an index into the shared-string list, which is
            // replaced by its text.
            if (cell.type == QLatin1String("s"))
                cell.value = strings.value(cell.value.toInt());
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            // A cell is stored at its end tag, including a cell with no value, which keeps an
            // empty value.
            sheet.cells[ref] = cell;
        }
    }
    return sheet;
}

// Members are built in declaration order and destroyed in reverse, so the rows model outlives the
// grid that shows it.
struct ExportTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<GridRowsModel> rows = test::partsRows();
    DataGrid grid;
    test::FakePrompt prompt;

    void SetUp() override
    {
        grid.setModel(rows.get());
        grid.setPrompt(&prompt);
        grid.setColumnCaption(QStringLiteral("Part"), QStringLiteral("Наименование"));
        grid.setColumnCaption(QStringLiteral("dDate"), QStringLiteral("Дата"));
        grid.setExportName(QStringLiteral("nomenklatura"), QStringLiteral("Експорт на номенклатура части"));
    }
};

} // namespace

TEST_F(ExportTest, WritesCaptionsNumbersAndDatesAsTheSpreadsheetTypes)
{
    grid.setColumnVisible(QStringLiteral("Marka"), false);
    grid.setGroupColumns({QStringLiteral("Type")});
    // The six data rows must appear even though every group is collapsed.
    grid.fullCollapse(); // collapsed groups are exported all the same
    const QString path = dir.filePath(QStringLiteral("nomenklatura.xlsx"));
    ASSERT_TRUE(grid.exportTo(path));
    EXPECT_TRUE(prompt.records().isEmpty());
    // A successful export reports nothing and shows no wait message.
    EXPECT_FALSE(prompt.waitShown());

    const Sheet s = readSheet(path);
    // id, Type, Part, amnt, price, dDate, notes: Marka is hidden.
    EXPECT_EQ(s.text(QStringLiteral("A1")), QStringLiteral("id"));
    EXPECT_EQ(s.text(QStringLiteral("C1")), QStringLiteral("Наименование"));
    EXPECT_EQ(s.text(QStringLiteral("F1")), QStringLiteral("Дата"));
    EXPECT_EQ(s.text(QStringLiteral("G1")), QStringLiteral("notes"));
    EXPECT_FALSE(s.cells.contains(QStringLiteral("H1")));

    // Batteries first (ids 2, 4, 6), then the displays (1, 3, 5); no group rows in between.
    QStringList ids;
    // Rows 2 to 7 hold the six parts. Row 8 must be empty, which shows no extra or group rows were
    // written.
    for (int r = 2; r <= 8; ++r)
        ids << s.text(QStringLiteral("A%1").arg(r));
    EXPECT_EQ(ids, (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"),
                                QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"), QString()}));
    const Cell price = s.cells.value(QStringLiteral("E2"));
    EXPECT_TRUE(price.type.isEmpty()) << "a number, not text";
    EXPECT_DOUBLE_EQ(price.value.toDouble(), 4.25);
    const Cell date = s.cells.value(QStringLiteral("F2"));
    EXPECT_TRUE(date.type.isEmpty());
    // Dates are day numbers counted from 1899-12-30. For 2026-01-15 that is 46037.
    EXPECT_EQ(date.value.toInt(), QDate(1899, 12, 30).daysTo(QDate(2026, 1, 15)));
    // The date shows as a date only through its style's number format.
    EXPECT_EQ(s.numFmtOfStyle.value(date.style), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(s.cells.value(QStringLiteral("C2")).type, QStringLiteral("inlineStr"));
    // An empty date stays an empty cell; text is kept exactly.
    EXPECT_FALSE(s.cells.contains(QStringLiteral("F7")));
    EXPECT_EQ(s.text(QStringLiteral("G7")), QStringLiteral("O'Brien \"B\" 50%"));
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedInBulgarian)
{
    const QString path = dir.filePath(QStringLiteral("missing/nomenklatura.xlsx"));
    EXPECT_FALSE(grid.exportTo(path));
    ASSERT_EQ(prompt.records().size(), 1);
    EXPECT_EQ(prompt.records()[0].caption, QStringLiteral("Грешка"));
    EXPECT_TRUE(
        prompt.records()[0].text.startsWith(QStringLiteral("Файлът не може да бъде записан: ") + path));
    EXPECT_FALSE(prompt.waitShown());

    // A folder in the way: nothing is replaced, nothing left behind.
    const QString folder = dir.filePath(QStringLiteral("taken.xlsx"));
    // A directory already holds the target name, so the export has to fail without removing it.
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(grid.exportTo(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Counts files only, hidden ones included, so a temporary file left behind by either failed
    // export would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A clerk who may not see a column does not see it after a layout stored by
// one who may: not in the grid, its chooser, its printout or its export; and
// his own saved layout leaves that column as it was stored.
TEST_F(ExportTest, AForbiddenColumnStaysOutWhateverLayoutWasSaved)
{
    QSettings settings(dir.filePath(QStringLiteral("Morlenta.ini")), QSettings::IniFormat);
    grid.setColumnCaption(QStringLiteral("price"), QStringLiteral("Доставна цена"));
    grid.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
    grid.moveColumn(QStringLiteral("price"), 0);
    grid.setColumnWidth(QStringLiteral("price"), 123);
    grid.setGroupColumns({QStringLiteral("price")});
    grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
    // Stores the layout of a user who may see price: price first, width 123, grouped and sorted by
    // it.
    grid.saveLayout();

    // Forbidden before the rows come (as a window does) or after the layout was restored.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "forbidden before the rows" : "forbidden after the layout");
        auto clerkRows = test::partsRows();
        DataGrid clerk;
        clerk.resize(900, 500);
        clerk.setPrompt(&prompt);
        if (before)
            clerk.setForbiddenColumns({QStringLiteral("Price")});
        clerk.setModel(clerkRows.get());
        clerk.setColumnCaption(QStringLiteral("price"), QStringLiteral("Доставна цена"));
        clerk.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
        if (!before)
            clerk.setForbiddenColumns({QStringLiteral("price")});
        clerk.setColumnVisible(QStringLiteral("price"), true); // a window's own "show" is refused too
        EXPECT_FALSE(clerk.isColumnVisible(QStringLiteral("price")));
        EXPECT_FALSE(clerk.visibleColumns().contains(QStringLiteral("price")));
        // Eight columns minus price leaves seven; Marka is visible in this grid.
        EXPECT_EQ(clerk.visibleColumns().size(), 7);
        EXPECT_TRUE(clerk.groupColumns().isEmpty());
        // The stored descending sort on price is not applied either.
        EXPECT_NE(clerk.gridModel()->sortColumn(), clerk.gridModel()->columnIndex(QStringLiteral("price")));
        clerk.setGroupColumns({QStringLiteral("price")});
        EXPECT_TRUE(clerk.groupColumns().isEmpty());

        clerk.show();
        clerk.showColumnChooser(true);
        auto *list = clerk.findChild<QListWidget *>(QStringLiteral("lstColumns"));
        ASSERT_NE(list, nullptr);
        // The chooser offers the same seven columns and not the forbidden caption.
        EXPECT_EQ(list->count(), 7);
        EXPECT_TRUE(list->findItems(QStringLiteral("Доставна цена"), Qt::MatchExactly).isEmpty());
        clerk.showColumnChooser(false);

        for (const GridTableColumn &c : clerk.shownTable().columns)
            EXPECT_NE(c.caption, QStringLiteral("Доставна цена"));
        const QString pdf = dir.filePath(QStringLiteral("clerk.pdf"));
        ASSERT_TRUE(clerk.writePdf(pdf));
        const QString printed = test::pdfPages(pdf).join(QLatin1Char('\n'));
        // The part name proves rows were printed, so the missing price values below are
        // meaningful.
        EXPECT_TRUE(printed.contains(QStringLiteral("LCD 6230")));
        for (const char *price : {"Доставна цена", "15.75", "4.25", "10.5"})
            EXPECT_FALSE(printed.contains(QString::fromUtf8(price))) << price;

        const QString path = dir.filePath(QStringLiteral("clerk.xlsx"));
        ASSERT_TRUE(clerk.exportTo(path));
        const Sheet sheet = readSheet(path);
        EXPECT_FALSE(sheet.cells.isEmpty());
        for (const Cell &c : sheet.cells) {
            EXPECT_NE(c.value, QStringLiteral("Доставна цена"));
            EXPECT_NE(c.value, QStringLiteral("15.75"));
        }

        // The clerk's own layout keeps the column as the one who may see it left it.
        clerk.saveLayout();
        auto adminRows = test::partsRows();
        DataGrid admin;
        admin.setModel(adminRows.get());
        admin.setLayoutKey(QStringLiteral("Nomenklatura"), &settings);
        EXPECT_TRUE(admin.isColumnVisible(QStringLiteral("price")));
        EXPECT_EQ(admin.visibleColumns().value(0), QStringLiteral("price"));
        EXPECT_EQ(admin.columnWidth(QStringLiteral("price")), 123);
    }
    EXPECT_TRUE(prompt.records().isEmpty());
}

TEST(ExportWriter, AnExportStoppedBeforeTheEndLeavesNoFileAndAnOldOneAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("spr.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // One visible column 80 wide.
    const QList<GridTableColumn> columns = {GridTableColumn{QStringLiteral("№"), 80, true}};
    {
        XlsxWriter writer(path, columns, QStringLiteral("Лист"));
        ASSERT_TRUE(writer.ok());
        // The writer is destroyed without finish(). Many rows make sure content was written before
        // it was abandoned.
        for (int i = 0; i < 5000; ++i)
            writer.addRow({i}, {QString::number(i)});
    } // cancelled: never finished
    // Only the old file remains: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("spr.xlsx")});
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();

    XlsxWriter writer(path, columns, QStringLiteral("Лист"));
    for (int i = 1; i <= 3; ++i)
        writer.addRow({i * 10}, {});
    QString error;
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
    const Sheet s = readSheet(path);
    EXPECT_EQ(s.text(QStringLiteral("A1")), QStringLiteral("№"));
    EXPECT_EQ(s.text(QStringLiteral("A4")), QStringLiteral("30"));
}

namespace {

class LongListExport : public test::DbTest {};

} // namespace

// A list left in the engine is written as the same list held in memory:
// sorted across its pages, each value as the spreadsheet's own type.
TEST_P(LongListExport, WritesTheRowsInTheOrderShownWithTheirTypes)
{
    // 650 rows, with a null kind on every seventh id and a typed null date on every eleventh, so
    // both nulls appear across several pages.
    db().execute(QStringLiteral("create table longx (id integer primary key, kind varchar(30), amnt integer, "
                                "price double precision, taken date)"));
    {
        data::Transaction tx(db());
        for (int id = 1; id <= 650; ++id)
            db().execute(
                QStringLiteral("insert into longx (id, kind, amnt, price, taken) values (?, ?, ?, ?, ?)"),
                {id, id % 7 ? QVariant(QStringLiteral("Дисплей %1").arg(id % 13)) : QVariant(), id % 5,
                 double(id % 37) + 0.25,
                 id % 11 ? QVariant(QDate(2026, 1, 1).addDays(id % 90))
                         : QVariant(QMetaType(QMetaType::QDate))});
        tx.commit();
    }
    QTemporaryDir dir;
    QList<Sheet> sheets;
    for (bool inEngine : {true, false}) {
        DataGrid grid;
        test::FakePrompt prompt;
        grid.setPrompt(&prompt);
        grid.setKeyColumn(QStringLiteral("id"));
        // A nonzero value asks for engine paging, and longList() below confirms which mode was
        // taken; 0 keeps the rows in memory.
        grid.setLongList(inEngine ? 100 : 0);
        grid.setQuery(db(), QStringLiteral("select * from longx order by id"));
        ASSERT_EQ(grid.longList(), inEngine);
        grid.sortBy(QStringLiteral("price"), Qt::DescendingOrder);
        const QString path =
            dir.filePath(inEngine ? QStringLiteral("engine.xlsx") : QStringLiteral("memory.xlsx"));
        ASSERT_TRUE(grid.exportTo(path));
        sheets << readSheet(path);
    }
    const Sheet &engine = sheets[0];
    // Both exports must match cell for cell in type, style and value.
    ASSERT_EQ(engine.cells.size(), sheets[1].cells.size());
    for (auto it = engine.cells.cbegin(); it != engine.cells.cend(); ++it) {
        const Cell other = sheets[1].cells.value(it.key());
        EXPECT_TRUE(it->type == other.type && it->style == other.style && it->value == other.value)
            << it.key().toStdString();
    }
    // Highest price first, the key breaking ties: 36.25 are ids 36, 73, ...
    EXPECT_EQ(engine.text(QStringLiteral("A2")), QStringLiteral("36"));
    EXPECT_EQ(engine.text(QStringLiteral("A3")), QStringLiteral("73"));
    EXPECT_EQ(engine.text(QStringLiteral("A651")), QStringLiteral("629"));
    // 650 rows plus the header fill A1 through A651.
    EXPECT_FALSE(engine.cells.contains(QStringLiteral("A652")));
    const Cell price = engine.cells.value(QStringLiteral("D2"));
    EXPECT_TRUE(price.type.isEmpty()) << "a number, not text";
    EXPECT_EQ(price.value, QStringLiteral("36.25"));
    EXPECT_EQ(engine.cells.value(QStringLiteral("B2")).type, QStringLiteral("inlineStr"));
    // Id 36: 36%7 is non-zero, so the kind is present, and 36%13 = 10 gives "Дисплей 10".
    EXPECT_EQ(engine.text(QStringLiteral("B2")), QStringLiteral("Дисплей 10"));
    const Cell taken = engine.cells.value(QStringLiteral("E2"));
    EXPECT_EQ(engine.numFmtOfStyle.value(taken.style), QStringLiteral("dd.mm.yyyy"));
    // 36%90 = 36 days after 2026-01-01 is 2026-02-06, serial 46059.
    EXPECT_EQ(taken.value.toInt(), QDate(1899, 12, 30).daysTo(QDate(2026, 1, 1).addDays(36)));
}

MORLENTA_ON_BOTH_ENGINES(LongListExport);

TEST(ExportNames, TheProposedNameKeepsTheStemInTheDocumentsFolder)
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(proposedExportPath(QStringLiteral("spr_porychki")),
              docs + QStringLiteral("/spr_porychki.xlsx"));
    // The suffix is added only when missing, and an upper-case ".XLSX" already counts.
    EXPECT_EQ(withSpreadsheetSuffix(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a.xlsx"));
    EXPECT_EQ(withSpreadsheetSuffix(QStringLiteral("/tmp/a.XLSX")), QStringLiteral("/tmp/a.XLSX"));
}
