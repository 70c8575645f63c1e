// The serial replacements list with its search and the way back to the
// order, and the parts tied up in orders not yet completed.

#include "data/database.h"
#include "orders/order_parts_fixture.h"
#include "orders/order_reports.h"
#include "orders/tfrm_replaced_sn.h"
#include "orders/tfrm_spr_por.h"
#include "orders/tsr_parts_por.h"
#include "platform/data_grid.h"
#include "platform/pdf_text.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::PartsFixture;
using morlenta::test::SessionTest;

namespace {

// Fixture whose helpers write rows straight into the tables the reports read, so each test
// controls exactly which orders, lines and replacements exist.
class OrderReports : public SessionTest {
protected:
    // Records one serial replacement on order idPor; only the order and the two serials vary
    // between calls, and the part name is always the same.
    void replacement(qint64 idPor, const QString &oldSN, const QString &newSN)
    {
        db().insert(QStringLiteral("replaceSN"),
                    {{QStringLiteral("idPor"), idPor},
                     {QStringLiteral("oldSN"), oldSN},
                     {QStringLiteral("newSN"), newSN},
                     {QStringLiteral("part"), QStringLiteral("Фискална памет")}});
    }
    // Runs the statement built for the search text with its bound parameters and takes column 1 of
    // each row as the order number; sorting makes the comparison independent of the query's row
    // order.
    QList<qint64> found(const QString &text)
    {
        const ListStatement s = replacementsStatement(db(), text);
        QList<qint64> orders;
        for (const QVariantList &r : db().rows(s.sql, s.params))
            orders << r[1].toLongLong();
        std::sort(orders.begin(), orders.end());
        return orders;
    }
    // Inserts an order dated today; porState is 3 when ready and 1 otherwise, while payed is set
    // on its own, so a ready but unpaid order can be built.
    void order(qint64 id, bool ready, bool payed)
    {
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), id},
                                                 {QStringLiteral("ready"), ready},
                                                 {QStringLiteral("payed"), payed},
                                                 {QStringLiteral("porState"), ready ? 3 : 1},
                                                 {QStringLiteral("PorDate"), QDate::currentDate()}});
    }
    // Adds a quantity of one article to an order at a fixed price of 10; the price plays no part
    // in this file's expectations, only amnt does.
    void line(qint64 idPor, qint64 idPart, int amnt)
    {
        db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), idPor},
                                                   {QStringLiteral("idPart"), idPart},
                                                   {QStringLiteral("amnt"), amnt},
                                                   {QStringLiteral("priceLV"), 10.0}});
    }
};

} // namespace

TEST_P(OrderReports, ReplacementSearchTakesThreeCharactersOrListsEverything)
{
    replacement(1, QStringLiteral("DT123456"), QStringLiteral("DT777001"));
    replacement(2, QStringLiteral("ФП-98765"), QStringLiteral("ФП-12399"));
    replacement(3, QStringLiteral("AB_50%"), QStringLiteral("AB-500"));
    // Each case traces against the three rows above. " 123 " is trimmed and hits DT123456 (old,
    // order 1) and ФП-12399 (new, order 2). "dt*001" reaches DT777001 only through the star.
    // "_50%" and "B_5" match only the literal text of AB_50%. "999999" matches nothing.
    const struct {
        const char *text;
        QList<qint64> orders;
    } cases[] = {
        {"12", {1, 2, 3}}, // two characters: everything
        {" 123 ", {1, 2}}, // old or new serial
        {"фп-98", {2}},    // Cyrillic without letter case
        {"dt*001", {1}},   // the clerk's wildcard
        {"_50%", {3}},     // the engine's own wildcards are plain text
        {"B_5", {3}},      {"B-5", {3}}, {"999999", {}},
    };
    // The search text is streamed into the failure message so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.orders) << c.text;
}

TEST_P(OrderReports, PartsAreCountedOnlyOnOrdersNotYetCompleted)
{
    PartsFixture f(db());
    const qint64 display = f.part(QStringLiteral("Дисплей A50"), 0, 40, {}, QStringLiteral("Дисплей"), 1,
                                  QStringLiteral("GH97-1"));
    const qint64 battery = f.part(QStringLiteral("Батерия"), 0, 20, {}, QStringLiteral("Батерия"));
    const qint64 gone = f.part(QStringLiteral("Стара платка"), 0, 5);
    // Orders 1 to 3 are open, 4 is ready but unpaid and 5 is ready and paid; only open orders
    // count, so the display totals 1 + 2 + 1 = 4 while order 4's five and the battery on order 5
    // drop out.
    for (const qint64 id : {1, 2, 3})
        order(id, false, false);
    order(4, true, false);
    order(5, true, true);
    line(1, display, 1);
    line(2, display, 2);
    line(3, display, 1);
    line(4, display, 5);
    line(5, battery, 1);
    line(2, gone, 1);
    // Deleting the article after its line is written leaves an order line whose idPart matches no
    // catalogue row.
    db().execute(QStringLiteral("delete from parts where id = ?"), {gone});

    // The battery does not appear at all, because its only line sits on a completed order.
    const QList<PartInOrders> parts = partsInUnfinishedOrders(db());
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].idPart, display);
    EXPECT_EQ(parts[0].amnt, 4);
    EXPECT_EQ(parts[0].type, QStringLiteral("Дисплей"));
    EXPECT_EQ(parts[0].part, QStringLiteral("Дисплей A50"));
    EXPECT_EQ(parts[0].partNo, QStringLiteral("GH97-1"));
    // An article deleted from the catalogue still counts, without its names.
    EXPECT_EQ(parts[1].idPart, gone);
    EXPECT_EQ(parts[1].amnt, 1);
    EXPECT_TRUE(parts[1].part.isEmpty());
}

TEST_P(OrderReports, TheClerkFindsAReplacementAndOpensItsOrderInTheRegister)
{
    order(41, false, false);
    order(42, false, false);
    replacement(41, QStringLiteral("DT000111"), QStringLiteral("DT000222"));
    replacement(42, QStringLiteral("DT123456"), QStringLiteral("DT654321"));
    shell::TsrMain main(session, 3.8);
    qint64 opened = 0;
    // The handler is registered before the command runs, because the replacements window is modal
    // and can only be checked from inside while it is open.
    onDialog<TfrmReplacedSN>([&](TfrmReplacedSN *w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_TRUE(w->eSearch->hasFocus());
        // With an empty search the list holds both replacements and its toolbar action is enabled;
        // the action goes disabled once the list is empty.
        EXPECT_EQ(w->grid->rowCount(), 2);
        EXPECT_TRUE(w->TBItem1->isEnabled());
        // Only order 42's new serial DT654321 contains 654, so one row remains and the current
        // order follows it.
        w->eSearch->setText(QStringLiteral("654"));
        // The search is the default button: Enter in the box runs it.
        QTest::keyClick(w->eSearch, Qt::Key_Return);
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->currentOrder(), 42);
        // A nested handler catches the register that activating the row opens, records which order
        // it landed on and closes it, so the replacements window can carry on.
        onDialog<TfrmSprPor>([&](TfrmSprPor *reg) {
            opened = reg->currentOrder();
            EXPECT_EQ(reg->ePorNo->text(), QStringLiteral("42"));
            reg->close();
        });
        Q_EMIT w->grid->rowActivated(0);
        // Clicking the search button with text that matches nothing empties the grid.
        w->eSearch->setText(QStringLiteral("nothing"));
        click(w->Button1);
        EXPECT_EQ(w->grid->rowCount(), 0);
        EXPECT_FALSE(w->TBItem1->isEnabled());
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem17Click")));
    EXPECT_EQ(opened, 42);

    // The register keeps its own right when reached this way.
    session.rights[Right::OrderRegister - 1] = QLatin1Char('0');
    bool registerOpened = false;
    onDialog<TfrmReplacedSN>([&](TfrmReplacedSN *w) {
        Q_EMIT w->grid->rowActivated(0);
        registerOpened = QApplication::activeModalWidget() != w;
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem17Click")));
    EXPECT_FALSE(registerOpened);
    // Without the report right the command itself is refused, so run returns false and no window
    // opens.
    session.rights[Right::StockReports - 1] = QLatin1Char('0');
    EXPECT_FALSE(main.commands().run(QStringLiteral("TBItem17Click")));
}

TEST_P(OrderReports, PartsInUnfinishedOrdersOpensFromTheMenuAndPrintsWithItsTitle)
{
    PartsFixture f(db());
    const qint64 display = f.part(QStringLiteral("Дисплей A50"), 0, 40);
    order(1, false, false);
    line(1, display, 3);
    // The footer set on the session is expected in the printed PDF along with the report title.
    session.printFooter = QStringLiteral("Сервиз Експрес");
    shell::TsrMain main(session, 3.8);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("parts.pdf"));
    onDialog<TsrPartsPor>([&](TsrPartsPor *w) {
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("Amnt")).toInt(), 3);
        EXPECT_TRUE(w->btnPrint->isEnabled());
        EXPECT_TRUE(w->btnExport->isEnabled());
        EXPECT_TRUE(w->grid->writePdf(pdf));
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem5Click")));
    // The loading message is the first wait recorded, and no wait prompt is left showing once the
    // window has closed.
    EXPECT_EQ(prompt.waits().value(0), QStringLiteral("Зареждане на данни, моля изчакайте ..."));
    EXPECT_FALSE(prompt.waitShown());
    // Pages are joined into one string so the title and footer are found wherever they fall.
    const QString text = morlenta::test::pdfPages(pdf).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Вложени резервни части в неизпълнени поръчки")));
    EXPECT_TRUE(text.contains(QStringLiteral("Сервиз Експрес")));

    // Nothing tied up: an empty list that neither prints nor exports.
    db().execute(QStringLiteral("update porychka set ready = ?"), {true});
    // Every order is now ready, so none is open and the list comes up empty.
    onDialog<TsrPartsPor>([&](TsrPartsPor *w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(w->grid->rowCount(), 0);
        EXPECT_FALSE(w->btnPrint->isEnabled());
        EXPECT_FALSE(w->btnExport->isEnabled());
        // With printing and export disabled, focus rests on the exit button.
        EXPECT_TRUE(w->btnExit->hasFocus());
        click(w->btnExit);
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem5Click")));
    session.rights[Right::PartsPerOrder - 1] = QLatin1Char('0');
    EXPECT_FALSE(main.commands().run(QStringLiteral("TBItem5Click")));
}

// Instantiates the TEST_P cases above with the parameters this macro supplies.
MORLENTA_ON_BOTH_ENGINES(OrderReports);
