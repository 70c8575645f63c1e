// The demo shop across its changeover to the euro on 01.01.2026: the books on both sides of it.

#include "common/labels.h"
#include "common/money.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "maintenance/demo_fixture.h"

#include <QSet>
#include <QSqlQuery>

using namespace morlenta;
using namespace morlenta::maintenance;
using namespace morlenta::test;

class DemoChangeoverTest : public DemoDatabaseTest {};

TEST_P(DemoChangeoverTest, TheShopAddsUpAcrossTheChangeover)
{
    ASSERT_TRUE(fillDemoDatabase(db(), smallShop()));
    ASSERT_EQ(finance::euroFrom(db()), kEuroDay);
    const QString conversion = QStringLiteral("Преминаване към евро");
    auto sum = [&](const QString &sql, const QVariantList &params = {}) {
        return db().scalar(sql, params).toDouble();
    };

    // From the changeover on nothing is written in leva but the changeover's own rows.
    struct Dated {
        const char *table, *day, *currency;
        bool notes;
    };
    const Dated money[] = {{"kasa", "Data", "idVal", true},      {"payments", "Data", "idVal", true},
                           {"payClient", "data", "idVal", true}, {"pech", "Data", "idVal", false},
                           {"sprSales", "Data", "idVal", false}, {"sprDost", "Data", "idVal", false},
                           {"FactData", "data", "idVal", false}};
    for (const Dated &t : money) {
        const QString sql = QStringLiteral("select count(*) from %1 where %2 >= ? and %3 = ?")
                                .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.day),
                                     QString::fromLatin1(t.currency)) +
                            (t.notes ? QStringLiteral(" and Notes <> ?") : QString());
        QVariantList params{kEuroDay, int(CurLeva)};
        if (t.notes)
            params << conversion;
        EXPECT_EQ(count(sql, params), 0) << t.table;
        EXPECT_GT(count(QStringLiteral("select count(*) from %1 where %2 >= ? and %3 = ?")
                            .arg(QString::fromLatin1(t.table), QString::fromLatin1(t.day),
                                 QString::fromLatin1(t.currency)),
                        {kEuroDay, int(CurEur)}),
                  0)
            << t.table;
    }

    // Each balance in leva became the same balance in euro on the day, by one pair of rows:
    // the till, each supplier's account, each firm's account.
    struct Account {
        const char *table, *holder;
    };
    const Account accounts[] = {{"kasa", nullptr}, {"payments", "idDost"}, {"payClient", "idName"}};
    int pairs = 0;
    for (const Account &a : accounts) {
        const QString table = QString::fromLatin1(a.table);
        const QString by = a.holder ? QString::fromLatin1(a.holder) : QStringLiteral("idVal");
        QSqlQuery q = db().exec(
            QStringLiteral("select %1, sum(Suma) from %2 where idVal = ? and Notes <> ? group by %1")
                .arg(by, table),
            {int(CurLeva), conversion});
        while (q.next()) {
            const double before = Money::rounded(q.value(1).toDouble());
            const QString holder =
                a.holder ? QStringLiteral(" and %1 = %2").arg(by, q.value(0).toString()) : QString();
            const QString rows = QStringLiteral("from %1 where Notes = ? and Data = ?%2").arg(table, holder);
            EXPECT_NEAR(sum(QStringLiteral("select coalesce(sum(Suma), 0) from %1 where idVal = ?%2")
                                .arg(table, holder),
                            {int(CurLeva)}),
                        0, 0.005)
                << a.table << " " << q.value(0).toInt() << ": a leva balance is left";
            if (std::abs(before) < 0.005)
                continue;
            ++pairs;
            EXPECT_EQ(count(QStringLiteral("select count(*) ") + rows + QStringLiteral(" and idVal = ?"),
                            {conversion, kEuroDay, int(CurEur)}),
                      1);
            EXPECT_DOUBLE_EQ(sum(QStringLiteral("select Suma ") + rows + QStringLiteral(" and idVal = ?"),
                                 {conversion, kEuroDay, int(CurEur)}),
                             levaToEuro(before))
                << a.table << " " << q.value(0).toInt();
        }
    }
    EXPECT_GT(pairs, 2);
    EXPECT_GE(finance::cashBalances(db())[2], 0.0);
    EXPECT_NEAR(finance::cashBalances(db())[0], 0, 0.005);
    // The protocol keeps the till's line: old in leva, new in euro.
    EXPECT_NEAR(
        sum(QStringLiteral("select NewAmount from changeover_lines where Name = ?"),
            {QStringLiteral("Каса")}),
        sum(QStringLiteral("select Suma from kasa where Notes = ? and idVal = ?"), {conversion, int(CurEur)}),
        0.005);

    // Orders paid from the changeover on: one euro row of the stored total, in the till or on the firm's
    // account.
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from porychka p where p.payed = ? and p.payDate >= ? and "
                        "p.TypeWarr = 0 and p.sumAll > 0 and (select count(*) from kasa k where k.Notes = "
                        "'Плащане поръчка №' || cast(p.idPor as varchar(12)) and k.idVal = ? and "
                        "abs(k.Suma - p.sumAll) < 0.005) + (select count(*) from payClient c where c.Notes = "
                        "'От поръчка №' || cast(p.idPor as varchar(12)) and c.idVal = ? and abs(c.Suma - "
                        "p.sumAll) < 0.005) <> 1"),
                    {true, kEuroDay, int(CurEur), int(CurEur)}),
              0);
    EXPECT_GT(count(QStringLiteral("select count(*) from porychka where payed = ? and payDate >= ?"),
                    {true, kEuroDay}),
              100);
    // The counter sales' profit of a day in euro: price less the euro cost of every piece sold
    // that day (a day with a piece taken back later keeps its profit, not its log).
    QSet<QString> returnedDays;
    for (QSqlQuery q =
             db().exec(QStringLiteral("select Notes from kasa where Notes like 'Анулирана продажба от %'"));
         q.next();)
        returnedDays.insert(q.value(0).toString().section(QLatin1Char(' '), -1));
    int euroDays = 0;
    for (QSqlQuery q =
             db().exec(QStringLiteral("select e.Data, e.Pech - (select coalesce(sum((s.Price - t.inPrice) * "
                                      "s.amnt), 0) from sprSales s join parts t on t.id = s.idPart where "
                                      "s.Data = e.Data) from pech e where e.idNote = ? and e.Data >= ?"),
                       {int(ProfitShopSale), kEuroDay});
         q.next();) {
        if (returnedDays.contains(dateText(q.value(0).toDate())))
            continue;
        ++euroDays;
        EXPECT_NEAR(q.value(1).toDouble(), 0, 0.01)
            << q.value(0).toDate().toString(Qt::ISODate).toStdString();
    }
    EXPECT_GT(euroDays, 5);
    // Open work was converted line by line: an order's sums are still those of its lines.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from porychka p where abs(p.sumTrud - (select coalesce(sum(Pr1), 0) "
                  "from Jobs_In_Por j where j.idPor = p.idPor)) > 0.005 and p.porState in (3, 4)")),
              0);
}

MORLENTA_ON_BOTH_ENGINES(DemoChangeoverTest);
