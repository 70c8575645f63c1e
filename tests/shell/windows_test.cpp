/*
 * Drives the shell's windows through QTest the way a clerk would: the login window TsrPass over
 * Login, the own-firm window TfrmMyInfo, and TsrMain with its commands and its exit question.
 * WindowsTest wires one Session to the test database, a FakePrompt and the local settings, and
 * remembers "Administrator" as the last user, so every window reads the same data and leaves its
 * messages in prompt. Outcomes are checked on the widgets and in the database, through hasOwnFirm,
 * loadOwnFirm and direct queries.
 */
#include "common/local_settings.h"
#include "common/preferences.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "shell/login.h"
#include "shell/own_firm.h"
#include "shell/tfrm_myinfo.h"
#include "shell/tsr_main.h"
#include "shell/tsr_pass.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace morlenta;
using namespace morlenta::shell;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

class WindowsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Returns early for a skipped test, so nothing is wired.
        if (IsSkipped())
            return;
        // TsrPass shows this remembered user name in ePotr when it opens.
        settings().setValue(QLatin1String(Local::User), QStringLiteral("Administrator"));
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
    }
    // prompt is declared before session, so it is destroyed after the session that points at it.
    FakePrompt prompt;
    Session session;
};

TEST_P(WindowsTest, LoginWindowTakesTheRememberedNameAndLogsIn)
{
    Login login(db(), prompt, settings());
    TsrPass w(login);
    w.show();
    EXPECT_EQ(w.ePotr->text(), QStringLiteral("Administrator"));
    EXPECT_TRUE(w.ePass->text().isEmpty());
    // A wrong password keeps the dialog open and clears ePass.
    QTest::keyClicks(w.ePass, QStringLiteral("wrong"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ePass->text().isEmpty());
    // The next try goes where the focus is: into the emptied password, not the name.
    ASSERT_EQ(w.focusWidget(), w.ePass);
    // The text goes wherever the focus is, which must be ePass, and the name stays untouched. The
    // password is accepted despite the spaces around it, and clerk 1 is logged in.
    QTest::keyClicks(w.focusWidget(), QStringLiteral(" admin "));
    EXPECT_EQ(w.ePotr->text(), QStringLiteral("Administrator"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(login.clerk().id, 1);
}

TEST_P(WindowsTest, FirstStartShowsTheLoginHelpBesideTheLoginWindow)
{
    // With no remembered user the window behaves as on a first start, which brings up the help
    // viewer.
    settings().remove(QLatin1String(Local::User));
    Login login(db(), prompt, settings());
    TsrPass w(login);
    w.move(0, 0); // room for the topic on its right
    w.show();
    // Lets the event loop show the help window before the top-level widgets are searched.
    QTest::qWait(50);
    QPointer<QWidget> help;
    // A QPointer goes null if the viewer is deleted, so the last check accepts the topic being
    // either deleted or just hidden.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("HelpViewer") && top->isVisible())
            help = top;
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isModal());
    // The help must not be modal and must not overlap the login window, which stays enabled with
    // the focus in ePass.
    EXPECT_FALSE(help->frameGeometry().intersects(w.frameGeometry()));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.focusWidget(), w.ePass);
    QTest::keyClicks(w.focusWidget(), QStringLiteral("admin"));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(!help || !help->isVisible()); // the topic goes with the login
}

TEST_P(WindowsTest, OwnFirmWindowTakesAFirmWithOnlyItsCodeOrAVatNumber)
{
    TfrmMyInfo w(session);
    // As on a first start, the window can be left only by recording.
    w.setCancelEnabled(false);
    w.show();
    w.eName->setText(QStringLiteral("Нова фирма ЕООД"));
    w.eBul->setText(QStringLiteral("207654321"));
    w.eAdres->setText(QStringLiteral("Пловдив"));
    w.eMol->setText(QStringLiteral("Петя Иванова"));
    w.eServName->setText(QStringLiteral("Сервиз"));
    w.eServAdres->setText(QStringLiteral("Пловдив"));
    w.eServPhones->setText(QStringLiteral("032 123 456"));

    // eNDR turns the typed letters to upper case. BG with eight digits is refused with the
    // tax-number message, the focus goes back to eNDR, and no firm is stored.
    QTest::keyClicks(w.eNDR, QStringLiteral("bg20765432"));
    EXPECT_EQ(w.eNDR->text(), QStringLiteral("BG20765432"));
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    ASSERT_FALSE(prompt.texts().isEmpty());
    EXPECT_TRUE(prompt.texts().last().startsWith(
        QStringLiteral("Внимание - грешно въведен данъчен номер на фирмата!\nДанъчният номер е 10 цифри")));
    EXPECT_EQ(w.focusWidget(), w.eNDR);
    EXPECT_FALSE(hasOwnFirm(db()));

    QTest::keyClick(w.eNDR, Qt::Key_End);
    // With a ninth digit the number reads BG followed by the nine digits of eBul; recording stores
    // it and closes the window.
    QTest::keyClicks(w.eNDR, QStringLiteral("1"));
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(loadOwnFirm(db()).taxNumber, QStringLiteral("BG207654321"));

    // The first data was taken from a clerk without the own-firm right, as at
    // a first start; changing it is refused to him, and the window stays.
    TfrmMyInfo again(session);
    again.show();
    again.eNDR->clear();
    QTest::mouseClick(again.btnRec, Qt::LeftButton);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(prompt.texts().last(), rightRefusedText());
    EXPECT_EQ(loadOwnFirm(db()).taxNumber, QStringLiteral("BG207654321"));

    // A firm without VAT registration leaves the number empty.
    session.rights = QString(60, QLatin1Char('1'));
    QTest::mouseClick(again.btnRec, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    EXPECT_EQ(loadOwnFirm(db()).taxNumber, QString());
}

TEST_P(WindowsTest, OwnFirmWindowAtFirstStartCanOnlyBeLeftByARecord)
{
    TfrmMyInfo w(session);
    w.setCancelEnabled(false);
    w.show();
    // While cancelling is disabled, neither close nor Escape leaves the window.
    w.close();
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());

    QTest::keyClicks(w.eNDR, QStringLiteral("12ab34567890")); // letters never arrive
    EXPECT_EQ(w.eNDR->text(), QStringLiteral("1234567890"));
    w.eName->setText(QStringLiteral("  Сервиз ООД "));
    // The refusal for the empty eBul still trims eName in place, and nothing is stored.
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    EXPECT_EQ(
        prompt.texts().last(),
        QStringLiteral("Внимание - грешно въведен БУЛСТАТ на фирмата!\nБУЛСТАТ (ЕИК) е 9 или 13 цифри."));
    EXPECT_EQ(w.eName->text(), QStringLiteral("Сервиз ООД"));
    EXPECT_FALSE(hasOwnFirm(db()));

    // With every required field filled in, the record goes through and stores the trimmed name.
    w.eBul->setText(QStringLiteral("123456789"));
    w.eAdres->setText(QStringLiteral("София"));
    w.eMol->setText(QStringLiteral("Иван Петров"));
    w.eServName->setText(QStringLiteral("Сервиз"));
    w.eServAdres->setText(QStringLiteral("София"));
    w.eServPhones->setText(QStringLiteral("0888 123 456"));
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(loadOwnFirm(db()).name, QStringLiteral("Сервиз ООД"));
}

TEST_P(WindowsTest, MainWindowShowsTheClerkAndAsksBeforeExit)
{
    session.clerkName = QStringLiteral("Мария");
    session.rights = QString(47, QLatin1Char('2'));
    TsrMain w(session, 3.8);
    // The version 3.8 passed to the constructor is shown in the title with two decimals.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Morlenta - версия 3.80"));
    EXPECT_EQ(w.statusUser()->text(), QStringLiteral("Потребител: Мария"));
    // Each command in mainCommands must have a QAction whose object name is the command's object.
    for (const CommandDef &c : mainCommands())
        EXPECT_NE(w.findChild<QAction *>(QLatin1String(c.object)), nullptr) << c.object;
    w.show();
    // Answering No to the exit question cancels the close.
    prompt.expectQuestion(QStringLiteral("Желаете ли да излезете от програмата?"), PromptAnswer::No);
    w.close();
    EXPECT_TRUE(w.isVisible());
    int archives = 0;
    // The archiving step is replaced by a counter; with AutoArchive set, a confirmed exit calls it
    // exactly once.
    w.autoArchive = [&] { ++archives; };
    settings().setValue(QLatin1String(Local::AutoArchive), true);
    prompt.expectQuestion(QStringLiteral("Желаете ли да излезете от програмата?"), PromptAnswer::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(archives, 1);
}

TEST_P(WindowsTest, RatesShowOnlyWithForeignCurrenciesAndTheCashDeskNeedsItsRight)
{
    Preferences prefs(db());
    prefs.fillDefaults(QDate::currentDate());
    session.prefs = &prefs;
    session.clerkId = 1;
    session.rights = QString(47, QLatin1Char('1'));
    session.rights[Right::CashDesk - 1] = QLatin1Char('2');
    TsrMain w(session, 3.8);
    // With the default preferences mnVal is hidden; changing the currency preference shows it only
    // after updateCommandVisibility is called.
    EXPECT_FALSE(w.findChild<QAction *>(QStringLiteral("mnVal"))->isVisible());
    prefs.setInt(QLatin1String(Pref::Currency), 1);
    w.updateCommandVisibility();
    EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("mnVal"))->isVisible());

    // A '2' at the cash desk position makes runAnchor for the till refuse; the next line grants
    // the right.
    EXPECT_FALSE(w.commands().runAnchor(QStringLiteral("kasa")));
    session.rights[Right::CashDesk - 1] = QLatin1Char('1');
    // Renamed on another computer: the status bar follows once the clerks list closes.
    db().execute(QStringLiteral("update clerks set Name = ? where id = 1"), {QStringLiteral("Шефът")});
    QStringList opened;
    for (const char *handler : {"bKasaClick", "mnClerksClick", "mnValClick"}) {
        // The zero timer fires inside the opened dialog's own event loop, where that dialog is the
        // active modal widget. Recording its name and closing it lets run return, and the loop
        // goes on to the next handler.
        QTimer::singleShot(0, [&opened] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            opened << dialog->objectName();
            dialog->close();
        });
        EXPECT_TRUE(w.commands().run(QLatin1String(handler))) << handler;
    }
    // Each handler opened its own dialog, in order, and closing TsrClerks made the status bar read
    // the clerk's name again.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TsrKasa"), QStringLiteral("TsrClerks"),
                                   QStringLiteral("TsrCourse")}));
    EXPECT_EQ(w.statusUser()->text(), QStringLiteral("Потребител: Шефът"));
}

TEST_P(WindowsTest, ArchiveCommandsOpenTheirDialogsReadyToUse)
{
    Preferences prefs(db());
    prefs.fillDefaults(QDate::currentDate());
    session.prefs = &prefs;
    session.clerkId = 1;
    session.rights = QString(47, QLatin1Char('1'));
    TsrMain w(session, 3.8);
    w.show();
    bool enabled = false;
    // N6Click opens a file dialog over the archive window; the callback records whether both
    // accept input and then rejects the file dialog, after which the main window must be enabled
    // again.
    test::onDialog<QFileDialog>([&](QFileDialog *files) {
        // The file dialog and the archive window under it both answer the clerk.
        enabled = files->isEnabled() && files->parentWidget() && files->parentWidget()->isEnabled();
        files->reject();
    });
    EXPECT_TRUE(w.commands().run(QStringLiteral("N6Click")));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(w.isEnabled());
}

// Instantiates every TEST_P of WindowsTest for both engines the macro covers.
MORLENTA_ON_BOTH_ENGINES(WindowsTest);
