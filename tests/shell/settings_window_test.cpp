// The settings window as a clerk meets it: at the first start, through the
// system menu, with a scanner on a real pseudo-terminal, another database
// and back without a restart, and the clearing of orders.

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/session.h"
#include "data/database.h"
#include "data/default_database.h"
#include "documents/default_templates.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "maintenance/euro_changeover.h"
#include "platform/barcode_scanner.h"
#include "platform/com_port_dialog.h"
#include "platform/money_edit.h"
#include "sales/counter_sale.h"
#include "shell/startup.h"
#include "shell/tsr_main.h"
#include "shell/tsr_nastr.h"
#include "stock/tsr_parts.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "support/leva_shop.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::click;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;
using morlenta::test::onDialog;
using morlenta::test::typeInto;

namespace {

// A pseudo-terminal pair standing for the scanner's cable: the program opens
// `port`, the test writes what the scanner sends into the other end.
class Pty {
public:
    Pty()
    {
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, name, &raw, nullptr) == 0)
            port = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    void send(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    QString port;

private:
    int master_ = -1;
    int slave_ = -1;
};

// Closes the dialog when a step failed half-way, so that the test ends.
struct CloseAtEnd {
    QDialog *dialog;
    ~CloseAtEnd()
    {
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
};

// Clicks a box or an option as a clerk does: on its mark.
void tick(QAbstractButton *b)
{
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

} // namespace

class SettingsWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        settings().setValue(QLatin1String(Local::User), QStringLiteral("Administrator"));
        settings().setValue(QLatin1String(Local::BaseFile), location());
        // Not the first start, unless a test says so.
        settings().setValue(QLatin1String(Local::FirstRun), QStringLiteral("2026-01-05"));
        settings().setValue(QLatin1String(Local::SettingsShown), QStringLiteral("2026-01-05"));
        db().insert(QStringLiteral("myinfo"), {{QStringLiteral("Name"), QStringLiteral("Сервиз Тест ООД")}});
        prefs = std::make_unique<Preferences>(db());
        prefs->fillDefaults(today);
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
        session.prefs = prefs.get();
        session.clerkId = 1;
        session.clerkName = QStringLiteral("Администратор");
        session.rights = QString(47, QLatin1Char('1'));
    }
    void TearDown() override
    {
        session.db = nullptr;
        session.prefs = nullptr;
        started = StartupResult();
        DbTest::TearDown();
    }
    // As the program does: the start-up sequence again on what "BaseFile" names.
    void rerunStartupIn(TsrMain &w)
    {
        w.withDatabaseClosed = [this](const std::function<void()> &work) {
            session.db = nullptr;
            session.prefs = nullptr;
            started = StartupResult();
            work();
            StartupOptions o;
            o.programDir = tempPath(QStringLiteral("program"));
            o.defaultDatabasePath = tempPath(QStringLiteral("default/Morlenta.sv"));
            o.version = 3.8;
            o.today = today;
            o.onNetwork = [](const QString &) { return false; };
            started = runStartup(prompt, settings(), o);
            ASSERT_TRUE(started) << qPrintable(prompt.texts().join(QLatin1Char('|')));
            session.db = started.db.get();
            session.prefs = started.prefs.get();
        };
    }
    double pref(const char *key) const
    {
        Preferences stored(*session.db);
        stored.load();
        const QString k = QLatin1String(key);
        return stored.num(k) != 0 ? stored.num(k) : stored.intValue(k);
    }
    qint64 count(const char *table)
    {
        return session.db->scalar(QStringLiteral("select count(*) from ") + QLatin1String(table))
            .toLongLong();
    }

    const QDate today = QDate::currentDate();
    FakePrompt prompt;
    Session session;
    std::unique_ptr<Preferences> prefs;
    StartupResult started;
};

TEST_P(SettingsWindowTest, FirstStartOpensTheSettingsOnceOnEveryComputer)
{
    settings().remove(QLatin1String(Local::FirstRun));
    settings().remove(QLatin1String(Local::SettingsShown));
    TsrMain w(session, 3.8);
    w.show();
    bool opened = false;
    onDialog<TsrNastr>([&](TsrNastr *d) {
        opened = true;
        EXPECT_EQ(d->PageControl1->currentIndex(), 0);
        // Not yet marked while the window is up.
        EXPECT_FALSE(settings().contains(QLatin1String(Local::FirstRun)));
        click(d->BitBtn3);
    });
    w.formShow();
    EXPECT_TRUE(opened);
    EXPECT_EQ(settings().text(QLatin1String(Local::FirstRun)), today.toString(Qt::ISODate));
    EXPECT_EQ(settings().text(QLatin1String(Local::SettingsShown)), today.toString(Qt::ISODate));

    // The next start goes straight on; a modal window would be seen here.
    QStringList modal;
    QTimer::singleShot(300, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            modal << m->objectName();
            m->close();
        }
    });
    w.formShow();
    QTest::qWait(400);
    EXPECT_EQ(modal, QStringList());

    // A computer that started before the window existed gets it once too.
    settings().remove(QLatin1String(Local::SettingsShown));
    opened = false;
    onDialog<TsrNastr>([&](TsrNastr *d) {
        opened = true;
        click(d->BitBtn3);
    });
    w.formShow();
    EXPECT_TRUE(opened);
}

TEST_P(SettingsWindowTest, EveryControlChangesItsSettingAndTheOthersReadIt)
{
    const QString templates = tempPath(QStringLiteral("templates"));
    documents::installDefaultTemplates(templates);
    TsrMain w(session, 3.8);
    session.templatesFolder = templates;
    w.show();
    QAction *rates = w.findChild<QAction *>(QStringLiteral("mnVal"));
    ASSERT_FALSE(rates->isVisible());
    onDialog<TsrNastr>([&](TsrNastr *d) {
        EXPECT_FALSE(d->BitBtn1->isEnabled());
        EXPECT_TRUE(d->BitBtn3->isEnabled());
        EXPECT_TRUE(d->Radio2->isChecked());
        tick(d->Radio1);
        ASSERT_TRUE(d->Radio1->isChecked());
        // Changed: saved or undone before the window closes; no clearing meanwhile.
        EXPECT_TRUE(d->BitBtn1->isEnabled());
        EXPECT_FALSE(d->BitBtn3->isEnabled());
        EXPECT_FALSE(d->PageControl1->isTabVisible(4));
        d->close();
        EXPECT_TRUE(d->isVisible());

        d->cmbVal->setCurrentIndex(1);
        d->cmbPrices->setCurrentIndex(1);
        typeInto(d->eTaksa, QStringLiteral("abc-1e5"));
        EXPECT_EQ(d->eTaksa->text(), QStringLiteral("15"));
        // A third decimal stays as typed: the save names it instead of dropping it.
        typeInto(d->eTaksa, QStringLiteral("12,505"));
        EXPECT_EQ(d->eTaksa->text(), QStringLiteral("12.505"));
        tick(d->chkSN);

        d->PageControl1->setCurrentIndex(1);
        tick(d->chkProcent);
        EXPECT_FALSE(d->eAllJobs->isEnabled());
        tick(d->chkAllJobs);
        EXPECT_FALSE(d->chkProcent->isChecked()); // the two exclude each other
        EXPECT_TRUE(d->eAllJobs->isEnabled());
        EXPECT_TRUE(d->cmbJobs->isEnabled());
        d->cmbJobs->setCurrentIndex(1);
        typeInto(d->eAllJobs, QStringLiteral("5"));
        typeInto(d->eWarJobs, QStringLiteral("2,5"));

        click(d->BitBtn1);
        EXPECT_EQ(prompt.texts().value(prompt.texts().size() - 1),
                  parseMoney(QStringLiteral("12.505"), QStringLiteral("Такса")).message);
        EXPECT_EQ(d->PageControl1->currentIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), d->eTaksa);
        EXPECT_EQ(d->eTaksa->selectedText(), QStringLiteral("12.505"));
        EXPECT_FALSE(rates->isVisible()) << "nothing saved";
        test::typeKeys(d->eTaksa, QStringLiteral("12,50"));
        click(d->BitBtn1);
        // Foreign currencies on: the rates command is there at once.
        EXPECT_TRUE(rates->isVisible());
        EXPECT_TRUE(d->BitBtn3->isEnabled());
        EXPECT_EQ(d->eWarJobs->text(), QStringLiteral("2.50"));

        // These three are this computer's and are written at once.
        d->PageControl1->setCurrentIndex(0);
        QAction *publish = w.findChild<QAction *>(QStringLiteral("mnPublish"));
        ASSERT_NE(publish, nullptr);
        EXPECT_FALSE(publish->isVisible());
        tick(d->chkPublish);
        EXPECT_TRUE(settings().flag(QLatin1String(Local::PublishToInternet)));
        EXPECT_TRUE(publish->isVisible()) << "the export command is there at once";
        EXPECT_TRUE(d->BitBtn3->isEnabled());
        tick(d->chkArhive);
        EXPECT_TRUE(settings().flag(QLatin1String(Local::AutoArchive)));
        // Written at once with the shop's copy: nothing waits to be saved.
        EXPECT_TRUE(d->BitBtn3->isEnabled());
        EXPECT_FALSE(d->BitBtn1->isEnabled());
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));

    EXPECT_EQ(settings().text(QLatin1String(Local::Printer)), QStringLiteral("Matrix"));
    const std::pair<const char *, double> expected[] = {
        {Pref::Taksa, 12.5},     {Pref::UseSN, 1},    {Pref::PaymentWorkers, 3}, {Pref::SumAllJobs, 5},
        {Pref::SumWarJobs, 2.5}, {Pref::Currency, 1}, {Pref::Prices, 1},         {Pref::AutoArchive, 1}};
    for (const auto &[key, value] : expected)
        EXPECT_EQ(pref(key), value) << key;
    // The settings in effect: what the other windows read.
    EXPECT_EQ(session.prefs->num(QLatin1String(Pref::Taksa)), 12.5);
    EXPECT_EQ(session.prefs->intValue(QLatin1String(Pref::PaymentWorkers)), 3);
    // The next service card goes to the dot-matrix printer.
    documents::ServiceCardInput card;
    card.number = 1;
    const auto doc = documents::fillTemplate(documents::DocumentKind::ServiceCard, session, [&](bool matrix) {
        return documents::serviceCardValues(card, documents::loadShopData(db()), matrix);
    });
    ASSERT_TRUE(doc.ok);
    EXPECT_TRUE(doc.matrix);
    EXPECT_FALSE(doc.text.isEmpty());
}

// A leva shop changed over: its catalogue is in the euro, its own currency now, so the window names
// the euro, warns of nothing and a save keeps one currency; the next counter sale asks no rate.
TEST_P(SettingsWindowTest, AChangedOverShopStaysInOneCurrencyAndItsSaleAsksNoRate)
{
    test::fillLevaShop(db());
    db().execute(QStringLiteral("delete from parts where ipVal = ?"), {int(CurUsd)});
    ASSERT_TRUE(maintenance::changeOverDemo(db()).ok);
    prefs->load();
    TsrMain w(session, 3.8);
    w.show();
    bool opened = false;
    onDialog<TsrNastr>([&](TsrNastr *d) {
        opened = true;
        EXPECT_EQ(d->cmbVal->itemText(0), QStringLiteral("Само в евро"));
        EXPECT_EQ(d->cmbVal->itemText(1), QStringLiteral("В евро и USD"));
        EXPECT_EQ(d->cmbVal->currentIndex(), 0);
        EXPECT_EQ(prompt.texts(), QStringList());
        tick(d->chkSN);
        click(d->BitBtn1);
        EXPECT_EQ(d->cmbVal->currentIndex(), 0);
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
    EXPECT_TRUE(opened);
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_EQ(pref(Pref::UseSN), 1);
    EXPECT_EQ(pref(Pref::Currency), 0);

    bool asked = false;
    session.enterRates = [&](const QDate &) {
        asked = true;
        return false;
    };
    const qint64 display =
        db().scalar(QStringLiteral("select id from parts where Part = ?"), {QStringLiteral("Дисплей")})
            .toLongLong();
    const sales::CounterSaleOutcome sold = sales::CounterSale(session).record(
        {display, QStringLiteral("10.22"), QStringLiteral("1"), CurEur, {}}, today, QTime(10, 0));
    EXPECT_FALSE(asked);
    EXPECT_EQ(sold.result, sales::CounterSaleOutcome::Recorded);
}

TEST_P(SettingsWindowTest, UndoBringsBackTheStoredValuesAndLevaOnlyIsRefusedWithForeignParts)
{
    prefs->setInt(QLatin1String(Pref::Currency), 1);
    db().insert(QStringLiteral("parts"),
                {{QStringLiteral("Part"), QStringLiteral("Дисплей")}, {QStringLiteral("ipVal"), 2}});
    TsrMain w(session, 3.8);
    w.show();
    onDialog<TsrNastr>([&](TsrNastr *d) {
        EXPECT_EQ(d->cmbVal->currentIndex(), 1);
        d->cmbVal->setCurrentIndex(0);
        EXPECT_EQ(d->cmbVal->currentIndex(), 1);
        ASSERT_FALSE(prompt.records().isEmpty());
        EXPECT_EQ(
            prompt.records().last().text,
            QStringLiteral("Не можете да изключите работата с валути USD и EUR,\nзащото имате доставени "
                           "резервни части в тези валути!"));
        EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Внимание"));

        typeInto(d->eTaksa, QStringLiteral("7"));
        tick(d->Radio1);
        click(d->BitBtn2);
        EXPECT_EQ(d->eTaksa->text(), QStringLiteral("0.00"));
        EXPECT_TRUE(d->Radio2->isChecked());
        EXPECT_TRUE(d->BitBtn3->isEnabled());
        EXPECT_TRUE(d->PageControl1->isTabVisible(4));
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
    EXPECT_EQ(pref(Pref::Taksa), 0);
    EXPECT_EQ(settings().text(QLatin1String(Local::Printer)), QStringLiteral("Windows"));
}

TEST_P(SettingsWindowTest, OnlyAClerkWhoMayRestoreSeesTheClearing)
{
    session.rights[Right::Restore - 1] = QLatin1Char('2');
    TsrMain w(session, 3.8);
    w.show();
    onDialog<TsrNastr>([&](TsrNastr *d) {
        EXPECT_FALSE(d->PageControl1->isTabVisible(4));
        // A change undone does not bring it back either.
        typeInto(d->eTaksa, QStringLiteral("7"));
        click(d->BitBtn2);
        EXPECT_TRUE(d->BitBtn3->isEnabled());
        EXPECT_FALSE(d->PageControl1->isTabVisible(4));
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
}

TEST_P(SettingsWindowTest, AnotherDatabaseAndBackWithoutARestart)
{
    // Another shop, in foreign currencies, with one order.
    const QString other = tempPath(QStringLiteral("other/Morlenta.sv"));
    {
        auto db = data::createDefaultDatabase(other);
        Preferences p(*db);
        p.fillDefaults(today);
        p.setInt(QLatin1String(Pref::Currency), 1);
        db->insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 77}});
        db->insert(QStringLiteral("myinfo"), {{QStringLiteral("Name"), QStringLiteral("Друг сервиз")}});
    }
    const QString copy = tempPath(QStringLiteral("other/Copy.sv"));
    QFile::copy(other, copy);
    const QString text = tempPath(QStringLiteral("text/Morlenta.sv"));
    QDir().mkpath(QFileInfo(text).absolutePath());
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Това не е база данни\n");
    }

    TsrMain w(session, 3.8);
    w.acceptedDatabaseNames << QFileInfo(location()).fileName(); // the fixture's own file
    rerunStartupIn(w);
    w.show();
    QAction *rates = w.findChild<QAction *>(QStringLiteral("mnVal"));
    onDialog<TsrNastr>([&](TsrNastr *d) {
        d->PageControl1->setCurrentIndex(3);
        QStringList answers{copy, text, other};
        d->chooseDatabaseFile = [&](const QString &) { return answers.takeFirst(); };
        // Another name and a file that is no database: refused, nothing changes.
        click(d->btnDatabase);
        EXPECT_EQ(prompt.records().last().text,
                  QStringLiteral("Името на файла трябва да е \"Morlenta.sv\"!"));
        click(d->btnDatabase);
        EXPECT_TRUE(
            prompt.records().last().text.startsWith(QStringLiteral("Тази база данни не е за програмата!")));
        EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Грешка"));
        EXPECT_EQ(session.db, &db());
        EXPECT_EQ(settings().text(QLatin1String(Local::BaseFile)), location());
        EXPECT_TRUE(prompt.waits().contains(QStringLiteral("Проверка на новата база данни ...")));

        // The other shop: its preferences and its commands at once.
        click(d->btnDatabase);
        ASSERT_NE(session.db, nullptr);
        EXPECT_EQ(session.db->location(), other);
        EXPECT_EQ(settings().text(QLatin1String(Local::BaseFile)), other);
        EXPECT_EQ(d->eDatabase->text(), QDir::toNativeSeparators(other));
        EXPECT_EQ(d->cmbVal->currentIndex(), 1);
        EXPECT_TRUE(rates->isVisible());
        EXPECT_EQ(count("porychka"), 1);

        // And back: a server by its address, a file by the dialog.
        if (engine() == data::Engine::Postgres) {
            d->askServerAddress = [&](const QString &proposed) {
                EXPECT_EQ(proposed, QStringLiteral("postgresql://"));
                return location();
            };
            click(d->btnServer);
        } else {
            answers = {location()};
            click(d->btnDatabase);
        }
        ASSERT_NE(session.db, nullptr);
        EXPECT_EQ(session.db->engine(), engine());
        EXPECT_EQ(settings().text(QLatin1String(Local::BaseFile)), location());
        EXPECT_EQ(d->cmbVal->currentIndex(), 0);
        EXPECT_FALSE(rates->isVisible());
        EXPECT_EQ(count("porychka"), 0);
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
}

TEST_P(SettingsWindowTest, ClearingOrdersAsksSaysWhereTheArchiveGoesAndKeepsTheRest)
{
    for (int n = 1; n <= 3; ++n)
        db().insert(QStringLiteral("porychka"),
                    {{QStringLiteral("idPor"), n}, {QStringLiteral("PorDate"), today}});
    db().insert(QStringLiteral("Jobs_In_Por"),
                {{QStringLiteral("idPor"), 1}, {QStringLiteral("Trud"), QStringLiteral("Смяна")}});
    db().insert(
        QStringLiteral("kasa"),
        {{QStringLiteral("Data"), today}, {QStringLiteral("Suma"), 50.0}, {QStringLiteral("idVal"), 1}});
    const QString archives = tempPath(QStringLiteral("archives"));
    TsrMain w(session, 3.8);
    w.archiveDefaultFolder = archives;
    rerunStartupIn(w);
    w.show();
    onDialog<TsrNastr>([&](TsrNastr *d) {
        d->PageControl1->setCurrentIndex(4);
        // Nothing ticked: nothing asked.
        click(d->btnClear);
        EXPECT_TRUE(prompt.records().isEmpty());
        // The employees take the orders and the pay with them, locked.
        d->chkList->item(7)->setCheckState(Qt::Checked);
        EXPECT_EQ(d->chkList->item(5)->checkState(), Qt::Checked);
        EXPECT_FALSE(d->chkList->item(5)->flags() & Qt::ItemIsEnabled);
        d->chkList->item(7)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(d->chkList->item(5)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(d->chkList->item(5)->flags() & Qt::ItemIsEnabled);

        d->chkList->item(5)->setCheckState(Qt::Checked);
        prompt.expectQuestion(
            QStringLiteral("ВНИМАНИЕ! Наистина ли желаете да изтриете данните?\n\nПреди изтриването "
                           "програмата ще направи архив на базата данни в\n") +
                QDir::toNativeSeparators(archives) + QStringLiteral("/Преди изтриване "),
            PromptAnswer::Yes);
        click(d->btnClear);
        ASSERT_FALSE(prompt.records().isEmpty());
        EXPECT_EQ(prompt.records().first().caption, QStringLiteral("Изтриване на данни"));
        EXPECT_TRUE(d->btnClear->isVisible());
        EXPECT_FALSE(d->barProgress->isVisible());
        EXPECT_EQ(d->chkList->item(5)->checkState(), Qt::Unchecked);
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
    ASSERT_FALSE(prompt.records().isEmpty());
    EXPECT_TRUE(prompt.records().last().text.startsWith(QStringLiteral("Данните са изтрити.")))
        << qPrintable(prompt.texts().join(QLatin1Char('|')));
    EXPECT_EQ(count("porychka"), 0);
    EXPECT_EQ(count("Jobs_In_Por"), 0);
    EXPECT_EQ(count("kasa"), 1);
    EXPECT_EQ(count("clerks"), 1);
    const QStringList made = QDir(archives).entryList({QStringLiteral("*.srz")});
    EXPECT_EQ(made.size(), 1) << qPrintable(made.join(QLatin1Char(',')));
}

TEST_P(SettingsWindowTest, TheScannerTickedOpensThePortSetUpAndItsCodesReachTheCatalogue)
{
    Pty pty;
    ASSERT_FALSE(pty.port.isEmpty());
    const qint64 type =
        db().insert(QStringLiteral("typeparts"), {{QStringLiteral("Type"), QStringLiteral("Дисплей")}});
    const qint64 part =
        db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("LCD 3310")},
                                              {QStringLiteral("TypeID"), type},
                                              {QStringLiteral("barcode"), QStringLiteral("590000000001")},
                                              {QStringLiteral("amnt"), 2}});
    TsrMain w(session, 3.8);
    w.show();
    BarcodeScanner *scanner = w.scanner();
    onDialog<TsrNastr>([&](TsrNastr *d) {
        CloseAtEnd guard{d};
        d->PageControl1->setCurrentIndex(2);
        EXPECT_FALSE(d->btnDeff->isEnabled());
        tick(d->chkBarcode);
        EXPECT_TRUE(settings().flag(QLatin1String(Local::UseBarcodeScanner)));
        EXPECT_FALSE(d->BitBtn1->isEnabled()); // written at once
        // The stored port is not there: ticking does not complain.
        EXPECT_TRUE(prompt.records().isEmpty());
        onDialog<TfrmComPort>([&](TfrmComPort *port) {
            for (const QString &p : TfrmComPort::availablePorts())
                EXPECT_GE(port->cmbPort->findText(p), 0) << qPrintable(p);
            port->cmbPort->setCurrentText(pty.port);
            port->cmbBaud->setCurrentIndex(port->cmbBaud->findText(QStringLiteral("19200")));
            click(port->btnOK);
        });
        click(d->btnDeff);
        EXPECT_TRUE(prompt.records().isEmpty()) << qPrintable(prompt.texts().join(QLatin1Char('|')));
        EXPECT_TRUE(scanner->isOpen());
        EXPECT_EQ(settings().text(QLatin1String(Local::ScannerPort)), pty.port);
        EXPECT_EQ(settings().text(QLatin1String(Local::ScannerBaudRate)), QStringLiteral("19200"));
        EXPECT_EQ(settings().text(QLatin1String(Local::ScannerParity)), QStringLiteral("None"));
        // Back in the settings window once the setup has closed.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        pty.send("590000000001\r\n");
        QTRY_COMPARE(d->Memo2->toPlainText(), QStringLiteral("590000000001"));
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));

    qint64 chosen = 0;
    onDialog<stock::TsrParts>([&](stock::TsrParts *parts) {
        CloseAtEnd guard{parts};
        QTRY_VERIFY(scanner->isOpen());
        pty.send("590000000001\r\n");
        QTRY_COMPARE(parts->currentId(), part);
        chosen = parts->currentId();
        parts->close();
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("btPartsClick")));
    EXPECT_EQ(chosen, part);

    // Unticked: the port closes and stays closed.
    onDialog<TsrNastr>([&](TsrNastr *d) {
        CloseAtEnd guard{d};
        d->PageControl1->setCurrentIndex(2);
        QTRY_VERIFY(scanner->isOpen());
        tick(d->chkBarcode);
        EXPECT_FALSE(scanner->isOpen());
        EXPECT_FALSE(d->btnDeff->isEnabled());
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
    EXPECT_FALSE(settings().flag(QLatin1String(Local::UseBarcodeScanner), true));
}

TEST_P(SettingsWindowTest, APortThatIsNotThereIsNamed)
{
    TsrMain w(session, 3.8);
    w.show();
    const QString missing = tempPath(QStringLiteral("ttyNone"));
    onDialog<TsrNastr>([&](TsrNastr *d) {
        d->PageControl1->setCurrentIndex(2);
        tick(d->chkBarcode);
        onDialog<TfrmComPort>([&](TfrmComPort *port) {
            port->cmbPort->setCurrentText(QString());
            click(port->btnOK); // no port: the dialog stays
            EXPECT_TRUE(port->isVisible());
            port->cmbPort->setCurrentText(missing);
            click(port->btnOK);
        });
        click(d->btnDeff);
        ASSERT_EQ(prompt.records().size(), 2);
        EXPECT_EQ(
            prompt.records().last().text,
            QStringLiteral("Портът \"%1\" не съществува!\n\nИзберете порта, към който е свързан скенерът, в "
                           "настройката на порта.")
                .arg(missing));
        EXPECT_FALSE(w.scanner()->isOpen());
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
}

TEST_P(SettingsWindowTest, TheDualDisplayDayIsTypedAndKept)
{
    TsrMain w(session, 3.8);
    w.show();
    onDialog<TsrNastr>([&](TsrNastr *d) {
        EXPECT_EQ(d->eDualUntil->date(), QDate(2026, 8, 8)); // not set: the law's last day
        EXPECT_FALSE(d->BitBtn1->isEnabled());
        d->eDualUntil->setFocus();
        d->eDualUntil->setSelectedSection(QDateTimeEdit::DaySection);
        // Each full section moves on to the next one.
        QTest::keyClicks(d->eDualUntil, QStringLiteral("30062027"));
        EXPECT_EQ(d->eDualUntil->date(), QDate(2027, 6, 30));
        click(d->BitBtn1);
        click(d->BitBtn3);
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("mnPrefsClick")));
    Preferences stored(*session.db);
    stored.load();
    EXPECT_EQ(stored.str(QLatin1String(Pref::DualUntil)), QStringLiteral("30.06.2027"));
    EXPECT_EQ(session.prefs->str(QLatin1String(Pref::DualUntil)), QStringLiteral("30.06.2027"));
}

MORLENTA_ON_BOTH_ENGINES(SettingsWindowTest);
