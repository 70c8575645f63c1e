// The order commands as a clerk uses them: from the main window's command,
// through the dialogs that open, to the rows written.

#include "common/money.h"
#include "common/rights.h"
#include "data/database.h"
#include "documents/document_templates.h"
#include "orders/order_parts_fixture.h"
#include "orders/order_settlement.h"
#include "orders/tfrm_otchet.h"
#include "orders/tfrm_por_parts.h"
#include "orders/tfrm_spr_por.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace morlenta;
using morlenta::test::click;
using morlenta::test::typeInto;
using morlenta::test::typeKeys;
using namespace morlenta::orders;
using morlenta::test::onDialog;
using morlenta::test::PartsFixture;
using morlenta::test::SessionTest;

namespace {

// The order number asked by the order commands.
void answerNumber(qint64 number)
{
    // The answer is set up before the command runs. It types the number into the order-number
    // dialog and confirms it.
    onDialog<TfrmPorNo>([number](TfrmPorNo *ask) {
        typeInto(ask->ePorNo, QString::number(number));
        click(ask->btnNum);
    });
}

// Fixture for the order flows. The fee preference is set to 10, and one technician and one display
// part are created (3 in stock at 40, as the picker test counts).
class ClerkFlow : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        prefs->setNum(QLatin1String(Pref::Taksa), 10);
        PartsFixture f(db());
        technician = f.clerk(QStringLiteral("Петър"));
        display = f.part(QStringLiteral("Дисплей A50"), 3, 40);
    }
    void order(qint64 id, const QVariantMap &extra = {})
    {
        // The defaults describe an open, unpaid order worth only the fee: taksa 10, sumAll 10.
        // Keys given in extra replace the defaults before the map is turned into the row that is
        // inserted.
        QVariantMap row{{QStringLiteral("idPor"), id},
                        {QStringLiteral("clientNames"), QStringLiteral("Иван Иванов")},
                        {QStringLiteral("Serial"), QStringLiteral("R58M1234")},
                        {QStringLiteral("idClerk"), technician},
                        {QStringLiteral("TypeWarr"), 0},
                        {QStringLiteral("taksa"), 10.0},
                        {QStringLiteral("sumParts"), 0.0},
                        {QStringLiteral("sumTrud"), 0.0},
                        {QStringLiteral("sumAll"), 10.0},
                        {QStringLiteral("ready"), false},
                        {QStringLiteral("payed"), false},
                        {QStringLiteral("porState"), 1},
                        {QStringLiteral("codeGet"), QStringLiteral("REP")},
                        {QStringLiteral("PorDate"), QDate::currentDate()}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        data::Row values;
        for (auto it = row.begin(); it != row.end(); ++it)
            values.append({it.key(), it.value()});
        db().insert(QStringLiteral("porychka"), values);
    }
    // Adds one display on the order at the given price.
    void partLine(qint64 idPor, double price)
    {
        db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), idPor},
                                                   {QStringLiteral("idPart"), display},
                                                   {QStringLiteral("amnt"), 1},
                                                   {QStringLiteral("priceLV"), price}});
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return db().scalar(sql, params); }
    qint64 technician = 0, display = 0;
};

} // namespace

TEST_P(ClerkFlow, APartFromStockReachesTheOrderThroughThePicker)
{
    order(7);
    shell::TsrMain main(session, 3.8);
    answerNumber(7);
    int linesAfter = -1;
    // The picker opens from the order window's add button, so its handler is set up inside the
    // order window's handler, before that button is clicked.
    onDialog<TfrmOtchet>([&](TfrmOtchet *w) {
        EXPECT_EQ(w->mode(), OrderMode::Parts);
        onDialog<TfrmPorParts>([](TfrmPorParts *picker) {
            // Everything the clerk needs answers, Cancel included.
            EXPECT_TRUE(picker->isEnabled());
            EXPECT_TRUE(picker->btnCancel->isEnabled());
            ASSERT_EQ(picker->grNal->rowCount(), 1);
            // The first stock row is picked. Button1 must show the quantity field, where 2 is
            // typed and recorded. The picker is rejected if it is still open, so control returns
            // to the order window.
            picker->grNal->setCurrentSourceRow(0);
            click(picker->Button1);
            ASSERT_TRUE(picker->eAmnt->isVisible());
            typeInto(picker->eAmnt, QStringLiteral("2"));
            click(picker->btnRec);
            if (picker->isVisible())
                picker->reject();
        });
        click(w->btnAddPart);
        linesAfter = w->gridParts->rowCount();
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("bPPorClick")));
    EXPECT_EQ(linesAfter, 1);
    // Two units reach the order, stock drops from 3 to 1, and the parts sum is 2 × 40 = 80.
    EXPECT_EQ(value(QStringLiteral("select sum(amnt) from PartsInPor where idPor = 7")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("select amnt from parts where id = ?"), {display}).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sumParts from porychka where idPor = 7")).toDouble(), 80.0);
}

TEST_P(ClerkFlow, TheSerialCardGoesWithTheReplacementTakenBack)
{
    order(12);
    // A board with one serial, SN-NEW-1, is found through a wildcard search on its type.
    PartsFixture(db()).part(QStringLiteral("Платка A50"), 1, 90, {QStringLiteral("SN-NEW-1")},
                            QStringLiteral("Платка"));
    shell::TsrMain main(session, 3.8);
    answerNumber(12);
    bool cardOffered = false, cardAfterTakeBack = true;
    int printed = 0;
    onDialog<TfrmOtchet>([&](TfrmOtchet *w) {
        // Printing goes through this callback, which only counts calls.
        w->output = [&](const documents::FilledDocument &, const QString &) { ++printed; };
        onDialog<TfrmPorParts>([](TfrmPorParts *picker) {
            picker->eType->setText(QStringLiteral("Платка*"));
            click(picker->btnSearch);
            ASSERT_EQ(picker->grNal->rowCount(), 1);
            click(picker->Button1);
            click(picker->btnRec);
            if (picker->isVisible())
                picker->reject();
        });
        click(w->btnAddPart);
        // The serial card button is shown once the board with a serial is on the order, and hidden
        // again after the board is taken back.
        cardOffered = w->btnProtSN->isVisible();
        w->gridParts->setCurrentCell(0, 0);
        click(w->btnDelPart);
        cardAfterTakeBack = w->btnProtSN->isVisible();
        w->btnProtSNClick(); // a remembered serial whose replacement is gone prints nothing
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("bPPorClick")));
    EXPECT_TRUE(cardOffered);
    EXPECT_FALSE(cardAfterTakeBack);
    EXPECT_EQ(printed, 0);
    // Taking the board back leaves no replacement-serial row behind.
    EXPECT_EQ(value(QStringLiteral("select count(*) from replaceSN")).toInt(), 0);
}

TEST_P(ClerkFlow, PaymentTakesTheTotalStoredAtCompletionAfterTheFirmsDiscountChanged)
{
    // Completed without a discount; the client's firm got 10 % on parts afterwards.
    db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Иван Иванов")},
                                          {QStringLiteral("Reduction"), 10.0}});
    // The stored total of 50 is 40 for parts plus the fee of 10. A 10 % reduction on parts would
    // now give 36 + 10 = 46, but the payment window shows and pays the stored 50.00.
    order(8, {{QStringLiteral("sumParts"), 40.0},
              {QStringLiteral("sumAll"), 50.0},
              {QStringLiteral("ready"), true},
              {QStringLiteral("readyDate"), QDate::currentDate()},
              {QStringLiteral("porState"), 3}});
    partLine(8, 40);
    shell::TsrMain main(session, 3.8);
    answerNumber(8);
    QString shown;
    onDialog<TfrmOtchet>([&](TfrmOtchet *w) {
        EXPECT_EQ(w->mode(), OrderMode::Pay);
        shown = w->eSuma->text();
        click(w->btnPay);
        if (w->isVisible())
            w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("bPayClick")));
    EXPECT_EQ(shown, QStringLiteral("50.00"));
    EXPECT_TRUE(value(QStringLiteral("select payed from porychka where idPor = 8")).toBool());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(Suma) from kasa")).toDouble(), 50.0);
}

// The payment window's total typed as a clerk types it: a third decimal is
// named by the parser with the field's caption and nothing is paid; a comma
// is taken as the point, and the discount follows the total.
TEST_P(ClerkFlow, ThePaymentTakesATotalTypedWithACommaAndNamesAThirdDecimal)
{
    order(11, {{QStringLiteral("sumParts"), 40.0},
               {QStringLiteral("sumAll"), 50.0},
               {QStringLiteral("ready"), true},
               {QStringLiteral("readyDate"), QDate::currentDate()},
               {QStringLiteral("porState"), 3}});
    partLine(11, 40);
    shell::TsrMain main(session, 3.8);
    answerNumber(11);
    bool opened = false;
    const auto work = [&](TfrmOtchet *w) {
        ASSERT_EQ(w->mode(), OrderMode::Pay);
        ASSERT_TRUE(w->eSuma->isEnabled());
        // Three decimals stay in the field after Tab, and Pay shows only the parser's message with
        // the "Общо" caption. The window stays open, focus and a full selection return to the
        // field, and nothing is paid.
        typeInto(w->eSuma, QStringLiteral("48.505"));
        QTest::keyClick(w->eSuma, Qt::Key_Tab);
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("48.505"));
        click(w->btnPay);
        EXPECT_EQ(prompt.texts(),
                  QStringList{parseMoney(QStringLiteral("48.505"), QStringLiteral("Общо")).message});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), w->eSuma);
        EXPECT_EQ(w->eSuma->selectedText(), QStringLiteral("48.505"));
        EXPECT_FALSE(value(QStringLiteral("select payed from porychka where idPor = 11")).toBool());
        EXPECT_EQ(value(QStringLiteral("select count(*) from kasa")).toInt(), 0);

        // With 48,50 typed, the discount follows the total: 50 - 48.50 = 1.50. Leaving the field
        // turns the comma into a point.
        typeKeys(w->eSuma, QStringLiteral("48,50"));
        EXPECT_EQ(w->eOtst->text(), QStringLiteral("1.50"));
        QTest::keyClick(w->eSuma, Qt::Key_Tab);
        EXPECT_EQ(w->eSuma->text(), QStringLiteral("48.50"));
        click(w->btnPay);
    };
    onDialog<TfrmOtchet>([&](TfrmOtchet *w) {
        opened = true;
        work(w);
        if (w->isVisible())
            w->QDialog::reject();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("bPayClick")));
    EXPECT_TRUE(opened);
    // Only the three-decimal message was shown; the payment that went through raised no prompt.
    EXPECT_EQ(prompt.records().size(), 1) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(value(QStringLiteral("select payed from porychka where idPor = 11")).toBool());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(Suma) from kasa")).toDouble(), 48.5);
}

TEST_P(ClerkFlow, CompletionUnderAWarrantorThatIsNoLongerASupplierAsksFirst)
{
    // The order is under a warrantor of type 2 whose name is not among the suppliers, so
    // completing it asks first.
    order(9, {{QStringLiteral("TypeWarr"), 2},
              {QStringLiteral("WarName"), QStringLiteral("Гарант ЕООД")},
              {QStringLiteral("sumParts"), 40.0},
              {QStringLiteral("taksa"), 0.0},
              {QStringLiteral("sumAll"), 0.0}});
    partLine(9, 40);
    shell::TsrMain main(session, 3.8);
    // The warning is computed directly to check that it names the warrantor.
    const QString warning = missingWarrantorWarning(db(), 9, OrderAmounts{.parts = 40}).value_or(QString());
    ASSERT_TRUE(warning.contains(QStringLiteral("Гарант ЕООД"))) << warning.toStdString();
    bool stillOpenAfterNo = false;
    // The first pass answers No: the window stays open in Complete mode and the order is not
    // marked ready. The second pass answers Yes and completes the order.
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        prompt.expectQuestion(QStringLiteral("вече не е в списъка на доставчиците"), answer);
        answerNumber(9);
        onDialog<TfrmOtchet>([&](TfrmOtchet *w) {
            click(w->btnReady);
            if (answer == PromptAnswer::No) {
                stillOpenAfterNo = w->isVisible() && w->mode() == OrderMode::Complete;
                w->QDialog::reject();
            } else if (w->isVisible()) {
                w->QDialog::reject();
            }
        });
        EXPECT_TRUE(main.commands().run(QStringLiteral("bOtClick")));
        if (answer == PromptAnswer::No) {
            EXPECT_TRUE(stillOpenAfterNo);
            EXPECT_FALSE(value(QStringLiteral("select ready from porychka where idPor = 9")).toBool());
        }
    }
    EXPECT_TRUE(value(QStringLiteral("select ready from porychka where idPor = 9")).toBool());
    // Completing the order under the warrantor writes no warranty row and no payment.
    EXPECT_EQ(value(QStringLiteral("select count(*) from otchet_warranties")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from payments")).toInt(), 0);
}

TEST_P(ClerkFlow, WithoutTechniciansAClerkWithoutTheRightIsNotLetIntoTheClerksWindow)
{
    // With the only technician deleted and the clerks right set to '2', the completion command
    // must stop before opening any window.
    db().execute(QStringLiteral("delete from clerks where id = ?"), {technician});
    order(10);
    session.rights[Right::Clerks - 1] = QLatin1Char('2');
    shell::TsrMain main(session, 3.8);
    answerNumber(10);
    QStringList opened;
    // Whatever opens after the number is recorded and closed.
    QTimer probe;
    // Every 10 ms any modal window other than the order-number dialog is recorded and closed, so
    // an unexpected window fails the check instead of blocking the test.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget(); w && !qobject_cast<TfrmPorNo *>(w)) {
            opened << w->objectName();
            w->close();
        }
    });
    probe.start(10);
    EXPECT_TRUE(main.commands().run(QStringLiteral("bOtClick")));
    probe.stop();
    EXPECT_EQ(opened, QStringList());
    // The only thing shown is the no-technicians message.
    EXPECT_EQ(prompt.texts(), QStringList{noTechniciansText()});
}

TEST_P(ClerkFlow, TheRegisterOpenedAgainStartsFromTheSearch)
{
    order(11);
    shell::TsrMain main(session, 3.8);
    // The first opening lists the unfinished repairs and finds the one order. The second opening
    // must show an empty list with the order buttons disabled and the filter panel checked,
    // instead of keeping the earlier list.
    for (int opening = 0; opening < 2; ++opening) {
        onDialog<TfrmSprPor>([opening](TfrmSprPor *r) {
            if (opening == 0) {
                click(r->BitBtn1); // the unfinished repairs
                EXPECT_EQ(r->dtPor->rowCount(), 1);
                EXPECT_TRUE(r->btnOtchet->isEnabled());
            } else {
                EXPECT_EQ(r->dtPor->rowCount(), 0);
                EXPECT_FALSE(r->btnOtchet->isEnabled());
                EXPECT_FALSE(r->btnPay->isEnabled());
                EXPECT_TRUE(r->pnlFilter->isChecked());
            }
            r->close();
        });
        EXPECT_TRUE(main.commands().run(QStringLiteral("mnPorClick")));
    }
}

MORLENTA_ON_BOTH_ENGINES(ClerkFlow);
