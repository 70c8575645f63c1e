/*
 * Tests for the client firm register: saving, validating, renaming and deleting firms through the
 * sales functions, and the same steps in the TsmPeoples window, opened from the main window or
 * from the invoicing firm chooser. saveClientFirm reports the first refused field with a message,
 * and on success fills in the firm's id. deleteClientFirm refuses a firm that has payClient rows.
 * The window tests queue prompt answers and inspect the widgets from a handler that onDialog runs
 * while the window is open.
 */
#include "sales/client_firms.h"

#include "data/database.h"
#include "invoicing/tfrm_izb_firm.h"
#include "platform/data_grid.h"
#include "sales/tsm_peoples.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/session_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

using namespace morlenta;
using namespace morlenta::sales;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

class ClientFirmsTest : public SessionTest {
protected:
    // Runs a counting query and returns its single value as an int.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toInt();
    }
    // Builds an unsaved firm with only a name and the two numbers; the other fields keep their
    // defaults, including a zero reduction.
    ClientFirm firm(const QString &name, const QString &dn = {}, const QString &bstat = {})
    {
        ClientFirm f;
        f.name = name;
        f.dn = dn;
        f.bstat = bstat;
        return f;
    }
};

} // namespace

TEST_P(ClientFirmsTest, NumbersAndReductionsAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char *name, *dn, *bstat;
        double reduction;
        FirmField refused;
    };
    // Each row breaks one rule and names the field that must be reported. A name of spaces counts
    // as empty, a tax number needs ten digits, and a company number of ten digits or with a letter
    // is refused. A reduction of 100.5 or -1 is out of range.
    const Case cases[] = {
        {"  ", "", "", 0, FirmField::Name},
        {"Алфа", "123", "", 0, FirmField::TaxNumber},
        {"Алфа", "BG12345", "", 0, FirmField::TaxNumber},
        {"Алфа", "", "1234567890", 0, FirmField::CompanyNumber}, // 10 digits
        {"Алфа", "", "12345678A", 0, FirmField::CompanyNumber},
        {"Алфа", "", "", 100.5, FirmField::Reduction},
        {"Алфа", "", "", -1, FirmField::Reduction},
    };
    for (const Case &c : cases) {
        ClientFirm f = firm(QString::fromUtf8(c.name), QString::fromUtf8(c.dn), QString::fromUtf8(c.bstat));
        f.reduction = c.reduction;
        const FirmSave r = saveClientFirm(session, f);
        EXPECT_EQ(r.field, c.refused) << c.name << " " << c.dn << " " << c.bstat;
        EXPECT_FALSE(r.message.isEmpty());
    }
    // No refused save may leave a row behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from firms")), 0);

    // Accepted: no numbers at all, a 10-digit number, a VAT number typed in small letters,
    // company numbers of 9 and 13 digits; apostrophes and Cyrillic quotes are kept as typed.
    for (const auto &[name, dn, bstat] : {std::tuple{"Д'Арт ЕТ", "", ""}, std::tuple{"„Мега“ ООД", "1234567890", "123456789"},
                                          std::tuple{"Бета АД", "bg1234567890123", "1234567890123"}}) {
        ClientFirm f = firm(QString::fromUtf8(name), QString::fromUtf8(dn), QString::fromUtf8(bstat));
        // The firm is passed by reference, and a successful save writes the new id back into it.
        ASSERT_TRUE(saveClientFirm(session, f).saved()) << name;
        EXPECT_GT(f.id, 0);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select DN from firms where Name = ?"), {QStringLiteral("Бета АД")})
                  .toString(),
              QStringLiteral("BG1234567890123"));
    // Saving a firm also adds its name to the clients table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from clients where Name = ?"), {QStringLiteral("Д'Арт ЕТ")}),
              1);

    // A second firm of the same name is refused; renaming keeps the firm and its id.
    ClientFirm again = firm(QStringLiteral("Д'Арт ЕТ"));
    // The duplicate is reported against the name field, just as an empty name would be.
    EXPECT_EQ(saveClientFirm(session, again).field, FirmField::Name);
    ClientFirm art = *loadClientFirm(db(), *clientFirmId(db(), QStringLiteral("Д'Арт ЕТ")));
    // The surrounding spaces are trimmed before storing, and the id stays the same, so the firm
    // count stays at three.
    art.name = QStringLiteral("  Д'Арт 2 ЕТ ");
    art.reductJobs = 7.5;
    ASSERT_TRUE(saveClientFirm(session, art).saved());
    const ClientFirm stored = *loadClientFirm(db(), art.id);
    EXPECT_EQ(stored.name, QStringLiteral("Д'Арт 2 ЕТ"));
    EXPECT_DOUBLE_EQ(stored.reductJobs, 7.5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from firms")), 3);
    // The client names keep the old one and gain the new, each once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from clients")), 4);
}

TEST_P(ClientFirmsTest, AFirmWithAnAccountIsKept)
{
    ClientFirm used = firm(QStringLiteral("Алфа")), unused = firm(QStringLiteral("Бета"));
    ASSERT_TRUE(saveClientFirm(session, used).saved());
    ASSERT_TRUE(saveClientFirm(session, unused).saved());
    // A single account row is enough to make the firm count as in use.
    db().insert(QStringLiteral("payClient"), {{QStringLiteral("idName"), used.id},
                                              {QStringLiteral("data"), QDate(2026, 1, 5)},
                                              {QStringLiteral("Suma"), 10.0},
                                              {QStringLiteral("idVal"), 1}});
    // The in-use firm is refused, while the unused one is removed, leaving one firm.
    EXPECT_FALSE(deleteClientFirm(session, used.id));
    EXPECT_TRUE(deleteClientFirm(session, unused.id));
    EXPECT_EQ(count(QStringLiteral("select count(*) from firms")), 1);
}

TEST_P(ClientFirmsTest, AClerkAddsAFirmInTheRegisterFromTheMainWindow)
{
    ClientFirm used = firm(QStringLiteral("Алфа"));
    ASSERT_TRUE(saveClientFirm(session, used).saved());
    db().insert(QStringLiteral("payClient"), {{QStringLiteral("idName"), used.id},
                                              {QStringLiteral("data"), QDate(2026, 1, 5)},
                                              {QStringLiteral("Suma"), 10.0},
                                              {QStringLiteral("idVal"), 1}});
    shell::TsrMain main(session, 3.8);
    onDialog<TsmPeoples>([&](TsmPeoples *w) {
        EXPECT_EQ(w->grid->rowCount(), 1);
        click(w->btnNew);
        EXPECT_TRUE(w->grEdit->isVisible());
        EXPECT_FALSE(w->btnEdit->isEnabled());
        EXPECT_EQ(w->focusWidget(), w->eName);
        w->eName->setText(QStringLiteral("  Сигма ЕООД "));
        w->eDN->setText(QStringLiteral("12345"));
        // A five-character tax number is refused; only the first line of the message is checked.
        // Focus moves to the field at fault while the edit stays open.
        click(w->btnRec);
        EXPECT_EQ(prompt.texts().last().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Данъчният номер трябва да е с дължина 10 символа"));
        EXPECT_TRUE(w->grEdit->isVisible()); // nothing lost: the edit stays open
        EXPECT_EQ(w->focusWidget(), w->eDN);
        w->eDN->setText(QStringLiteral("BG204567891"));
        // The comma decimal is read as 5.5, the value checked once the window is closed.
        w->eReduction->setText(QStringLiteral("5,5"));
        click(w->btnRec);
        EXPECT_FALSE(w->grEdit->isVisible());
        EXPECT_EQ(w->grid->rowCount(), 2);
        EXPECT_EQ(w->currentName(), QStringLiteral("Сигма ЕООД"));

        // The firm with an account cannot be deleted; the new one can.
        w->grid->setCurrentSourceRow(0);
        // Row 0 is the firm with an account, so deleting it shows the in-use message rather than a
        // question.
        click(w->btnDel);
        EXPECT_EQ(prompt.texts().last(), firmInUseText());
        w->grid->setCurrentSourceRow(1);
        // Answering No keeps the new firm, so the grid still has two rows.
        prompt.expectQuestion(QStringLiteral("Наистина ли желаете да изтриете избрания клиент?"),
                              PromptAnswer::No, PromptAnswer::No);
        click(w->btnDel);
        EXPECT_EQ(w->grid->rowCount(), 2);
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("TBItem12Click")));
    const ClientFirm sigma = *loadClientFirm(db(), *clientFirmId(db(), QStringLiteral("Сигма ЕООД")));
    EXPECT_EQ(sigma.dn, QStringLiteral("BG204567891"));
    EXPECT_DOUBLE_EQ(sigma.reduction, 5.5);
}

TEST_P(ClientFirmsTest, TheFirmChooserOpensTheRegisterOnTheClientTypedAtIntake)
{
    // The name is given with a leading space; the register opened from the chooser shows it
    // trimmed.
    invoicing::TfrmIzbFirm chooser(session, QStringLiteral(" Нова Фирма ООД"));
    chooser.show();
    onDialog<TsmPeoples>([&](TsmPeoples *w) {
        // No firm of that name: a new one is started with the name, the tax number next.
        EXPECT_TRUE(w->grEdit->isVisible());
        EXPECT_EQ(w->eName->text(), QStringLiteral("Нова Фирма ООД"));
        EXPECT_EQ(w->focusWidget(), w->eDN);
        click(w->btnRec);
        w->close();
    });
    // The chooser's button opens the register. After the firm is saved there and the register is
    // closed, the chooser lists the new firm as selected and returns its id.
    click(chooser.BitBtn5);
    EXPECT_EQ(chooser.listFirms->currentText(), QStringLiteral("Нова Фирма ООД"));
    EXPECT_GT(chooser.chosenId(), 0);

    // Without right 7 the button does nothing.
    session.rights[Right::ClientAccounts - 1] = QLatin1Char('2');
    click(chooser.BitBtn5);
    // With the right denied, no modal window is open after the click.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Instantiates the parameterized fixture for each database engine the macro covers.
MORLENTA_ON_BOTH_ENGINES(ClientFirmsTest);
