/*
 * Runs a package sale to a firm from end to end. The firm is chosen from the main window, articles
 * are picked into TsrPackSale line by line, and the package is closed in TendPackSale. Closing
 * writes the sales log, the firm's debt or the till, and a goods receipt that is previewed and
 * saved as PDF. Lines are reserved in tmpSales under this computer's pcId as they are taken, so
 * stock and serials drop at once and come back when a line or the whole package is given up. Modal
 * windows are handled by onDialog callbacks registered before the click that opens them, nested in
 * the order the windows appear.
 */
#include "common/local_settings.h"
#include "common/money.h"
#include "common/rights.h"
#include "data/database.h"
#include "invoicing/tfrm_izb_firm.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "platform/pdf_text.h"
#include "sales/goods_receipt.h"
#include "sales/package_sale.h"
#include "sales/tsr_pack_sale.h"
#include "shell/tsr_main.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "support/modal.h"
#include "support/preview_pdf.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// This computer's id; a package reserved under any other id is not offered at start.
const QString kThisPc = QStringLiteral("PC-ЩАНД");
const QString kBarcode = QStringLiteral("4800000000017");

// The text of a PDF as pdftotext lays it out, compared with the expected file
// beside the test: lines without their trailing blanks, the gaps between
// columns as two blanks (so that a font's width does not count), today as
// "<today>". MORLENTA_WRITE_GOLDEN=1 writes the file instead.
void expectGolden(const QString &pdf, const QString &golden)
{
    // Pages are joined by a form feed and a newline.
    QString text = test::pdfPages(pdf).join(QStringLiteral("\f\n"));
    text.replace(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("<today>"));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        l.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral("  "));
        lines << l.trimmed();
    }
    // Trailing empty lines are dropped and one final newline is added, so the text always ends the
    // same way.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QFile file(QStringLiteral(MORLENTA_SALES_FIXTURES "/") + golden);
    // With the variable set, the file is rewritten and nothing is compared.
    if (qEnvironmentVariableIsSet("MORLENTA_WRITE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    EXPECT_EQ(text, QString::fromUtf8(file.readAll()));
}

class PackSaleWindowTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        session.pcId = kThisPc;
        // Rates asked for are never entered, unless a test replaces this handler.
        session.enterRates = [](const QDate &) { return false; };
        settings().setValue(QLatin1String(Local::FirstRun), QDate::currentDate().toString(Qt::ISODate));
        settings().setValue(QLatin1String(Local::SettingsShown), QDate::currentDate().toString(Qt::ISODate));
        db().insert(QStringLiteral("myinfo"),
                    {{QStringLiteral("Name"), QStringLiteral("Сервиз Тест ООД")},
                     {QStringLiteral("ServiceName"), QStringLiteral("Сервиз „Тест“")}});
        // The first firm has a 5 % reduction; the second has none.
        agro =
            db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Агро „Юг“ ООД")},
                                                  {QStringLiteral("Reduction"), 5}});
        beta =
            db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Бета Д'Арт ЕТ")}});
        const qint64 type =
            db().insert(QStringLiteral("typeparts"), {{QStringLiteral("Type"), QStringLiteral("Зарядни")}});
        const qint64 brand =
            db().insert(QStringLiteral("partMarka"), {{QStringLiteral("Marka"), QStringLiteral("Нокиа")}});
        // Only the charger's brand-and-type pair has a discount: 10 % on sale.
        db().insert(QStringLiteral("discounts"), {{QStringLiteral("idMarka"), brand},
                                                  {QStringLiteral("idType"), type},
                                                  {QStringLiteral("discDlvr"), 0},
                                                  {QStringLiteral("discSale"), 10}});
        // Charger: bought at 10, sold at 20, 3 pieces, with a barcode, a type and a brand. Modem:
        // 40 and 100, 2 pieces, no barcode, type or brand, sold by serial.
        charger = article(QStringLiteral("Зарядно"), 10, 20, 3, kBarcode, type, brand);
        modem = article(QStringLiteral("Модем"), 40, 100, 2, {}, 0, 0);
        stock::SerialStock serials(db());
        serials.add(modem, QStringLiteral("SN-1"));
        serials.add(modem, QStringLiteral("SN-2"));
        main = std::make_unique<shell::TsrMain>(session, 3.8);
        main->show();
    }
    void TearDown() override
    {
        // The main window goes before the base teardown, while the session and database it was
        // built on still exist.
        main.reset();
        SessionTest::TearDown();
    }
    qint64 article(const QString &name, double in, double price, int amnt, const QString &barcode,
                   qint64 type, qint64 brand)
    {
        data::Row row{{QStringLiteral("Part"), name},      {QStringLiteral("inPrice"), in},
                      {QStringLiteral("ipVal"), CurLeva},  {QStringLiteral("salePrice"), price},
                      {QStringLiteral("opVal"), CurLeva},  {QStringLiteral("amnt"), amnt},
                      {QStringLiteral("barcode"), barcode}};
        // Type and brand are written only when given, so 0 leaves those columns at their defaults.
        if (type)
            row.append({QStringLiteral("TypeID"), type});
        if (brand)
            row.append({QStringLiteral("idMarka"), brand});
        return db().insert(QStringLiteral("parts"), row);
    }
    int rowsOf(const char *table)
    {
        return db().scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
    }
    static void selectPart(TsrPackSale *w, qint64 id)
    {
        // Moves the current row through the grid until it holds the article; if no row does, the
        // test fails and the last row stays current.
        for (int row = 0; row < w->gridParts->rowCount(); ++row) {
            w->gridParts->setCurrentSourceRow(row);
            if (w->gridParts->currentValue(QStringLiteral("id")).toLongLong() == id)
                return;
        }
        ADD_FAILURE() << "article " << id << " not listed";
    }

    std::unique_ptr<shell::TsrMain> main;
    qint64 agro = 0, beta = 0, charger = 0, modem = 0;
};

} // namespace

TEST_P(PackSaleWindowTest, APackageIsPickedLineByLineAndClosedOnTheFirmsAccountWithItsReceipt)
{
    bool chosen = false, ended = false, previewed = false;
    db().exec(QStringLiteral("update parts set Opis = ? where id = ?"),
              {QStringLiteral("5 V, 2 A, за Нокиа 3310"), charger});
    QTemporaryDir dir;
    const QString receiptPdf = dir.filePath(QStringLiteral("razpiska.pdf"));
    // The handlers are nested: the firm dialog's handler registers the package window's, which
    // registers the closing dialog's, each before the click that opens the next window.
    onDialog<invoicing::TfrmIzbFirm>([&](invoicing::TfrmIzbFirm *d) {
        chosen = true;
        EXPECT_EQ(d->listFirms->currentText(), QStringLiteral("Агро „Юг“ ООД")); // the first firm
        onDialog<TsrPackSale>([&](TsrPackSale *w) {
            EXPECT_TRUE(w->lbClient->text().contains(QStringLiteral("Агро „Юг“ ООД")));
            EXPECT_EQ(w->eProc->text(), QStringLiteral("5.00"));
            // An empty package opens on the articles in stock.
            ASSERT_TRUE(w->catalogueShown());
            EXPECT_EQ(w->gridParts->rowCount(), 2);
            // The lines box is disabled while the package is empty and the catalogue is shown.
            EXPECT_FALSE(w->gLines->isEnabled());

            // 5 % for the firm and 10 % for the brand and type: 85 % of 20.00.
            selectPart(w, charger);
            QTest::keyClick(w->gridParts->view(), Qt::Key_Return);
            ASSERT_TRUE(w->saleShown());
            EXPECT_EQ(w->eProc1->text(), QStringLiteral("10.00"));
            EXPECT_EQ(w->ePrice->text(), QStringLiteral("17.00"));
            EXPECT_EQ(w->focusWidget(), w->eAmnt);
            EXPECT_FALSE(w->pNom->isEnabled());
            // While the panel is open, the catalogue button and the toolbar are disabled.
            EXPECT_FALSE(w->toolbar->isEnabled());
            // Bad quantities and prices are told and nothing is taken.
            const std::pair<QLineEdit *, const char *> bad[] = {
                {w->eAmnt, "0"}, {w->eAmnt, "-1"}, {w->eAmnt, "два"}, {w->eAmnt, "9"}};
            // Each bad quantity shows one message: zero, negative, words, and 9 against a stock of
            // 3.
            for (const auto &[field, text] : bad) {
                field->setText(QString::fromUtf8(text));
                click(w->CorelButton1);
            }
            EXPECT_EQ(w->eAmnt->text(), QStringLiteral("3")); // more than the stock becomes the stock
            w->eAmnt->setText(QStringLiteral("2"));
            // Three more messages, with focus back on the price each time, make seven in all.
            for (const char *price : {"1e5", "inf", "0"}) {
                w->ePrice->setText(QLatin1String(price));
                click(w->CorelButton1);
                EXPECT_EQ(w->focusWidget(), w->ePrice);
            }
            EXPECT_EQ(prompt.texts().size(), 7);
            EXPECT_EQ(rowsOf("tmpSales"), 0);
            EXPECT_EQ(stock::inStock(db(), charger), 3);
            // The comma is accepted, and the running total shows 2 × 17.00 = 34.00.
            w->ePrice->setText(QStringLiteral("17,00"));
            EXPECT_EQ(w->tmpPrice->text(), QStringLiteral("34.00 лв."));
            click(w->CorelButton1);
            EXPECT_FALSE(w->saleShown());
            EXPECT_FALSE(w->catalogueShown());
            EXPECT_EQ(w->gridLines->rowCount(), 1);
            EXPECT_EQ(stock::inStock(db(), charger), 1); // taken at once
            EXPECT_EQ(w->focusWidget(), w->gridLines->view());

            // The same article without serials is one line.
            w->tbNom->trigger();
            selectPart(w, charger);
            click(w->btnAdd);
            // The eighth message says the article is already in the package, and no panel opens.
            EXPECT_EQ(prompt.texts().value(7), alreadyInPackageText());
            EXPECT_FALSE(w->saleShown());

            // A serial piece, one at a time; the next one is another line.
            w->barcodeScanned(QStringLiteral("0000000000000"));
            EXPECT_EQ(prompt.texts().value(8), QStringLiteral("Този баркод не е намерен в наличните части!"));
            selectPart(w, modem);
            click(w->btnAdd);
            ASSERT_TRUE(w->saleShown());
            EXPECT_FALSE(w->eAmnt->isEnabled());
            // Only the firm's 5 % applies: 100 × 0.95 = 95.00.
            EXPECT_EQ(w->ePrice->text(), QStringLiteral("95.00")); // no discount for that pair
            w->listSN->setCurrentText(QStringLiteral("SN-2"));
            click(w->CorelButton1);
            // Choosing SN-2 takes it out of the serial stock at once.
            EXPECT_EQ(stock::SerialStock(db()).serialsOf(modem), QStringList{QStringLiteral("SN-1")});
            w->tbNom->trigger();
            selectPart(w, modem);
            click(w->btnAdd);
            ASSERT_TRUE(w->saleShown());
            // Only SN-1 is left to offer.
            EXPECT_EQ(w->listSN->count(), 1);
            click(w->CorelButton1);
            EXPECT_EQ(w->gridLines->rowCount(), 3);
            EXPECT_EQ(stock::inStock(db(), modem), 0);
            // 34 + 95 + 95 = 224.00.
            EXPECT_TRUE(w->lblTotal->text().contains(QStringLiteral("224.00 лв.")));

            // A line taken out gives its piece back.
            w->gridLines->setCurrentSourceRow(2);
            click(w->btnDel);
            EXPECT_EQ(w->gridLines->rowCount(), 2);
            // SN-1 is back in the serial stock.
            EXPECT_EQ(stock::SerialStock(db()).serialsOf(modem), QStringList{QStringLiteral("SN-1")});

            onDialog<TendPackSale>([&](TendPackSale *end) {
                ended = true;
                EXPECT_EQ(end->listFirms->currentText(), QStringLiteral("Агро „Юг“ ООД"));
                // Paying now and printing are both checked by default.
                EXPECT_TRUE(end->chkPayNow->isChecked());
                EXPECT_TRUE(end->chkPrint->isChecked());
                end->chkPayNow->setChecked(false);
                EXPECT_EQ(end->lbMess->text(),
                          QStringLiteral("Сумите по описа на продажбата ще бъдат записани "
                                         "като задължение на клиента"));
                // Sold to the other firm after all.
                end->listFirms->setCurrentIndex(end->listFirms->findData(beta));
                // The print preview opened by the closing is saved as a PDF for the golden
                // comparison, and its title carries receipt number 1.
                test::savePreviewAsPdf(receiptPdf, [&](QPrintPreviewDialog *p) {
                    previewed = true;
                    EXPECT_EQ(p->windowTitle(), QStringLiteral("Стокова разписка 1"));
                });
                click(end->BitBtn1);
            });
            click(w->btnRec);
        });
        click(d->BitBtn1);
    });
    // The package sale menu action starts the whole chain of dialogs.
    main->findChild<QAction *>(QStringLiteral("mnPackSales"))->trigger();
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(previewed);

    // The receipt prints its lines as the window shows them.
    expectGolden(receiptPdf, QStringLiteral("goods_receipt.txt"));

    EXPECT_EQ(rowsOf("tmpSales"), 0);
    // The two remaining lines are logged on receipt 1 for the firm chosen at the end, not the firm
    // the package started with.
    EXPECT_EQ(
        db().scalar(QStringLiteral("select count(*) from sprSales where RazpNo = 1 and idClient = ?"), {beta})
            .toInt(),
        2);
    // Not paid now: 34 + 95 = 129 becomes the firm's debt, and no till row is written.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal, idName from payClient")),
              (QVariantList{129.0, CurLeva, beta}));
    EXPECT_EQ(rowsOf("kasa"), 0);
    EXPECT_EQ(db().firstRow(QStringLiteral("select suma, idClient from payNoFact")),
              (QVariantList{129.0, beta}));
    // What the sale took stays taken: 3 − 2 chargers and 2 − 1 modems are left.
    EXPECT_EQ(stock::inStock(db(), charger), 1);
    EXPECT_EQ(stock::inStock(db(), modem), 1);
}

TEST_P(PackSaleWindowTest, LeavingWithoutClosingAsksAndGivesEveryPieceBack)
{
    // The package window is built directly for the first firm with its 5 %.
    TsrPackSale w(session, nullptr, agro, QStringLiteral("Агро „Юг“ ООД"), 5);
    w.show();
    selectPart(&w, modem);
    click(w.btnAdd);
    ASSERT_TRUE(w.saleShown());
    click(w.CorelButton1);
    w.tbNom->trigger();
    w.barcodeScanned(kBarcode); // the scanner opens the panel of the article
    ASSERT_TRUE(w.saleShown());
    // The window stays while the panel is open.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.saleShown());
    w.barcodeScanned(kBarcode);
    click(w.CorelButton1);
    // Two lines are reserved: the modem and the charger.
    ASSERT_EQ(rowsOf("tmpSales"), 2);

    // Answering No keeps the window and its reservations.
    prompt.expectQuestion(QStringLiteral("Желаете ли да излезете без запис на продажбата?"), PromptAnswer::No,
                          PromptAnswer::No);
    click(w.btnClose);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(rowsOf("tmpSales"), 2);
    prompt.expectQuestion(QStringLiteral("Желаете ли да излезете без запис на продажбата?"),
                          PromptAnswer::Yes, PromptAnswer::No);
    click(w.btnClose);
    EXPECT_FALSE(w.isVisible());
    // Answering Yes empties tmpSales and returns every piece, the charger stock back to 3 and both
    // serials, and nothing was logged.
    EXPECT_EQ(rowsOf("tmpSales"), 0);
    EXPECT_EQ(stock::inStock(db(), charger), 3);
    QStringList serials = stock::SerialStock(db()).serialsOf(modem);
    // Sorted, because the order in which the serials come back is not checked.
    serials.sort();
    EXPECT_EQ(serials, (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-2")}));
    EXPECT_EQ(rowsOf("sprSales"), 0);
}

TEST_P(PackSaleWindowTest, APackageLeftOpenIsOfferedAgainAtStartOnThisComputerOnly)
{
    PackageLine other;
    other.idPart = charger;
    other.amount = 1;
    other.price = 17;
    // A line reserved under another computer's id for the first firm.
    ASSERT_TRUE(reserveLine(session, QStringLiteral("PC-ДРУГ"), agro, other).reserved());
    // Another computer's package is not this one's.
    QStringList modal;
    // Any modal window that formShow opens within 300 ms is recorded and closed, so a wrong offer
    // cannot block the test.
    QTimer::singleShot(300, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            modal << m->objectName();
            m->close();
        }
    });
    main->formShow();
    // Waiting 400 ms lets the 300 ms timer fire.
    QTest::qWait(400);
    EXPECT_EQ(modal, QStringList());
    EXPECT_TRUE(prompt.texts().isEmpty());

    PackageLine mine;
    mine.idPart = modem;
    mine.price = 80;
    mine.serial = QStringLiteral("SN-1");
    // A serial line at 80, reserved under this computer's id for the second firm.
    ASSERT_TRUE(reserveLine(session, kThisPc, beta, mine).reserved());
    bool reopened = false;
    onDialog<TsrPackSale>([&](TsrPackSale *w) {
        reopened = true;
        EXPECT_EQ(w->clientId(), beta);
        // The package reopens on its lines, not on the catalogue.
        EXPECT_FALSE(w->catalogueShown());
        EXPECT_EQ(w->gridLines->rowCount(), 1);
        EXPECT_EQ(w->gridLines->currentValue(QStringLiteral("notes")).toString(), QStringLiteral("SN-1"));
        onDialog<TendPackSale>([&](TendPackSale *end) {
            EXPECT_EQ(end->chosenId(), beta);
            // Pay now stays checked and printing is turned off.
            end->chkPrint->setChecked(false);
            click(end->BitBtn1);
        });
        click(w->btnRec);
    });
    main->formShow();
    EXPECT_TRUE(reopened);
    // The only message is the notice of an unfinished sale.
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Има незавършена продажба към клиент!")});
    // Paid now into the till, under the firm's name.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, Notes from kasa")),
              (QVariantList{80.0, QStringLiteral("Продажба към Бета Д'Арт ЕТ")}));
    EXPECT_EQ(db().scalar(QStringLiteral("select notes from sprSales")).toString(), QStringLiteral("SN-1"));
    // The other computer's reservation is untouched.
    EXPECT_EQ(db().scalar(QStringLiteral("select pcID from tmpSales")).toString(), QStringLiteral("PC-ДРУГ"));
}

TEST_P(PackSaleWindowTest, AnotherCurrencyIsConvertedWithTodaysRatesAndClosingWithoutThemWritesNothing)
{
    setMultiCurrency(true);
    // The modem is now bought in dollars, while its list price stays in leva.
    db().execute(QStringLiteral("update parts set ipVal = ? where id = ?"), {CurUsd, modem}); // bought in USD
    int ratesAsked = 0;
    // Counts each request for rates and refuses it.
    session.enterRates = [&](const QDate &) {
        ++ratesAsked;
        return false; // the clerk gives up
    };
    TsrPackSale w(session, nullptr, agro, QStringLiteral("Агро „Юг“ ООД"), 5);
    w.show();
    selectPart(&w, modem);
    click(w.btnAdd);
    ASSERT_TRUE(w.saleShown());
    // Taking the modem asks for rates once.
    EXPECT_EQ(ratesAsked, 1);
    EXPECT_FALSE(w.eVal->isEnabled()); // no rates: the list price's currency only
    click(w.CorelButton1);
    ASSERT_EQ(w.gridLines->rowCount(), 1);
    // Its profit needs the rates: without them nothing of the package is written.
    onDialog<TendPackSale>([&](TendPackSale *end) { click(end->BitBtn1); });
    click(w.btnRec);
    // Closing asks again and is refused. The window stays visible and enabled with its line still
    // reserved, and the log, till, unpaid and receipt tables get no row.
    EXPECT_EQ(ratesAsked, 2);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(rowsOf("tmpSales"), 1);
    EXPECT_EQ(rowsOf("sprSales") + rowsOf("kasa") + rowsOf("payNoFact") + rowsOf("razpiski"), 0);

    // With today's rates present, the currency list becomes enabled.
    db().insert(QStringLiteral("valcourse"), {{QStringLiteral("Data"), QDate::currentDate()},
                                              {QStringLiteral("USD"), 1.8},
                                              {QStringLiteral("EUR"), 1.95583}});
    w.tbNom->trigger();
    selectPart(&w, charger);
    click(w.btnAdd);
    ASSERT_TRUE(w.eVal->isEnabled());
    // 17.00 leva is 20 less the firm's 5 % and the pair's 10 %.
    EXPECT_EQ(w.ePrice->text(), QStringLiteral("17.00"));
    w.eVal->setCurrentIndex(w.eVal->findData(CurUsd));
    // 17 / 1.8 = 9.444…, shown as 9.44.
    EXPECT_EQ(w.ePrice->text(), QStringLiteral("9.44"));
    // A new discount starts again from the list price, shown in the chosen currency.
    w.eProc1->setText(QStringLiteral("0"));
    // setText does not emit textEdited, so the signal is sent by hand to run what typing would.
    Q_EMIT w.eProc1->textEdited(w.eProc1->text());
    // 20 less only the firm's 5 % is 19.00, and 19 / 1.8 = 10.555… is shown as 10.56.
    EXPECT_EQ(w.ePrice->text(), QStringLiteral("10.56")); // 19.00 leva
    click(w.CorelButton1);

    onDialog<TendPackSale>([&](TendPackSale *end) {
        end->chkPayNow->setChecked(false);
        end->chkPrint->setChecked(false);
        click(end->BitBtn1);
    });
    click(w.btnRec);
    EXPECT_FALSE(w.isVisible());
    // The debt is kept per currency: 95 leva for the modem and 10.56 dollars for the charger.
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma from payClient where idVal = ?"), {CurLeva}),
              QVariantList{95.0});
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma from payClient where idVal = ?"), {CurUsd}),
              QVariantList{10.56});
    // 10.56 × 1.8 = 19.008, so the total 114.008 is stored as 114.01.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select suma from payNoFact")).toDouble(),
                     114.01); // 95 + 10.56 x 1.8
}

TEST_P(PackSaleWindowTest, OfTwoFirmsOfOneNameTheOneChosenIsCharged)
{
    // A second firm with exactly the same name as beta.
    const qint64 twin =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Бета Д'Арт ЕТ")}});
    TsrPackSale w(session, nullptr, beta, QStringLiteral("Бета Д'Арт ЕТ"), 0);
    w.show();
    selectPart(&w, charger);
    click(w.btnAdd);
    ASSERT_TRUE(w.saleShown());
    click(w.CorelButton1);
    ASSERT_EQ(w.gridLines->rowCount(), 1);
    onDialog<TendPackSale>([&](TendPackSale *end) {
        // The closing dialog selects the package's firm by id, not by name.
        EXPECT_EQ(end->chosenId(), beta);
        // The clerk moves down the list to the other firm of the same name.
        end->listFirms->setFocus();
        // Stops at the twin, or after as many steps as the list has entries.
        for (int i = 0; i < end->listFirms->count() && end->listFirms->currentData() != twin; ++i)
            QTest::keyClick(end->listFirms, Qt::Key_Down);
        EXPECT_EQ(end->chosenId(), twin);
        end->chkPayNow->setChecked(false);
        end->chkPrint->setChecked(false);
        click(end->BitBtn1);
    });
    click(w.btnRec);
    EXPECT_FALSE(w.isVisible());
    // The debt goes to the firm chosen by id.
    EXPECT_EQ(db().scalar(QStringLiteral("select idName from payClient")).toLongLong(), twin);
}

TEST_P(PackSaleWindowTest, EnterInTheSearchOnlySearchesAndTabGoesThroughTheDiscountToThePrice)
{
    TsrPackSale w(session, nullptr, agro, QStringLiteral("Агро „Юг“ ООД"), 5);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.mnSearch->trigger();
    ASSERT_TRUE(w.searchStr->isVisible());
    EXPECT_EQ(w.focusWidget(), w.searchStr);
    test::typeKeys(w.searchStr, QStringLiteral("Зарядно*"));
    // Enter in the search field only searches; no panel opens.
    QTest::keyClick(w.searchStr, Qt::Key_Return);
    // Found and shown; nothing taken from stock until the clerk chooses it.
    EXPECT_FALSE(w.saleShown());
    EXPECT_EQ(w.gridParts->rowCount(), 1);
    EXPECT_EQ(w.focusWidget(), w.gridParts->view());
    // Enter in the grid opens the panel without reserving anything.
    QTest::keyClick(w.gridParts->view(), Qt::Key_Return);
    EXPECT_EQ(rowsOf("tmpSales"), 0);
    EXPECT_EQ(stock::inStock(db(), charger), 3);

    ASSERT_TRUE(w.saleShown());
    ASSERT_EQ(w.focusWidget(), w.eAmnt);
    QTest::keyClicks(w.eAmnt, QStringLiteral("2"));
    QTest::keyClick(w.eAmnt, Qt::Key_Tab);
    ASSERT_EQ(w.focusWidget(), w.eProc1);
    QTest::keyClicks(w.eProc1, QStringLiteral("15"));
    // 20 × (1 − 0.05 − 0.15) = 16.00: the typed 15 % takes the place of the pair's 10 %.
    EXPECT_EQ(w.ePrice->text(), QStringLiteral("16.00")); // 20 less 5 % and 15 %
    QTest::keyClick(w.eProc1, Qt::Key_Tab);
    ASSERT_EQ(w.focusWidget(), w.ePrice);
    QTest::keyClicks(w.ePrice, QStringLiteral("15.50"));
    // Enter in the price field confirms the line: 2 pieces at 15.50 are reserved, and the stock
    // goes from 3 to 1.
    QTest::keyClick(w.ePrice, Qt::Key_Return);
    EXPECT_FALSE(w.saleShown());
    const QVariantList line = db().firstRow(QStringLiteral("select amnt, Price, idPart from tmpSales"));
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[0].toInt(), 2);
    EXPECT_DOUBLE_EQ(line[1].toDouble(), 15.5);
    EXPECT_EQ(line[2].toLongLong(), charger);
    EXPECT_EQ(stock::inStock(db(), charger), 1);
}

TEST_P(PackSaleWindowTest, TheGoodsReceiptIsWrittenAsPdf)
{
    GoodsReceipt r;
    r.number = 12;
    r.day = QDate(2026, 3, 5);
    r.issuer = QStringLiteral("Сервиз Тест ООД; Сервиз „Тест“");
    r.recipient = QStringLiteral("Агро „Юг“ ООД");
    for (int i = 0; i < 70; ++i) // more than a page
        r.lines.push_back({QStringLiteral("Зарядни"),
                           QStringLiteral("Зарядно %1").arg(i),
                           {},
                           QStringLiteral("Нокиа"),
                           {},
                           {},
                           1,
                           17,
                           i % 2 ? CurUsd : CurLeva});
    // Number and day are printed as "№: number/dd.MM.yyyy".
    EXPECT_EQ(receiptNumberText(r), QStringLiteral("№: 12/05.03.2026"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(writeGoodsReceiptPdf(path, r));
    // KEEP_PDF names a path where a copy of the PDF is kept.
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("KEEP_PDF"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // "/Type /Page" also matches inside "/Type /Pages", so the page-tree entries are subtracted
    // before counting the pages.
    EXPECT_GE(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), 2);
}

// A receipt paid on the fiscal device prints its sale number under its own number.
TEST_P(PackSaleWindowTest, TheGoodsReceiptOfAPrintedSaleCarriesItsSaleNumber)
{
    // Receipt 12 has two log lines, only one of them with a sale number; receipt 13 has one line
    // without a number.
    for (const auto &[receipt, unp] :
         {std::pair{qint64(12), QString()}, std::pair{qint64(12), QStringLiteral("DT517985-0003-0000012")},
          std::pair{qint64(13), QString()}})
        db().insert(QStringLiteral("sprSales"),
                    {{QStringLiteral("idPart"), charger},
                     {QStringLiteral("Data"), QDate(2026, 3, 5)},
                     {QStringLiteral("Price"), 17.0},
                     {QStringLiteral("idVal"), CurEur},
                     {QStringLiteral("amnt"), 1},
                     {QStringLiteral("RazpNo"), receipt},
                     {QStringLiteral("Unp"),
                      unp.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(unp)}});
    // The number is found even though another line of the same receipt has none.
    EXPECT_EQ(receiptSaleNumber(db(), 12), QStringLiteral("DT517985-0003-0000012"));
    EXPECT_EQ(receiptSaleNumber(db(), 13), QString());

    GoodsReceipt r;
    r.number = 12;
    r.day = QDate(2026, 3, 5);
    r.issuer = QStringLiteral("Сервиз Тест ООД");
    r.recipient = QStringLiteral("Агро „Юг“ ООД");
    r.lines.push_back({QStringLiteral("Зарядни"), QStringLiteral("Зарядно"), {}, {}, {}, {}, 1, 17, CurEur});
    QTemporaryDir dir;
    // The same receipt is written once with the sale number and once without it.
    for (const QString &unp : {receiptSaleNumber(db(), 12), QString()}) {
        r.unp = unp;
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        ASSERT_TRUE(writeGoodsReceiptPdf(path, r));
        const QStringList pages = test::pdfPages(path);
        ASSERT_EQ(pages.size(), 1);
        QStringList lines;
        // Blank lines are dropped so that the line right after the receipt number can be checked.
        for (const QString &line : pages.first().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        const qsizetype at = lines.indexOf(QStringLiteral("№: 12/05.03.2026"));
        ASSERT_GE(at, 0) << lines.join(QLatin1Char('|')).toStdString();
        // Without a sale number, no label for it is printed at all.
        if (unp.isEmpty())
            EXPECT_FALSE(pages.first().contains(QStringLiteral("УНП")));
        else
            EXPECT_EQ(lines.value(at + 1), QStringLiteral("УНП: DT517985-0003-0000012"));
    }
}

MORLENTA_ON_BOTH_ENGINES(PackSaleWindowTest);
