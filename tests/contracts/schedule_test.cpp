#include "contracts/subscriptions.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QList>

using namespace morlenta::contracts;

namespace {

// The rules once more, the plain way: walk every day from the start and keep
// those that qualify.
int dayIn(const QDate &d, int day)
{
    return std::min(day, d.daysInMonth());
}

QList<QDate> refWeekly(const QDate &s, const QDate &end, const QList<int> &weekdays)
{
    QList<QDate> out;
    for (QDate d = s.addDays(7); d < end; d = d.addDays(1))
        if (weekdays.contains(d.dayOfWeek()))
            out.append(d);
    return out;
}

QList<QDate> refMonthly(const QDate &s, const QDate &end, int day1, int day2)
{
    QList<QDate> out;
    for (QDate d = s; d < end; d = d.addDays(1)) {
        for (int day : {day1, day2}) {
            if (day == 0 || d.day() != dayIn(d, day) || !(d.addMonths(1) < end))
                continue;
            QDate v = d;
            while (v.dayOfWeek() > 5)
                v = v.addDays(1);
            if (!out.contains(v))
                out.append(v);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<QDate> refInstalments(const QDate &s, const QDate &end, int payDay)
{
    QList<QDate> out;
    for (QDate d = s; d < end; d = d.addDays(1))
        if (d.day() == dayIn(d, payDay))
            out.append(d);
    return out;
}

} // namespace

TEST(ContractSchedule, EveryStartDayOfTwoYearsAgreesWithTheRulesWalkedDayByDay)
{
    struct Monthly {
        int day1, day2;
    };
    const Monthly monthly[] = {{1, 0}, {6, 20}, {15, 0}, {29, 0}, {28, 31}, {30, 0}, {31, 0}};
    const QList<int> weekly[] = {{1}, {5}, {1, 3, 5}, {2, 4}};
    const int payDays[] = {1, 5, 29, 30, 31};
    for (QDate s(2027, 1, 1); s <= QDate(2028, 12, 31); s = s.addDays(1)) {
        const QDate ends[] = {oneMonthLater(s), s.addDays(100), QDate(s.year(), 12, 31), s.addMonths(14).addDays(3)};
        for (const QDate &end : ends) {
            if (end < oneMonthLater(s))
                continue;
            for (const QList<int> &w : weekly)
                ASSERT_EQ(weeklyVisits(s, end, w), refWeekly(s, end, w)) << s.toString().toStdString();
            for (const Monthly &m : monthly)
                ASSERT_EQ(monthlyVisits(s, end, m.day1, m.day2), refMonthly(s, end, m.day1, m.day2))
                    << s.toString(Qt::ISODate).toStdString() << " " << end.toString(Qt::ISODate).toStdString()
                    << " " << m.day1 << "/" << m.day2;
            for (int p : payDays)
                ASSERT_EQ(instalmentDates(s, end, p), refInstalments(s, end, p))
                    << s.toString(Qt::ISODate).toStdString() << " day " << p;
        }
    }
}

TEST(ContractSchedule, TheShopsOwnExamples)
{
    // A weekly contract started on a Monday, Monday ticked: one and two weeks later.
    const QDate monday(2027, 3, 1);
    ASSERT_EQ(monday.dayOfWeek(), 1);
    const QList<QDate> weeks = weeklyVisits(monday, QDate(2027, 3, 20), {1});
    EXPECT_EQ(weeks, (QList<QDate>{QDate(2027, 3, 8), QDate(2027, 3, 15)}));

    // Day 5: 5 June 2027 is a Saturday and moves to Monday 7 June; July keeps the 5th.
    ASSERT_EQ(QDate(2027, 6, 5).dayOfWeek(), 6);
    const QList<QDate> months = monthlyVisits(QDate(2027, 6, 1), QDate(2027, 9, 1), 5, 0);
    EXPECT_EQ(months, (QList<QDate>{QDate(2027, 6, 7), QDate(2027, 7, 5)}));

    // 10 March to 31 December with instalment day 5: 5 April to 5 December.
    const QList<QDate> pay = instalmentDates(QDate(2027, 3, 10), QDate(2027, 12, 31), 5);
    ASSERT_EQ(pay.size(), 9);
    EXPECT_EQ(pay.first(), QDate(2027, 4, 5));
    EXPECT_EQ(pay.last(), QDate(2027, 12, 5));

    // Day 31 in a 30-day month is its last day; 29 February exists only in a leap year.
    EXPECT_EQ(monthlyVisits(QDate(2027, 4, 1), QDate(2027, 6, 1), 31, 0), (QList<QDate>{QDate(2027, 4, 30)}));
    EXPECT_EQ(instalmentDates(QDate(2027, 2, 1), QDate(2027, 3, 2), 29), (QList<QDate>{QDate(2027, 2, 28)}));
    EXPECT_EQ(instalmentDates(QDate(2028, 2, 1), QDate(2028, 3, 2), 29), (QList<QDate>{QDate(2028, 2, 29)}));
    EXPECT_EQ(oneMonthLater(QDate(2028, 1, 31)), QDate(2028, 2, 29));
    EXPECT_EQ(oneMonthLater(QDate(2028, 2, 29)), QDate(2028, 3, 29));
    EXPECT_EQ(earliestEnd(QDate(2027, 1, 31), QDate(2027, 1, 10)), QDate(2027, 2, 28));
    // A start in the past: a month after today.
    EXPECT_EQ(earliestEnd(QDate(2027, 1, 1), QDate(2027, 3, 10)), QDate(2027, 4, 10));
    EXPECT_EQ(secondDay(10, 11), 0);
    EXPECT_EQ(secondDay(10, 12), 12);
    EXPECT_EQ(periodText(QDate(2027, 4, 5)), QStringLiteral("април 2027"));
}
