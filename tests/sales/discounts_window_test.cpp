/*
 * Drives TfrmDiscounts as a clerk would. It opens the brands window from it, fills a new grid row
 * cell by cell through the grid's editors and Tab, posts, has a duplicate refused and leaves by
 * the exit. The helpers reach the editor open in the grid's current cell and move on with Tab. The
 * test checks both the window's button states and the rows stored.
 */
#include "sales/discounts.h"
#include "sales/discounts_model.h"
#include "sales/tfrm_discounts.h"

#include "platform/data_grid.h"
#include "stock/tsr_type.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::SessionTest;

namespace {

class DiscountsWindowTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        nokia =
            db().insert(QStringLiteral("partMarka"), {{QStringLiteral("Marka"), QStringLiteral("Нокия")}});
        display =
            db().insert(QStringLiteral("typeparts"), {{QStringLiteral("Type"), QStringLiteral("Дисплей")}});
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The open cell editor of the grid.
    template <class T> static T *editor(TfrmDiscounts &w)
    {
        // Returns the widget open on the current cell, or null when none is open or it is not a T.
        QAbstractItemView *view = w.grid->view();
        return qobject_cast<T *>(view->indexWidget(view->currentIndex()));
    }
    static void choose(QComboBox *c, const QString &text)
    {
        // An ASSERT in a void helper returns from the helper only; the test goes on with the
        // failure recorded.
        ASSERT_NE(c, nullptr);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
    // Tab commits the editor and moves to the next column, whose editor the following lookup
    // finds.
    static void nextCell(QWidget *editor) { QTest::keyClick(editor, Qt::Key_Tab); }

    qint64 nokia = 0, display = 0;
};

} // namespace

TEST_P(DiscountsWindowTest, ClerkAddsARowInTheGridWithABrandAddedFromTheWindow)
{
    TfrmDiscounts w(session);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // While browsing, exit is enabled and post is disabled.
    EXPECT_TRUE(w.mnExit->isEnabled());
    EXPECT_FALSE(w.nbPost->isEnabled());

    // A brand the list lacks: the brands window, then it is on the grid's list at once.
    test::onDialog<stock::TsrType>([](stock::TsrType *brands) {
        // The brands window is the shared TsrType dialog, told apart by its object name.
        EXPECT_EQ(brands->objectName(), QStringLiteral("TsrPartMarka"));
        brands->dbType->setText(QStringLiteral("Самсунг"));
        QTest::mouseClick(brands->btnRec, Qt::LeftButton);
        QTest::mouseClick(brands->btnExit, Qt::LeftButton);
    });
    // The onDialog handler above runs on the window this click opens, and the new brand is at once
    // on the grid's brand list.
    click(w.btnMarka);

    click(w.nbInsert);
    EXPECT_FALSE(w.mnExit->isEnabled());
    EXPECT_TRUE(w.nbPost->isEnabled());
    // Closing is refused while the new row is pending.
    w.close();
    EXPECT_TRUE(w.isVisible()) << "not while a row is being added";

    auto *brand = editor<QComboBox>(w);
    ASSERT_NE(brand, nullptr) << "the new row opens on its brand";
    choose(brand, QStringLiteral("Самсунг"));
    nextCell(brand);
    auto *type = editor<QComboBox>(w);
    choose(type, QStringLiteral("Дисплей"));
    nextCell(type);
    auto *delivery = editor<QLineEdit>(w);
    ASSERT_NE(delivery, nullptr);
    delivery->selectAll();
    QTest::keyClicks(delivery, QStringLiteral("-12.5"));
    EXPECT_EQ(delivery->text(), QStringLiteral("12.5")) << "the minus is swallowed";
    nextCell(delivery);
    auto *sale = editor<QLineEdit>(w);
    ASSERT_NE(sale, nullptr);
    sale->selectAll();
    QTest::keyClicks(sale, QStringLiteral("3"));
    // Posting also takes the text still in the open sale editor: 3 is stored.
    click(w.nbPost);

    EXPECT_TRUE(w.browsing());
    EXPECT_TRUE(w.mnExit->isEnabled());
    const qint64 samsung =
        db().scalar(QStringLiteral("select id from partMarka where Marka = ?"), {QStringLiteral("Самсунг")})
            .toLongLong();
    EXPECT_EQ(deliveryDiscount(db(), samsung, display), 12.5);
    EXPECT_EQ(saleDiscount(db(), samsung, display), 3.0);
    EXPECT_EQ(w.grid->currentValue(QStringLiteral("Marka")).toString(), QStringLiteral("Самсунг"));

    // The same pair again is refused and the row stays to be corrected or cancelled.
    click(w.nbInsert);
    choose(editor<QComboBox>(w), QStringLiteral("Самсунг"));
    nextCell(editor<QComboBox>(w));
    choose(editor<QComboBox>(w), QStringLiteral("Дисплей"));
    click(w.nbPost);
    // The duplicate pair is refused with its message, and the row stays pending.
    EXPECT_EQ(prompt.texts().last(), DiscountTable::duplicateText());
    EXPECT_FALSE(w.browsing());
    click(w.nbCancel);
    EXPECT_TRUE(w.browsing());
    // Cancel drops the pending row, and the one stored row remains.
    EXPECT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from discounts")).toInt(), 1);

    click(w.mnExit);
    EXPECT_FALSE(w.isVisible());
}

MORLENTA_ON_BOTH_ENGINES(DiscountsWindowTest);
