/*
 * Tests settling a warranty claim with the giver who accepts it, first through settleClaim
 * directly and then through the clerk's list and settlement windows. The fixture seeds one giver,
 * one technician on a 30 percent share, order 501 with that technician's unpaid share of 30, the
 * giver's -150 account row for the order, and an open claim of 50 parts plus 100 labour. Each test
 * reads the outcome back from the till (kasa), the giver's payments, the clerks' payment rows, the
 * profit rows (pech) and the claim itself. The last test settles again after the euro changeover,
 * where amounts post in another currency and a claim dated before it is refused.
 */
#include "services/warranty_settlement.h"
#include "services/warranty_window.h"

#include "common/labels.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/grid_table.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace morlenta;
using namespace morlenta::services;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// Order number that the seeded order, share, payment and claim rows all point to; the till note
// checked below carries the same number.
constexpr qint64 kOrder = 501;

class WarrantyTest : public SessionTest {
protected:
    // Rows go in dependency order: the giver and technician come first, because their generated
    // ids key the share, payment and claim rows. When the base setup skipped the test, no rows are
    // written.
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        giver =
            db().insert(QStringLiteral("delivers"), {{QStringLiteral("Name"), QStringLiteral("Гарант „Юг“")},
                                                     {QStringLiteral("Garant"), true}});
        technician = db().insert(QStringLiteral("clerks"), {{QStringLiteral("Name"), QStringLiteral("Иван")},
                                                            {QStringLiteral("Active"), true},
                                                            {QStringLiteral("Percent"), 30},
                                                            {QStringLiteral("worker"), 0}});
        db().insert(QStringLiteral("porychka"),
                    {{QStringLiteral("idPor"), kOrder}, {QStringLiteral("idClerk"), technician}});
        // The technician's unpaid share from the order: 30 percent of the claimed labour of 100.
        // Its note stays 'От поръчка', so the per-case cleanup can keep this row and remove only
        // the rows a settlement adds.
        db().insert(QStringLiteral("paymClerks"), {{QStringLiteral("idClerk"), technician},
                                                   {QStringLiteral("suma"), 30.0},
                                                   {QStringLiteral("noPor"), kOrder},
                                                   {QStringLiteral("payed"), false},
                                                   {QStringLiteral("notes"), QStringLiteral("От поръчка")}});
        // The order's open debt on the giver's account is -150, the negative of the claim's total
        // of 50 + 100. A settlement that clears it therefore brings the giver's sum back to 0.
        db().insert(QStringLiteral("payments"),
                    {{QStringLiteral("Suma"), -150.0},
                     {QStringLiteral("idVal"), 1},
                     {QStringLiteral("idDost"), giver},
                     {QStringLiteral("Notes"), QStringLiteral("От поръчка №501")}});
        claim = db().insert(QStringLiteral("otchet_warranties"), {{QStringLiteral("idPor"), kOrder},
                                                                  {QStringLiteral("idDost"), giver},
                                                                  {QStringLiteral("sumParts"), 50.0},
                                                                  {QStringLiteral("sumTrud"), 100.0},
                                                                  {QStringLiteral("ready"), false}});
    }
    double sum(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }

    // Ids of the seeded giver, technician and claim. SetUp fills them, and the tests use them to
    // scope queries and calls.
    qint64 giver = 0, technician = 0, claim = 0;
};

} // namespace

TEST_P(WarrantyTest, ASettlementPaysClearsTheAccountCorrectsTheShareAndBooksTheProfitOnce)
{
    // One settlement per case: accepted parts, labour and transport, and whether the technician is
    // still active. It also holds the expected share correction, labour term, till total, profit
    // and count of payment rows.
    struct Case {
        const char *name;
        Accepted accepted;
        bool active;
        double correction, labourTerm, kasa, profit;
        int payments;
    };
    // The rows bear out these rules. While the technician is active, correction = 30% of (accepted
    // − claimed labour), e.g. (80 − 100) × 0.3 = −6. When labour differs, the labour term is
    // accepted labour less the corrected share: 80 − (30 − 6) = 56, or 80 − 30 = 50 when the share
    // is left alone. Profit = parts difference + labour term, so 60 − 50 = 10 and 0 − 50 + 0 =
    // −50.
    const Case cases[] = {
        {"as claimed", {50, 100, 0}, true, 0, 0, 150, 0, 2},
        {"less labour", {50, 80, 0}, true, -6, 56, 130, 56, 3},
        {"technician gone", {50, 80, 0}, false, 0, 50, 130, 50, 3},
        {"more parts", {60, 100, 5}, true, 0, 0, 165, 10, 3},
        {"nothing accepted", {0, 0, 0}, true, -30, 0, 0, -50, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the setup state. The clerk's Active flag is set, the claim is
        // reopened with its accepted figures cleared, and every row the previous settlement added
        // is removed.
        db().execute(QStringLiteral("update clerks set Active = ? where id = ?"), {c.active, technician});
        db().execute(
            QStringLiteral("update otchet_warranties set ready = ?, otchParts = null, otchTrud = null, "
                           "otchTrans = null, otchDate = null"),
            {false});
        for (const char *t : {"kasa", "pech"})
            db().execute(QStringLiteral("delete from ") + QLatin1String(t));
        // Removes the previous case's settlement and correction rows, so only the -150 debt row is
        // left.
        db().execute(QStringLiteral("delete from payments where Suma > 0 or Notes like 'Корекция%'"));
        db().execute(QStringLiteral("delete from paymClerks where notes <> 'От поръчка'"));

        const SettleOutcome out =
            settleClaim(session, 1, claim, c.accepted, QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
        ASSERT_EQ(out.result, SettleResult::Settled);
        EXPECT_DOUBLE_EQ(out.correction, c.correction);
        EXPECT_DOUBLE_EQ(out.labourTerm, c.labourTerm);
        // The till takes the whole accepted total, transport included: 60 + 100 + 5 = 165, while
        // profit counts only the parts difference of 10.
        EXPECT_DOUBLE_EQ(sum(QStringLiteral("select sum(Suma) from kasa")), c.kasa);
        // The till records every settlement, one of nothing accepted included.
        EXPECT_EQ(db().firstRow(QStringLiteral("select count(*), max(Notes) from kasa")),
                  (QVariantList{1, QStringLiteral("Отчет гаранционна поръчка №501")}));
        // Only the correction row carries this note, so its sum is the correction itself, or 0
        // when none was written.
        EXPECT_DOUBLE_EQ(
            sum(QStringLiteral("select sum(suma) from paymClerks where notes = 'Корекция гаранционна "
                               "поръчка'")),
            c.correction);
        // The giver's account for the order comes to 0.
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payments")).toInt(), c.payments);
        // There are two rows when accepted equals claimed (the debt and the settlement) and one
        // more when they differ. In every case -150 plus the added rows nets to 0.
        EXPECT_NEAR(sum(QStringLiteral("select sum(Suma) from payments where idDost = ?"), {giver}), 0,
                    0.001);
        // One profit row is written per settlement, tagged ProfitWarranty and in currency 1, even
        // when the profit is 0 or negative.
        EXPECT_EQ(db().firstRow(QStringLiteral("select Pech, idNote, idVal from pech")),
                  (QVariantList{c.profit, int(ProfitWarranty), 1}));
        // The claim keeps the accepted parts and labour and is marked ready.
        EXPECT_EQ(db().firstRow(QStringLiteral("select otchParts, otchTrud, ready from otchet_warranties")),
                  (QVariantList{c.accepted.parts, c.accepted.labour, true}));
        // Settled once: a second settlement writes nothing.
        EXPECT_EQ(settleClaim(session, 1, claim, c.accepted, QDateTime::currentDateTime()).result,
                  SettleResult::AlreadySettled);
        // The refused repeat leaves the till as the first settlement left it.
        EXPECT_DOUBLE_EQ(sum(QStringLiteral("select sum(Suma) from kasa")), c.kasa);
    }
    // The claim is already ready at this point, yet the answer is Negative. So a negative accepted
    // figure is rejected before the already-settled check.
    EXPECT_EQ(settleClaim(session, 1, claim, {-1, 0, 0}, QDateTime::currentDateTime()).result,
              SettleResult::Negative);
}

// The currency column of the list's rows, as the clerk sees it.
QStringList shownCurrencies(const DataGrid &grid)
{
    // The currency column is found by its caption, not its position; with no such column the list
    // stays empty. Only Row lines are taken, so lines of any other kind add nothing.
    const GridTable t = grid.shownTable();
    QStringList shown;
    for (qsizetype c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].caption == QStringLiteral("Валута"))
            for (const GridTableLine &l : t.lines)
                if (l.kind == GridTableLine::Row)
                    shown << l.cells.value(c);
    return shown;
}

TEST_P(WarrantyTest, TheClerkSettlesAClaimFromTheGiversListAndConfirmsADifferentTotal)
{
    shell::TsrMain main(session, 3.8);
    main.show();
    bool listed = false, settled = false;
    // Registered before the menu action, which opens the list window modally; the handler runs
    // once that window is up.
    onDialog<TfrmOtchWarr>([&](TfrmOtchWarr *w) {
        listed = true;
        EXPECT_EQ(w->cmbGarant->currentText(), QStringLiteral("Гарант „Юг“"));
        EXPECT_FALSE(w->date1->isEnabled());
        click(w->Button1);
        // Button1 loads the list for the chosen giver, and the one open claim shows.
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_DOUBLE_EQ(w->grid->currentValue(QStringLiteral("Suma")).toDouble(), 150);
        EXPECT_DOUBLE_EQ(w->grid->currentValue(QStringLiteral("Transport")).toDouble(), 0);
        // An open claim shows how far it is from being settled.
        EXPECT_DOUBLE_EQ(w->grid->currentValue(QStringLiteral("Razlika")).toDouble(), -150);
        EXPECT_EQ(shownCurrencies(*w->grid), QStringList{QStringLiteral("лв.")});
        // Registered before btnShowOtchet, which opens the settlement window for the current row.
        onDialog<TfrmAddWarr>([&](TfrmAddWarr *d) {
            settled = true;
            EXPECT_EQ(d->sAll->text(), QStringLiteral("150.00"));
            EXPECT_EQ(d->focusWidget(), d->oPart);
            // A negative transport is refused with a message, and the window stays open for a
            // correction.
            d->oTrans->setText(QStringLiteral("-5"));
            click(d->btnOk);
            EXPECT_EQ(prompt.texts().value(0), negativeAcceptedText());
            d->oTrans->setText(QStringLiteral("0"));
            d->oPart->setText(QStringLiteral("50"));
            // setText does not emit textEdited, so the signal is emitted by hand to run the
            // window's recalculation.
            Q_EMIT d->oPart->textEdited(d->oPart->text());
            d->oAll->setText(QStringLiteral("130"));
            Q_EMIT d->oAll->textEdited(d->oAll->text());
            // Labour is derived from the typed total: 130 − 50 parts − 0 transport = 80.00.
            EXPECT_EQ(d->oTrud->text(), QStringLiteral("80.00"));
            // The total differs from the claimed 150, so confirming asks a question; answering Yes
            // lets the settlement go through.
            prompt.expectQuestion(QStringLiteral("Сумата на отчета е различна от очакваната!"),
                                  PromptAnswer::Yes);
            click(d->btnOk);
        });
        click(w->btnShowOtchet);
        // Settled: the row stays in the list with its figures, and is not to be settled again.
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_TRUE(w->grid->currentValue(QStringLiteral("ready")).toBool());
        EXPECT_DOUBLE_EQ(w->grid->currentValue(QStringLiteral("Otchet")).toDouble(), 130);
        EXPECT_FALSE(w->btnShowOtchet->isEnabled());
        EXPECT_EQ(w->focusWidget(), w->grid->view());
        // Asked for again, the open claims are the open ones.
        w->cmbFilt->setCurrentIndex(1);
        // Going through index 1 first makes this a real change, since setting the index the combo
        // already has emits no change.
        w->cmbFilt->setCurrentIndex(0);
        click(w->Button1);
        EXPECT_EQ(w->grid->rowCount(), 0);
        // Index 2 lists the settled claim again; its difference is 130 − 150 = −20.
        w->cmbFilt->setCurrentIndex(2);
        click(w->Button1);
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_FALSE(w->btnShowOtchet->isEnabled());
        EXPECT_DOUBLE_EQ(w->grid->currentValue(QStringLiteral("Razlika")).toDouble(), -20);
        click(w->BitBtn3);
    });
    main.findChild<QAction *>(QStringLiteral("mnOtchWarr"))->trigger();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(settled);
    // The till took 130. The technician's share fell by 30% of the 20 labour not accepted: 30 − 6
    // = 24.
    EXPECT_DOUBLE_EQ(sum(QStringLiteral("select sum(Suma) from kasa")), 130);
    EXPECT_DOUBLE_EQ(sum(QStringLiteral("select sum(suma) from paymClerks where idClerk = ?"), {technician}),
                     24);
}

// Changed over on 01.01.2026: the settlement's till, account and profit rows in
// euro, the leva claim of a December order settled as the changeover converted
// it; one dated in the closed leva books is refused with the claim still open.
TEST_P(WarrantyTest, AfterTheChangeoverASettlementPostsInEuro)
{
    // A changeover row with Kind 1, unlike the Kind 0 row that makes a file count as started in
    // euro.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    // The order is made ready before the changeover day, so its claim is a leva claim.
    db().execute(QStringLiteral("update porychka set readyDate = ?"), {QDate(2025, 12, 20)});
    // 50 and 100 лв. as the changeover left them, the technician's unpaid share with them.
    db().execute(QStringLiteral("update otchet_warranties set sumParts = ?, sumTrud = ?"), {25.56, 51.13});
    db().execute(QStringLiteral("update paymClerks set suma = ?"), {15.34});
    // A settlement dated before the changeover falls in the closed books. The write throws DbError
    // and leaves no till or payment row behind.
    EXPECT_THROW(settleClaim(session, 1, claim, {50, 80, 0}, QDateTime(QDate(2025, 12, 31), QTime(11, 0))),
                 data::DbError);
    EXPECT_FALSE(loadClaim(db(), claim)->ready);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from kasa")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payments")).toInt(), 1);

    const QDate day(2026, 6, 15);
    // Loaded for a day after the changeover, the claim's total is the converted 25.56 + 51.13 =
    // 76.69.
    EXPECT_DOUBLE_EQ(loadClaim(db(), claim, day)->total(), 25.56 + 51.13);
    // Accepted as claimed: no correction of the account, no profit.
    const SettleOutcome out = settleClaim(session, 1, claim, {25.56, 51.13, 0}, QDateTime(day, QTime(11, 0)));
    ASSERT_EQ(out.result, SettleResult::Settled);
    EXPECT_DOUBLE_EQ(out.correction, 0);
    // Till, payment and profit rows post in currency 3, where the first test posts in currency 1.
    EXPECT_EQ(db().firstRow(QStringLiteral("select count(*), max(idVal) from kasa")), (QVariantList{1, 3}));
    EXPECT_EQ(
        db().firstRow(QStringLiteral("select count(*), max(Suma), max(idVal) from payments where Suma > 0")),
        (QVariantList{1, 76.69, 3}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select count(*), max(Pech), max(idVal) from pech")),
              (QVariantList{1, 0.0, 3}));

    // The list says which currency each claim is in: settled before the changeover in leva,
    // an open one in today's, the euro.
    db().insert(
        QStringLiteral("otchet_warranties"),
        {{QStringLiteral("idPor"), 1},
         {QStringLiteral("idDost"), db().scalar(QStringLiteral("select idDost from otchet_warranties"))},
         {QStringLiteral("sumParts"), 5.0},
         {QStringLiteral("sumTrud"), 5.0},
         {QStringLiteral("ready"), false}});
    // The first claim is dated before the changeover, so the list shows it in leva, while the new
    // open claim shows in euro.
    db().execute(QStringLiteral("update otchet_warranties set otchDate = ? where id = ?"),
                 {QDateTime(QDate(2025, 12, 30), QTime(10, 0)), claim});
    shell::TsrMain main(session, 3.8);
    main.show();
    QStringList shown;
    onDialog<TfrmOtchWarr>([&](TfrmOtchWarr *w) {
        w->cmbFilt->setCurrentIndex(2);
        click(w->Button1);
        shown = shownCurrencies(*w->grid);
        click(w->BitBtn3);
    });
    main.findChild<QAction *>(QStringLiteral("mnOtchWarr"))->trigger();
    // Sorted, because only which currencies appear is checked, not the rows' order.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("EUR"), QStringLiteral("лв.")}));
}

MORLENTA_ON_BOTH_ENGINES(WarrantyTest);
