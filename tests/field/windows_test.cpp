/*
 * Drives the field windows as a clerk would: the register of devices sent out for repair
 * (TfrmExt), the protocol list (TfrmProtocols) and the ready-orders export window (TfrmExpNet).
 * onDialog is handed steps to run inside the modal window of a given type, set up before the main
 * window command that opens it. The steps press buttons and check widgets, then close the window
 * so the command returns. After that the test checks the stored rows. Messages shown to the clerk
 * are collected in prompt and checked by their texts in order.
 */
#include "field/field_windows.h"
#include "field/tfrm_exp_net.h"

#include "common/money.h"
#include "field/externals.h"
#include "field/protocols.h"

#include "documents/default_templates.h"
#include "documents/document_templates.h"
#include "field_fixture.h"
#include "platform/data_grid.h"
#include "platform/grid_model.h"
#include "platform/money_edit.h"
#include "platform/pdf_text.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/preview_pdf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

using namespace morlenta;
using namespace morlenta::field;
using morlenta::test::click;
using morlenta::test::FieldTest;
using morlenta::test::onDialog;

namespace {

// Inside a dialog's step: a failure closes the dialog, so that the test ends instead of waiting.
#define REQUIRE_IN(w, cond)                                                                                  \
    if (!(cond)) {                                                                                           \
        ADD_FAILURE() << #cond;                                                                              \
        static_cast<QDialog *>(w)->done(QDialog::Rejected);                                                  \
        return;                                                                                              \
    }

// An empty subclass gives these window tests their own suite name.
class FieldWindowsTest : public FieldTest {};

// The register opened from the main window: a device comes back repaired, the
// clerk pays the service at once; a wrong date and a wrong amount are refused first.
TEST_P(FieldWindowsTest, TheClerkRecordsAReturnAndPaysTheServiceFromTheRegister)
{
    const QDate today = QDate::currentDate();
    order(21, QStringLiteral("Мария"));
    // Dispatched three days ago to a service whose name holds markup characters. The name must
    // show as plain text in the pay label and be stored as is in expenses.
    const qint64 ext = dispatch(21, today.addDays(-3), QStringLiteral("Сервиз <Юг> & Ко"));
    shell::TsrMain main(session, 3.8);
    bool ran = false;
    onDialog<TfrmExt>([&](TfrmExt *w) {
        ran = true;
        // The first filter is selected on open, and its date field is disabled.
        REQUIRE_IN(w, w->rb1->isChecked());
        EXPECT_FALSE(w->date1->isEnabled());
        // The search lists the one dispatched device. The transact button stays off while the
        // device is not back.
        click(w->BitBtn3);
        REQUIRE_IN(w, w->grid->rowCount() == 1);
        EXPECT_TRUE(w->eOrder->toPlainText().contains(QStringLiteral("Мария")));
        EXPECT_FALSE(w->btnTransact->isEnabled());
        // Recording a return shows the pBack panel, locks the grid and puts the cursor in the
        // price field.
        click(w->btnBack);
        REQUIRE_IN(w, w->pBack->isVisible());
        EXPECT_FALSE(w->grid->isEnabled());
        EXPECT_EQ(w->focusWidget(), w->ePrice);

        // A return date before the dispatch day is refused with a message and reset to today, and
        // nothing is stored.
        w->dateBack->setDate(today.addDays(-4));
        click(w->btnYes);
        EXPECT_EQ(prompt.texts().value(0), returnBeforeSendingText());
        EXPECT_EQ(w->dateBack->date(), today);
        EXPECT_FALSE(loadExternal(db(), ext)->back);

        // The comma decimal 42,50 is accepted and shown in the pay panel as 42.50.
        w->ePrice->setText(QStringLiteral("42,50"));
        click(w->btnYes);
        REQUIRE_IN(w, w->pPay->isVisible()); // "pay now" was ticked
        EXPECT_EQ(w->ePay->text(), QStringLiteral("42.50"));
        EXPECT_EQ(w->lblPay->text(), QStringLiteral("Поръчка № 21, Сервиз <Юг> & Ко"));
        EXPECT_FALSE(w->BitBtn1->isEnabled());
        EXPECT_EQ(w->focusWidget(), w->ePay);
        // A lone dot is refused as not a number, and nothing is paid.
        w->ePay->setText(QStringLiteral("."));
        click(w->btnPay);
        EXPECT_EQ(prompt.texts().value(1), notANumberText());
        EXPECT_FALSE(loadExternal(db(), ext)->payed);
        // Paying 40 instead of 42.50 stores a price of 40, as checked after the window closes.
        w->ePay->setText(QStringLiteral("40"));
        click(w->btnPay);
        EXPECT_FALSE(w->pPay->isVisible());
        EXPECT_TRUE(w->grid->isEnabled());
        EXPECT_FALSE(w->btnBack->isEnabled());
        EXPECT_FALSE(w->btnTransact->isEnabled());
        click(w->btnExit);
    });
    // runAnchor opens the register and returns once btnExit closes it.
    EXPECT_TRUE(main.commands().runAnchor(QStringLiteral("externals")));
    EXPECT_TRUE(ran);
    const ExternalRow r = *loadExternal(db(), ext);
    EXPECT_TRUE(r.back && r.success && r.payed);
    EXPECT_DOUBLE_EQ(r.price, 40);
    // The payment is one cash row of -40 and an expense noted with the service name.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), -40);
    EXPECT_EQ(db().scalar(QStringLiteral("select notes from expenses")).toString(),
              QStringLiteral("Сервиз <Юг> & Ко"));
    // Only the two refusals were shown.
    EXPECT_EQ(prompt.texts().size(), 2);
}

TEST_P(FieldWindowsTest, AnUnrepairedReturnNeedsNoPaymentAndTheOrderViewShowsItsRowsAtOnce)
{
    const QDate today = QDate::currentDate();
    order(22);
    const qint64 ext = dispatch(22, today);
    // Built directly with a fixed day instead of through the main window, and shown so that
    // visibility checks work.
    TfrmExt w(session, today);
    w.show();
    w.showOrder(22);
    EXPECT_EQ(w.lblCaption->text(), QStringLiteral("Поръчка No 22"));
    ASSERT_EQ(w.grid->rowCount(), 1);
    click(w.btnBack);
    // Index 1 records an unrepaired return. No price is asked, the row is marked paid, and no cash
    // row is written.
    w.cmbBackOk->setCurrentIndex(1);
    EXPECT_FALSE(w.ePrice->isEnabled());
    click(w.btnYes);
    EXPECT_FALSE(w.pPay->isVisible()); // nothing is owed
    EXPECT_TRUE(loadExternal(db(), ext)->payed);
    EXPECT_FALSE(w.btnTransact->isEnabled());
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa")), 0);
    // Nothing to show: the clerk is told so.
    w.rb1->setChecked(true);
    click(w.BitBtn3);
    EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Няма намерени данни по зададените критерии"));
}

TEST_P(FieldWindowsTest, AProtocolIsExtendedFromTodaysListAndPrinted)
{
    const QDate today = QDate::currentDate();
    order(31, QStringLiteral("ЕТ Касиер"));
    order(32);
    // Protocol 70 ends today at 16:45 and is open. Protocol 71 ended two days ago and is closed,
    // so only 70 is on today's list.
    const qint64 due = protocol(31, 70, today, QTime(16, 45));
    protocol(32, 71, today.addDays(-2), QTime(10, 0), true);
    shell::TsrMain main(session, 3.8);
    // Templates are installed into a temporary folder so the printout can be filled.
    session.templatesFolder = tempPath(QStringLiteral("templates"));
    documents::installDefaultTemplates(session.templatesFolder);
    QString printed;
    onDialog<TfrmProtocols>([&](TfrmProtocols *w) {
        // Printing goes to this callback, which keeps the title and the filled text.
        w->output = [&](const documents::FilledDocument &doc, const QString &title) {
            printed = title + QLatin1Char('\n') + (doc.doc ? doc.doc->toPlainText() : doc.text);
        };
        // The window opens on EndingToday, which takes no number, so the number field is off.
        EXPECT_EQ(w->cmbFilter->currentIndex(), int(EndingToday));
        EXPECT_FALSE(w->eNomer->isEnabled());
        REQUIRE_IN(w, w->dxMasterView->rowCount() == 1);
        EXPECT_EQ(w->dxMasterView->currentValue(QStringLiteral("id")).toLongLong(), due);
        // Two levels: the protocol's line, and its order beneath it.
        EXPECT_EQ(w->dxMasterView->groupColumns(), QStringList{QStringLiteral("Protocol")});
        EXPECT_FALSE(w->dxMasterView->isColumnVisible(QStringLiteral("ProtNo")));
        EXPECT_TRUE(w->dxMasterView->isColumnVisible(QStringLiteral("clientNames")));
        const QModelIndex line = w->dxMasterView->gridModel()->index(0, 0);
        // The group line shows the number, order, end date and time, and the state; Aктивен starts
        // with a Latin A here too.
        EXPECT_TRUE(line.data(GridModel::GroupTextRole)
                        .toString()
                        .contains(QStringLiteral("№ 70 към поръчка № 31, валиден до ") + dateText(today) +
                                  QStringLiteral(" 16:45, Aктивен")))
            << line.data(GridModel::GroupTextRole).toString().toStdString();
        EXPECT_EQ(w->dxMasterView->gridModel()->rowCount(line), 1);
        // Standing on the protocol's own line extends it as well.
        w->dxMasterView->view()->setCurrentIndex(line);
        EXPECT_TRUE(w->btnAgain->isEnabled());
        // Extending 70 gives 72, which ends tomorrow. Today's list empties, and the button turns
        // off with no row left.
        click(w->btnAgain);
        EXPECT_EQ(w->dxMasterView->rowCount(), 0); // its successor ends tomorrow
        EXPECT_FALSE(w->btnAgain->isEnabled());

        // One order's protocols: the number is asked for first.
        w->cmbFilter->setCurrentIndex(OfOrder);
        EXPECT_EQ(w->focusWidget(), w->eNomer);
        // OfOrder without a number is refused with a prompt before any search.
        click(w->btnSpr);
        EXPECT_EQ(prompt.texts().value(0), numberNeededText());
        w->eNomer->setText(QStringLiteral("31"));
        click(w->btnSpr);
        // Order 31 now has protocols 70 and 72.
        REQUIRE_IN(w, w->dxMasterView->rowCount() == 2);
        w->cmbFilter->setCurrentIndex(AllProtocols);
        click(w->btnSpr);
        // All three protocols, of which 70 and 71 are closed.
        REQUIRE_IN(w, w->dxMasterView->rowCount() == 3);
        QStringList states;
        for (int i = 0; i < 3; ++i) {
            w->dxMasterView->setCurrentSourceRow(i);
            states << w->dxMasterView->currentValue(QStringLiteral("txtClosed")).toString();
        }
        EXPECT_EQ(states.count(QStringLiteral("Неактивен")), 2);
        click(w->btnExit);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem6Click")));
    // The extension stored protocol 72, ending tomorrow and open.
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from protokol_ka where ProtNo = 72 and DateEnd = ? and closed = ?"),
                    {today.addDays(1), false}),
              1);
    // The printout names protocol 72 and shows the client, the old end and the new end, each with
    // the kept time 16:45.
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Протокол № 72")));
    EXPECT_TRUE(printed.contains(QStringLiteral("ЕТ Касиер")));
    EXPECT_TRUE(printed.contains(dateText(today) + QStringLiteral(", 16:45")));
    EXPECT_TRUE(printed.contains(dateText(today.addDays(1)) + QStringLiteral(", 16:45")));
}

// The printed list of protocols: all its columns across the page, not one
// number, date or time cut.
TEST_P(FieldWindowsTest, ThePrintedProtocolsListCutsNoNumberDateOrTime)
{
    const QDate today = QDate::currentDate();
    // Eight orders with long client names and sums from 1234.56 up to 9876.48. Their protocols,
    // 1000 to 1007, end from four days ago to three days ahead at 15:30 to 15:37, and those with i
    // 0, 3 and 6 are closed.
    for (int i = 0; i < 8; ++i) {
        order(50 + i, QStringLiteral("„Търговска верига Родопи Експрес“ ЕООД, обект %1").arg(i + 1), i % 2,
              false, 1234.56 * (i + 1));
        protocol(50 + i, 1000 + i, today.addDays(i - 4), QTime(15, 30 + i), i % 3 == 0);
    }
    shell::TsrMain main(session, 3.8);
    const QString path = tempPath(QStringLiteral("protokoli.pdf"));
    GridTable shown;
    onDialog<TfrmProtocols>([&](TfrmProtocols *w) {
        w->cmbFilter->setCurrentIndex(AllProtocols);
        click(w->btnSpr);
        REQUIRE_IN(w, w->dxMasterView->rowCount() == 8);
        // Expanded so that every order row is in the shown table the printout is compared with.
        w->dxMasterView->fullExpand();
        shown = w->dxMasterView->shownTable();
        // Arranged before BitBtn1 is pressed, so that the preview it brings up ends as a PDF at
        // path.
        test::savePreviewAsPdf(path);
        click(w->BitBtn1);
        click(w->btnExit);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem6Click")));
    const QString printed = test::pdfPages(path).join(QLatin1Char('\n'));
    // Every number, date and time in the shown table must appear whole in the PDF text.
    test::expectEveryFigurePrinted(shown, printed);
    EXPECT_TRUE(printed.contains(QStringLiteral("Протоколи за ремонт на касови апарати")));
}

TEST_P(FieldWindowsTest, TheExportWindowChoosesAFileAndWritesTheList)
{
    order(41, QStringLiteral("Фирма & Син"), true, false, 25);
    settings().setValue(QLatin1String(Local::PublishToInternet), true);
    // The client list is kept beside the templates, not in the test's working folder.
    session.templatesFolder = tempPath(QStringLiteral("templates"));
    QDir().mkpath(session.templatesFolder);
    TfrmExpNet w(session);
    w.show();
    // The all-orders folder button stays off until chkAll is ticked, and ticking it is saved to
    // settings at once.
    EXPECT_FALSE(w.dirAllButton->isEnabled());
    w.chkAll->setChecked(true);
    EXPECT_TRUE(settings().flag(QLatin1String(Local::ExportAllOrders)));
    const QString chosen = tempPath(QStringLiteral("spisak.txt"));
    onDialog<QFileDialog>([&](QFileDialog *d) {
        // The first name filter is HTML, so the typed name spisak.txt is stored as spisak.html.
        d->selectNameFilter(d->nameFilters().value(0)); // HTML
        d->setDirectory(QFileInfo(chosen).path());
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        REQUIRE_IN(d, name != nullptr);
        name->setText(QFileInfo(chosen).fileName());
        static_cast<QDialog *>(d)->accept();
    });
    click(w.dirAllButton);
    const QString html = tempPath(QStringLiteral("spisak.html"));
    EXPECT_EQ(settings().text(QLatin1String(Local::PathToExportAll)), html);
    // Ticking per-client export unticks all-orders; all-orders is ticked again before the export.
    w.chkClient->setChecked(true);
    EXPECT_FALSE(w.chkAll->isChecked()); // one or the other
    w.chkAll->setChecked(true);
    click(w.btnExport);
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<td>41</td>"));
    // The success message is the first prompt.
    EXPECT_TRUE(prompt.texts().value(0).startsWith(QStringLiteral("Експортът завърши успешно")));

    // The schedule: due only when chosen; a failure comes back as one text.
    EXPECT_EQ(scheduledExport(session), QString());
    // With schedule index 1 the run rewrites the removed file and returns an empty text on
    // success.
    w.cmbShed->setCurrentIndex(1);
    QFile::remove(html);
    EXPECT_EQ(scheduledExport(session), QString());
    EXPECT_TRUE(QFile::exists(html));
    // Its folder gone since: the run says so instead of passing in silence.
    settings().setValue(QLatin1String(Local::PathToExportAll), tempPath(QStringLiteral("gone/x.html")));
    EXPECT_TRUE(
        scheduledExport(session).startsWith(QStringLiteral("Експортът на готовите поръчки не е завършен")));
}

MORLENTA_ON_BOTH_ENGINES(FieldWindowsTest);

} // namespace
