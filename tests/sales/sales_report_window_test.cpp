/*
 * Drives the sales report window the way a clerk would, through the main window's command. The
 * fixture's sell helper seeds sprSales rows; the tests then run the report with and without
 * filters, take sales back through TfrmBackSale, and check the till, the firm's account, stock and
 * serials afterwards. Each window is handled by an onDialog callback, registered before the
 * command or click that opens it. Further cases check the УНП column, a printed PDF that must keep
 * every figure whole, and totals on either side of the euro changeover.
 */
#include "sales/tsr_spr_sales.h"

#include "common/money.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "platform/data_grid.h"
#include "platform/pdf_text.h"
#include "sales/sale_return.h"
#include "sales/tfrm_back_sale.h"
#include "shell/tsr_main.h"
#include "stock/serial_stock.h"
#include "stock/stock_fixture.h"
#include "support/modal.h"
#include "support/preview_pdf.h"
#include "support/session_fixture.h"
#include "support/shown_column.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::addBrand;
using morlenta::test::addPart;
using morlenta::test::addType;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;
using morlenta::test::typeInto;

namespace {

// Adds to the session fixture a way to seed sales directly in the database, so each test starts
// from known rows without going through the sale windows.
class SalesReportWindow : public SessionTest {
protected:
    // Returns the new sprSales id, which the tests later match against the grid's "id" column; the
    // serial is stored in notes, where the serial search and the returned-serial check find it.
    qint64 sell(qint64 part, const QDate &day, double price, int currency, int amnt,
                const QString &serial = {}, qint64 client = 0, qint64 receipt = 0)
    {
        data::Row row{{QStringLiteral("idPart"), part}, {QStringLiteral("Data"), day},
                      {QStringLiteral("Price"), price}, {QStringLiteral("idVal"), currency},
                      {QStringLiteral("amnt"), amnt},   {QStringLiteral("notes"), serial}};
        // A counter sale has no client, so idClient and RazpNo are left out altogether; only a
        // client sale carries a receipt number for the receipt filter to find.
        if (client > 0)
            row << std::pair{QStringLiteral("idClient"), QVariant(client)}
                << std::pair{QStringLiteral("RazpNo"), QVariant(receipt)};
        return db().insert(QStringLiteral("sprSales"), row);
    }
};

// Puts the grid on the row of a sale, as a clerk clicking it.
bool focusSale(DataGrid *grid, qint64 saleId)
{
    // Walks the source rows in order and leaves the first match current; with no match it returns
    // false with the cursor on the last row, so callers assert on the result before opening a
    // return.
    for (int row = 0; row < grid->rowCount(); ++row) {
        grid->setCurrentSourceRow(row);
        if (grid->currentValue(QStringLiteral("id")).toLongLong() == saleId)
            return true;
    }
    return false;
}

} // namespace

TEST_P(SalesReportWindow, AClerkFindsSalesAndTakesThemBack)
{
    // Three sales: three counter pieces of the display, one phone with a serial sold to the firm
    // on receipt 12, and one display sale dated before the default period, which the unfiltered
    // report must leave out.
    const QDate today = QDate::currentDate();
    const qint64 brand = addBrand(db(), QStringLiteral("Нокия"));
    const qint64 lcd =
        addPart(db(), QStringLiteral("LCD за N95"), addType(db(), QStringLiteral("Дисплей")), brand, {}, 5);
    const qint64 phone =
        addPart(db(), QStringLiteral("Апарат 3310"), addType(db(), QStringLiteral("Телефон")), brand, {}, 0);
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("„Мега“ ООД")}});
    const qint64 counter = sell(lcd, today, 12.5, CurLeva, 3);
    const qint64 package = sell(phone, today, 130, CurUsd, 1, QStringLiteral("IMEI-77"), firm, 12);
    sell(lcd, reportPeriodStart(today).addDays(-40), 11, CurLeva, 1); // before the period shown

    // The shell only builds the commands here; the window is opened later by running mnSalesClick,
    // which is why each onDialog handler is set up first.
    shell::TsrMain main(session, 3.8);
    onDialog<TsrSprSales>([&](TsrSprSales *w) {
        EXPECT_EQ(w->grid->rowCount(), 0); // empty until a report is run
        EXPECT_FALSE(w->btnBack->isEnabled());
        EXPECT_EQ(w->date1->date(), reportPeriodStart(today));
        EXPECT_EQ(w->date2->date(), today);
        EXPECT_EQ(w->eClient->itemText(0), QStringLiteral("--- без избор ---"));
        EXPECT_EQ(w->eClient->itemText(1), QStringLiteral("„Мега“ ООД"));
        EXPECT_FALSE(w->rb5->isEnabled()); // the field choices wait for a text
        // Two rows, not three, because the sale dated before reportPeriodStart falls outside the
        // default date range.
        click(w->btnSpr);
        EXPECT_EQ(w->grid->rowCount(), 2);
        EXPECT_FALSE(w->pFilt->isChecked());
        // The run reports its two stages through wait prompts, the second naming the row count (2
        // here); the wait must be gone once the grid is filled.
        EXPECT_TRUE(prompt.waits().contains(QStringLiteral("Извличане на справка пo зададените данни ...")));
        EXPECT_TRUE(prompt.waits().contains(
            QStringLiteral("Попълване на таблицата (2 записа) , моля изчакайте ...")));
        EXPECT_FALSE(prompt.waitShown());

        // A receipt number stands alone.
        w->pFilt->setChecked(true);
        // Only digits are kept, so "12x" becomes 12; while a receipt number is set, the date,
        // search text and client controls are disabled, and the receipt alone selects the phone
        // sale.
        typeInto(w->eSklad, QStringLiteral("12x"));
        EXPECT_EQ(w->eSklad->text(), QStringLiteral("12"));
        EXPECT_FALSE(w->date1->isEnabled());
        EXPECT_FALSE(w->searchStr->isEnabled());
        EXPECT_FALSE(w->eClient->isEnabled());
        click(w->btnSpr);
        EXPECT_EQ(w->grid->rowCount(), 1);
        w->pFilt->setChecked(true);
        // Clearing the receipt number enables the date controls again before the next filter.
        w->eSklad->clear();
        EXPECT_TRUE(w->date1->isEnabled());

        // Part of a sold serial number.
        typeInto(w->searchStr, QStringLiteral("imei"));
        ASSERT_TRUE(w->rb5->isEnabled());
        w->rb5->setChecked(true);
        click(w->btnSpr);
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("notes")).toString(), QStringLiteral("IMEI-77"));
        w->pFilt->setChecked(true);
        // An empty search and no receipt bring back both sales in the period before the returns.
        w->searchStr->clear();
        click(w->btnSpr);
        ASSERT_EQ(w->grid->rowCount(), 2);

        // Two of the three counter pieces back from the till; the first try is cancelled.
        ASSERT_TRUE(focusSale(w->grid, counter));
        // The first handler cancels, and nothing is posted: the later till balance shows only the
        // one confirmed return of two pieces.
        onDialog<TfrmBackSale>([&](TfrmBackSale *d) { click(d->btnCancel); });
        click(w->btnBack);
        onDialog<TfrmBackSale>([&](TfrmBackSale *d) {
            EXPECT_TRUE(d->lblPart->text().contains(QStringLiteral("LCD за N95")));
            // A sale without a client can only be refunded from the till, so the choice is fixed
            // and the piece count takes the focus.
            EXPECT_FALSE(d->cmbKasa->isEnabled()); // a counter sale is paid back from the till only
            EXPECT_EQ(d->cmbKasa->currentText(), QStringLiteral("Връщане на сумата на клиента"));
            EXPECT_TRUE(d->eAmnt->isEnabled());
            EXPECT_EQ(QApplication::focusWidget(), d->eAmnt);
            // The count is capped at the three pieces sold; the sum starts at one piece, 12.5, and
            // setting 2 gives 2 × 12.5 = 25,00 лв.
            EXPECT_EQ(d->eAmnt->maximum(), 3);
            EXPECT_EQ(d->eSuma->text(), refundText(12.5, CurLeva));
            d->eAmnt->setValue(2);
            EXPECT_EQ(d->eSuma->text(), QStringLiteral("25,00 лв"));
            click(d->btnRec);
        });
        click(w->btnBack);
        // A partial return keeps the row and lowers its amount from 3 to 1.
        ASSERT_EQ(w->grid->rowCount(), 2);
        ASSERT_TRUE(focusSale(w->grid, counter));
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("amnt")).toInt(), 1);

        // The firm's serial piece: credited to its account.
        ASSERT_TRUE(focusSale(w->grid, package));
        onDialog<TfrmBackSale>([&](TfrmBackSale *d) {
            // A single-piece serial sale has nothing to count, so the focus goes to the payment
            // choice; the second entry credits the firm instead of paying out from the till.
            EXPECT_FALSE(d->eAmnt->isEnabled()); // one piece, one count
            EXPECT_EQ(QApplication::focusWidget(), d->cmbKasa);
            ASSERT_EQ(d->cmbKasa->count(), 2);
            EXPECT_EQ(d->cmbKasa->itemText(1), QStringLiteral("Корекция на задължението на „Мега“ ООД"));
            EXPECT_EQ(d->eSuma->text(), QStringLiteral("130,00 USD"));
            d->cmbKasa->setCurrentIndex(1);
            click(d->btnRec);
        });
        click(w->btnBack);
        // A fully returned sale drops out of the report, leaving only the counter row.
        EXPECT_EQ(w->grid->rowCount(), 1);
        click(w->BitBtn4);
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnSalesClick")));

    // Only the leva refund reaches the till, −25 = 2 × 12.5; the dollar sale goes to the firm's
    // account row with idVal 2 as −130.
    EXPECT_EQ(finance::cashBalances(db()), (std::array<double, 3>{-25, 0, 0}));
    EXPECT_DOUBLE_EQ(
        db().scalar(QStringLiteral("select Suma from payClient where idName = ? and idVal = 2"), {firm})
            .toDouble(),
        -130);
    // Stock goes back up by what was returned: the display 5 + 2 = 7, the phone 0 + 1 = 1, and the
    // phone's serial IMEI-77 is back in serial stock.
    EXPECT_EQ(db().scalar(QStringLiteral("select amnt from parts where id = ?"), {lcd}).toInt(), 7);
    EXPECT_EQ(db().scalar(QStringLiteral("select amnt from parts where id = ?"), {phone}).toInt(), 1);
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(phone), QStringList{QStringLiteral("IMEI-77")});

    // Opened again the grid is empty; the last report can be run again as it was.
    onDialog<TsrSprSales>([&](TsrSprSales *w) {
        EXPECT_EQ(w->grid->rowCount(), 0);
        // CorelButton1 reruns the last filters, an empty search over the same dates; after the
        // returns this finds one row, and the wait text carries no count.
        click(w->CorelButton1);
        EXPECT_EQ(w->grid->rowCount(), 1);
        EXPECT_TRUE(prompt.waits().contains(QStringLiteral("Попълване на таблицата ...")));
        click(w->BitBtn4);
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnSalesClick")));

    // Without the right the command does nothing.
    session.rights[Right::SalesReport - 1] = QLatin1Char('0');
    EXPECT_FALSE(main.commands().run(QStringLiteral("mnSalesClick")));
}

TEST_P(SalesReportWindow, EachSaleShowsTheSaleNumberOfItsFiscalReceipt)
{
    const QDate today = QDate::currentDate();
    const qint64 lcd = addPart(db(), QStringLiteral("LCD за N95"), addType(db(), QStringLiteral("Дисплей")),
                               addBrand(db(), QStringLiteral("Нокия")), {}, 5);
    // Two euro sales, only the first given a УНП, so the column must show one number and one
    // blank.
    const qint64 printed = sell(lcd, today, 12.5, CurEur, 1);
    sell(lcd, today, 11, CurEur, 1);
    db().execute(QStringLiteral("update sprSales set Unp = ? where id = ?"),
                 {QStringLiteral("DT517985-0001-0000004"), printed});
    shell::TsrMain main(session, 3.8);
    onDialog<TsrSprSales>([&](TsrSprSales *w) {
        click(w->btnSpr);
        ASSERT_EQ(w->grid->rowCount(), 2);
        ASSERT_TRUE(focusSale(w->grid, printed));
        // Sorting puts the empty value first, so the comparison does not depend on the grid's row
        // order.
        QStringList numbers = test::shownColumn(*w->grid, QStringLiteral("УНП"));
        numbers.sort();
        EXPECT_EQ(numbers, (QStringList{QString(), QStringLiteral("DT517985-0001-0000004")}));
        // The receipt's figures keep their places: the total still adds the sums.
        EXPECT_TRUE(w->lblTotal->text().contains(QStringLiteral("23.50")))
            << w->lblTotal->text().toStdString();
        click(w->BitBtn4);
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnSalesClick")));
}

// The printed report: every date, count, price and sum whole on the page,
// however long the names beside them.
TEST_P(SalesReportWindow, ThePrintedReportCutsNoFigureOrDate)
{
    const QDate today = QDate::currentDate();
    const qint64 brand = addBrand(db(), QStringLiteral("Самсунг България"));
    const qint64 type = addType(db(), QStringLiteral("Дисплеи и сензорни панели"));
    const qint64 firm =
        db().insert(QStringLiteral("firms"),
                    {{QStringLiteral("Name"), QStringLiteral("„Мега Електроника Пловдив“ ООД")}});
    // Twelve sales with long names, spread over three days, three currencies and alternately
    // counter and firm sales; for i = 11 the price is 622.5 + 11 × 1013.37 = 11769.57 with 78
    // pieces, giving wide figures to print.
    for (int i = 0; i < 12; ++i) {
        const qint64 part =
            addPart(db(), QStringLiteral("Дисплей с тъчскрийн за Galaxy S%1 Ultra, оригинал").arg(i), type,
                    brand, {}, 5, QStringLiteral("GH97-%1A").arg(10000 + i));
        sell(part, reportPeriodStart(today).addDays(i % 3), 622.5 + i * 1013.37, i % 3 + 1, 1 + i * 7,
             QStringLiteral("R58N%1XYZ").arg(123456 + i), i % 2 ? firm : 0, i % 2 ? 100 + i : 0);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prodazhbi.pdf"));
    shell::TsrMain main(session, 3.8);
    GridTable shown;
    onDialog<TsrSprSales>([&](TsrSprSales *w) {
        click(w->btnSpr);
        ASSERT_EQ(w->grid->rowCount(), 12);
        // The table as displayed is captured before printing, so the PDF is checked against
        // exactly what the window showed.
        shown = w->grid->shownTable();
        // Set up before BitBtn3 opens the preview, so that the preview is written to path.
        test::savePreviewAsPdf(path);
        click(w->BitBtn3);
        click(w->BitBtn4);
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnSalesClick")));
    const QString printed = test::pdfPages(path).join(QLatin1Char('\n'));
    // Every date, count, price and sum in the captured table must appear unbroken in the PDF text,
    // whatever the length of the names beside it.
    test::expectEveryFigurePrinted(shown, printed);
    EXPECT_TRUE(printed.contains(QStringLiteral("Справка продажби")));
}

// A period that reaches the changeover is totalled in euro, the leva rows at the
// fixed rate, with the note in the window and on the printout; dollars apart.
// A period wholly before it stays in leva, the euro of then apart.
TEST_P(SalesReportWindow, TheTotalOfAPeriodReachingTheChangeoverIsInEuro)
{
    const QDate today = QDate::currentDate();
    // Leva 100 at the start of the period, 2 × 10 euro and 5 dollars today, with the changeover
    // dated today so that the period reaches it.
    const QDate start = reportPeriodStart(today);
    const qint64 lcd = addPart(db(), QStringLiteral("LCD за N95"), addType(db(), QStringLiteral("Дисплей")),
                               addBrand(db(), QStringLiteral("Нокия")), {}, 5);
    const qint64 leva = sell(lcd, start, 100, CurLeva, 1);
    sell(lcd, today, 10, CurEur, 2);
    sell(lcd, today, 5, CurUsd, 1);
    db().insert(QStringLiteral("changeover"),
                {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), today}, {QStringLiteral("Kind"), 1}});
    const QString note = QStringLiteral("Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prodazhbi.pdf"));
    shell::TsrMain main(session, 3.8);
    onDialog<TsrSprSales>([&](TsrSprSales *w) {
        click(w->btnSpr);
        ASSERT_EQ(w->grid->rowCount(), 3);
        // 100 / 1.95583 = 51.13, plus the 20 in euro gives 71.13 EUR; the dollars stay a separate
        // total and the note follows on its own line.
        EXPECT_EQ(w->lblTotal->text(), QStringLiteral("Общо: 71.13 EUR; 5.00 USD\n") + note);
        test::savePreviewAsPdf(path);
        click(w->BitBtn3);

        // With the changeover moved to tomorrow the period lies wholly before it, so the rerun
        // totals leva, dollars and euro each on its own.
        db().execute(QStringLiteral("update changeover set Day = ?"), {today.addDays(1)});
        click(w->CorelButton1);
        EXPECT_EQ(w->lblTotal->text(), QStringLiteral("Общо: 100.00 лв.; 5.00 USD; 20.00 EUR"));

        // The leva sale taken back in euro: the lev is closed for new postings.
        db().execute(QStringLiteral("update changeover set Day = ?"), {today});
        ASSERT_TRUE(focusSale(w->grid, leva));
        onDialog<TfrmBackSale>([&](TfrmBackSale *d) {
            EXPECT_EQ(d->eSuma->text(), QStringLiteral("51,13 EUR"));
            click(d->btnRec);
        });
        click(w->btnBack);
        click(w->BitBtn4);
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnSalesClick")));
    // Pages are joined with spaces and whitespace collapsed, so a line break in the printout
    // cannot split the total or the note.
    const QString printed = test::pdfPages(path).join(QLatin1Char(' ')).simplified();
    EXPECT_TRUE(printed.contains(QStringLiteral("71.13 EUR"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(note)) << printed.toStdString();
    // The single till row is the euro refund; no leva row is written.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{-51.13, CurEur}));
}

// The TEST_P cases above run only for the parameters this instantiation supplies; without it none
// of them runs.
MORLENTA_ON_BOTH_ENGINES(SalesReportWindow);
