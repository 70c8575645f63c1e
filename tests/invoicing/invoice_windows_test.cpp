#include "invoicing/invoice_register.h"
#include "invoicing/invoice_windows.h"
#include "invoicing/tfm_bank.h"
#include "invoicing/tfm_fact_data.h"
#include "invoicing/tfm_fact_st.h"
#include "invoicing/tfm_spr_fact.h"
#include "invoicing/tfrm_no_factured.h"
#include "invoicing/tfrm_izb_firm.h"
#include "invoicing/tqr_fact.h"
#include "platform/form_widgets.h"

#include "common/local_settings.h"
#include "data/database.h"
#include "shell/own_firm.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTreeWidget>

using namespace morlenta;
using namespace morlenta::invoicing;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

class InvoiceWindowsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        shell::OwnFirm own{QStringLiteral("Морлента Сервиз ООД"), QStringLiteral("BG204567891"), QStringLiteral("204567891"),
                           QStringLiteral("гр. Пловдив, ул. Гладстон 12"), QStringLiteral("Петър Иванов"),
                           QStringLiteral("Сервиз"), QStringLiteral("Пловдив"), QStringLiteral("032 123 456")};
        shell::saveOwnFirm(db(), own);
        settings().setValue(QStringLiteral("Fact place"), QStringLiteral("Пловдив"));
    }
    qint64 firm(const QString &name)
    {
        return db().insert(QStringLiteral("firms"), {{QStringLiteral("Name"), name},
                                                     {QStringLiteral("DN"), QStringLiteral("1234567890")},
                                                     {QStringLiteral("BStat"), QStringLiteral("123456789")},
                                                     {QStringLiteral("Adres"), QStringLiteral("София, бул. Витоша 1")},
                                                     {QStringLiteral("MOL"), QStringLiteral("Георги Георгиев")},
                                                     {QStringLiteral("Contact"), QStringLiteral("Елена Стоянова")}});
    }
    void fillBuyer(TfmFactData *d)
    {
        d->eClient->setText(QStringLiteral("Ек'о ООД"));
        d->eDN->setText(QStringLiteral("1234567890"));
        d->eBSt->setText(QStringLiteral("123456789"));
        d->eAdres->setText(QStringLiteral("Варна"));
        d->eMol->setText(QStringLiteral("Иван Петров"));
        d->eName->setText(QStringLiteral("Мария Петрова"));
        d->eOtgClient->setText(QStringLiteral("Мария Петрова"));
    }
    void addLine(TfmFactSt *w, const QString &what, const QString &qty, const QString &priceWithVat)
    {
        onDialog<TfrmFactLine>([=](TfrmFactLine *d) {
            d->eStoka->setText(what);
            d->eMerka->setText(QStringLiteral("бр."));
            d->eAmnt->setText(qty);
            d->ePriceDDS->setText(priceWithVat);
            click(d->btnOk);
        });
        click(w->btnAdd);
    }
    static QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

} // namespace

TEST_P(InvoiceWindowsTest, TheFirstInvoiceNeedsAStartNumberAndIsStoredAndPrinted)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    const QString pdf = tempPath(QStringLiteral("fact.pdf"));
    bool printed = false;
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Въведете стартoв номер на фактура!")});
        EXPECT_EQ(d->focusWidget(), d->eFNo);
        EXPECT_TRUE(d->chkDDS->isChecked());
        EXPECT_EQ(d->eOtgIzdal->text(), QStringLiteral("Петър Иванов"));
        EXPECT_EQ(d->ePlace->text(), QStringLiteral("Пловдив"));
        // Incomplete data is refused and the window stays.
        click(d->btnOk);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Непълно въведени данни!"));
        ASSERT_TRUE(d->isVisible());
        d->eFNo->setText(QStringLiteral("12"));
        fillBuyer(d);
        click(d->btnOk);
        EXPECT_EQ(d->eFNo->text(), QStringLiteral("0000000012"));
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            EXPECT_EQ(w->btnOk->text(), QStringLiteral("Печат и запис"));
            addLine(w, QStringLiteral("Захранващ блок"), QStringLiteral("3"), QStringLiteral("12"));
            addLine(w, QStringLiteral("Труд"), QStringLiteral("1"), QStringLiteral("24"));
            EXPECT_EQ(w->grid->rowCount(), 2);
            EXPECT_EQ(w->SumNoDDS->text(), QStringLiteral("50.00"));
            EXPECT_EQ(w->stDDS->text(), QStringLiteral("10.00"));
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("60.00"));
            EXPECT_EQ(w->lbBroy->text(), QStringLiteral("   60.00 - Шестдесет лв. 00 ст."));
            w->printer = [&](const TqrFact &fact) {
                printed = fact.writePdf(pdf);
                return printed;
            };
            click(w->btnOk);
        });
    });
    EXPECT_TRUE(issueInvoice(session, nullptr));
    EXPECT_TRUE(printed);
    // MORLENTA_KEEP_PDF names a folder to look at the printout in.
    if (const QString keep = qEnvironmentVariable("MORLENTA_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(pdf, keep + QStringLiteral("/invoice.pdf"));
    EXPECT_EQ(db().scalar(QStringLiteral("select FactNo from FactData")).toString(), QStringLiteral("0000000012"));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select EndSum from FactData")).toDouble(), 60);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactOpis")).toInt(), 2);

    // Two pages: the original, then the copy, each with the amount in figures and words.
    const QString text = pdfText(pdf);
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ОРИГИНАЛ")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("КОПИЕ")));
    for (const QString &page : pages.mid(0, 2)) {
        EXPECT_TRUE(page.contains(QStringLiteral("№ 0000000012")));
        EXPECT_TRUE(page.contains(QStringLiteral("Шестдесет лв. 00 ст.")));
        EXPECT_TRUE(page.contains(QStringLiteral("Морлента Сервиз ООД")));
        EXPECT_TRUE(page.contains(QStringLiteral("Ек'о ООД")));
        EXPECT_TRUE(page.contains(QStringLiteral("30.00")));
        EXPECT_TRUE(page.contains(QStringLiteral("10.00")));
    }
}

TEST_P(InvoiceWindowsTest, ADeclinedPrintKeepsTheInvoiceStoredAndAsksBeforeLeaving)
{
    settings().setValue(QStringLiteral("DDS Registration"), false);
    const qint64 id = firm(QStringLiteral("Алфа ЕООД"));
    db().insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QStringLiteral("0000000041")},
                                             {QStringLiteral("data"), QDate::currentDate()},
                                             {QStringLiteral("EndSum"), 5.0}});
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(d->eFNo->text(), QStringLiteral("0000000042"));
        EXPECT_TRUE(d->eFNo->isReadOnly());
        // The buyer from the client firms.
        onDialog<TfrmIzbFirm>([&](TfrmIzbFirm *c) {
            EXPECT_EQ(c->listFirms->currentText(), QStringLiteral("Алфа ЕООД"));
            click(c->BitBtn1);
        });
        d->rdClient->click();
        EXPECT_EQ(d->eDN->text(), QStringLiteral("1234567890"));
        EXPECT_EQ(d->eName->text(), QStringLiteral("Елена Стоянова"));
        EXPECT_TRUE(d->eClient->isReadOnly());
        d->chkBank->setChecked(true);
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            addLine(w, QStringLiteral("Ремонт"), QStringLiteral("1"), QStringLiteral("100"));
            // Both ways with the whole amount as cash: refused.
            click(w->btnOk);
            EXPECT_TRUE(prompt.texts().last().startsWith(QStringLiteral("Отбелязали сте, че фактурата")));
            w->sumBroy->setText(QStringLiteral("40"));
            Q_EMIT w->sumBroy->editingFinished();
            EXPECT_EQ(w->sumBank->text(), QStringLiteral("60.00"));
            EXPECT_EQ(w->lbBank->text(), QStringLiteral("   60.00 - Шестдесет лв. 00 ст."));
            w->printer = [](const TqrFact &) { return false; };
            click(w->btnOk);
            EXPECT_EQ(prompt.texts().last(), QStringLiteral("Фактурата е записана, но не е отпечатана!\n"
                                                            "Трябва задължително да отпечaтате фактурата"));
            EXPECT_EQ(w->btnOk->text(), QStringLiteral("Печат"));
            EXPECT_FALSE(w->btnAdd->isVisible());
            prompt.expectQuestion(QStringLiteral("без да отпечатате фактурата?"), PromptAnswer::Yes);
            click(w->btnExit);
        });
    });
    EXPECT_FALSE(issueInvoice(session, nullptr));
    EXPECT_EQ(db().firstRow(QStringLiteral("select FactNo, EndSum, sumBank from FactData where FactNo <> '0000000041'")),
              (QVariantList{QStringLiteral("0000000042"), 100.0, 60.0}));
    EXPECT_GT(id, 0);
}

TEST_P(InvoiceWindowsTest, NonInvoicedRowsBecomeOneInvoiceAndLeaveTheList)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    const qint64 id = firm(QStringLiteral("Бета ООД"));
    for (int i = 1; i <= 4; ++i)
        db().insert(QStringLiteral("payNoFact"), {{QStringLiteral("idClient"), id},
                                                  {QStringLiteral("data"), QDate(2026, 3, i)},
                                                  {QStringLiteral("opis"), QStringLiteral("Ремонт - сервизна поръчка № %1").arg(i)},
                                                  {QStringLiteral("suma"), 120.0}});
    TfrmNoFactured w(session, 0);
    w.show();
    ASSERT_EQ(w.grid->rowCount(), 4);
    for (int r = 0; r < 3; ++r)
        w.grid->selectionModel()->select(w.grid->model()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    prompt.expectQuestion(QStringLiteral("Ще се създаде фактура"), PromptAnswer::Yes);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(d->eClient->text(), QStringLiteral("Бета ООД"));
        EXPECT_TRUE(d->eClient->isReadOnly());
        d->eFNo->setText(QStringLiteral("7"));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *st) {
            ASSERT_EQ(st->grid->rowCount(), 3);
            EXPECT_EQ(st->grid->item(0, 3)->text(), QStringLiteral("100.00"));
            EXPECT_EQ(st->SumDDS->text(), QStringLiteral("360.00"));
            st->printer = [](const TqrFact &) { return true; };
            click(st->btnOk);
        });
    });
    click(w.mnNewDog);
    EXPECT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payNoFact")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select EndSum from FactData")).toDouble(), 360);
    EXPECT_EQ(db().scalar(QStringLiteral("select FactNo from FactData")).toString(), QStringLiteral("0000000007"));

    // Deleting by hand.
    w.grid->selectRow(0);
    prompt.expectQuestion(QStringLiteral("Ще бъдат изтрити"), PromptAnswer::Yes, PromptAnswer::No);
    click(w.TBItem1);
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payNoFact")).toInt(), 0);
    // Nothing selected: neither command asks anything.
    click(w.mnNewDog);
    click(w.TBItem1);
}

TEST_P(InvoiceWindowsTest, TheRegisterCancelsWithinTwentyFiveDaysAndNeverDeletes)
{
    const QDate today(2026, 5, 30);
    auto stored = [&](const char *no, int daysAgo) {
        db().insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QLatin1String(no)},
                                                 {QStringLiteral("ClientName"), QStringLiteral("Гама АД")},
                                                 {QStringLiteral("data"), today.addDays(-daysAgo)},
                                                 {QStringLiteral("EndSum"), 120.0},
                                                 {QStringLiteral("sumBank"), 20.0}});
        db().insert(QStringLiteral("FactOpis"), {{QStringLiteral("FactNo"), QLatin1String(no)},
                                                 {QStringLiteral("Stooka"), QStringLiteral("Услуга")},
                                                 {QStringLiteral("Amnt"), 2.0},
                                                 {QStringLiteral("EUPrice"), 50.0},
                                                 {QStringLiteral("Merka"), QStringLiteral("бр.")}});
    };
    stored("0000000001", 26);
    stored("0000000002", 25);
    stored("0000000000", 400);
    TfmSprFact w(session, today);
    w.show();
    // The month so far; with both dates cleared every invoice.
    EXPECT_EQ(w.mView->topLevelItemCount(), 2);
    EXPECT_FALSE(w.btnRefresh->isEnabled());
    setDateOf(w.frDate, QDate());
    setDateOf(w.toDate, QDate());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    click(w.btnRefresh);
    ASSERT_EQ(w.mView->topLevelItemCount(), 3);
    EXPECT_EQ(w.mView->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(w.mView->topLevelItem(1)->text(8), QStringLiteral("100.00")); // without VAT
    w.mView->setCurrentItem(w.mView->topLevelItem(1));
    EXPECT_FALSE(w.BitBtn3->isEnabled()); // 26 days
    EXPECT_TRUE(w.Button1->isEnabled());
    w.mView->setCurrentItem(w.mView->topLevelItem(2));
    ASSERT_TRUE(w.BitBtn3->isEnabled()); // 25 days
    prompt.expectQuestion(QStringLiteral("Моля потвърдете анулирането на фактурата!"), PromptAnswer::Yes,
                          PromptAnswer::No);
    click(w.BitBtn3);
    EXPECT_EQ(db().scalar(QStringLiteral("select Deleted from FactData where FactNo = '0000000002'")).toString(),
              QStringLiteral("Анулирана на 30.05.2026"));
    EXPECT_EQ(w.focused()->factNo, QStringLiteral("0000000002"));
    EXPECT_FALSE(w.BitBtn3->isEnabled());
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactOpis")).toInt(), 3);

    // The reprint goes through the invoice windows with the stored lines and split.
    w.mView->setCurrentItem(w.mView->topLevelItem(1));
    bool shown = false;
    w.reprint = [&](const StoredInvoice &s) {
        const Invoice inv = reprintInvoice(s, false);
        EXPECT_EQ(inv.lines().size(), 1);
        EXPECT_DOUBLE_EQ(inv.sumDDS(), 120);
        EXPECT_DOUBLE_EQ(inv.cashPart(), 100);
        EXPECT_DOUBLE_EQ(inv.bankPart(), 20);
        shown = true;
    };
    click(w.Button1);
    EXPECT_TRUE(shown);

    // The date rules: a changed end that passes the other is pulled back to it.
    setDateOf(w.frDate, QDate(2026, 5, 10));
    setDateOf(w.toDate, QDate(2026, 6, 5));
    EXPECT_EQ(dateOf(w.toDate), today);
    setDateOf(w.toDate, QDate(2026, 5, 1));
    EXPECT_EQ(dateOf(w.toDate), QDate(2026, 5, 10));
    setDateOf(w.frDate, QDate(2026, 5, 20));
    EXPECT_EQ(dateOf(w.frDate), QDate(2026, 5, 10));
}

TEST_P(InvoiceWindowsTest, BankAccountsAreCheckedAndChosenForTheInvoice)
{
    TfmIzbSmetka chooser(session);
    chooser.show();
    onDialog<TfmBank>([&](TfmBank *b) {
        click(b->btnNew);
        EXPECT_TRUE(b->grEdit->isVisible());
        EXPECT_EQ(b->focusWidget(), b->eName);
        b->eName->setText(QStringLiteral("Първа банка"));
        b->eKod->setText(QStringLiteral("1234567"));
        b->eSmetka->setText(QStringLiteral("1234567890"));
        click(b->btnRec);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Банковият код трябва да е с дължина 8 символа!"));
        EXPECT_EQ(b->focusWidget(), b->eKod);
        b->eKod->setText(QStringLiteral("12345678"));
        click(b->btnRec);
        EXPECT_FALSE(b->grEdit->isVisible());
        // The same account again: refused, the panel stays for correction.
        click(b->btnNew);
        b->eName->setText(QStringLiteral("Втора банка"));
        b->eKod->setText(QStringLiteral("87654321"));
        b->eSmetka->setText(QStringLiteral("1234567890"));
        click(b->btnRec);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Такава банкова сметка вече е въведена!"));
        EXPECT_TRUE(b->grEdit->isVisible());
        click(b->BtnCancel);
        click(b->btnExit);
    });
    click(chooser.btnNew);
    ASSERT_EQ(chooser.grid->rowCount(), 1);
    click(chooser.btnRec);
    ASSERT_TRUE(chooser.chosen());
    EXPECT_EQ(chooser.chosen()->smetka, QStringLiteral("1234567890"));
    EXPECT_EQ(chooser.chosen()->ddsSmetka, QString());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from banks")).toInt(), 1);
}

TEST_P(InvoiceWindowsTest, TheVatStatusIsAskedOnceAndASwitchConvertsThePricesOnce)
{
    prompt.expectQuestion(QStringLiteral("Вашата фирма регистрирана ли е по Закона за ДДС?"), PromptAnswer::No);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_FALSE(d->chkDDS->isChecked());
        d->eFNo->setText(QStringLiteral("1"));
        d->DateNa->setDate(QDate::currentDate().addDays(3));
        EXPECT_EQ(d->DateNa->date(), QDate::currentDate());
        fillBuyer(d);
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            addLine(w, QStringLiteral("Кабел"), QStringLiteral("3"), QStringLiteral("12"));
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("12.00"));
            EXPECT_EQ(w->SumNoDDS->text(), QString());
            onDialog<TfmFactData>([&](TfmFactData *again) {
                again->chkDDS->setChecked(true);
                click(again->btnOk);
            });
            click(w->Button2);
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("10.00"));
            EXPECT_EQ(w->SumNoDDS->text(), QStringLiteral("30.00"));
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("36.00"));
            // Accepting the header again without a change converts nothing.
            onDialog<TfmFactData>([&](TfmFactData *again) { click(again->btnOk); });
            click(w->Button2);
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("10.00"));
            prompt.expectQuestion(QStringLiteral("без да отпечатате и без запис"), PromptAnswer::Yes,
                                  PromptAnswer::No);
            click(w->btnExit);
        });
    });
    EXPECT_FALSE(issueInvoice(session, nullptr));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactData")).toInt(), 0);
    EXPECT_TRUE(settings().flag(QStringLiteral("DDS Registration")));
    EXPECT_EQ(settings().text(QStringLiteral("Fact place")), QStringLiteral("Пловдив"));
}

TEST_P(InvoiceWindowsTest, AReprintPrintsTheStoredInvoiceAndStoresNothingNew)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    Invoice inv(true);
    ASSERT_FALSE(inv.addLine({QStringLiteral("Диагностика"), QStringLiteral("бр."), QStringLiteral("2"), QStringLiteral("30")}));
    InvoiceHeader h;
    h.number = QStringLiteral("0000000005");
    h.date = QDate::currentDate();
    h.name = QStringLiteral("Делта ООД");
    h.dn = QStringLiteral("1234567890");
    h.bstat = QStringLiteral("123456789");
    h.adres = QStringLiteral("Бургас");
    h.mol = QStringLiteral("Стоян Колев");
    ASSERT_EQ(saveInvoice(session, h, inv), QStringLiteral("0000000005"));
    const auto stored = loadInvoices(db(), {}, {});
    ASSERT_EQ(stored.size(), 1);
    const QString pdf = tempPath(QStringLiteral("again.pdf"));
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(d->eFNo->text(), QStringLiteral("0000000005"));
        EXPECT_TRUE(d->eClient->isReadOnly());
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            EXPECT_EQ(w->btnOk->text(), QStringLiteral("Печат"));
            EXPECT_FALSE(w->btnAdd->isVisible());
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("60.00"));
            EXPECT_EQ(w->SumNoDDS->text(), QStringLiteral("50.00"));
            w->printer = [&](const TqrFact &fact) { return fact.writePdf(pdf); };
            click(w->btnOk);
        });
    });
    EXPECT_TRUE(reprintStored(session, nullptr, stored.first()));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactData")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactOpis")).toInt(), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("№ 0000000005")));
    EXPECT_TRUE(text.contains(QStringLiteral("Шестдесет лв. 00 ст.")));
    EXPECT_TRUE(text.contains(QStringLiteral("КОПИЕ")));
}

MORLENTA_ON_BOTH_ENGINES(InvoiceWindowsTest);
