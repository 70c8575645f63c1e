#include "contracts/subscriptions.h"
#include "contracts/tfrm_abonament.h"
#include "contracts/tfrm_new_dog.h"
#include "contracts/tfrm_visit.h"

#include "common/money.h"
#include "data/database.h"
#include "data/dialect.h"
#include "platform/data_grid.h"
#include "platform/money_edit.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"
#include "support/shown_column.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace morlenta;
using namespace morlenta::contracts;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;
using morlenta::test::typeInto;

namespace {

class AbonamentWindowTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), QStringLiteral("Бета ЕООД")},
                                              {QStringLiteral("Adres"), QStringLiteral("Пловдив")}});
    }
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toInt();
    }
};

} // namespace

TEST_P(AbonamentWindowTest, AClerkMakesAContractRecordsAVisitTakesAnInstalmentAndCancelsIt)
{
    const QDate today = QDate::currentDate();
    shell::TsrMain main(session, 3.8);
    onDialog<TfrmAbonament>([&](TfrmAbonament *w) {
        EXPECT_EQ(w->grid->rowCount(), 0);
        EXPECT_FALSE(w->mnChange->isEnabled());
        EXPECT_FALSE(w->mnClose->isEnabled());
        EXPECT_FALSE(w->mnPrnGrid->isEnabled());

        onDialog<TfrmNewDog>([&](TfrmNewDog *d) {
            EXPECT_EQ(d->focusWidget(), d->eNomer);
            EXPECT_TRUE(d->radioMonth->isChecked());
            EXPECT_EQ(d->beginDate->date(), today);
            typeInto(d->eNomer, QStringLiteral("12"));
            d->eClients->setCurrentIndex(0);
            typeInto(d->eTaksa, QStringLiteral("50,00"));
            d->Memo1->setPlainText(QStringLiteral("касов апарат"));
            d->endDate->setDate(today.addMonths(3));
            // A visit today and an instalment today.
            d->pick1->setCurrentIndex(d->pick1->findData(today.day()));
            d->pickPay->setCurrentIndex(d->pickPay->findData(today.day()));
            click(d->btnRec);
        });
        w->mnNewDog->trigger();
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_EQ(w->currentNumber(), 12);
        EXPECT_TRUE(w->mnChange->isEnabled());
        EXPECT_EQ(w->grDates->rowCount(),
                  count(QStringLiteral("select count(*) from homevisit where idContract = 12")));
        EXPECT_TRUE(w->mnVisit->isEnabled()) << "the first visit is today or moved to the Monday after";

        onDialog<TfrmVisit>([&](TfrmVisit *v) {
            EXPECT_EQ(v->cmbClerk->currentIndex(), 0);
            test::typeInto(v->eNote, QStringLiteral("почистване и проверка"));
            click(v->btnOk);
        });
        w->mnVisitClick();
        EXPECT_EQ(count(QStringLiteral("select count(*) from homevisit where visited = ? and Notes = ?"),
                        {true, QStringLiteral("почистване и проверка")}),
                  1);

        w->mnPay->trigger();
        EXPECT_TRUE(w->pnPay->isVisible());
        EXPECT_EQ(w->lbPay->text(), QStringLiteral("Плащания по договор 12 - Бета ЕООД"));
        prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за ") + dateText(today),
                              PromptAnswer::Yes);
        click(w->btnPay);

        prompt.expectQuestion(QStringLiteral("Желаете ли да анулирате този договор?"), PromptAnswer::Yes,
                              PromptAnswer::No);
        w->mnClose->trigger();
        // Cancelled today, it ends today: still in the running list, no longer to be changed.
        ASSERT_EQ(w->grid->rowCount(), 1);
        EXPECT_FALSE(w->mnClose->isEnabled());
        EXPECT_FALSE(w->mnChange->isEnabled());
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("TBItem16Click")));

    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa where Suma = 50 and Notes = ?"),
                    {QStringLiteral("По абонаментен договор №12, Бета ЕООД")}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from pech where idNote = 6 and Pech = 50")), 1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from contracts where AnulDate is not null and endDate = ?"),
              {today}),
        1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from paycontracts where payed = ?"), {false}), 0);

    // Without right 25 the command does nothing.
    session.rights[Right::Contracts - 1] = QLatin1Char('2');
    EXPECT_FALSE(main.commands().run(QStringLiteral("TBItem16Click")));
}

TEST_P(AbonamentWindowTest, TheContractWindowKeepsItsDatesSaneAndLosesNothingOnARefusal)
{
    const QDate today = QDate::currentDate();
    TfrmAbonament w(session);
    w.show();
    onDialog<TfrmNewDog>([&](TfrmNewDog *d) {
        // An end before a month after the start is raised to it.
        d->beginDate->setDate(today.addMonths(2));
        EXPECT_EQ(d->endDate->date(), oneMonthLater(today.addMonths(2)));
        d->endDate->setDate(today);
        EXPECT_EQ(d->endDate->date(), oneMonthLater(today.addMonths(2)));
        // A second day not later than the first + 1 is none.
        d->pick1->setCurrentIndex(d->pick1->findData(10));
        d->pick2->setCurrentIndex(d->pick2->findData(11));
        EXPECT_EQ(d->pick2->currentData().toInt(), 0);
        d->pick2->setCurrentIndex(d->pick2->findData(25));
        EXPECT_EQ(d->pick2->currentData().toInt(), 25);

        // A listed date after the end is refused when added.
        d->radioYear->setChecked(true);
        EXPECT_TRUE(d->pnYear->isVisible());
        EXPECT_FALSE(d->pnMonth->isVisible());
        d->eVisitDate->setDate(d->endDate->date().addDays(1));
        click(d->lbIns);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Въведената дата е след крайния срок на договора!"));
        EXPECT_EQ(d->grYear->count(), 0);
        d->eVisitDate->setDate(today.addMonths(2).addDays(3));
        click(d->lbIns);
        EXPECT_EQ(d->grYear->count(), 1);

        typeInto(d->eNomer, QStringLiteral("3"));
        d->eClients->setCurrentIndex(0);
        EXPECT_EQ(d->eTaksa->text(), QString());
        typeInto(d->eTaksa, QStringLiteral("-0"));
        EXPECT_EQ(d->eTaksa->text(), QStringLiteral("0")) << "no minus sign";
        click(d->btnRec);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Tаксата трябва да е положително число!"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->eTaksa);
        EXPECT_EQ(count(QStringLiteral("select count(*) from contracts")), 0);
        typeInto(d->eTaksa, QStringLiteral("35"));
        click(d->btnRec);
        EXPECT_FALSE(d->isVisible());
    });
    w.mnNewDog->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from contracts where FreqVisit = 2 and Taksa = 35")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from homevisit where idContract = 3")), 1);

    // The change opens with number, client and start locked and the schedule rebuilt.
    ASSERT_EQ(w.currentNumber(), 3);
    onDialog<TfrmNewDog>([&](TfrmNewDog *d) {
        EXPECT_FALSE(d->eNomer->isEnabled());
        EXPECT_FALSE(d->eClients->isEnabled());
        EXPECT_FALSE(d->beginDate->isEnabled());
        EXPECT_TRUE(d->radioYear->isChecked());
        EXPECT_EQ(d->grYear->count(), 1);
        EXPECT_EQ(d->eTaksa->text(), QStringLiteral("35.00"));
        typeInto(d->eTaksa, QStringLiteral("40"));
        click(d->btnRec);
    });
    w.mnChange->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from contracts where Taksa = 40")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from homevisit where idContract = 3")), 1);
}

TEST_P(AbonamentWindowTest, AContractEndingSoonIsChangedAndItsInstalmentsArePaidEarliestFirst)
{
    const QDate today = QDate::currentDate();
    const qint64 firm = db().scalar(QStringLiteral("select ID from firms")).toLongLong();
    db().insert(QStringLiteral("contracts"), {{QStringLiteral("DogNo"), 7},
                                              {QStringLiteral("DateDog"), today.addMonths(-2)},
                                              {QStringLiteral("idClient"), firm},
                                              {QStringLiteral("OpisUredi"), QStringLiteral("касов апарат")},
                                              {QStringLiteral("FreqVisit"), 1},
                                              {QStringLiteral("endDate"), today.addDays(10)},
                                              {QStringLiteral("Taksa"), 30.0}});
    db().insert(QStringLiteral("homevisit"), {{QStringLiteral("DateVisit"), today.addDays(3)},
                                              {QStringLiteral("idContract"), 7},
                                              {QStringLiteral("visited"), false}});
    for (const auto &[due, paid] : {std::pair{today.addMonths(-1), true}, std::pair{today.addDays(-3), false},
                                    std::pair{today.addDays(5), false}})
        db().insert(QStringLiteral("paycontracts"), {{QStringLiteral("DogNo"), 7},
                                                     {QStringLiteral("data"), due},
                                                     {QStringLiteral("suma"), 30.0},
                                                     {QStringLiteral("payed"), paid}});
    db().execute(QStringLiteral("update paycontracts set Unp = ? where payed = ?"),
                 {QStringLiteral("DT517985-0001-0000002"), true});
    shell::TsrMain main(session, 3.8);
    onDialog<TfrmAbonament>([&](TfrmAbonament *w) {
        ASSERT_EQ(w->grid->rowCount(), 1);
        w->mnPay->trigger();
        ASSERT_TRUE(w->pnPay->isVisible());
        // Asking for the list again keeps the instalments in view.
        click(w->btnSpr);
        EXPECT_TRUE(w->pnPay->isVisible());
        EXPECT_TRUE(w->mnPay->isChecked());
        ASSERT_EQ(w->grPay->rowCount(), 3);
        // The instalment paid on the fiscal device shows its sale number.
        EXPECT_EQ(test::shownColumn(*w->grPay, QStringLiteral("УНП")),
                  (QStringList{QStringLiteral("DT517985-0001-0000002"), QString(), QString()}));

        // The clerk stands on the last instalment: the payment still goes to the earliest unpaid.
        w->grPay->setCurrentSourceRow(2);
        prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за ") + dateText(today.addDays(-3)),
                              PromptAnswer::No);
        click(w->btnPay);
        EXPECT_EQ(data::storedDate(w->grPay->currentValue(QStringLiteral("data"))), today.addDays(-3));
        prompt.expectQuestion(QStringLiteral("Ще се извърши плащане за ") + dateText(today.addDays(-3)),
                              PromptAnswer::Yes);
        click(w->btnPay);
        EXPECT_TRUE(w->grPay->currentValue(QStringLiteral("payed")).toBool());

        // Ending within a month: the change offers an end a month from today and is saved.
        ASSERT_TRUE(w->mnChange->isEnabled());
        onDialog<TfrmNewDog>([&](TfrmNewDog *d) {
            EXPECT_EQ(d->endDate->date(), oneMonthLater(today));
            click(d->btnRec);
            EXPECT_FALSE(d->isVisible()) << prompt.texts().join(QLatin1Char('|')).toStdString();
        });
        w->mnChange->trigger();
        EXPECT_TRUE(w->pnPay->isVisible());
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("TBItem16Click")));
    EXPECT_EQ(data::storedDate(db().scalar(QStringLiteral("select endDate from contracts where DogNo = 7"))),
              oneMonthLater(today));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kasa where Suma = 30")), 1);
}

MORLENTA_ON_BOTH_ENGINES(AbonamentWindowTest);
