// Deliveries as a clerk makes them: from the main window's command through
// the suppliers, the date, the supplier picker, the catalogue and the line
// dialog to the closed delivery.

#include "common/money.h"
#include "common/preferences.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/date_dialog.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "stock/delivery.h"
#include "stock/stock_fixture.h"
#include "stock/tfrm_back_dlvr.h"
#include "stock/tsr_dost.h"
#include "stock/tsr_dost_data.h"
#include "stock/tsr_dost_parts.h"
#include "stock/tsr_spr_dost.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace morlenta;
using morlenta::test::click;
using morlenta::test::typeInto;
using namespace morlenta::stock;
using morlenta::test::count;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// Fixture for the delivery tests: each test gets a session and database from SessionTest, and
// SetUp adds one type, one brand and two articles that the tests look up by id.
class DeliveryWindow : public SessionTest {
protected:
    // IsSkipped is checked after the base SetUp, so a skipped run adds no rows and leaves all four
    // ids at zero.
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        type = test::addType(db(), QStringLiteral("Дисплей"));
        brand = test::addBrand(db(), QStringLiteral("Samsung"));
        display = test::addPart(db(), QStringLiteral("Дисплей A50"), type, brand,
                                QStringLiteral("3800000000011"), 2);
        // Gives the display known prices: cost 10, outPrice 30, salePrice 35. The stock view's
        // price edit and the 13.0 average cost in the first test depend on these.
        db().execute(
            QStringLiteral("update parts set inPrice = 10, ipVal = 1, outPrice = 30, salePrice = 35, "
                           "opVal = 1 where id = ?"),
            {display});
        // The phone is added with no stock amount. The stock view's in-stock list therefore starts
        // with the display alone.
        phone =
            test::addPart(db(), QStringLiteral("Телефон A15"), type, brand, QStringLiteral("3800000000028"));
    }
    // The article's line: count and purchase price typed, then recorded.
    static void fillLine(TsrDostData *d, const QString &count, const QString &price)
    {
        // The count is typed before the price. The recording click then checks both fields
        // together.
        typeInto(d->dbCount, count);
        typeInto(d->dbInpPrice, price);
        click(d->BitBtn1);
    }
    // Row ids filled by SetUp and read by the tests when they pick grid rows and check the
    // database.
    qint64 type = 0, brand = 0, display = 0, phone = 0;
};

} // namespace

// Runs the whole clerk flow inside one command. Every dialog handler and prompt answer is queued
// first, and they are used in order once btInpPartsClick runs.
TEST_P(DeliveryWindow, AFirstDeliveryFromANewSupplierRaisesTheStockAndTheAccount)
{
    shell::TsrMain main(session, 3.8);
    // The supplier table is empty, so the command first asks about it. Answering Yes opens the
    // supplier window.
    prompt.expectQuestion(QStringLiteral("Няма въведени доставчици"), PromptAnswer::Yes);
    onDialog<TsrDost>([](TsrDost *w) {
        // An empty list opens on its first supplier's name.
        EXPECT_TRUE(w->editing());
        EXPECT_EQ(w->focusWidget(), w->dbPart);
        test::typeInto(w->dbPart, QStringLiteral("Мобиленд ООД"));
        click(w->btnRec);
        EXPECT_FALSE(w->editing());
        // Recording the typed name leaves exactly one supplier row, which the picker then offers.
        EXPECT_EQ(w->grid->rowCount(), 1);
        click(w->btnExit);
    });
    // The date is taken as offered. The caption check below compares it with today.
    onDialog<TsrDate>([](TsrDate *d) { click(d->findChild<QPushButton *>(QStringLiteral("btnOk"))); });
    onDialog<TsrIzbDost>([](TsrIzbDost *p) {
        EXPECT_EQ(p->cmbDost->currentText(), QStringLiteral("Мобиленд ООД"));
        click(p->btnOk);
    });
    QString caption;
    // Everything inside runs while the modal delivery window is open. The caption is copied out so
    // it can be checked after the command returns.
    onDialog<TsrDostParts>([&](TsrDostParts *w) {
        caption = w->windowTitle();
        // Recording starts disabled while the delivery has no lines.
        EXPECT_FALSE(w->btnRec->isEnabled());
        click(w->tbNom);
        ASSERT_TRUE(w->pNom->isVisible());
        // Both fixture articles are in the catalogue. Row 0 is the display, which has stock 2 at
        // cost 10.
        ASSERT_EQ(w->dxDBGrid1->rowCount(), 2);
        w->dxDBGrid1->setCurrentSourceRow(0);
        // The line dialog's handler is registered before btnAdd, because btnAdd opens the dialog
        // modally and the click does not return until the dialog closes.
        onDialog<TsrDostData>([](TsrDostData *d) {
            EXPECT_EQ(d->focusWidget(), d->dbCount);
            EXPECT_EQ(d->dbOutPrice->text(), QStringLiteral("30.00")); // the article's prices
            typeInto(d->dbInpPrice, QStringLiteral("1e5"));            // letters never arrive
            // Only the digits of "1e5" are kept, giving a price of 15 for three pieces.
            EXPECT_EQ(d->dbInpPrice->text(), QStringLiteral("15"));
            typeInto(d->dbCount, QStringLiteral("3"));
            click(d->BitBtn1);
        });
        click(w->btnAdd);
        // Adding a line hides the catalogue panel.
        EXPECT_FALSE(w->pNom->isVisible());
        EXPECT_EQ(w->lines().size(), 1);
        // The same article twice is refused.
        click(w->tbNom);
        w->dxDBGrid1->setCurrentSourceRow(0);
        // No handler is queued here. The repeated article is refused with a message before any
        // line dialog opens, so the line count stays at 1.
        click(w->btnAdd);
        EXPECT_EQ(w->lines().size(), 1);
        click(w->btnHide);
        // The second article: a price at or below its cost is refused, then corrected.
        click(w->tbNom);
        w->dxDBGrid1->setCurrentSourceRow(1);
        // The phone's line: a purchase price of 150 against a typed out price of 100 is refused.
        // The dialog stays open with focus on the price. The second fill, at 80.50, is accepted.
        onDialog<TsrDostData>([](TsrDostData *d) {
            typeInto(d->dbOutPrice, QStringLiteral("100"));
            typeInto(d->dbSalePrice, QStringLiteral("120"));
            fillLine(d, QStringLiteral("2"), QStringLiteral("150"));
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), d->dbInpPrice);
            fillLine(d, QStringLiteral("2"), QStringLiteral("80.50"));
        });
        click(w->btnAdd);
        EXPECT_EQ(w->lines().size(), 2);
        click(w->btnRec);
    });
    // Closing is confirmed. Answering No to "paid now" keeps the cash table empty and sends the
    // amounts to payments instead.
    prompt.expectQuestion(QStringLiteral("Желаете ли да приключите доставката?"), PromptAnswer::Yes);
    prompt.expectQuestion(QStringLiteral("Веднага ли са платени"), PromptAnswer::No);
    EXPECT_TRUE(main.commands().run(QStringLiteral("btInpPartsClick")));
    EXPECT_EQ(caption, deliveryCaption(QStringLiteral("Мобиленд ООД"), QDate::currentDate()));
    // Each refusal in the window was shown exactly once.
    EXPECT_EQ(prompt.texts().filter(QStringLiteral("доставната цена е по-голяма")).size(), 1);
    EXPECT_EQ(prompt.texts().filter(QStringLiteral("вече е въведена в описа")).size(), 1);
    QSqlQuery q = db().exec(QStringLiteral("select amnt, inPrice from parts order by id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    // The display's cost is averaged: (2 × 10 + 3 × 15) / 5 = 65 / 5 = 13.
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 13.0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    // The phone had no stock, so its cost is simply the new price, 80.5.
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 80.5);
    // One payment row per line value: 3 × 15 = 45 and 2 × 80.5 = 161.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select sum(Suma) from payments")).toDouble(), 45 + 161.0);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from kasa")), 0);
}

// With serial numbers on, the serial dialog decides the line's count. A duplicate serial, or one
// already in stock, is refused with its own message.
TEST_P(DeliveryWindow, SerialsTypedForALineSetItsCountAndGoIntoStock)
{
    // The serial preference is set before the window is built.
    prefs->setInt(QLatin1String(Pref::UseSN), 1);
    db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    // OLD-1 is already recorded for the phone, so typing it again counts as a serial in stock.
    db().insert(QStringLiteral("PartSN"),
                {{QStringLiteral("idPart"), phone}, {QStringLiteral("SN"), QStringLiteral("OLD-1")}});
    const qint64 supplier = db().scalar(QStringLiteral("select id from delivers")).toLongLong();
    TsrDostParts w(session, nullptr, DostMode::Delivery, supplier, QStringLiteral("Мобиленд ООД"),
                   QDate(2026, 12, 10));
    w.show();
    click(w.tbNom);
    w.dxDBGrid1->setCurrentSourceRow(1);
    // Row 1 of the catalogue is the phone. The dialogs nest: the serial handler is queued inside
    // the line handler, before btnAddSN opens it.
    onDialog<TsrDostData>([this](TsrDostData *d) {
        typeInto(d->dbCount, QStringLiteral("5"));
        onDialog<TfrmSN>([this](TfrmSN *sn) {
            for (const char *s : {"IMEI-1", "IMEI-1", "OLD-1", "IMEI-2"}) {
                typeInto(sn->eSN, QLatin1String(s));
                QTest::keyClick(sn->eSN, Qt::Key_Return);
            }
            // Of the four serials entered, the repeated IMEI-1 and the stocked OLD-1 are dropped,
            // leaving two. Each refusal leaves one prompt text.
            EXPECT_EQ(sn->serials(), (QStringList{QStringLiteral("IMEI-1"), QStringLiteral("IMEI-2")}));
            EXPECT_EQ(prompt.texts(), (QStringList{serialRepeatedText(), serialInStockText()}));
            click(sn->SpeedButton1);
        });
        click(d->btnAddSN);
        // The typed count of 5 is replaced by the two serials kept.
        EXPECT_EQ(d->dbCount->text(), QStringLiteral("2"));
        // Every serial removed: the count no longer says 2 pieces with serials.
        onDialog<TfrmSN>([](TfrmSN *sn) {
            for (int i = 0; i < 2; ++i) {
                sn->listSN->setCurrentRow(0);
                click(sn->btnDel);
            }
            EXPECT_TRUE(sn->serials().isEmpty());
            click(sn->SpeedButton1);
        });
        click(d->btnAddSN);
        // With no serials left the count becomes 0, which the record button then refuses.
        EXPECT_EQ(d->dbCount->text(), QStringLiteral("0"));
        typeInto(d->dbInpPrice, QStringLiteral("400"));
        click(d->BitBtn1);
        // Index 2 is this message, after the two serial refusals.
        EXPECT_EQ(prompt.texts().value(2),
                  QStringLiteral("Грешно въведени данни - количеството трябва да е положително число!"));
        EXPECT_TRUE(d->isVisible());
        // Opened and closed without a change, the typed count stays.
        typeInto(d->dbCount, QStringLiteral("4"));
        onDialog<TfrmSN>([](TfrmSN *sn) { click(sn->SpeedButton1); });
        click(d->btnAddSN);
        // Closing the serial dialog with an empty list and no change leaves the hand-typed 4 in
        // place.
        EXPECT_EQ(d->dbCount->text(), QStringLiteral("4"));
        onDialog<TfrmSN>([](TfrmSN *sn) {
            for (const char *s : {"IMEI-1", "IMEI-2"}) {
                typeInto(sn->eSN, QLatin1String(s));
                QTest::keyClick(sn->eSN, Qt::Key_Return);
            }
            click(sn->SpeedButton1);
        });
        // The two serials are entered again and set the count back to 2 before the line is
        // recorded.
        click(d->btnAddSN);
        EXPECT_EQ(d->dbCount->text(), QStringLiteral("2"));
        typeInto(d->dbOutPrice, QStringLiteral("500"));
        typeInto(d->dbSalePrice, QStringLiteral("550"));
        fillLine(d, QStringLiteral("2"), QStringLiteral("400"));
    });
    click(w.btnAdd);
    ASSERT_EQ(w.lines().size(), 1);
    prompt.expectQuestion(QStringLiteral("приключите"), PromptAnswer::Yes);
    // Answering Yes to "paid now" makes the payment a cash row rather than a payment row.
    prompt.expectQuestion(QStringLiteral("Веднага ли са платени"), PromptAnswer::Yes);
    click(w.btnRec);
    EXPECT_FALSE(w.isVisible());
    // Each serial becomes its own delivery row of one piece.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from sprDost where amnt = 1")), 2);
    // OLD-1 plus the two new serials.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from PartSN where idPart = ?"), {phone}), 3);
    // The cash row is negative, for 2 × 400 paid out.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), -800.0);
}

// Two parts. A window closed with unrecorded lines asks first, and only Yes closes it without
// writing. The stock view then edits an article's out price.
TEST_P(DeliveryWindow, LeavingWithLinesAsksAndTheStockViewChangesPrices)
{
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    {
        TsrDostParts w(session, nullptr, DostMode::Delivery, supplier, QStringLiteral("Мобиленд ООД"),
                       QDate::currentDate());
        w.show();
        click(w.tbNom);
        w.dxDBGrid1->setCurrentSourceRow(0);
        onDialog<TsrDostData>([](TsrDostData *d) { fillLine(d, QStringLiteral("1"), QStringLiteral("12")); });
        click(w.btnAdd);
        // No to the leave question keeps the window: close() does not hide it and nothing is
        // written.
        prompt.expectQuestion(QStringLiteral("излезете без запис"), PromptAnswer::No, PromptAnswer::No);
        w.close();
        EXPECT_TRUE(w.isVisible());
        prompt.expectQuestion(QStringLiteral("излезете без запис"), PromptAnswer::Yes, PromptAnswer::No);
        click(w.btnClose);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(count(db(), QStringLiteral("select count(*) from sprDost")), 0);
    }
    // Opened in StockView mode, with no supplier or date.
    TsrDostParts nal(session, nullptr, DostMode::StockView);
    nal.show();
    EXPECT_TRUE(nal.mnNal->isChecked());
    // The in-stock filter starts checked. The phone's zero stock keeps it off the list.
    ASSERT_EQ(nal.dxDBGrid1->rowCount(), 1); // only what is in stock
    click(nal.mnChPrice);
    click(nal.btnEditPrices);
    // A zero price is refused with the general bad-data message, and nothing is saved.
    typeInto(nal.dbEdit1, QStringLiteral("0"));
    click(nal.btnRecChanges);
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Грешно въведени данни!"));
    typeInto(nal.dbEdit1, QStringLiteral("32.50"));
    click(nal.btnRecChanges);
    EXPECT_DOUBLE_EQ(
        db().scalar(QStringLiteral("select outPrice from parts where id = ?"), {display}).toDouble(), 32.5);
    nal.mnNal->setChecked(false);
    // Unchecking the in-stock filter lists the phone too.
    EXPECT_EQ(nal.dxDBGrid1->rowCount(), 2);
}

// Keyboard only: an Enter in the search filters the grid and must not open anything. An Enter on
// the row opens the line, where Tab and Enter record it.
TEST_P(DeliveryWindow, AClerkFindsTheArticleAndTypesItsLineWithTabAndEnter)
{
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    TsrDostParts w(session, nullptr, DostMode::Delivery, supplier, QStringLiteral("Мобиленд ООД"),
                   QDate::currentDate());
    w.show();
    w.activateWindow();
    // The window must be active so the key clicks below reach the focused widgets.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    click(w.tbNom);
    ASSERT_TRUE(w.searchStr->isVisible());
    // Whatever would open on the search's Enter is a fault: it is closed and told.
    QStringList opened;
    // Polls for a modal window every 50 ms. Any it finds is recorded by class name and closed, so
    // a wrong dialog fails the test instead of blocking it.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            opened << QString::fromLatin1(m->metaObject()->className());
            m->close();
        }
    });
    guard.start(50);
    typeInto(w.searchStr, QStringLiteral("Дисплей*"));
    QTest::keyClick(w.searchStr, Qt::Key_Return);
    // 150 ms gives the guard about three polls after the Enter.
    QTest::qWait(150);
    guard.stop();
    EXPECT_EQ(opened, QStringList());
    // The pattern matches only the display's name, and focus moves to the grid so the next Enter
    // acts on the row.
    ASSERT_EQ(w.dxDBGrid1->rowCount(), 1);
    EXPECT_EQ(w.focusWidget(), w.dxDBGrid1->view());

    // Enter on the row opens its line; count, Tab, price, Enter records it.
    bool typed = false;
    onDialog<TsrDostData>([&](TsrDostData *d) {
        typed = true;
        EXPECT_EQ(d->focusWidget(), d->dbCount);
        test::typeKeys(d->dbCount, QStringLiteral("4"));
        QTest::keyClick(d->dbCount, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->dbInpPrice);
        test::typeKeys(d->dbInpPrice, QStringLiteral("21.50"));
        QTest::keyClick(d->dbInpPrice, Qt::Key_Return);
        // A dialog still open after Enter would block the test, so it is rejected after the
        // failure is reported.
        if (d->isVisible()) {
            ADD_FAILURE() << "Enter did not record the line: "
                          << prompt.texts().join(QLatin1Char('|')).toStdString();
            d->reject();
        }
    });
    QTest::keyClick(w.dxDBGrid1->view(), Qt::Key_Return);
    EXPECT_TRUE(typed);
    ASSERT_EQ(w.lines().size(), 1);
    EXPECT_EQ(w.lines().first().partId, display);
    EXPECT_EQ(w.lines().first().count, 4);
    // The typed values reach the line unchanged: part, count 4, price 21.5.
    EXPECT_DOUBLE_EQ(w.lines().first().inPrice, 21.5);
}

// A purchase price typed with a comma is the price; a third decimal is named
// by the parser with the field's caption and the line stays open, unwritten.
TEST_P(DeliveryWindow, ALinesPriceTakesACommaAndAThirdDecimalIsNamed)
{
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    TsrDostParts w(session, nullptr, DostMode::Delivery, supplier, QStringLiteral("Мобиленд ООД"),
                   QDate::currentDate());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    click(w.tbNom);
    // The display's row is chosen by its id rather than by its position.
    w.dxDBGrid1->setCurrentSourceRow(w.dxDBGrid1->sourceRowWhere(QStringLiteral("id"), display));
    bool typed = false;
    // The checks live in their own lambda. An ASSERT_ that fails then returns only from it, and
    // the handler still rejects an open dialog.
    const auto work = [&](TsrDostData *d) {
        ASSERT_EQ(d->focusWidget(), d->dbCount);
        test::typeKeys(d->dbCount, QStringLiteral("4"));
        QTest::keyClick(d->dbCount, Qt::Key_Tab);
        ASSERT_EQ(d->focusWidget(), d->dbInpPrice);
        // The minus is not accepted. The comma reads as a decimal point, so the field holds
        // 12.345, and the parser refuses it for the third decimal.
        test::typeKeys(d->dbInpPrice, QStringLiteral("-12,345")); // no minus in a price
        QTest::keyClick(d->dbInpPrice, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(prompt.texts(),
                  QStringList{parseMoney(QStringLiteral("12.345"), QStringLiteral("Доставна цена")).message});
        // Focus returns to the price with its text selected, so the next keys replace it.
        EXPECT_EQ(d->focusWidget(), d->dbInpPrice);
        EXPECT_EQ(d->dbInpPrice->selectedText(), QStringLiteral("12.345"));
        EXPECT_EQ(d->dbInpSum->text(), QStringLiteral("49.36")) << "4 × 12.34, the last amount typed";

        // 12,50 reads as 12.5, and the sum follows at once: 4 × 12.5 = 50.00.
        test::typeKeys(d->dbInpPrice, QStringLiteral("12,50"));
        EXPECT_EQ(d->dbInpSum->text(), QStringLiteral("50.00"));
        QTest::keyClick(d->dbInpPrice, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    };
    onDialog<TsrDostData>([&](TsrDostData *d) {
        typed = true;
        work(d);
        if (d->isVisible())
            d->reject();
    });
    click(w.btnAdd);
    EXPECT_TRUE(typed);
    ASSERT_EQ(w.lines().size(), 1);
    EXPECT_EQ(w.lines().first().count, 4);
    EXPECT_DOUBLE_EQ(w.lines().first().inPrice, 12.5);
    // Only the one third-decimal message was shown in the whole exchange.
    EXPECT_EQ(prompt.records().size(), 1);
}

// Returns go through the stock view. Both articles get a delivery row from the supplier at price
// 10, so the return dialog knows whom to send them back to and at what price.
TEST_P(DeliveryWindow, TheStockViewSendsPiecesBackToTheirSupplierAndKeepsTheClerksSearch)
{
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    // The second article, whose name contains the first one's, starts with a stock of 3. The phone
    // is given 5, so all three appear in stock.
    const qint64 other = test::addPart(db(), QStringLiteral("Дисплей A50 Pro"), type, brand, {}, 3);
    db().execute(QStringLiteral("update parts set amnt = 5 where id = ?"), {phone});
    for (const qint64 part : {display, other})
        db().insert(QStringLiteral("sprDost"), {{QStringLiteral("partID"), part},
                                                {QStringLiteral("Data"), QDate(2026, 12, 1)},
                                                {QStringLiteral("Price"), 10.0},
                                                {QStringLiteral("idVal"), 1},
                                                {QStringLiteral("amnt"), 2},
                                                {QStringLiteral("serial"), QString()},
                                                {QStringLiteral("idDost"), supplier}});
    shell::TsrMain main(session, 3.8);
    onDialog<TsrDostParts>([&](TsrDostParts *nal) {
        // The stock view opens on the in-stock list: the display (2), the other article (3) and
        // the phone (5).
        ASSERT_EQ(nal->dxDBGrid1->rowCount(), 3);
        typeInto(nal->searchStr, QStringLiteral("*A50*"));
        QTest::keyClick(nal->searchStr, Qt::Key_Return);
        // The wildcard search keeps the two A50 articles.
        ASSERT_EQ(nal->dxDBGrid1->rowCount(), 2);
        nal->dxDBGrid1->setCurrentSourceRow(nal->dxDBGrid1->sourceRowWhere(QStringLiteral("id"), other));
        onDialog<TfrmBackDlvr>([](TfrmBackDlvr *back) {
            EXPECT_TRUE(back->eAmnt->isEnabled());
            // Accepting the dialog's defaults returns one piece, leaving the other article at 2.
            click(back->btnRec);
        });
        click(nal->mnBack);
        // The search and the article stay, with the stock it has left.
        ASSERT_EQ(nal->dxDBGrid1->rowCount(), 2);
        EXPECT_EQ(nal->dxDBGrid1->currentValue(QStringLiteral("id")).toLongLong(), other);
        EXPECT_EQ(nal->dxDBGrid1->currentValue(QStringLiteral("amnt")).toInt(), 2);
        nal->dxDBGrid1->setCurrentSourceRow(nal->dxDBGrid1->sourceRowWhere(QStringLiteral("id"), display));
        onDialog<TfrmBackDlvr>([](TfrmBackDlvr *back) {
            EXPECT_EQ(back->cmbDost->currentText(), QStringLiteral("Мобиленд ООД"));
            EXPECT_EQ(back->eLastPrice->text(), QStringLiteral("10.00"));
            EXPECT_TRUE(back->eAmnt->isEnabled());
            // Both pieces of the display go back, and the second cash choice is picked for them.
            back->eAmnt->setValue(2);
            back->cmbKasa->setCurrentIndex(1);
            click(back->btnRec);
        });
        click(nal->mnBack);
        // Nothing left in stock of that one: the search shows the other.
        ASSERT_EQ(nal->dxDBGrid1->rowCount(), 1);
        EXPECT_EQ(nal->dxDBGrid1->currentValue(QStringLiteral("id")).toLongLong(), other);
        nal->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnPartsClick")));
    EXPECT_EQ(count(db(), QStringLiteral("select amnt from parts where id = ?"), {display}), 0);
    // The numbers show the split: the display's 2 × 10 came back into cash as 20, and the default
    // return of one piece at 10 went to payments as −10.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select sum(Suma) from payments")).toDouble(), -10.0);
}

TEST_P(DeliveryWindow, AScannedBarcodeAddsItsArticleOrStartsANewOne)
{
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    TsrDostParts w(session, nullptr, DostMode::Delivery, supplier, QStringLiteral("Мобиленд ООД"),
                   QDate::currentDate());
    w.show();
    // The handler is queued before the scan, because a known barcode opens the line dialog for its
    // article.
    onDialog<TsrDostData>([](TsrDostData *d) { fillLine(d, QStringLiteral("2"), QStringLiteral("11")); });
    w.barcodeScanned(QStringLiteral("3800000000011"));
    ASSERT_EQ(w.lines().size(), 1);
    EXPECT_EQ(w.lines().first().partId, display);
    // An unknown code offers a new article with that code.
    prompt.expectQuestion(QStringLiteral("Този баркод не е намерен"), PromptAnswer::Yes);
    // No article has this code. The Yes answer queued above opens the new-article panel with the
    // code filled in.
    w.barcodeScanned(QStringLiteral("4006381333931"));
    ASSERT_TRUE(w.pEdit->isVisible());
    EXPECT_EQ(w.dbBarcode->text(), QStringLiteral("4006381333931"));
    click(w.btnCancel);
    click(w.btnHide);
}

TEST_P(DeliveryWindow, TheDeliveryReportShowsTheChosenSuppliersRows)
{
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Мобиленд ООД")}});
    db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Друг")}});
    // One closed delivery for the first supplier gives the report a single row to find.
    ASSERT_TRUE(closeDelivery(session,
                              {supplier, QDate::currentDate(), false, 1, QDateTime::currentDateTime()},
                              {DeliveryLine{display, {}, {}, {}, {}, {}, 0, 0, 3, 12, 1, 30, 35, 1, {}}}, {})
                    .ok());
    shell::TsrMain main(session, 3.8);
    int shown = -1, afterOther = -1;
    onDialog<TsrSprDost>([&](TsrSprDost *w) {
        EXPECT_EQ(w->grid->rowCount(), 0); // empty until a report is run
        EXPECT_EQ(w->eClient->itemText(0), QStringLiteral("--- без избор ---"));
        // The field choices wait for a text to search.
        for (QRadioButton *rb : {w->rb1, w->rb2, w->rb3, w->rb4})
            EXPECT_FALSE(rb->isEnabled()) << rb->objectName().toStdString();
        // Index 0 is the "no choice" entry. Index 1 is the supplier that has the delivery.
        w->eClient->setCurrentIndex(1);
        click(w->btnSpr);
        shown = w->grid->rowCount();
        EXPECT_TRUE(w->BitBtn3->isEnabled());
        // A run shows two wait texts, the second with the row count, and leaves no wait visible
        // afterward.
        EXPECT_EQ(prompt.waits(),
                  (QStringList{QStringLiteral("Извличане на справка пo зададените данни ..."),
                               QStringLiteral("Попълване на таблицата (1 записа) , моля изчакайте ...")}));
        EXPECT_FALSE(prompt.waitShown());
        // The filter panel is checked again before each run.
        w->pFilt->setChecked(true);
        w->eClient->setCurrentIndex(2);
        // A two-character text enables the field choices. The run with it under the other supplier
        // finds nothing, and the first prompt text, checked at the end, asks for at least three
        // characters.
        typeInto(w->searchStr, QStringLiteral("A5"));
        EXPECT_TRUE(w->rb2->isEnabled());
        click(w->btnSpr);
        afterOther = w->grid->rowCount();
        // A report the database refuses leaves the filter open to ask again.
        db().execute(QStringLiteral("drop table sprDost"));
        w->pFilt->setChecked(true);
        w->eClient->setCurrentIndex(1);
        click(w->btnSpr);
        // The failure is reported as an error, the wait is closed, and the run button stays usable
        // for another try.
        EXPECT_EQ(prompt.records().last().icon, PromptIcon::Error);
        EXPECT_FALSE(prompt.waitShown());
        EXPECT_TRUE(w->btnSpr->isVisible());
        EXPECT_TRUE(w->btnSpr->isEnabled());
        click(w->BitBtn4);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnDostClick")));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(afterOther, 0);
    EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Въведете поне 3 символа за търсене!"));
}

// Runs every test of the fixture once for each parameter the macro instantiates.
MORLENTA_ON_BOTH_ENGINES(DeliveryWindow);
