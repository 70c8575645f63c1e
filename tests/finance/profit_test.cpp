/*
 * Tests the profit figures kept in pech, with income in prihodi and expenses in expenses.
 * financialSummary groups a period's rows into one SummaryLine per source, with leva, dollar and
 * euro amounts in separate columns. computeLeva then fills each line's calc from a day's rates.
 * The report window TsrSprPech lists the profit rows with their total, and TfrmFinSum shows the
 * summary; both are opened here through the main window's commands. The changeover fixture checks
 * that, around the switch to euro, the report total is the sum of rows each converted by itself,
 * and that the summary gives the same cents.
 */
#include "finance/profit.h"

#include "data/database.h"
#include "finance/rates.h"
#include "finance/tsr_spr_pech.h"
#include "platform/data_grid.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"
#include "support/shown_column.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;
using morlenta::test::shownColumn;

namespace {

class ProfitTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        // Each profit row is (day, source note, currency id, amount), with 2 for dollars and 3 for
        // euros as the comments say. The November row lies outside the December period used by the
        // summary test.
        profit(QDate(2026, 11, 5), 1, 1, 40);
        profit(QDate(2026, 12, 2), 1, 1, 10);
        profit(QDate(2026, 12, 3), 2, 1, 25.5);
        profit(QDate(2026, 12, 3), 0, 2, 10); // dollars
        profit(QDate(2026, 12, 4), 6, 3, 5);  // euros
        // Income and expenses go to their own tables, and the summary shows them as notes 8 and 9,
        // with the expenses negative.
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
    // Finds the line of a source. A missing source yields one shared default SummaryLine, so the
    // expectations fail on its values instead of the lookup crashing.
    static const SummaryLine &line(const QList<SummaryLine> &lines, int note)
    {
        for (const SummaryLine &l : lines)
            if (l.idNote == note)
                return l;
        static SummaryLine none;
        return none;
    }
};

// A shop that changed over on 01.01.2026 with small leva profits before it:
// each 0.01 лв. is 0.01 EUR by itself, but five of them are 0.05 лв. = 0.03 EUR.
class ProfitAcrossTheChangeover : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        // The changeover is on d, 01.01.2026. The small leva rows before it give different cents
        // when converted row by row than when converted as a sum.
        db().insert(QStringLiteral("changeover"),
                    {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), d}, {QStringLiteral("Kind"), 1}});
        for (int day = 10; day <= 14; ++day)
            profit(QDate(2025, 12, day), 1, CurLeva, 0.01);
        profit(QDate(2025, 12, 15), 2, CurLeva, 100.00); // 51.13 EUR
        profit(QDate(2025, 12, 16), 0, CurLeva, 0.03);   // 0.02 EUR; 0.06 лв. together is 0.03
        profit(QDate(2025, 12, 17), 0, CurLeva, 0.03);
        profit(QDate(2025, 12, 18), 6, CurLeva, -0.01); // a returned contract
        profit(QDate(2025, 12, 19), 3, CurLeva, 0.285); // kept with its third decimal: 0.29 as shown
        profit(d, 1, CurLeva, 0.01);                    // the changeover day still holds leva rows
        profit(QDate(2026, 1, 2), 1, CurEur, 10.00);
        profit(QDate(2026, 1, 3), 2, CurEur, 0.01);
        profit(QDate(2026, 1, 4), 4, CurEur, 2.50);
    }
    void profit(const QDate &day, int note, int currency, double amount)
    {
        db().insert(QStringLiteral("pech"), {{QStringLiteral("Data"), day},
                                             {QStringLiteral("idNote"), note},
                                             {QStringLiteral("idVal"), currency},
                                             {QStringLiteral("Pech"), amount}});
    }
    // The amount of a text such as "Общо: 51.21 EUR" with its currency's label.
    static Money totalOf(const QString &text, const QString &label)
    {
        // Strips the "Общо: " prefix and the space plus label, then parses what lies between. Both
        // checks are non-fatal, so a malformed text gives a failed expectation and the parse still
        // runs.
        const QString prefix = QStringLiteral("Общо: "), suffix = QLatin1Char(' ') + label;
        EXPECT_TRUE(text.startsWith(prefix) && text.endsWith(suffix)) << text.toStdString();
        const MoneyInput in =
            parseMoney(text.mid(prefix.size(), text.size() - prefix.size() - suffix.size()));
        EXPECT_TRUE(in.ok()) << text.toStdString();
        return in.value;
    }
    // d is the changeover day, and today is the day both windows are built with.
    const QDate d{2026, 1, 1};
    const QDate today{2026, 1, 31};
};

} // namespace

TEST_P(ProfitTest, TheSummaryAddsUpBySourceAndCurrencyWithIncomeAndExpenses)
{
    QList<SummaryLine> lines = financialSummary(db(), QDate(2026, 12, 1), QDate(2026, 12, 31));
    QList<int> order;
    for (const SummaryLine &l : lines)
        order << l.idNote;
    // Sources 3 and 4 have no December rows yet still get lines, and income and expenses come last
    // as 8 and 9.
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
    // With USD at 1.8 and EUR at 1.95583, 10 USD * 1.8 = 18.00 лв. and 5 EUR * 1.95583 = 9.77915,
    // shown as 9.78.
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
    // Each handler is registered before its command opens the window. It reads the results inside,
    // before closing the window, and the values are checked after run returns.
    onDialog<TsrSprPech>([&](TsrSprPech *w) {
        w->period->date1->setDate(QDate(2026, 11, 1));
        w->period->date2->setDate(QDate(2026, 12, 31));
        QTest::mouseClick(w->btnSpr, Qt::LeftButton);
        reportRows = w->grid->rowCount();
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnPechClick")));
    // Five pech rows fall between 01.11 and 31.12: one in November and four in December. Income
    // and expenses are not among the report's rows.
    EXPECT_EQ(reportRows, 5);

    double expenses = 0;
    onDialog<TfrmFinSum>([&](TfrmFinSum *w) {
        w->period->date1->setDate(QDate(2026, 12, 1));
        QTest::mouseClick(w->btnCalc, Qt::LeftButton);
        // Eight lines, as in the summary test: sources 0 to 4 and 6, plus income and expenses.
        EXPECT_EQ(w->grid->rowCount(), 8);
        expenses = line(w->lines(), 9).bgn;
        w->close();
    });
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem20Click")));
    EXPECT_DOUBLE_EQ(expenses, -25.4);
}

TEST_P(ProfitAcrossTheChangeover, TheReportAndTheSummaryOfAPeriodAgreeToTheCent)
{
    struct Case {
        const char *name;
        QDate from, to;
        Currency currency;
        bool sumsDiffer; // converting a source's leva sum would give other cents
    };
    const Case cases[] = {
        {"before", {2025, 12, 1}, {2025, 12, 31}, CurLeva, false},
        {"across", {2025, 12, 1}, {2026, 1, 5}, CurEur, true},
        {"from the changeover day", {2026, 1, 1}, {2026, 1, 31}, CurEur, false},
        {"after", {2026, 1, 2}, {2026, 1, 31}, CurEur, false},
    };
    // Both windows stay open across all cases, and each case sets a new period and recomputes.
    TsrSprPech report(session, today);
    report.show();
    TfrmFinSum summary(session, today);
    summary.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report.period->date2->setDate(c.to);
        report.period->date1->setDate(c.from);
        click(report.btnSpr);
        // The total reads "Общо: <amount> <label>" in the period's currency: leva before the
        // changeover, EUR once the period reaches it.
        ASSERT_TRUE(report.lblTotal->isVisible());
        const Money reported = totalOf(report.lblTotal->text(), currencyLabel(c.currency));

        // The rows as printed, each converted by itself when the total is in the other currency.
        const QStringList amounts = shownColumn(*report.grid, QStringLiteral("Печалба"));
        const QStringList currencies = shownColumn(*report.grid, QStringLiteral("Валута"));
        ASSERT_EQ(amounts.size(), currencies.size());
        Money rows, leva, euro;
        // Rebuilds the total from the grid as shown, converting each leva row by itself when the
        // total is in EUR. At the same time, leva and euro collect the unconverted sums per
        // currency.
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            const MoneyInput row = parseMoney(amounts[i]);
            ASSERT_TRUE(row.ok()) << amounts[i].toStdString();
            const bool isLeva = currencies[i] == currencyLabel(CurLeva);
            (isLeva ? leva : euro) += row.value;
            rows += isLeva && c.currency == CurEur ? row.value.levaToEuro() : row.value;
        }
        EXPECT_EQ(reported, rows) << report.lblTotal->text().toStdString();
        // The fixture tells the two ways apart where it must.
        const Money ofSums = c.currency == CurEur ? leva.levaToEuro() + euro : leva;
        EXPECT_EQ(ofSums != rows, c.sumsDiffer) << ofSums.text().toStdString();

        summary.period->date2->setDate(c.to);
        summary.period->date1->setDate(c.from);
        click(summary.btnCalc);
        ASSERT_EQ(summary.totalCurrency(), c.currency);
        Money profitLines, levaColumn, euroColumn;
        // The summary's calc column must add up to the report total to the cent, and its bgn and
        // eur columns to the shown leva and euro rows.
        for (const SummaryLine &l : summary.lines()) {
            if (l.idNote == 8 || l.idNote == 9)
                continue; // income and expenses are not in the profit report
            profitLines += Money::fromAmount(l.calc.value_or(0));
            levaColumn += Money::fromAmount(l.bgn);
            euroColumn += Money::fromAmount(l.eur);
        }
        EXPECT_EQ(profitLines, reported) << profitLines.text().toStdString();
        EXPECT_EQ(levaColumn, leva);
        EXPECT_EQ(euroColumn, euro);
        // The conversion note appears only for a euro total that includes leva amounts, as in the
        // across and changeover-day cases.
        EXPECT_EQ(summary.lblNote->isVisible(), c.currency == CurEur && !leva.isZero());
    }
}

// The TEST_P cases of each fixture run only through an instantiation of that fixture, so each
// needs its own.
MORLENTA_ON_BOTH_ENGINES(ProfitTest);
MORLENTA_ON_BOTH_ENGINES(ProfitAcrossTheChangeover);
