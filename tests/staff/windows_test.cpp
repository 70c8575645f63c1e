/*
 * Drives the clerk windows through their widgets against a session database, once per database
 * engine. TsrAddClerk is used directly to create and edit clerks. Those tests check how the kind,
 * level and status combos gate the percent field and the rights tree, and how the saved row
 * reflects trimming, password hashing and the administrator's locks. TsrClerks is driven as the
 * list that opens TsrAddClerk modally. Because that dialog blocks, each test arms a callback (a
 * zero-delay timer or test::onDialog) before the click that opens it. Messages are read back from
 * the fixture's prompt recorder instead of being shown.
 */
#include "common/password.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "platform/data_grid.h"
#include "staff/clerks.h"
#include "staff/rights_tree.h"
#include "staff/tsr_add_clerk.h"
#include "staff/tsr_clerks.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace morlenta;
using namespace morlenta::staff;
using morlenta::test::SessionTest;

class ClerkWindowsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
    }
    // Saves a clerk through ClerkStore with a fixed password and returns its id. A technician gets
    // percent 20 and any other kind 0. EXPECT_TRUE lets a failed save go on, so the returned id
    // only means something when the save succeeded.
    int storeClerk(const QString &name, int worker = KindTechnician, bool active = true)
    {
        Clerk c = newClerk();
        c.name = name;
        c.worker = worker;
        c.active = active;
        c.percent = worker == KindTechnician ? 20 : 0;
        ClerkStore store(session);
        EXPECT_TRUE(store.save(c, QStringLiteral("парола")));
        return c.id;
    }
    // Counts every item, nested ones included, because QTreeWidgetItemIterator walks all
    // descendants depth first.
    static int treeNodes(QTreeWidget *tree)
    {
        int n = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++n;
        return n;
    }
};

TEST_P(ClerkWindowsTest, NewClerkWithKindLevelAndRights)
{
    TsrAddClerk w(session, newClerk());
    w.show();
    // GE rather than EQ: the tree must hold at least one node per right.
    EXPECT_GE(treeNodes(w.chkTree), Right::Count);
    EXPECT_EQ(w.cmbStatus->currentIndex(), 0);
    // A new clerk starts on the first status entry and on level index 2, and the tree reflects
    // newClerkRights().
    EXPECT_EQ(w.cmbPrefs->currentIndex(), 2);
    EXPECT_TRUE(w.chkTree->isEnabled());
    EXPECT_EQ(w.treeString(), treeRights(newClerkRights()));

    // An employee has no percent.
    w.ePerc->setValue(35);
    w.cmbWorker->setCurrentIndex(KindEmployee);
    // Choosing an employee both zeroes and disables the percent. Switching back only re-enables
    // it.
    EXPECT_EQ(w.ePerc->value(), 0);
    EXPECT_FALSE(w.ePerc->isEnabled());
    w.cmbWorker->setCurrentIndex(KindTechnician);
    EXPECT_TRUE(w.ePerc->isEnabled());
    w.cmbWorker->setCurrentIndex(KindEmployee);

    // Level 0 checks every node; unchecking one member makes its group partly checked.
    w.cmbPrefs->setCurrentIndex(0);
    EXPECT_EQ(w.treeString(), QString(Right::Count, QLatin1Char('1')));
    QTreeWidgetItemIterator it(w.chkTree);
    // The iterator starts on the node of right 1, so stepping CashDesk - 1 times reaches the
    // CashDesk node. This relies on the tree listing nodes in right-number order.
    for (int p = 1; p < Right::CashDesk; ++p)
        ++it;
    (*it)->setCheckState(0, Qt::Unchecked);
    // treeString has one character per right, at index right - 1. Here '2' marks the unchecked
    // CashDesk node and '3' the partly checked group at right 32, so Count - 2 characters stay
    // '1'.
    const QString rights = w.treeString();
    EXPECT_EQ(rights.at(Right::CashDesk - 1), QLatin1Char('2'));
    EXPECT_EQ(rights.at(32 - 1), QLatin1Char('3'));
    EXPECT_EQ(rights.count(QLatin1Char('1')), Right::Count - 2);

    // Name and nick carry blanks so the save can be seen trimming them. The pay is typed key by
    // key, as a user would.
    w.eName->setText(QStringLiteral(" Мария Петрова "));
    w.eNick->setText(QStringLiteral("maria "));
    w.ePass->setText(QStringLiteral("m1"));
    test::typeInto(w.ePay, QStringLiteral("950"));
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The stored level is the chosen 0 and the employee's percent stays 0. The rights string
    // equals what the tree showed before saving, so hasRight reads CashDesk as not granted.
    const auto stored = loadClerk(db(), w.clerk().id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, QStringLiteral("Мария Петрова"));
    EXPECT_EQ(stored->nick, QStringLiteral("maria"));
    EXPECT_EQ(stored->worker, int(KindEmployee));
    EXPECT_EQ(stored->percent, 0);
    EXPECT_EQ(stored->nivo, 0);
    EXPECT_DOUBLE_EQ(stored->pay, 950);
    EXPECT_EQ(stored->rights, rights);
    EXPECT_FALSE(hasRight(stored->rights, Right::CashDesk));
    EXPECT_TRUE(hasRight(stored->rights, Right::Clerks));
}

TEST_P(ClerkWindowsTest, ADuplicateNameKeepsTheWindowOpenOnTheName)
{
    // The fixture's database already holds one clerk, so this insert makes 2 and the refused save
    // must leave it at 2.
    storeClerk(QStringLiteral("Иван"));
    TsrAddClerk w(session, newClerk());
    w.show();
    // The duplicate is found after trimming. The field is left trimmed and keeps the focus for
    // correction.
    w.eName->setText(QStringLiteral("Иван  "));
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Служител с такова име вече е въведен!"));
    EXPECT_EQ(w.focusWidget(), w.eName);
    EXPECT_EQ(w.eName->text(), QStringLiteral("Иван"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from clerks")).toInt(), 2);
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_P(ClerkWindowsTest, EditNeverShowsThePasswordAndTheAdministratorIsLocked)
{
    const int id = storeClerk(QStringLiteral("Георги"));
    const QString hash =
        db().scalar(QStringLiteral("select Password from clerks where id = ?"), {id}).toString();
    {
        // The block destroys this dialog before the administrator's window is built.
        TsrAddClerk w(session, *loadClerk(db(), id));
        EXPECT_TRUE(w.ePass->text().isEmpty());
        EXPECT_EQ(w.ePass->echoMode(), QLineEdit::Password);
        // Status index 1 marks the clerk inactive.
        w.cmbStatus->setCurrentIndex(1);
        QTest::mouseClick(w.btnRec, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const Clerk left = *loadClerk(db(), id);
    EXPECT_FALSE(left.active);
    EXPECT_EQ(db().scalar(QStringLiteral("select Password from clerks where id = ?"), {id}).toString(), hash);

    // For the administrator (id 1 in the query below), status, kind, level and rights are
    // disabled. Saving therefore keeps rights, level and the active flag, while the new password
    // is stored as a hash that checkPassword accepts.
    const Clerk admin = *loadClerk(db(), kAdministratorId);
    TsrAddClerk w(session, admin);
    for (QWidget *locked : {static_cast<QWidget *>(w.cmbStatus), static_cast<QWidget *>(w.cmbWorker),
                            static_cast<QWidget *>(w.cmbPrefs), static_cast<QWidget *>(w.chkTree)})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    EXPECT_TRUE(w.eName->isEnabled());
    EXPECT_TRUE(w.ePass->text().isEmpty());
    w.ePass->setText(QStringLiteral("ново"));
    QTest::mouseClick(w.btnRec, Qt::LeftButton);
    const Clerk after = *loadClerk(db(), kAdministratorId);
    EXPECT_EQ(after.rights, admin.rights);
    EXPECT_EQ(after.nivo, admin.nivo);
    EXPECT_TRUE(after.active);
    EXPECT_TRUE(
        checkPassword(db().scalar(QStringLiteral("select Password from clerks where id = 1")).toString(),
                      QStringLiteral("ново")));
}

TEST_P(ClerkWindowsTest, TheListShowsKindAndStatusAndOpensTheClerkWindow)
{
    storeClerk(QStringLiteral("Техник Тодор"));
    storeClerk(QStringLiteral("Напуснала Нина"), KindEmployee, false);
    TsrClerks w(session);
    w.show();
    // Three rows: the fixture's clerk and the two stored here. From cell 3 on, the rabotnik and
    // status columns show texts instead of stored codes.
    ASSERT_EQ(w.grNames->rowCount(), 3);
    // PostgreSQL gives the column names in lower case.
    EXPECT_EQ(w.grNames->visibleColumns().join(QLatin1Char(',')).toLower(),
              QStringLiteral("name,pay,percent,rabotnik,status"));
    const GridTable shown = w.grNames->shownTable();
    EXPECT_EQ(shown.lines[1].cells.mid(3),
              (QStringList{QStringLiteral("Техник"), QStringLiteral("Работещ")}));
    EXPECT_EQ(shown.lines[2].cells.mid(3),
              (QStringList{QStringLiteral("Служител"), QStringLiteral("Напуснал")}));

    // A new clerk through the window; the list then stands on him.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TsrAddClerk *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->eName->setText(QStringLiteral("Нов Техник"));
        QTest::mouseClick(dialog->btnRec, Qt::LeftButton);
    });
    // brnInsClick returns the new id, and the reloaded list stands on the new row.
    const int id = w.brnInsClick();
    EXPECT_GT(id, 0);
    EXPECT_EQ(w.grNames->rowCount(), 4);
    EXPECT_EQ(w.grNames->currentValue(QStringLiteral("Name")).toString(), QStringLiteral("Нов Техник"));
}

TEST_P(ClerkWindowsTest, TheClerksOperatorOnTheFiscalDeviceIsTypedAndKeptForOneWorkingClerk)
{
    const int ivan = storeClerk(QStringLiteral("Иван"));
    const int maria = storeClerk(QStringLiteral("Мария"));
    TsrClerks w(session);
    w.show();
    // Selects the clerk's row by its id column, arms the step for the next TsrAddClerk and clicks
    // Edit. If no row matches, the last row stays selected.
    auto editClerk = [&](int id, const std::function<void(TsrAddClerk *)> &step) {
        for (int row = 0; row < w.grNames->rowCount(); ++row) {
            w.grNames->setCurrentSourceRow(row);
            if (w.grNames->currentValue(QStringLiteral("id")).toInt() == id)
                break;
        }
        test::onDialog<TsrAddClerk>(step);
        test::click(w.btnEdit);
    };

    // Ivan gets operator 3 with its password: typed, then saved with Enter.
    editClerk(ivan, [](TsrAddClerk *d) {
        EXPECT_TRUE(d->eFpOperator->text().isEmpty());
        // Tab moves from the number to the masked password field.
        test::typeInto(d->eFpOperator, QStringLiteral("3"));
        QTest::keyClick(d->eFpOperator, Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), d->eFpPassword);
        EXPECT_EQ(d->eFpPassword->echoMode(), QLineEdit::Password);
        // The device takes at most 8 characters: the ninth is not typed.
        test::typeKeys(d->eFpPassword, QStringLiteral("123456789"));
        // Return saves the dialog just as the record button does.
        QTest::keyClick(d->eFpPassword, Qt::Key_Return);
    });
    auto op = fiscalOperator(db(), ivan);
    ASSERT_TRUE(op.has_value());
    EXPECT_EQ(op->number, 3);
    EXPECT_EQ(op->password, QStringLiteral("12345678"));

    // Maria cannot have the same number: the window stays on the number, nothing is stored.
    editClerk(maria, [this](TsrAddClerk *d) {
        test::typeInto(d->eFpOperator, QStringLiteral("3"));
        test::click(d->btnRec);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(prompt.texts().last(),
                  QStringLiteral("Операторът на фискалното устройство 3 вече е даден на Иван!"));
        EXPECT_EQ(d->focusWidget(), d->eFpOperator);
        // Nor 0, which the field lets stand while typing.
        test::typeInto(d->eFpOperator, QStringLiteral("0"));
        test::click(d->btnRec);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(prompt.texts().last(), ClerkStore::operatorRangeText());
        // Letters do not go in at all.
        test::typeInto(d->eFpOperator, QStringLiteral("4x"));
        EXPECT_EQ(d->eFpOperator->text(), QStringLiteral("4"));
        test::click(d->btnRec);
    });
    EXPECT_EQ(fiscalOperator(db(), maria)->number, 4);
    EXPECT_EQ(fiscalOperator(db(), ivan)->number, 3);

    // The stored number shows when the clerk is opened again; emptying it takes him off the device.
    editClerk(ivan, [](TsrAddClerk *d) {
        EXPECT_EQ(d->eFpOperator->text(), QStringLiteral("3"));
        EXPECT_EQ(d->eFpPassword->text(), QStringLiteral("12345678"));
        // Emptying the number and saving removes Ivan's operator record. Only the two refusals
        // above produced messages.
        d->eFpOperator->setFocus();
        d->eFpOperator->selectAll();
        QTest::keyClick(d->eFpOperator, Qt::Key_Delete);
        test::click(d->btnRec);
    });
    EXPECT_FALSE(fiscalOperator(db(), ivan).has_value());
    EXPECT_EQ(prompt.texts().size(), 2);
}

TEST_P(ClerkWindowsTest, TheBasePayIsTypedWithAPointToTheCent)
{
    // The program runs in the Bulgarian locale, whose decimal comma made a
    // typed point vanish from the base pay.
    const QLocale was;
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    const int ivan = storeClerk(QStringLiteral("Иван"));
    TsrClerks w(session);
    w.show();
    // Same row search as editClerk in the previous test.
    for (int row = 0; row < w.grNames->rowCount(); ++row) {
        w.grNames->setCurrentSourceRow(row);
        if (w.grNames->currentValue(QStringLiteral("id")).toInt() == ivan)
            break;
    }
    test::onDialog<TsrAddClerk>([this](TsrAddClerk *d) {
        // Even under the Bulgarian default the pay shows with a point and two decimals, with the
        // currency in its own label.
        EXPECT_EQ(d->ePay->text(), QStringLiteral("0.00"));
        EXPECT_EQ(d->lblPayCurrency->text(), QStringLiteral("лв."));
        // A third decimal is named with the field; the dialog stays and nothing is stored.
        test::typeInto(d->ePay, QStringLiteral("1200.505"));
        test::click(d->btnRec);
        EXPECT_TRUE(d->isVisible());
        ASSERT_FALSE(prompt.records().isEmpty());
        // The expected text comes from parseMoney with the field's caption, so the test follows
        // that function's wording. The bad text is left selected so that typing replaces it.
        EXPECT_EQ(prompt.texts().last(),
                  parseMoney(QStringLiteral("1200.505"), QStringLiteral("Основна заплата")).message);
        EXPECT_EQ(d->focusWidget(), d->ePay);
        EXPECT_EQ(d->ePay->selectedText(), QStringLiteral("1200.505"));
        // Typed over, with the comma of a Bulgarian keyboard and a blank between the thousands.
        test::typeKeys(d->ePay, QStringLiteral("1 200,50"));
        EXPECT_EQ(d->ePay->text(), QStringLiteral("1 200.50"));
        // A base pay is never negative: the minus is not taken.
        QTest::keyClick(d->ePay, Qt::Key_Home);
        QTest::keyClick(d->ePay, '-');
        EXPECT_EQ(d->ePay->text(), QStringLiteral("1 200.50"));
        QTest::keyClick(d->ePay, Qt::Key_Return);
    });
    test::click(w.btnEdit);
    QLocale::setDefault(was);
    EXPECT_DOUBLE_EQ(loadClerk(db(), ivan)->pay, 1200.50);
    // One prompt in all: the third-decimal refusal. The accepted save shows none.
    EXPECT_EQ(prompt.records().size(), 1);
}

// Instantiates every test above once per database engine.
MORLENTA_ON_BOTH_ENGINES(ClerkWindowsTest);
