/*
 * Drives the invoicing windows as a clerk would, through their modal dialogs, and checks what they
 * show, what they store in the database and what they print. Each test queues a handler for every
 * dialog it expects before it runs the command that opens that dialog, because the dialog runs
 * modally inside that command. Nested handlers follow the chain from the header window to the
 * lines window to the line dialog. Printing goes through the windows' printer and previewer
 * callbacks into PDF files, whose text is pulled out with pdftotext and compared with expected
 * strings or with golden files. A shared fixture stores the seller's own firm and invoice place,
 * and helpers insert client firms, bank accounts and typed lines.
 */
#include "common/rights.h"
#include "invoicing/banks.h"
#include "invoicing/firms.h"
#include "invoicing/invoice_register.h"
#include "invoicing/invoice_windows.h"
#include "invoicing/tfm_bank.h"
#include "invoicing/tfm_fact_data.h"
#include "invoicing/tfm_fact_st.h"
#include "invoicing/tfm_spr_fact.h"
#include "invoicing/tfrm_izb_firm.h"
#include "invoicing/tfrm_no_factured.h"
#include "invoicing/tqr_fact.h"
#include "platform/form_widgets.h"
#include "platform/grid_print.h"

#include "common/local_settings.h"
#include "data/database.h"
#include "sales/tsm_peoples.h"
#include "shell/own_firm.h"
#include "support/files.h"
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
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace morlenta;
using namespace morlenta::invoicing;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;
using morlenta::test::typeInto;

namespace {

// Types any text, Cyrillic too, into the widget (QTest::keyClicks types ASCII only).
void typeText(QWidget *w, const QString &text)
{
    // Each character is sent on its own. An ASCII character goes as a key click with its Latin-1
    // code; any other goes as a key event with an unknown key that carries the character as its
    // text, so Cyrillic names reach the field as typed.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types over a field's text, as a clerk who selects it first.
void typeOver(QLineEdit *e, const QString &text)
{
    // Focus comes first so the key events land in this field. Selecting all makes the first typed
    // character replace the old text rather than be inserted into it; prefilled fields such as the
    // number would otherwise keep their old content.
    e->setFocus();
    e->selectAll();
    typeText(e, text);
}

// Closes every modal window that comes up and remembers its class: around a
// command that must open none.
class ModalWatch {
public:
    // While the watch lives, the timer polls every 10 ms. Each poll that finds a modal window
    // records its class name and closes it, so a command that opened one returns instead of
    // waiting for the test. The timer is a member, so polling stops when the watch leaves its
    // scope.
    ModalWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened << QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        });
        timer_.start();
    }
    // Class names in the order the windows were found; an empty list means no modal window was
    // caught while the watch lived.
    QStringList opened;

private:
    QTimer timer_;
};

// A printed page's text against the file kept beside the test, blanks
// folded (the text and its order are checked, not the spacing of a font).
// MORLENTA_UPDATE_GOLDEN=1 writes the file anew.
void expectGolden(const QString &text, const QString &name)
{
    // Each line is whitespace-simplified and blank lines are dropped, so only the words and their
    // order are compared. The joined text always ends with one newline, the form written to the
    // golden file.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString folded = line.simplified();
        if (!folded.isEmpty())
            lines << folded;
    }
    const QString got = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QString path = QStringLiteral(MORLENTA_INVOICING_GOLDEN "/") + name;
    // With the variable set, the file is rewritten from this run and nothing is compared, so the
    // check passes whatever the text is.
    if (qEnvironmentVariableIsSet("MORLENTA_UPDATE_GOLDEN")) {
        morlenta::test::writeFile(path, got.toUtf8());
        return;
    }
    EXPECT_EQ(got, QString::fromUtf8(morlenta::test::readFile(path))) << path.toStdString();
}

// Builds on the session fixture, which supplies the database, the settings, the rights and the
// prompt recorder used below. This class adds the stored seller and helpers that insert firms,
// banks and invoice lines.
class InvoiceWindowsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skipped base setup leaves no session to store into, so nothing more is done.
        if (IsSkipped())
            return;
        // The seller's own firm. The first test expects its responsible person to prefill the
        // issuing field of the header, and its name on every printed page.
        shell::OwnFirm own{QStringLiteral("Морлента Сервиз ООД"),
                           QStringLiteral("BG204567891"),
                           QStringLiteral("204567891"),
                           QStringLiteral("гр. Пловдив, ул. Гладстон 12"),
                           QStringLiteral("Петър Иванов"),
                           QStringLiteral("Сервиз"),
                           QStringLiteral("Пловдив"),
                           QStringLiteral("032 123 456")};
        shell::saveOwnFirm(session, own);
        // The default invoice place. The header window is expected to prefill it, and the
        // VAT-switch test checks that the place is still this value at the end.
        settings().setValue(QStringLiteral("Fact place"), QStringLiteral("Пловдив"));
    }
    // Inserts a client firm and returns its new id. Every firm gets the same DN, BStat, address,
    // MOL and contact, so a test that needs two firms of one name tells them apart by changing DN
    // afterwards.
    qint64 firm(const QString &name)
    {
        return db().insert(QStringLiteral("firms"),
                           {{QStringLiteral("Name"), name},
                            {QStringLiteral("DN"), QStringLiteral("1234567890")},
                            {QStringLiteral("BStat"), QStringLiteral("123456789")},
                            {QStringLiteral("Adres"), QStringLiteral("София, бул. Витоша 1")},
                            {QStringLiteral("MOL"), QStringLiteral("Георги Георгиев")},
                            {QStringLiteral("Contact"), QStringLiteral("Елена Стоянова")}});
    }
    // Fills every buyer field the header needs. Without them, accepting the header is refused as
    // incomplete, as the first test shows.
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
    // The handler is queued before Add is clicked, because the line dialog runs modally inside
    // that click. The fields are set directly and OK is clicked, so the price with VAT is the only
    // price given and the dialog works out the rest.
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
    // A line typed as a clerk does: Tab from field to field, Enter to add it.
    // `withoutVat` typed (for a VAT-registered seller) instead of the price with VAT.
    void typeLine(TfmFactSt *w, const QString &what, const QString &unit, const QString &qty,
                  const QString &withVat, const QString &withoutVat = {})
    {
        // Follows the line dialog's focus order and asserts it at each step: name, unit, quantity,
        // price without VAT, price with VAT. An empty text types nothing and leaves the field as
        // the dialog filled it, so giving only withVat lets the dialog derive the price without
        // VAT, and giving only withoutVat does the reverse.
        onDialog<TfrmFactLine>([=](TfrmFactLine *d) {
            auto type = [&](const QString &text) {
                if (!text.isEmpty())
                    typeText(QApplication::focusWidget(), text);
            };
            auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
            // The dialog must open with the goods name focused; a failed ASSERT here returns from
            // the handler lambda only.
            ASSERT_EQ(QApplication::focusWidget(), d->eStoka);
            type(what);
            tab();
            type(unit);
            tab();
            ASSERT_EQ(QApplication::focusWidget(), d->eAmnt);
            type(qty);
            tab();
            ASSERT_EQ(QApplication::focusWidget(), d->ePrice);
            type(withoutVat);
            tab();
            ASSERT_EQ(QApplication::focusWidget(), d->ePriceDDS);
            type(withVat);
            // Return is pressed in the price-with-VAT field, as a clerk finishes a line.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        click(w->btnAdd);
    }
    // With -layout, columns are kept by spacing and pages are split by form feeds. With -raw, text
    // keeps the order in which it was drawn, which the golden files and the exact line matches
    // rely on. Only standard output is returned, after up to 20 seconds, so a failing or missing
    // tool yields empty text and the checks that follow fail.
    static QString pdfText(const QString &path, bool raw = false)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {raw ? QStringLiteral("-raw") : QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Inserts one bank with both a plain and a VAT account; the header's account chooser then
    // offers this record.
    void bankAccount()
    {
        db().insert(QStringLiteral("banks"), {{QStringLiteral("Name"), QStringLiteral("Първа банка")},
                                              {QStringLiteral("Kod"), QStringLiteral("12345678")},
                                              {QStringLiteral("Smetka"), QStringLiteral("1234567890")},
                                              {QStringLiteral("ddsSmetka"), QStringLiteral("1234567891")}});
    }
};

} // namespace

TEST_P(InvoiceWindowsTest, TheFirstInvoiceNeedsAStartNumberAndIsStoredAndPrinted)
{
    // A VAT-registered seller, so the header's VAT box must come checked and the totals are split
    // into base and VAT.
    settings().setValue(QStringLiteral("DDS Registration"), true);
    // The file the printer callback writes; its text is checked after the windows close.
    const QString pdf = tempPath(QStringLiteral("fact.pdf"));
    bool printed = false;
    // No invoice is stored yet, so the header asks for a start number and focuses the number
    // field.
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Въведете стартoв номер на фактура!")});
        EXPECT_EQ(d->focusWidget(), d->eFNo);
        EXPECT_TRUE(d->chkDDS->isChecked());
        EXPECT_EQ(d->eOtgIzdal->text(), QStringLiteral("Петър Иванов"));
        EXPECT_EQ(d->ePlace->text(), QStringLiteral("Пловдив"));
        // Incomplete data is refused and the window stays.
        click(d->btnOk);
        // The refusal is the last prompt recorded, and the window stays open for correction.
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Непълно въведени данни!"));
        ASSERT_TRUE(d->isVisible());
        d->eFNo->setText(QStringLiteral("12"));
        fillBuyer(d);
        click(d->btnOk);
        // On acceptance the typed number is padded to ten digits, so 12 becomes 0000000012, the
        // form that is stored and printed.
        EXPECT_EQ(d->eFNo->text(), QStringLiteral("0000000012"));
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            EXPECT_EQ(w->btnOk->text(), QStringLiteral("Печат и запис"));
            // Both prices include VAT: 3 × 12 = 36 and 1 × 24 = 24.
            addLine(w, QStringLiteral("Захранващ блок"), QStringLiteral("3"), QStringLiteral("12"));
            addLine(w, QStringLiteral("Труд"), QStringLiteral("1"), QStringLiteral("24"));
            EXPECT_EQ(w->grid->rowCount(), 2);
            // 60 with VAT at 20% is 50 without VAT plus 10 VAT; the words line spells out the 60.
            EXPECT_EQ(w->SumNoDDS->text(), QStringLiteral("50.00"));
            EXPECT_EQ(w->stDDS->text(), QStringLiteral("10.00"));
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("60.00"));
            EXPECT_EQ(w->lbBroy->text(), QStringLiteral("   60.00 - Шестдесет лв. 00 ст."));
            // The callback replaces real printing and returns whether printing succeeded. The
            // declined-print test shows that a false result still leaves the invoice stored.
            w->printer = [&](const TqrFact &fact) {
                printed = fact.writePdf(pdf);
                return printed;
            };
            click(w->btnOk);
        });
    });
    // issueInvoice runs the queued dialogs. Here the invoice was both stored and printed and the
    // result is true; when the print is declined it is false.
    EXPECT_TRUE(issueInvoice(session, nullptr));
    EXPECT_TRUE(printed);
    // MORLENTA_KEEP_PDF names a folder to look at the printout in.
    if (const QString keep = qEnvironmentVariable("MORLENTA_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(pdf, keep + QStringLiteral("/invoice.pdf"));
    // One stored header carries the padded number and the total 60, and FactOpis holds one row per
    // line.
    EXPECT_EQ(db().scalar(QStringLiteral("select FactNo from FactData")).toString(),
              QStringLiteral("0000000012"));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select EndSum from FactData")).toDouble(), 60);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactOpis")).toInt(), 2);

    // Two pages: the original, then the copy, each with the amount in figures and words.
    const QString text = pdfText(pdf);
    // Form feeds split the layout text into pages; pages[0] must be the original and pages[1] the
    // copy.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ОРИГИНАЛ")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("КОПИЕ")));
    for (const QString &page : pages.mid(0, 2)) {
        EXPECT_TRUE(page.contains(QStringLiteral("№ 0000000012")));
        EXPECT_TRUE(page.contains(QStringLiteral("Шестдесет лв. 00 ст.")));
        EXPECT_TRUE(page.contains(QStringLiteral("Морлента Сервиз ООД")));
        EXPECT_TRUE(page.contains(QStringLiteral("Ек'о ООД")));
        // 30.00 is the first line's value without VAT, 3 × 12 / 1.2. 10.00 is both its unit price
        // without VAT and the invoice's VAT.
        EXPECT_TRUE(page.contains(QStringLiteral("30.00")));
        EXPECT_TRUE(page.contains(QStringLiteral("10.00")));
    }
}

TEST_P(InvoiceWindowsTest, ADeclinedPrintKeepsTheInvoiceStoredAndAsksBeforeLeaving)
{
    // Not VAT-registered, so a price typed with VAT is the whole amount of the line.
    settings().setValue(QStringLiteral("DDS Registration"), false);
    bankAccount();
    const qint64 id = firm(QStringLiteral("Алфа ЕООД"));
    // A stored invoice numbered 41 makes the next number 42. It is filled in and read-only, so no
    // start number is asked.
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
        // Choosing a client firm fills the buyer's data from that firm and locks the name field.
        d->rdClient->click();
        EXPECT_EQ(d->eDN->text(), QStringLiteral("1234567890"));
        EXPECT_EQ(d->eName->text(), QStringLiteral("Елена Стоянова"));
        EXPECT_TRUE(d->eClient->isReadOnly());
        // Paid by bank into no account: refused.
        d->chkBank->setChecked(true);
        // Bank payment is ticked with no account chosen, so saving is refused and the window
        // stays.
        click(d->btnOk);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Изберете банкова сметка за плащането!"));
        ASSERT_TRUE(d->isVisible());
        d->chkBank->setChecked(false);
        // Unticking and ticking again opens the account chooser, whose first record is taken into
        // the account field.
        onDialog<TfmIzbSmetka>([](TfmIzbSmetka *c) { click(c->btnRec); });
        d->chkBank->click();
        EXPECT_EQ(d->eSmetka->text(), QStringLiteral("1234567890"));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            addLine(w, QStringLiteral("Ремонт"), QStringLiteral("1"), QStringLiteral("100"));
            // Both ways with the whole amount as cash: refused.
            click(w->btnOk);
            // With both cash and bank ticked and the whole 100 still counted as cash, saving is
            // refused.
            EXPECT_TRUE(prompt.texts().last().startsWith(QStringLiteral("Отбелязали сте, че фактурата")));
            // 40 paid in cash leaves 100 − 40 = 60 for the bank, shown in figures and words.
            // editingFinished is emitted by hand because setText does not emit it.
            w->sumBroy->setText(QStringLiteral("40"));
            Q_EMIT w->sumBroy->editingFinished();
            EXPECT_EQ(w->sumBank->text(), QStringLiteral("60.00"));
            EXPECT_EQ(w->lbBank->text(), QStringLiteral("   60.00 - Шестдесет лв. 00 ст."));
            // The printer reports failure. The invoice is still stored, the window becomes
            // print-only with Add hidden, and leaving asks for confirmation.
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
    // The result is false because nothing was printed, yet the row is stored with total 100 and 60
    // paid by bank.
    EXPECT_FALSE(issueInvoice(session, nullptr));
    EXPECT_EQ(db().firstRow(QStringLiteral(
                  "select FactNo, EndSum, sumBank from FactData where FactNo <> '0000000041'")),
              (QVariantList{QStringLiteral("0000000042"), 100.0, 60.0}));
    // The firm's id is only checked to confirm that the insert happened.
    EXPECT_GT(id, 0);
}

TEST_P(InvoiceWindowsTest, NonInvoicedRowsBecomeOneInvoiceAndLeaveTheList)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    // Four amounts of 120 each wait for an invoice for the same firm.
    const qint64 id = firm(QStringLiteral("Бета ООД"));
    for (int i = 1; i <= 4; ++i)
        db().insert(QStringLiteral("payNoFact"),
                    {{QStringLiteral("idClient"), id},
                     {QStringLiteral("data"), QDate(2026, 3, i)},
                     {QStringLiteral("opis"), QStringLiteral("Ремонт - сервизна поръчка № %1").arg(i)},
                     {QStringLiteral("suma"), 120.0}});
    TfrmNoFactured w(session, 0);
    w.show();
    ASSERT_EQ(w.grid->rowCount(), 4);
    // Three of the four rows are selected; the fourth must stay in the list.
    for (int r = 0; r < 3; ++r)
        w.grid->selectionModel()->select(w.grid->model()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The answer is queued before the command asks its question.
    prompt.expectQuestion(QStringLiteral("Ще се създаде фактура"), PromptAnswer::Yes);
    // The buyer comes from the firm of the selected amounts and is locked.
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(d->eClient->text(), QStringLiteral("Бета ООД"));
        EXPECT_TRUE(d->eClient->isReadOnly());
        // 7 typed into the number field is stored as 0000000007 once accepted.
        typeInto(d->eFNo, QStringLiteral("7"));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *st) {
            ASSERT_EQ(st->grid->rowCount(), 3);
            // Each 120 with VAT becomes a line of 100.00 without VAT, and 3 × 120 = 360 with VAT.
            EXPECT_EQ(st->grid->item(0, 3)->text(), QStringLiteral("100.00"));
            EXPECT_EQ(st->SumDDS->text(), QStringLiteral("360.00"));
            st->printer = [](const TqrFact &) { return true; };
            click(st->btnOk);
        });
    });
    // mnNewDog invoices the selection; the three invoiced rows leave both the grid and the
    // payNoFact table.
    click(w.mnNewDog);
    EXPECT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payNoFact")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select EndSum from FactData")).toDouble(), 360);
    EXPECT_EQ(db().scalar(QStringLiteral("select FactNo from FactData")).toString(),
              QStringLiteral("0000000007"));

    // Deleting by hand.
    w.grid->selectRow(0);
    // Deleting asks for confirmation first; the answers are queued before the click.
    prompt.expectQuestion(QStringLiteral("Ще бъдат изтрити"), PromptAnswer::Yes, PromptAnswer::No);
    click(w.TBItem1);
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payNoFact")).toInt(), 0);
    // Nothing selected: neither command asks anything.
    click(w.mnNewDog);
    // With nothing selected, neither the invoicing command nor the delete command may prompt.
    click(w.TBItem1);
}

// Amounts paid on the fiscal device carry their sale numbers onto the invoice:
// each number once, in the order of the amounts, stored with the invoice and
// printed on it and on its reprint; an amount without one adds nothing.
TEST_P(InvoiceWindowsTest, AnInvoiceOfPaidAmountsPrintsTheirSaleNumbersAndSoDoesItsReprint)
{
    // Not VAT-registered, so each 10.0 stands as the line amount.
    settings().setValue(QStringLiteral("DDS Registration"), false);
    const qint64 id = firm(QStringLiteral("Бета ООД"));
    const QString a = QStringLiteral("DT517985-0003-0000012"), b = QStringLiteral("DT517985-0001-0000015");
    // a appears twice among the first four rows, b once, and one row has no number. The fifth row,
    // left out of the invoice, has a number of its own.
    const QString unps[] = {a, QString(), b, a, QStringLiteral("DT517985-0001-0000099")};
    // An absent number is stored as a typed null QString rather than as an empty string.
    for (int i = 0; i < 5; ++i)
        db().insert(QStringLiteral("payNoFact"),
                    {{QStringLiteral("idClient"), id},
                     {QStringLiteral("data"), QDate::currentDate()},
                     {QStringLiteral("opis"), QStringLiteral("Плащане %1").arg(i + 1)},
                     {QStringLiteral("suma"), 10.0},
                     {QStringLiteral("Unp"),
                      unps[i].isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(unps[i])}});
    const QString issued = tempPath(QStringLiteral("issued.pdf")),
                  again = tempPath(QStringLiteral("again.pdf")),
                  preview = tempPath(QStringLiteral("preview.pdf"));
    TfrmNoFactured w(session, 0);
    w.show();
    ASSERT_EQ(w.grid->rowCount(), 5);
    for (int r = 0; r < 4; ++r) // the fifth stays awaiting its invoice
        w.grid->selectionModel()->select(w.grid->model()->index(r, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    prompt.expectQuestion(QStringLiteral("Ще се създаде фактура"), PromptAnswer::Yes);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        typeInto(d->eFNo, QStringLiteral("9"));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *st) {
            ASSERT_EQ(st->grid->rowCount(), 4);
            // The preview must carry the numbers as well as the print; the preview callback
            // returns nothing.
            st->previewer = [&](const TqrFact &fact) { fact.writePdf(preview); };
            click(st->btnPrev);
            st->printer = [&](const TqrFact &fact) { return fact.writePdf(issued); };
            click(st->btnOk);
        });
    });
    click(w.mnNewDog);
    ASSERT_EQ(w.grid->rowCount(), 1);
    // Expected on the invoice: a and b once each, a first because its first row comes first, and
    // nothing for the row without a number.
    const QString numbers = QStringLiteral("УНП: ") + a + QStringLiteral(", ") + b;
    EXPECT_EQ(db().scalar(QStringLiteral("select Unp from FactData")).toString(),
              a + QStringLiteral(", ") + b);
    // The raw text keeps the numbers on one line, so an exact line match is required.
    for (const QString &path : {preview, issued})
        EXPECT_TRUE(pdfText(path, true).split(QLatin1Char('\n')).contains(numbers))
            << pdfText(path, true).toStdString();

    // The register opened on today lists the one invoice, and Button1 reprints it through the
    // invoice windows.
    TfmSprFact reg(session, QDate::currentDate());
    reg.show();
    ASSERT_EQ(reg.mView->topLevelItemCount(), 1);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *st) {
            st->printer = [&](const TqrFact &fact) { return fact.writePdf(again); };
            click(st->btnOk);
            // If the lines window is still open after printing, it is closed so the reprint
            // command can return.
            if (st->isVisible())
                st->done(QDialog::Rejected);
        });
    });
    click(reg.Button1);
    EXPECT_TRUE(pdfText(again, true).split(QLatin1Char('\n')).contains(numbers))
        << pdfText(again, true).toStdString();
    // The reprint stores nothing new, so the numbers stay as they were first stored.
    EXPECT_EQ(db().scalar(QStringLiteral("select Unp from FactData")).toString(),
              a + QStringLiteral(", ") + b);
}

TEST_P(InvoiceWindowsTest, TheRegisterCancelsWithinTwentyFiveDaysAndNeverDeletes)
{
    // A fixed today makes the ages exact: 26 days before 30.05.2026 is 04.05 and 25 days before is
    // 05.05, both in May.
    const QDate today(2026, 5, 30);
    // Stores an invoice of 120 with 20 paid by bank, and one line of 2 × 50.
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
    // The invoice 400 days old lies outside the month, so it appears only once both dates are
    // cleared.
    stored("0000000001", 26);
    stored("0000000002", 25);
    stored("0000000000", 400);
    TfmSprFact w(session, today);
    w.show();
    // The month so far; with both dates cleared every invoice.
    EXPECT_EQ(w.mView->topLevelItemCount(), 2);
    // Refresh stays disabled until a date changes; clearing both enables it.
    EXPECT_FALSE(w.btnRefresh->isEnabled());
    setDateOf(w.frDate, QDate());
    setDateOf(w.toDate, QDate());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    click(w.btnRefresh);
    ASSERT_EQ(w.mView->topLevelItemCount(), 3);
    // The line under its own captions, not under the invoice's.
    ASSERT_EQ(w.mView->topLevelItem(1)->childCount(), 2);
    // Row 1 is invoice 0000000001. Its first child holds the captions and its second the one line,
    // 2 × 50.00 = 100.00.
    const QTreeWidgetItem *captions = w.mView->topLevelItem(1)->child(0),
                          *line = w.mView->topLevelItem(1)->child(1);
    EXPECT_EQ(QStringList({captions->text(1), captions->text(2), captions->text(3), captions->text(4),
                           captions->text(5)}),
              QStringList({QStringLiteral("Стока / услуга"), QStringLiteral("Кол."), QStringLiteral("Мярка"),
                           QStringLiteral("Ед. цена"), QStringLiteral("Стойност")}));
    EXPECT_EQ(QStringList({line->text(1), line->text(2), line->text(3), line->text(4), line->text(5)}),
              QStringList({QStringLiteral("Услуга"), QStringLiteral("2"), QStringLiteral("бр."),
                           QStringLiteral("50.00"), QStringLiteral("100.00")}));
    EXPECT_EQ(w.mView->topLevelItem(1)->text(8), QStringLiteral("100.00")); // without VAT
    // At 26 days the invoice is past the cancellation limit, so cancelling is off while reprinting
    // stays on.
    w.mView->setCurrentItem(w.mView->topLevelItem(1));
    EXPECT_FALSE(w.BitBtn3->isEnabled()); // 26 days
    EXPECT_TRUE(w.Button1->isEnabled());
    w.mView->setCurrentItem(w.mView->topLevelItem(2));
    ASSERT_TRUE(w.BitBtn3->isEnabled()); // 25 days
    // Cancelling marks the invoice with a text and today's date instead of deleting it, so the
    // FactOpis count stays 3.
    prompt.expectQuestion(QStringLiteral("Моля потвърдете анулирането на фактурата!"), PromptAnswer::Yes,
                          PromptAnswer::No);
    click(w.BitBtn3);
    EXPECT_EQ(
        db().scalar(QStringLiteral("select Deleted from FactData where FactNo = '0000000002'")).toString(),
        QStringLiteral("Анулирана на 30.05.2026"));
    // The cancelled invoice stays current, and neither cancelling nor reprinting is offered for it
    // any more.
    EXPECT_EQ(w.focused()->factNo, QStringLiteral("0000000002"));
    EXPECT_FALSE(w.BitBtn3->isEnabled());
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactOpis")).toInt(), 3);

    // The reprint goes through the invoice windows with the stored lines and split.
    w.mView->setCurrentItem(w.mView->topLevelItem(1));
    bool shown = false;
    // The callback gets the stored invoice, and reprintInvoice rebuilds it: one line, 120 with
    // VAT, split as 120 − 20 = 100 cash and 20 by bank.
    w.reprint = [&](const StoredInvoice &s) {
        const Invoice inv = reprintInvoice(s);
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
    // An end date of 05.06, after today, is pulled back to today, 30.05.
    setDateOf(w.toDate, QDate(2026, 6, 5));
    EXPECT_EQ(dateOf(w.toDate), today);
    // An end of 01.05, before the start of 10.05, is pulled up to the start.
    setDateOf(w.toDate, QDate(2026, 5, 1));
    EXPECT_EQ(dateOf(w.toDate), QDate(2026, 5, 10));
    // A start of 20.05, after the end of 10.05, is pulled back to the end.
    setDateOf(w.frDate, QDate(2026, 5, 20));
    EXPECT_EQ(dateOf(w.frDate), QDate(2026, 5, 10));
}

TEST_P(InvoiceWindowsTest, BankAccountsAreCheckedAndChosenForTheInvoice)
{
    // The chooser's New button opens the bank window, whose handler is queued first.
    TfmIzbSmetka chooser(session);
    chooser.show();
    onDialog<TfmBank>([&](TfmBank *b) {
        click(b->btnNew);
        EXPECT_TRUE(b->grEdit->isVisible());
        EXPECT_EQ(b->focusWidget(), b->eName);
        b->eName->setText(QStringLiteral("Първа банка"));
        // A code of seven digits is refused and focus returns to the code field.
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
        // The same account number under another bank is refused as a duplicate, and the edit panel
        // stays open.
        b->eName->setText(QStringLiteral("Втора банка"));
        b->eKod->setText(QStringLiteral("87654321"));
        b->eSmetka->setText(QStringLiteral("1234567890"));
        click(b->btnRec);
        EXPECT_EQ(prompt.texts().last(), QStringLiteral("Такава банкова сметка вече е въведена!"));
        EXPECT_TRUE(b->grEdit->isVisible());
        click(b->BtnCancel);
        click(b->btnExit);
    });
    // After the bank window closes, the chooser's grid holds the one bank saved. Choosing returns
    // it with an empty VAT account, since none was typed.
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
    // No VAT setting is stored, so the status is asked first; answering No leaves the VAT box
    // unticked.
    prompt.expectQuestion(QStringLiteral("Вашата фирма регистрирана ли е по Закона за ДДС?"),
                          PromptAnswer::No);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_FALSE(d->chkDDS->isChecked());
        d->eFNo->setText(QStringLiteral("1"));
        // A DateNa set three days ahead reads back as today.
        d->DateNa->setDate(QDate::currentDate().addDays(3));
        EXPECT_EQ(d->DateNa->date(), QDate::currentDate());
        fillBuyer(d);
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            addLine(w, QStringLiteral("Кабел"), QStringLiteral("3"), QStringLiteral("12"));
            // Not registered, so the 12 typed with VAT stands as the unit price and no sum without
            // VAT is shown.
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("12.00"));
            EXPECT_EQ(w->SumNoDDS->text(), QString());
            // Button2 reopens the header. Ticking VAT there converts the lines once: 12 / 1.2 =
            // 10.00, 3 × 10 = 30.00 without VAT, and 36.00 in all.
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
            // Accepting the header unchanged keeps 10.00; a second conversion would have given
            // 8.33.
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("10.00"));
            // Leaving without printing or saving is confirmed with Yes.
            prompt.expectQuestion(QStringLiteral("без да отпечатате и без запис"), PromptAnswer::Yes,
                                  PromptAnswer::No);
            click(w->btnExit);
        });
    });
    // Nothing is stored, yet the VAT answer is kept as true from the switch and the place setting
    // is unchanged.
    EXPECT_FALSE(issueInvoice(session, nullptr));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactData")).toInt(), 0);
    EXPECT_TRUE(settings().flag(QStringLiteral("DDS Registration")));
    EXPECT_EQ(settings().text(QStringLiteral("Fact place")), QStringLiteral("Пловдив"));
}

TEST_P(InvoiceWindowsTest, AReprintPrintsTheStoredInvoiceAndStoresNothingNew)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    // A VAT invoice of one line, 2 × 30 with VAT, is stored straight through saveInvoice without
    // any window; the number returned is the header's.
    Invoice inv(true);
    ASSERT_FALSE(inv.addLine(
        {QStringLiteral("Диагностика"), QStringLiteral("бр."), QStringLiteral("2"), QStringLiteral("30")}));
    InvoiceHeader h;
    h.number = QStringLiteral("0000000005");
    h.date = QDate::currentDate();
    h.name = QStringLiteral("Делта ООД");
    h.dn = QStringLiteral("1234567890");
    h.bstat = QStringLiteral("123456789");
    h.adres = QStringLiteral("Бургас");
    h.mol = QStringLiteral("Стоян Колев");
    h.receiver = h.otgClient = QStringLiteral("Ани Колева");
    h.place = QStringLiteral("Бургас");
    ASSERT_EQ(saveInvoice(session, h, inv), QStringLiteral("0000000005"));
    // With both bounds empty, the one stored invoice comes back.
    const auto stored = loadInvoices(db(), {}, {});
    ASSERT_EQ(stored.size(), 1);
    const QString pdf = tempPath(QStringLiteral("again.pdf"));
    onDialog<TfmFactData>([&](TfmFactData *d) {
        // In reprint mode the header shows the stored number and locks the buyer. The lines window
        // is print-only, with 60 including VAT and 50 without.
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
    // Reprinting stores nothing, so one header and one line remain.
    EXPECT_TRUE(reprintStored(session, nullptr, stored.first()));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactData")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactOpis")).toInt(), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("№ 0000000005")));
    EXPECT_TRUE(text.contains(QStringLiteral("Шестдесет лв. 00 ст.")));
    EXPECT_TRUE(text.contains(QStringLiteral("КОПИЕ")));
    // Stored but never printed: its first print is the original.
    EXPECT_TRUE(text.contains(QStringLiteral("ОРИГИНАЛ")));
    // As its first print, it is the original, so no duplicate mark appears.
    EXPECT_FALSE(text.contains(QStringLiteral("ДУБЛИКАТ")));
}

TEST_P(InvoiceWindowsTest, TheDiscountIsTypedWithVatRightAfterItsReason)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    // The windows are built directly on a new header, without issueInvoice, so no buyer or number
    // is needed.
    TfmFactData data(session, FactMode::New);
    TfmFactSt w(session, data, Invoice(true));
    w.show();
    // 3 × 12 with VAT gives 36.00.
    typeLine(&w, QStringLiteral("Кабел"), QStringLiteral("бр."), QStringLiteral("3"), QStringLiteral("12"));
    ASSERT_EQ(w.SumDDS->text(), QStringLiteral("36.00"));
    // The discount dialog opens with a reason already in the name field and the cursor after it,
    // so typed words follow that reason. The dialog has no quantity field.
    onDialog<TfrmOtst>([&](TfrmOtst *d) {
        ASSERT_EQ(QApplication::focusWidget(), d->eStoka);
        EXPECT_EQ(d->eStoka->cursorPosition(), d->eStoka->text().size());
        EXPECT_FALSE(d->eAmnt->isVisible());
        typeText(d->eStoka, QStringLiteral("за редовен клиент"));
        QTest::keyClick(d->eStoka, Qt::Key_Tab);
        // The amount with VAT comes next, as the discount is meant.
        ASSERT_EQ(QApplication::focusWidget(), d->ePriceDDS);
        // 12 typed as the amount with VAT; Tab works out 12 / 1.2 = 10.00 without VAT.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d->ePrice);
        EXPECT_EQ(d->ePrice->text(), QStringLiteral("10.00"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    click(w.btnOtst);
    // The discount becomes its own line with a negative price and the typed words added to its
    // reason.
    ASSERT_EQ(w.invoice().lines().size(), 2);
    const InvoiceLine &discount = w.invoice().lines().last();
    EXPECT_TRUE(discount.discount);
    EXPECT_EQ(discount.stoka, QStringLiteral("Отстъпка за редовен клиент"));
    EXPECT_DOUBLE_EQ(discount.price, -10);
    // 30 − 10 = 20 without VAT, 4 VAT and 24 in all. Only one discount is allowed, so the button
    // turns off.
    EXPECT_EQ(w.SumNoDDS->text(), QStringLiteral("20.00"));
    EXPECT_EQ(w.stDDS->text(), QStringLiteral("4.00"));
    EXPECT_EQ(w.SumDDS->text(), QStringLiteral("24.00"));
    EXPECT_FALSE(w.btnOtst->isEnabled());
    prompt.expectQuestion(QStringLiteral("без да отпечатате и без запис"), PromptAnswer::Yes);
    click(w.btnExit);
}

// A price typed without VAT stands as typed: passing through the field with
// VAT, which shows the price worked out from it, does not work the typed
// price back from that rounded figure. Only a price typed with VAT makes the
// price without VAT.
TEST_P(InvoiceWindowsTest, APriceTypedWithoutVatStandsAsTyped)
{
    // VAT-registered, so the line dialog converts between the two prices at 20%.
    settings().setValue(QStringLiteral("DDS Registration"), true);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        // The prefilled number is typed over, as a clerk would.
        typeOver(d->eFNo, QStringLiteral("5"));
        fillBuyer(d);
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            onDialog<TfrmFactLine>([&](TfrmFactLine *l) {
                ASSERT_EQ(QApplication::focusWidget(), l->eStoka);
                typeText(l->eStoka, QStringLiteral("Тонер"));
                QTest::keyClick(l->eStoka, Qt::Key_Tab);
                typeText(QApplication::focusWidget(), QStringLiteral("бр."));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), l->eAmnt);
                QTest::keyClicks(l->eAmnt, QStringLiteral("7"));
                QTest::keyClick(l->eAmnt, Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), l->ePrice);
                // 3.33 is typed without VAT. Tab to the VAT field shows 3.33 × 1.2 = 3.996,
                // rounded to 4.00; the sums are 7 × 3.33 = 23.31 and 23.31 × 1.2 = 27.972, shown
                // as 27.97.
                QTest::keyClicks(l->ePrice, QStringLiteral("3.33"));
                QTest::keyClick(l->ePrice, Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), l->ePriceDDS);
                EXPECT_EQ(l->ePriceDDS->text(), QStringLiteral("4.00"));
                EXPECT_EQ(l->lbSuma->text(), QStringLiteral("23.31"));
                EXPECT_EQ(l->lbSumaDDS->text(), QStringLiteral("27.97"));
                // Leaving through the VAT field must keep exactly 3.33; working back from 4.00
                // would give 3.333….
                QTest::keyClick(l->ePriceDDS, Qt::Key_Return);
            });
            click(w->btnAdd);
            ASSERT_EQ(w->invoice().lines().size(), 1);
            EXPECT_DOUBLE_EQ(w->invoice().lines()[0].price, 3.33);
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("3.33"));
            EXPECT_EQ(w->grid->item(0, 4)->text(), QStringLiteral("23.31"));

            // The price with VAT typed over the one shown makes the price without VAT.
            onDialog<TfrmFactLine>([&](TfrmFactLine *l) {
                typeText(l->eStoka, QStringLiteral("Барабан"));
                QTest::keyClick(l->eStoka, Qt::Key_Tab);
                typeText(QApplication::focusWidget(), QStringLiteral("бр."));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClicks(l->eAmnt, QStringLiteral("3"));
                QTest::keyClick(l->eAmnt, Qt::Key_Tab);
                QTest::keyClicks(l->ePrice, QStringLiteral("3.33"));
                QTest::keyClick(l->ePrice, Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), l->ePriceDDS);
                // 12.03 typed over the shown price makes the price without VAT 12.03 / 1.2 =
                // 10.025, kept to three places; 3 × 10.025 = 30.075, shown as 30.08.
                QTest::keyClicks(l->ePriceDDS, QStringLiteral("12.03"));
                QTest::keyClick(l->ePriceDDS, Qt::Key_Tab);
                EXPECT_EQ(l->ePrice->text(), QStringLiteral("10.025"));
                EXPECT_EQ(l->lbSuma->text(), QStringLiteral("30.08"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            click(w->btnAdd);
            ASSERT_EQ(w->invoice().lines().size(), 2);
            EXPECT_DOUBLE_EQ(w->invoice().lines()[1].price, 10.025);
            EXPECT_EQ(w->grid->item(1, 4)->text(), QStringLiteral("30.08"));
            // Totals come from the line sums: 23.31 + 30.08 = 53.39, VAT 53.39 × 0.2 = 10.678
            // rounded to 10.68, and 64.07 in all.
            EXPECT_EQ(w->SumNoDDS->text(), QStringLiteral("53.39"));
            EXPECT_EQ(w->stDDS->text(), QStringLiteral("10.68"));
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("64.07"));
            w->printer = [](const TqrFact &) { return true; };
            click(w->btnOk);
        });
    });
    ASSERT_TRUE(issueInvoice(session, nullptr));
    // The stored lines keep the unrounded 10.025 together with the rounded line sums.
    EXPECT_EQ(db().rows(QStringLiteral("select Amnt, EUPrice, Suma from FactOpis order by id")),
              (QList<QVariantList>{{7.0, 3.33, 23.31}, {3.0, 10.025, 30.08}}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select SumNoDDS, DDS, EndSum from FactData")),
              (QVariantList{53.39, 10.68, 64.07}));
}

TEST_P(InvoiceWindowsTest, AnInvoiceIsPrintedAndPrintedAgainFromTheRegisterAsIssued)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    // A print footer that becomes part of the golden page text.
    session.printFooter = QStringLiteral("Морлента Сервиз - ремонт на офис техника, тел. 032 123 456");
    bankAccount();
    const QString original = tempPath(QStringLiteral("original.pdf")),
                  again = tempPath(QStringLiteral("again.pdf"));
    QString printed;
    onDialog<TfmFactData>([&](TfmFactData *d) {
        typeOver(d->eFNo, QStringLiteral("41"));
        // Invoice date 14.03.2026 and DateNa 13.03.2026; the reprint later shows DateNa as it was
        // stored.
        d->eDate->setDate(QDate(2026, 3, 14));
        d->DateNa->setDate(QDate(2026, 3, 13));
        typeOver(d->eClient, QStringLiteral("Ек'о ООД"));
        typeOver(d->eDN, QStringLiteral("BG1234567890"));
        typeOver(d->eBSt, QStringLiteral("1234567890"));
        typeOver(d->eAdres, QStringLiteral("Варна, ул. Шипка 3"));
        typeOver(d->eMol, QStringLiteral("Иван Петров"));
        typeOver(d->eOtgClient, QStringLiteral("Мария Петрова"));
        typeOver(d->eName, QStringLiteral("Георги Колев"));
        typeOver(d->eLK, QStringLiteral("645123456"));
        // The account chooser takes the one bank; ticking bank payment fills the account and the
        // bank name.
        onDialog<TfmIzbSmetka>([](TfmIzbSmetka *c) { click(c->btnRec); });
        d->chkBank->click();
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            // The first line is typed with VAT: 12.03 becomes 10.025, and 3 × 10.025 = 30.08. The
            // second is typed without VAT: 2 × 25.55 = 51.10. That gives 81.18 without VAT, VAT of
            // 16.236 rounded to 16.24, and 97.42 in all.
            typeLine(w, QStringLiteral("Захранващ блок"), QStringLiteral("бр."), QStringLiteral("3"),
                     QStringLiteral("12.03"));
            typeLine(w, QStringLiteral("Труд"), QStringLiteral("ч"), QStringLiteral("2"), {},
                     QStringLiteral("25.55"));
            EXPECT_EQ(w->grid->item(0, 3)->text(), QStringLiteral("10.025"));
            EXPECT_EQ(w->grid->item(0, 4)->text(), QStringLiteral("30.08"));
            EXPECT_EQ(w->grid->item(1, 3)->text(), QStringLiteral("25.55"));
            EXPECT_EQ(w->SumNoDDS->text(), QStringLiteral("81.18"));
            EXPECT_EQ(w->stDDS->text(), QStringLiteral("16.24"));
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("97.42"));
            // The window is the clerk's again once the line dialog is gone.
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            // 40 in cash, then Tab: 97.42 − 40 = 57.42 by bank.
            typeOver(w->sumBroy, QStringLiteral("40"));
            QTest::keyClick(w->sumBroy, Qt::Key_Tab);
            EXPECT_EQ(w->sumBank->text(), QStringLiteral("57.42"));
            w->printer = [&](const TqrFact &fact) { return fact.writePdf(original); };
            click(w->btnOk);
            // The window is closed by hand if it is still open after printing, so issueInvoice
            // returns.
            if (w->isVisible())
                w->done(QDialog::Rejected);
        });
    });
    ASSERT_TRUE(issueInvoice(session, nullptr));
    const QString first = pdfText(original, true);
    // The raw text of the original must match its golden file.
    expectGolden(first, QStringLiteral("invoice_original.txt"));

    // The register shows the printed figures and prints the same invoice again as its duplicate.
    TfmSprFact reg(session, QDate(2026, 3, 20));
    // The register opened on 20.03.2026 shows March. Columns 7 to 9 hold the total, the sum
    // without VAT and the VAT, as printed.
    reg.show();
    ASSERT_EQ(reg.mView->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = reg.mView->topLevelItem(0);
    EXPECT_EQ(QStringList({row->text(7), row->text(8), row->text(9)}),
              QStringList({QStringLiteral("97.42"), QStringLiteral("81.18"), QStringLiteral("16.24")}));
    onDialog<TfmFactData>([&](TfmFactData *d) {
        EXPECT_EQ(d->eName->text(), QStringLiteral("Георги Колев"));
        EXPECT_EQ(d->eLK->text(), QStringLiteral("645123456"));
        EXPECT_EQ(d->eOtgClient->text(), QStringLiteral("Мария Петрова"));
        EXPECT_EQ(d->DateNa->date(), QDate(2026, 3, 13));
        // In a reprint every buyer and receiver field is read-only, and both payment ways come
        // ticked with the stored account.
        for (QLineEdit *e : {d->eName, d->eLK, d->eOtgClient, d->eClient, d->ePlace})
            EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_TRUE(d->chkBroy->isChecked());
        EXPECT_TRUE(d->chkBank->isChecked());
        EXPECT_EQ(d->eSmetka->text(), QStringLiteral("1234567890"));
        EXPECT_EQ(d->eBanka->text(), QStringLiteral("Първа банка"));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("97.42"));
            // The cash part cannot be changed in a reprint.
            EXPECT_FALSE(w->sumBroy->isEnabled());
            w->printer = [&](const TqrFact &fact) { return fact.writePdf(again); };
            click(w->btnOk);
            if (w->isVisible())
                w->done(QDialog::Rejected);
        });
    });
    click(reg.Button1);
    const QString second = pdfText(again, true);
    expectGolden(second, QStringLiteral("invoice_duplicate.txt"));
    // The reprint is marked as a duplicate because the invoice was printed before. Replacing that
    // mark with the original's gives the first text exactly.
    EXPECT_EQ(QString(second).replace(QStringLiteral("ДУБЛИКАТ"), QStringLiteral("ОРИГИНАЛ")), first);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactData")).toInt(), 1);
}

TEST_P(InvoiceWindowsTest, AClerkWithoutTheClientRegisterRightNeverReachesIt)
{
    settings().setValue(QStringLiteral("DDS Registration"), false);
    // Rights are a string indexed by right number minus one. Setting this right's character to '2'
    // withholds the client register, as the test's name has it.
    session.rights[Right::ClientAccounts - 1] = QLatin1Char('2');
    // A stored invoice exists, so no start number is asked.
    db().insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QStringLiteral("0000000001")},
                                             {QStringLiteral("data"), QDate::currentDate()},
                                             {QStringLiteral("EndSum"), 5.0}});
    TfmFactData d(session, FactMode::New);
    d.show();
    {
        // With no client firm stored, choosing a client opens no window. The message says no
        // client firms are entered, and the free buyer stays chosen.
        ModalWatch watch;
        d.rdClient->click();
        EXPECT_EQ(watch.opened, QStringList());
    }
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Няма въведени фирми-клиенти"));
    EXPECT_TRUE(d.rdFree->isChecked());
    // Once a firm exists, the chooser opens and that firm's id becomes the header's client.
    const qint64 id = firm(QStringLiteral("Алфа ЕООД"));
    onDialog<TfrmIzbFirm>([](TfrmIzbFirm *c) { click(c->BitBtn1); });
    d.rdClient->click();
    EXPECT_EQ(d.header().clientId, id);
    // Editing the chosen firm is the client register's work.
    EXPECT_FALSE(d.btnEdit->isEnabled());
}

TEST_P(InvoiceWindowsTest, AmountsAwaitingAnInvoiceNeedTheIssueRightBeforeAnythingIsFilled)
{
    // The issue-invoice right is withheld.
    session.rights[Right::IssueInvoice - 1] = QLatin1Char('2');
    const qint64 id = firm(QStringLiteral("Бета ООД"));
    db().insert(QStringLiteral("payNoFact"),
                {{QStringLiteral("idClient"), id},
                 {QStringLiteral("data"), QDate(2026, 3, 1)},
                 {QStringLiteral("opis"), QStringLiteral("Ремонт - сервизна поръчка № 1")},
                 {QStringLiteral("suma"), 120.0}});
    TfrmNoFactured w(session, 0);
    w.show();
    ASSERT_EQ(w.grid->rowCount(), 1);
    w.grid->selectRow(0);
    // With a row selected, the invoicing command is still disabled.
    EXPECT_FALSE(w.mnNewDog->isEnabled());
    {
        ModalWatch watch;
        // Called directly, both entry points return false without opening any window or asking
        // anything, and the amount stays in payNoFact.
        EXPECT_FALSE(invoiceNoFact(session, &w, int(id), loadNoFact(db(), int(id))));
        EXPECT_FALSE(issueInvoice(session, &w));
        EXPECT_EQ(watch.opened, QStringList());
    }
    EXPECT_TRUE(prompt.records().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from payNoFact")).toInt(), 1);
}

TEST_P(InvoiceWindowsTest, OfTwoFirmsOfOneNameTheOneChosenIsTaken)
{
    settings().setValue(QStringLiteral("DDS Registration"), false);
    firm(QStringLiteral("Алфа ЕООД"));
    firm(QStringLiteral("Алфа ЕООД"));
    // The later firm gets another DN, so the check below can tell which firm was taken.
    db().execute(QStringLiteral("update firms set DN = ? where id = (select max(id) from firms)"),
                 {QStringLiteral("2222222222")});
    db().insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QStringLiteral("0000000001")},
                                             {QStringLiteral("data"), QDate::currentDate()},
                                             {QStringLiteral("EndSum"), 5.0}});
    TfmFactData d(session, FactMode::New);
    d.show();
    int second = 0;
    // The chooser lists both names and starts at the first. Down moves to the second, whose item
    // data is its firm id.
    onDialog<TfrmIzbFirm>([&](TfrmIzbFirm *c) {
        ASSERT_EQ(c->listFirms->count(), 2);
        EXPECT_EQ(c->listFirms->currentIndex(), 0);
        QTest::keyClick(c->listFirms, Qt::Key_Down);
        ASSERT_EQ(c->listFirms->currentIndex(), 1);
        second = c->listFirms->itemData(1).toInt();
        click(c->BitBtn1);
    });
    d.rdClient->click();
    ASSERT_NE(second, 0);
    // The header takes the chosen id and that firm's DN, not the first firm of the name.
    EXPECT_EQ(d.header().clientId, second);
    EXPECT_EQ(d.eDN->text(), firmById(db(), second)->dn);
}

// A shop that kept leva in 2025 and changed over on 01.01.2026.
void changeOver(data::Database &db)
{
    // One changeover row with Day 01.01.2026. The tests below expect amounts from that day on to
    // be in euro and earlier ones in leva.
    db.insert(QStringLiteral("changeover"),
              {{QStringLiteral("id"), 1},
               {QStringLiteral("Day"), QDate(2026, 1, 1)},
               {QStringLiteral("Made"), QDateTime(QDate(2026, 1, 2), QTime(9, 0))},
               {QStringLiteral("idUser"), 1},
               {QStringLiteral("Kind"), 1},
               {QStringLiteral("Archive"), QString()}});
}

TEST_P(InvoiceWindowsTest, AfterTheChangeoverAnInvoiceIsInEuroAndOneOf2025ReprintsInLeva)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    // The footer appears in the golden euro page.
    session.printFooter = QStringLiteral("Морлента Сервиз - ремонт на офис техника, тел. 032 123 456");
    // An invoice of 2025 as an older version stored it: no currency of its own.
    db().insert(QStringLiteral("FactData"), {{QStringLiteral("FactNo"), QStringLiteral("0000000040")},
                                             {QStringLiteral("ClientName"), QStringLiteral("Гама АД")},
                                             {QStringLiteral("ClientAdres"), QStringLiteral("Русе")},
                                             {QStringLiteral("ClientMOL"), QStringLiteral("Иван Иванов")},
                                             {QStringLiteral("ClientNDR"), QStringLiteral("1234567890")},
                                             {QStringLiteral("ClientBul"), QStringLiteral("123456789")},
                                             {QStringLiteral("ClientOtg"), QStringLiteral("Иван Иванов")},
                                             {QStringLiteral("Poluchil"), QStringLiteral("Иван Иванов")},
                                             {QStringLiteral("Place"), QStringLiteral("Русе")},
                                             {QStringLiteral("data"), QDate(2025, 11, 20)},
                                             {QStringLiteral("EndSum"), 120.0},
                                             {QStringLiteral("sumBank"), 0.0},
                                             {QStringLiteral("VatReg"), true},
                                             {QStringLiteral("SumNoDDS"), 100.0},
                                             {QStringLiteral("DDS"), 20.0},
                                             {QStringLiteral("Printed"), true}});
    // The 2025 invoice's one line: 1 × 100 without VAT.
    db().insert(QStringLiteral("FactOpis"), {{QStringLiteral("FactNo"), QStringLiteral("0000000040")},
                                             {QStringLiteral("Stooka"), QStringLiteral("Ремонт")},
                                             {QStringLiteral("Amnt"), 1.0},
                                             {QStringLiteral("EUPrice"), 100.0},
                                             {QStringLiteral("Merka"), QStringLiteral("бр.")},
                                             {QStringLiteral("Suma"), 100.0}});
    // The changeover row is stored after the 2025 invoice.
    changeOver(db());

    const QString issued = tempPath(QStringLiteral("euro.pdf"));
    // No number is typed, so the stored 0000000040 makes this invoice 0000000041, the number
    // queried below.
    onDialog<TfmFactData>([&](TfmFactData *d) {
        d->eDate->setDate(QDate(2026, 3, 14));
        d->DateNa->setDate(QDate(2026, 3, 13));
        typeOver(d->eClient, QStringLiteral("Ек'о ООД"));
        typeOver(d->eDN, QStringLiteral("BG1234567890"));
        typeOver(d->eBSt, QStringLiteral("1234567890"));
        typeOver(d->eAdres, QStringLiteral("Варна, ул. Шипка 3"));
        typeOver(d->eMol, QStringLiteral("Иван Петров"));
        typeOver(d->eOtgClient, QStringLiteral("Мария Петрова"));
        typeOver(d->eName, QStringLiteral("Георги Колев"));
        typeOver(d->eLK, QStringLiteral("645123456"));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            // 12.03 becomes 10.025, and 3 × 10.025 = 30.08 without VAT. Times 1.2 that is 36.096,
            // shown as 36.10, with words in euro and cents.
            typeLine(w, QStringLiteral("Захранващ блок"), QStringLiteral("бр."), QStringLiteral("3"),
                     QStringLiteral("12.03"));
            EXPECT_EQ(w->SumDDS->text(), QStringLiteral("36.10"));
            EXPECT_EQ(w->lbTotal->text(), QStringLiteral("Общо (EUR):"));
            EXPECT_EQ(w->lbBroy->text(), QStringLiteral("   36.10 - Тридесет и шест евро и 10 цента"));
            w->printer = [&](const TqrFact &fact) { return fact.writePdf(issued); };
            click(w->btnOk);
            if (w->isVisible())
                w->done(QDialog::Rejected);
        });
    });
    ASSERT_TRUE(issueInvoice(session, nullptr));
    expectGolden(pdfText(issued, true), QStringLiteral("invoice_euro.txt"));
    // The new invoice stores the euro currency id.
    EXPECT_EQ(db().scalar(QStringLiteral("select idVal from FactData where FactNo = '0000000041'")).toInt(),
              static_cast<int>(CurEur));

    // The register: each invoice in its currency, the period's totals in euro.
    TfmSprFact reg(session, QDate(2026, 3, 20));
    reg.show();
    // From 01.11.2025 both invoices show, each marked with its own currency.
    setDateOf(reg.frDate, QDate(2025, 11, 1));
    click(reg.btnRefresh);
    ASSERT_EQ(reg.mView->topLevelItemCount(), 2);
    EXPECT_EQ(reg.mView->topLevelItem(0)->text(10), QStringLiteral("лв."));
    EXPECT_EQ(reg.mView->topLevelItem(1)->text(10), QStringLiteral("EUR"));
    // 120.00 лв. = 61.36 EUR; 100.00 лв. = 51.13 EUR; 20.00 лв. = 10.23 EUR.
    EXPECT_EQ(reg.lbTotal->text(), QStringLiteral("Общо: 97.46 EUR, без ДДС 81.21 EUR, ДДС 16.25 EUR"));
    // Totals are in euro: 61.36 + 36.10 = 97.46, 51.13 + 30.08 = 81.21 and 10.23 + 6.02 = 16.25.
    // The note names the fixed rate used for the leva sums.
    EXPECT_EQ(reg.lbNote->text(),
              QStringLiteral("Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583"));
    const QString list = tempPath(QStringLiteral("register.pdf"));
    // The register's print callback writes the grid report, whose totals line carries the euro
    // figures.
    reg.printer = [&](const GridPrinter &report) { ASSERT_TRUE(report.writePdf(list)); };
    click(reg.btnPrn);
    const QString printedList = pdfText(list, true);
    EXPECT_TRUE(printedList.contains(QStringLiteral("97.46 81.21 16.25 EUR"))) << printedList.toStdString();
    EXPECT_TRUE(
        printedList.contains(QStringLiteral("Сумите в лв. са превърнати в EUR по фиксирания курс 1.95583")));
    // A period wholly before the changeover stays in leva, with nothing converted.
    setDateOf(reg.toDate, QDate(2025, 12, 31));
    // An end of 31.12.2025 leaves only the leva invoice, so the totals are in leva and the note is
    // empty.
    click(reg.btnRefresh);
    EXPECT_EQ(reg.lbTotal->text(), QStringLiteral("Общо: 120.00 лв., без ДДС 100.00 лв., ДДС 20.00 лв."));
    EXPECT_TRUE(reg.lbNote->text().isEmpty());

    // The invoice of 2025 prints again in leva, its words in leva.
    const QString again = tempPath(QStringLiteral("again.pdf"));
    onDialog<TfmFactData>([&](TfmFactData *d) {
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            EXPECT_EQ(w->lbTotal->text(), QStringLiteral("Общо (лв.):"));
            w->printer = [&](const TqrFact &fact) { return fact.writePdf(again); };
            click(w->btnOk);
        });
    });
    // Row 0 is the 2025 invoice; its reprint stays in leva throughout, figures and words.
    reg.mView->setCurrentItem(reg.mView->topLevelItem(0));
    click(reg.Button1);
    const QString reprinted = pdfText(again, true);
    EXPECT_TRUE(reprinted.contains(QStringLiteral("Сума за плащане (лв.): 120.00")))
        << reprinted.toStdString();
    EXPECT_TRUE(reprinted.contains(QStringLiteral("Словом: Сто и двадесет лв. 00 ст.")));
    EXPECT_FALSE(reprinted.contains(QStringLiteral("евро")));
}

TEST_P(InvoiceWindowsTest, AfterTheChangeoverAnInvoiceDatedBeforeItIsRefusedWhole)
{
    // The changeover is stored first, then an invoice dated 30.12.2025 is issued. The lines window
    // still shows leva, but saving is refused with the changeover message and no number is kept.
    changeOver(db());
    settings().setValue(QStringLiteral("DDS Registration"), false);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        typeOver(d->eFNo, QStringLiteral("7"));
        d->eDate->setDate(QDate(2025, 12, 30));
        fillBuyer(d);
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *w) {
            addLine(w, QStringLiteral("Услуга"), QStringLiteral("1"), QStringLiteral("10"));
            EXPECT_EQ(w->lbTotal->text(), QStringLiteral("Общо (лв.):"));
            w->printer = [](const TqrFact &) { return true; };
            click(w->btnOk);
            EXPECT_EQ(prompt.texts().last(),
                      QStringLiteral("Магазинът преминава към евро от 01.01.2026. Сметките в лева са "
                                     "приключени: плащане с дата 30.12.2025 не може да бъде записано."));
            EXPECT_TRUE(w->savedNumber().isEmpty());
            w->done(QDialog::Rejected);
        });
    });
    // The result is ignored; only the empty FactData table matters.
    issueInvoice(session, nullptr);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FactData")).toInt(), 0);
}

TEST_P(InvoiceWindowsTest, AmountsAwaitingAnInvoiceAreInTheOwnCurrencyOfTheirDay)
{
    settings().setValue(QStringLiteral("DDS Registration"), true);
    changeOver(db());
    const qint64 id = firm(QStringLiteral("Бета ООД"));
    // 117.35 лв. on a leva day and 60.00 EUR on a euro day.
    const std::pair<QDate, double> amounts[] = {{QDate(2025, 12, 20), 117.35}, {QDate(2026, 2, 1), 60.0}};
    for (const auto &[day, suma] : amounts)
        db().insert(QStringLiteral("payNoFact"), {{QStringLiteral("idClient"), id},
                                                  {QStringLiteral("data"), day},
                                                  {QStringLiteral("opis"), QStringLiteral("Ремонт")},
                                                  {QStringLiteral("suma"), suma}});
    TfrmNoFactured w(session, 0);
    w.show();
    ASSERT_EQ(w.grid->rowCount(), 2);
    // Each row shows the currency of its own day.
    EXPECT_EQ(w.grid->item(0, 3)->text(), QStringLiteral("лв."));
    EXPECT_EQ(w.grid->item(1, 3)->text(), QStringLiteral("EUR"));
    w.grid->selectAll();
    prompt.expectQuestion(QStringLiteral("Ще се създаде фактура"), PromptAnswer::Yes);
    onDialog<TfmFactData>([&](TfmFactData *d) {
        typeInto(d->eFNo, QStringLiteral("7"));
        // An invoice in March 2026, so in euro.
        d->eDate->setDate(QDate(2026, 3, 2));
        click(d->btnOk);
        onDialog<TfmFactSt>([&](TfmFactSt *st) {
            ASSERT_EQ(st->grid->rowCount(), 2);
            // 117.35 лв. are 60.00 EUR.
            EXPECT_EQ(st->grid->item(0, 3)->text(), QStringLiteral("50.00"));
            // 117.35 / 1.95583 gives 60.00 EUR, and 60 with VAT is 50.00 without VAT for each row,
            // so 120.00 in all.
            EXPECT_EQ(st->grid->item(1, 3)->text(), QStringLiteral("50.00"));
            EXPECT_EQ(st->SumDDS->text(), QStringLiteral("120.00"));
            EXPECT_EQ(st->lbTotal->text(), QStringLiteral("Общо (EUR):"));
            st->printer = [](const TqrFact &) { return true; };
            click(st->btnOk);
        });
    });
    // Both rows are invoiced and leave the list, and the invoice is stored as euro.
    click(w.mnNewDog);
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select idVal from FactData")).toInt(), static_cast<int>(CurEur));
}

// Instantiates the parameterized suite, so each test above runs once for every parameter the macro
// supplies.
MORLENTA_ON_BOTH_ENGINES(InvoiceWindowsTest);
