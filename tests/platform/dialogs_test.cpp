/*
 * Tests the program's small dialogs and its message prompt by driving their widgets with QTest.
 * The start-number dialog reports refusals through a FakePrompt, which records each message so the
 * test can count them. The date dialog is checked for clamping dates into its range, and
 * WaitMessage for showing a TfmMess inside the prompt's window only while it is in scope. The
 * MessagePrompt tests open real modal boxes, and withBoxLater uses a timer to press their buttons
 * from inside the nested event loop.
 */
#include "platform/date_dialog.h"
#include "platform/message_prompt.h"
#include "platform/start_number_dialog.h"
#include "platform/wait_window.h"
#include "support/fake_prompt.h"
#include "support/qt_print.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace morlenta;

TEST(StartNumberDialog, TakesOnlyDigitsAndCannotBeLeftEmpty)
{
    // The fake records each message instead of opening a box, so a refusal neither blocks the test
    // nor needs a click to close.
    test::FakePrompt prompt;
    TfmStartNo dialog(prompt, QStringLiteral("Въведете стартов номер на поръчка"));
    // open() shows the dialog without blocking, so the test can keep driving it.
    dialog.open();
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblQuestion"))->text(),
              QStringLiteral("Въведете стартов номер на поръчка"));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("eNumber"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOk"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(ok, nullptr);

    // Empty: OK, Escape and closing are all refused with the same message.
    QTest::mouseClick(ok, Qt::LeftButton);
    // OK, Escape and close() are three refused attempts, and each one adds one record.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompt.texts(), QStringList(3, QStringLiteral("Трябва да въведете номер!")));
    // -1 is what number() gives while the edit holds no number.
    EXPECT_EQ(dialog.number(), -1);

    // Letters, the dash and the spaces are all refused as they are typed, leaving only the digits
    // 1, 2, 3 and 4.
    QTest::keyClicks(edit, QStringLiteral("1a2-3 x4"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    edit->setText(QStringLiteral("12x")); // set around the validator: still no number
    // number() parses the text itself, so "12x" still yields -1 even though it got past the typing
    // filter.
    EXPECT_EQ(dialog.number(), -1);
    edit->setText(QStringLiteral("1500"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.number(), 1500);
    // Accepting adds no message: the count stays at the three refusals.
    EXPECT_EQ(prompt.records().size(), 3);
}

TEST(DateDialog, ReturnsTheChosenDateWithinItsRange)
{
    const QDate today = QDate::currentDate();
    TsrDate dialog(nullptr, QStringLiteral("Дата на доставка"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Дата на доставка"));
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("Отказ"));
    // This date is set before any range exists, so it is kept as given until the range is applied.
    dialog.setDate(today.addDays(5));
    // Setting the range clamps the held date: today+5 lies above the maximum and becomes today.
    dialog.setDateRange(today.addDays(-10), today);
    EXPECT_EQ(dialog.date(), today);
    // A date below the minimum is raised to it: today-30 becomes today-10.
    dialog.setDate(today.addDays(-30));
    EXPECT_EQ(dialog.date(), today.addDays(-10));
    // Writing straight into the editor must show through date(), which the check after OK relies
    // on.
    dialog.findChild<QDateEdit *>(QStringLiteral("eDate"))->setDate(today.addDays(-3));

    dialog.open();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.date(), today.addDays(-3));

    // The same dialog is reopened, so result() below reflects only the Cancel click.
    dialog.open();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(WaitMessage, ShowsOneLineUntilTheWorkEnds)
{
    QWidget window;
    window.resize(400, 300);
    // The window must be shown for the message inside it to count as visible.
    window.show();
    MessagePrompt prompt(&window);
    {
        // The message stays up only while `wait` lives, so this block's end marks the end of the
        // work.
        WaitMessage wait(prompt, QStringLiteral("Зареждане на номенклатурата, моля изчакайте ..."));
        // The message is looked up as a child of the window given to the prompt.
        auto *mess = window.findChild<TfmMess *>(QStringLiteral("TfmMess"));
        ASSERT_NE(mess, nullptr);
        EXPECT_TRUE(mess->isVisible());
        EXPECT_EQ(mess->findChild<QLabel *>(QStringLiteral("lblMess"))->text(),
                  QStringLiteral("Зареждане на номенклатурата, моля изчакайте ..."));
    }
    // After the scope the window still owns the message, now hidden. Without that child, findChild
    // would return null and this line would crash.
    EXPECT_FALSE(window.findChild<TfmMess *>(QStringLiteral("TfmMess"))->isVisible());
}

namespace {

// Does `step` with the message box on top once it is up; none fails.
void withBoxLater(int ms, std::function<void(QMessageBox *)> step)
{
    // The prompt call after this one blocks in a modal loop, so the timer fires inside that loop
    // and finds the box as the active modal widget.
    QTimer::singleShot(ms, [step] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message open";
            return;
        }
        step(box);
    });
}

} // namespace

TEST(MessagePrompt, EnterPressesTheButtonTheQuestionProposes)
{
    QWidget window;
    window.show();
    MessagePrompt prompt(&window);
    // Return presses the box's default button, so the answer shows which button each call
    // proposed.
    const auto enter = [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); };
    withBoxLater(100, enter);
    EXPECT_TRUE(prompt.yesNo(QStringLiteral("Желаете ли да продължите?")));
    withBoxLater(100, enter);
    // Here No is proposed, so Enter answers false.
    EXPECT_FALSE(prompt.yesNoProposingNo(QStringLiteral("Желаете ли да изтриете записа?")));
    withBoxLater(100, enter);
    // The proposed answer is passed explicitly: Cancel out of OK/Cancel.
    EXPECT_EQ(prompt.askProposing(QStringLiteral("Печат"), QStringLiteral("Поставете хартия"),
                                  PromptIcon::Question, PromptButtons::OkCancel, PromptAnswer::Cancel),
              PromptAnswer::Cancel);
}

TEST(MessagePrompt, AMessageOpensOverTheModalDialogAlsoWithNoWindowActive)
{
    QWidget window;
    window.show();
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The program behind another one: no window of it is active.
    QApplication::setActiveWindow(nullptr);
    MessagePrompt prompt(&window);
    QWidget *owner = nullptr;
    withBoxLater(100, [&](QMessageBox *box) {
        owner = box->parentWidget();
        // Clicking OK ends the blocking warning() call below.
        box->button(QMessageBox::Ok)->click();
    });
    prompt.warning(QStringLiteral("През следващия час изтича 1 протокол за оставен касов апарат за ремонт!"));
    // The box was parented to the open modal dialog rather than to the window handed to the
    // prompt, so it appears above that dialog.
    EXPECT_EQ(owner, &dialog);
}

TEST(MessagePrompt, AWindowClosedUnderItsOpenMessageTakesTheMessageAlong)
{
    QWidget window;
    window.show();
    // WA_DeleteOnClose makes close() destroy the dialog, which the QPointer below detects.
    auto *asking = new QDialog(&window);
    asking->setAttribute(Qt::WA_DeleteOnClose);
    asking->show();
    QPointer<QDialog> alive = asking;
    QApplication::setActiveWindow(nullptr);
    MessagePrompt prompt(asking);
    // A timer closes the window while its question waits for the clerk.
    QTimer::singleShot(100, asking, [asking] { asking->close(); });
    // Fallback: if the box were still open after 3 s it would be answered Yes, so the false result
    // below shows the box went away with its window.
    QTimer::singleShot(3000, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    EXPECT_FALSE(
        prompt.yesNo(QStringLiteral("Въвели сте различна цена от обявената!\nЖелаете ли да продължите?")));
    // The QPointer is null only because the dialog was deleted on close.
    EXPECT_TRUE(alive.isNull());
    // The prompt goes on with the next message.
    bool shown = false;
    // The prompt's owner is gone, yet the next message must still appear; the flag proves the box
    // opened.
    withBoxLater(100, [&](QMessageBox *box) {
        shown = true;
        box->button(QMessageBox::Ok)->click();
    });
    prompt.info(QStringLiteral("Записът е направен."));
    EXPECT_TRUE(shown);
}
