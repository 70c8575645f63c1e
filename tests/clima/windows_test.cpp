/*
 * Drives the Qt windows for climate orders and the visit schedule through the main window's
 * commands. Each window's checks are queued with onDialog before the command that opens it is run.
 * SetUp installs plain-text templates, makes clerk 1 an active repairer, and adds an article, a
 * brand and an open repair order 1000, so the mounting window proposes 1001. The tests cover the
 * mounting window's defaults and checks, a maintenance visit taken over from the schedule,
 * recording, deleting and opening orders from the schedule, what rights allow, and that the
 * printed schedule keeps every figure whole.
 */
#include "clima/clima_orders.h"
#include "clima/tfrm_clima.h"
#include "clima/tfrm_shedule.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "contracts/tfrm_visit.h"
#include "data/database.h"
#include "documents/default_templates.h"
#include "documents/document_templates.h"
#include "orders/tfrm_otchet.h"
#include "orders/tsr_por.h"
#include "platform/data_grid.h"
#include "platform/pdf_text.h"
#include "shell/tsr_main.h"
#include "support/modal.h"
#include "support/preview_pdf.h"
#include "support/session_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace morlenta;
using namespace morlenta::clima;
using morlenta::test::click;
using morlenta::test::onDialog;
using morlenta::test::SessionTest;

namespace {

class ClimaWindows : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skipped engine leaves no session or database to set up.
        if (IsSkipped())
            return;
        // Plain-text templates: the printed card can be read back.
        settings().setValue(QLatin1String(Local::Printer), QStringLiteral("Matrix"));
        templates = tempPath(QStringLiteral("templates"));
        documents::installDefaultTemplates(templates);
        // Recording an order visit needs at least one active repairer.
        db().execute(QStringLiteral("update clerks set worker = 0, Active = ? where id = 1"), {true});
        addMountingArticle(session, QStringLiteral("климатик"));
        db().insert(QStringLiteral("marka"), {{QStringLiteral("Marka"), QStringLiteral("Daikin")}});
        // An open repair order, so the next number proposed is 1001 and order visits have an order
        // to point at.
        db().insert(QStringLiteral("porychka"), {{QStringLiteral("idPor"), 1000},
                                                 {QStringLiteral("ready"), false},
                                                 {QStringLiteral("payed"), false},
                                                 {QStringLiteral("codeGet"), QStringLiteral("REP")}});
    }
    // Inserts an open visit for clerk 1 and returns its id.
    qint64 visit(const QDate &day, const QVariant &field1, int contract)
    {
        return db().insert(QStringLiteral("homevisit"),
                           {{QStringLiteral("DateVisit"), day},
                            {QStringLiteral("visited"), false},
                            {QStringLiteral("field1"), field1},
                            {QStringLiteral("idContract"), contract},
                            {QStringLiteral("ClientName"), QStringLiteral("Бета ЕООД")},
                            {QStringLiteral("idClerk"), 1}});
    }
    static void select(TfrmShedule *w, qint64 visitId)
    {
        // Looks the row up by visit id in the grid's source rows, which holds whatever the grid's
        // sort order.
        const int row = w->grid->sourceRowWhere(QStringLiteral("id"), visitId);
        ASSERT_GE(row, 0);
        w->grid->setCurrentSourceRow(row);
    }
    // The all-visits choice with both ends cleared selects every visit; btnSpr loads the grid.
    static void loadAll(TfrmShedule *w)
    {
        w->rb5->setChecked(true);
        w->date1->clear();
        w->date2->clear();
        click(w->btnSpr);
    }
    // Text of every document the windows hand to their output hook, in order.
    QStringList printed;
    QString templates;
};

} // namespace

TEST_P(ClimaWindows, AMountingOrderPlansItsVisitsAndTheScheduleTakesItsMaintenanceAsAnOrder)
{
    // The window's defaults depend on the real date, so the job is put in August of next year.
    const QDate today = QDate::currentDate();
    const QDate job(today.year() + 1, 8, 31);
    shell::TsrMain main(session, 3.8);
    session.templatesFolder = templates; // the main window takes the database's folder
    // The callback runs when the mounting command below opens the window.
    onDialog<TfrmClima>([&](TfrmClima *w) {
        // Captures the filled document instead of printing it.
        w->output = [&](const documents::FilledDocument &d, const QString &) { printed << d.text; };
        EXPECT_EQ(w->focusWidget(), w->eClientName);
        EXPECT_EQ(w->eType->text(), QStringLiteral("Монтаж"));
        EXPECT_EQ(w->eNomer->text(), QStringLiteral("1001"));
        // The job day defaults to tomorrow, and the first maintenance day lies twelve months after
        // it.
        EXPECT_EQ(w->backDate->date(), today.addDays(1));
        EXPECT_TRUE(w->rd1->isChecked());
        EXPECT_EQ(w->dates[0]->date(), today.addDays(1).addMonths(12));
        EXPECT_TRUE(w->chk[0]->isChecked() && w->chk[1]->isChecked());
        EXPECT_TRUE(w->chk[2]->isEnabled() && !w->chk[2]->isChecked());
        EXPECT_FALSE(w->chk[3]->isEnabled());
        EXPECT_FALSE(w->dates[2]->isEnabled());

        // Unticking the first unticks and locks the rest.
        w->chk[0]->click();
        for (int k = 1; k < 4; ++k)
            EXPECT_FALSE(w->chk[k]->isChecked() || w->chk[k]->isEnabled()) << k;
        w->chk[0]->click();
        w->chk[1]->click();
        EXPECT_TRUE(w->dates[1]->isEnabled());

        // A day in the past is moved up to today once editing finishes.
        w->backDate->setDate(today.addDays(-3));
        Q_EMIT w->backDate->editingFinished();
        EXPECT_EQ(w->backDate->date(), today) << "no job in the past";
        w->backDate->setDate(job);
        // At six months, 31 August reaches the last day of the next February, 28 or 29 by year.
        w->rd2->click();
        EXPECT_EQ(w->dates[0]->date(), QDate(job.year() + 1, 2, QDate(job.year() + 1, 2, 1).daysInMonth()));

        // The empty save names the first missing input and puts focus back on its field.
        click(w->btnRec);
        EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Трябва да въведете имената на клиента!"));
        EXPECT_EQ(w->focusWidget(), w->eClientName);
        w->eClientName->setText(QStringLiteral("Д'Арт ООД"));
        w->eClientAdres->setText(QStringLiteral("Варна, ул. \"Морска\" 3"));
        w->eClientPhone->setText(QStringLiteral("052 600 600"));
        w->eArt->setEditText(QStringLiteral("климатик"));
        w->eMarka->setEditText(QStringLiteral("Daikin"));
        w->eModels->setEditText(QStringLiteral("FTXM35"));
        w->eSerial->setText(QStringLiteral("K-77"));
        // An unknown brand and model pair raises this question; Yes adds the model.
        prompt.expectQuestion(
            QStringLiteral("Не е намерен модел Daikin \"FTXM35\"\n\nЖелаете ли да бъде добавен"),
            PromptAnswer::Yes); // a new model, added
        // Focus passes through the model box and leaves it, which raises the new-model question.
        w->eSerial->setFocus();
        w->eModels->setFocus();
        w->eSerial->setFocus();
        click(w->btnRec);
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnMountClick")));
    // The missing-name message and the new-model question are the only prompts.
    EXPECT_EQ(prompt.texts().size(), 2) << prompt.texts().join(QLatin1Char('|')).toStdString();
    const QList<QDate> days = maintenanceDays(job, 6);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Д'Арт ООД")));
    // The printed card lists the first two maintenance days, joined by a comma.
    EXPECT_TRUE(printed[0].contains(dateText(days[0]) + QLatin1Char(',') + dateText(days[1])));
    EXPECT_EQ(db().scalar(QStringLiteral("select codeGet from porychka where idPor = 1001")).toString(),
              QStringLiteral("MON"));
    // The first maintenance visit of order 1001.
    const qint64 maintenance =
        db().scalar(QStringLiteral("select min(id) from homevisit where field2 = '1001'")).toLongLong();

    onDialog<TfrmShedule>([&](TfrmShedule *w) {
        EXPECT_TRUE(w->pFilt->isVisible());
        EXPECT_TRUE(w->rb1->isChecked());
        EXPECT_EQ(w->focusWidget(), w->date0);
        // The list stays empty until a period is chosen and loaded.
        EXPECT_EQ(w->grid->rowCount(), 0) << "loaded only when asked";
        loadAll(w);
        EXPECT_FALSE(w->pFilt->isVisible());
        EXPECT_EQ(w->Label1->text(), QStringLiteral("Всички посещения"));
        // The mounting visit and the two maintenance visits of order 1001.
        EXPECT_EQ(w->grid->rowCount(), 3);
        select(w, maintenance);
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("Type")).toString(), QString());
        // Runs when mnWorkCard opens the mounting window as a maintenance order for the selected
        // visit.
        onDialog<TfrmClima>([&](TfrmClima *m) {
            m->output = [&](const documents::FilledDocument &d, const QString &) { printed << d.text; };
            EXPECT_EQ(m->eType->text(), QStringLiteral("Профилактика"));
            // The device and client come from the mounting order, so they are locked, and only the
            // clerk is left to choose.
            EXPECT_EQ(m->focusWidget(), m->cmbClerk);
            EXPECT_FALSE(m->gbMaint->isVisible());
            EXPECT_TRUE(m->eClientName->isReadOnly());
            EXPECT_FALSE(m->eMarka->isEnabled());
            EXPECT_FALSE(m->btnFirms->isEnabled());
            EXPECT_FALSE(m->btnShed->isVisible());
            EXPECT_EQ(m->eClientName->text(), QStringLiteral("Д'Арт ООД"));
            EXPECT_EQ(m->eClientPhone->text(), QStringLiteral("052 600 600"));
            EXPECT_EQ(m->eSerial->text(), QStringLiteral("K-77"));
            EXPECT_EQ(m->backDate->date(), days[0]);
            click(m->btnRec);
        });
        w->mnWorkCard->trigger();
        // Once saved, the row refreshes as an order visit of the new order 1002.
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("Type")).toString(), QStringLiteral("Поръчка"));
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("field1")).toString(), QStringLiteral("1002"));
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("bAdrClick")));
    QSqlQuery o = db().exec(
        QStringLiteral("select codeGet, clientNames, serial, endDate from porychka where idPor = 1002"));
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value(0).toString(), QStringLiteral("PRO"));
    EXPECT_EQ(o.value(1).toString(), QStringLiteral("Д'Арт ООД"));
    EXPECT_EQ(o.value(2).toString(), QStringLiteral("K-77"));
    EXPECT_EQ(printed.size(), 2);

    // A look at the schedule from the mounting window changes nothing.
    onDialog<TfrmClima>([&](TfrmClima *w) {
        onDialog<TfrmShedule>([&](TfrmShedule *s) {
            EXPECT_FALSE(s->mnWorkCard->isVisible() || s->mnOtchet->isVisible() || s->mnDelete->isVisible());
            EXPECT_FALSE(s->smnNew->isVisible());
            EXPECT_TRUE(s->mnPrnGrid->isVisible());
            s->close();
        });
        click(w->btnShed);
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("mnMountClick")));
    // Orders 1000, 1001 and 1002 only.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from porychka")).toInt(), 3);

    // With right 18 cleared, neither command runs.
    session.rights[18] = QLatin1Char('0');
    EXPECT_FALSE(main.commands().run(QStringLiteral("bAdrClick")));
    EXPECT_FALSE(main.commands().run(QStringLiteral("mnMountClick")));
}

TEST_P(ClimaWindows, TheScheduleRecordsDeletesAndOpensOrdersAsTheClerkExpects)
{
    const QDate today = QDate::currentDate();
    // Contract visits seven and eight days ahead, and an open order visit for order 1000 today.
    const qint64 near = visit(today.addDays(7), {}, 12);
    const qint64 far = visit(today.addDays(8), {}, 12);
    const qint64 atClient = visit(today, QStringLiteral("1000"), 0);
    shell::TsrMain main(session, 3.8);
    onDialog<TfrmShedule>([&](TfrmShedule *w) {
        // The week choices fill and lock the range.
        w->rb3->setChecked(true);
        const DateRange week = weekRange(VisitPeriod::ThisWeek, today);
        EXPECT_EQ(w->date1->text(), dateText(week.from));
        EXPECT_EQ(w->date2->text(), dateText(week.to));
        EXPECT_FALSE(w->date1->isEnabled() || w->date2->isEnabled() || w->date0->isEnabled());
        // A start after the end moves the end a day past it.
        w->rb5->setChecked(true);
        EXPECT_EQ(w->focusWidget(), w->date1);
        // A start after the end moves the end one day past the start: from 10.03.2027 the end
        // becomes 11.03.2027.
        w->date2->setText(QStringLiteral("05.03.2027"));
        w->date1->setText(QStringLiteral("10.03.2027"));
        Q_EMIT w->date1->editingFinished();
        EXPECT_EQ(w->date2->text(), QStringLiteral("11.03.2027"));
        // An unreadable date is named and the panel stays open.
        w->date1->setText(QStringLiteral("32.13.2027"));
        click(w->btnSpr);
        EXPECT_EQ(prompt.texts().value(0), QStringLiteral("Невалидна дата: 32.13.2027"));
        EXPECT_TRUE(w->pFilt->isVisible());

        loadAll(w);
        ASSERT_EQ(w->grid->rowCount(), 3);
        // Eight days ahead is too far to record.
        select(w, far);
        w->mnOtchet->trigger();
        EXPECT_EQ(prompt.texts().value(1),
                  QStringLiteral(
                      "Не можете да отчетете посещение, което е за\nтолкова отдалечена дата от днешната!"));
        select(w, near);
        // The visit window takes the note; its OK records the visit with today as the report day.
        onDialog<contracts::TfrmVisit>([&](contracts::TfrmVisit *v) {
            v->eNote->setText(QStringLiteral("Почистени филтри"));
            click(v->btnOk);
        });
        w->mnOtchet->trigger();
        EXPECT_EQ(w->grid->currentValue(QStringLiteral("DateReport")).toString(), dateText(today));

        // An order visit is recorded through its order's completion.
        select(w, atClient);
        // An order visit opens its order's completion window, and leaving it records nothing.
        onDialog<orders::TfrmOtchet>([&](orders::TfrmOtchet *o) {
            EXPECT_EQ(o->orderNumber(), 1000);
            click(o->btnExit);
        });
        w->mnOtchet->trigger();

        // The answers queued here delete the visit row while keeping order 1000, and the grid
        // drops to two rows.
        prompt.expectQuestion(QStringLiteral("само заявката за посещение"), PromptAnswer::Yes,
                              PromptAnswer::No);
        select(w, atClient);
        w->mnDelete->trigger();
        EXPECT_EQ(w->grid->rowCount(), 2);

        // A repair at the client's address, for a clerk who may take repairs in.
        session.rights[17] = QLatin1Char('0');
        w->mnNewPor->trigger();
        session.rights[17] = QLatin1Char('1');
        onDialog<orders::TsrPor>([&](orders::TsrPor *p) {
            // A new repair from the schedule starts with place index 1 and shows the time choice.
            EXPECT_EQ(p->cmbPlace->currentIndex(), 1);
            EXPECT_TRUE(p->cmbTime->isVisible());
            click(p->btnCancel);
        });
        w->mnNewPor->trigger();
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("bAdrClick")));
    // When the schedule opens with right 17 cleared, the new-repair command is disabled.
    session.rights[17] = QLatin1Char('0');
    onDialog<TfrmShedule>([&](TfrmShedule *w) {
        EXPECT_FALSE(w->mnNewPor->isEnabled());
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("bAdrClick")));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from porychka where idPor = 1000")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from homevisit where id = ?"), {atClient}).toInt(),
              0);
    EXPECT_EQ(db().scalar(QStringLiteral("select Notes from homevisit where id = ?"), {near}).toString(),
              QStringLiteral("Почистени филтри"));
    // The unreadable date, the refusal of the far visit and the delete question.
    EXPECT_EQ(prompt.texts().size(), 3) << prompt.texts().join(QLatin1Char('|')).toStdString();
}

// The printed schedule: every date, number and time of the list whole.
TEST_P(ClimaWindows, ThePrintedScheduleCutsNoDate)
{
    const QDate today = QDate::currentDate();
    // Ten visits 17 days apart. Every odd one is tied to order 1000, each has its own contract,
    // and each has a long client name that fills its column.
    for (int i = 0; i < 10; ++i) {
        const qint64 id =
            visit(today.addDays(i * 17), i % 2 ? QVariant(QStringLiteral("1000")) : QVariant(), 1200 + i);
        db().execute(
            QStringLiteral("update homevisit set ClientName = ? where id = ?"),
            {QStringLiteral("„Хотелски комплекс Слънчев бряг Ривиера“ АД, сграда %1").arg(i + 1), id});
    }
    shell::TsrMain main(session, 3.8);
    const QString path = tempPath(QStringLiteral("grafik.pdf"));
    GridTable shown;
    onDialog<TfrmShedule>([&](TfrmShedule *w) {
        loadAll(w);
        EXPECT_EQ(w->grid->rowCount(), 10);
        // The grid's content as shown, kept for comparison with the printed pages.
        shown = w->grid->shownTable();
        // Set up before printing so that the print preview is saved as a PDF at path.
        test::savePreviewAsPdf(path);
        w->mnPrnGrid->trigger();
        w->close();
    });
    ASSERT_TRUE(main.commands().run(QStringLiteral("bAdrClick")));
    const QString printed = test::pdfPages(path).join(QLatin1Char('\n'));
    // Every date, number and time shown in the grid must appear whole in the PDF text.
    test::expectEveryFigurePrinted(shown, printed);
}

// Instantiates the parameterised cases of ClimaWindows.
MORLENTA_ON_BOTH_ENGINES(ClimaWindows);
