/*
 * Checks the climate-device order logic. It covers how maintenance days are planned from a job
 * day, how the input checks trim text and name the first problem, and how saving writes one
 * porychka order plus homevisit rows. The fixture's mounting() input is saved through a session
 * and then read back with plain SQL. Further cases cover an order number taken by a second
 * session, a maintenance visit taken over into an order only once, and a mounting article added
 * twice. Each TEST_P runs once per engine parameter.
 */
#include "clima/clima_orders.h"
#include "clima/field_visits.h"

#include "data/database.h"
#include "support/every_right.h"
#include "support/session_fixture.h"

using namespace morlenta;
using namespace morlenta::clima;
using morlenta::test::SessionTest;

// Each step counts from the previous planned day, not from the job day. From 31.08.2026 at 6
// months, February's last day gives 28.02.2027, and the next step then lands on 28.08.2027, not
// 31.08. From 31.08.2027 the leap February gives 29.02.2028, so 29 carries on until the next short
// February.
TEST(MaintenanceDays, EachStepCountsFromTheDayBeforeAndShortMonthsTakeTheirLastDay)
{
    // One job day, the interval in months and the first four days expected from it.
    struct Case {
        QDate job;
        int months;
        QList<QDate> days;
    } const cases[] = {
        {QDate(2026, 8, 31),
         6,
         {QDate(2027, 2, 28), QDate(2027, 8, 28), QDate(2028, 2, 28), QDate(2028, 8, 28)}},
        {QDate(2027, 8, 31),
         6,
         {QDate(2028, 2, 29), QDate(2028, 8, 29), QDate(2029, 2, 28), QDate(2029, 8, 28)}},
        {QDate(2026, 11, 30),
         3,
         {QDate(2027, 2, 28), QDate(2027, 5, 28), QDate(2027, 8, 28), QDate(2027, 11, 28)}},
        {QDate(2026, 1, 15),
         12,
         {QDate(2027, 1, 15), QDate(2028, 1, 15), QDate(2029, 1, 15), QDate(2030, 1, 15)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maintenanceDays(c.job, c.months), c.days) << c.job.toString().toStdString();
    // jobDayFrom moves a day before today up to today and keeps a later day as it is.
    const QDate today(2026, 12, 12);
    EXPECT_EQ(jobDayFrom(QDate(2026, 12, 1), today), today);
    EXPECT_EQ(jobDayFrom(QDate(2026, 12, 20), today), QDate(2026, 12, 20));
}

TEST(ClimaChecks, TheFirstMissingInputIsNamedAfterTrimming)
{
    // Every required text is filled. Two of them carry spaces that checkClima is expected to
    // strip.
    ClimaInput full;
    full.clientName = QStringLiteral("  Иван Петров ");
    full.clientAddress = QStringLiteral("Варна");
    full.clientPhones = QStringLiteral("052 600 600");
    full.article = QStringLiteral("климатик");
    full.brand = QStringLiteral("Daikin");
    full.model = QStringLiteral("FTXM35");
    full.serial = QStringLiteral(" K-1 ");
    full.maintenance = {QDate(2027, 6, 1)};
    // A copy is checked because checkClima trims the fields of the input it is given in place;
    // full stays untrimmed for the cases below.
    ClimaInput ok = full;
    EXPECT_FALSE(checkClima(ok).has_value());
    EXPECT_EQ(ok.clientName, QStringLiteral("Иван Петров"));
    EXPECT_EQ(ok.serial, QStringLiteral("K-1"));

    struct Case {
        // A pointer to member, so one loop can blank each required text in turn.
        QString ClimaInput::*field;
        ClimaField named;
        const char *message;
    } const cases[] = {
        {&ClimaInput::clientName, ClimaField::ClientName, "Трябва да въведете имената на клиента!"},
        {&ClimaInput::clientAddress, ClimaField::Address, "Трябва да въведете адреса на клиента!"},
        {&ClimaInput::clientPhones, ClimaField::Phone, "Трябва да въведете телефон на клиента!"},
        {&ClimaInput::article, ClimaField::Article, "Трябва да въведете вида на уреда за монтаж!"},
        {&ClimaInput::brand, ClimaField::Brand, "Трябва да въведете марка!"},
        {&ClimaInput::model, ClimaField::Model, "Трябва да въведете модела!"},
        {&ClimaInput::serial, ClimaField::Serial, "Трябва да въведете серийния номер!"},
    };
    // The cases run in the order the checks are made. A field of spaces trims to empty and must be
    // reported by its own field and message.
    for (const Case &c : cases) {
        ClimaInput in = full;
        in.*c.field = QStringLiteral("   ");
        in.maintenance = {QDate()}; // a later problem must not hide this one
        const auto p = checkClima(in);
        ASSERT_TRUE(p.has_value()) << c.message;
        EXPECT_EQ(p->field, c.named);
        EXPECT_EQ(p->message, QString::fromUtf8(c.message));
    }
    ClimaInput dates = full;
    // Every text is valid, so the invalid second maintenance day is the problem reported.
    dates.maintenance = {QDate(2027, 6, 1), QDate()};
    EXPECT_EQ(checkClima(dates)->message, QStringLiteral("Грешка в датите за профилактика!"));
    dates.kind = ClimaKind::Maintenance; // no maintenance part on a maintenance order
    EXPECT_FALSE(checkClima(dates).has_value());
}

namespace {

class ClimaOrdersTest : public SessionTest {
protected:
    // A mounting order numbered 1 with its job on 31.08.2026. mid(0, 2) keeps the first two of the
    // four planned days, 28.02.2027 and 28.08.2027.
    ClimaInput mounting()
    {
        ClimaInput in;
        in.number = 1;
        in.clientName = QStringLiteral("Д'Арт ООД");
        in.clientAddress = QStringLiteral("София, ул. \"Опълченска\" 5");
        in.clientPhones = QStringLiteral("02 981 11 22");
        in.article = QStringLiteral("климатик");
        in.brand = QStringLiteral("Daikin");
        in.model = QStringLiteral("FTXM35");
        in.serial = QStringLiteral("K-77");
        in.clerkId = 1;
        in.jobDay = QDate(2026, 8, 31);
        in.partOfDay = QStringLiteral("сутрин");
        in.maintenance = maintenanceDays(in.jobDay, 6).mid(0, 2);
        return in;
    }
    // The day before the job day, so jobDayFrom leaves the job day where it is.
    const QDate today{2026, 8, 30};
};

} // namespace

TEST_P(ClimaOrdersTest, AMountingOrderWritesItsOrderAndPlansItsVisits)
{
    // A save that is not refused has an empty refusal and keeps the proposed number when it is
    // free.
    const ClimaSaved saved = saveClima(session, mounting(), today);
    ASSERT_TRUE(saved.refusal.isEmpty());
    EXPECT_EQ(saved.number, 1);
    QSqlQuery o = db().exec(QStringLiteral("select * from porychka where idPor = 1"));
    ASSERT_TRUE(o.next());
    // Reads a named column of the order row as text.
    auto s = [&](const char *c) { return o.value(QLatin1String(c)).toString(); };
    EXPECT_EQ(s("clientNames"), QStringLiteral("Д'Арт ООД"));
    EXPECT_EQ(s("clientAdres"), QStringLiteral("София, ул. \"Опълченска\" 5"));
    EXPECT_EQ(s("codeGet"), QStringLiteral("MON"));
    // TimeVisit joins the job day as dd.MM.yyyy and the part of day with a comma.
    EXPECT_EQ(s("TimeVisit"), QStringLiteral("31.08.2026, сутрин"));
    EXPECT_EQ(o.value(QStringLiteral("porState")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("typeWarr")).toInt(), 0);
    EXPECT_FALSE(o.value(QStringLiteral("ready")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("idClerk")).toInt(), 1);

    // Ordered by id, so the mounting visit written first comes before the maintenance visits.
    const auto visits =
        db().rows(QStringLiteral("select DateVisit, Notes, field1, field2, idClerk, AMPM, visited, "
                                 "idContract from homevisit order by id"));
    // One mounting visit plus the two maintenance days of mounting().
    ASSERT_EQ(visits.size(), 3);
    // A date column may come back as ISO text on one engine and as a date on another; the first
    // ten characters hold the day.
    auto day = [](const QVariant &v) {
        return v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                                : v.toDate();
    };
    EXPECT_EQ(day(visits[0][0]), QDate(2026, 8, 31));
    EXPECT_EQ(visits[0][1].toString(), QStringLiteral("Монтаж на климатик"));
    // The mounting visit points at its order through field1.
    EXPECT_EQ(visits[0][2].toString(), QStringLiteral("1"));
    EXPECT_EQ(visits[0][4].toInt(), 1);
    EXPECT_EQ(visits[0][5].toString(), QStringLiteral("сутрин"));
    for (int i : {1, 2}) {
        EXPECT_EQ(visits[i][1].toString(), QStringLiteral("Профилактика на климатик"));
        // Maintenance visits leave field1 null, carry the order number in field2 and have no
        // contract, which visitKind classes as maintenance.
        EXPECT_TRUE(visits[i][2].isNull());
        EXPECT_EQ(visits[i][3].toString(), QStringLiteral("1"));
        EXPECT_FALSE(visits[i][6].toBool());
        EXPECT_EQ(visits[i][7].toInt(), 0);
        EXPECT_EQ(visitKind(visits[i][2], visits[i][7].toInt()), VisitKind::Maintenance);
    }
    EXPECT_EQ(day(visits[1][0]), QDate(2027, 2, 28));
    EXPECT_EQ(day(visits[2][0]), QDate(2027, 8, 28));
}

TEST_P(ClimaOrdersTest, ANumberTakenOnAnotherComputerBecomesTheNextFree)
{
    ASSERT_EQ(saveClima(session, mounting(), today).number, 1);
    // Both windows proposed 2; the other computer saved first.
    ClimaInput in = mounting();
    in.number = 2;
    // A second session on the same database stands for the other computer.
    auto other = openAnother();
    ASSERT_EQ(saveClima(test::everyRight(*other), in, today).number, 2);
    // Number 2 is taken by then, so this save moves on to 3.
    EXPECT_EQ(saveClima(session, in, today).number, 3);
    // Both maintenance visits follow the renumbered order, since field2 holds '3'.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from homevisit where field2 = '3'")).toInt(), 2);
}

TEST_P(ClimaOrdersTest, AMaintenanceOrderTakesItsVisitOverOnceKeepingTheDevice)
{
    ASSERT_EQ(saveClima(session, mounting(), today).number, 1);
    // The mounting visit has field2 empty, so the lowest id with field2 '1' is the first
    // maintenance visit.
    const qint64 visitId =
        db().scalar(QStringLiteral("select min(id) from homevisit where field2 = '1'")).toLongLong();
    const Visit v = *loadVisit(db(), visitId);
    // The work paper of a maintenance visit brings the device data of its mounting order.
    const WorkPaper paper = workPaper(db(), v);
    ASSERT_EQ(paper.action, WorkPaper::MaintenanceOrder);

    // No maintenance days are set, since checkClima asks for none on a maintenance order.
    ClimaInput in;
    in.kind = ClimaKind::Maintenance;
    in.number = 2;
    in.clientName = v.clientName;
    in.clientAddress = v.clientAddress;
    in.clientPhones = paper.device.phones;
    in.article = paper.device.article;
    in.brand = paper.device.brand;
    in.model = paper.device.model;
    in.serial = paper.device.serial;
    in.clerkId = 1;
    in.jobDay = v.date;
    in.partOfDay = QStringLiteral("следобед");
    // Ties the new order to the visit it takes over, instead of planning a new visit.
    in.visitId = visitId;
    ASSERT_FALSE(checkClima(in).has_value());
    const ClimaSaved saved = saveClima(session, in, today);
    ASSERT_TRUE(saved.refusal.isEmpty());
    QSqlQuery o =
        db().exec(QStringLiteral("select codeGet, clientNames, serial, marka, endDate from porychka where "
                                 "idPor = ?"),
                  {saved.number});
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value(0).toString(), QStringLiteral("PRO"));
    EXPECT_EQ(o.value(1).toString(), QStringLiteral("Д'Арт ООД"));
    EXPECT_EQ(o.value(2).toString(), QStringLiteral("K-77"));
    // The taken visit becomes an order visit pointing at the new order, with the part of day given
    // here.
    const Visit taken = *loadVisit(db(), visitId);
    EXPECT_EQ(taken.kind, VisitKind::Order);
    EXPECT_EQ(taken.field1.toString(), QString::number(saved.number));
    EXPECT_EQ(taken.partOfDay, QStringLiteral("следобед"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from homevisit")).toInt(), 3) << "no new visit";

    // The same visit from a window opened before: refused, nothing written.
    const int orders = db().scalar(QStringLiteral("select count(*) from porychka")).toInt();
    // The same input again names a visit that is already an order's, so it is refused.
    const ClimaSaved again = saveClima(session, in, today);
    EXPECT_FALSE(again.refusal.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from porychka")).toInt(), orders);
}

TEST_P(ClimaOrdersTest, ANewMountingArticleJoinsBothArticleLists)
{
    // Added twice on purpose; the second call must not duplicate it in either list.
    addMountingArticle(session, QStringLiteral("Термопомпа \"въздух-вода\""));
    addMountingArticle(session, QStringLiteral("Термопомпа \"въздух-вода\""));
    EXPECT_EQ(mountingArticles(db()).count(QStringLiteral("Термопомпа \"въздух-вода\"")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from art where Art = ?"),
                          {QStringLiteral("Термопомпа \"въздух-вода\"")})
                  .toInt(),
              1);
}

// Instantiates the parameterised cases of ClimaOrdersTest.
MORLENTA_ON_BOTH_ENGINES(ClimaOrdersTest);
