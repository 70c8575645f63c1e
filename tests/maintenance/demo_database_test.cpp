#include "maintenance/demo_database.h"

#include "common/labels.h"
#include "common/money.h"
#include "common/password.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "invoicing/paper_check.h"
#include "maintenance/demo_fixture.h"
#include "orders/work_operations.h"
#include "staff/salaries.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace morlenta;
using namespace morlenta::maintenance;
using namespace morlenta::test;

TEST_P(DemoDatabaseTest, OrdersAreConsistentInEveryState)
{
    const DemoOptions o = smallShop();
    int calls = 0;
    ASSERT_TRUE(fillDemoDatabase(db(), o, [&](int done, int total) {
        EXPECT_LE(done, total);
        ++calls;
        return true;
    }));
    EXPECT_GT(calls, 1);
    EXPECT_EQ(count(QStringLiteral("select count(distinct idPor) from porychka")), o.orders);
    EXPECT_EQ(count(QStringLiteral("select max(idPor) from porychka")), o.orders);
    for (int state = 1; state <= 7; ++state)
        EXPECT_GT(count(QStringLiteral("select count(*) from porychka where porState = %1").arg(state)), 0)
            << state;

    // Flags, states and dates agree, and no date lies in the future.
    const QVariantList today{o.today};
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from porychka where ready = ? and porState not in (1, 2, 5)"),
              {false}),
        0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka where ready = ? and porState in (1, 2, 5)"),
                    {true}),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka where ready = ? and (readyDate is null or "
                                   "readyDate < PorDate or readyDate > ?)"),
                    {true, o.today}),
              0);
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from porychka where payed = ? and (ready = ? or payDate is null "
                        "or payDate < readyDate or payDate > ?)"),
                    {true, false, o.today}),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka where ready = ? and "
                                   "(readyDate is not null or payed = ?)"),
                    {false, true}),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka where PorDate > ? or PorDate < ?"),
                    {o.today, o.today.addYears(-o.years)}),
              0);
    EXPECT_GT(
        count(QStringLiteral("select count(*) from porychka where ready = ? and payed = ?"), {true, false}),
        0);
    EXPECT_GT(count(QStringLiteral("select count(*) from porychka where ready = ? and EndDate < ?"),
                    {false, o.today}),
              0);

    // The labour of a finished order is the sum of its work lines; lines belong to orders.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from porychka p where porState in (3, 4) and abs(p.sumTrud - "
                  "(select coalesce(sum(Pr1), 0) from Jobs_In_Por j where j.idPor = p.idPor)) > 0.005")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PartsInPor l where not exists "
                                   "(select 1 from porychka p where p.idPor = l.idPor)")),
              0);
    EXPECT_GT(count(QStringLiteral("select count(*) from Jobs_In_Por")), o.orders / 2);

    // Cash registers: a fiscal memory and one protocol each, closed once paid.
    const QString cash = QStringLiteral("КАСОВ АПАРАТ");
    const int registers = count(QStringLiteral("select count(*) from porychka where Art = ?"), {cash});
    EXPECT_GT(registers, 0);
    // Extended ones have a closed protocol for each extension; one open protocol while unpaid, none once
    // paid.
    const int protocols = count(QStringLiteral("select count(*) from protokol_ka"));
    EXPECT_GT(protocols, registers);
    EXPECT_EQ(count(QStringLiteral("select count(distinct ProtNo) from protokol_ka")), protocols);
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from porychka p where p.Art = ? and p.Fiscal <> '' and "
                        "(select count(*) from protokol_ka k where k.idPor = p.idPor and k.closed = ?) = "
                        "case when p.payed = ? then 0 else 1 end"),
                    {cash, false, true}),
              registers);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from protokol_ka k where not exists (select 1 from porychka p "
                             "where p.idPor = k.idPor and p.Art = ?)"),
              {cash}),
        0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka where Art <> ? and Fiscal <> ''"), {cash}),
              0);

    // Visits point at their orders by number; orders at an outside service have an open row there.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from homevisit h join porychka p on h.field1 = "
                  "cast(p.idPor as varchar(12)) where p.TimeVisit <> ' ' and h.DateVisit = p.EndDate")),
              count(QStringLiteral("select count(*) from porychka where TimeVisit <> ' '")));
    EXPECT_GT(count(QStringLiteral("select count(*) from homevisit")), 0);
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from porychka p where porState = 5 and not exists (select 1 from "
                        "externals e where e.idPor = p.idPor and e.back = ?)"),
                    {false}),
              0);
    EXPECT_GT(count(QStringLiteral("select count(*) from externals where back = ?"), {true}), 0);
    for (const char *kind : {"REP", "PRO", "MON"})
        EXPECT_GT(count(QStringLiteral("select count(*) from porychka where codeGet = ?"),
                        {QString::fromLatin1(kind)}),
                  0)
            << kind;
    // A mounting plans its maintenance visits; a maintenance order is one of
    // them taken over, with the mounted device and its client.
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from porychka p where p.codeGet = 'MON' and not exists (select 1 "
                  "from homevisit h where h.idContract = 0 and h.ClientName = p.clientNames and "
                  "h.Notes = 'Профилактика на ' || p.art)")),
              0);
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from porychka p where p.codeGet = 'PRO' and not exists (select 1 "
                  "from porychka m where m.codeGet = 'MON' and m.idPor < p.idPor and m.serial = "
                  "p.serial and m.clientNames = p.clientNames and m.art = p.art)")),
              0);
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from porychka p where p.codeGet = 'PRO' and not exists (select 1 "
                  "from homevisit h where h.field1 = cast(p.idPor as varchar(12)) and h.Notes = "
                  "'Профилактика на ' || p.art)")),
              0);
    EXPECT_GT(
        count(QStringLiteral("select count(*) from homevisit where idContract = 0 and field1 is null and "
                             "field2 is not null")),
        0)
        << "maintenance visits still to come";

    // A warranty giver's order names one of the suppliers marked as such.
    EXPECT_GT(count(QStringLiteral("select count(*) from porychka where TypeWarr = 2")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka p where TypeWarr = 2 and not exists "
                                   "(select 1 from delivers d where d.Name = p.WarName and d.Garant = ?)"),
                    {true}),
              0);

    // Technicians who left worked on older orders; every demo clerk can log in.
    EXPECT_GT(count(QStringLiteral("select count(*) from clerks where Active = ? and worker = 0"), {false}),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka p where idClerk <> 0 and not exists "
                                   "(select 1 from clerks c where c.id = p.idClerk and c.worker = 0)")),
              0);
    const QString hash =
        db().scalar(QStringLiteral("select Password from clerks where Nick = ?"), {QStringLiteral("georgi")})
            .toString();
    EXPECT_TRUE(checkPassword(hash, demoClerkPassword()));
    EXPECT_EQ(count(QStringLiteral("select count(*) from myinfo")), 1);
}

// Every posting of the demo's orders is there as completion, payment and the
// parts issue write it, and the shop's money and stock add up.
TEST_P(DemoDatabaseTest, TheShopAddsUp)
{
    const DemoOptions o = levaShop();
    ASSERT_TRUE(fillDemoDatabase(db(), o));
    const QString number = QStringLiteral("cast(p.idPor as varchar(12))");
    const QVariant yes = true, no = false;
    auto none = [&](const QString &sql, const QVariantList &params = {}) {
        const int n = count(sql, params);
        EXPECT_EQ(n, 0) << sql.toStdString();
    };

    // Paid: exactly one till row or one firm account row with the stored total; the
    // firm's orders also await their invoice. Nothing for the others.
    const QString cashRow = QStringLiteral("(select count(*) from kasa k where k.Notes = 'Плащане поръчка №' "
                                           "|| %1 and abs(k.Suma - p.sumAll) < 0.005)")
                                .arg(number);
    const QString accountRow =
        QStringLiteral("(select count(*) from payClient c where c.Notes = 'От поръчка №' || %1 and "
                       "abs(c.Suma - p.sumAll) < 0.005 "
                       "and c.idName = (select min(f.ID) from firms f where f.Name = p.clientNames))")
            .arg(number);
    // Awaiting its invoice, or a line of a valid invoice to that firm (at the price without VAT).
    const QString invoiceRow =
        QStringLiteral(
            "((select count(*) from payNoFact n where n.opis = 'Ремонт - сервизна поръчка № ' || %1 and "
            "abs(n.suma - p.sumAll) < 0.005 and n.data = p.payDate and n.idClient = "
            "(select min(f.ID) from firms f where f.Name = p.clientNames)) + "
            "(select count(*) from FactOpis o join FactData d on d.FactNo = o.FactNo where d.Deleted is null "
            "and "
            "o.Stooka = 'Ремонт - сервизна поръчка № ' || %1 and abs(o.EUPrice * 1.2 - p.sumAll) < 0.005 and "
            "o.Amnt = 1 and d.ClientName = p.clientNames and d.data >= p.payDate))")
            .arg(number);
    const QString paidWithMoney = QStringLiteral("p.payed = ? and p.TypeWarr = 0 and p.sumAll > 0");
    none(QStringLiteral("select count(*) from porychka p where %1 and %2 + %3 <> 1")
             .arg(paidWithMoney, cashRow, accountRow),
         {yes});
    none(QStringLiteral(
             "select count(*) from porychka p where %1 and %2 <> (case when exists (select 1 from firms f "
             "where f.Name = p.clientNames) then 1 else 0 end)")
             .arg(paidWithMoney, invoiceRow),
         {yes});
    const int paidInCash = count(
        QStringLiteral("select count(*) from porychka p where %1 and %2 = 1").arg(paidWithMoney, cashRow),
        {yes});
    const int paidOnAccount = count(
        QStringLiteral("select count(*) from porychka p where %1 and %2 = 1").arg(paidWithMoney, accountRow),
        {yes});
    EXPECT_GT(paidInCash, o.orders / 3);
    EXPECT_GT(paidOnAccount, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa where Notes like 'Плащане поръчка №%'")),
              paidInCash);
    EXPECT_EQ(count(QStringLiteral("select count(*) from payClient where Notes like 'От поръчка №%'")),
              paidOnAccount);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from payNoFact where opis like 'Ремонт%'")) +
            count(QStringLiteral("select count(*) from FactOpis o join FactData d on d.FactNo = o.FactNo "
                                 "where d.Deleted is null and o.Stooka like 'Ремонт%'")),
        count(
            QStringLiteral("select count(*) from porychka p where %1 and exists (select 1 from firms f where "
                           "f.Name = p.clientNames)")
                .arg(paidWithMoney),
            {yes}));

    // The till: every row is an order's payment, a supplier paid, the month's takings
    // handed over, a booking by hand, an advance, a salary or money the manager put
    // in; its balance is what came in less what went out, and never below 0.
    const QString handOver = QStringLiteral("Notes = 'Предаване на оборота на управителя'");
    const int handedOver = count(QStringLiteral("select count(*) from kasa where ") + handOver);
    EXPECT_GT(handedOver, 12);
    const int suppliersPaid =
        count(QStringLiteral("select count(*) from payments where Notes = 'Плащане по фактури'"));
    const int deposits =
        count(QStringLiteral("select count(*) from kasa where Notes = 'Внасяне от управителя'"));
    const QString fixedExpense = QStringLiteral("('Заплати', 'Отстъпки в поръчки', 'Външни сервизи')");
    const QString fixedIncome =
        QStringLiteral("('Транспорт в поръчки', 'Корекции в поръчки', 'Услуги', 'Абонаменти')");
    // Each booking by hand has its till row of that day: "Разход за Наем" of -amount, "Приход от ..." of
    // +amount.
    struct Booking {
        const char *table, *kinds, *prefix;
        QString fixed;
        int sign;
    };
    const Booking bookings[] = {{"expenses", "TypeExpenses", "Разход за ", fixedExpense, -1},
                                {"Prihodi", "TypePr", "Приход от ", fixedIncome, 1}};
    int booked = 0;
    for (const Booking &b : bookings) {
        const QString rows = QStringLiteral("from %1 r join %2 t on t.id = r.typeid where t.type not in %3")
                                 .arg(QString::fromLatin1(b.table), QString::fromLatin1(b.kinds), b.fixed);
        const int n = count(QStringLiteral("select count(*) ") + rows);
        EXPECT_GT(n, 5) << b.table;
        EXPECT_EQ(count(QStringLiteral("select count(*) from kasa where Notes like '%1%'")
                            .arg(QString::fromUtf8(b.prefix))),
                  n);
        none(QStringLiteral("select count(*) %1 and not exists (select 1 from kasa k where k.Notes = '%2' || "
                            "t.type and k.Data = r.data and abs(k.Suma - %3 * r.suma) < 0.005)")
                 .arg(rows, QString::fromUtf8(b.prefix))
                 .arg(b.sign));
        booked += n;
    }
    // Outside services: a device back repaired is paid at once, from the till when it cost
    // something, and booked as an expense under the service's name; one back unrepaired costs nothing.
    const QString outsidePaid = QStringLiteral("Notes like 'Изплащане на външен ремонт - поръчка %'");
    const int outsidePayments = count(QStringLiteral("select count(*) from kasa where ") + outsidePaid);
    EXPECT_GT(outsidePayments, 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from externals where back = ? and payed = ? and Price > 0"),
              {true, true}),
        outsidePayments);
    none(QStringLiteral("select count(*) from externals where back = ? and payed = ?"), {true, false});
    none(QStringLiteral(
             "select count(*) from externals e where e.back = ? and e.Price > 0 and ((select count(*) "
             "from kasa k where k.Notes = 'Изплащане на външен ремонт - поръчка ' || "
             "cast(e.idPor as varchar(12)) and abs(k.Suma + e.Price) < 0.005 and k.Data = e.DateBack) <> 1 "
             "or (select count(*) from expenses x join TypeExpenses t on t.id = x.typeid where t.type = "
             "'Външни сервизи' and x.notes = e.Contragent and x.data = e.DateBack and "
             "abs(x.suma - e.Price) < 0.005) < 1)"),
         {true});
    EXPECT_EQ(count(QStringLiteral("select count(*) from expenses x join TypeExpenses t on t.id = x.typeid "
                                   "where t.type = 'Външни сервизи'")),
              outsidePayments);
    const int advances = count(QStringLiteral("select count(*) from paymClerks where notes = 'Аванс'"));
    const int salaries = count(QStringLiteral("select count(*) from zaplati"));
    EXPECT_GT(advances, 5);
    EXPECT_GT(salaries, 12);
    // Client firms pay what they owe into the till: each payment a till row of the same amount.
    const int firmsPaid = count(QStringLiteral("select count(*) from payClient where Suma < 0"));
    EXPECT_GT(firmsPaid, 5);
    none(QStringLiteral(
        "select count(*) from payClient c where c.Suma < 0 and (c.Notes <> 'Плащане по фактури' or "
        "(select count(*) from kasa k where k.Data = c.data and abs(k.Suma + c.Suma) < 0.005 and "
        "k.Notes = 'Плащане от клиент - ' || (select f.Name from firms f where f.ID = "
        "c.idName)) < 1)"));
    // and never more than they owe.
    none(
        QStringLiteral("select count(*) from firms f where (select coalesce(sum(c.Suma), 0) from payClient c "
                       "where c.idName = f.ID) < -0.005"));
    // Counter sales: one till row each, with the line's total; a piece taken back is
    // paid out of the till and leaves the sales log.
    const int sales = count(QStringLiteral("select count(*) from kasa where Notes = 'Продажба'"));
    const int returns =
        count(QStringLiteral("select count(*) from kasa where Notes like 'Анулирана продажба от %'"));
    EXPECT_GT(sales, 24);
    EXPECT_GT(returns, 3);
    EXPECT_GE(sales, count(QStringLiteral("select count(*) from sprSales where RazpNo is null")));
    none(
        QStringLiteral("select count(*) from kasa where Notes like 'Анулирана продажба от %' and Suma >= 0"));
    EXPECT_NEAR(
        db().scalar(QStringLiteral("select sum(Suma) from kasa where Notes = 'Продажба' or Notes like "
                                   "'Анулирана продажба от %'"))
            .toDouble(),
        db().scalar(QStringLiteral("select sum(Price * amnt) from sprSales where RazpNo is null")).toDouble(),
        0.01);
    // Package sales: every receipt once, to one firm, its total paid into the till or owed on the
    // firm's account that day, and awaiting its invoice.
    const QString receipts = QStringLiteral(
        "(select RazpNo, min(idClient) as firm, min(Data) as day, sum(Price * amnt) as total, count(distinct "
        "idClient) as firms from sprSales where RazpNo is not null group by RazpNo) r");
    const int packages = count(QStringLiteral("select count(*) from ") + receipts);
    EXPECT_GT(packages, 5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from razpiski")), packages);
    none(QStringLiteral(
             "select count(*) from %1 where r.firms <> 1 or (select count(*) from payNoFact n where "
             "n.idClient = r.firm and n.data = r.day and abs(n.suma - r.total) < 0.005 and n.opis like "
             "'Резервни части - стокова разп. №' || cast(r.RazpNo as varchar(12)) || '/%%') + "
             "(select count(*) from FactOpis o join FactData d on d.FactNo = o.FactNo where "
             "d.Deleted is null and d.data >= r.day and abs(o.EUPrice * 1.2 - r.total) < 0.005 and "
             "d.ClientName = (select f.Name from firms f where f.ID = r.firm) and o.Stooka like "
             "'Резервни части - стокова разп. №' || cast(r.RazpNo as varchar(12)) || '/%%') <> 1")
             .arg(receipts));

    // Invoices: ten-digit numbers from one on, none missing; the figures add up from the lines,
    // the bank part whole or nothing; a few cancelled, each issued again with the same lines;
    // the amounts of the last month still await theirs.
    const int invoices = count(QStringLiteral("select count(*) from FactData"));
    EXPECT_GT(invoices, 20);
    EXPECT_EQ(db().scalar(QStringLiteral("select max(FactNo) from FactData")).toString(),
              QStringLiteral("%1").arg(invoices, 10, 10, QLatin1Char('0')));
    none(QStringLiteral("select count(*) from FactData where length(FactNo) <> 10"));
    // The printed figures add up: the base is the sum of the line values, the VAT its fifth, the total both.
    none(QStringLiteral(
        "select count(*) from FactData d where abs(d.SumNoDDS - (select sum(o.Suma) from FactOpis o "
        "where o.FactNo = d.FactNo)) > 0.005 or abs(d.DDS - d.SumNoDDS * 0.2) > 0.0051 or "
        "abs(d.EndSum - d.SumNoDDS - d.DDS) > 0.005 or (select count(*) from FactOpis o "
        "where o.FactNo = d.FactNo and abs(o.Suma - o.Amnt * o.EUPrice) > 0.0051) > 0 or "
        "(select count(*) from FactOpis o where o.FactNo = d.FactNo) not between 1 and 15 or "
        "(d.sumBank <> 0 and abs(d.sumBank - d.EndSum) > 0.005)"));
    // To the stotinka: each line's value is its quantity × unit price rounded once, halves away
    // from zero, the VAT a fifth of the base rounded so, and the register shows what is stored.
    const QStringList offPaper = invoicesOffPaper(db());
    EXPECT_TRUE(offPaper.isEmpty()) << offPaper.size() << " do not add up, as "
                                    << offPaper.mid(0, 5).join(QLatin1Char('\n')).toStdString();
    const int cancelled = count(QStringLiteral("select count(*) from FactData where Deleted is not null"));
    EXPECT_GT(cancelled, 0);
    EXPECT_LT(cancelled, invoices / 5);
    none(QStringLiteral(
        "select count(*) from FactData d where d.Deleted is not null and (d.Deleted not like "
        "'Анулирана на %' or (select count(*) from FactData e where e.Deleted is null and "
        "e.ClientName = d.ClientName and e.data = d.data and abs(e.EndSum - d.EndSum) < 0.005) = 0)"));
    // The last weeks still await their invoice; the older amounts are mostly invoiced.
    EXPECT_GT(count(QStringLiteral("select count(*) from payNoFact where data >= ?"), {o.today.addDays(-14)}),
              0);
    EXPECT_LT(count(QStringLiteral("select count(*) from payNoFact where data < ?"), {o.today.addDays(-45)}),
              count(QStringLiteral("select count(*) from FactOpis")) / 10);
    const int paidPackages =
        count(QStringLiteral("select count(*) from kasa where Notes like 'Продажба към %'"));
    EXPECT_EQ(paidPackages + count(QStringLiteral("select count(*) from payClient where Notes = "
                                                  "'От продажба рез. части '")),
              packages);
    EXPECT_EQ(count(QStringLiteral("select count(*) from tmpSales")), 0);
    // Small jobs: each batch's total into the till and booked as income that day; every job
    // logged, each share above 0 on its technician's month.
    const QString shorts = QStringLiteral("Notes = 'от извършени услуги'");
    const int shortBatches = count(QStringLiteral("select count(*) from kasa where ") + shorts);
    EXPECT_GT(shortBatches, 12);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Prihodi r join TypePr t on t.id = r.typeid where t.type = "
                             "'Услуги'")),
        shortBatches);
    none(QStringLiteral(
             "select count(*) from kasa k where k.%1 and not exists (select 1 from Prihodi r join TypePr "
             "t on t.id = r.typeid where t.type = 'Услуги' and r.data = k.Data and abs(r.suma - k.Suma) < "
             "0.005)")
             .arg(shorts));
    EXPECT_GE(count(QStringLiteral("select count(*) from spr_shorts")), shortBatches);
    EXPECT_NEAR(
        db().scalar(QStringLiteral("select sum(Suma) from kasa where ") + shorts).toDouble(),
        db().scalar(QStringLiteral("select sum(s.pr1) from spr_shorts j join short_service s on s.Service = "
                                   "j.Service"))
            .toDouble(),
        0.01);
    none(QStringLiteral(
        "select count(*) from spr_shorts j join clerks c on c.id = j.idClerk where c.worker <> 0"));
    // Contract instalments: each paid one a till row, an income row under "Абонаменти"
    // and an amount awaiting an invoice, all of its amount; the day's profit is their sum.
    const int instalments =
        count(QStringLiteral("select count(*) from kasa where Notes like 'По абонаментен договор №%'"));
    EXPECT_GT(instalments, 5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from paycontracts where payed = ?"), {yes}), instalments);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Prihodi r join TypePr t on t.id = r.typeid where t.type = "
                             "'Абонаменти'")),
        instalments);
    // Each awaits its invoice or is a line of one valid invoice.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from payNoFact where opis like 'Плащане по договор №%'")) +
            count(QStringLiteral("select count(*) from FactOpis o join FactData d on d.FactNo = o.FactNo "
                                 "where d.Deleted is null and o.Stooka like 'Плащане по договор №%'")),
        instalments);
    none(QStringLiteral(
        "select count(*) from pech e where e.idNote = 6 and abs(e.Pech - (select sum(k.Suma) from "
        "kasa k where k.Data = e.Data and k.Notes like 'По абонаментен договор №%')) > 0.005"));
    EXPECT_NEAR(
        db().scalar(QStringLiteral("select sum(Pech) from pech where idNote = 6")).toDouble(),
        db().scalar(QStringLiteral("select sum(suma) from paycontracts where payed = ?"), {yes}).toDouble(),
        0.005);
    // Contracts in every state, with visits made.
    const QDate today = levaShop().today;
    EXPECT_GT(count(QStringLiteral("select count(*) from contracts where endDate >= ? and AnulDate is null"),
                    {today}),
              0);
    EXPECT_GT(count(QStringLiteral("select count(*) from contracts where endDate < ? and AnulDate is null"),
                    {today}),
              0);
    EXPECT_GT(count(QStringLiteral("select count(*) from contracts where AnulDate is not null")), 0);
    EXPECT_GT(
        count(QStringLiteral("select count(*) from homevisit where idContract > 0 and visited = ?"), {yes}),
        10);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa")),
              paidInCash + handedOver + suppliersPaid + deposits + booked + advances + salaries + firmsPaid +
                  sales + paidPackages + returns + shortBatches + instalments + outsidePayments +
                  count(QStringLiteral("select count(*) from kasa where Notes "
                                       "like 'Отчет гаранционна поръчка №%'")));
    const double paidIn =
        db().scalar(QStringLiteral("select sum(p.sumAll) from porychka p where %1 and %2 = 1")
                        .arg(paidWithMoney, cashRow),
                    {yes})
            .toDouble();
    const double otherRows =
        db().scalar(QStringLiteral("select sum(Suma) from kasa where Notes not like 'Плащане поръчка №%'"))
            .toDouble();
    const double balance = finance::cashBalances(db())[0];
    EXPECT_NEAR(balance, db().scalar(QStringLiteral("select sum(Suma) from kasa")).toDouble(), 0.005);
    EXPECT_NEAR(balance, paidIn + otherRows, 0.01);
    EXPECT_GE(balance, 0.0);
    // What is left after a hand-over is some change: less than 310.
    EXPECT_LT(balance, 310.0 +
                           db().scalar(QStringLiteral("select sum(Suma) from kasa where id > (select max(id) "
                                                      "from kasa where %1)")
                                           .arg(handOver))
                               .toDouble() +
                           0.01);

    // Salaries: last month's, paid by the end of this one, for everyone who worked; each
    // is the base pay, the earnings to the whole lev and the advances and deductions,
    // paid from the till and booked as an expense under the same notes; its items are
    // marked paid, and the items of an unpaid month are not.
    const QString items =
        QStringLiteral("from paymClerks c where c.idClerk = z.idClerk and c.mesec = z.mesec "
                       "and c.godina = z.godina");
    const QString net = QStringLiteral("(z.percent + z.zaplata - z.minus)");
    const QString salaryNotes = QStringLiteral(
        "(select Name from clerks k where k.id = z.idClerk) || ' - ' || (case z.mesec %1 end) || "
        "' ' || cast(z.godina as varchar(4))");
    QString months;
    for (int m = 1; m <= 12; ++m)
        months += QStringLiteral(" when %1 then '%2'").arg(m).arg(staff::monthName(m));
    none(QStringLiteral(
             "select count(*) from zaplati z where z.zaplata <> (select Pay from clerks k where k.id = "
             "z.idClerk) or abs(z.minus + (select coalesce(sum(c.suma), 0) %1 and c.suma < 0)) > 0.005 or "
             "abs(z.percent - (select coalesce(sum(c.suma), 0) %1 and c.suma > 0)) > 0.5 or exists (select "
             "1 %1 and c.payed = ?) or (select count(*) from kasa k where k.Notes = 'Заплата - ' || %2 and "
             "abs(k.Suma + %3) < 0.005 and k.Data = z.data) <> 1 or (select count(*) from expenses e where "
             "e.notes = %2 and abs(e.suma - %3) < 0.005 and e.data = z.data) <> 1")
             .arg(items, salaryNotes.arg(months), net),
         {no});
    const int thisMonth = o.today.year() * 12 + o.today.month();
    none(
        QStringLiteral("select count(*) from paymClerks c where c.payed = ? and c.godina * 12 + c.mesec < ?"),
        {no, thisMonth - 1});
    none(QStringLiteral(
             "select count(*) from paymClerks c where c.payed = ? and c.godina * 12 + c.mesec >= ?"),
         {yes, thisMonth - 1});
    // An advance: its till row and its expense, under the same notes.
    none(QStringLiteral(
             "select count(*) from paymClerks c where c.notes = 'Аванс' and not exists (select 1 "
             "from kasa k join expenses e on e.notes = k.Notes and e.data = k.Data and abs(e.suma + "
             "k.Suma) < 0.005 where k.Data = c.data and abs(k.Suma - c.suma) < 0.005 and k.Notes = "
             "'Аванс за ' || (select Name from clerks l where l.id = c.idClerk) || ' - ' || (case "
             "c.mesec %1 end) || ' ' || cast(c.godina as varchar(4)))")
             .arg(months));
    EXPECT_GT(count(QStringLiteral("select count(*) from paymClerks where notes = 'Коледен бонус'")), 0);

    // The technician's pay: one row per completed order with labour, as completion writes it.
    const QString share =
        QStringLiteral("(select coalesce(sum(j.Pr2), 0) from Jobs_In_Por j where j.idPor = p.idPor)");
    none(QStringLiteral(
             "select count(*) from porychka p where p.ready = ? and %1 > 0 and (select count(*) from "
             "paymClerks c where c.noPor = p.idPor and abs(c.suma - %1) < 0.005 and c.idClerk = p.idClerk "
             "and c.data = p.readyDate and c.notes = 'От поръчка') <> 1")
             .arg(share),
         {yes});
    none(QStringLiteral(
             "select count(*) from porychka p where (p.ready = ? or %1 = 0) and exists (select 1 from "
             "paymClerks c where c.noPor = p.idPor)")
             .arg(share),
         {no});
    EXPECT_GT(count(QStringLiteral("select count(*) from paymClerks")), o.orders / 2);

    // The money columns of a finished order add up from its lines.
    none(QStringLiteral(
             "select count(*) from porychka p where p.ready = ? and (abs(p.sumParts - (select "
             "coalesce(sum(l.amnt * l.priceLV), 0) from PartsInPor l where l.idPor = p.idPor)) > 0.005 or "
             "abs(p.sumTrud - (select coalesce(sum(j.Pr1), 0) from Jobs_In_Por j where j.idPor = "
             "p.idPor)) > 0.005)"),
         {yes});
    none(QStringLiteral(
             "select count(*) from porychka p where p.ready = ? and p.TypeWarr <> 0 and p.sumAll <> 0"),
         {yes});
    none(QStringLiteral(
        "select count(*) from PartsInPor l join porychka p on p.idPor = l.idPor where p.TypeWarr = 1 "
        "and l.priceLV <> 0"));
    none(QStringLiteral(
        "select count(*) from PartsInPor l join porychka p on p.idPor = l.idPor join parts t on t.id = "
        "l.idPart where abs(l.priceLV - (case p.TypeWarr when 1 then 0 when 2 then t.inPrice else "
        "t.outPrice end)) > 0.005"));

    // Profit: each day's rows are the sums of the orders paid that day; each paid
    // order's own profit is labour, fee and parts less the discount.
    const QString earned = QStringLiteral(
        "(select coalesce(sum(c.suma), 0) from paymClerks c where c.noPor = p.idPor and c.notes "
        "<> 'Корекция гаранционна поръчка')");
    const QString partsProfit = QStringLiteral("(select coalesce(sum((l.priceLV - t.inPrice) * l.amnt), 0) "
                                               "from PartsInPor l join parts t on t.id = l.idPart "
                                               "where l.idPor = p.idPor)");
    const QString outer = QStringLiteral(
        "(select coalesce(sum(e.Price), 0) from externals e where e.idPor = p.idPor and e.success = ?)");
    struct Source {
        int idNote;
        QString amount, condition;
    };
    const Source sources[] = {
        {ProfitOrderLabour, QStringLiteral("p.sumTrud - ") + earned, QStringLiteral("p.sumTrud > 0")},
        {ProfitOrderFee, QStringLiteral("p.taksa"), QStringLiteral("p.taksa > 0")},
        {ProfitOrderParts, partsProfit,
         QStringLiteral("exists (select 1 from PartsInPor l where l.idPor = p.idPor)")},
    };
    for (const Source &s : sources) {
        none(QStringLiteral(
                 "select count(*) from pech e where e.idNote = ? and abs(e.Pech - (select "
                 "coalesce(sum(%1), 0) from porychka p where p.payed = ? and p.payDate = e.Data and %2)) > "
                 "0.01")
                 .arg(s.amount, s.condition),
             {s.idNote, yes});
        EXPECT_GT(count(QStringLiteral("select count(*) from pech where idNote = ?"), {s.idNote}), 0)
            << s.idNote;
    }
    // The counter sales' profit of a day: price less cost of every piece sold that day. A
    // piece taken back later leaves the log but not the profit of its day.
    QSet<QString> returnedDays;
    {
        QSqlQuery q =
            db().exec(QStringLiteral("select Notes from kasa where Notes like 'Анулирана продажба от %'"));
        while (q.next())
            returnedDays.insert(q.value(0).toString().section(QLatin1Char(' '), -1));
    }
    QSqlQuery profits =
        db().exec(QStringLiteral("select e.Data, e.Pech - (select coalesce(sum((s.Price - t.inPrice) * "
                                 "s.amnt), 0) from sprSales s join parts t on t.id = s.idPart where "
                                 "s.Data = e.Data) from pech e where e.idNote = ?"),
                  {int(ProfitShopSale)});
    int checkedDays = 0;
    while (profits.next()) {
        if (returnedDays.contains(dateText(profits.value(0).toDate())))
            continue;
        ++checkedDays;
        EXPECT_NEAR(profits.value(1).toDouble(), 0, 0.01)
            << profits.value(0).toDate().toString(Qt::ISODate).toStdString();
    }
    EXPECT_GT(checkedDays, 20);
    none(QStringLiteral(
             "select count(*) from sprSales s where not exists (select 1 from pech e where e.Data = "
             "s.Data and e.idNote = ?)"),
         {int(ProfitShopSale)});
    none(QStringLiteral("select count(*) from pech where idVal <> 1 or idNote not in (0, 1, 2, 3, 4, 6)"));
    none(QStringLiteral(
        "select count(*) from pech e where (select count(*) from pech d where d.Data = e.Data and "
        "d.idNote = e.idNote and d.idVal = e.idVal) <> 1"));
    none(QStringLiteral("select count(*) from porychka p where p.payed = ? and p.sumTrud > 0 and not exists "
                        "(select 1 from pech e where e.Data = p.payDate and e.idNote = ?)"),
         {yes, int(ProfitOrderLabour)});
    none(QStringLiteral(
             "select count(*) from porychka p where p.payed = ? and p.TypeWarr = 0 and abs(p.Pech - "
             "(p.sumTrud - %1 + p.taksa + %2 - (p.sumParts + p.sumTrud + p.taksa + %3 + p.Transport - "
             "p.sumAll))) > 0.011")
             .arg(earned, partsProfit, outer),
         {yes, yes});

    // A warranty giver's order: its claim and the debt on the giver's account.
    const QString giver = QStringLiteral("(select min(d.id) from delivers d where d.Name = p.WarName)");
    const QString claimed =
        QStringLiteral("p.ready = ? and p.TypeWarr = 2 and (p.sumParts > 0 or %1 > 0)").arg(share);
    none(QStringLiteral(
             "select count(*) from porychka p where %1 and ((select count(*) from otchet_warranties w where "
             "w.idPor = p.idPor and w.idDost = %2 and abs(w.sumParts - p.sumParts) < 0.005 and "
             "abs(w.sumTrud - p.sumTrud) < 0.005 and abs(w.Transport - p.Transport) < 0.005) <> 1 or "
             "(select count(*) from payments m where m.Notes = 'От поръчка №' || %3 and m.idDost "
             "= %2 and m.Data = p.readyDate and abs(m.Suma + p.sumParts + p.sumTrud + p.Transport) < "
             "0.005) <> 1)")
             .arg(claimed, giver, number),
         {yes});
    // A settled claim: the accepted money in the till (a row even for nothing accepted), the giver's
    // account for the order at 0.
    const int settled =
        count(QStringLiteral("select count(*) from otchet_warranties where ready = ?"), {yes});
    EXPECT_GT(settled, 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from otchet_warranties where ready = ?"), {no}), 0);
    none(QStringLiteral(
             "select count(*) from otchet_warranties w where w.ready = ? and (abs((select sum(m.Suma) "
             "from payments m where m.idDost = w.idDost and m.Notes like '%№' || %1) ) > 0.005 or "
             "(select count(*) from kasa k where k.Notes = 'Отчет гаранционна поръчка №' || %1 and "
             "abs(k.Suma - w.otchParts - w.otchTrud - coalesce(w.otchTrans, 0)) < 0.005) <> 1)")
             .arg(QStringLiteral("cast(w.idPor as varchar(12))")),
         {yes});
    const int claims = count(QStringLiteral("select count(*) from porychka p where %1").arg(claimed), {yes});
    EXPECT_GT(claims, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from otchet_warranties")), claims);
    EXPECT_EQ(count(QStringLiteral("select count(*) from payments where Notes like 'От поръчка №%'")),
              claims);

    // Deliveries: what each supplier brought on a day is owed on its account.
    const QString delivered = QStringLiteral("m.Notes like 'Доставка от %'");
    none(QStringLiteral(
             "select count(*) from payments m where %1 and abs((select sum(n.Suma) from payments n "
             "where n.idDost = m.idDost and n.Data = m.Data and n.Notes = m.Notes) - (select "
             "sum(d.amnt * d.Price) from sprDost d where d.idDost = m.idDost and d.Data = m.Data)) > "
             "0.005")
             .arg(delivered));
    none(QStringLiteral("select count(*) from sprDost d where not exists (select 1 from payments m where "
                        "m.idDost = d.idDost and m.Data = d.Data and %1)")
             .arg(delivered));
    none(QStringLiteral(
             "select count(*) from payments m where not (%1) and m.Notes not like 'От поръчка №%' and "
             "m.Notes not in ('Плащане по фактури', 'Анулирана доставка') and m.Notes not like 'Погасяване "
             "задължение по поръчка №%' and m.Notes not like 'Корекция задължение по поръчка №%'")
             .arg(delivered));
    // Suppliers paid from the till: each payment has its till row, and nobody is paid more than owed.
    const QString paid = QStringLiteral("m.Notes = 'Плащане по фактури'");
    EXPECT_GT(count(QStringLiteral("select count(*) from payments m where %1").arg(paid)), 3);
    none(QStringLiteral("select count(*) from payments m where %1 and not exists (select 1 from kasa k where "
                        "k.Data = m.Data and abs(k.Suma - m.Suma) < 0.005 and k.Notes like '%%' || "
                        "(select Name from delivers d where d.id = m.idDost))")
             .arg(paid));
    none(QStringLiteral(
             "select count(*) from delivers d where (select sum(m.Suma) from payments m where m.idDost = "
             "d.id and (%1 or %2)) < -0.005")
             .arg(delivered, paid));
    EXPECT_GT(count(QStringLiteral("select count(*) from payments m where %1").arg(delivered)), 10);

    // Transport is income of the day of completion; discounts and surcharges of the day of payment.
    auto kind = [&](const char *table, const char *type) {
        return count(QStringLiteral("select count(*) from %1 where type = ?").arg(QString::fromLatin1(table)),
                     {QString::fromUtf8(type)});
    };
    EXPECT_EQ(kind("TypePr", "Транспорт в поръчки"), 1);
    EXPECT_EQ(kind("TypePr", "Корекции в поръчки"), 1);
    EXPECT_EQ(kind("TypeExpenses", "Отстъпки в поръчки"), 1);
    const QString notes = QStringLiteral("p.clientNames || ' - поръчка ' || %1").arg(number);
    struct Posting {
        const char *table, *type;
        QString amount, date, condition;
    };
    const QString discount =
        QStringLiteral("(p.sumParts + p.sumTrud + p.taksa + %1 + p.Transport - p.sumAll)").arg(outer);
    const Posting postings[] = {
        {"Prihodi", "Транспорт в поръчки", QStringLiteral("p.Transport"), QStringLiteral("p.readyDate"),
         QStringLiteral("p.ready = ? and p.Transport > 0")},
        {"Expenses", "Отстъпки в поръчки", discount, QStringLiteral("p.payDate"),
         QStringLiteral("p.payed = ? and p.TypeWarr = 0 and ") + discount + QStringLiteral(" > 0.004")},
        {"Prihodi", "Корекции в поръчки", QStringLiteral("-") + discount, QStringLiteral("p.payDate"),
         QStringLiteral("p.payed = ? and p.TypeWarr = 0 and ") + discount + QStringLiteral(" < -0.004")},
    };
    for (const Posting &m : postings) {
        const QString table = QString::fromLatin1(m.table);
        const QString kindTable =
            table == QLatin1String("Prihodi") ? QStringLiteral("TypePr") : QStringLiteral("TypeExpenses");
        const QString rows =
            QStringLiteral("(select count(*) from %1 r where r.notes = %2 and r.data = %3 and "
                           "abs(r.suma - (%4)) < 0.005 and r.typeID = (select id from %5 where type = ?))")
                .arg(table, notes, m.date, m.amount, kindTable);
        // A discount reads the outside service's success flag in the amount and in the condition.
        const bool discounted = m.amount != QLatin1String("p.Transport");
        const QVariantList params = discounted ? QVariantList{yes, QString::fromUtf8(m.type), yes, yes}
                                               : QVariantList{QString::fromUtf8(m.type), yes};
        none(QStringLiteral("select count(*) from porychka p where %1 <> 1 and %2").arg(rows, m.condition),
             params);
        EXPECT_EQ(count(QStringLiteral(
                            "select count(*) from %1 r where r.typeID = (select id from %2 where type = ?)")
                            .arg(table, kindTable),
                        {QString::fromUtf8(m.type)}),
                  count(QStringLiteral("select count(*) from porychka p where %1").arg(m.condition),
                        discounted ? QVariantList{yes, yes} : QVariantList{yes}))
            << m.type;
    }

    // Visits of finished orders were made; open protocols are those of unpaid orders.
    none(QStringLiteral(
             "select count(*) from homevisit h join porychka p on h.field1 = %1 where h.visited <> p.ready")
             .arg(number));

    // Stock: deliveries raised it, issues lowered it, take-backs raised it again, and
    // it is never below 0; every line on an order is what its movements say. The
    // suppliers kept their prices, so an article's cost is what it was at every step.
    none(QStringLiteral("select count(*) from parts where amnt < 0"));
    // Besides, technicians hold some pieces and some went back to their suppliers: no
    // article has more than its movements leave, and what is missing is worth the returns.
    const QString left = QStringLiteral(
        "(coalesce((select sum(d.amnt) from sprDost d where d.partID = t.id), 0) + coalesce((select "
        "sum(m.amnt) from Part_Moves m where m.idPart = t.id), 0) - coalesce((select sum(h.amnt) from "
        "PartsInClerks h where h.idPart = t.id), 0) - coalesce((select sum(s.amnt) from sprSales s where "
        "s.idPart = t.id), 0))");
    none(QStringLiteral("select count(*) from parts t where t.amnt > %1").arg(left));
    EXPECT_GT(count(QStringLiteral("select sum(amnt) from PartsInClerks")), 0);
    const double missing =
        db().scalar(QStringLiteral("select sum((%1 - t.amnt) * t.inPrice) from parts t").arg(left))
            .toDouble();
    const double returned =
        db().scalar(QStringLiteral("select sum(Suma) from payments where Notes = 'Анулирана доставка'"))
            .toDouble();
    EXPECT_GT(missing, 0.0);
    EXPECT_NEAR(missing, -returned, 0.01);
    // Fiscal memories come and go by serial: one logged row and one serial in stock per piece;
    // one sold over the counter leaves with its serial, which is no longer in stock.
    none(QStringLiteral(
        "select count(*) from sprSales s where s.notes <> '' and (s.amnt <> 1 or exists (select 1 "
        "from PartSN n where n.SN = s.notes))"));
    EXPECT_GT(count(QStringLiteral("select count(*) from sprDost where serial <> ''")), 0);
    none(QStringLiteral("select count(*) from sprDost where serial <> '' and amnt <> 1"));
    none(QStringLiteral(
        "select count(*) from parts t where exists (select 1 from sprDost d where d.partID = t.id "
        "and d.serial <> '') and t.amnt <> (select count(*) from PartSN s where s.idPart = t.id)"));
    EXPECT_GT(count(QStringLiteral("select count(*) from replaceSN")), 0);
    none(QStringLiteral("select count(*) from sprDost d join parts t on t.id = d.partID where abs(d.Price - "
                        "t.inPrice) > 0.005"));
    none(QStringLiteral(
        "select count(*) from PartsInPor l where l.amnt <> -(select sum(m.amnt) from Part_Moves m "
        "where m.idPor = l.idPor and m.idPart = l.idPart)"));
    none(QStringLiteral(
        "select count(*) from Part_Moves m where not exists (select 1 from PartsInPor l where l.idPor "
        "= m.idPor and l.idPart = m.idPart) and (select sum(n.amnt) from Part_Moves n where n.idPor = "
        "m.idPor and n.idPart = m.idPart) <> 0"));
    EXPECT_GT(count(QStringLiteral("select count(*) from Part_Moves where amnt > 0")), 0);
    EXPECT_GT(
        count(QStringLiteral("select count(*) from PartsInPor l join porychka p on p.idPor = l.idPor where "
                             "p.ready = ?"),
              {no}),
        0);
    // Tools: the shop's own and the technicians', held by clerks who exist, one scrapped.
    EXPECT_GT(count(QStringLiteral("select count(*) from Instruments where idClerk > 0")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Instruments where OnStock = 1")), 1);
    none(QStringLiteral(
        "select count(*) from Instruments i where i.idClerk <> 0 and not exists (select 1 from "
        "clerks c where c.id = i.idClerk)"));
}

// A surname or a piece of a phone finds some orders, not most of them.
TEST_P(DemoDatabaseTest, SearchesFindARealisticShareOfOrders)
{
    const DemoOptions o = smallShop();
    ASSERT_TRUE(fillDemoDatabase(db(), o));
    auto share = [&](const QString &column, const QString &text) {
        const data::SqlCondition c = db().containsCondition(QStringLiteral("porychka"), column, text);
        return db().scalar(QStringLiteral("select count(*) from porychka where ") + c.sql, c.params)
                   .toDouble() /
               o.orders;
    };
    for (const auto &[column, text] :
         {std::pair{"clientNames", "петров"}, std::pair{"clientNames", "Колева"},
          std::pair{"clientPhones", "0888 1"}, std::pair{"Model", "galaxy a5"}}) {
        const double s = share(QString::fromLatin1(column), QString::fromUtf8(text));
        EXPECT_GT(s, 0.0) << text;
        EXPECT_LT(s, 0.08) << text;
    }
    // A whole IMEI is one device.
    const QString imei =
        db().scalar(QStringLiteral("select Serial from porychka where Art = 'GSM' order by idPor"))
            .toString();
    EXPECT_EQ(imei.size(), 15);
    EXPECT_LE(share(QStringLiteral("Serial"), imei) * o.orders, 2.0);

    // The work-operations catalogue finds every operation under its group.
    test::FakePrompt prompt;
    Session browsing;
    browsing.db = &db();
    browsing.prompt = &prompt;
    orders::WorkOperations catalogue(browsing);
    int found = 0;
    for (const orders::OpGroup &g : catalogue.groups()) {
        const int under = int(catalogue.operationsUnder(catalogue.pathOf(g.id)).size());
        EXPECT_GT(under, 0) << g.name.toStdString();
        found += under;
    }
    EXPECT_EQ(found, int(catalogue.allOperations().size()));
}

TEST_P(DemoDatabaseTest, StoppedFillLeavesNothing)
{
    EXPECT_FALSE(fillDemoDatabase(db(), smallShop(), [](int done, int) { return done < 2000; }));
    EXPECT_EQ(count(QStringLiteral("select count(*) from porychka")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from clerks")), 1);
}

MORLENTA_ON_BOTH_ENGINES(DemoDatabaseTest);

namespace {

QByteArray digest(const QString &path)
{
    auto db = data::Database::openSqlite(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char *table :
         {"porychka",  "PartsInPor",    "Jobs_In_Por", "homevisit",  "externals", "protokol_ka",
          "firms",     "kasa",          "pech",        "paymClerks", "payments",  "otchet_warranties",
          "payClient", "payNoFact",     "Prihodi",     "Expenses",   "sprDost",   "Part_Moves",
          "parts",     "PartsInClerks", "PartSN",      "replaceSN",  "FactData",  "FactOpis"}) {
        QSqlQuery q =
            db->exec(QStringLiteral("select * from %1 order by 1, 2").arg(QString::fromLatin1(table)));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                h.addData(q.value(i).toString().toUtf8() + '|');
    }
    return h.result();
}

} // namespace

TEST(DemoDatabaseFile, SameOptionsMakeTheSameShopAndAStopLeavesNoFile)
{
    QTemporaryDir dir;
    DemoOptions o = smallShop();
    o.orders = 800;
    const QString a = dir.filePath(QStringLiteral("a.sv"));
    const QString b = dir.filePath(QStringLiteral("b.sv"));
    ASSERT_TRUE(createDemoDatabase(a, o));
    ASSERT_TRUE(createDemoDatabase(b, o));
    EXPECT_EQ(digest(a), digest(b));
    o.seed = 8;
    const QString c = dir.filePath(QStringLiteral("c.sv"));
    ASSERT_TRUE(createDemoDatabase(c, o));
    EXPECT_NE(digest(a), digest(c));

    const QString stopped = dir.filePath(QStringLiteral("stopped.sv"));
    EXPECT_FALSE(createDemoDatabase(stopped, o, [](int, int) { return false; }));
    EXPECT_FALSE(QFile::exists(stopped));
}

TEST(DemoRequest, CommandLine)
{
    struct Case {
        QStringList args;
        bool wanted;
        int orders;
        bool error;
    };
    const QString p = QStringLiteral("morlenta");
    const QString d = QStringLiteral("--demo");
    const Case cases[] = {
        {{p}, false, 3000, false},
        {{p, d}, true, 3000, false},
        {{p, d, QStringLiteral("250000")}, true, 250000, false},
        {{p, d, QStringLiteral("--other")}, true, 3000, false},
        {{p, d, QStringLiteral("0")}, true, 3000, true},
        {{p, d, QStringLiteral("1000001")}, true, 3000, true},
        {{p, d, QStringLiteral("много")}, true, 3000, true},
    };
    for (const Case &c : cases) {
        const DemoRequest r = demoRequest(c.args);
        EXPECT_EQ(r.wanted, c.wanted) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.orders, c.orders) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(!r.error.isEmpty(), c.error) << c.args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(demoDatabasePath(QStringLiteral("/home/a/DataBase/Morlenta.sv")),
              QStringLiteral("/home/a/DataBase/Demo.sv"));
    EXPECT_EQ(demoSettingsPath(QStringLiteral("/home/a/DataBase/Morlenta.sv")),
              QStringLiteral("/home/a/DataBase/Demo.ini"));
}
