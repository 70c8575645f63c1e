/*
 * Checks the field-visit schedule logic. It covers week ranges and crossed range ends, the SQL and
 * caption built for each period choice, which work paper each kind of visit gives, the checks made
 * before recording a visit, and recording and deleting visits. The fixture writes homevisit and
 * porychka rows directly, and loadVisit reads a visit back for workPaper, recordCheck and
 * deleteRefusal. The tests tell a visit's kind by field1 (an order number), idContract (a
 * contract) and field2 with Notes (a maintenance visit of a mounting order).
 */
#include "clima/field_visits.h"

#include "data/database.h"
#include "support/session_fixture.h"

#include <QHash>
#include <QPair>

using namespace morlenta;
using namespace morlenta::clima;
using morlenta::test::SessionTest;

// Each case gives a day and the Monday-to-Sunday ranges expected for both week choices.
TEST(VisitPeriods, WeekChoicesRunMondayToSunday)
{
    struct Case {
        QDate today;
        DateRange thisWeek, nextWeek;
    } const cases[] = {
        // Monday: both choices are the same week.
        {QDate(2026, 12, 14),
         {QDate(2026, 12, 14), QDate(2026, 12, 20)},
         {QDate(2026, 12, 14), QDate(2026, 12, 20)}},
        // Sunday: the week ending today, and the one starting tomorrow.
        {QDate(2026, 12, 13),
         {QDate(2026, 12, 7), QDate(2026, 12, 13)},
         {QDate(2026, 12, 14), QDate(2026, 12, 20)}},
        // Mid-week, across a year's end.
        {QDate(2026, 12, 30),
         {QDate(2026, 12, 28), QDate(2027, 1, 3)},
         {QDate(2027, 1, 4), QDate(2027, 1, 10)}},
    };
    for (const Case &c : cases) {
        // On a Monday both choices are that week. Otherwise next week starts the coming Monday;
        // from Wednesday 30.12.2026 it starts on 04.01.2027.
        const DateRange t = weekRange(VisitPeriod::ThisWeek, c.today);
        const DateRange n = weekRange(VisitPeriod::NextWeek, c.today);
        EXPECT_EQ(t.from, c.thisWeek.from) << c.today.toString().toStdString();
        EXPECT_EQ(t.to, c.thisWeek.to) << c.today.toString().toStdString();
        EXPECT_EQ(n.from, c.nextWeek.from) << c.today.toString().toStdString();
        EXPECT_EQ(n.to, c.nextWeek.to) << c.today.toString().toStdString();
    }
}

// The range is given as {from, to} with from after to.
TEST(VisitPeriods, AnEndCrossingTheOtherPushesItADayPast)
{
    const QDate d5(2027, 3, 5), d10(2027, 3, 10);
    // A start moved past the end pushes the end to one day after it: from 10.03, the end becomes
    // 11.03. The end moved before the start pulls the start to one day before it: 04.03.
    EXPECT_EQ(afterFromChanged({d10, d5}).to, QDate(2027, 3, 11));
    EXPECT_EQ(afterFromChanged({d10, d5}).from, d10);
    EXPECT_EQ(afterToChanged({d10, d5}).from, QDate(2027, 3, 4));
    EXPECT_EQ(afterToChanged({d10, d5}).to, d5);
    // In order, or with an end empty: untouched.
    EXPECT_EQ(afterFromChanged({d5, d10}).to, d10);
    // An empty end is never filled in.
    EXPECT_FALSE(afterFromChanged({d10, QDate()}).to.isValid());
    EXPECT_FALSE(afterToChanged({QDate(), d5}).from.isValid());
}

namespace {

class FieldVisitsTest : public SessionTest {
protected:
    // Inserts a visit for clerk 1 and returns its id.
    qint64 visit(const QDate &day, bool visited, const QVariant &field1, int contract,
                 const QVariant &field2 = {}, const QString &notes = {})
    {
        return db().insert(QStringLiteral("homevisit"),
                           {{QStringLiteral("DateVisit"), day},
                            {QStringLiteral("visited"), visited},
                            {QStringLiteral("field1"), field1},
                            {QStringLiteral("idContract"), contract},
                            {QStringLiteral("field2"), field2},
                            {QStringLiteral("Notes"), notes},
                            {QStringLiteral("ClientName"), QStringLiteral("Д'Арт")},
                            {QStringLiteral("idClerk"), 1}});
    }
    // The phones, article, brand, model and serial are what a maintenance work paper copies from
    // the mounting order.
    void order(qint64 number, bool ready = false)
    {
        db().insert(QStringLiteral("porychka"),
                    {{QStringLiteral("idPor"), number},
                     {QStringLiteral("ready"), ready},
                     {QStringLiteral("payed"), false},
                     {QStringLiteral("clientPhones"), QStringLiteral("0888 123 456")},
                     {QStringLiteral("art"), QStringLiteral("климатик")},
                     {QStringLiteral("marka"), QStringLiteral("Daikin")},
                     {QStringLiteral("model"), QStringLiteral("FTXM35")},
                     {QStringLiteral("serial"), QStringLiteral("K-77")}});
    }
    // The visit ids selected by the query, in the query's own order.
    QList<qint64> selected(const ScheduleQuery &q)
    {
        QList<qint64> ids;
        for (const QVariantList &r : db().rows(q.sql, q.params))
            ids << r[0].toLongLong();
        return ids;
    }
    // The today used by the work-paper and record checks.
    const QDate today{2027, 3, 10};
};

} // namespace

TEST_P(FieldVisitsTest, EachPeriodChoiceSelectsItsVisitsAndSaysSo)
{
    // Five visits. Two are order visits, one open and one made, and two are contract-3 visits, one
    // open and one made. For the made ones field2 holds the report day. The last is an open
    // maintenance visit of order 5.
    const qint64 early = visit(QDate(2027, 3, 1), false, QStringLiteral("5"), 0);
    const qint64 madeEarly =
        visit(QDate(2027, 3, 2), true, QStringLiteral("6"), 0, QStringLiteral("02.03.2027"));
    const qint64 mid = visit(QDate(2027, 3, 10), false, {}, 3);
    const qint64 madeMid = visit(QDate(2027, 3, 12), true, {}, 3, QStringLiteral("12.03.2027"));
    const qint64 late = visit(QDate(2027, 4, 20), false, {}, 0, QStringLiteral("5"),
                              QStringLiteral("Профилактика на климатик"));
    const QString open = QStringLiteral("Неизвършени посещения за период");
    const QString all = QStringLiteral("Всички посещения за период");
    // DueBy uses only day and selects open visits up to and including it. OpenIn selects open
    // visits, and AllIn any visits, between from and to, both ends inclusive and either end
    // optional. The caption adds " от" and " до" only for the ends given; with neither end it
    // drops "за период".
    struct Case {
        VisitPeriod period;
        QString option;
        QDate day, from, to;
        QList<qint64> ids;
        QString caption;
    } const cases[] = {
        {VisitPeriod::DueBy,
         QStringLiteral("Неизвършени до"),
         QDate(2027, 3, 10),
         {},
         {},
         {early, mid},
         QStringLiteral("Неизвършени до 10.03.2027")},
        {VisitPeriod::OpenIn,
         open,
         {},
         QDate(2027, 3, 2),
         QDate(2027, 4, 30),
         {mid, late},
         open + QStringLiteral(" от 02.03.2027 до 30.04.2027")},
        {VisitPeriod::OpenIn,
         open,
         {},
         {},
         QDate(2027, 3, 10),
         {early, mid},
         open + QStringLiteral(" до 10.03.2027")},
        {VisitPeriod::OpenIn, open, {}, {}, {}, {early, mid, late}, QStringLiteral("Неизвършени посещения")},
        {VisitPeriod::AllIn,
         all,
         {},
         QDate(2027, 3, 2),
         QDate(2027, 3, 12),
         {madeEarly, mid, madeMid},
         all + QStringLiteral(" от 02.03.2027 до 12.03.2027")},
        {VisitPeriod::AllIn,
         all,
         {},
         {},
         {},
         {early, madeEarly, mid, madeMid, late},
         QStringLiteral("Всички посещения")},
    };
    for (const Case &c : cases) {
        const auto q = scheduleQuery(c.period, c.option, c.day, c.from, c.to);
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(selected(*q), c.ids) << c.caption.toStdString();
        EXPECT_EQ(q->caption, c.caption);
    }
    // DueBy without a day gives no query at all.
    EXPECT_FALSE(scheduleQuery(VisitPeriod::DueBy, QStringLiteral("до"), {}, {}, {}).has_value());

    // The kind and the report day as the list shows them; an order visit tied
    // to a contract too is an order's.
    const qint64 both = visit(QDate(2027, 3, 3), false, QStringLiteral("9"), 4);
    const auto q = scheduleQuery(VisitPeriod::AllIn, all, {}, {}, {});
    QHash<qint64, QPair<QString, QString>> shown;
    QSqlQuery r = db().exec(q->sql, q->params);
    while (r.next())
        shown[r.value(QStringLiteral("id")).toLongLong()] = {
            r.value(QStringLiteral("Type")).toString(), r.value(QStringLiteral("DateReport")).toString()};
    EXPECT_EQ(shown[both].first, QStringLiteral("Поръчка"));
    // A contract visit shows as a subscription contract. A maintenance visit shows no type at all.
    EXPECT_EQ(shown[mid].first, QStringLiteral("Абонаментен договор"));
    EXPECT_EQ(shown[late].first, QString());
    EXPECT_EQ(shown[madeMid].second, QStringLiteral("12.03.2027"));
    EXPECT_EQ(shown[late].second, QString()) << "field2 of a visit not made is no report day";
}

TEST_P(FieldVisitsTest, TheWorkPaperOfEachKindOfVisit)
{
    order(41);
    auto paper = [&](qint64 id) { return workPaper(db(), *loadVisit(db(), id)); };
    // A visit already made gives no card, only this message.
    EXPECT_EQ(paper(visit(today, true, QStringLiteral("41"), 0)).message,
              QStringLiteral("Не може да издавате работна карта за вече отчетена поръчка!"));
    EXPECT_EQ(
        paper(visit(today, false, {}, 3)).message,
        QStringLiteral("Програмата не предвижда издаване на документ\nза посещение по абонаментни договори"));
    // An open order visit gives that order's work card.
    const WorkPaper card = paper(visit(today, false, QStringLiteral("41"), 0));
    EXPECT_EQ(card.action, WorkPaper::OrderCard);
    EXPECT_EQ(card.order, 41);

    // A maintenance visit gives a maintenance order that carries the device of the mounting order
    // named in field2.
    const WorkPaper m =
        paper(visit(today, false, {}, 0, QStringLiteral("41"), QStringLiteral("Профилактика на климатик")));
    ASSERT_EQ(m.action, WorkPaper::MaintenanceOrder);
    EXPECT_EQ(m.device.order, 41);
    EXPECT_EQ(m.device.phones, QStringLiteral("0888 123 456"));
    EXPECT_EQ(m.device.brand, QStringLiteral("Daikin"));
    EXPECT_EQ(m.device.serial, QStringLiteral("K-77"));

    // field2 names an order that does not exist.
    const qint64 orphan =
        visit(today, false, {}, 0, QStringLiteral("999"), QStringLiteral("Профилактика на климатик"));
    const WorkPaper gone = paper(orphan);
    EXPECT_EQ(gone.action, WorkPaper::MountingGone);
    EXPECT_EQ(gone.message, QStringLiteral("Не е намерена поръчката за монтаж"));
    // After its paper is asked for, the orphan visit can no longer be loaded.
    EXPECT_FALSE(loadVisit(db(), orphan).has_value());
}

TEST_P(FieldVisitsTest, RecordingAVisitChecksItsKindAndItsOrder)
{
    // Order 50 is open, 51 is ready and 52 is out at an external service that has not returned it.
    order(50);
    order(51, true);
    order(52);
    db().insert(QStringLiteral("externals"),
                {{QStringLiteral("idPor"), 52}, {QStringLiteral("back"), false}});
    db().execute(QStringLiteral("update clerks set worker = 1")); // nobody who repairs
    // One visit id, the action expected from recordCheck and its message, empty when nothing is
    // refused.
    struct Case {
        qint64 visit;
        RecordCheck::Action action;
        QString message;
    } const cases[] = {
        {visit(today.addDays(7), false, {}, 3), RecordCheck::Subscription, {}},
        {visit(today.addDays(8), false, {}, 3), RecordCheck::Refused,
         QStringLiteral("Не можете да отчетете посещение, което е за\nтолкова отдалечена дата от днешната!")},
        {visit(today, true, {}, 3), RecordCheck::Refused, QStringLiteral("Тази заявка вече е отчетена")},
        {visit(today, false, {}, 0, QStringLiteral("50")), RecordCheck::Refused,
         QStringLiteral("Не можете да направите отчет на заявка, за която няма пусната поръчка!")},
        {visit(today, false, QStringLiteral("77"), 0), RecordCheck::Refused,
         QStringLiteral("Няма поръчка с номер 77!")},
        {visit(today, false, QStringLiteral("51"), 0), RecordCheck::Refused,
         QStringLiteral("Поръчка  №51 вече е отчетена!")},
        {visit(today, false, QStringLiteral("52"), 0), RecordCheck::Refused,
         QStringLiteral("Поръчка  №52 e изпратена към външен сервиз и не е върната")},
        {visit(today.addDays(30), false, QStringLiteral("50"), 0), RecordCheck::NoTechnicians,
         QStringLiteral("Няма въведени сервизни техници!\nЗа да отчетете поръчка, трябва да сте ги въвели!")},
    };
    for (const Case &c : cases) {
        const RecordCheck r = recordCheck(db(), *loadVisit(db(), c.visit), today);
        EXPECT_EQ(r.action, c.action) << c.message.toStdString();
        EXPECT_EQ(r.message, c.message);
    }
    // Clerk 1 becomes an active repairer, so the last visit now goes on to its order's completion.
    db().execute(QStringLiteral("update clerks set worker = 0, Active = ? where id = 1"), {true});
    const RecordCheck ok = recordCheck(db(), *loadVisit(db(), cases[7].visit), today);
    EXPECT_EQ(ok.action, RecordCheck::Completion);
    EXPECT_EQ(ok.order, 50);
}

TEST_P(FieldVisitsTest, ASubscriptionVisitIsRecordedOnceAndDeletingTouchesOnlyTheRequest)
{
    const qint64 v = visit(today.addDays(7), false, {}, 3);
    // Recording marks the visit made, stores the note and clerk, and writes today as dd.MM.yyyy
    // into field2. The note carries both quote kinds.
    ASSERT_TRUE(recordSubscriptionVisit(session, v, 1, QStringLiteral("Почистени филтри, \"O'Neil\""), today));
    const QVariantList r = db().firstRow(
        QStringLiteral("select visited, Notes, idClerk, field2 from homevisit where id = ?"), {v});
    EXPECT_TRUE(r[0].toBool());
    EXPECT_EQ(r[1].toString(), QStringLiteral("Почистени филтри, \"O'Neil\""));
    EXPECT_EQ(r[2].toInt(), 1);
    EXPECT_EQ(r[3].toString(), QStringLiteral("10.03.2027"));
    // A visit already recorded is not recorded a second time.
    EXPECT_FALSE(recordSubscriptionVisit(session, v, 1, QStringLiteral("втори път"), today));

    EXPECT_EQ(deleteRefusal(*loadVisit(db(), v)),
              QStringLiteral("Не може да анулирате заявка, която вече е отчетена!"));
    // The recorded visit is refused and stays.
    EXPECT_FALSE(deleteVisit(session, v));
    order(60);
    const qint64 w = visit(today, false, QStringLiteral("60"), 0);
    EXPECT_TRUE(deleteRefusal(*loadVisit(db(), w)).isEmpty());
    EXPECT_TRUE(deleteVisit(session, w));
    // Deleting an order visit removes only the homevisit row; its porychka order stays.
    EXPECT_FALSE(loadVisit(db(), w).has_value());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from porychka where idPor = 60")).toInt(), 1);
}

// Instantiates the parameterised cases of FieldVisitsTest.
MORLENTA_ON_BOTH_ENGINES(FieldVisitsTest);
