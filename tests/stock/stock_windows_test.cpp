/*
 * Exercises the stock windows through their widgets on a real database. It covers the parts
 * catalogue with its edit and search panels and scanned barcodes, and cost columns hidden by
 * rights. It also covers the types, articles-and-brands and serial-number windows, and opening the
 * catalogue from the main window. Each test starts from the same two articles of one type and
 * brand: lcd with two in stock and glass with none, so an in-stock listing shows one row and the
 * full list two. Windows are opened shown and active so that focus assertions hold. The fake
 * prompt records every message and answers the questions queued with expectQuestion.
 */
#include "common/local_settings.h"
#include "common/rights.h"
#include "common/session.h"
#include "platform/data_grid.h"
#include "shell/commands.h"
#include "shell/tsr_main.h"
#include "stock/serial_stock.h"
#include "stock/tfrm_arts_marks.h"
#include "stock/tfrm_nal_sn.h"
#include "stock/tsr_dost_parts.h"
#include "stock/tsr_parts.h"
#include "stock/tsr_type.h"

#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "support/modal.h"
#include "tests/platform/pdf_text.h"
#include "tests/stock/stock_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace morlenta;
using namespace morlenta::stock;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

namespace {

// The question asked for a scanned code not found in the catalogue; tests queue their answers to
// it.
const QString kNotFound = QStringLiteral("Този баркод не е намерен");

class StockWindowsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
        session.rights = administratorRights();
        session.printFooter = QStringLiteral("Сервиз Дравик, тел. 0888 000 000");
        display = test::addType(db(), QStringLiteral("Дисплей"));
        nokia = test::addBrand(db(), QStringLiteral("Нокия"));
        // lcd has a stock of 2 and glass 0, which the in-stock search relies on.
        lcd = test::addPart(db(), QStringLiteral("LCD 3310"), display, nokia, QStringLiteral("4006381333931"),
                            2);
        glass = test::addPart(db(), QStringLiteral("Стъкло 6300"), display, nokia,
                              QStringLiteral("590000000001"), 0);
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Shown and active, so that the focus can be checked.
    static void open(QWidget &w)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Counts catalogue rows to prove that a save added one or a cancel added none.
    int parts() { return test::count(db(), QStringLiteral("select count(*) from parts")); }

    FakePrompt prompt;
    Session session;
    qint64 display = 0, nokia = 0, lcd = 0, glass = 0;
};

} // namespace

TEST_P(StockWindowsTest, CatalogueAddsAnArticleThroughTheEditPanel)
{
    // No scanner is attached to this window.
    TsrParts w(session, nullptr);
    open(w);
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(w.fullList());
    EXPECT_EQ(w.grid->rowCount(), 2);
    // The type id column is hidden, while the brand name is shown.
    EXPECT_FALSE(w.grid->isColumnVisible(QStringLiteral("TypeID")));
    EXPECT_TRUE(w.grid->isColumnVisible(QStringLiteral("Marka")));

    // btnIns opens the edit panel, disables the grid and the exit action, and puts focus on the
    // name.
    click(w.btnIns);
    ASSERT_TRUE(w.editing());
    EXPECT_FALSE(w.grid->isEnabled());
    EXPECT_FALSE(w.mnExit->isEnabled());
    EXPECT_TRUE(w.dbPart->hasFocus());
    w.close();
    EXPECT_TRUE(w.isVisible()) << "not while the edit panel is shown";

    // Typed keys pass through per-field filters. For the part number a, b and x are dropped,
    // leaving -12Y; the barcode loses the lower-case letters, the space and the semicolon, leaving
    // 5901-Z.
    QTest::keyClicks(w.dbPart, QStringLiteral("  LCD 3310 "));
    QTest::keyClicks(w.ePartNo, QStringLiteral("ab-12xY"));
    QTest::keyClicks(w.dbBarcode, QStringLiteral("59a0b1-Z ;"));
    EXPECT_EQ(w.ePartNo->text(), QStringLiteral("-12Y")) << "lower case and other characters are swallowed";
    EXPECT_EQ(w.dbBarcode->text(), QStringLiteral("5901-Z"));
    w.ePartNo->setText(QStringLiteral("old-1")); // as an older file may hold it: still editable
    // The filter acts on keys only. Backspace removes the 1, and of x2 only the 2 is accepted,
    // giving old-2.
    QTest::keyClick(w.ePartNo, Qt::Key_Backspace);
    QTest::keyClicks(w.ePartNo, QStringLiteral("x2"));
    EXPECT_EQ(w.ePartNo->text(), QStringLiteral("old-2"));
    w.ePartNo->setText(QStringLiteral("-12Y"));
    // Saving without a type is refused with focus on the type combo, and the name is already
    // trimmed in its field.
    click(w.btnRec);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Моля въведете тип за частта!"));
    EXPECT_TRUE(w.LookType->hasFocus());
    EXPECT_EQ(w.dbPart->text(), QStringLiteral("LCD 3310"));
    w.LookType->setCurrentIndex(w.LookType->findText(QStringLiteral("Дисплей")));
    w.lookMarka->setCurrentIndex(w.lookMarka->findText(QStringLiteral("Нокия")));
    // The same name, type and brand as lcd make a duplicate. The message names brand, type and
    // name, focus returns to the name and the panel stays open.
    click(w.btnRec);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Нокия Дисплей LCD 3310 вече е въведен!"));
    EXPECT_TRUE(w.dbPart->hasFocus());
    EXPECT_TRUE(w.editing()) << "a refused save leaves the panel";

    // A new brand from the panel: the brands window opens with a new entry and comes back with it chosen.
    QTimer::singleShot(0, [&] {
        auto *m = w.findChild<TsrType *>(QStringLiteral("TsrPartMarka"));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->entryOpen());
        m->dbType->setText(QStringLiteral("Samsung"));
        click(m->btnRec);
        m->close();
    });
    // The click runs the brands window in its own loop. The zero timer set above fires inside it,
    // enters Samsung and closes the window, and the click returns only after that, with the new
    // brand chosen.
    click(w.btnAddMarka);
    EXPECT_EQ(w.lookMarka->currentText(), QStringLiteral("Samsung"));
    open(w); // active again after the brands window
    // The description is capped at 200 characters: 250 are set and 200 kept.
    w.moreInfo->setPlainText(QString(250, QLatin1Char('x')));
    EXPECT_EQ(w.moreInfo->toPlainText().size(), 200);
    // The save adds a third article and reloads the list with the same column layout. The new row
    // becomes current and btnIns takes the focus.
    click(w.btnRec);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(parts(), 3);
    EXPECT_EQ(w.grid->rowCount(), 3);
    EXPECT_FALSE(w.grid->isColumnVisible(QStringLiteral("TypeID"))) << "the list is loaded again as it was";
    EXPECT_EQ(w.grid->currentValue(QStringLiteral("Marka")).toString(), QStringLiteral("Samsung"));
    EXPECT_EQ(w.grid->currentValue(QStringLiteral("barcode")).toString(), QStringLiteral("5901-Z"));
    EXPECT_TRUE(w.btnIns->hasFocus());

    // Editing the current row keeps it one article; Escape leaves the panel first.
    const qint64 id = w.currentId();
    // btnEdit fills the panel from the current row. Escape then closes the panel but not the
    // window.
    click(w.btnEdit);
    EXPECT_EQ(w.dbPart->text(), QStringLiteral("LCD 3310"));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(w.isVisible());
    click(w.btnEdit);
    w.ePartNo->setText(QStringLiteral("N-1"));
    // Saving an edit updates the same id instead of inserting, so the count stays 3.
    click(w.btnRec);
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(db().scalar(QStringLiteral("select PartNo from parts where id = ?"), {id}).toString(),
              QStringLiteral("N-1"));
    EXPECT_EQ(parts(), 3);
}

TEST_P(StockWindowsTest, CatalogueSearchPanel)
{
    TsrParts w(session, nullptr);
    open(w);
    // The search panel disables the grid and the insert button while it is open.
    w.mnSearch->trigger();
    ASSERT_TRUE(w.pSearch->isVisible());
    EXPECT_FALSE(w.grid->isEnabled());
    EXPECT_FALSE(w.btnIns->isEnabled());
    EXPECT_TRUE(w.searchStr->hasFocus());

    // An empty text: the articles in stock only.
    click(w.btnSpr);
    EXPECT_FALSE(w.pSearch->isVisible());
    EXPECT_TRUE(w.fullList());
    // Only lcd has stock, so one row is listed.
    EXPECT_EQ(w.grid->rowCount(), 1);

    w.mnSearch->trigger();
    w.chk1->setChecked(false);
    w.searchStr->setText(QStringLiteral("*стъкло*"));
    // With no column ticked the search does not run: focus goes to chk1 and the panel stays open.
    click(w.btnSpr);
    EXPECT_TRUE(w.chk1->hasFocus()) << "no column ticked";
    EXPECT_TRUE(w.pSearch->isVisible());
    w.chk1->setChecked(true);
    // The lower-case pattern with * wildcards finds "Стъкло 6300", so matching ignores case. A
    // narrowed list no longer counts as the full list.
    click(w.btnSpr);
    EXPECT_FALSE(w.fullList());
    ASSERT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(w.currentId(), glass);
    EXPECT_TRUE(w.grid->isEnabled());

    // Nothing found: the panel comes back for another try.
    w.mnSearch->trigger();
    // A text with a quote and a percent sign finds nothing, and the window keeps working.
    QTest::keyClicks(w.searchStr, QStringLiteral("O'Brien 100%"));
    QTest::keyClick(w.searchStr, Qt::Key_Return);
    EXPECT_TRUE(w.pSearch->isVisible());
    EXPECT_EQ(w.grid->rowCount(), 0);
    // BitBtn1 closes the panel and enables the buttons again.
    click(w.BitBtn1);
    EXPECT_FALSE(w.pSearch->isVisible());
    EXPECT_TRUE(w.btnIns->isEnabled());
}

TEST_P(StockWindowsTest, ScannedCodesInTheCatalogue)
{
    TsrParts w(session, nullptr);
    open(w);
    // In the list: that row becomes current, case-sensitively.
    w.barcodeScanned(QStringLiteral("590000000001"));
    EXPECT_EQ(w.currentId(), glass);
    EXPECT_TRUE(prompt.records().isEmpty());

    // Unknown in the whole list: the question; No leaves everything as it was.
    prompt.expectQuestion(kNotFound, PromptAnswer::No);
    // Answered No: no edit panel opens.
    w.barcodeScanned(QStringLiteral("123'; drop"));
    EXPECT_FALSE(w.editing());
    prompt.expectQuestion(kNotFound, PromptAnswer::Yes);
    // Answered Yes: a new article is started with the code in barcode and an empty name.
    w.barcodeScanned(QStringLiteral("2000000000015"));
    ASSERT_TRUE(w.editing());
    EXPECT_EQ(w.dbBarcode->text(), QStringLiteral("2000000000015"));
    EXPECT_TRUE(w.dbPart->text().isEmpty());
    // While the panel is shown a code goes into the barcode field.
    w.barcodeScanned(QStringLiteral("2000000000022"));
    EXPECT_EQ(w.dbBarcode->text(), QStringLiteral("2000000000022"));
    // Cancel discards it, and the catalogue still has 2 articles.
    click(w.btnCancel);
    EXPECT_EQ(parts(), 2);

    // A narrowed list looks the code up in the database and shows that article alone.
    w.mnSearch->trigger();
    QTest::keyClicks(w.searchStr, QStringLiteral("LCD*"));
    // LCD* narrows the list to lcd alone.
    click(w.btnSpr);
    ASSERT_EQ(w.grid->rowCount(), 1);
    // glass lies outside the narrowed list, so it is looked up and replaces the list as its only
    // row.
    w.barcodeScanned(QStringLiteral("590000000001"));
    ASSERT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(w.currentId(), glass);
    EXPECT_FALSE(w.fullList());
    prompt.expectQuestion(kNotFound, PromptAnswer::No);
    // An unknown code answered No leaves glass current. Three questions are on record: the two
    // earlier unknown codes and this one.
    w.barcodeScanned(QStringLiteral("590000000002"));
    EXPECT_EQ(w.currentId(), glass);
    EXPECT_EQ(prompt.records().size(), 3);
}

TEST_P(StockWindowsTest, CatalogueHidesTheCostWithoutTheRightAndPrintsItsTitle)
{
    // Rights start from preset 2 with the InvoiceRegister entry set to '2' (rights are indexed
    // from 1, hence -1). With these, the purchase price is hidden and the sale price stays.
    session.rights = rightsPreset(2);
    session.rights[Right::InvoiceRegister - 1] = QLatin1Char('2');
    TsrParts w(session, nullptr);
    open(w);
    EXPECT_FALSE(w.grid->isColumnVisible(QStringLiteral("inPrice")));
    EXPECT_TRUE(w.grid->isColumnVisible(QStringLiteral("salePrice")));
    const QString pdf = tempPath(QStringLiteral("parts.pdf"));
    // The PDF carries the catalogue title, the rows and the session footer.
    ASSERT_TRUE(w.grid->writePdf(pdf));
    const QString text = test::pdfPages(pdf).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Номенклатура на резервни части")));
    EXPECT_TRUE(text.contains(QStringLiteral("Стъкло 6300")));
    EXPECT_TRUE(text.contains(session.printFooter));
}

// The administrator shows the purchase price and saves the layout on this
// computer; a clerk without the right to see it then opens the same window.
TEST_P(StockWindowsTest, ALayoutSavedByTheAdministratorDoesNotShowTheCostToAClerk)
{
    // Every article gets the purchase price 17.35, a value the clerk's output must not contain.
    db().exec(QStringLiteral(
        "update parts set inPrice = 17.35, ipVal = 1, outPrice = 35, salePrice = 40, opVal = 1"));
    // Each entry pairs a factory that returns a window ready to use with an accessor for the grid
    // holding the catalogue columns.
    struct Window {
        const char *name;
        std::function<std::unique_ptr<QDialog>(Session &)> open; // ready to use
        std::function<DataGrid *(QDialog *)> grid;
    };
    const auto dostGrid = [](QDialog *w) { return static_cast<TsrDostParts *>(w)->dxDBGrid1; };
    const Window windows[] = {
        {"catalogue", [](Session &s) { return std::make_unique<TsrParts>(s, nullptr); },
         [](QDialog *w) { return static_cast<TsrParts *>(w)->grid; }},
        {"stock view",
         [](Session &s) { return std::make_unique<TsrDostParts>(s, nullptr, DostMode::StockView); },
         dostGrid},
        {"delivery",
         [](Session &s) {
             // The delivery window is shown and its tbNom clicked before its catalogue grid is in
             // use.
             auto w = std::make_unique<TsrDostParts>(s, nullptr, DostMode::Delivery, 1,
                                                     QStringLiteral("Мобиленд"), QDate::currentDate());
             w->show();
             click(w->tbNom); // the catalogue beside the lines
             return w;
         },
         dostGrid},
    };
    // Triggers mnColumns and reads the captions of the lstColumns list when one exists; otherwise
    // the list is empty.
    const auto chooserCaptions = [](DataGrid *grid) {
        grid->action(QStringLiteral("mnColumns"))->trigger();
        QStringList out;
        if (auto *list = grid->findChild<QListWidget *>(QStringLiteral("lstColumns")))
            for (int i = 0; i < list->count(); ++i)
                out << list->item(i)->text();
        return out;
    };
    for (const Window &window : windows) {
        SCOPED_TRACE(window.name);
        // The administrator pass runs in its own scope, so the clerk's window is built only after
        // the administrator's window is gone.
        session.rights = administratorRights();
        {
            const auto w = window.open(session);
            w->show();
            DataGrid *grid = window.grid(w.get());
            ASSERT_TRUE(chooserCaptions(grid).contains(QStringLiteral("Доставна цена")));
            auto *list = grid->findChild<QListWidget *>(QStringLiteral("lstColumns"));
            // Ticking the purchase price and triggering mnColumns again makes inPrice visible;
            // mnSaveGrid then stores that layout.
            for (QListWidgetItem *item : list->findItems(QStringLiteral("Доставна цена"), Qt::MatchExactly))
                item->setCheckState(Qt::Checked);
            grid->action(QStringLiteral("mnColumns"))->trigger();
            ASSERT_TRUE(grid->isColumnVisible(QStringLiteral("inPrice")));
            grid->action(QStringLiteral("mnSaveGrid"))->trigger();
        }
        // Only this right changes from the administrator's set, and it alone hides the purchase
        // price.
        session.rights[Right::InvoiceRegister - 1] = QLatin1Char('2');
        const auto w = window.open(session);
        w->show();
        DataGrid *grid = window.grid(w.get());
        ASSERT_FALSE(grid->isEmpty());
        // Despite the saved layout, inPrice and ipVal stay hidden and the chooser no longer offers
        // the caption. Neither the PDF nor the flat table carries the column or the 17.35 value.
        EXPECT_FALSE(grid->isColumnVisible(QStringLiteral("inPrice")));
        EXPECT_FALSE(grid->isColumnVisible(QStringLiteral("ipVal")));
        EXPECT_FALSE(chooserCaptions(grid).contains(QStringLiteral("Доставна цена")));
        const QString pdf = tempPath(QStringLiteral("clerk.pdf"));
        ASSERT_TRUE(grid->writePdf(pdf));
        const QString printed = test::pdfPages(pdf).join(QString());
        EXPECT_TRUE(printed.contains(QStringLiteral("LCD 3310")));
        EXPECT_FALSE(printed.contains(QStringLiteral("17.35")));
        EXPECT_FALSE(printed.contains(QStringLiteral("Доставна цена")));
        for (const GridTableColumn &c : grid->flatTable().columns)
            EXPECT_NE(c.caption, QStringLiteral("Доставна цена"));
        for (const GridTableLine &line : grid->flatTable().lines)
            EXPECT_FALSE(line.values.contains(QVariant(17.35)));
    }
}

TEST_P(StockWindowsTest, TypesWindowStartsAnEntryAndRefusesADuplicate)
{
    // The types window opens with an entry already started, focus in the name and insert disabled.
    TsrType w(session, NameListKind::PartTypes);
    open(w);
    ASSERT_TRUE(w.entryOpen());
    EXPECT_TRUE(w.dbType->hasFocus());
    EXPECT_FALSE(w.btnIns->isEnabled());
    // Cancel closes the entry, leaving the one type from SetUp listed.
    click(w.btnCancel);
    EXPECT_FALSE(w.entryOpen());
    EXPECT_EQ(w.grid->rowCount(), 1);
    EXPECT_TRUE(w.btnEdit->isEnabled());

    click(w.btnIns);
    // A blank name is refused without a message.
    w.dbType->setText(QStringLiteral("  "));
    click(w.btnRec);
    EXPECT_TRUE(w.entryOpen());
    EXPECT_TRUE(prompt.records().isEmpty());
    // The trimmed name matches the existing type ignoring case, so it is a duplicate. The trimmed
    // text is left selected for retyping, and the window refuses to close.
    w.dbType->setText(QStringLiteral(" дисплей "));
    click(w.btnRec);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Такъв вид вече е въведен!"));
    EXPECT_TRUE(w.entryOpen());
    EXPECT_EQ(w.dbType->selectedText(), QStringLiteral("дисплей"));
    w.close();
    EXPECT_TRUE(w.isVisible());
    w.dbType->setText(QStringLiteral("Батерия"));
    // A new name is saved as a second row. The row becomes current with id hidden, and btnIns
    // takes the focus.
    click(w.btnRec);
    EXPECT_FALSE(w.entryOpen());
    EXPECT_EQ(w.grid->rowCount(), 2);
    EXPECT_FALSE(w.grid->isColumnVisible(QStringLiteral("id")));
    EXPECT_EQ(w.grid->currentValue(QStringLiteral("Type")).toString(), QStringLiteral("Батерия"));
    EXPECT_TRUE(w.btnIns->hasFocus());
}

TEST_P(StockWindowsTest, TypesWindowFromTheKeyboardTellsADuplicateOnce)
{
    TsrType w(session, NameListKind::PartTypes);
    open(w);
    ASSERT_TRUE(w.entryOpen());
    ASSERT_EQ(w.focusWidget(), w.dbType);
    test::typeKeys(w.dbType, QStringLiteral(" дисплей "));
    // Return after a duplicate must raise the message exactly once, so the prompt holds a single
    // text.
    QTest::keyClick(w.dbType, Qt::Key_Return);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Такъв вид вече е въведен!")});
    ASSERT_TRUE(w.entryOpen());
    EXPECT_EQ(w.dbType->selectedText(), QStringLiteral("дисплей"));
    // Typed over the selection.
    test::typeKeys(w.dbType, QStringLiteral("Батерия"));
    QTest::keyClick(w.dbType, Qt::Key_Return);
    EXPECT_FALSE(w.entryOpen());
    EXPECT_EQ(prompt.records().size(), 1);
    // The type table now has two rows: the one from SetUp and the new one.
    EXPECT_EQ(test::count(db(), QStringLiteral("select count(*) from typeparts")), 2);
    EXPECT_EQ(w.grid->currentValue(QStringLiteral("Type")).toString(), QStringLiteral("Батерия"));
}

TEST_P(StockWindowsTest, ArticlesAndBrandsAreEditedInPlace)
{
    // One article already exists, so the window opens on row 0.
    db().insert(QStringLiteral("art"), {{QStringLiteral("Art"), QStringLiteral("Телефон")}});
    TfrmArtsMarks w(session);
    open(w);
    EXPECT_EQ(w.dtArt->currentRow(), 0);
    click(w.btnNewArt);
    ASSERT_EQ(w.dtArt->rowCount(), 2);
    // Setting the text of the appended row writes it trimmed, as the art rows read at the end
    // show.
    w.dtArt->item(1, 0)->setText(QStringLiteral(" Таблет "));
    // Editing the existing row renames it in place.
    w.dtArt->item(0, 0)->setText(QStringLiteral("Мобилен телефон"));
    click(w.btnNewMarka);
    w.dtMarka->item(0, 0)->setText(QStringLiteral("Nokia"));
    click(w.btnNewMarka);
    // NOKIA differs from Nokia only by case and is refused. The duplicate row is removed
    // afterwards, hence the retrying check.
    w.dtMarka->item(1, 0)->setText(QStringLiteral("NOKIA"));
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Такъв вид вече е въведен!"));
    QTRY_COMPARE(w.dtMarka->rowCount(), 1);
    // A pending edit is dropped when the window closes.
    click(w.btnNewArt);
    // The window is closed with a new row pending, and text set into that row afterwards is not
    // written.
    w.close();
    w.dtArt->item(w.dtArt->rowCount() - 1, 0)->setText(QStringLiteral("Не се записва"));
    QSqlQuery q = db().exec(QStringLiteral("select Art from art order by idArt"));
    QStringList arts;
    while (q.next())
        arts << q.value(0).toString();
    // Only the renamed and the added article remain, in id order, along with one brand.
    EXPECT_EQ(arts, (QStringList{QStringLiteral("Мобилен телефон"), QStringLiteral("Таблет")}));
    EXPECT_EQ(test::count(db(), QStringLiteral("select count(*) from marka")), 1);
}

TEST_P(StockWindowsTest, SerialNumbersWindowSearches)
{
    SerialStock sn(db());
    // Three serials of lcd, two of them with an IMEI- prefix.
    for (const char *s : {"IMEI-35693803", "IMEI-35693811", "SN-0001"})
        ASSERT_TRUE(sn.add(lcd, QString::fromLatin1(s)));
    TfrmNalSN w(session);
    open(w);
    EXPECT_TRUE(w.eSearch->hasFocus());
    EXPECT_EQ(w.grid->rowCount(), 3);
    // Rows are grouped by type, then part; the names are compared lower-cased.
    EXPECT_EQ(w.grid->groupColumns().join(QLatin1Char(',')).toLower(), QStringLiteral("type,part"));
    // The search text is trimmed and matched ignoring case, so imei finds the two IMEI- serials.
    QTest::keyClicks(w.eSearch, QStringLiteral("  imei "));
    QTest::keyClick(w.eSearch, Qt::Key_Return);
    EXPECT_EQ(w.eSearch->text(), QStringLiteral("imei"));
    EXPECT_EQ(w.grid->rowCount(), 2);
    // Open groups show the rows themselves.
    int shownRows = 0;
    // shownTable mixes group lines with row lines. Counting only Row lines shows both matches are
    // visible, so the groups are open.
    for (const GridTableLine &line : w.grid->shownTable().lines)
        shownRows += line.kind == GridTableLine::Row ? 1 : 0;
    EXPECT_EQ(shownRows, 2);
    w.eSearch->setText(QStringLiteral("SN"));
    // A two-character text does not filter: all 3 serials are listed, though only SN-0001 contains
    // SN.
    click(w.Button1);
    EXPECT_EQ(w.grid->rowCount(), 3) << "two characters list everything";
}

TEST_P(StockWindowsTest, MainWindowOpensTheStockWindows)
{
    session.clerkName = QStringLiteral("Мария");
    shell::TsrMain main(session, 3.8);
    // The stock actions exist under these object names.
    for (const char *object : {"bNom", "TBItem7", "TBItem19"})
        EXPECT_NE(main.findChild<QAction *>(QLatin1String(object)), nullptr) << object;
    int opened = 0;
    // The command opens the catalogue in its own loop, so the zero timer finds it, checks that it
    // loaded both articles and closes it.
    QTimer::singleShot(0, [&] {
        if (auto *w = main.findChild<TsrParts *>(QStringLiteral("TsrParts"))) {
            ++opened;
            EXPECT_EQ(w->grid->rowCount(), 2);
            w->close();
        }
    });
    // run returns true once the window has been shown. The wait message is shown during loading
    // and hidden again afterwards.
    EXPECT_TRUE(main.commands().run(QStringLiteral("btPartsClick")));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prompt.waits().value(0), QStringLiteral("Зареждане на номенклатурата, моля изчакайте ..."));
    EXPECT_FALSE(prompt.waitShown());
    // With saleVisible set, the same command returns false.
    session.saleVisible = true;
    EXPECT_FALSE(main.commands().run(QStringLiteral("btPartsClick")));
}

// Instantiates the parameterized cases of this suite for every parameter the macro supplies.
MORLENTA_ON_BOTH_ENGINES(StockWindowsTest);
