// Correcting an order after intake: the rules of the save, and the window as
// the clerk reaches it from the register.

#include "common/local_settings.h"
#include "common/rights.h"
#include "data/database.h"
#include "data/transaction.h"
#include "documents/default_templates.h"
#include "documents/document_templates.h"
#include "orders/order_edit.h"
#include "orders/tfrm_edit_por.h"
#include "orders/tfrm_spr_por.h"
#include "platform/data_grid.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <optional>
#include <thread>

using namespace morlenta;
using namespace morlenta::orders;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

// Fixture for editing orders against the session database: the helpers seed one porychka row and
// optionally one homevisit row, then read back exactly the six columns an edit may change.
class OrderEditDb : public SessionTest {
protected:
    // Seeds an open order: kind REP, not ready, not payed, porState 1, warranty basis 2 with
    // warrantor "Гарант ООД", and TimeVisit holding a single blank, which the tests treat as "no
    // visit".
    void order(qint64 id, const QString &kind = QStringLiteral("REP"), const QVariantMap &extra = {})
    {
        QVariantMap values{{QStringLiteral("idPor"), id},
                           {QStringLiteral("PorDate"), QDate::currentDate()},
                           {QStringLiteral("clientNames"), QStringLiteral("Иван Иванов")},
                           {QStringLiteral("Marka"), QStringLiteral("Samsung")},
                           {QStringLiteral("Model"), QStringLiteral("A50")},
                           {QStringLiteral("Serial"), QStringLiteral("R58M1234")},
                           {QStringLiteral("TypeWarr"), 2},
                           {QStringLiteral("WarName"), QStringLiteral("Гарант ООД")},
                           {QStringLiteral("TimeVisit"), QStringLiteral(" ")},
                           {QStringLiteral("codeGet"), kind},
                           {QStringLiteral("ready"), false},
                           {QStringLiteral("payed"), false},
                           {QStringLiteral("porState"), 1}};
        // QMap::insert of a whole map replaces values under keys already present, so extra
        // overrides defaults; for example {"ready", true} turns the order into a completed one.
        values.insert(extra);
        // QVariantMap iterates in key order, so the columns go in sorted by name rather than in
        // the order written above; the insert is by column name, so the order does not matter.
        data::Row row;
        for (auto it = values.begin(); it != values.end(); ++it)
            row.append({it.key(), it.value()});
        db().insert(QStringLiteral("porychka"), row);
    }
    // The visit is tied to its order only through field1, which holds the order id as text; the
    // queries below find it with field1 = '5'.
    void visit(qint64 id, const QDate &day, const QString &partOfDay)
    {
        db().insert(QStringLiteral("homevisit"), {{QStringLiteral("DateVisit"), day},
                                                  {QStringLiteral("AMPM"), partOfDay},
                                                  {QStringLiteral("visited"), false},
                                                  {QStringLiteral("field1"), QString::number(id)}});
    }
    // The column order here fixes the order of every expected list: brand, model, serial, warranty
    // basis, warrantor, TimeVisit.
    QVariantList orderRow(qint64 id)
    {
        return db().firstRow(
            QStringLiteral("select Marka, Model, Serial, TypeWarr, WarName, TimeVisit from porychka "
                           "where idPor = ?"),
            {id});
    }
    // Only the device fields and the basis are set; the warrantor and date boxes keep
    // OrderEditInput's defaults, and the tests open them explicitly when they are needed.
    static OrderEditInput input(const QString &brand, const QString &model, const QString &serial, int basis)
    {
        OrderEditInput in;
        in.brand = brand;
        in.model = model;
        in.serial = serial;
        in.warrantyBasis = basis;
        return in;
    }
};

// Sends one typed character to a box, as the keyboard does.
void typeChar(QWidget *w, const QString &ch)
{
    // Key code 0 with text only: the box receives a typed character with no special key, and
    // sendEvent delivers it synchronously, so the text can be read right after.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(w, &press);
}

} // namespace

// The existing visit is loaded first, then replaced; TimeVisit is rebuilt as the visit date in
// dd.MM.yyyy followed by ", " and the part of day, for example "14.12.2026, обед".
TEST_P(OrderEditDb, SavesTheDeviceTheWarrantorAndTheVisit)
{
    order(5);
    const QDate planned = QDate::currentDate().addDays(3);
    visit(5, QDate::currentDate(), QStringLiteral("сутрин"));
    const auto loaded = loadOrderEdit(db(), 5);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->hasVisit);
    EXPECT_EQ(loaded->partOfDay, QStringLiteral("сутрин"));

    // The blanks around brand, model and serial must be trimmed away on save, while the lower-case
    // "ab" keeps its case.
    OrderEditInput in =
        input(QStringLiteral(" Nokia "), QStringLiteral("3310 "), QStringLiteral(" 35-ab "), 2);
    in.warrantorEnabled = true;
    // The apostrophe checks that the warrantor is written as data and not spliced into the SQL
    // text.
    in.warrantor = QStringLiteral("О'Брайън ЕООД");
    in.dateEnabled = true;
    in.visitDate = planned;
    in.partOfDay = QStringLiteral("обед");
    // checkOrderEdit returns an empty optional when no field is missing, so false here means the
    // input passes.
    ASSERT_FALSE(checkOrderEdit(in));
    EXPECT_EQ(saveOrderEdit(session, 5, in), EditResult::Saved);
    EXPECT_EQ(orderRow(5),
              (QVariantList{QStringLiteral("Nokia"), QStringLiteral("3310"), QStringLiteral("35-ab"), 2,
                            QStringLiteral("О'Брайън ЕООД"),
                            planned.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", обед")}));
    // The visit row found through the order id must carry the new date and part of day, not the
    // morning visit seeded above.
    const QVariantList v =
        db().firstRow(QStringLiteral("select DateVisit, AMPM from homevisit where field1 = '5'"));
    EXPECT_EQ(v.value(0).toDate(), planned);
    EXPECT_EQ(v.value(1).toString(), QStringLiteral("обед"));
}

// Basis 0 closes the warrantor box, so WarName keeps the seeded "Гарант ООД"; with no visit row
// the date is closed too, so TimeVisit stays " " and no homevisit row is created.
TEST_P(OrderEditDb, WithoutVisitAndWithTheWarrantorClosedTheirColumnsStay)
{
    order(6);
    // Basis 2 -> 0: the warrantor box is closed and not written; no visit row: no TimeVisit.
    OrderEditInput in =
        input(QStringLiteral("Samsung"), QStringLiteral("A51"), QStringLiteral("R58M1234"), 0);
    EXPECT_EQ(saveOrderEdit(session, 6, in), EditResult::Saved);
    EXPECT_EQ(orderRow(6),
              (QVariantList{QStringLiteral("Samsung"), QStringLiteral("A51"), QStringLiteral("R58M1234"), 0,
                            QStringLiteral("Гарант ООД"), QStringLiteral(" ")}));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from homevisit")).toInt(), 0);
}

// Another computer completes the order while the edit is on its way: the
// completion holds the order when the edit reads it, so the edit sees it open
// and must still be refused once the completion is in.
TEST_P(OrderEditDb, AnEditMeetingACompletionFromAnotherComputerChangesNothing)
{
    order(8);
    // A second connection opens a transaction and marks the order ready with basis 0, holding that
    // change uncommitted until the commit below.
    const std::unique_ptr<data::Database> other = openAnother();
    // std::optional with in_place builds the transaction now and lets the test commit it at a
    // chosen moment.
    std::optional<data::Transaction> completion(std::in_place, *other);
    other->execute(QStringLiteral("update porychka set ready = ?, TypeWarr = ? where idPor = 8"), {true, 0});
    // Starts at Saved, so an edit thread that never stores its outcome fails the check below.
    EditResult result = EditResult::Saved;
    // The edit runs on its own thread and its own connection, with a copy of the session pointing
    // at that connection, so the main thread stays free to commit.
    std::thread edit([&] {
        const std::unique_ptr<data::Database> own = openAnother();
        Session s = session;
        s.db = own.get();
        result = saveOrderEdit(s, 8, input(QStringLiteral("Nokia"), QStringLiteral("3310"), QString(), 1));
    });
    // The pause gives the edit time to reach the order while the completion still holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    completion->commit();
    edit.join();
    // After refusal the brand is still the seeded Samsung and TypeWarr is the completion's 0, not
    // the edit's 1.
    EXPECT_EQ(result, EditResult::AlreadyCompleted);
    EXPECT_EQ(orderRow(8).value(0).toString(), QStringLiteral("Samsung"));
    EXPECT_EQ(orderRow(8).value(3).toInt(), 0);
}

// Three refusals: order 7 is ready, order 99 does not exist, and order 8 is refused once the
// clerk's EditOrder right is turned off.
TEST_P(OrderEditDb, ACompletedOrderOrAClerkWithoutTheRightChangesNothing)
{
    order(7, QStringLiteral("REP"), {{QStringLiteral("ready"), true}});
    order(8);
    const OrderEditInput in = input(QStringLiteral("Nokia"), QStringLiteral("3310"), QStringLiteral("X1"), 0);
    EXPECT_EQ(saveOrderEdit(session, 7, in), EditResult::AlreadyCompleted);
    EXPECT_EQ(saveOrderEdit(session, 99, in), EditResult::Missing);
    // rights is a string indexed from zero while Right::EditOrder counts from one, hence the minus
    // one; it is withdrawn only after the first two saves, so those run with the right in place.
    session.rights[Right::EditOrder - 1] = QLatin1Char('0');
    EXPECT_EQ(saveOrderEdit(session, 8, in), EditResult::NotAllowed);
    for (const qint64 id : {7, 8})
        EXPECT_EQ(orderRow(id).value(0).toString(), QStringLiteral("Samsung")) << id;
}

// The first missing field is reported in the order brand, model, serial, warrantor, date, and
// blanks count as missing; for example a blank brand with an empty serial reports Brand.
TEST(OrderEditRules, TheFirstMissingFieldAndWhatEachKindMayChange)
{
    struct Case {
        OrderEditInput in;
        std::optional<EditField> missing;
    };
    auto in = [](QString b, QString m, QString s) {
        OrderEditInput e;
        e.brand = b;
        e.model = m;
        e.serial = s;
        return e;
    };
    // An enabled warrantor box holding only blanks counts as missing; an enabled date box with no
    // date set is reported as Date.
    OrderEditInput noWarrantor = in(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    noWarrantor.warrantorEnabled = true;
    noWarrantor.warrantor = QStringLiteral("  ");
    OrderEditInput noDate = in(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    noDate.dateEnabled = true;
    // With the device boxes closed, the empty brand, model and serial are not checked, so this
    // input passes.
    OrderEditInput maintenance = in({}, {}, {});
    maintenance.deviceEnabled = false;
    const Case cases[] = {
        {in(QStringLiteral(" "), QStringLiteral("B"), {}), EditField::Brand},
        {in(QStringLiteral("A"), QStringLiteral("  "), {}), EditField::Model},
        {in(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral(" ")), EditField::Serial},
        {noWarrantor, EditField::Warrantor},
        {noDate, EditField::Date},
        {maintenance, std::nullopt},
    };
    for (Case c : cases)
        EXPECT_EQ(checkOrderEdit(c.in), c.missing);

    // Per kind: REP may change device and warranty, PRO neither, MON only the device; the visit is
    // editable for each once hasVisit is set.
    OrderEdit o;
    for (const auto &[kind, device, warranty] :
         {std::tuple{"REP", true, true}, std::tuple{"PRO", false, false}, std::tuple{"MON", true, false}}) {
        o.kind = QLatin1String(kind);
        o.hasVisit = true;
        const EditableParts p = editableParts(o);
        EXPECT_EQ(p.device, device) << kind;
        EXPECT_EQ(p.warranty, warranty) << kind;
        EXPECT_TRUE(p.visit) << kind;
    }
}

// From the register's command to the rows written and the card printed.
TEST_P(OrderEditDb, TheClerkCorrectsAnOrderFromTheRegisterAndPrintsItsCard)
{
    // Order 12 is open and order 13 completed, so the register can show one editable order and one
    // that is not.
    order(12);
    order(13, QStringLiteral("REP"), {{QStringLiteral("ready"), true}});
    // Samsung is already listed, so the edit window asks nothing about it on opening; the
    // deliverer with Garant set is what the warrantor box offers.
    db().insert(QStringLiteral("marka"), {{QStringLiteral("Marka"), QStringLiteral("Samsung")}});
    db().insert(QStringLiteral("delivers"),
                {{QStringLiteral("Name"), QStringLiteral("Гарант ООД")}, {QStringLiteral("Garant"), true}});
    // Plain-text templates beside the database: the printed card can be read back.
    settings().setValue(QLatin1String(Local::Printer), QStringLiteral("Matrix"));
    shell::TsrMain main(session, 3.8);
    session.templatesFolder = tempPath(QStringLiteral("templates"));
    documents::installDefaultTemplates(session.templatesFolder);
    QStringList printed;
    QString card;
    bool editShown = false, serialRefused = false;
    onDialog<TfrmSprPor>([&](TfrmSprPor *reg) {
        // The register's printing is captured here: each title is collected and the last filled
        // text is kept, so the card can be read back after the run.
        reg->output = [&](const documents::FilledDocument &d, const QString &title) {
            printed << title;
            card = d.text;
        };
        // Loading the list makes order 12 current, the only open order, and enables the edit
        // command.
        click(reg->BitBtn1);
        ASSERT_EQ(reg->currentOrder(), 12);
        EXPECT_TRUE(reg->btnEditPor->isVisible());
        ASSERT_TRUE(reg->btnEditPor->isEnabled());
        // The edit window's handler is registered before the command is triggered, because that
        // window opens inside the trigger call.
        onDialog<TfrmEditPor>([&](TfrmEditPor *ed) {
            editShown = true;
            // The fields below are left by moving the focus, which needs the window active.
            ed->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
            EXPECT_EQ(ed->cmbMarka->currentText(), QStringLiteral("Samsung"));
            EXPECT_EQ(ed->cmbWarr->currentIndex(), 2);
            EXPECT_TRUE(ed->cmbGarant->isEnabled());
            EXPECT_FALSE(ed->backDate->isEnabled()) << "no visit row";
            // Cyrillic letters and blanks never reach the serial.
            ed->eSerial->setFocus();
            // end(false) moves the cursor to the end without selecting, so typed characters are
            // appended to "R58M1234".
            ed->eSerial->end(false);
            typeChar(ed->eSerial, QStringLiteral("ж"));
            typeChar(ed->eSerial, QStringLiteral(" "));
            typeChar(ed->eSerial, QStringLiteral("9"));
            // Only the digit may get through: "R58M1234" plus "9" gives "R58M12349"; the Cyrillic
            // letter and the blank are dropped.
            serialRefused = ed->eSerial->text() == QStringLiteral("R58M12349");
            // An unknown brand is offered for the list when the clerk leaves the box.
            ed->cmbMarka->setFocus();
            // The brand is typed with blanks around it, yet the question expected below names it
            // trimmed as "Fairphone".
            ed->cmbMarka->setEditText(QStringLiteral(" Fairphone "));
            // The question is queued before the focus moves, because it is asked when the clerk
            // leaves the brand box; Yes adds the brand to marka.
            prompt.expectQuestion(QStringLiteral("Не е намерена марка \"Fairphone\""), PromptAnswer::Yes);
            ed->cmbModel->setFocus();
            // An empty model must stop the save: clicking OK leaves the window open and puts the
            // focus on the model box.
            ed->cmbModel->setEditText(QString());
            click(ed->BitBtn1);
            EXPECT_TRUE(ed->cmbModel->hasFocus()) << "the empty model keeps the window open";
            ed->cmbModel->setEditText(QStringLiteral("FP4"));
            // The model question names the brand and the model together; Yes adds the model to the
            // models table.
            prompt.expectQuestion(QStringLiteral("Не е намерен модел \"Fairphone FP4\""), PromptAnswer::Yes);
            // Moving the focus to the serial leaves the model box, which triggers the model
            // question queued above.
            ed->eSerial->setFocus();
            // Basis 0 disables the warrantor box, so the save leaves WarName as it was.
            ed->cmbWarr->setCurrentIndex(0);
            EXPECT_FALSE(ed->cmbGarant->isEnabled());
            // With CheckBox1 ticked, the save is followed by the single printed card checked after
            // the run.
            ed->CheckBox1->setChecked(true);
            click(ed->BitBtn1);
        });
        // Everything in the nested handler runs inside this call, before the register code below
        // continues.
        reg->btnEditPor->trigger();
        // A completed order is not edited.
        reg->rb2->setChecked(true);
        click(reg->BitBtn1);
        EXPECT_EQ(reg->currentOrder(), 13);
        EXPECT_FALSE(reg->btnEditPor->isEnabled());
        reg->close();
    });
    // The register itself opens through the shell command, so all the handlers above run inside
    // this call.
    EXPECT_TRUE(main.commands().run(QStringLiteral("mnPorClick")));
    EXPECT_TRUE(editShown);
    EXPECT_TRUE(serialRefused);
    // The warrantor column keeps "Гарант ООД" even though the basis is now 0, and TimeVisit stays
    // " " because the order has no visit.
    EXPECT_EQ(orderRow(12),
              (QVariantList{QStringLiteral("Fairphone"), QStringLiteral("FP4"), QStringLiteral("R58M12349"),
                            0, QStringLiteral("Гарант ООД"), QStringLiteral(" ")}));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from marka where Marka = 'Fairphone'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from models where Model = 'FP4'")).toInt(), 1);
    EXPECT_EQ(printed, QStringList{QStringLiteral("Сервизна карта № 12")});
    EXPECT_TRUE(card.contains(QStringLiteral("Fairphone"))) << "the card shows the corrected order";
}

// A PRO order has its device and warranty closed, so the window starts with the focus on the visit
// date.
TEST_P(OrderEditDb, AMaintenanceJobOpensWithItsDeviceClosedAndTheFocusOnTheVisit)
{
    // The brand and serial are stored empty, so the check at the end shows whether the closed
    // boxes were written.
    order(20, QStringLiteral("PRO"),
          {{QStringLiteral("Marka"), QString()}, {QStringLiteral("Serial"), QString()}});
    visit(20, QDate::currentDate(), QStringLiteral("сутрин"));
    TfrmEditPor ed(session, 20);
    ed.show();
    ed.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    EXPECT_FALSE(ed.cmbMarka->isEnabled());
    EXPECT_FALSE(ed.cmbWarr->isEnabled());
    EXPECT_TRUE(ed.backDate->hasFocus());
    ed.backDate->setDate(QDate::currentDate().addDays(1));
    ed.cmbTime->setEditText(QStringLiteral("следобед"));
    click(ed.BitBtn1);
    // Accepted means the save went through and closed the window.
    EXPECT_EQ(ed.result(), QDialog::Accepted);
    EXPECT_EQ(db().scalar(QStringLiteral("select AMPM from homevisit")).toString(),
              QStringLiteral("следобед"));
    EXPECT_EQ(orderRow(20).value(0).toString(), QString()) << "the closed device boxes are not written";
}

// Two brands, each with one model; with the model emptied, leaving the brand box fills the model
// list with every model, not only Samsung's.
TEST_P(OrderEditDb, LeavingTheBrandWithNoModelOffersEveryModel)
{
    order(12);
    // The first letter chooses the model: Samsung gets A50, Nokia gets 3310.
    for (const char *brand : {"Samsung", "Nokia"}) {
        const qint64 id =
            db().insert(QStringLiteral("marka"), {{QStringLiteral("Marka"), QLatin1String(brand)}});
        db().insert(QStringLiteral("models"),
                    {{QStringLiteral("idMarka"), id},
                     {QStringLiteral("Model"), QLatin1String(brand[0] == 'S' ? "A50" : "3310")}});
    }
    TfrmEditPor ed(session, 12);
    ed.show();
    ed.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    // Passing the focus through the brand box to the serial is what triggers the refill on leaving
    // the brand.
    ed.cmbModel->setFocus();
    ed.cmbModel->setEditText(QString());
    ed.cmbMarka->setFocus();
    ed.eSerial->setFocus();
    QStringList offered;
    for (int i = 0; i < ed.cmbModel->count(); ++i)
        offered << ed.cmbModel->itemText(i);
    // Both models are offered, in the order they were inserted.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("A50"), QStringLiteral("3310")}));
}

MORLENTA_ON_BOTH_ENGINES(OrderEditDb);
