/*
 * Checks the package sale. Each added line is reserved against stock at once and held per computer
 * in tmpSales. The package is then either given back or closed into one numbered receipt that
 * writes sprSales and the account, till and profit tables. SetUp seeds three parts with stock 3, 1
 * and 2, the last with two serials in PartSN. Each TEST_P calls reserveLine first, then
 * releaseLine, releasePackage or closePackage, and reads the effect back through the fixture's
 * stock and rows helpers. packagePrice is checked on its own.
 */
#include "sales/package_sale.h"

#include "sales/sale_posting.h"

#include "common/money.h"
#include "data/database.h"
#include "data/transaction.h"
#include "stock/stock_fixture.h"
#include "support/db_fixture.h"
#include "support/every_right.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::DbTest;
using morlenta::test::everyRight;

namespace {

// Packages are keyed by computer name, so the second name checks that one computer cannot see or
// touch another's package.
const QString kThisPc = QStringLiteral("PC-1");
const QString kOtherPc = QStringLiteral("PC-2");

class PackageSaleTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        const qint64 type = test::addType(db(), QStringLiteral("Дисплей"));
        const qint64 brand = test::addBrand(db(), QStringLiteral("Нокиа"));
        // These stock levels drive the counts below: the single cable gives the last-piece case,
        // and screen drops from 3 to 1 after a reservation of two.
        screen = test::addPart(db(), QStringLiteral("LCD 3310"), type, brand, {}, 3);
        cable = test::addPart(db(), QStringLiteral("Кабел"), type, brand, {}, 1);
        memory = test::addPart(db(), QStringLiteral("ФП Датекс"), type, brand, {}, 2);
        // Reserving memory with a serial deletes that PartSN row and releasing restores it, so
        // these two rows let one serial be taken while one stays spare.
        for (const char *sn : {"ФП0001", "ФП0002"})
            db().insert(QStringLiteral("PartSN"),
                        {{QStringLiteral("idPart"), memory}, {QStringLiteral("SN"), QString::fromUtf8(sn)}});
    }
    int stock(qint64 part)
    {
        // Reads amnt directly, which reserveLine lowers and releasePackage raises again.
        return db().scalar(QStringLiteral("select amnt from parts where id = ?"), {part}).toInt();
    }
    int rows(const char *table)
    {
        // The table name is spliced into the SQL with arg, so it must be one of the fixed names
        // the tests pass.
        return db().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
    // Builds a line with no id yet; reserveLine fills id on success. The default price of 10 keeps
    // price above zero except in the one case that tests a zero price.
    PackageLine line(qint64 part, int amount, double price = 10, const QString &serial = {})
    {
        PackageLine l;
        l.idPart = part;
        l.amount = amount;
        l.price = price;
        l.serial = serial;
        return l;
    }

    qint64 screen = 0, cable = 0, memory = 0;
    // A fixed client id passed to every reserve and close; SetUp inserts no row for it.
    const qint64 firm = 7;
};

} // namespace

// The two percentages add before they come off: 100 less 15% is 85, and 19.99 less 15% is 16.9915,
// which must come back as 16.99.
TEST(PackagePrice, TheReductionAndTheDiscountComeOffTheListPrice)
{
    EXPECT_DOUBLE_EQ(packagePrice(100, 5, 10), 85);
    EXPECT_DOUBLE_EQ(packagePrice(19.99, 5, 10), 16.99);
    EXPECT_DOUBLE_EQ(packagePrice(12.5, 0, 0), 12.5);
}

TEST_P(PackageSaleTest, LinesTakeTheirPiecesAtOnceAndGiveThemBack)
{
    PackageLine two = line(screen, 2);
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, two).reserved());
    EXPECT_GT(two.id, 0);
    // Stock 3 less the 2 reserved.
    EXPECT_EQ(stock(screen), 1);
    PackageLine piece = line(memory, 5, 120, QStringLiteral("ФП0002"));
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, piece).reserved());
    // The requested 5 is cut to 1 because the line carries a serial, and ФП0002 leaves PartSN, so
    // ФП0001 is the only serial left.
    EXPECT_EQ(piece.amount, 1); // a serial is one piece
    EXPECT_EQ(stock(memory), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select SN from PartSN where idPart = ?"), {memory}).toString(),
              QStringLiteral("ФП0001"));

    // Refusals write nothing.
    struct Case {
        PackageLine line;
        LineRefusal refusal;
        int stock;
    };
    // Screen is already in the package, so it is refused before stock is checked. Cable 2 is
    // refused above the 1 on the shelf, and r.stock reports that 1. The other refusals report
    // stock 0. ФП0002 was taken above.
    const Case cases[] = {
        {line(screen, 1), LineRefusal::AlreadyInPackage, 0},
        {line(cable, 2), LineRefusal::AboveStock, 1},
        {line(cable, 0), LineRefusal::Amount, 0},
        {line(cable, -1), LineRefusal::Amount, 0},
        {line(cable, 1, 0), LineRefusal::Price, 0},
        {line(memory, 1, 120, QStringLiteral("ФП0002")), LineRefusal::SerialGone, 0},
    };
    for (Case c : cases) {
        const ReserveResult r = reserveLine(everyRight(db()), kThisPc, firm, c.line);
        EXPECT_EQ(r.refusal, c.refusal) << int(c.refusal);
        EXPECT_EQ(r.stock, c.stock);
        EXPECT_FALSE(r.message.isEmpty());
    }
    // Still only the two reservations made above, cable stock unchanged, and one serial row left.
    EXPECT_EQ(rows("tmpSales"), 2);
    EXPECT_EQ(stock(cable), 1);
    EXPECT_EQ(rows("PartSN"), 1);

    // The package is this computer's alone.
    EXPECT_EQ(unfinishedPackageClient(db(), kThisPc), firm);
    EXPECT_FALSE(unfinishedPackageClient(db(), kOtherPc));
    EXPECT_TRUE(packageLines(db(), kOtherPc).empty());
    // A line id from this computer cannot be released under the other computer's name.
    EXPECT_FALSE(releaseLine(everyRight(db()), kOtherPc, two.id));
    EXPECT_EQ(packageLines(db(), kThisPc).size(), 2u);

    // Closing the window without closing the package gives everything back.
    EXPECT_EQ(releasePackage(everyRight(db()), kThisPc), 2);
    EXPECT_EQ(stock(screen), 3);
    EXPECT_EQ(stock(memory), 2);
    EXPECT_EQ(rows("PartSN"), 2);
    EXPECT_EQ(rows("tmpSales"), 0);
    EXPECT_FALSE(unfinishedPackageClient(db(), kThisPc));
}

TEST_P(PackageSaleTest, TheLastPieceGoesToOneComputerOnly)
{
    PackageLine first = line(cable, 1), second = line(cable, 1);
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, first).reserved());
    // The first reservation took the only cable, so the second computer is refused with a reported
    // stock of 0 and writes no row.
    const ReserveResult late = reserveLine(everyRight(db()), kOtherPc, firm, second);
    EXPECT_EQ(late.refusal, LineRefusal::AboveStock);
    EXPECT_EQ(late.stock, 0);
    EXPECT_EQ(stock(cable), 0);
    EXPECT_EQ(rows("tmpSales"), 1);
}

TEST_P(PackageSaleTest, ARefusedLineLetsALargerActionGoOn)
{
    {
        // One enclosing transaction: the refused reserve and the empty close must not spoil it, so
        // the later reserve and the commit still succeed.
        data::Transaction tx(db());
        PackageLine tooMany = line(cable, 5), one = line(screen, 1);
        EXPECT_EQ(reserveLine(everyRight(db()), kThisPc, firm, tooMany).refusal, LineRefusal::AboveStock);
        ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, one).reserved());
        // An empty package closes to nothing and spoils nothing either.
        SaleDay day;
        day.day = QDate(2026, 6, 15);
        // The other computer has no lines, so closePackage returns an empty result instead of
        // throwing.
        EXPECT_FALSE(closePackage(everyRight(db()), kOtherPc, firm, QStringLiteral("Д'Арт ЕТ"), true, day, 1,
                                  QDateTime(day.day, QTime(11, 0))));
        tx.commit();
    }
    EXPECT_EQ(rows("tmpSales"), 1);
    // Only the single screen left stock (3 to 2); the refused five cables took nothing.
    EXPECT_EQ(stock(screen), 2);
    EXPECT_EQ(stock(cable), 1);
}

TEST_P(PackageSaleTest, ClosingAnEmptyPackageLetsALargerActionGoOn)
{
    SaleDay day;
    day.day = QDate(2026, 3, 2);
    {
        data::Transaction tx(db());
        PackageLine one = line(screen, 1);
        ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, one).reserved());
        EXPECT_FALSE(closePackage(everyRight(db()), kOtherPc, firm, QStringLiteral("„Мега“ ООД"), false, day,
                                  1, QDateTime(day.day, QTime(10, 0))));
        // The commit must succeed, and razpiski must stay empty, so an empty close claims no
        // receipt number.
        EXPECT_NO_THROW(tx.commit());
    }
    EXPECT_EQ(rows("tmpSales"), 1);
    EXPECT_EQ(rows("razpiski"), 0);
}

TEST_P(PackageSaleTest, ReceiptNumbersFollowTheHighestEverGiven)
{
    // An older file numbered its receipts in the sales log only.
    db().insert(QStringLiteral("sprSales"), {{QStringLiteral("idPart"), screen},
                                             {QStringLiteral("Data"), QDate(2025, 3, 1)},
                                             {QStringLiteral("RazpNo"), 41}});
    qint64 a = 0, b = 0;
    {
        data::Transaction tx(db());
        // The highest RazpNo already in sprSales is 41, so the first claim gives 42 and the next
        // gives 43.
        a = claimReceiptNumber(db(), firm, QDate(2026, 6, 1));
        b = claimReceiptNumber(db(), firm, QDate(2026, 6, 1));
        tx.commit();
    }
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
    // A number is claimed once: the table refuses it a second time.
    data::Transaction tx(db());
    // RazpNo is unique in razpiski, so inserting 43 again raises DbError.
    EXPECT_THROW(db().insert(QStringLiteral("razpiski"), {{QStringLiteral("RazpNo"), 43}}), data::DbError);
}

TEST_P(PackageSaleTest, ClosingOnAccountLogsEveryLineUnderOneReceipt)
{
    db().execute(QStringLiteral("update parts set inPrice = 6, ipVal = 1"));
    // Every part costs 6 in currency 1 except memory, which costs 50 in currency 2. This lets
    // profit be checked per purchase currency.
    db().execute(QStringLiteral("update parts set inPrice = 50, ipVal = 2 where id = ?"), {memory});
    PackageLine a = line(screen, 2, 10), b = line(cable, 1, 4.5),
                c = line(memory, 1, 70, QStringLiteral("ФП0001"));
    c.currency = 2;
    for (PackageLine *l : {&a, &b, &c})
        ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, *l).reserved());
    SaleDay day;
    day.day = QDate(2026, 6, 15);
    day.multiCurrency = true;
    // Without the day's rates the USD line cannot be closed: nothing written.
    EXPECT_THROW(closePackage(everyRight(db()), kThisPc, firm, QStringLiteral("„Мега“ ООД"), false, day, 1,
                              QDateTime(day.day, QTime(11, 0))),
                 data::DbError);
    // The failed close rolled back whole: all three lines are still reserved and nothing reached
    // sprSales.
    EXPECT_EQ(rows("tmpSales"), 3);
    EXPECT_EQ(rows("sprSales"), 0);

    // payNoFact below counts the currency-2 amount at 1.8, so 70 becomes 126.
    day.rates = {day.day, 1.8, 1.95};
    const auto closed = closePackage(everyRight(db()), kThisPc, firm, QStringLiteral("„Мега“ ООД"), false,
                                     day, 1, QDateTime(day.day, QTime(11, 0)));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->receiptNo, 1);
    EXPECT_EQ(
        db().scalar(QStringLiteral("select count(distinct RazpNo) from sprSales where idClient = ?"), {firm})
            .toInt(),
        1);
    EXPECT_EQ(rows("sprSales"), 3);
    EXPECT_EQ(rows("tmpSales"), 0);
    // Two account rows (leva, USD), the till untouched, one receipt awaiting its invoice in leva.
    QSqlQuery acc = db().exec(QStringLiteral("select idVal, Suma, Notes from payClient order by idVal"));
    ASSERT_TRUE(acc.next());
    EXPECT_EQ(acc.value(0).toInt(), 1);
    // 2×10 + 4.5 = 24.5 in leva; the 70 goes to a separate currency-2 row.
    EXPECT_DOUBLE_EQ(acc.value(1).toDouble(), 24.5);
    EXPECT_EQ(acc.value(2).toString(), QStringLiteral("От продажба рез. части "));
    ASSERT_TRUE(acc.next());
    EXPECT_EQ(acc.value(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(acc.value(1).toDouble(), 70);
    EXPECT_FALSE(acc.next());
    EXPECT_EQ(rows("kasa"), 0);
    // 24.5 + 70×1.8 = 150.5, all in leva.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select suma from payNoFact")).toDouble(), 24.5 + 70 * 1.8);
    EXPECT_EQ(db().scalar(QStringLiteral("select opis from payNoFact")).toString(),
              QStringLiteral("Резервни части - стокова разп. №1/15.06.2026"));
    // The stock was taken when the lines were added, not again; the profit is by purchase currency.
    EXPECT_EQ(stock(screen), 1);
    EXPECT_EQ(stock(memory), 1);
    // Currency 1 gives 2×(10−6) + (4.5−6) = 6.5; the cable's loss lowers the figure.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Pech from pech where idVal = 1")).toDouble(),
                     2 * (10 - 6) + (4.5 - 6));
    // Memory: 70 − 50 = 20 in currency 2.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Pech from pech where idVal = 2")).toDouble(), 20);

    // Paid now: the till per currency, the next receipt number.
    PackageLine d = line(screen, 1, 12);
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, d).reserved());
    const auto paid = closePackage(everyRight(db()), kThisPc, firm, QStringLiteral("„Мега“ ООД"), true, day,
                                   1, QDateTime(day.day, QTime(12, 0)));
    ASSERT_TRUE(paid);
    // Receipt numbers continue: the account close took 1, this one takes 2.
    EXPECT_EQ(paid->receiptNo, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from kasa")).toString(),
              QStringLiteral("Продажба към „Мега“ ООД"));
    // The single screen at 12 goes to the till because this close is paid now.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Suma from kasa")).toDouble(), 12);
    // The package is empty after closing, so a second close returns nothing.
    EXPECT_FALSE(closePackage(everyRight(db()), kThisPc, firm, QStringLiteral("„Мега“ ООД"), true, day, 1,
                              QDateTime(day.day, QTime(12, 5))));
}

// A shop of one currency changed over on 01.01.2026: a package paid now and one
// on account post in euro; one dated in the closed leva books is refused whole.
TEST_P(PackageSaleTest, AfterTheChangeoverAPackagePostsInEuro)
{
    // A changeover row of Kind 1 dated before the sale day makes postings go to CurEur.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    db().execute(QStringLiteral("update parts set inPrice = 6, ipVal = 1"));
    const QString name = QStringLiteral("„Мега“ ООД");
    SaleDay day;
    day.day = QDate(2026, 6, 15);
    PackageLine a = line(screen, 2, 10);
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, a).reserved());
    ASSERT_TRUE(
        closePackage(everyRight(db()), kThisPc, firm, name, true, day, 1, QDateTime(day.day, QTime(11, 0))));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from kasa")),
              (QVariantList{20.0, int(CurEur)}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Price, idVal from sprSales")),
              (QVariantList{10.0, int(CurEur)}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Pech, idVal from pech")),
              (QVariantList{8.0, int(CurEur)}));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select suma from payNoFact")).toDouble(), 20);

    PackageLine b = line(cable, 1, 4.5);
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, b).reserved());
    ASSERT_TRUE(
        closePackage(everyRight(db()), kThisPc, firm, name, false, day, 1, QDateTime(day.day, QTime(12, 0))));
    EXPECT_EQ(db().firstRow(QStringLiteral("select Suma, idVal from payClient")),
              (QVariantList{4.5, int(CurEur)}));

    PackageLine c = line(screen, 1, 10);
    ASSERT_TRUE(reserveLine(everyRight(db()), kThisPc, firm, c).reserved());
    // A day before the changeover falls in the closed leva books.
    day.day = QDate(2025, 12, 31);
    EXPECT_THROW(
        closePackage(everyRight(db()), kThisPc, firm, name, true, day, 1, QDateTime(day.day, QTime(12, 0))),
        data::DbError);
    // The refused close wrote nothing: line c is still reserved, and sprSales and the till hold
    // only the two earlier closes.
    EXPECT_EQ(rows("tmpSales"), 1);
    EXPECT_EQ(rows("sprSales"), 2);
    EXPECT_EQ(rows("kasa"), 1);
}

// Instantiates every TEST_P above through the project macro.
MORLENTA_ON_BOTH_ENGINES(PackageSaleTest);
