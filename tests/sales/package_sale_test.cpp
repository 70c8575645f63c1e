#include "sales/package_sale.h"

#include "data/database.h"
#include "data/transaction.h"
#include "stock/stock_fixture.h"
#include "support/db_fixture.h"

#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::DbTest;

namespace {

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
        screen = test::addPart(db(), QStringLiteral("LCD 3310"), type, brand, {}, 3);
        cable = test::addPart(db(), QStringLiteral("Кабел"), type, brand, {}, 1);
        memory = test::addPart(db(), QStringLiteral("ФП Датекс"), type, brand, {}, 2);
        for (const char *sn : {"ФП0001", "ФП0002"})
            db().insert(QStringLiteral("PartSN"),
                        {{QStringLiteral("idPart"), memory}, {QStringLiteral("SN"), QString::fromUtf8(sn)}});
    }
    int stock(qint64 part) { return db().scalar(QStringLiteral("select amnt from parts where id = ?"), {part}).toInt(); }
    int rows(const char *table)
    {
        return db().scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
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
    const qint64 firm = 7;
};

} // namespace

TEST(PackagePrice, TheReductionAndTheDiscountComeOffTheListPrice)
{
    EXPECT_DOUBLE_EQ(packagePrice(100, 5, 10), 85);
    EXPECT_DOUBLE_EQ(packagePrice(19.99, 5, 10), 16.99);
    EXPECT_DOUBLE_EQ(packagePrice(12.5, 0, 0), 12.5);
}

TEST_P(PackageSaleTest, LinesTakeTheirPiecesAtOnceAndGiveThemBack)
{
    PackageLine two = line(screen, 2);
    ASSERT_TRUE(reserveLine(db(), kThisPc, firm, two).reserved());
    EXPECT_GT(two.id, 0);
    EXPECT_EQ(stock(screen), 1);
    PackageLine piece = line(memory, 5, 120, QStringLiteral("ФП0002"));
    ASSERT_TRUE(reserveLine(db(), kThisPc, firm, piece).reserved());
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
    const Case cases[] = {
        {line(screen, 1), LineRefusal::AlreadyInPackage, 0},
        {line(cable, 2), LineRefusal::AboveStock, 1},
        {line(cable, 0), LineRefusal::Amount, 0},
        {line(cable, -1), LineRefusal::Amount, 0},
        {line(cable, 1, 0), LineRefusal::Price, 0},
        {line(memory, 1, 120, QStringLiteral("ФП0002")), LineRefusal::SerialGone, 0},
    };
    for (Case c : cases) {
        const ReserveResult r = reserveLine(db(), kThisPc, firm, c.line);
        EXPECT_EQ(r.refusal, c.refusal) << int(c.refusal);
        EXPECT_EQ(r.stock, c.stock);
        EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_EQ(rows("tmpSales"), 2);
    EXPECT_EQ(stock(cable), 1);
    EXPECT_EQ(rows("PartSN"), 1);

    // The package is this computer's alone.
    EXPECT_EQ(unfinishedPackageClient(db(), kThisPc), firm);
    EXPECT_FALSE(unfinishedPackageClient(db(), kOtherPc));
    EXPECT_TRUE(packageLines(db(), kOtherPc).empty());
    EXPECT_FALSE(releaseLine(db(), kOtherPc, two.id));
    EXPECT_EQ(packageLines(db(), kThisPc).size(), 2u);

    // Closing the window without closing the package gives everything back.
    EXPECT_EQ(releasePackage(db(), kThisPc), 2);
    EXPECT_EQ(stock(screen), 3);
    EXPECT_EQ(stock(memory), 2);
    EXPECT_EQ(rows("PartSN"), 2);
    EXPECT_EQ(rows("tmpSales"), 0);
    EXPECT_FALSE(unfinishedPackageClient(db(), kThisPc));
}

TEST_P(PackageSaleTest, TheLastPieceGoesToOneComputerOnly)
{
    PackageLine first = line(cable, 1), second = line(cable, 1);
    ASSERT_TRUE(reserveLine(db(), kThisPc, firm, first).reserved());
    const ReserveResult late = reserveLine(db(), kOtherPc, firm, second);
    EXPECT_EQ(late.refusal, LineRefusal::AboveStock);
    EXPECT_EQ(late.stock, 0);
    EXPECT_EQ(stock(cable), 0);
    EXPECT_EQ(rows("tmpSales"), 1);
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
        a = claimReceiptNumber(db(), firm, QDate(2026, 6, 1));
        b = claimReceiptNumber(db(), firm, QDate(2026, 6, 1));
        tx.commit();
    }
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
    // A number is claimed once: the table refuses it a second time.
    data::Transaction tx(db());
    EXPECT_THROW(db().insert(QStringLiteral("razpiski"), {{QStringLiteral("RazpNo"), 43}}), data::DbError);
}

MORLENTA_ON_BOTH_ENGINES(PackageSaleTest);
