// A shop that changed over to the euro: what it posts, the rates it asks for,
// and the totals of its money reports across the changeover day.

#include "common/money.h"
#include "data/database.h"
#include "finance/bookings.h"
#include "finance/cash_ledger.h"
#include "finance/finance_fixture.h"
#include "finance/own_currency.h"
#include "finance/party_account.h"
#include "finance/profit.h"
#include "finance/rates.h"
#include "finance/tsr_currency.h"
#include "finance/tsr_kasa.h"
#include "finance/tsr_spr_pech.h"
#include "platform/data_grid.h"
#include "platform/pdf_text.h"
#include "support/modal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using namespace morlenta;
using namespace morlenta::finance;
using morlenta::test::click;
using morlenta::test::FinanceTest;
using morlenta::test::onDialog;
using morlenta::test::typeInto;

namespace {

// The note the money reports show when leva amounts are turned into euro.
const QString kNote = QStringLiteral("Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583");

// A file kept in leva through 2025 that changed over on 01.01.2026.
class ChangedOverShop : public FinanceTest {
protected:
    // Every test starts with the changeover row in place. If the base setup skipped the test,
    // nothing is inserted.
    void SetUp() override
    {
        FinanceTest::SetUp();
        if (IsSkipped())
            return;
        db().insert(QStringLiteral("changeover"),
                    {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), d}, {QStringLiteral("Kind"), 1}});
    }
    // The first column of each row as ints, used to compare stored currency ids.
    QList<int> column(const QString &sql)
    {
        QList<int> out;
        for (const QVariantList &r : db().rows(sql))
            out << r[0].toInt();
        return out;
    }
    // Writes a pech row directly, without the booking code, for the report totals.
    void profit(const QDate &day, int note, int currency, double amount)
    {
        db().insert(QStringLiteral("pech"), {{QStringLiteral("Data"), day},
                                             {QStringLiteral("idNote"), note},
                                             {QStringLiteral("idVal"), currency},
                                             {QStringLiteral("Pech"), amount}});
    }
    // Writes a row into expenses or prihodi with category 1, for the money summary.
    void booked(const char *table, const QDate &day, double amount)
    {
        db().insert(
            QLatin1String(table),
            {{QStringLiteral("data"), day}, {QStringLiteral("typeid"), 1}, {QStringLiteral("suma"), amount}});
    }
    // d is the changeover day, and now falls after it, so postings made at now are in euro.
    const QDate d{2026, 1, 1};
    const QDateTime now{QDate(2026, 3, 10), QTime(10, 0)};
};

} // namespace

TEST_P(ChangedOverShop, EveryPostingByHandIsInEuroAndTheLevaBooksStayClosed)
{
    qint64 rent = 0, service = 0;
    ASSERT_EQ(saveCategory(session, BookingKind::Expense, rent, QStringLiteral("Наем")), CategorySave::Saved);
    ASSERT_EQ(saveCategory(session, BookingKind::Income, service, QStringLiteral("Услуги")),
              CategorySave::Saved);
    const qint64 firm =
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Елко ООД")}});
    const qint64 supplier =
        db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Доставки АД")}});
    // The confirmation is answered Yes before each payment, including those that end up refused.
    const auto pay = [&](Party party, qint64 holder, const QDateTime &when) {
        prompt.expectQuestion(QStringLiteral("Моля потвърдете транзакцията!"), PromptAnswer::Yes);
        PartyAccount account(session, party);
        return account.book(
                   {holder, {}},
                   {QStringLiteral("100"), AccountDirection::Lower, CurOwn, QStringLiteral("Фактура 1")},
                   when) == PartyAccount::Result::Booked;
    };
    // Four ways of posting by hand, each called once before the changeover and once at now.
    const std::pair<const char *, std::function<bool(const QDateTime &)>> postings[] = {
        {"expense",
         [&](const QDateTime &w) {
             return book(session, BookingKind::Expense, rent, QStringLiteral("12.50"), {}, w) ==
                    BookingResult::Saved;
         }},
        {"income",
         [&](const QDateTime &w) {
             return book(session, BookingKind::Income, service, QStringLiteral("30"), {}, w) ==
                    BookingResult::Saved;
         }},
        {"client payment", [&](const QDateTime &w) { return pay(Party::Client, firm, w); }},
        {"supplier payment", [&](const QDateTime &w) { return pay(Party::Supplier, supplier, w); }},
    };
    // Dated before the changeover: refused, nothing written.
    for (const auto &[name, post] : postings)
        EXPECT_THROW(post(QDateTime(QDate(2025, 12, 30), QTime(9, 0))), data::DbError) << name;
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
    // The refused attempts leave neither a till row nor a payment row.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payClient")).toInt(), 0);
    for (const auto &[name, post] : postings)
        EXPECT_TRUE(post(now)) << name;
    // All four till rows and both payment rows are stored in currency 3.
    EXPECT_EQ(column(QStringLiteral("select idVal from kasa order by id")), (QList<int>{3, 3, 3, 3}));
    EXPECT_EQ(column(QStringLiteral("select idVal from payClient")), (QList<int>{3}));
    EXPECT_EQ(column(QStringLiteral("select idVal from payments")), (QList<int>{3}));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from expenses")).toInt(), 1);
}

TEST_P(ChangedOverShop, TheTillOffersEuroAndDollarsAndShowsALevaRemainderApart)
{
    setMultiCurrency(true);
    // Leva left over from before the changeover stays in the till.
    postCash(db(), 1, {Money::fromAmount(10), CurLeva, QStringLiteral("Остатък")},
             QDateTime(QDate(2025, 12, 20), QTime(9, 0)));
    TsrKasa w(session);
    w.show();
    click(w.btnTransact);
    QStringList offered;
    for (int i = 0; i < w.eVal->count(); ++i)
        offered << w.eVal->itemText(i);
    // A new entry is offered only EUR and USD, and leva is no longer offered.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("EUR"), QStringLiteral("USD")}));
    typeInto(w.editSum, QStringLiteral("25"));
    typeInto(w.EditNote, QStringLiteral("Внасяне"));
    w.PayType->setCurrentIndex(1); // money in
    prompt.expectQuestion(QStringLiteral("Желате ли да запишете"), PromptAnswer::Yes);
    click(w.btnRec);
    // The old row keeps currency 1 and the new entry gets 3.
    EXPECT_EQ(column(QStringLiteral("select idVal from kasa order by id")), (QList<int>{1, 3}));
    // The EUR balance shows only the new 25, while the leva 10 keeps its own field.
    EXPECT_EQ(w.eEUR->text(), QStringLiteral("25.00"));
    EXPECT_TRUE(w.eBGN->isVisible()); // the remainder still shows
    EXPECT_EQ(w.eBGN->text(), QStringLiteral("10.00"));

    // A period reaching back before the changeover totals in euro.
    w.Picker2->setDate(QDate(2025, 12, 1));
    click(w.btnSpr);
    // The 10 leva become 10 / 1.95583 = 5.11 EUR, so income totals 25 + 5.11 = 30.11.
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Приход: 30.11 EUR; Разход: 0.00 EUR"));
    EXPECT_EQ(w.lblNote->text(), kNote);
}

TEST_P(ChangedOverShop, TheRatesOfADayAfterTheChangeoverAskForTheDollarInEuro)
{
    setMultiCurrency(true);
    // The last stored rates are from before the changeover and are kept in leva.
    saveRates(db(), {QDate(2025, 12, 30), 1.8, 1.95583});
    const QDate day(2026, 3, 10);
    // enterRates opens the rate window, and the onDialog script fills it in as a clerk would.
    session.enterRates = [&](const QDate &when) { return TsrCurrency::enter(db(), prompt, when, nullptr); };
    QStringList captions;
    bool eurAsked = true;
    QString proposed;
    onDialog<TsrCurrency>([&](TsrCurrency *w) {
        for (const QLabel *l : w->findChildren<QLabel *>())
            captions << l->text();
        // After the changeover EUR is the own currency, so its field is hidden and only the dollar
        // is asked for.
        eurAsked = w->DBEdit2->isVisible();
        proposed = w->DBEdit1->text();
        typeInto(w->DBEdit1, QStringLiteral("0.93"));
        click(w->BitBtn1);
    });
    const RatesAnswer r = ratesOfDay(session, day);
    ASSERT_EQ(r.outcome, RatesAnswer::Entered);
    EXPECT_TRUE(captions.contains(QStringLiteral("1 USD = (EUR)")))
        << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(eurAsked);
    EXPECT_EQ(proposed, QStringLiteral("0.92033")); // the last dollar rate, from leva at the fixed rate
    EXPECT_DOUBLE_EQ(r.rates.usd, 0.93);
    // The own currency is stored at rate 1 for the day.
    EXPECT_DOUBLE_EQ(
        db().scalar(QStringLiteral("select EUR from valcourse where Data = ?"), {day}).toDouble(), 1.0);
    // Conversions are to the own currency of the day; the lev goes at the fixed rate only.
    EXPECT_DOUBLE_EQ(toOwn(10, CurUsd, r.rates), 9.3);
    EXPECT_DOUBLE_EQ(toOwn(1, CurEur, r.rates), 1.0);
    // 100 / 1.95583 = 51.13 EUR.
    EXPECT_DOUBLE_EQ(convertPrice(100, CurLeva, CurEur, r.rates), 51.13);
    // 10 USD are 9.3 EUR, and 9.3 × 1.95583 = 18.19 leva.
    EXPECT_DOUBLE_EQ(convertPrice(10, CurUsd, CurLeva, r.rates), 18.19);
    // A day before the changeover keeps its leva rates.
    EXPECT_EQ(storedRates(db(), QDate(2025, 12, 30))->own, CurLeva);
    EXPECT_DOUBLE_EQ(storedRates(db(), QDate(2025, 12, 30))->rate(CurEur), 1.95583);
}

TEST_P(ChangedOverShop, ReportsReachingTheChangeoverTotalInEuroWithTheNoteAndEarlierOnesStayInLeva)
{
    // Rows fall on both sides of the changeover: profit of 100 leva and 10 EUR, income of 19.56
    // leva and 5 EUR, and an expense of 2 EUR.
    profit(QDate(2025, 12, 20), 1, CurLeva, 100);
    profit(QDate(2026, 1, 5), 1, CurEur, 10);
    booked("prihodi", QDate(2025, 12, 22), 19.56);
    booked("prihodi", QDate(2026, 1, 10), 5);
    booked("expenses", QDate(2026, 1, 11), 2);
    const QDate today(2026, 1, 31);

    TsrSprPech report(session, today);
    report.show();
    report.period->date1->setDate(QDate(2025, 12, 1));
    click(report.btnSpr);
    // 100 / 1.95583 = 51.13, plus 10 EUR gives 61.13. The note shows and is also written into the
    // PDF.
    EXPECT_EQ(report.lblTotal->text(), QStringLiteral("Общо: 61.13 EUR"));
    EXPECT_TRUE(report.lblNote->isVisible());
    EXPECT_EQ(report.lblNote->text(), kNote);
    const QString pdf = tempPath(QStringLiteral("profit.pdf"));
    ASSERT_TRUE(report.grid->writePdf(pdf));
    EXPECT_TRUE(test::pdfPages(pdf).join(QLatin1Char(' ')).simplified().contains(kNote));
    // Ending the period before the changeover leaves only leva rows, so the total stays in leva
    // and the note hides.
    report.period->date2->setDate(QDate(2025, 12, 31));
    click(report.btnSpr);
    EXPECT_EQ(report.lblTotal->text(), QStringLiteral("Общо: 100.00 лв."));
    EXPECT_FALSE(report.lblNote->isVisible());

    TfrmFinSum summary(session, today);
    summary.show();
    summary.period->date1->setDate(QDate(2025, 12, 1));
    click(summary.btnCalc);
    EXPECT_EQ(summary.totalCurrency(), CurEur);
    QList<double> totals;
    for (const SummaryLine &l : summary.lines())
        totals << l.calc.value_or(0);
    // Parts in orders 100 лв. + 10 EUR; income 19.56 лв. + 5 EUR; expenses 2 EUR.
    EXPECT_EQ(totals, (QList<double>{0, 61.13, 0, 0, 0, 0, 15.0, -2.0}));
    EXPECT_EQ(summary.lblNote->text(), kNote);
    EXPECT_TRUE(summary.lblNote->isVisible());
    const QString sumPdf = tempPath(QStringLiteral("summary.pdf"));
    ASSERT_TRUE(summary.grid->writePdf(sumPdf));
    const QString page = test::pdfPages(sumPdf).join(QLatin1Char(' ')).simplified();
    EXPECT_TRUE(page.contains(kNote)) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Общо в EUR"))) << page.toStdString();

    // With the end moved before the changeover, totals stay in leva and the euro expense falls out
    // of the period.
    summary.period->date2->setDate(QDate(2025, 12, 31));
    click(summary.btnCalc);
    EXPECT_EQ(summary.totalCurrency(), CurLeva);
    totals.clear();
    for (const SummaryLine &l : summary.lines())
        totals << l.calc.value_or(0);
    EXPECT_EQ(totals, (QList<double>{0, 100, 0, 0, 0, 0, 19.56, 0}));
    EXPECT_FALSE(summary.lblNote->isVisible());
}

MORLENTA_ON_BOTH_ENGINES(ChangedOverShop);
