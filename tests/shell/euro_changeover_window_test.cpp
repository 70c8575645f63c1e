// The changeover to the euro as the administrator makes it from the main
// window: the command, the day typed, the question answered, the protocol;
// then the converted shop posts in euro and the command shows the protocol again.

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "invoicing/banks.h"
#include "maintenance/euro_changeover.h"
#include "maintenance/tfrm_euro.h"
#include "platform/data_grid.h"
#include "platform/grid_table.h"
#include "platform/pdf_text.h"
#include "shell/tsr_main.h"
#include "support/db_fixture.h"
#include "support/fake_prompt.h"
#include "support/leva_shop.h"
#include "support/modal.h"
#include "support/preview_pdf.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

using namespace morlenta;
using namespace morlenta::maintenance;
using morlenta::test::onDialog;

namespace {

class EuroCommandTest : public test::DbTest {
protected:
    // The session is wired to this fixture's database, prompt and settings, with clerk 1 holding
    // 47 rights. The shop is filled with leva data before each test.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Archives go to a temporary folder; the changeover test checks that the archive file
        // lands there.
        settings().setValue(QLatin1String(Local::User), QStringLiteral("Administrator"));
        settings().setValue(QLatin1String(Local::ArchiveDir), tempPath(QStringLiteral("archives")));
        session.db = &db();
        session.prompt = &prompt;
        session.settings = &settings();
        // Defaults are filled for the current day before the session takes the preferences.
        prefs = std::make_unique<Preferences>(db());
        prefs->fillDefaults(QDate::currentDate());
        session.prefs = prefs.get();
        session.clerkId = 1;
        session.clerkName = QStringLiteral("Администратор");
        session.rights = QString(47, QLatin1Char('1'));
        test::fillLevaShop(db());
    }
    double value(const QString &sql, const QVariantList &params = {})
    {
        return db().scalar(sql, params).toDouble();
    }
    // The protocol window's rows, as the grid shows them.
    static QStringList protocolRows(TfrmEuroProtocol *w)
    {
        // Skips each row's first two cells and joins the rest with '|'. Rows then read as a label
        // followed by a count and three amounts, and only Row lines are taken.
        QStringList out;
        for (const GridTableLine &l : w->grid->flatTable().lines)
            if (l.kind == GridTableLine::Row)
                out << l.cells.mid(2).join(QLatin1Char('|'));
        return out;
    }
    test::FakePrompt prompt;
    Session session;
    std::unique_ptr<Preferences> prefs;
};

TEST_P(EuroCommandTest, TheAdministratorChangesOverALevaShopAndSeesTheProtocol)
{
    // A fee of 10 and a fixed share of 6 in leva; the changeover turns them into 5.11 and 3.07.
    prefs->setNum(QLatin1String(Pref::Taksa), 10.0);
    prefs->setNum(QLatin1String(Pref::SumAllJobs), 6.0);
    shell::TsrMain w(session, 3.8);
    w.archiveDefaultFolder = tempPath(QStringLiteral("archives"));
    w.show();
    QAction *command = w.findChild<QAction *>(QStringLiteral("mnEuro"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("Преминаване към евро"));

    // The footer is set before printing, so the PDF can be checked for it.
    session.printFooter = QStringLiteral("Сервиз Морлента - тел. 0888 000 000");
    const QString pdf = tempPath(QStringLiteral("protokol.pdf"));
    const QString xlsx = tempPath(QStringLiteral("euro_changeover.xlsx"));
    QStringList shown;
    bool dayChecked = false;
    // Handlers nest in the order the windows open. The day dialog comes first, then its OK leads
    // to the protocol, and the protocol's export button opens the save dialog.
    onDialog<TfrmEuroDay>([&](TfrmEuroDay *d) {
        // Proposed: the first of January, nothing of 2026 being in leva.
        EXPECT_EQ(d->eDay->text(), QStringLiteral("01.01.2026"));
        EXPECT_TRUE(d->eDay->hasFocus());
        // An earlier day and a day that does not exist are refused; the dialog stays.
        for (const QString &bad : {QStringLiteral("31.12.2025"), QStringLiteral("31.02.2026")}) {
            test::typeInto(d->eDay, bad);
            test::click(d->btnOk);
            EXPECT_TRUE(d->isVisible()) << bad.toStdString();
        }
        test::typeInto(d->eDay, QStringLiteral("02.01.2026"));
        dayChecked = true;
        // Registered before OK, because confirming the day and answering the question lead to the
        // protocol window.
        onDialog<TfrmEuroProtocol>([&](TfrmEuroProtocol *p) {
            shown = protocolRows(p);
            EXPECT_TRUE(p->lblHeader->text().contains(QStringLiteral("02.01.2026")));
            // Set before btnPrint, so the printed preview ends up in this PDF, which is read back
            // below.
            test::savePreviewAsPdf(pdf);
            test::click(p->btnPrint);
            onDialog<QFileDialog>([&](QFileDialog *f) {
                auto *name = f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                test::typeInto(name, xlsx);
                QTest::keyClick(name, Qt::Key_Return);
            });
            test::click(p->btnExport);
            test::click(p->btnClose);
        });
        test::click(d->btnOk);
    });
    // Queued before the command runs. The first answer, Yes, goes to the question warning that
    // earlier payments can no longer be saved.
    prompt.expectQuestion(
        QStringLiteral("плащания с дата преди 02.01.2026 повече няма да могат да бъдат записвани"),
        PromptAnswer::Yes, PromptAnswer::No);
    command->trigger();
    ASSERT_TRUE(dayChecked);
    ASSERT_GE(prompt.texts().size(), 2);
    EXPECT_EQ(prompt.texts().mid(0, 2),
              (QStringList{QStringLiteral("Датата на преминаване към евро не може да бъде преди 01.01.2026."),
                           QStringLiteral("Въведете дата във вида дд.мм.гггг.")}));
    // The changeover day is the one typed, not the one proposed.
    ASSERT_EQ(finance::euroFrom(db()), QDate(2026, 1, 2))
        << prompt.texts().join(QLatin1Char('\n')).toStdString();
    const QString archive = db().scalar(QStringLiteral("select Archive from changeover")).toString();
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(archive.startsWith(tempPath(QStringLiteral("archives"))));

    // Balances: the leva gone by a row of D, the same money in euro; USD stays.
    const QString note = QStringLiteral("Преминаване към евро");
    // Leva in the till nets to 0, the converted sum sits in currency 3, and currency 2 is
    // untouched. Two till rows on the changeover day carry the note: the leva taken out and the
    // euro put in.
    EXPECT_NEAR(value(QStringLiteral("select sum(Suma) from kasa where idVal = 1")), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(Suma) from kasa where idVal = 3")), 69.31);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(Suma) from kasa where idVal = 2")), 10.0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from kasa where Notes = ? and Data = ?"),
                    {note, QDate(2026, 1, 2)}),
              2);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select sum(p.Suma) from payments p join delivers d on d.id = p.idDost "
                             "where d.Name = ? and p.idVal = 3"),
              {QStringLiteral("Доставчик А")}),
        76.69);
    EXPECT_NEAR(value(QStringLiteral("select sum(Suma) from payments where idVal = 1")), 0.0, 1e-9);
    EXPECT_EQ(value(QStringLiteral("select count(*) from payments where Notes = ?"), {note}),
              2); // B was settled
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sum(Suma) from payClient where idVal = 3")), 51.12);
    // Price lists.
    const QVariantList part = db().firstRow(
        QStringLiteral("select inPrice, ipVal, outPrice, salePrice, opVal from parts where Part = ?"),
        {QStringLiteral("Дисплей")});
    EXPECT_EQ(part, (QVariantList{5.11, 3, 7.67, 10.22, 3}));
    // The part priced in currency 2 keeps its price.
    EXPECT_EQ(value(QStringLiteral("select salePrice from parts where opVal = 2")), 9.0);
    EXPECT_EQ(db().firstRow(QStringLiteral("select clientPrice, workerPrice from Operations")),
              (QVariantList{15.34, 6.14}));
    EXPECT_EQ(db().firstRow(QStringLiteral("select pr1, pr2 from short_service")),
              (QVariantList{2.56, 1.02}));
    // Pay is never worth less than its leva: 511.2918... goes up to 511.30.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Pay from clerks where id = 1")), 511.30);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Taksa from contracts")), 25.56);
    // The fee and the fixed shares among the preferences, here and in the file.
    EXPECT_DOUBLE_EQ(prefs->num(QLatin1String(Pref::Taksa)), 5.11);
    // Checked in memory above and here after loading from the database, so the conversion reached
    // the stored preferences too.
    Preferences stored(db());
    stored.load();
    EXPECT_DOUBLE_EQ(stored.num(QLatin1String(Pref::Taksa)), 5.11);
    EXPECT_DOUBLE_EQ(stored.num(QLatin1String(Pref::SumAllJobs)), 3.07);
    // Open amounts converted, settled ones kept.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sumAll from porychka where idPor = 1")), 23.01);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sumAll from porychka where idPor = 2")), 20.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select priceLV from PartsInPor where idPor = 1")), 7.67);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select priceLV from PartsInPor where idPor = 2")), 15.0);
    EXPECT_EQ(db().firstRow(QStringLiteral("select Pr1, Pr2 from Jobs_In_Por where idPor = 1")),
              (QVariantList{15.34, 6.14}));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select suma from paymClerks where payed = false")), 6.14);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select suma from paymClerks where payed = true")), 7.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select suma from payNoFact")), 61.36);
    // Converted, it keeps its day of 2025 but reads as euro: an invoice never converts it twice.
    const QList<invoicing::NoFactRow> awaiting = invoicing::loadNoFact(
        db(), db().scalar(QStringLiteral("select idClient from payNoFact")).toLongLong());
    ASSERT_EQ(awaiting.size(), 1);
    // The row's day stays before the changeover day while its currency reads as the euro, so an
    // invoice does not treat it as leva.
    EXPECT_LT(awaiting[0].data, finance::euroFrom(db()));
    EXPECT_EQ(awaiting[0].currency, CurEur);
    EXPECT_EQ(db().firstRow(QStringLiteral("select sumParts, sumTrud, Transport from otchet_warranties where "
                                           "ready = false")),
              (QVariantList{7.67, 15.34, 2.56}));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select sumTrud from otchet_warranties where ready = true")), 30.0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select suma from paycontracts")), 25.56);

    // The protocol, kept and shown.
    const QStringList kept = {
        QStringLiteral("Каса|3|135.55|69.31|0.00"),
        QStringLiteral("Доставчик: Доставчик А|2|150.00|76.69|0.00"),
        QStringLiteral("Доставчик: Доставчик Б|2|0.00|0.00|0.00"),
        QStringLiteral("Клиент: Фирма Клиент ООД|1|99.99|51.12|0.00"),
    };
    // The first four rows come in this fixed order; the rest are only looked for anywhere in the
    // list.
    ASSERT_GE(shown.size(), kept.size());
    EXPECT_EQ(shown.mid(0, kept.size()), kept);
    EXPECT_TRUE(shown.contains(QStringLiteral("Номенклатура: продажна цена|1|19.99|10.22|0.00")));
    // 1000 in leva becomes 511.30 after rounding up, and the last figure shows the 0.01 the
    // rounding added.
    EXPECT_TRUE(shown.contains(QStringLiteral("Служители: основна заплата|1|1000.00|511.30|0.01")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Отворени поръчки: общо|1|45.00|23.01|0.00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Настройки: такса|1|10.00|5.11|0.00")));
    // Every shown row is also stored in changeover_lines.
    EXPECT_EQ(value(QStringLiteral("select count(*) from changeover_lines")), shown.size());
    // Printed with its title, day and the footer; exported to a spreadsheet.
    const QString printed = test::pdfPages(pdf).join(QLatin1Char('\n'));
    EXPECT_TRUE(printed.contains(QStringLiteral("Протокол за преминаване към евро")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("02.01.2026")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Доставчик А")));
    EXPECT_TRUE(printed.contains(session.printFooter));
    EXPECT_GT(QFileInfo(xlsx).size(), 0);

    // After D the till takes euro; a day before D is closed.
    finance::postCash(db(), 1, {Money::fromAmount(5.0), CurOwn, QStringLiteral("продажба")});
    // After the changeover, the shop's own currency posts as currency 3.
    EXPECT_EQ(value(QStringLiteral("select idVal from kasa where Notes = ?"), {QStringLiteral("продажба")}),
              3);
    // A post dated before the changeover day is refused with DbError.
    EXPECT_THROW(finance::postCash(db(), 1, {Money::fromAmount(5.0), CurOwn, QStringLiteral("късно")},
                                   QDateTime(QDate(2026, 1, 1), QTime(12, 0))),
                 data::DbError);

    // The command once done shows the protocol again.
    QStringList again;
    onDialog<TfrmEuroProtocol>([&](TfrmEuroProtocol *p) {
        again = protocolRows(p);
        test::click(p->btnClose);
    });
    // Run again, the command shows the stored protocol and converts nothing more, so its rows
    // match the first showing.
    command->trigger();
    EXPECT_EQ(again, shown);
}

TEST_P(EuroCommandTest, OnlyTheAdministratorMayRunIt)
{
    // Clerk 2 holds every right of the session, yet nothing is asked and no changeover happens.
    session.clerkId = 2;
    shell::TsrMain w(session, 3.8);
    w.show();
    w.findChild<QAction *>(QStringLiteral("mnEuro"))->trigger();
    EXPECT_TRUE(prompt.records().isEmpty());
    EXPECT_FALSE(finance::euroFrom(db()).isValid());
}

TEST_P(EuroCommandTest, NotBesideASaleOrASalaryWindow)
{
    shell::TsrMain w(session, 3.8);
    w.show();
    QAction *euro = w.findChild<QAction *>(QStringLiteral("mnEuro"));
    // Each opener's window blocks the command while it is open, both through the action and
    // through the command table.
    for (const char *opener : {"btSalePartsClick", "mnSprPayClick", "mnAvansClick"}) {
        ASSERT_TRUE(w.commands().run(QLatin1String(opener))) << opener;
        EXPECT_FALSE(euro->isEnabled()) << opener;
        EXPECT_FALSE(w.commands().run(QStringLiteral("mnEuroClick"))) << opener;
        // Closes every other visible top-level window, then delivers pending deferred deletes. The
        // windows are then destroyed before the action's state is checked again.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && t != &w)
                t->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(euro->isEnabled()) << opener;
    }
    EXPECT_FALSE(finance::euroFrom(db()).isValid());
}

// Another computer changes the shop over while this one runs: after this
// computer's next command its fee is the converted one, not the leva it loaded.
TEST_P(EuroCommandTest, AComputerRunningMeanwhileTakesTheConvertedPreferences)
{
    prefs->setNum(QLatin1String(Pref::Taksa), 10.0);
    shell::TsrMain w(session, 3.8);
    w.show();
    QCoreApplication::processEvents();
    // A second connection to the same database does the changeover, while this window keeps the
    // preferences it loaded.
    auto other = openAnother();
    ASSERT_TRUE(maintenance::changeOverDemo(*other, maintenance::earliestChangeoverDay(*other)).ok);
    EXPECT_DOUBLE_EQ(prefs->num(QLatin1String(Pref::Taksa)), 10.0); // as loaded
    // refreshDay brings in the converted preferences, so the fee turns into 5.11.
    w.refreshDay();                                                 // after any command
    EXPECT_DOUBLE_EQ(prefs->num(QLatin1String(Pref::Taksa)), 5.11);
}

TEST_P(EuroCommandTest, AFileStartedInEuroHasNothingToConvert)
{
    // With Kind 0 the file counts as started in euro, and the command only says there is nothing
    // to convert.
    db().insert(
        QStringLiteral("changeover"),
        {{QStringLiteral("id"), 1}, {QStringLiteral("Day"), QDate(2026, 1, 1)}, {QStringLiteral("Kind"), 0}});
    shell::TsrMain w(session, 3.8);
    w.show();
    w.findChild<QAction *>(QStringLiteral("mnEuro"))->trigger();
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Базата данни е създадена в евро от 01.01.2026: няма "
                                         "какво да бъде превърнато.")});
    // Pay keeps its 1000 because no conversion ran.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select Pay from clerks where id = 1")), 1000.0);
}

MORLENTA_ON_BOTH_ENGINES(EuroCommandTest);

} // namespace
