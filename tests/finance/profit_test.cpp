#include "finance/profit.h"

#include "data/database.h"
#include "finance/rates.h"
#include "finance/tsr_spr_pech.h"
#include "platform/data_grid.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTest>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

class ProfitTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        profit(QDate(2026, 11, 5), 1, 1, 40);
        profit(QDate(2026, 12, 2), 1, 1, 10);
        profit(QDate(2026, 12, 3), 2, 1, 25.5);
        profit(QDate(2026, 12, 3), 0, 2, 10); // dollars
        profit(QDate(2026, 12, 4), 6, 3, 5);  // euros
        db().insert(QStringLiteral("prihodi"), {{QStringLiteral("data"), QDate(2026, 12, 5)},
                                                {QStringLiteral("typeid"), 1},
                                                {QStringLiteral("suma"), 8.0}});
        db().insert(QStringLiteral("expenses"), {{QStringLiteral("data"), QDate(2026, 12, 6)},
                                                 {QStringLiteral("typeid"), 1},
                                                 {QStringLiteral("suma"), 25.4}});
    }
    void profit(const QDate &day, int note, int currency, double amount)
    {
        db().insert(QStringLiteral("pech"), {{QStringLiteral("Data"), day},
                                             {QStringLiteral("idNote"), note},
                                             {QStringLiteral("idVal"), currency},
                                             {QStringLiteral("Pech"), amount}});
    }
    static const SummaryLine &line(const QList<SummaryLine> &lines, int note)
    {
        for (const SummaryLine &l : lines)
            if (l.idNote == note)
                return l;
        static SummaryLine none;
        return none;
    }
};

} // namespace

TEST_P(ProfitTest, TheSummaryAddsUpBySourceAndCurrencyWithIncomeAndExpenses)
{
    QList<SummaryLine> lines = financialSummary(db(), QDate(2026, 12, 1), QDate(2026, 12, 31));
    QList<int> order;
    for (const SummaryLine &l : lines)
        order << l.idNote;
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 6, 8, 9}));
    EXPECT_DOUBLE_EQ(line(lines, 1).bgn, 10); // November's 40 is outside the period
    EXPECT_DOUBLE_EQ(line(lines, 0).usd, 10);
    EXPECT_DOUBLE_EQ(line(lines, 6).eur, 5);
    EXPECT_DOUBLE_EQ(line(lines, 8).bgn, 8);
    EXPECT_DOUBLE_EQ(line(lines, 9).bgn, -25.4); // expenses are negative
    EXPECT_EQ(line(lines, 9).source(), QStringLiteral("Разходи по дейността"));

    // Foreign profits at today's rates; without rates their lines wait, the others do not.
    computeLeva(lines, nullptr);
    EXPECT_FALSE(line(lines, 0).calc);
    EXPECT_DOUBLE_EQ(*line(lines, 2).calc, 25.5);
    const DayRates today{QDate(2026, 12, 12), 1.8, 1.95583};
    computeLeva(lines, &today);
    EXPECT_DOUBLE_EQ(*line(lines, 0).calc, 18.0);
    EXPECT_DOUBLE_EQ(*line(lines, 6).calc, 9.78);
    EXPECT_FALSE(line(lines, 3).calc); // nothing earned: no leva either

    // With no start every row up to the end counts.
    EXPECT_DOUBLE_EQ(line(financialSummary(db(), {}, QDate(2026, 12, 31)), 1).bgn, 50);
}

TEST_P(ProfitTest, TheReportAndTheSummaryFromTheMainWindow)
{
    shell::TsrMain main(session, 3.8);
    int reportRows = -1;
    onDialog<TsrSprPech>([&](TsrSprPech *w) {
        w->period->date1->setDate(QDate(2026, 11, 1));
        w->period->date2->setDate(QDate(2026, 12, 31));
        QTest::mouseClick(w->btnSpr, Qt::LeftButton);
        reportRows = w->grid->rowCount();
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnPechClick")));
    EXPECT_EQ(reportRows, 5);

    double expenses = 0;
    onDialog<TfrmFinSum>([&](TfrmFinSum *w) {
        w->period->date1->setDate(QDate(2026, 12, 1));
        QTest::mouseClick(w->btnCalc, Qt::LeftButton);
        EXPECT_EQ(w->grid->rowCount(), 8);
        expenses = line(w->lines(), 9).bgn;
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem20Click")));
    EXPECT_DOUBLE_EQ(expenses, -25.4);
}

MORLENTA_ON_BOTH_ENGINES(ProfitTest);
