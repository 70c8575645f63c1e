// A leva shop after its changeover to the euro: what it settles, owes and
// offers from then on is in euro, converted once.

#include "common/money.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "maintenance/euro_changeover.h"
#include "services/warranty_settlement.h"
#include "shell/settings_values.h"
#include "stock/parts_catalogue.h"
#include "stock/stock_fixture.h"
#include "support/every_right.h"
#include "support/leva_shop.h"
#include "support/session_fixture.h"

namespace morlenta {
// Amounts in a failure read as amounts.
inline void PrintTo(const Money &m, std::ostream *os)
{
    *os << m.text().toStdString();
}
} // namespace morlenta

using namespace morlenta;
using namespace morlenta::maintenance;

namespace {

// Each test starts from a session on a database filled as a leva shop. changeOver runs the demo
// changeover, and sum reads a single number from a query.
class ChangedOverShopTest : public test::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        test::fillLevaShop(db());
    }
    void changeOver()
    {
        const ChangeoverOutcome o = changeOverDemo(db());
        // The assertion stops only this helper. If the changeover fails, the calling test keeps
        // running and fails on its own later checks.
        ASSERT_TRUE(o.ok) << o.message.toStdString();
    }
    double sum(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }
};

// The open claim of 15 / 30 / 5 лв. is 7.67 / 15.34 / 2.56 EUR after the changeover, and is settled
// against those; the technician's share of it is compared in euro, whether it was paid in leva
// before the changeover or converted with the unpaid pay.
TEST_P(ChangedOverShopTest, AnOpenWarrantyClaimIsSettledAgainstItsConvertedAmounts)
{
    // acceptedLabour is the euro labour accepted at settlement. correction is the expected change
    // to the technician's pay, profit the expected pech entry for the day, and accountCorrection
    // the expected correction in payments.
    struct Case {
        const char *name;
        bool sharePaidInLeva;
        double acceptedLabour, correction, profit, accountCorrection;
    };
    // For the reduced cases the correction is 30 % of the accepted 10.00, which is 3.00, less the
    // earlier 9 лв. share in euro. That share is 4.60 when it was paid in leva and 4.61 when it
    // was converted with the unpaid pay. accountCorrection is 15.34 − 10.00 = 5.34.
    const Case cases[] = {
        {"as listed", false, 15.34, 0, 0, 0},
        {"less labour, share paid in leva", true, 10.00, 3.00 - 4.60, 7.00, 5.34},
        {"less labour, share converted unpaid", false, 10.00, 3.00 - 4.61, 7.00, 5.34},
    };
    // One order, claim, technician and share per case, all made in leva in December.
    const qint64 giver = db().scalar(QStringLiteral("select min(id) from delivers")).toLongLong();
    // The orders are numbered 10, 11 and 12 by case index, so each case can be found again after
    // the changeover.
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        const Case &c = cases[i];
        const qint64 order = 10 + i;
        const qint64 technician =
            db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QString::fromUtf8(c.name)},
                                                   {QStringLiteral("Active"), true},
                                                   {QStringLiteral("Percent"), 30},
                                                   {QStringLiteral("worker"), 0}});
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), order},
                                                 {QStringLiteral("idClerk"), technician},
                                                 {QStringLiteral("readyDate"), QDate(2025, 12, 10)},
                                                 {QStringLiteral("payed"), true},
                                                 {QStringLiteral("payDate"), QDate(2025, 12, 10)}});
        db().insert(QStringLiteral("otchet_warranties"), {{QStringLiteral("idDost"), giver},
                                                          {QStringLiteral("idPor"), order},
                                                          {QStringLiteral("sumParts"), 15.0},
                                                          {QStringLiteral("sumTrud"), 30.0},
                                                          {QStringLiteral("Transport"), 5.0},
                                                          {QStringLiteral("ready"), false}});
        // 30 % of the 30 лв. claimed: 9 лв.
        db().insert(QStringLiteral("paymClerks"), {{QStringLiteral("idClerk"), technician},
                                                   {QStringLiteral("data"), QDate(2025, 12, 10)},
                                                   {QStringLiteral("mesec"), 12},
                                                   {QStringLiteral("godina"), 2025},
                                                   {QStringLiteral("suma"), 9.0},
                                                   {QStringLiteral("noPor"), order},
                                                   {QStringLiteral("payed"), c.sharePaidInLeva}});
        // For the paid case a December pay record is added as well, dated 31 December.
        if (c.sharePaidInLeva)
            db().insert(QStringLiteral("zaplati"), {{QStringLiteral("idClerk"), technician},
                                                    {QStringLiteral("data"), QDate(2025, 12, 31)},
                                                    {QStringLiteral("mesec"), 12},
                                                    {QStringLiteral("godina"), 2025}});
    }
    // A single changeover converts all three cases at once.
    changeOver();
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const qint64 order = 10 + i;
        const qint64 claim =
            db().scalar(QStringLiteral("select id from otchet_warranties where idPor = ?"), {order})
                .toLongLong();
        // Each case settles on its own January day, so the pech query filtered by Data sees only
        // that case's entry.
        const QDate day = QDate(2026, 1, 15).addDays(i);
        // The settlement window proposes what the list shows.
        const std::optional<services::WarrantyClaim> proposed = services::loadClaim(db(), claim, day);
        ASSERT_TRUE(proposed);
        EXPECT_DOUBLE_EQ(proposed->parts, 7.67);
        EXPECT_DOUBLE_EQ(proposed->labour, 15.34);
        EXPECT_DOUBLE_EQ(proposed->transport, 2.56);

        const services::SettleOutcome out = services::settleClaim(
            session, 1, claim, {7.67, c.acceptedLabour, 2.56}, QDateTime(day, QTime(11, 0)));
        ASSERT_EQ(out.result, services::SettleResult::Settled);
        EXPECT_NEAR(out.correction, c.correction, 1e-9);
        // The correction rows are found by their fixed note and the order number. coalesce turns
        // "no row" into 0, which the "as listed" case expects.
        EXPECT_NEAR(sum(QStringLiteral("select coalesce(sum(suma), 0) from paymClerks where noPor = ? and "
                                       "notes = ?"),
                        {order, QStringLiteral("Корекция гаранционна поръчка")}),
                    c.correction, 1e-9);
        EXPECT_NEAR(sum(QStringLiteral("select coalesce(sum(Pech), 0) from pech where Data = ?"), {day}),
                    c.profit, 1e-9);
        // The note in payments carries the order number, which keeps the three cases apart.
        EXPECT_NEAR(sum(QStringLiteral("select coalesce(sum(Suma), 0) from payments where Notes = ?"),
                        {QStringLiteral("Корекция задължение по поръчка №%1").arg(order)}),
                    c.accountCorrection, 1e-9);
    }
}

// Foreign is what is not the own currency of the day: the converted catalogue is not, a new
// article is priced in the euro, a dollar article still is foreign.
TEST_P(ChangedOverShopTest, TheCatalogueIsInTheOwnCurrencyOfTheDay)
{
    const QDate before(2025, 12, 20), after(2026, 1, 5);
    // Before the changeover the leva shop's catalogue holds a part bought in dollars, and that
    // alone makes the result true.
    EXPECT_TRUE(shell::foreignCurrencyParts(db(), before)); // the chip in dollars
    db().execute(QStringLiteral("delete from parts where ipVal = ?"), {int(CurUsd)});
    EXPECT_FALSE(shell::foreignCurrencyParts(db(), before));
    changeOver();
    EXPECT_FALSE(shell::foreignCurrencyParts(db(), after));
    // After the changeover the own currency is the euro, so the choices become euro only, or euro
    // and USD.
    EXPECT_EQ(shell::currencyChoices(finance::ownCurrency(db(), after)),
              (QStringList{QStringLiteral("Само в евро"), QStringLiteral("В евро и USD")}));

    stock::PartEntry e;
    e.part = QStringLiteral("Батерия 3000 mAh");
    e.typeId = test::addType(db(), QStringLiteral("Батерии"));
    e.idMarka = test::addBrand(db(), QStringLiteral("Нокия"));
    // A new article saved through the catalogue must get the euro for both ipVal and opVal.
    ASSERT_TRUE(stock::PartsCatalogue(db(), prompt).save(test::everyRight(db()), e).saved);
    EXPECT_EQ(db().firstRow(QStringLiteral("select ipVal, opVal from parts where id = ?"), {e.id}),
              (QVariantList{int(CurEur), int(CurEur)}));
    EXPECT_FALSE(shell::foreignCurrencyParts(db(), after));

    // Inserted directly in dollars, bypassing the catalogue, so the shop again has foreign parts
    // after the changeover.
    db().insert(QStringLiteral("parts"), {{QStringLiteral("Part"), QStringLiteral("Чип")},
                                          {QStringLiteral("ipVal"), int(CurUsd)},
                                          {QStringLiteral("opVal"), int(CurUsd)}});
    EXPECT_TRUE(shell::foreignCurrencyParts(db(), after));
    EXPECT_EQ(shell::foreignCurrencyRefusal(CurEur),
              QStringLiteral("Не можете да изключите работата с валути,\nзащото имате доставени резервни "
                             "части във валута, различна от евро!"));
}

// An open order owes its leva total converted once; its lines take the cents of converting each
// by itself where they added up to it, and the protocol states what the file holds afterwards.
TEST_P(ChangedOverShopTest, AnOpenOrderOwesItsLevaDebtConvertedOnce)
{
    struct Line {
        double price;
        int amount;
    };
    struct Case {
        const char *name;
        // basis 2 is the free warranty case and 0 all the others. addsUp marks the cases whose
        // leva lines summed exactly to the total.
        int basis; // TypeWarr
        double fee, total;
        QList<double> jobs;
        QList<Line> parts;
        double euroTotal;
        bool addsUp;
    };
    // In the free warranty case the total is 0. In the discount case 100 + 15 in parts is more
    // than the 90 лв. owed, so the lines do not add up, and 90 лв. becomes 46.02.
    const Case cases[] = {
        // 7.67 + 61.36 + 2 × 2.56 = 74.15, the debt 74.14
        {"parts in two lines", 0, 15.0, 145.0, {120.0}, {{5.0, 1}, {5.0, 1}}, 74.14, true},
        // 7.67 + 61.36 + 51.67 = 120.70, the debt 120.69
        {"told 236.05 лв.", 0, 15.0, 236.05, {120.0}, {{101.05, 1}}, 120.69, true},
        {"free warranty", 2, 0.0, 0.0, {}, {{5.0, 1}, {5.0, 1}}, 0.0, false},
        {"with a discount", 0, 0.0, 90.0, {100.0}, {{5.0, 3}}, 46.02, false},
    };
    // Inserts the job and part lines first and then the order, whose labour and parts sums are
    // computed from those lines. The orders are numbered 20 to 23.
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        const Case &c = cases[i];
        double labour = 0, parts = 0;
        for (double j : c.jobs) {
            db().insert(QStringLiteral("Jobs_In_Por"), {{QStringLiteral("idPor"), 20 + i},
                                                        {QStringLiteral("Trud"), QStringLiteral("Ремонт")},
                                                        {QStringLiteral("Pr1"), j},
                                                        {QStringLiteral("Pr2"), 0.0}});
            labour += j;
        }
        for (const Line &l : c.parts) {
            db().insert(QStringLiteral("PartsInPor"), {{QStringLiteral("idPor"), 20 + i},
                                                       {QStringLiteral("idPart"), 1},
                                                       {QStringLiteral("amnt"), l.amount},
                                                       {QStringLiteral("priceLV"), l.price}});
            // For the discount case this is 5.0 × 3 = 15.
            parts += l.price * l.amount;
        }
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 20 + i},
                                                 {QStringLiteral("PorDate"), QDate(2025, 12, 1)},
                                                 {QStringLiteral("ready"), true},
                                                 {QStringLiteral("readyDate"), QDate(2025, 12, 10)},
                                                 {QStringLiteral("TypeWarr"), c.basis},
                                                 {QStringLiteral("taksa"), c.fee},
                                                 {QStringLiteral("sumTrud"), labour},
                                                 {QStringLiteral("sumParts"), parts},
                                                 {QStringLiteral("sumAll"), c.total},
                                                 {QStringLiteral("payed"), false}});
    }
    changeOver();
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        // The columns are the debt, the sum of its components, the labour and the parts. Missing
        // fee and transport count as 0.
        const QVariantList o = db().firstRow(
            QStringLiteral("select sumAll, coalesce(taksa, 0) + sumTrud + sumParts + coalesce(Transport, 0), "
                           "sumTrud, sumParts from porychka where idPor = ?"),
            {20 + i});
        // Comparing as Money matches the stored doubles at Money's precision rather than bit for
        // bit.
        EXPECT_EQ(Money::fromAmount(o.value(0).toDouble()), Money::fromAmount(c.euroTotal));
        // Only where the leva lines added up must the converted components add up to the converted
        // debt again.
        if (c.addsUp) {
            EXPECT_EQ(Money::fromAmount(o.value(1).toDouble()), Money::fromAmount(c.euroTotal));
        }
        // Labour and parts are still the sums of their lines.
        EXPECT_EQ(
            Money::fromAmount(o.value(2).toDouble()),
            Money::fromAmount(sum(
                QStringLiteral("select coalesce(sum(Pr1), 0) from Jobs_In_Por where idPor = ?"), {20 + i})));
        // The parts sum is rebuilt from each line's Money::product of amount and price, so
        // sumParts must agree with the lines after any cent adjustment.
        Money lines;
        for (const QVariantList &l :
             db().rows(QStringLiteral("select amnt, priceLV from PartsInPor where idPor = ?"), {20 + i}))
            lines += Money::product(l.value(0).toDouble(), l.value(1).toDouble());
        EXPECT_EQ(Money::fromAmount(o.value(3).toDouble()), lines);
    }

    // Each line of the protocol about open orders states the sum the file holds now.
    const QString open = QStringLiteral("payed = false or payed is null");
    const QString ofOpen =
        QStringLiteral("idPor in (select idPor from porychka where payed = false or payed is null)");
    // Each protocol line name is paired with a query that recomputes its figure from the current
    // tables.
    const std::pair<const char *, QString> protocol[] = {
        {"Отворени поръчки: такса", QStringLiteral("select sum(taksa) from porychka where ") + open},
        {"Отворени поръчки: труд", QStringLiteral("select sum(sumTrud) from porychka where ") + open},
        {"Отворени поръчки: части", QStringLiteral("select sum(sumParts) from porychka where ") + open},
        {"Отворени поръчки: общо", QStringLiteral("select sum(sumAll) from porychka where ") + open},
        {"Части в отворени поръчки (цена за брой)",
         QStringLiteral("select sum(priceLV) from PartsInPor where ") + ofOpen},
        {"Труд в отворени поръчки: цена", QStringLiteral("select sum(Pr1) from Jobs_In_Por where ") + ofOpen},
    };
    // NewAmount for each named line must equal what the tables hold now. The names are const char*
    // literals, so they are read as UTF-8.
    for (const auto &[name, sql] : protocol)
        EXPECT_EQ(
            Money::fromAmount(sum(QStringLiteral("select NewAmount from changeover_lines where Name = ?"),
                                  {QString::fromUtf8(name)})),
            Money::fromAmount(sum(sql)))
            << name;
}

// Runs the changed-over shop tests on both engines.
MORLENTA_ON_BOTH_ENGINES(ChangedOverShopTest);

} // namespace
