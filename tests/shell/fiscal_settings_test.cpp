// This computer's fiscal device in the settings window, against a Net.FP
// server of the tests: the list asked for, a printer chosen and saved, a
// server that does not answer.

#include "common/local_settings.h"
#include "common/preferences.h"
#include "common/session.h"
#include "data/database.h"
#include "fiscal/fiscal_device.h"
#include "fiscal/netfp_client.h"
#include "shell/fiscal_page.h"
#include "shell/fiscal_settings.h"
#include "shell/own_firm.h"
#include "shell/tsr_main.h"
#include "shell/tsr_nastr.h"
#include "support/modal.h"
#include "support/netfp_server.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::click;
using morlenta::test::NetFpServer;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;
using morlenta::test::typeInto;

// Tax numbers match after the country prefix and the spaces are dropped. An empty device number
// differs, and a firm with neither number entered never gets a warning.
TEST(FiscalSettings, TheOwnFirmsTaxNumberIsComparedWithoutItsPrefixAndSpaces)
{
    OwnFirm own;
    own.bulstat = QStringLiteral("000713391");
    own.taxNumber = QStringLiteral("BG000713391");
    struct Case {
        const char *device;
        bool differs;
    };
    for (const Case &c : {Case{"000713391", false}, Case{"BG000713391", false}, Case{" 000 713 391", false},
                          Case{"121212121", true}, Case{"", true}})
        EXPECT_EQ(taxNumberDiffers(QString::fromUtf8(c.device), own), c.differs) << c.device;
    // A firm whose numbers are not entered: nothing to warn about.
    EXPECT_FALSE(taxNumberDiffers(QStringLiteral("121212121"), OwnFirm{}));

    // serverAddressRefusal returns a message for a rejected address and an empty string for an
    // accepted one. An http or https scheme and a host are needed, while surrounding spaces are
    // tolerated.
    for (const char *bad : {"", "localhost:8001", "ftp://localhost:8001", "http://", "нищо"})
        EXPECT_FALSE(serverAddressRefusal(QString::fromUtf8(bad)).isEmpty()) << bad;
    for (const char *good : {"http://localhost:8001", "https://fp.shop.bg", " http://127.0.0.1:8001/ "})
        EXPECT_TRUE(serverAddressRefusal(QString::fromUtf8(good)).isEmpty()) << good;
}

namespace {

class FiscalSettingsWindow : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        settings().setValue(QLatin1String(Local::FirstRun), QStringLiteral("2026-01-05"));
        settings().setValue(QLatin1String(Local::SettingsShown), QStringLiteral("2026-01-05"));
        // The own firm has a VAT number with its country prefix and a bulstat without it. The
        // first printer matches these numbers and the second does not.
        db().insert(QStringLiteral("myinfo"), {{QStringLiteral("Name"), QStringLiteral("Сервиз Тест ООД")},
                                               {QStringLiteral("ndr"), QStringLiteral("BG000713391")},
                                               {QStringLiteral("bulstat"), QStringLiteral("000713391")}});
        // own keeps the test server's default printer, later shown with serial DT279013 and tax
        // number 000713391. other belongs to another firm and allows 32 characters per item line.
        NetFpServer::Printer own;
        NetFpServer::Printer other;
        other.id = QStringLiteral("zk123456");
        other.serialNumber = QStringLiteral("ZK123456");
        other.model = QStringLiteral("FMP-350X");
        other.manufacturer = QStringLiteral("Tremol");
        other.taxIdentificationNumber = QStringLiteral("121212121");
        other.itemTextMaxLength = 32;
        // The server answers with both printers in this order, which is also the order of the
        // device list.
        server = std::make_unique<NetFpServer>(QList<NetFpServer::Printer>{own, other});
    }
    // The settings through the main window's command, on the device's page.
    void inSettings(const std::function<void(TsrNastr *, FiscalPage *)> &step)
    {
        // Runs the step on the fiscal page of the settings window, opened through the main
        // window's command. If the step leaves the window open, BitBtn2 is pressed when enabled
        // and then BitBtn3, so the modal window always closes and the command returns.
        TsrMain w(session, 3.8);
        w.show();
        bool opened = false;
        onDialog<TsrNastr>([&](TsrNastr *d) {
            opened = true;
            d->PageControl1->setCurrentWidget(d->pgFiscal);
            step(d, d->pgFiscal);
            if (d->isVisible()) {
                if (d->BitBtn2->isEnabled())
                    click(d->BitBtn2);
                click(d->BitBtn3);
            }
        });
        EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
        EXPECT_TRUE(opened);
    }
    static QStringList entries(QComboBox *c)
    {
        // Item texts in list order, so a whole list can be compared at once.
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    std::unique_ptr<NetFpServer> server;
};

} // namespace

TEST_P(FiscalSettingsWindow, AClerkFindsThePrintersChoosesOneAndSavesIt)
{
    inSettings([&](TsrNastr *d, FiscalPage *p) {
        // Before any search there is the default server, only the entry for no device, and
        // disabled tax groups.
        EXPECT_EQ(p->eServer->text(), QStringLiteral("http://localhost:8001"));
        EXPECT_EQ(entries(p->cmbDevice), QStringList{QStringLiteral("Без фискално устройство")});
        EXPECT_FALSE(p->cmbGroupServices->isEnabled());

        typeInto(p->eServer, server->url());
        click(p->btnSearch);
        EXPECT_TRUE(
            prompt.waits().contains(QStringLiteral("Търсене на фискалните устройства на сървъра ...")));
        EXPECT_FALSE(prompt.waitShown());
        EXPECT_EQ(entries(p->cmbDevice), (QStringList{QStringLiteral("Без фискално устройство"),
                                                      QStringLiteral("FP-2000 DT279013 (ЕИК 000713391)"),
                                                      QStringLiteral("FMP-350X ZK123456 (ЕИК 121212121)")}));
        // The list fills but the choice stays on no device until the clerk picks one, and focus
        // moves to the list.
        EXPECT_EQ(p->cmbDevice->currentIndex(), 0);
        EXPECT_EQ(d->focusWidget(), p->cmbDevice);
        EXPECT_TRUE(d->BitBtn1->isEnabled());

        // The own firm's printer: no warning; the groups of a VAT-registered shop.
        QTest::keyClick(p->cmbDevice, Qt::Key_Down);
        // Choosing the firm's own printer raises no prompt at all.
        EXPECT_TRUE(prompt.records().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(p->lblModel->text(), QStringLiteral("FP-2000"));
        EXPECT_EQ(p->lblSerial->text(), QStringLiteral("DT279013"));
        EXPECT_EQ(p->lblTaxNumber->text(), QStringLiteral("000713391"));
        EXPECT_EQ(p->cmbGroupServices->currentText(), QStringLiteral("Б"));
        EXPECT_EQ(p->cmbGroupGoods->currentText(), QStringLiteral("Б"));

        // Another firm's printer: one warning, and it may still be chosen.
        QTest::keyClick(p->cmbDevice, Qt::Key_Down);
        ASSERT_EQ(prompt.records().size(), 1);
        EXPECT_EQ(prompt.records().first().icon, PromptIcon::Warning);
        EXPECT_TRUE(prompt.texts().first().startsWith(QStringLiteral(
            "Фискалното устройство ZK123456 е регистрирано на ЕИК 121212121, а фирмата е с ЕИК "
            "000713391.")))
            << prompt.texts().first().toStdString();
        EXPECT_EQ(p->lblModel->text(), QStringLiteral("FMP-350X"));
        EXPECT_EQ(p->lblTaxNumber->text(), QStringLiteral("121212121"));
        p->cmbGroupGoods->setFocus();
        // Key Up moves the goods group to А, while services keeps Б.
        QTest::keyClick(p->cmbGroupGoods, Qt::Key_Up);
        EXPECT_EQ(p->cmbGroupGoods->currentText(), QStringLiteral("А"));
        // Saving writes the choice, disables BitBtn1 until something changes, and prompts nothing
        // more.
        click(d->BitBtn1);
        EXPECT_FALSE(d->BitBtn1->isEnabled());
        EXPECT_EQ(prompt.records().size(), 1);
        click(d->BitBtn3);
    });
    const auto stored = fiscal::deviceOf(settings());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->server, server->url());
    EXPECT_EQ(stored->printerId, QStringLiteral("zk123456"));
    EXPECT_EQ(stored->serial, QStringLiteral("ZK123456"));
    EXPECT_EQ(stored->model, QStringLiteral("FMP-350X"));
    EXPECT_EQ(stored->taxNumber, QStringLiteral("121212121"));
    EXPECT_EQ(stored->itemTextMax, 32);
    // Groups are stored as numbers: Б as 2 and А as 1.
    EXPECT_EQ(stored->taxGroupServices, 2);
    EXPECT_EQ(stored->taxGroupGoods, 1);

    // Opened again, the stored choice shows without asking the server.
    const qsizetype asked = server->requests().size();
    inSettings([&](TsrNastr *d, FiscalPage *p) {
        EXPECT_EQ(p->eServer->text(), server->url());
        // Until the clerk searches, only the stored device is listed.
        EXPECT_EQ(entries(p->cmbDevice), (QStringList{QStringLiteral("Без фискално устройство"),
                                                      QStringLiteral("FMP-350X ZK123456 (ЕИК 121212121)")}));
        EXPECT_EQ(p->cmbDevice->currentIndex(), 1);
        EXPECT_EQ(p->lblSerial->text(), QStringLiteral("ZK123456"));
        EXPECT_EQ(p->cmbGroupGoods->currentText(), QStringLiteral("А"));
        EXPECT_FALSE(d->BitBtn1->isEnabled());
        // Asked again, the list keeps the choice where it stands.
        click(p->btnSearch);
        // The search adds the other printer back, while the stored one stays current.
        EXPECT_EQ(p->cmbDevice->count(), 3);
        EXPECT_EQ(p->cmbDevice->currentText(), QStringLiteral("FMP-350X ZK123456 (ЕИК 121212121)"));
        // "Без фискално устройство" takes the device off this computer.
        p->cmbDevice->setFocus();
        QTest::keyClick(p->cmbDevice, Qt::Key_Home);
        EXPECT_EQ(p->cmbDevice->currentIndex(), 0);
        EXPECT_TRUE(p->lblSerial->text().isEmpty());
        click(d->BitBtn1);
        click(d->BitBtn3);
    });
    EXPECT_GT(server->requests().size(), asked);
    // Choosing no device removes the device but keeps the server address.
    EXPECT_FALSE(fiscal::deviceOf(settings()).has_value());
    EXPECT_EQ(fiscal::serverOf(settings()), server->url());
}

// A server that is not there or answers with no protocol: the message in
// Bulgarian, the stored device as it was, the other settings still saved.
TEST_P(FiscalSettingsWindow, AServerThatDoesNotAnswerKeepsTheChoiceAndTheRestIsSaved)
{
    // A device already stored, so the window opens with it chosen at index 1.
    fiscal::DeviceSettings device;
    device.server = server->url();
    device.printerId = QStringLiteral("dt279013");
    device.serial = QStringLiteral("DT279013");
    device.model = QStringLiteral("FP-2000");
    device.taxNumber = QStringLiteral("000713391");
    device.taxGroupGoods = 1;
    fiscal::saveDevice(settings(), device);

    inSettings([&](TsrNastr *d, FiscalPage *p) {
        ASSERT_EQ(p->cmbDevice->currentIndex(), 1);
        // An address without a scheme is refused before any request: no wait is shown and focus
        // returns to the field.
        typeInto(p->eServer, QStringLiteral("localhost:8001"));
        click(p->btnSearch);
        EXPECT_EQ(prompt.texts().last(), serverAddressRefusal(QStringLiteral("localhost")));
        EXPECT_EQ(d->focusWidget(), p->eServer);
        EXPECT_TRUE(prompt.waits().isEmpty());

        typeInto(p->eServer, server->url());
        // An HTML reply instead of the protocol's answer gives an unreadable-answer message, and a
        // stopped server gives the no-connection text.
        server->setAnswer(NetFpServer::Answer::Html);
        click(p->btnSearch);
        EXPECT_TRUE(prompt.texts().last().startsWith(QStringLiteral(
            "Списъкът на фискалните устройства не е получен:\nФискалният сървър върна неразбираем")))
            << prompt.texts().last().toStdString();
        server->setAnswer(NetFpServer::Answer::Protocol);
        server->stopListening();
        click(p->btnSearch);
        EXPECT_TRUE(prompt.texts().last().contains(fiscal::noConnectionText()))
            << prompt.texts().last().toStdString();
        EXPECT_FALSE(prompt.waitShown());
        // None of the failed searches changes the list or the stored choice.
        EXPECT_EQ(p->cmbDevice->count(), 2);
        EXPECT_EQ(p->cmbDevice->currentIndex(), 1);
        EXPECT_EQ(p->lblSerial->text(), QStringLiteral("DT279013"));

        // The rest of the settings go on as always.
        QTest::mouseClick(d->Radio1, Qt::LeftButton, {}, QPoint(6, d->Radio1->height() / 2));
        ASSERT_TRUE(d->BitBtn1->isEnabled());
        click(d->BitBtn1);
        EXPECT_FALSE(d->BitBtn1->isEnabled());
        click(d->BitBtn3);
    });
    // The printer setting from Radio1 was saved, while the device stayed as stored.
    EXPECT_EQ(settings().text(QLatin1String(Local::Printer)), QStringLiteral("Matrix"));
    const auto stored = fiscal::deviceOf(settings());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->printerId, QStringLiteral("dt279013"));
    EXPECT_EQ(stored->serial, QStringLiteral("DT279013"));
    EXPECT_EQ(stored->taxGroupGoods, 1);
}

// A shop that charges no VAT is offered group "А" for a new device.
TEST_P(FiscalSettingsWindow, AShopWithoutVatIsOfferedGroupA)
{
    // An ndr equal to the bulstat, without a country prefix, leaves the shop counted as not VAT
    // registered.
    db().execute(QStringLiteral("update myinfo set ndr = ?"), {QStringLiteral("000713391")});
    inSettings([&](TsrNastr *d, FiscalPage *p) {
        typeInto(p->eServer, server->url());
        click(p->btnSearch);
        p->cmbDevice->setFocus();
        QTest::keyClick(p->cmbDevice, Qt::Key_Down);
        EXPECT_EQ(p->cmbGroupServices->currentText(), QStringLiteral("А"));
        EXPECT_EQ(p->cmbGroupGoods->currentText(), QStringLiteral("А"));
        click(d->BitBtn1);
        click(d->BitBtn3);
    });
    ASSERT_TRUE(fiscal::deviceOf(settings()).has_value());
    // Group А is stored as 1.
    EXPECT_EQ(fiscal::deviceOf(settings())->taxGroupServices, 1);
    // Once the invoices were told the shop is VAT registered, that counts.
    settings().setValue(QLatin1String(Local::DdsRegistration), true);
    EXPECT_TRUE(ownFirmVatRegistered(settings(), loadOwnFirm(db())));
}

// The first start of a day after a day of receipts without its Z report.
TEST_P(FiscalSettingsWindow, TheMainWindowOffersTheZReportOfTheDayBefore)
{
    fiscal::DeviceSettings device;
    device.server = server->url();
    device.printerId = QStringLiteral("dt279013");
    device.serial = QStringLiteral("DT279013");
    fiscal::saveDevice(settings(), device);
    // Clerk 1 gets a fiscal operator number and password.
    db().execute(QStringLiteral("update clerks set FpOperator = ?, FpPassword = ? where id = ?"),
                 {1, QStringLiteral("0001"), 1});
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // A receipt made yesterday on the stored device, with no Z report recorded for that day.
    db().insert(QStringLiteral("fiscal_receipts"),
                {{QStringLiteral("Kind"), 1},
                 {QStringLiteral("Unp"), QStringLiteral("DT279013-0001-0000001")},
                 {QStringLiteral("Number"), QStringLiteral("0000001")},
                 {QStringLiteral("Amount"), 12.0},
                 {QStringLiteral("Serial"), QStringLiteral("DT279013")},
                 {QStringLiteral("idUser"), 1},
                 {QStringLiteral("Made"), QDateTime(yesterday, QTime(18, 0))}});
    // The question names yesterday's day; answering Yes has the Z report printed.
    prompt.expectQuestion(QStringLiteral("Дневният отчет (Z) за %1 не е отпечатан. Да го отпечатам ли сега?")
                              .arg(yesterday.toString(QStringLiteral("dd.MM.yyyy"))),
                          PromptAnswer::Yes);
    TsrMain w(session, 3.8);
    w.show();
    // Called by hand; the Z report is printed on the server and recorded in fiscal_zreports.
    w.formShow();
    ASSERT_EQ(server->printed().size(), 1) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server->printed().first().kind, QStringLiteral("zreport"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from fiscal_zreports")).toInt(), 1);
    // Started again the same day: nothing is asked.
    w.formShow();
    // With the Z report recorded, the second call asks nothing and prints nothing.
    EXPECT_EQ(server->printed().size(), 1);
}

MORLENTA_ON_BOTH_ENGINES(FiscalSettingsWindow);
