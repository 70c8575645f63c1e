// The tools register as the clerk works it from the main menu.

#include "common/right_check.h"
#include "common/rights.h"
#include "data/database.h"
#include "maintenance/tfrm_tools.h"
#include "maintenance/tools.h"
#include "platform/data_grid.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace morlenta;
using namespace morlenta::maintenance;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// Fixture over SessionTest that writes clerks straight into the database, so the tools window
// loads them when it opens; each TEST_P runs once per engine instantiated at the end of the file.
class ToolsWindow : public SessionTest {
protected:
    qint64 clerk(const QString &name, bool active)
    {
        // Only Name, Active and worker are written; the returned row id is what the tests later
        // compare with the idClerk stored for a tool.
        return db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), name},
                                                      {QStringLiteral("Active"), active},
                                                      {QStringLiteral("worker"), 0}});
    }
};

void typeChar(QWidget *w, const QString &ch)
{
    // With key code 0 and only the text set, the editor sees a bare character; sendEvent hands it
    // synchronously to the given widget, so each character is handled before the next is sent.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST_P(ToolsWindow, AToolIsAddedHandedToAClerkAndScrapped)
{
    // One active and one inactive clerk, so the holder list can be checked to offer the first and
    // not the second.
    const qint64 maria = clerk(QStringLiteral("Мария"), true);
    clerk(QStringLiteral("Георги"), false);
    shell::TsrMain main(session, 3.8);
    // The callback runs once the tools window opened by the command further down appears; the
    // whole session with the window happens inside it and ends with btnClose.
    onDialog<TfrmTools>([&](TfrmTools *w) {
        w->activateWindow();
        // The focus checks below only hold in an active window, so the test waits for activation
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(w->grid->rowCount(), 0);
        EXPECT_FALSE(w->btnEdit->isEnabled());
        EXPECT_FALSE(w->btnPrn->isEnabled());
        // Adding shows pnlEdit and disables the grid, pnlTop and dbActive, so no other row can be
        // picked while the new one is being edited.
        click(w->btnAdd);
        EXPECT_TRUE(w->pnlEdit->isVisible());
        EXPECT_FALSE(w->grid->isEnabled());
        EXPECT_FALSE(w->pnlTop->isEnabled());
        EXPECT_FALSE(w->dbActive->isEnabled());
        EXPECT_EQ(w->cmbClerks->currentText(), QStringLiteral(" --- Общ за сервиза --- "));
        EXPECT_EQ(w->cmbClerks->findText(QStringLiteral("Георги")), -1) << "only active clerks hold tools";
        EXPECT_TRUE(w->eUred->hasFocus());
        w->close(); // not while a tool is being edited
        EXPECT_TRUE(w->isVisible());
        // Recording with an empty eUred is refused with a prompt, and the focus goes back to
        // eUred.
        click(w->btnRec);
        EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Въведете уреда!"));
        EXPECT_TRUE(w->eUred->hasFocus());
        // The surrounding spaces are dropped on recording, as the stored row checked after the
        // window shows.
        w->eUred->setText(QStringLiteral(" Поялна станция "));
        w->eSerial->setFocus();
        // Of these seven characters, the Cyrillic letter and the space are dropped and the other
        // five are kept in order.
        for (const char *ch : {"F", "ж", " ", "-", "8", "/", "\\"})
            typeChar(w->eSerial, QString::fromUtf8(ch));
        EXPECT_EQ(w->eSerial->text(), QStringLiteral("F-8/\\"));
        w->ePrice->setFocus();
        // selectAll makes the typed text replace the spin box value; the minus sign is not taken
        // and the comma works as the decimal separator, giving 5.5.
        w->ePrice->selectAll();
        for (const char *ch : {"-", "5", ",", "5"})
            typeChar(w->ePrice, QString::fromLatin1(ch));
        EXPECT_DOUBLE_EQ(w->ePrice->value(), 5.5);
        w->cmbClerks->setCurrentText(QStringLiteral("Мария"));
        click(w->btnRec);
        EXPECT_FALSE(w->pnlEdit->isVisible());
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("Holder")).toString(), QStringLiteral("Мария"));

        // The answer is primed before the click because the confirmation is asked from inside the
        // scrap button's handler.
        prompt.expectQuestion(QStringLiteral("Потвърдете бракуването на уреда!"), PromptAnswer::Yes,
                              PromptAnswer::No);
        click(w->btnBrak);
        EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Брак"));
        EXPECT_FALSE(w->btnBrak->isEnabled()) << "a scrapped tool is not scrapped again";
        click(w->btnClose);
    });
    // With the session as the fixture sets it, run returns true; the stored row then holds the
    // trimmed name, the filtered serial, 5.5, the id in maria and kToolScrapped.
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnToolsClick")));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Ured, serial, Price, idClerk, OnStock from Instruments")),
              (QVariantList{QStringLiteral("Поялна станция"), QStringLiteral("F-8/\\"), 5.5, int(maria),
                            kToolScrapped}));
    // Rights are a string indexed by position minus one; a '0' at the tools position makes the
    // same command refuse and return false.
    session.rights[Right::Tools - 1] = QLatin1Char('0');
    EXPECT_FALSE(main.commands().run(QStringLiteral("mnToolsClick")));
}

TEST_P(ToolsWindow, AToolOfAClerkWhoLeftMovesToTheShopOnlyWhenRecorded)
{
    // The tool starts out held by a clerk who is not active.
    const qint64 georgi = clerk(QStringLiteral("Георги"), false);
    db().insert(QStringLiteral("Instruments"), {{QStringLiteral("Ured"), QStringLiteral("Мултицет")},
                                                {QStringLiteral("idClerk"), georgi},
                                                {QStringLiteral("amnt"), 1},
                                                {QStringLiteral("OnStock"), 0}});
    shell::TsrMain main(session, 3.8);
    // idClerk is read straight from the table, to tell what is stored apart from what the form
    // only shows.
    const auto holder = [&] {
        return db().scalar(QStringLiteral("select idClerk from Instruments")).toInt();
    };
    // -1 is never a clerk id, so the check after the window fails if the callback never ran.
    int heldWhileEditing = -1;
    onDialog<TfrmTools>([&](TfrmTools *w) {
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("Holder")).toString(), QStringLiteral("Георги"));
        w->grid->setCurrentSourceRow(0);
        // Editing a tool whose holder has left says so and preselects index 0 in cmbClerks, the
        // entry tied to no clerk; unlike adding, edit mode enables dbActive.
        click(w->btnEdit);
        EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Служителят, на който се води уреда е напуснал!"));
        EXPECT_EQ(w->cmbClerks->currentIndex(), 0);
        EXPECT_TRUE(w->dbActive->isEnabled());
        // Read during the edit, this is still the id in georgi, because the move lives only in the
        // form until it is recorded.
        heldWhileEditing = holder();
        click(w->btnCancel);
        EXPECT_EQ(holder(), int(georgi));
        // A second edit again starts from index 0, and recording it stores idClerk 0.
        click(w->btnEdit);
        click(w->btnRec);
        click(w->btnClose);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnToolsClick")));
    EXPECT_EQ(heldWhileEditing, int(georgi));
    EXPECT_EQ(holder(), 0);
}

TEST_P(ToolsWindow, ARefusedRecordSaysWhy)
{
    Tool t;
    t.name = QStringLiteral("Осцилоскоп");
    // The tool is created through saveTool and not the window, so the grid has one row to edit
    // when the window opens.
    ASSERT_EQ(saveTool(session, t), ToolResult::Saved);
    shell::TsrMain main(session, 3.8);
    onDialog<TfrmTools>([&](TfrmTools *w) {
        ASSERT_EQ(w->grid->rowCount(), 1);
        click(w->btnEdit);
        test::typeInto(w->eNotes, QStringLiteral("нова сонда"));
        // The right taken away meanwhile: said, and the panel keeps what was typed.
        session.rights[Right::Tools - 1] = QLatin1Char('0');
        // With the right taken away between starting the edit and recording, the record is refused
        // with rightRefusedText.
        click(w->btnRec);
        EXPECT_EQ(prompt.texts().value(0), rightRefusedText());
        EXPECT_TRUE(w->pnlEdit->isVisible());
        EXPECT_EQ(w->eNotes->text(), QStringLiteral("нова сонда"));
        // Deleted on another computer: said, and the list shows it gone.
        session.rights[Right::Tools - 1] = QLatin1Char('1');
        // The row vanishes behind the open form; recording then prompts toolGoneText, hides
        // pnlEdit and reloads the grid, which is now empty.
        db().execute(QStringLiteral("delete from Instruments"));
        click(w->btnRec);
        EXPECT_EQ(prompt.texts().value(1), toolGoneText());
        EXPECT_FALSE(w->pnlEdit->isVisible());
        EXPECT_EQ(w->grid->rowCount(), 0);
        click(w->btnClose);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnToolsClick")));
}

// Instantiates every TEST_P of ToolsWindow for both engines the macro covers.
MORLENTA_ON_BOTH_ENGINES(ToolsWindow);
