#include "contracts/subscriptions.h"

#include "data/database.h"
#include "support/session_fixture.h"

using namespace morlenta;
using namespace morlenta::contracts;
using morlenta::test::SessionTest;

namespace {

class SubscriptionsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        firmId = int(db().insert(QStringLiteral("firms"),
                                 {{QStringLiteral("Name"), QStringLiteral("Д'Арт ООД")},
                                  {QStringLiteral("Adres"), QStringLiteral("София, ул. Опълченска 5")}}));
    }
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    int rowsWritten()
    {
        return count(
            QStringLiteral("select (select count(*) from contracts) + (select count(*) from homevisit) + "
                           "(select count(*) from paycontracts)"));
    }
    ContractTerms terms(const QString &number = QStringLiteral("17"))
    {
        ContractTerms t;
        t.number = number;
        t.clientId = firmId;
        t.begin = QDate(2027, 3, 10);
        t.end = QDate(2027, 12, 31);
        t.fee = QStringLiteral("60.00");
        t.devices = QStringLiteral("2 касови апарата\nкомпютър");
        t.schedule.kind = VisitKind::Monthly;
        t.schedule.day1 = 15;
        t.schedule.payDay = 5;
        return t;
    }
    void create(const ContractTerms &t, const QDate &today)
    {
        ASSERT_TRUE(createContract(session, t, today).saved)
            << prompt.texts().join(QLatin1Char('|')).toStdString();
    }
    QList<QDate> dates(const QString &sql, const QVariantList &params)
    {
        QList<QDate> out;
        for (const QVariantList &r : db().rows(sql, params))
            out.append(r[0].typeId() == QMetaType::QString
                           ? QDate::fromString(r[0].toString().left(10), Qt::ISODate)
                           : r[0].toDate());
        return out;
    }
    int firmId = 0;
};

} // namespace

TEST_P(SubscriptionsTest, BadTermsAreRefusedInOrderWithNothingWritten)
{
    create(terms(QStringLiteral("5")), QDate(2027, 3, 1));
    const int before = rowsWritten();
    struct Case {
        const char *number, *fee;
        int client;
        VisitKind kind;
        QDate end;
        QList<QDate> listed;
        TermsField field;
        const char *message;
    };
    const QDate end(2027, 12, 31);
    const Case cases[] = {
        {"", "60", 1, VisitKind::Monthly, end, {}, TermsField::Number, "Въведете номер на договора!"},
        {"5",
         "60",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Number,
         "Toзи номер на договор вече съществува!"},
        {"6",
         "60",
         0,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Client,
         "Изберете клиент от списъка на фирмите-клиенти!"},
        {"6",
         "абв",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Fee,
         "Tаксата трябва да е положително число!"},
        {"6", "0", 1, VisitKind::Monthly, end, {}, TermsField::Fee, "Tаксата трябва да е положително число!"},
        // A third decimal is refused, not rounded away, naming the field.
        {"6",
         "0.001",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Fee,
         "Сумата в полето „Месечна такса“ има повече от два знака след десетичната точка: "
         "въведете я с точност до цент (стотинка)."},
        {"6",
         "60,125",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Fee,
         "Сумата в полето „Месечна такса“ има повече от два знака след десетичната точка: "
         "въведете я с точност до цент (стотинка)."},
        {"6",
         "1e5",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Fee,
         "Tаксата трябва да е положително число!"},
        {"6",
         "inf",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Fee,
         "Tаксата трябва да е положително число!"},
        {"6",
         "-5",
         1,
         VisitKind::Monthly,
         end,
         {},
         TermsField::Fee,
         "Tаксата трябва да е положително число!"},
        {"6",
         "60",
         1,
         VisitKind::List,
         end,
         {},
         TermsField::Dates,
         "Въведете дати за посещения при клиента!"},
        {"6",
         "60",
         1,
         VisitKind::Weekly,
         end,
         {},
         TermsField::Weekdays,
         "Отбележете дни от седмицата за посещения при клиента!"},
        {"6",
         "60",
         1,
         VisitKind::Monthly,
         QDate(2027, 3, 1),
         {},
         TermsField::End,
         "Крайният срок трябва да е поне един месец след началото на договора!"},
        {"6",
         "60",
         1,
         VisitKind::Monthly,
         QDate(2027, 4, 9),
         {},
         TermsField::End,
         "Крайният срок трябва да е поне един месец след началото на договора!"},
        {"6",
         "60",
         1,
         VisitKind::List,
         end,
         {QDate(2028, 1, 3)},
         TermsField::Dates,
         "Въведената дата е след крайния срок на договора!"},
    };
    for (const Case &c : cases) {
        ContractTerms t = terms(QString::fromUtf8(c.number));
        t.fee = QString::fromUtf8(c.fee);
        t.clientId = c.client ? firmId : 0;
        t.schedule.kind = c.kind;
        t.schedule.dates = c.listed;
        t.end = c.end;
        const int shown = int(prompt.records().size());
        const TermsResult r = createContract(session, t, QDate(2027, 3, 1));
        EXPECT_EQ(r.field, c.field) << c.message;
        EXPECT_FALSE(r.saved);
        ASSERT_EQ(prompt.records().size(), shown + 1) << c.message;
        EXPECT_EQ(prompt.records().last().text, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(rowsWritten(), before);
}

TEST_P(SubscriptionsTest, ANewContractHasItsVisitsAndInstalments)
{
    ContractTerms t = terms();
    t.schedule.day2 = 28;
    create(t, QDate(2027, 3, 1));
    const QVariantList c = db().firstRow(QStringLiteral(
        "select DateDog, idClient, OpisUredi, FreqVisit, endDate, Taksa from contracts where DogNo = 17"));
    ASSERT_FALSE(c.isEmpty());
    EXPECT_EQ(c[1].toInt(), firmId);
    EXPECT_EQ(c[2].toString(), t.devices);
    EXPECT_EQ(c[3].toInt(), 1);
    EXPECT_DOUBLE_EQ(c[5].toDouble(), 60.0);

    const QList<QDate> visits =
        dates(QStringLiteral("select DateVisit from homevisit where idContract = 17 order by DateVisit"), {});
    EXPECT_EQ(visits, monthlyVisits(QDate(2027, 3, 10), t.end, 15, 28));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from homevisit where idContract = 17 and ClientName = ? and "
                             "ClientAdres = ? and visited = ?"),
              {QStringLiteral("Д'Арт ООД"), QStringLiteral("София, ул. Опълченска 5"), false}),
        visits.size());
    const QList<QDate> pay =
        dates(QStringLiteral(
                  "select data from paycontracts where DogNo = 17 and payed = ? and suma = 60 order by data"),
              {false});
    ASSERT_EQ(pay.size(), 9);
    EXPECT_EQ(pay.first(), QDate(2027, 4, 5));
    EXPECT_EQ(pay.last(), QDate(2027, 12, 5));
}

TEST_P(SubscriptionsTest, InstalmentsArePaidEarliestFirstThroughTheTillAndShareTheDaysProfit)
{
    create(terms(), QDate(2027, 3, 1));
    const QDateTime now(QDate(2027, 5, 6), QTime(10, 30));
    prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за 05.04.2027"), PromptAnswer::Yes);
    ASSERT_TRUE(payNextInstalment(session, 17, now));
    prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за 05.05.2027"), PromptAnswer::No);
    EXPECT_FALSE(payNextInstalment(session, 17, now));
    prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за 05.05.2027"), PromptAnswer::Yes);
    ASSERT_TRUE(payNextInstalment(session, 17, now));

    EXPECT_EQ(count(QStringLiteral("select count(*) from paycontracts where payed = ?"), {true}), 2);
    const QList<QVariantList> pech = db().rows(QStringLiteral("select Data, Pech, idVal, idNote from pech"));
    ASSERT_EQ(pech.size(), 1);
    EXPECT_DOUBLE_EQ(pech[0][1].toDouble(), 120.0);
    EXPECT_EQ(pech[0][2].toInt(), 1);
    EXPECT_EQ(pech[0][3].toInt(), 6);

    const QList<QVariantList> kasa =
        db().rows(QStringLiteral("select Suma, idVal, Notes from kasa order by id"));
    ASSERT_EQ(kasa.size(), 2);
    EXPECT_DOUBLE_EQ(kasa[0][0].toDouble(), 60.0);
    EXPECT_EQ(kasa[0][2].toString(), QStringLiteral("По абонаментен договор №17, Д'Арт ООД"));
    EXPECT_EQ(
        db().scalar(QStringLiteral("select p.notes from prihodi p join typepr t on t.id = p.typeid where "
                                   "t.type = ? order by p.id"),
                    {QStringLiteral("Абонаменти")})
            .toString(),
        QStringLiteral("По договор №17, Д'Арт ООД за април 2027"));
    EXPECT_EQ(db().scalar(QStringLiteral("select opis from payNoFact where idClient = ? order by id desc"),
                          {firmId})
                  .toString(),
              QStringLiteral("Плащане по договор №17 - за май 2027"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from payNoFact where suma = 60")), 2);

    // Nothing left to pay: no question at all.
    db().execute(QStringLiteral("update paycontracts set payed = ?"), {true});
    EXPECT_FALSE(payNextInstalment(session, 17, now));
}

TEST_P(SubscriptionsTest, AChangedOverShopTakesInstalmentsInEuro)
{
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    create(terms(), QDate(2027, 3, 1));
    prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за 05.04.2027"), PromptAnswer::Yes);
    ASSERT_TRUE(payNextInstalment(session, 17, QDateTime(QDate(2027, 5, 6), QTime(10, 30))));
    EXPECT_EQ(count(QStringLiteral("select idVal from kasa")), 3);
    EXPECT_EQ(count(QStringLiteral("select idVal from pech")), 3);
}

TEST_P(SubscriptionsTest, APaidFutureInstalmentStopsChangeAndCancellation)
{
    create(terms(), QDate(2027, 3, 1));
    const QDate today(2027, 4, 20);
    for (int i = 0; i < 2; ++i) { // April's and May's (the latter after today)
        prompt.expectQuestion(QString(), PromptAnswer::Yes);
        ASSERT_TRUE(payNextInstalment(session, 17, QDateTime(today, QTime(9, 0))));
    }
    const int before = rowsWritten();
    EXPECT_FALSE(changeRefusal(db(), 17, today).isEmpty());
    ContractTerms t = terms();
    t.fee = QStringLiteral("80");
    EXPECT_FALSE(changeContract(session, 17, t, today).saved);
    EXPECT_FALSE(cancelContract(session, 17, today));
    EXPECT_EQ(
        prompt.texts().mid(2), // after the two payments' questions
        (QStringList{
            QStringLiteral(
                "Не можете да променяте условия по договор, \nпо който има направени бъдещи плащания!"),
            QStringLiteral("Не можете да анулирате договор, по който\nима направени бъдещи плащания!")}));
    EXPECT_EQ(rowsWritten(), before);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Taksa from contracts")).toDouble(), 60.0);
}

TEST_P(SubscriptionsTest, AChangeRegeneratesFromTodayAndKeepsWhatHappened)
{
    ContractTerms t = terms();
    t.schedule.day1 = 5; // 5 June 2027 is a Saturday: that visit is on Monday the 7th
    create(t, QDate(2027, 3, 1));
    const QDate today(2027, 6, 3);
    // The visit of 7 June is recorded ahead of time; it stays.
    const qint64 june =
        db().scalar(QStringLiteral("select id from homevisit where DateVisit = ?"), {QDate(2027, 6, 7)})
            .toLongLong();
    ASSERT_TRUE(recordVisit(session, june, 1, QStringLiteral("профилактика"), today));

    std::optional<ContractTerms> loaded = termsForChange(db(), 17, today);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->schedule.kind, VisitKind::Monthly);
    EXPECT_EQ(loaded->schedule.day1, 5) << "the moved visit gives back its own day";
    EXPECT_EQ(loaded->schedule.day2, 0);
    EXPECT_EQ(loaded->schedule.payDay, 5);
    EXPECT_EQ(loaded->fee, QStringLiteral("60.00"));

    loaded->fee = QStringLiteral("75,50");
    loaded->schedule.payDay = 10;
    ASSERT_TRUE(changeContract(session, 17, *loaded, today).saved);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select Taksa from contracts")).toDouble(), 75.5);
    // Visits before today untouched, the recorded one kept, the rest generated anew.
    EXPECT_EQ(dates(QStringLiteral("select DateVisit from homevisit where DateVisit >= ? order by DateVisit"),
                    {today}),
              (QList<QDate>{QDate(2027, 6, 7), QDate(2027, 7, 5), QDate(2027, 8, 5), QDate(2027, 9, 6),
                            QDate(2027, 10, 5), QDate(2027, 11, 5)}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from homevisit where visited = ?"), {true}), 1);
    EXPECT_EQ(
        dates(QStringLiteral("select data from paycontracts where data >= ? and suma = 75.5 order by data"),
              {today})
            .first(),
        QDate(2027, 6, 10));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from paycontracts where data < ? and suma = 60"), {today}), 2);
}

TEST_P(SubscriptionsTest, ACancelledContractEndsTodayAndLeavesTheLists)
{
    create(terms(QStringLiteral("1")), QDate(2027, 3, 1));
    ContractTerms ending = terms(QStringLiteral("2"));
    ending.end = QDate(2027, 5, 20);
    create(ending, QDate(2027, 3, 1));
    const QDate today(2027, 5, 20); // contract 2 ends today: still running
    auto listed = [&](ContractList which) {
        const ListQuery q = contractList(which, today);
        QList<int> numbers;
        for (const QVariantList &r : db().rows(q.sql, q.params))
            numbers.append(r[1].toInt());
        return numbers;
    };
    EXPECT_EQ(listed(ContractList::Running), (QList<int>{1, 2}));

    prompt.expectQuestion(QStringLiteral("Желаете ли да анулирате този договор?"), PromptAnswer::No,
                          PromptAnswer::No);
    EXPECT_FALSE(cancelContract(session, 1, today));
    EXPECT_FALSE(cancelContract(session, 2, today)) << "ends today: nothing to cancel";
    prompt.expectQuestion(QStringLiteral("Желаете ли да анулирате този договор?"), PromptAnswer::Yes,
                          PromptAnswer::No);
    ASSERT_TRUE(cancelContract(session, 1, today));

    EXPECT_EQ(count(QStringLiteral("select count(*) from homevisit where idContract = 1 and DateVisit > ?"),
                    {today}),
              0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from paycontracts where DogNo = 1 and data >= ?"), {today}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from paycontracts where DogNo = 1")), 2); // April and May
    // Cancelled today, it ends today: running until the day is over.
    EXPECT_EQ(listed(ContractList::Running), (QList<int>{1, 2}));
    EXPECT_EQ(listed(ContractList::Cancelled), (QList<int>{1}));
    const ListQuery tomorrow = contractList(ContractList::Running, today.addDays(1));
    EXPECT_TRUE(db().rows(tomorrow.sql, tomorrow.params).isEmpty());
    EXPECT_EQ(listed(ContractList::Ended), (QList<int>{}));
    EXPECT_EQ(listed(ContractList::All), (QList<int>{1, 2}));
    const ListQuery later = contractList(ContractList::Ended, today.addDays(1));
    EXPECT_EQ(db().rows(later.sql, later.params).size(), 1);
}

TEST_P(SubscriptionsTest, AVisitIsRecordedOnceAndAtMostAWeekAhead)
{
    create(terms(), QDate(2027, 3, 1));
    const QDate today(2027, 4, 7); // the next visit is on 15 April
    const qint64 visit =
        db().scalar(QStringLiteral("select id from homevisit where DateVisit = ?"), {QDate(2027, 4, 15)})
            .toLongLong();
    EXPECT_FALSE(recordVisit(session, visit, 1, QString(), today));
    EXPECT_EQ(
        prompt.texts().last(),
        QStringLiteral("Не можете да отчетете посещение, което е за\nтолкова отдалечена дата от днешната!"));
    ASSERT_TRUE(recordVisit(session, visit, 1, QStringLiteral("смяна на ролка"), today.addDays(1)));
    const QVariantList v = db().firstRow(
        QStringLiteral("select visited, Notes, idClerk, field2 from homevisit where id = ?"), {visit});
    EXPECT_TRUE(v[0].toBool());
    EXPECT_EQ(v[1].toString(), QStringLiteral("смяна на ролка"));
    EXPECT_EQ(v[2].toInt(), 1);
    EXPECT_EQ(v[3].toString(), QStringLiteral("08.04.2027"));
    EXPECT_FALSE(recordVisit(session, visit, 1, QString(), today.addDays(2)));
}

MORLENTA_ON_BOTH_ENGINES(SubscriptionsTest);
