/*
 * Tests the labour lines of an order: adding and removing lines under a pay rule, the technician's
 * share each line carries in pr2, repricing by basis, and dropping lines whose operation has left
 * the catalogue. op() inserts an operation and returns a matching choice, and shares() reads pr2
 * from order 1's lines, so each test works through the library calls and then checks what they
 * stored.
 */
#include "orders/order_work.h"

#include "data/database.h"
#include "support/session_fixture.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::SessionTest;

class WorkLinesDb : public SessionTest {
protected:
    // The warranty price is fixed at 2 and the warrantor's price is half the client price; the
    // returned choice carries the same four prices in insert order.
    OperationChoice op(const QString &code, double client, double worker)
    {
        const int id =
            int(db().insert(QStringLiteral("Operations"), {{QStringLiteral("Code"), code},
                                                           {QStringLiteral("Operation"), code},
                                                           {QStringLiteral("clientPrice"), client},
                                                           {QStringLiteral("warrantyPrice"), 2.0},
                                                           {QStringLiteral("workerPrice"), worker},
                                                           {QStringLiteral("fromGarant"), client / 2}}));
        return {id, code, code, {client, 2, worker, client / 2}};
    }
    QList<double> shares()
    {
        QList<double> list;
        for (const WorkLine &w : workLines(db(), 1))
            list << w.pr2;
        return list;
    }
};

TEST_P(WorkLinesDb, FixedShareOfPayModeThreeStaysOnTheFirstLine)
{
    // In pay mode 3 the fixed share 7 sits on the first line only: the second line gets 0, and
    // removing the first moves 7 onto the one left.
    const PayRule rule{3, 7, 4};
    addWorkLine(session, 1, op(QStringLiteral("A"), 30, 10), Basis::Paid, rule, 0);
    const WorkLine second = addWorkLine(session, 1, op(QStringLiteral("B"), 20, 5), Basis::Paid, rule, 0);
    EXPECT_EQ(shares(), (QList<double>{7, 0}));
    EXPECT_EQ(second.trud, QStringLiteral("код: B - B"));
    removeWorkLine(session, 1, workLines(db(), 1).first().id, Basis::Paid, rule);
    EXPECT_EQ(shares(), QList<double>{7});
    EXPECT_DOUBLE_EQ(lineSums(db(), 1).trudClient, 20.0);
}

TEST_P(WorkLinesDb, RepricingFollowsTheBasisAndDropsLinesOfLostOperations)
{
    const PayRule percent{2, 0, 0};
    const OperationChoice a = op(QStringLiteral("A"), 30, 10);
    // Mode 2 at 50 percent gives line A a share of 30 * 50% = 15.
    addWorkLine(session, 1, a, Basis::Paid, percent, 50);
    EXPECT_EQ(shares(), QList<double>{15});
    // Own warranty: nothing charged and, by percent, nothing earned.
    LineSums own = repriceLines(session, 1, Basis::Own, percent, 50, {});
    EXPECT_DOUBLE_EQ(own.trudClient, 0.0);
    EXPECT_DOUBLE_EQ(own.trudClerk, 0.0);
    // A new technician's percent in pay mode 2 (warrantor's warranty: from what the warrantor pays).
    const LineSums giver = reshareLines(session, 1, Basis::Giver, 40);
    // 40 percent of the warrantor's price, 30 / 2 = 15, is 6.
    EXPECT_DOUBLE_EQ(giver.trudClerk, 6.0);
    db().execute(QStringLiteral("delete from Operations where id = ?"), {a.id});
    // Repricing after the operation is deleted flags the loss and removes its lines.
    const LineSums lost = repriceLines(session, 1, Basis::Paid, percent, 50, {});
    EXPECT_TRUE(lost.missingOperation);
    EXPECT_TRUE(workLines(db(), 1).isEmpty());
}

MORLENTA_ON_BOTH_ENGINES(WorkLinesDb);
