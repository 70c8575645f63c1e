/*
 * Drives the parts-to-clerks and part-moves windows through their widgets against a real database,
 * then checks the PartsInClerks rows, stock counts and serials that the clicks leave behind. The
 * fixture builds an administrator session and two clerks. It also adds two articles: a battery
 * with six in stock and a board held as the two serials PL-55 and PL-56. The helpers find rows by
 * raw source-model values, so they do not depend on how a grid sorts or groups its view. The first
 * test is one long sequence, and each step relies on the holdings left by the step before.
 */
#include "common/rights.h"
#include "common/session.h"
#include "platform/data_grid.h"
#include "stock/clerk_holdings.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "stock/tfrm_part_moves.h"
#include "stock/tfrm_part_to_clerks.h"

#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "tests/orders/order_parts_fixture.h"
#include "tests/platform/pdf_text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeView>

using namespace morlenta;
using namespace morlenta::stock;
using morlenta::test::DbTest;
using morlenta::test::FakePrompt;

namespace {

class PartToClerksWindowTest : public DbTest {
protected:
    // When the base fixture skips this database engine, the body returns before touching db(), so
    // nothing is built on a missing connection.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
        session.clerkId = 1;
        session.rights = administratorRights();
        session.printFooter = QStringLiteral("Сервиз Дравик, тел. 0888 000 000");
        // fx owns the rows created below, and their ids are kept in the fields for the assertions.
        fx = std::make_unique<test::PartsFixture>(db());
        petar = fx->clerk(QStringLiteral("Петър"));
        ivan = fx->clerk(QStringLiteral("Иван"));
        // Six batteries go into stock: after 2 and then 3 go to Ivan the test expects 1 left. BL5C
        // is the catalogue number searched for later.
        battery = fx->part(QStringLiteral("Батерия BL-5C"), 6, 15, {}, QStringLiteral("Батерия"), 1,
                           QStringLiteral("BL5C"));
        // The board has no count of its own here; its stock comes from its two serials, and the
        // end of the first test expects it back at 2.
        board = fx->part(QStringLiteral("Платка 3310"), 2, 40,
                         {QStringLiteral("PL-55"), QStringLiteral("PL-56")});
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    static void open(QWidget &w)
    {
        w.show();
        w.activateWindow();
        // Focus assertions need an active window. A failing ASSERT inside this void helper only
        // returns from the helper, not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Makes the row of `column` = `value` current in `grid`.
    static bool choose(DataGrid *grid, const QString &column, const QVariant &value)
    {
        // Walks source-model rows, not view rows, so a sorted or grouped grid still finds the row.
        // The first equal raw value wins, and false (turned into an ASSERT failure by callers) is
        // returned when none matches.
        const GridModel *m = grid->gridModel();
        const int c = m->columnIndex(column);
        for (int r = 0; r < m->sourceModel()->rowCount(); ++r)
            if (m->rawValue(r, c) == value) {
                grid->setCurrentSourceRow(r);
                return true;
            }
        return false;
    }
    // Raw values in source-row order, so the expected lists also pin the order in which the model
    // loads its rows.
    static QStringList column(DataGrid *grid, const QString &name)
    {
        QStringList out;
        const GridModel *m = grid->gridModel();
        const int c = m->columnIndex(name);
        for (int r = 0; r < m->sourceModel()->rowCount(); ++r)
            out << m->rawValue(r, c).toString();
        return out;
    }
    // Each holding as "clerk part amount notes" in c.id order. trimmed drops the trailing space
    // when notes is empty, giving e.g. "Иван Батерия BL-5C 5".
    QStringList holdings()
    {
        QStringList out;
        QSqlQuery q =
            db().exec(QStringLiteral("select k.Name, p.Part, c.amnt, c.notes from PartsInClerks c "
                                     "join clerks k on k.id = c.idClerk join parts p on p.id = c.idPart "
                                     "order by c.id"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString())
                       .trimmed();
        return out;
    }

    FakePrompt prompt;
    // Passed to each window under test. Its prompt is the FakePrompt whose texts() and records()
    // the assertions read.
    Session session;
    std::unique_ptr<test::PartsFixture> fx;
    qint64 petar = 0, ivan = 0, battery = 0, board = 0;
};

} // namespace

TEST_P(PartToClerksWindowTest, ClerkHandsPartsOutAndTakesThemBack)
{
    TfrmPartToClerks w(session);
    open(w);
    // Nobody holds anything yet: the catalogue panel is up with the focus in its list.
    EXPECT_EQ(w.cmbClerks->currentText(), QStringLiteral("Петър"));
    EXPECT_TRUE(w.pNom->isVisible());
    EXPECT_FALSE(w.gbHoldings->isEnabled());
    EXPECT_TRUE(w.grNal->view()->hasFocus());
    EXPECT_EQ(column(w.grNal, QStringLiteral("Part")),
              (QStringList{QStringLiteral("Батерия BL-5C"), QStringLiteral("Платка 3310")}));

    // Two batteries, then three more, to Ivan.
    w.cmbClerks->setCurrentIndex(1);
    ASSERT_TRUE(choose(w.grNal, QStringLiteral("Part"), QStringLiteral("Батерия BL-5C")));
    // btnAdd opens the hand-out entry for the current catalogue row with the amount preset to 1.
    // For this article the serial list stays disabled and the amount is typed.
    click(w.btnAdd);
    ASSERT_TRUE(w.handingOut());
    EXPECT_FALSE(w.toolbar->isEnabled());
    EXPECT_FALSE(w.listSN->isEnabled());
    EXPECT_EQ(w.eAmnt->text(), QStringLiteral("1"));
    EXPECT_TRUE(w.eAmnt->hasFocus());
    w.close();
    EXPECT_TRUE(w.isVisible()) << "not while a hand-out is open";
    w.eAmnt->selectAll();
    QTest::keyClicks(w.eAmnt, QStringLiteral("9"));
    // Confirming 9 against a stock of 6 writes nothing. The entry stays open for a corrected
    // amount.
    click(w.CorelButton1);
    EXPECT_EQ(prompt.texts().last(), ClerkHoldings::countText(6));
    EXPECT_EQ(w.eAmnt->text(), QStringLiteral("6")) << "above the stock: the stock is proposed";
    EXPECT_TRUE(w.handingOut());
    w.eAmnt->setText(QStringLiteral("2"));
    // 2 is within stock, so the entry closes, the catalogue panel hides and focus moves to the
    // holdings grid.
    click(w.CorelButton1);
    EXPECT_FALSE(w.handingOut());
    EXPECT_FALSE(w.pNom->isVisible());
    EXPECT_TRUE(w.gridSale->view()->hasFocus());
    // F2 brings the catalogue panel back for the second hand-out.
    QTest::keyClick(&w, Qt::Key_F2);
    ASSERT_TRUE(w.pNom->isVisible());
    ASSERT_TRUE(choose(w.grNal, QStringLiteral("Part"), QStringLiteral("Батерия BL-5C")));
    click(w.btnAdd);
    w.eAmnt->setText(QStringLiteral("3"));
    // Return in the amount field saves as the button does. The second hand-out of the same article
    // to the same clerk adds to his existing row: one line of 5, and stock 6-2-3=1.
    QTest::keyClick(w.eAmnt, Qt::Key_Return);
    EXPECT_EQ(holdings(), QStringList{QStringLiteral("Иван Батерия BL-5C 5")});
    EXPECT_EQ(inStock(db(), battery), 1);

    // A board by its designation typed in the toolbar: its serials are offered, the count is not.
    w.oznSearch->setText(QStringLiteral("Платка 33")); // keyClicks types ASCII only
    QTest::keyClick(w.oznSearch, Qt::Key_Return);
    // A partial designation does not match: the message repeats the typed text and no entry opens.
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Не е намерен") + QLatin1String("a") +
                                         QStringLiteral(" част с означение Платка 33"));
    EXPECT_FALSE(w.handingOut());
    w.oznSearch->clear();
    // Index 0 switches the recipient to the other clerk for the board and the last battery.
    w.cmbClerks->setCurrentIndex(0);
    w.oznSearch->setText(QStringLiteral(" Платка 3310 "));
    // Surrounding spaces are trimmed before the lookup, so the whole designation matches; the
    // search field is emptied once the entry opens.
    QTest::keyClick(w.oznSearch, Qt::Key_Return);
    ASSERT_TRUE(w.handingOut());
    EXPECT_TRUE(w.oznSearch->text().isEmpty());
    EXPECT_TRUE(w.listSN->isEnabled());
    EXPECT_FALSE(w.eAmnt->isEnabled());
    // A serialized article is handed out by choosing a serial, first PL-55, with the amount
    // disabled. Index 1 sends PL-56.
    EXPECT_EQ(w.listSN->currentText(), QStringLiteral("PL-55"));
    w.listSN->setCurrentIndex(1);
    click(w.CorelButton1);
    // The last battery by its catalogue number: the article leaves the list.
    QTest::keyClicks(w.ctlgSearch, QStringLiteral("BL5C"));
    QTest::keyClick(w.ctlgSearch, Qt::Key_Return);
    ASSERT_TRUE(w.handingOut());
    click(w.CorelButton1);
    // Holdings in insertion order: Ivan's single merged battery row, then the board with its
    // serial in notes, then Petar's battery. Only PL-55 stays in stock, and the battery, now at 0,
    // drops out of the catalogue list.
    EXPECT_EQ(holdings(), (QStringList{QStringLiteral("Иван Батерия BL-5C 5"),
                                       QStringLiteral("Петър Платка 3310 1 PL-56"),
                                       QStringLiteral("Петър Батерия BL-5C 1")}));
    EXPECT_EQ(SerialStock(db()).serialsOf(board), QStringList{QStringLiteral("PL-55")});
    EXPECT_EQ(column(w.grNal, QStringLiteral("Part")), QStringList{QStringLiteral("Платка 3310")});
    EXPECT_EQ(w.gridSale->rowCount(), 3);

    // Ivan brings two back; more than he holds is refused.
    ASSERT_TRUE(choose(w.gridSale, QStringLiteral("clerk"), QStringLiteral("Иван")));
    // btnDel on a row without a serial opens the take-back entry, with the buttons panel disabled
    // and focus in eBack.
    click(w.btnDel);
    ASSERT_TRUE(w.takingBack());
    EXPECT_FALSE(w.pButtons->isEnabled());
    EXPECT_TRUE(w.eBack->hasFocus());
    w.eBack->setText(QStringLiteral("6"));
    // 6 is more than Ivan's 5, so countText(5) is shown, the field is reset to 1 and the entry
    // stays open.
    click(w.backSave);
    EXPECT_EQ(prompt.texts().last(), ClerkHoldings::countText(5));
    EXPECT_EQ(w.eBack->text(), QStringLiteral("1"));
    EXPECT_TRUE(w.takingBack());
    w.eBack->setText(QStringLiteral("2"));
    // Returning 2 leaves Ivan with 3 and raises battery stock from 0 to 2.
    click(w.backSave);
    EXPECT_FALSE(w.takingBack());
    // The board goes back whole, without a question.
    ASSERT_TRUE(choose(w.gridSale, QStringLiteral("notes"), QStringLiteral("PL-56")));
    const qsizetype shown = prompt.records().size();
    // A row with a serial in notes returns at once: no entry opens and no prompt is recorded. The
    // serial goes back to stock, so the board counts 2 again and both articles are listed.
    click(w.btnDel);
    EXPECT_FALSE(w.takingBack());
    EXPECT_EQ(prompt.records().size(), shown);
    EXPECT_EQ(holdings(),
              (QStringList{QStringLiteral("Иван Батерия BL-5C 3"), QStringLiteral("Петър Батерия BL-5C 1")}));
    EXPECT_EQ(inStock(db(), battery), 2);
    EXPECT_EQ(inStock(db(), board), 2);
    EXPECT_EQ(SerialStock(db()).serialsOf(board).size(), 2);
    EXPECT_EQ(column(w.grNal, QStringLiteral("Part")),
              (QStringList{QStringLiteral("Батерия BL-5C"), QStringLiteral("Платка 3310")}));

    QString printed;
    // preview is replaced so that printing writes the grid to a PDF and keeps its text; the title
    // and the session footer are then searched for in it.
    w.preview = [&](DataGrid &g) {
        const QString pdf = tempPath(QStringLiteral("holdings.pdf"));
        ASSERT_TRUE(g.writePdf(pdf));
        printed = test::pdfPages(pdf).join(QLatin1Char('\n'));
    };
    click(w.mnPrint);
    EXPECT_TRUE(printed.contains(QStringLiteral("Резервни части в техниците"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(session.printFooter));
    // With no entry open, closing now hides the window.
    click(w.btnClose);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(PartToClerksWindowTest, MovesReportRunsOnTheClerksPeriod)
{
    const QDate today = QDate::currentDate();
    // Writes a Part_Moves row directly for Petar: data holds the date at midnight, chas the same
    // day at 11:05, and idPor is the number the report shows.
    auto move = [&](const QDate &d, qint64 idPart, int amnt, qint64 idPor, const QString &serial) {
        db().insert(QStringLiteral("Part_Moves"), {{QStringLiteral("idPart"), idPart},
                                                   {QStringLiteral("idClerk"), petar},
                                                   {QStringLiteral("amnt"), amnt},
                                                   {QStringLiteral("serial"), serial},
                                                   {QStringLiteral("data"), QDateTime(d, QTime(0, 0))},
                                                   {QStringLiteral("chas"), QDateTime(d, QTime(11, 5))},
                                                   {QStringLiteral("idPor"), idPor}});
    };
    // Two moves today with opposite signs, and one three months back that the default period
    // leaves out.
    move(today, board, -1, 41, QStringLiteral("PL-57"));
    move(today, battery, 2, 42, QString());
    move(today.addMonths(-3), battery, -1, 7, QString());

    TfrmPartMoves w(session);
    open(w);
    EXPECT_EQ(w.grid->rowCount(), 0) << "the report does not run on show";
    // The period ends today by default.
    EXPECT_EQ(w.date2->date(), today);
    click(w.btnSpr);
    QStringList lines;
    // Each report line is flattened to its cells joined by |, with dates as dd.MM.yyyy. The last
    // cell follows the amount's sign: -1 and 2 give the two different texts.
    for (const GridTableLine &l : w.grid->flatTable().lines)
        lines << l.cells.join(QLatin1Char('|'));
    const QString day = today.toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(lines, (QStringList{
                         day + QStringLiteral("|Платка 3310||Дисплей|-1|PL-57|41|Петър|Изтеглена от склада"),
                         day + QStringLiteral("|Батерия BL-5C||Батерия|2||42|Петър|Върната в склада")}));

    // Without a start every older row comes too.
    w.date1->setDate(w.date1->minimumDate());
    click(w.btnSpr);
    EXPECT_EQ(w.grid->rowCount(), 3);

    QString printed;
    // Printing goes to a PDF whose text must carry the report title.
    w.preview = [&](DataGrid &g) {
        const QString pdf = tempPath(QStringLiteral("moves.pdf"));
        ASSERT_TRUE(g.writePdf(pdf));
        printed = test::pdfPages(pdf).join(QLatin1Char('\n'));
    };
    click(w.BitBtn3);
    EXPECT_TRUE(printed.contains(QStringLiteral("Справка части в поръчки"))) << printed.toStdString();
}

// Instantiates the parameterized cases of this suite, so each TEST_P above runs once for every
// parameter the macro supplies.
MORLENTA_ON_BOTH_ENGINES(PartToClerksWindowTest);
