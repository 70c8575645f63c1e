/*
 * Drives the sale window through the main window's F2 command against a seeded session and checks
 * what each clerk action writes and unlocks. SetUp seeds three articles: a charger in stock with a
 * barcode, a sold-out case, and a modem tracked by two serials. It then shows the main window,
 * from which each test opens the sale window. The helper sale() finds the visible window after
 * flushing deferred deletions, so a window that has closed reads as null, and tests compare kasa,
 * sprSales, stock and menu states before and after. FiscalSaleWindowTest reuses the same seeding,
 * adds a fake fiscal device, and checks that a sale is recorded only after its receipt prints.
 */
#include "common/money.h"
#include "common/preferences.h"
#include "common/rights.h"
#include "data/database.h"
#include "fiscal/fiscal_device.h"
#include "fiscal/netfp_client.h"
#include "platform/data_grid.h"
#include "platform/message_prompt.h"
#include "platform/money_edit.h"
#include "sales/sale_posting.h"
#include "sales/tsr_sale.h"
#include "shell/hourly.h"
#include "shell/tsr_main.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "support/modal.h"
#include "support/netfp_server.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::click;
using morlenta::test::SessionTest;

namespace {

// The charger's barcode, so a scan reaches the article with three pieces in stock and a list price
// of 15.
const QString kBarcode = QStringLiteral("4800000000017");

// A clerk who was away: answers the message box on top once `ms` have passed
// and keeps what it said. No box open fails.
void answerLater(QObject *context, int ms, QMessageBox::StandardButton button, QString *said)
{
    // The timer is tied to context, so it never fires after context is gone. It fires inside the
    // modal box's own event loop, which is why callers arm it before the call that blocks on the
    // box.
    QTimer::singleShot(ms, context, [button, said] {
        // Only a QMessageBox counts: any other modal widget on top, or none, is reported as no
        // message.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message open";
            return;
        }
        *said = box->text();
        // Clicking the button closes the box, and control returns to the code that opened it with
        // that answer.
        box->button(button)->click();
    });
}

class SaleWindowTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skipped base fixture returns before any rows are inserted or windows built.
        if (IsSkipped())
            return;
        // The session's enterRates hook is replaced by one that answers false for any date.
        session.enterRates = [](const QDate &) { return false; };
        // Charger: bought at 10, sold at 15, 3 pieces. The case below has 0 pieces, and the modem
        // has 2 pieces and no barcode. Only the charger and modem count as in stock, which gives
        // the grid's two rows.
        charger = article(QStringLiteral("Зарядно „Бързо“"), 10, 15, 3, kBarcode);
        article(QStringLiteral("Изчерпан калъф"), 1, 2, 0, QStringLiteral("4800000000024"));
        modem = article(QStringLiteral("Модем"), 40, 60, 2, {});
        stock::SerialStock serials(db());
        serials.add(modem, QStringLiteral("SN-1"));
        serials.add(modem, QStringLiteral("SN-2"));
        // The main window is built after the data is seeded, and 3.8 is passed as it stands.
        main = std::make_unique<shell::TsrMain>(session, 3.8);
        main->show();
    }
    void TearDown() override
    {
        // A sale window still open after a failed assertion is deleted before the main window it
        // sits beside.
        if (TsrSale *w = sale())
            delete w;
        main.reset();
        SessionTest::TearDown();
    }
    // Inserts a parts row with purchase and sale prices both in leva and returns the new row id.
    qint64 article(const QString &name, double in, double price, int amnt, const QString &barcode)
    {
        return db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), name},
                                                     {QStringLiteral("inPrice"), in},
                                                     {QStringLiteral("ipVal"), CurLeva},
                                                     {QStringLiteral("salePrice"), price},
                                                     {QStringLiteral("opVal"), CurLeva},
                                                     {QStringLiteral("amnt"), amnt},
                                                     {QStringLiteral("barcode"), barcode}});
    }
    // The sale window beside the main window, once it is up; null when none.
    static TsrSale *sale()
    {
        // Flushing DeferredDelete first removes windows already scheduled for deletion from
        // topLevelWidgets. A closed window then cannot be returned, and the isVisible check skips
        // hidden ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TsrSale *>(w); s && s->isVisible())
                return s;
        return nullptr;
    }
    TsrSale *openSale()
    {
        // The command is looked up by object name, and its binding to F2 is checked before it is
        // triggered.
        QAction *command = main->findChild<QAction *>(QStringLiteral("bSale"));
        EXPECT_NE(command, nullptr);
        EXPECT_EQ(command->shortcut(), QKeySequence(Qt::Key_F2));
        command->trigger();
        return sale();
    }
    // The sale window once the window system has made it the active one, so that
    // the keys typed reach it as the clerk's keys do.
    TsrSale *openActiveSale()
    {
        TsrSale *w = openSale();
        if (w) {
            // Waits until the window system activates the window, so QTest key clicks arrive as
            // real keys would.
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        return w;
    }
    bool menuEnabled(const char *name)
    {
        // Looks up the top-level menu by object name in the menu bar.
        return main->menuBar()->findChild<QMenu *>(QLatin1String(name))->isEnabled();
    }
    int rowsOf(const char *table)
    {
        // The table name is appended to the SQL as it is, so callers pass only fixed table names.
        return db().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    }

    // Owned by the fixture and reset in TearDown after any sale window is deleted.
    std::unique_ptr<shell::TsrMain> main;
    qint64 charger = 0, modem = 0;
};

} // namespace

TEST_P(SaleWindowTest, AScannedArticleIsSoldFromThePanelAndTheMainWindowIsFreedAgain)
{
    TsrSale *w = openSale();
    ASSERT_NE(w, nullptr);
    // While it is open: no salaries, archive or settings, nothing that must not run beside a sale.
    EXPECT_FALSE(menuEnabled("mnZapl"));
    EXPECT_FALSE(menuEnabled("mnArchiv"));
    EXPECT_FALSE(main->findChild<QAction *>(QStringLiteral("mnPrefs"))->isEnabled());
    EXPECT_TRUE(session.saleVisible);
    // While a sale is open, run() refuses these commands and returns false.
    EXPECT_FALSE(main->commands().run(QStringLiteral("btPartsClick")));
    EXPECT_FALSE(main->commands().run(QStringLiteral("bPayClick")));
    // A second F2 must bring up no new window: the count of visible sale windows stays one.
    main->findChild<QAction *>(QStringLiteral("bSale"))->trigger();
    int windows = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        windows += qobject_cast<TsrSale *>(t) && t->isVisible();
    EXPECT_EQ(windows, 1);

    // Only what is in stock.
    EXPECT_EQ(w->grid->rowCount(), 2);
    EXPECT_FALSE(w->saleShown());

    // The scan opens the panel for the charger at 15.00 in leva, with focus on the amount and the
    // grid locked.
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    EXPECT_EQ(w->ePrice->text(), QStringLiteral("15.00"));
    EXPECT_FALSE(w->eVal->isEnabled()); // leva only
    EXPECT_FALSE(w->listSN->isVisible());
    EXPECT_EQ(w->focusWidget(), w->eAmnt);
    EXPECT_FALSE(w->lblCountdown->text().isEmpty());
    EXPECT_FALSE(w->grid->isEnabled());
    // A scan while the panel is open changes nothing.
    w->barcodeScanned(QStringLiteral("4800000000024"));
    EXPECT_TRUE(prompt.records().isEmpty());

    // More than the stock is corrected to the stock.
    w->eAmnt->setText(QStringLiteral("9"));
    click(w->btnRec);
    EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Въвели сте по-голямо количество от наличността!"));
    EXPECT_EQ(w->eAmnt->text(), QStringLiteral("3"));
    EXPECT_EQ(rowsOf("kasa"), 0);

    // 2 x 15 = 30.00 in the total. Recording writes 30.0 to kasa, leaves 3 - 2 = 1 in stock and
    // closes the window, which frees the menus again.
    w->eAmnt->setText(QStringLiteral("2"));
    EXPECT_EQ(w->tmpPrice->text(), QStringLiteral("30.00 лв."));
    click(w->btnRec);
    EXPECT_EQ(sale(), nullptr);
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, Notes from kasa")),
              (QVariantList{30.0, QStringLiteral("Продажба")}));
    EXPECT_EQ(stock::inStock(db(), charger), 1);
    EXPECT_TRUE(menuEnabled("mnZapl"));
    EXPECT_TRUE(menuEnabled("mnArchiv"));
    EXPECT_TRUE(main->findChild<QAction *>(QStringLiteral("mnPrefs"))->isEnabled());
    EXPECT_FALSE(session.saleVisible);
}

TEST_P(SaleWindowTest, AnUnknownCodeIsToldAndASerialPieceIsChosenOneAtATime)
{
    TsrSale *w = openSale();
    ASSERT_NE(w, nullptr);
    // A sold-out code and an unknown code give the same not-found message, once each.
    w->barcodeScanned(QStringLiteral("4800000000024")); // sold out
    w->barcodeScanned(QStringLiteral("1234567890123"));
    EXPECT_EQ(prompt.texts(), QStringList(2, QStringLiteral("Този баркод не е намерен в наличните части!")));
    EXPECT_FALSE(w->saleShown());

    // Moves the current row until it is the modem's; Return on the grid view then opens the panel
    // for that row.
    for (int row = 0; row < w->grid->rowCount(); ++row) {
        w->grid->setCurrentSourceRow(row);
        if (w->grid->currentValue(QStringLiteral("id")).toLongLong() == modem)
            break;
    }
    QTest::keyClick(w->grid->view(), Qt::Key_Return);
    ASSERT_TRUE(w->saleShown());
    // A serial article is sold one piece at a time: the serial list is shown and the amount is
    // locked at 1.
    EXPECT_TRUE(w->listSN->isVisible());
    EXPECT_FALSE(w->eAmnt->isEnabled());
    EXPECT_EQ(w->eAmnt->text(), QStringLiteral("1"));
    // The chosen serial is stored in sprSales.notes and removed from the serial stock, which
    // leaves only SN-1.
    w->listSN->setCurrentText(QStringLiteral("SN-2"));
    click(w->btnRec);
    EXPECT_EQ(sale(), nullptr);
    EXPECT_EQ(db().scalar(QStringLiteral("select notes from sprSales")).toString(), QStringLiteral("SN-2"));
    EXPECT_EQ(stock::SerialStock(db()).serialsOf(modem), QStringList{QStringLiteral("SN-1")});
}

TEST_P(SaleWindowTest, APriceOnlyWithItsRightAndTheCountdownClosesAnIdleSale)
{
    // Rights are a string indexed by right number minus one; '0' withdraws ChangePrices, so the
    // price field is disabled.
    session.rights[Right::ChangePrices - 1] = QLatin1Char('0');
    TsrSale *w = openSale();
    ASSERT_NE(w, nullptr);
    // A one-second countdown. The 1600 ms wait below leaves margin for it to fire, after which the
    // idle window closes with nothing written and the menus are back.
    w->setAutoCancelSeconds(1);
    // btnSale opens the panel for the current grid row without a scan.
    click(w->btnSale);
    ASSERT_TRUE(w->saleShown());
    EXPECT_FALSE(w->ePrice->isEnabled());
    QTest::qWait(1600);
    EXPECT_EQ(sale(), nullptr);
    EXPECT_EQ(rowsOf("kasa"), 0);
    EXPECT_FALSE(session.saleVisible);
    EXPECT_TRUE(menuEnabled("mnZapl"));
}

TEST_P(SaleWindowTest, InAnotherCurrencyThePanelShowsTodaysRatesAndConvertsTheListPrice)
{
    // Today's rates: 1.8 leva per dollar. The list price of 15 leva becomes 15 / 1.8 = 8.333,
    // shown as 8.33.
    setMultiCurrency(true);
    db().insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), QDate::currentDate()},
                                              {QStringLiteral("USD"), 1.8},
                                              {QStringLiteral("EUR"), 1.95583}});
    TsrSale *w = openSale();
    ASSERT_NE(w, nullptr);
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    EXPECT_TRUE(w->lblRates->text().contains(QStringLiteral("USD 1.8000")));
    w->eVal->setCurrentIndex(w->eVal->findData(CurUsd));
    EXPECT_EQ(w->ePrice->text(), QStringLiteral("8.33"));
    click(w->btnRec);
    // The till row keeps the dollar amount and the dollar currency, not the leva equivalent.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{8.33, CurUsd}));
}

// Changed over: the lev is no longer offered, the rates line gives the dollar
// in euro alone, and a sale in dollars converts from the euro list price.
TEST_P(SaleWindowTest, AfterTheChangeoverThePanelOffersEuroAndDollarsAtTheDollarsRateInEuro)
{
    setMultiCurrency(true);
    prefs->setStr(QLatin1String(Pref::DualUntil), QStringLiteral("31.12.2025")); // euro alone
    // With this changeover row and a DualUntil before it, the panel offers only euro and dollars,
    // with euro preselected.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    db().insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), QDate::currentDate()},
                                              {QStringLiteral("USD"), 1.1},
                                              {QStringLiteral("EUR"), 1}});
    TsrSale *w = openSale();
    ASSERT_NE(w, nullptr);
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    EXPECT_EQ(w->lblRates->text(),
              QStringLiteral("Курс за %1: USD 1.1000 EUR").arg(dateText(QDate::currentDate())));
    ASSERT_EQ(w->eVal->count(), 2);
    EXPECT_EQ(w->eVal->itemText(0), QStringLiteral("EUR"));
    EXPECT_EQ(w->eVal->itemText(1), QStringLiteral("USD"));
    EXPECT_EQ(w->eVal->currentData().toInt(), CurEur);
    EXPECT_EQ(w->tmpPrice->text(), QStringLiteral("15.00 EUR"));
    w->eVal->setFocus();
    // Down on the focused combo moves from EUR at index 0 to USD at index 1. The price becomes 15
    // / 1.1 = 13.636, shown as 13.64.
    QTest::keyClick(w->eVal, Qt::Key_Down);
    EXPECT_EQ(w->ePrice->text(), QStringLiteral("13.64"));
    click(w->btnRec);
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")), (QVariantList{13.64, CurUsd}));
    // Bought for 10 (the catalogue's euro): the profit in euro, 13.64 x 1.1 - 10.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Pech, idVal from pech")), (QVariantList{5.0, CurEur}));
}

TEST_P(SaleWindowTest, NoSaleBesideASalaryWindowAndEscapeLeavesThePanelFirst)
{
    // An open salary window blocks the sale: F2 gives no window and saleVisible stays false.
    ASSERT_TRUE(main->commands().run(QStringLiteral("mnSprPayClick")));
    EXPECT_FALSE(menuEnabled("mnZapl"));
    EXPECT_EQ(openSale(), nullptr);
    EXPECT_FALSE(session.saleVisible);
    // Closes every visible dialog other than the main window. The flush lets the salary window's
    // deletion take effect, so the menu is enabled again.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && t != main.get() && qobject_cast<QDialog *>(t))
            t->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(menuEnabled("mnZapl"));

    TsrSale *w = openSale();
    ASSERT_NE(w, nullptr);
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    // The first Escape closes only the panel and keeps the window; the second Escape, in the grid,
    // closes the window without writing a sale.
    QTest::keyClick(w->eAmnt, Qt::Key_Escape);
    EXPECT_FALSE(w->saleShown());
    EXPECT_EQ(sale(), w);
    QTest::keyClick(w->grid->view(), Qt::Key_Escape);
    EXPECT_EQ(sale(), nullptr);
    EXPECT_FALSE(session.saleVisible);
    EXPECT_EQ(rowsOf("kasa"), 0);
}

TEST_P(SaleWindowTest, EnterInTheSearchOnlySearchesAndTabReachesThePrice)
{
    TsrSale *w = openActiveSale();
    ASSERT_NE(w, nullptr);
    // The search action shows the search field and gives it focus.
    w->mnSearch->trigger();
    ASSERT_TRUE(w->searchStr->isVisible());
    EXPECT_EQ(w->focusWidget(), w->searchStr);
    // The trailing * is a wildcard. Return filters the grid to the one charger row, hides the
    // field and moves focus to the grid.
    test::typeKeys(w->searchStr, QStringLiteral("Зарядно*"));
    QTest::keyClick(w->searchStr, Qt::Key_Return);
    // The article found is shown, not sold: the next Enter is the clerk's choice.
    EXPECT_FALSE(w->saleShown());
    EXPECT_FALSE(w->searchStr->isVisible());
    EXPECT_EQ(w->grid->rowCount(), 1);
    EXPECT_EQ(w->focusWidget(), w->grid->view());

    QTest::keyClick(w->grid->view(), Qt::Key_Return);
    ASSERT_TRUE(w->saleShown());
    ASSERT_EQ(w->focusWidget(), w->eAmnt);
    // Tab from the amount reaches the price; 2 x 14.50 gives the 29.00 total.
    QTest::keyClicks(w->eAmnt, QStringLiteral("2"));
    QTest::keyClick(w->eAmnt, Qt::Key_Tab);
    ASSERT_EQ(w->focusWidget(), w->ePrice);
    QTest::keyClicks(w->ePrice, QStringLiteral("14.50"));
    EXPECT_EQ(w->tmpPrice->text(), QStringLiteral("29.00 лв."));
    // The answer is queued before Return, because a price different from the list price asks a
    // question. Yes lets the sale through with 14.5 each.
    prompt.expectQuestion(QStringLiteral("Въвели сте различна цена от обявената!"), PromptAnswer::Yes);
    QTest::keyClick(w->ePrice, Qt::Key_Return);
    EXPECT_EQ(sale(), nullptr);
    const QVariantList sold = db().firstRow(QStringLiteral("select Price, amnt, idpart from sprSales"));
    ASSERT_EQ(sold.size(), 3);
    EXPECT_DOUBLE_EQ(sold[0].toDouble(), 14.5);
    EXPECT_EQ(sold[1].toInt(), 2);
    EXPECT_EQ(sold[2].toLongLong(), charger);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), 29.0);
}

TEST_P(SaleWindowTest, TheCountdownNeverClosesTheWindowUnderAnOpenMessage)
{
    // Real message boxes: a box belongs to the window it is shown over.
    MessagePrompt boxes(main.get());
    // Real boxes make the tests depend on modal timing. Back restores the fake prompt on every
    // exit, including a failed ASSERT.
    session.prompt = &boxes;
    struct Back {
        Session &s;
        Prompt *p;
        ~Back() { s.prompt = p; }
    } back{session, &prompt};
    // An open protocol, number 1, ending at 10:45. hourChanged at 10:20 makes the main window show
    // its warning.
    const QDateTime now(QDate::currentDate(), QTime(10, 20));
    db().insert(QStringLiteral("protokol_ka"), {{QStringLiteral("ProtNo"), 1},
                                                {QStringLiteral("DateEnd"), now.date()},
                                                {QStringLiteral("TimeEnd"), QTime(10, 45)},
                                                {QStringLiteral("closed"), false}});

    // The hourly warning comes while the panel waits, and the clerk is away past the countdown.
    TsrSale *w = openActiveSale();
    ASSERT_NE(w, nullptr);
    w->setAutoCancelSeconds(1);
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    QString said;
    // Armed before hourChanged because the warning blocks. It answers after 2500 ms, well past the
    // one-second countdown, so the window must survive while the box is open.
    answerLater(main.get(), 2500, QMessageBox::Ok, &said);
    main->hourChanged(now);
    EXPECT_EQ(said, shell::protocolWarning(1));
    // Once the message is answered the idle panel closes the window as before.
    QTest::qWait(1500);
    EXPECT_EQ(sale(), nullptr);
    EXPECT_EQ(rowsOf("kasa"), 0);
    EXPECT_FALSE(session.saleVisible);

    // The sale's own question outlasts the countdown: the clerk's answer still counts.
    w = openActiveSale();
    ASSERT_NE(w, nullptr);
    w->setAutoCancelSeconds(1);
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    QTest::keyClick(w->eAmnt, Qt::Key_Tab);
    QTest::keyClicks(w->ePrice, QStringLiteral("14"));
    // The price question is answered after 2500 ms, past the countdown. The sale is still written
    // at 14.0 and leaves 3 - 1 = 2 in stock.
    answerLater(main.get(), 2500, QMessageBox::Yes, &said);
    QTest::keyClick(w->ePrice, Qt::Key_Return);
    EXPECT_EQ(said, QStringLiteral("Въвели сте различна цена от обявената!\nЖелаете ли да продължите?"));
    EXPECT_EQ(sale(), nullptr);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), 14.0);
    EXPECT_EQ(stock::inStock(db(), charger), 2);
}

MORLENTA_ON_BOTH_ENGINES(SaleWindowTest);

namespace {

// The same shop in euro, with its fiscal device.
class FiscalSaleWindowTest : public SaleWindowTest {
protected:
    QDate createdOn() const override { return {2026, 1, 1}; }
    void SetUp() override
    {
        SaleWindowTest::SetUp();
        if (IsSkipped())
            return;
        // Stores the fake server's device in settings, and gives clerk 1 the fiscal operator
        // fields used when a receipt is printed.
        fiscal::saveDevice(settings(), server.device());
        db().execute(QStringLiteral("update clerks set FpOperator = 3, FpPassword = '3' where id = 1"));
    }
    // Started per test with the fixture; printed() lists the receipts it accepted.
    test::NetFpServer server;
};

} // namespace

TEST_P(FiscalSaleWindowTest, ASaleTheDeviceRefusesStaysOnThePanelAndIsSoldOnceItPrints)
{
    TsrSale *w = openActiveSale();
    ASSERT_NE(w, nullptr);
    w->barcodeScanned(kBarcode);
    ASSERT_TRUE(w->saleShown());
    ASSERT_EQ(w->focusWidget(), w->eAmnt);
    // Ctrl+A selects the amount, so the typed 2 replaces it rather than adding to it.
    QTest::keyClick(w->eAmnt, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->eAmnt, QStringLiteral("2"));
    // Only the next print fails, with this error triple. Recording shows the matching device error
    // text as an Error prompt.
    server.failNextPrints(1, {QStringLiteral("error"), QStringLiteral("E301"), QStringLiteral("No paper")});
    click(w->btnRec);
    ASSERT_FALSE(prompt.records().isEmpty());
    EXPECT_EQ(prompt.records().last().icon, PromptIcon::Error);
    EXPECT_EQ(prompt.records().last().text,
              fiscal::deviceErrorText(
                  {{QStringLiteral("error"), QStringLiteral("E301"), QStringLiteral("No paper")}}));
    // Nothing sold, nothing lost: the panel keeps what was typed.
    ASSERT_EQ(sale(), w);
    EXPECT_TRUE(w->saleShown());
    EXPECT_EQ(w->eAmnt->text(), QStringLiteral("2"));
    EXPECT_EQ(rowsOf("kasa"), 0);
    EXPECT_EQ(stock::inStock(db(), charger), 3);

    // The second attempt prints. Exactly one receipt is accepted, its amount equals the till row,
    // its number is stored in sprSales.Unp, and stock drops by the 2 sold.
    click(w->btnRec);
    EXPECT_EQ(sale(), nullptr);
    ASSERT_EQ(server.printed().size(), 1);
    const test::NetFpServer::Printed receipt = server.printed()[0];
    EXPECT_EQ(receipt.uniqueSaleNumber,
              QStringLiteral("DT279013-0003-0000002")); // the refused one's is never given again
    EXPECT_EQ(receipt.items.at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("Зарядно „Бързо“"));
    EXPECT_DOUBLE_EQ(receipt.amount, db().scalar(QStringLiteral("select Suma from kasa")).toDouble());
    EXPECT_EQ(db().scalar(QStringLiteral("select Unp from sprSales")).toString(), receipt.uniqueSaleNumber);
    EXPECT_EQ(stock::inStock(db(), charger), 1);
}

MORLENTA_ON_BOTH_ENGINES(FiscalSaleWindowTest);
