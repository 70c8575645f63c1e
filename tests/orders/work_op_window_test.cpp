/*
 * Exercises the TfrmWorkOp window against a session database. The fixture seeds it with one brand
 * root, one child group and two operations filed under that group's path. Tests drive the window
 * through its public widgets, actions and click handlers. They then check what the grid shows,
 * what the prompt recorder captured and what reached the Operations table. A constructor flag of
 * true leaves panButtons visible, as the first test checks; with false the panel is not visible to
 * the window. The macro at the end instantiates every test for both database engines.
 */
#include "common/session.h"
#include "data/database.h"
#include "orders/order_intake.h"
#include "orders/tfrm_work_op.h"
#include "orders/work_operations.h"
#include "platform/data_grid.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::SessionTest;

class WorkOpWindow : public SessionTest {
protected:
    // The brand is registered before addRoot is called with the same name, so the root is created
    // without the add-brand question that an unknown brand would raise.
    void SetUp() override
    {
        SessionTest::SetUp();
        // When the base setup has skipped the test, nothing is seeded and the group ids stay zero.
        if (IsSkipped())
            return;
        OrderIntake(db()).addBrand(session, QStringLiteral("NOKIA"));
        WorkOperations ops(session);
        nokia = ops.addRoot(QStringLiteral("NOKIA"));
        displays = ops.addGroup(nokia, QStringLiteral("Дисплеи"));
        // Two operations, D-1 and D-2, with identical prices. Their classification is the group's
        // path: names joined by backslashes with a trailing backslash, the same form pathOf
        // produces.
        for (const char *code : {"D-1", "D-2"}) {
            WorkOperation op;
            op.classification = QStringLiteral("NOKIA\\Дисплеи\\");
            op.code = QString::fromLatin1(code);
            op.operation = QStringLiteral("Смяна на дисплей ") + op.code;
            op.clientPrice = 30;
            op.warrantyPrice = 8;
            op.workerPrice = 10;
            op.fromGarant = 25;
            ops.saveOperation(op);
        }
    }
    // Ids returned by addRoot and addGroup, kept for the tests to select groups and compare
    // currentGroupId.
    int nokia = 0, displays = 0;
};

TEST_P(WorkOpWindow, ChooserClosesWithTheFocusedOperation)
{
    // The true flag opens the window as a chooser, so its button panel is shown and Return on a
    // row accepts the dialog.
    TfrmWorkOp w(session, true);
    w.show();
    EXPECT_TRUE(w.panButtons->isVisible());
    // The root lists the operations of every group below it.
    EXPECT_EQ(w.currentGroupId(), nokia);
    EXPECT_EQ(w.lblPath->text(), QStringLiteral("NOKIA\\"));
    // Both operations are filed in the child group, yet selecting the root lists them, so the grid
    // works on everything under the current path.
    EXPECT_EQ(w.grid->rowCount(), 2);

    // Prices edited in the list reach the database; a negative one is refused.
    w.mnEditPrices->setChecked(true);
    // Only price columns become editable once mnEditPrices is checked; the Code column stays
    // read-only.
    GridModel *m = w.grid->gridModel();
    // Source row 1 is the second saved operation, D-2, the same row picked with
    // setCurrentSourceRow below.
    const QModelIndex price = m->indexOfSourceRow(1, m->columnIndex(QStringLiteral("clientPrice")));
    EXPECT_TRUE(m->flags(price) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->indexOfSourceRow(1, m->columnIndex(QStringLiteral("Code")))) &
                 Qt::ItemIsEditable);
    // A negative price is rejected by setData itself, and exactly one prompt is recorded with the
    // negative-values message.
    EXPECT_FALSE(m->setData(price, -5.0));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Не може да въвеждате отрицателни стойности!")});
    EXPECT_TRUE(m->setData(price, 33.5));
    // Gives the event loop a turn after the accepted edit, so anything it queued has run before
    // the row is chosen.
    QCoreApplication::processEvents();

    w.grid->setCurrentSourceRow(1);
    // Return on the grid view is what closes the chooser; result() must then be Accepted.
    QTest::keyClick(w.grid->view(), Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const std::optional<WorkOperation> op = w.chosen();
    ASSERT_TRUE(op.has_value());
    EXPECT_EQ(op->code, QStringLiteral("D-2"));
    EXPECT_EQ(op->operation, QStringLiteral("Смяна на дисплей D-2"));
    // 33.5 is the value typed into the list, not the seeded 30, so the chosen record reflects the
    // edit; the other prices are still the seeded ones.
    EXPECT_EQ(op->clientPrice, 33.5);
    EXPECT_EQ(op->warrantyPrice, 8.0);
    EXPECT_EQ(op->workerPrice, 10.0);
    EXPECT_EQ(op->fromGarant, 25.0);
    // Reads the row back by id to show the list edit was written to the table, not only held in
    // the model.
    EXPECT_EQ(
        db().scalar(QStringLiteral("select clientPrice from Operations where id = ?"), {op->id}).toDouble(),
        33.5);
}

TEST_P(WorkOpWindow, NewOperationIsFiledUnderTheSelectedGroupAndReadOnlyWithoutTheRight)
{
    {
        // Not shown, so isVisibleTo is used to ask whether the panel would be visible inside the
        // window.
        TfrmWorkOp w(session, false);
        EXPECT_FALSE(w.panButtons->isVisibleTo(&w));
        w.selectGroup(displays);
        // A group that still holds operations cannot be deleted, so its delete button starts
        // disabled.
        EXPECT_FALSE(w.btnDelete->isEnabled()); // it holds operations
        w.opNewClick();
        // D-1 is already taken, so the first save is refused. A new operation has no stored code
        // to fall back on, so the code field ends up empty and the add panel stays open.
        w.eCode->setText(QStringLiteral("D-1"));
        w.eOperation->setText(QStringLiteral("Почистване"));
        w.btnRecOpClick();
        EXPECT_EQ(w.eCode->text(), QString()); // a new one has no stored code
        EXPECT_TRUE(w.addOp->isVisibleTo(&w));
        w.eCode->setText(QStringLiteral("D-3"));
        // With a free code the save succeeds and the panel closes. The new operation becomes the
        // chosen one, classified under the group selected before opNewClick.
        w.btnRecOpClick();
        EXPECT_FALSE(w.addOp->isVisibleTo(&w));
        ASSERT_TRUE(w.chosen().has_value());
        EXPECT_EQ(w.chosen()->code, QStringLiteral("D-3"));
        EXPECT_EQ(w.chosen()->classification, QStringLiteral("NOKIA\\Дисплеи\\"));
        EXPECT_EQ(w.grid->rowCount(), 3);

        // The wildcard search matches all three codes, which now include D-3. The search field is
        // emptied after the search runs.
        w.eSearch->setText(QStringLiteral("d-*"));
        w.btnGoClick();
        EXPECT_EQ(w.grid->rowCount(), 3);
        EXPECT_TRUE(w.eSearch->text().isEmpty());
    }
    // The scope above has already destroyed the first window. Character 7 of the rights string is
    // set to '0', and a fresh window is built to check the restricted state.
    session.rights[7] = QLatin1Char('0');
    TfrmWorkOp w(session, false);
    for (QAction *a : {w.opNew, w.opEdit, w.opDelete, w.mnEditPrices, w.mnDrag})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w.btnAdd->isEnabled());
    EXPECT_FALSE(w.btnAddChild->isEnabled());
    // Printing is the one action checked to stay available without the right.
    EXPECT_TRUE(w.opPrint->isEnabled());
    EXPECT_EQ(w.tree->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_P(WorkOpWindow, PricesAreTypedWithAPointOrACommaAndAThirdDecimalIsRefused)
{
    TfrmWorkOp w(session, false);
    w.show();
    // The window must be active for focusWidget checks to be meaningful, since the panel is driven
    // by real key presses.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.selectGroup(displays);
    // Clicks the toolbar button rather than calling opNewClick, so focus lands where a user would
    // see it.
    QTest::mouseClick(w.tbMain->widgetForAction(w.opNew), Qt::LeftButton);
    ASSERT_TRUE(w.addOp->isVisible());
    // The panel as it reads: code, name, then the prices row by row.
    const std::pair<QWidget *, const char *> typed[] = {
        {w.eCode, "D-3"},          {w.eOperation, "Смяна на батерия"},
        {w.eClientPrice, "25.00"}, {w.eFromGarant, "25,50"},
        {w.eWorkerPrice, "10"},    {w.eWarrantyPrice, "7,5"},
    };
    for (const auto &[field, text] : typed) {
        ASSERT_EQ(QApplication::focusWidget(), field) << text;
        test::typeKeys(field, QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_Tab);
    }
    // A comma typed as the decimal separator is shown as a point once the field is left.
    EXPECT_EQ(w.eFromGarant->text(), QStringLiteral("25.50"));
    QTest::mouseClick(w.btnRecOp, Qt::LeftButton);
    // The save raises no prompt; on failure the recorded texts are printed to explain why.
    EXPECT_TRUE(prompt.records().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    // Reads the four prices of D-3 in a fixed column order; an empty vector means no such row.
    const auto prices = [&] {
        QSqlQuery q = db().exec(QStringLiteral("select clientPrice, fromGarant, workerPrice, warrantyPrice "
                                               "from Operations where Code = ?"),
                                {QStringLiteral("D-3")});
        std::vector<double> v;
        if (q.next())
            for (int i = 0; i < 4; ++i)
                v.push_back(q.value(i).toDouble());
        return v;
    };
    // Traced from the typed text: "25.00" gives 25, "25,50" gives 25.5, "10" gives 10 and "7,5"
    // gives 7.5.
    EXPECT_EQ(prices(), (std::vector<double>{25.0, 25.5, 10.0, 7.5}));

    // Edited: a third decimal in the worker's price is named, focused and nothing is written.
    ASSERT_EQ(w.chosen()->code, QStringLiteral("D-3"));
    QTest::mouseClick(w.tbMain->widgetForAction(w.opEdit), Qt::LeftButton);
    EXPECT_EQ(w.eClientPrice->text(), QStringLiteral("25.00"));
    // Editing starts with focus on the name field. Three tabs pass client price and from-warranty
    // price to reach the worker's price.
    ASSERT_EQ(QApplication::focusWidget(), w.eOperation);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.eWorkerPrice);
    test::typeKeys(w.eWorkerPrice, QStringLiteral("12.345"));
    QTest::mouseClick(w.btnRecOp, Qt::LeftButton);
    ASSERT_EQ(prompt.records().size(), 1);
    // The expected text is produced by parseMoney with the field's label, so the test follows that
    // function's wording instead of repeating it.
    EXPECT_EQ(prompt.texts().last(),
              parseMoney(QStringLiteral("12.345"), QStringLiteral("Техник (платен)")).message);
    EXPECT_EQ(QApplication::focusWidget(), w.eWorkerPrice);
    // The rejected text is left selected in the focused field, and the stored prices are
    // unchanged.
    EXPECT_EQ(w.eWorkerPrice->selectedText(), QStringLiteral("12.345"));
    EXPECT_TRUE(w.addOp->isVisible());
    EXPECT_EQ(prices(), (std::vector<double>{25.0, 25.5, 10.0, 7.5}));
    // Because the bad text is selected, typing replaces it entirely with 12.35, which has two
    // decimals and is saved.
    test::typeKeys(w.eWorkerPrice, QStringLiteral("12.35"));
    QTest::mouseClick(w.btnRecOp, Qt::LeftButton);
    EXPECT_FALSE(w.addOp->isVisible());
    EXPECT_EQ(prices(), (std::vector<double>{25.0, 25.5, 12.35, 7.5}));
}

TEST_P(WorkOpWindow, APriceEditedInTheListIsTypedWithAPoint)
{
    TfrmWorkOp w(session, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The price-editing toggle is clicked on the toolbar, so it goes through the checkable action
    // as a user would.
    QTest::mouseClick(w.tbMain->widgetForAction(w.mnEditPrices), Qt::LeftButton);
    ASSERT_TRUE(w.mnEditPrices->isChecked());
    GridModel *m = w.grid->gridModel();
    const int column = m->columnIndex(QStringLiteral("clientPrice"));
    const auto stored = [&] {
        return db()
            .scalar(QStringLiteral("select clientPrice from Operations where Code = 'D-1'"))
            .toDouble();
    };
    // Opens the client-price cell of source row 0, which is D-1, the row stored() reads. Ctrl+A
    // selects the editor's content so the typed text replaces it, and Return commits.
    const auto typeIntoCell = [&](const QString &text) {
        // The cell chosen, then F2 as the clerk opens it.
        QAbstractItemView *view = w.grid->view();
        view->setCurrentIndex(m->indexOfSourceRow(0, column));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        // The object name confirms that the grid's money editor is in use, not a default numeric
        // spin box.
        ASSERT_EQ(editor->objectName(), QStringLiteral("eCellMoney"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Two turns of the event loop let the commit and the write to the database both run before
        // the checks.
        QCoreApplication::processEvents();
        // Enter committed the cell and did nothing else: no operation opened for editing.
        EXPECT_FALSE(w.addOp->isVisible());
    };
    // The locale's spin box read "25.00" as 2500; the cell takes the point and the comma.
    typeIntoCell(QStringLiteral("25.00"));
    // Both separators are accepted: "25.00" stores 25 and "26,40" stores 26.4.
    EXPECT_DOUBLE_EQ(stored(), 25.0);
    typeIntoCell(QStringLiteral("26,40"));
    EXPECT_DOUBLE_EQ(stored(), 26.4);
    EXPECT_TRUE(prompt.records().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    // A third decimal is named and the price stays.
    typeIntoCell(QStringLiteral("12.345"));
    // 12.345 is refused, so the stored price remains 26.4 and one prompt carries the client-price
    // label's message.
    EXPECT_DOUBLE_EQ(stored(), 26.4);
    ASSERT_EQ(prompt.records().size(), 1);
    EXPECT_EQ(prompt.texts().last(),
              parseMoney(QStringLiteral("12.345"), QStringLiteral("Към клиента")).message);
}

namespace {

// Types the name into the tree's open editor and confirms it.
void nameInTree(TfrmWorkOp &w, const QString &name)
{
    // The editor is the index widget at the tree's current index; it exists only while an item is
    // being edited.
    auto *editor = qobject_cast<QLineEdit *>(w.tree->indexWidget(w.tree->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on the next turn of the loop, the window reads the tree again on the one after.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST_P(WorkOpWindow, GroupsAreNamedInTheTreeAndRenamingRefilesTheList)
{
    TfrmWorkOp w(session, false);
    w.show();
    w.selectGroup(displays);
    // An empty name for a new child is refused with the duplicate-group message. Only the seeded
    // root and group remain, and the selection returns to the parent.
    w.btnAddChildClick();
    nameInTree(w, QString());
    EXPECT_EQ(prompt.texts(), QStringList{WorkOperations::duplicateGroupMessage()});
    EXPECT_EQ(WorkOperations(session).groups().size(), 2);
    EXPECT_EQ(w.currentGroupId(), displays);

    w.btnAddChildClick();
    // Surrounding spaces are trimmed from the new name. An empty new group has neither children
    // nor operations, so it can be deleted.
    nameInTree(w, QStringLiteral(" Тъч "));
    EXPECT_EQ(w.lblPath->text(), QStringLiteral("NOKIA\\Дисплеи\\Тъч\\"));
    EXPECT_TRUE(w.btnDelete->isEnabled());

    w.selectGroup(displays);
    // Renaming through the tree editor rewrites the path, and the two operations follow it into
    // the new classification.
    w.tree->editItem(w.tree->currentItem(), 0);
    nameInTree(w, QStringLiteral("Екрани"));
    EXPECT_EQ(w.lblPath->text(), QStringLiteral("NOKIA\\Екрани\\"));
    ASSERT_EQ(w.grid->rowCount(), 2);
    EXPECT_EQ(w.chosen()->classification, QStringLiteral("NOKIA\\Екрани\\"));

    // All operations by classification, then the group's list again.
    QList<GridTable> printed;
    // The preview hook is replaced so printing hands over the grid's shown table instead of
    // opening a preview.
    w.preview = [&](DataGrid &g) { printed << g.shownTable(); };
    WorkOperation other;
    other.classification = QStringLiteral("APPLE\\");
    other.operation = QStringLiteral("Диагностика");
    // An operation under another root, saved outside the window, so the print has to read all
    // operations and not just the group's.
    WorkOperations(session).saveOperation(other);
    w.opPrintClick();
    ASSERT_EQ(printed.size(), 1);
    // Three lines for the three operations, with the one under the other root first.
    EXPECT_EQ(printed[0].lines.size(), 3);
    EXPECT_TRUE(printed[0].lines[0].cells.contains(QStringLiteral("APPLE\\")));
    // After printing, the grid is back to the selected group's two operations.
    EXPECT_EQ(w.grid->rowCount(), 2);

    // Beside a root comes a new root, named after a brand through the root panel.
    w.selectGroup(nokia);
    // Adding beside a root opens the root panel instead of the tree editor; opNew is disabled
    // while it is open.
    w.btnAddClick();
    ASSERT_TRUE(w.addRoot->isVisibleTo(&w));
    EXPECT_FALSE(w.opNew->isEnabled());
    // The leading space is trimmed before the brand lookup. The question names the brand in quotes
    // and is answered Yes, so the brand is added and the root created.
    w.eMarka->setEditText(QStringLiteral(" LG"));
    prompt.expectQuestion(QStringLiteral("\"LG\""), PromptAnswer::Yes);
    w.bRecExpClick();
    EXPECT_FALSE(w.addRoot->isVisibleTo(&w));
    EXPECT_EQ(w.lblPath->text(), QStringLiteral("LG\\"));
    EXPECT_EQ(w.tree->topLevelItemCount(), 2);
}

MORLENTA_ON_BOTH_ENGINES(WorkOpWindow);
