/*
 * Tests the order intake window TsrPor, the order register TfrmSprPor and the symptom catalogue
 * TfrmSymp end to end on a seeded session. The OrderWindows fixture installs the default templates
 * as plain text in a temp folder. hook replaces a TsrPor's start-number question and print output
 * with lambdas that record what was asked and printed, so the printed text can be compared.
 * addOrder writes orders through OrderIntake without a window. rightsWithout builds a rights
 * string with one right withdrawn by position. The last test opens the catalogue through the main
 * window's command and drives it from an onDialog handler.
 */
#include "common/local_settings.h"
#include "common/right_check.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "documents/default_templates.h"
#include "documents/document_templates.h"
#include "orders/external_panel.h"
#include "orders/order_intake.h"
#include "orders/tfrm_spr_por.h"
#include "orders/tfrm_symp.h"
#include "orders/tsr_por.h"
#include "platform/data_grid.h"
#include "platform/grid_model.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"
#include "support/shown_column.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// One captured print: the title the window gave and the filled template's text.
struct Printed {
    QString title, text;
};

// Typed key by key, as a user would (QTest's own typing knows only ASCII).
void type(QWidget *w, const QString &text)
{
    // Each character goes as a press and a release carrying it as event text. Widgets that filter
    // typed input see Cyrillic letters too, such as the "Ж" in the serial number.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Builds a 60-character string of '1's with the 1-based position set to '0'. Position 42 clears
// index 41; a position of 0 or less leaves every right granted.
QString rightsWithout(int position)
{
    QString r(60, QLatin1Char('1'));
    if (position > 0)
        r[position - 1] = QLatin1Char('0');
    return r;
}

} // namespace

class OrderWindows : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skipped test has no database or settings to prepare, so nothing below runs.
        if (IsSkipped())
            return;
        // Plain-text templates: the printed text can be read back.
        settings().setValue(QLatin1String(Local::Printer), QStringLiteral("Matrix"));
        // The templates go into a fresh temp folder, and the session reads them from there.
        folder = tempPath(QStringLiteral("templates"));
        documents::installDefaultTemplates(folder);
        session.templatesFolder = folder;
    }
    void hook(TsrPor &w)
    {
        // The first question is answered with 1000, the order's start number, and every later one
        // with 50, the protocol's. asked keeps each question so the tests can see which were put
        // and in what order.
        w.askStartNumber = [this](const QString &q) {
            asked << q;
            return qint64(asked.size() == 1 ? 1000 : 50);
        };
        // Prints are captured instead of sent to a printer.
        w.output = [this](const documents::FilledDocument &d, const QString &title) {
            printed.append({title, d.text});
        };
    }
    // Saves an intake directly, without a window, and returns the number it was given. The second
    // test finds this repair again by its serial IMEI1.
    qint64 addOrder(const QString &client)
    {
        IntakeInput in;
        in.clientName = client;
        in.clientAddress = QStringLiteral("Русе");
        in.clientPhones = QStringLiteral("082 111");
        in.article = QStringLiteral("GSM");
        in.brand = QStringLiteral("Nokia");
        in.model = QStringLiteral("6310");
        in.serial = QStringLiteral("IMEI1");
        in.returnDate = QDate::currentDate();
        return OrderIntake(db()).save(session, in, 0, QDate::currentDate(), QTime::currentTime()).number;
    }
    QString folder;
    QStringList asked;
    QList<Printed> printed;
};

TEST_P(OrderWindows, IntakeOfACashRegisterFromTheFirstNumberOn)
{
    // On the first showing with no orders, the window asks once for the start number and proposes
    // 1000. It sets the return day two days on and locks the fiscal memory field until the article
    // is a cash register.
    TsrPor w(session);
    hook(w);
    w.show();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Въведете стартов номер на поръчка")});
    EXPECT_EQ(w.eNomer->text(), QStringLiteral("1000"));
    EXPECT_EQ(w.backDate->date(), QDate::currentDate().addDays(2));
    EXPECT_FALSE(w.eFiscal->isEnabled());

    w.eClientName->setText(QStringLiteral("  Петър О'Брайън  "));
    w.eClientAdres->setText(QStringLiteral("Бургас"));
    w.eClientPhone->setText(QStringLiteral("056 123"));
    w.eArt->setEditText(QStringLiteral("касов апарат"));
    // An unknown article raises a question, and answering No empties the field.
    prompt.expectQuestion(QStringLiteral("Не е намерен артикул \"касов апарат\""), PromptAnswer::No);
    w.eArtExit();
    EXPECT_EQ(w.eArt->currentText(), QString()); // declined: emptied
    EXPECT_FALSE(w.eFiscal->isEnabled());
    // Typed in capitals and accepted into the database, the article unlocks the fiscal field,
    // locks the type and brings the return to one day.
    w.eArt->setEditText(QStringLiteral("КАСОВ АПАРАТ"));
    prompt.expectQuestion(QStringLiteral("Желаете ли да бъде добавен в базата данни?"), PromptAnswer::Yes);
    w.eArtExit();
    EXPECT_TRUE(w.eFiscal->isEnabled());
    EXPECT_FALSE(w.cmbType->isEnabled());
    EXPECT_EQ(w.backDate->date(), QDate::currentDate().addDays(1));
    w.eMarka->setEditText(QStringLiteral("Datecs"));
    prompt.expectQuestion(QStringLiteral("Не е намерена марка \"Datecs\""), PromptAnswer::Yes);
    w.eMarkaExit();
    w.eModels->setEditText(QStringLiteral("DP-25"));
    prompt.expectQuestion(QStringLiteral("Не е намерен модел \"Datecs DP-25\""), PromptAnswer::Yes);
    w.eModelsExit();
    // "AB 12Ж-x" is shown as "AB12-x": the space and the Cyrillic letter are dropped.
    type(w.eSerial, QStringLiteral("AB 12Ж-x"));
    EXPECT_EQ(w.eSerial->text(), QStringLiteral("AB12-x"));

    // Saving without a fiscal memory number is refused with an error. The name is already trimmed,
    // the button stays usable and no order is written.
    w.btnRecClick();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Трябва да въведете номера на фискалната памет!"));
    EXPECT_EQ(prompt.records().last().caption, QStringLiteral("Грешка"));
    EXPECT_EQ(w.eClientName->text(), QStringLiteral("Петър О'Брайън"));
    EXPECT_TRUE(w.btnRec->isEnabled());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from porychka")).toInt(), 0);

    w.eFiscal->setText(QStringLiteral("DT445566"));
    // The tax office field drops the typed digit, leaving "Бургас ".
    type(w.eTaxAdmin, QStringLiteral("Бургас 1"));
    EXPECT_EQ(w.eTaxAdmin->text(), QStringLiteral("Бургас "));
    // Another computer takes the proposed number before this one saves.
    auto other = openAnother();
    other->insert(QStringLiteral("porychka"),
                  {{QStringLiteral("idPor"), 1000}, {QStringLiteral("porState"), 1}});
    // The save still succeeds, with the next free number, 1001. Only then is the protocol's start
    // number asked, which the hook answers with 50.
    w.btnRecClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.lastResult().number, 1001);
    EXPECT_EQ(asked.last(), QStringLiteral("Въведете стартов номер на протокол за ремонт на касови апарати"));
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0].title, QStringLiteral("Протокол № 50")); // the protocol before the card
    EXPECT_EQ(printed[1].title, QStringLiteral("Сервизна карта № 1001"));
    EXPECT_TRUE(printed[1].text.contains(QStringLiteral("1001")));
    EXPECT_TRUE(printed[1].text.contains(QStringLiteral("Петър О'Брайън")));
    // The apostrophe in the name is stored and printed unchanged.
    EXPECT_EQ(db().scalar(QStringLiteral("select clientNames from porychka where idPor = 1001")).toString(),
              QStringLiteral("Петър О'Брайън"));
    EXPECT_EQ(db().scalar(QStringLiteral("select ProtNo from protokol_ka where idPor = 1001")).toInt(), 50);
    // After a save the record button stays locked, so the same intake cannot be saved twice.
    EXPECT_FALSE(w.btnRec->isEnabled());
}

TEST_P(OrderWindows, IntakeSendsTheDeviceOnAndReportsPreviousRepairs)
{
    addOrder(QStringLiteral("Стар Клиент"));
    TsrPor w(session);
    hook(w);
    QStringList shownReport;
    w.showPrevious = [&](const QStringList &lines) { shownReport = lines; };
    w.show();
    // An order already exists, so no start number is asked.
    EXPECT_TRUE(asked.isEmpty());
    w.eArt->setEditText(QStringLiteral("GSM"));
    w.eMarka->setEditText(QStringLiteral("Nokia"));
    w.eModels->setEditText(QStringLiteral("6310"));
    w.eSerial->setText(QStringLiteral("OTHER"));
    // The previous-repair check looks the device up by serial. "OTHER" finds nothing; "IMEI1"
    // finds the order from addOrder and hands its report lines to showPrevious.
    w.btnCheckClick();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Няма предишни ремонти"));
    w.eSerial->setText(QStringLiteral("IMEI1"));
    w.btnCheckClick();
    ASSERT_GT(shownReport.size(), 2);
    EXPECT_TRUE(shownReport.contains(QStringLiteral("Клиент: Стар Клиент")));

    w.eClientName->setText(QStringLiteral("Нов"));
    w.eClientAdres->setText(QStringLiteral("Варна"));
    w.eClientPhone->setText(QStringLiteral("052"));
    // With printing off and sending out on, saving prints nothing. It opens the external panel and
    // locks the send-out box.
    w.chkPrn->setChecked(false);
    w.chkExt->setChecked(true);
    w.btnRecClick();
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(w.pnlExt->isVisible());
    EXPECT_FALSE(w.chkExt->isEnabled());
    // Sending needs a service name. Once one is given, the order moves to state 5 and externals
    // records the service as Contragent.
    w.pnlExt->bRecExp->click();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Въведете името на сервиза!"));
    w.pnlExt->cmbExtName->setEditText(QStringLiteral("Сервиз Север"));
    w.pnlExt->eExtAdres->setText(QStringLiteral("Шумен"));
    w.pnlExt->bRecExp->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const qint64 id = w.lastResult().number;
    EXPECT_EQ(db().scalar(QStringLiteral("select porState from porychka where idPor = ?"), {id}).toInt(), 5);
    EXPECT_EQ(
        db().scalar(QStringLiteral("select Contragent from externals where idPor = ?"), {id}).toString(),
        QStringLiteral("Сервиз Север"));
}

// A refused write in the register is shown to the clerk; the program goes on
// and the order stays as it was.
TEST_P(OrderWindows, RegisterShowsARefusedMarkAndKeepsTheOrder)
{
    const qint64 a = addOrder(QStringLiteral("Иван Иванов"));
    // Only the register right is withdrawn, so the window opens and lists but refuses a mark.
    session.rights = rightsWithout(Right::OrderRegister);
    TfrmSprPor w(session);
    w.show();
    w.BitBtn1Click();
    ASSERT_EQ(w.currentOrder(), a);
    // The refusal text is shown, the window stays open and the order keeps state 1.
    w.mnWaitPart->trigger();
    ASSERT_FALSE(prompt.texts().isEmpty());
    EXPECT_EQ(prompt.texts().last(), rightRefusedText());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("select porState from porychka where idPor = ?"), {a}).toInt(), 1);
}

TEST_P(OrderWindows, RegisterListsMarksSendsAndPrints)
{
    // Right 42 also hides the profit column, which the test after next checks with and without it.
    session.rights = rightsWithout(42);
    const qint64 a = addOrder(QStringLiteral("Иван Иванов"));
    const qint64 b = addOrder(QStringLiteral("Мария Петрова"));
    // Order b is marked ready today, so only a remains in the default list of unfinished orders.
    db().execute(QStringLiteral("update porychka set ready = ?, readyDate = ? where idPor = ?"),
                 {true, QDate::currentDate(), b});
    TfrmSprPor w(session);
    w.output = [this](const documents::FilledDocument &d, const QString &title) {
        printed.append({title, d.text});
    };
    w.show();
    // The first filter is preselected, and the start date is the first day of the current month.
    EXPECT_TRUE(w.rb1->isChecked());
    EXPECT_EQ(w.date1->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    w.BitBtn1Click();
    EXPECT_EQ(w.dtPor->rowCount(), 1);
    EXPECT_EQ(w.lblFilter->text(), QStringLiteral("Неотчетени (неизпълнени) ремонти"));
    EXPECT_FALSE(w.dtPor->isColumnVisible(QStringLiteral("Pech")));
    EXPECT_EQ(w.currentOrder(), a);
    EXPECT_TRUE(w.mnWaitPart->isEnabled());
    EXPECT_FALSE(w.popPrnCard->isEnabled());

    // The waiting-for-part mark moves a from state 1 to 2, and the menu item is then locked.
    w.mnWaitPart->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("select porState from porychka where idPor = ?"), {a}).toInt(), 2);
    EXPECT_FALSE(w.mnWaitPart->isEnabled());

    w.prnPor->trigger();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("Иван Иванов")));

    // Export opens the external panel and locks the grid until the send is saved. Saving with the
    // name "Юг" moves a to state 5, and a second export only reports where the order is.
    w.btnExport->trigger();
    EXPECT_TRUE(w.pnlExt->isVisible());
    EXPECT_FALSE(w.dtPor->isEnabled());
    w.pnlExt->cmbExtName->setEditText(QStringLiteral("Юг"));
    w.bRecExpClick();
    EXPECT_FALSE(w.pnlExt->isVisible());
    EXPECT_TRUE(w.dtPor->isEnabled());
    EXPECT_EQ(db().scalar(QStringLiteral("select porState from porychka where idPor = ?"), {a}).toInt(), 5);
    w.btnExport->trigger();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Тази поръчка е изпратена в Юг и не е върната!"));

    // The second filter lists ready orders: b, whose card can be printed but which cannot be
    // exported.
    w.rb2->setChecked(true);
    w.BitBtn1Click();
    EXPECT_EQ(w.currentOrder(), b);
    EXPECT_TRUE(w.popPrnCard->isEnabled());
    EXPECT_FALSE(w.btnExport->isEnabled());

    // The number clears and locks the other criteria.
    w.eNames->setText(QStringLiteral("Мария"));
    // Typing a number empties and locks the name field, and the search by number finds a.
    w.ePorNo->setText(QString::number(a));
    EXPECT_TRUE(w.eNames->text().isEmpty());
    EXPECT_FALSE(w.eNames->isEnabled());
    w.BitBtn2Click();
    EXPECT_EQ(w.currentOrder(), a);
    w.ePorNo->clear();
    // "Мар" is refused as giving no criterion. A name that matches nothing gives the no-data
    // message and locks printing.
    w.eNames->setText(QStringLiteral("Мар"));
    w.BitBtn2Click();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Не сте задали критерий за търсене!"));
    w.eNames->setText(QStringLiteral("Нямаме"));
    w.BitBtn2Click();
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Няма намерени данни по зададените критерии!"));
    EXPECT_FALSE(w.prnPor->isEnabled());
}

// The register's total: an order paid in leva before the changeover converted
// at the fixed rate beside one still open in euro, with the note; the column
// sums that would add leva to euro are not shown.
TEST_P(OrderWindows, RegisterTotalsOrdersAcrossTheChangeoverInEuro)
{
    const qint64 paid = addOrder(QStringLiteral("Иван Иванов"));
    const qint64 open = addOrder(QStringLiteral("Иван Петров"));
    // paid is paid in leva on a day before the changeover row's day; open stays unpaid with its
    // 20.
    db().execute(
        QStringLiteral("update porychka set ready = ?, payed = ?, payDate = ?, sumAll = ? where idPor = ?"),
        {true, true, QDate(2025, 12, 20), 100.0, paid});
    db().execute(QStringLiteral("update porychka set sumAll = ? where idPor = ?"), {20.0, open});
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 1}});
    TfrmSprPor w(session);
    w.show();
    test::typeKeys(w.eNames, QStringLiteral("Иван"));
    test::click(w.BitBtn2);
    ASSERT_EQ(w.dtPor->rowCount(), 2);
    // 100 / 1.95583 is 51.13, and adding the 20 gives 71.13.
    EXPECT_EQ(w.lblTotal->text(),
              QStringLiteral("Общо: 71.13 EUR\nСумите в лв. са превърнати в EUR по фиксирания курс 1.95583"));
    const GridModel *m = w.dtPor->gridModel();
    EXPECT_FALSE(m->isSummed(m->columnIndex(QStringLiteral("sumAll"))));
    // Rows are not assumed to come in a set order, so the currencies are sorted before comparing.
    QStringList currencies;
    for (int row = 0; row < 2; ++row) {
        w.dtPor->setCurrentSourceRow(row);
        currencies << w.dtPor->currentValue(QStringLiteral("Currency")).toString();
    }
    currencies.sort();
    EXPECT_EQ(currencies, (QStringList{QStringLiteral("EUR"), QStringLiteral("лв.")}));
}

// The sale number of an order paid on the fiscal device stands beside its payment day.
TEST_P(OrderWindows, RegisterShowsTheSaleNumberOfAPaidOrder)
{
    const qint64 paid = addOrder(QStringLiteral("Иван Иванов"));
    addOrder(QStringLiteral("Иван Петров"));
    db().execute(
        QStringLiteral("update porychka set ready = ?, payed = ?, payDate = ?, Unp = ? where idPor = ?"),
        {true, true, QDate::currentDate(), QStringLiteral("DT517985-0003-0000012"), paid});
    TfrmSprPor w(session);
    w.show();
    test::typeKeys(w.eNames, QStringLiteral("Иван"));
    test::click(w.BitBtn2);
    ASSERT_EQ(w.dtPor->rowCount(), 2);
    // Sorted for the same reason. The order without a sale number shows an empty cell.
    QStringList numbers = test::shownColumn(*w.dtPor, QStringLiteral("УНП"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QString(), QStringLiteral("DT517985-0003-0000012")}));
    // PostgreSQL gives the column names in lower case.
    const QStringList shown =
        w.dtPor->visibleColumns().join(QLatin1Char(',')).toLower().split(QLatin1Char(','));
    EXPECT_EQ(shown.indexOf(QStringLiteral("unp")), shown.indexOf(QStringLiteral("paydate")) + 1);
}

TEST_P(OrderWindows, ProfitColumnOnlyWithItsRight)
{
    addOrder(QStringLiteral("Клиент"));
    {
        // Scoped so the first window is destroyed before the second opens.
        TfrmSprPor w(session);
        w.show();
        w.BitBtn1Click();
        EXPECT_TRUE(w.dtPor->isColumnVisible(QStringLiteral("Pech")));
        EXPECT_TRUE(
            w.dtPor->gridModel()->isSummed(w.dtPor->gridModel()->columnIndex(QStringLiteral("Pech"))));
        w.TBItem1->trigger(); // the administrator's layout, profit shown
    }
    // Not even through the layout saved on this computer or the column chooser.
    session.rights = rightsWithout(42);
    TfrmSprPor w(session);
    w.show();
    w.BitBtn1Click();
    EXPECT_FALSE(w.dtPor->isColumnVisible(QStringLiteral("Pech")));
    // TBItem11 opens the column chooser, reached by its object name lstColumns. It must list
    // columns, but not the profit.
    w.TBItem11->trigger();
    auto *list = w.dtPor->findChild<QListWidget *>(QStringLiteral("lstColumns"));
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->count(), 0);
    EXPECT_TRUE(list->findItems(QStringLiteral("Печалба"), Qt::MatchExactly).isEmpty());
    // Nor does the table behind the grid hold a column with that caption.
    for (const GridTableColumn &c : w.dtPor->shownTable().columns)
        EXPECT_NE(c.caption, QStringLiteral("Печалба"));
}

TEST_P(OrderWindows, SymptomChooserAppendsTheLineToTheDefect)
{
    // A catalogue built with true as its second argument. Here it is never shown, and its
    // chosenLine feeds the intake window below.
    TfrmSymp cat(session, true);
    // While a new row is edited, close is locked. A blank description is refused and editing goes
    // on.
    cat.btnNewClick();
    EXPECT_FALSE(cat.btnClose->isEnabled());
    cat.eDescription->setText(QStringLiteral("  "));
    cat.btnSaveClick();
    EXPECT_EQ(prompt.texts().last(),
              QStringLiteral("Полето за описание на симптома не може да бъде празно!"));
    EXPECT_TRUE(cat.editing());
    cat.eDescription->setText(QStringLiteral("Не зарежда"));
    cat.cmbMarka->setEditText(QStringLiteral("Nokia"));
    // After a valid save, the chosen line joins the description and the brand group.
    cat.btnSaveClick();
    EXPECT_FALSE(cat.editing());
    EXPECT_EQ(cat.chosenLine(), QStringLiteral("Не зарежда, група: Nokia;"));

    addOrder(QStringLiteral("Клиент"));
    TsrPor w(session);
    hook(w);
    // The intake window takes the line through chooseSymptom and appends it to the defect text on
    // a new line.
    w.chooseSymptom = [&] { return cat.chosenLine(); };
    w.show();
    w.eDefect->setPlainText(QStringLiteral("Пада"));
    w.addDefectClick();
    EXPECT_EQ(w.eDefect->toPlainText(), QStringLiteral("Пада\nНе зарежда, група: Nokia;"));
}

// Kept from the main menu: no choosing there, and the list stays where the clerk works.
TEST_P(OrderWindows, SymptomCatalogueFromTheMainMenu)
{
    // Four symptoms without brands; the long one checks the column width.
    for (const char *d : {"Не зарежда", "Счупен дисплей", "Няма звук",
                          "Не се включва след попадане на вода в корпуса и на зарядното гнездо"})
        db().insert(QStringLiteral("Sympt_Codes"), {{QStringLiteral("Description"), QString::fromUtf8(d)},
                                                    {QStringLiteral("Marka"), QString()},
                                                    {QStringLiteral("code_add"), QString()},
                                                    {QStringLiteral("Value"), 0}});
    shell::TsrMain main(session, 3.8);
    QString afterDelete;
    // The handler runs when a TfrmSymp is shown during the command run at the end, so afterDelete
    // is read only after that run returns.
    onDialog<TfrmSymp>([&](TfrmSymp *w) {
        EXPECT_FALSE(w->btnOk->isVisible());
        EXPECT_TRUE(w->isSizeGripEnabled());
        // The list's pop-up menu opens and closes the groups.
        for (const char *a : {"fullExpand", "fullCollapse"})
            EXPECT_TRUE(w->grid->contextMenu()->actions().contains(w->grid->action(QLatin1String(a)))) << a;
        ASSERT_EQ(w->grid->rowCount(), 4);
        // The columns are as wide as their text, and a brand name is read in full.
        const QString longest =
            QStringLiteral("Не се включва след попадане на вода в корпуса и на зарядното гнездо");
        EXPECT_GE(w->grid->columnWidth(QStringLiteral("Description")),
                  w->grid->view()->fontMetrics().horizontalAdvance(longest));
        // For a new row, the brand box is wide enough for a long brand name and no narrower than
        // the code field.
        click(w->btnNew);
        EXPECT_GE(w->cmbMarka->width(),
                  w->cmbMarka->fontMetrics().horizontalAdvance(QStringLiteral("Hewlett-Packard Enterprise")));
        EXPECT_GE(w->cmbMarka->width(), w->eCode->width());
        click(w->btnCancelEdit);
        // Editing a row locks print and export, and closing is refused while the edit is open.
        w->grid->setCurrentSourceRow(1);
        click(w->btnEdit);
        EXPECT_FALSE(w->btnPrn->isEnabled());
        EXPECT_FALSE(w->btnExp->isEnabled());
        w->close();
        EXPECT_TRUE(w->isVisible()) << "not while a row is being edited";
        // The values are typed with spaces around them and saved. The deletion after that is
        // answered by the queued question.
        w->eDescription->setText(QStringLiteral("  Счупен дисплей "));
        w->eCode->setText(QStringLiteral(" D-1 "));
        click(w->btnSave);
        prompt.expectQuestion(QStringLiteral("Желаете ли да изтриете симптома?"), PromptAnswer::Yes,
                              PromptAnswer::No);
        click(w->btnDelete);
        afterDelete = w->grid->currentValue(QStringLiteral("Description")).toString();
        click(w->btnClose);
    });
    // The main window's command opens the catalogue and reports success; the handler above runs
    // inside it.
    EXPECT_TRUE(main.commands().run(QStringLiteral("TBItem14Click")));
    // The edited row was deleted; the one below took its place.
    EXPECT_EQ(afterDelete, QStringLiteral("Няма звук"));
    // One of the four rows is gone.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from Sympt_Codes")).toInt(), 3);
}

// Instantiates this suite's parameterised cases, as for the other suites.
MORLENTA_ON_BOTH_ENGINES(OrderWindows);
