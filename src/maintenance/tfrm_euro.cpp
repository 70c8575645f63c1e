/*
 * The administrator's path through the euro changeover, from the menu command to the protocol.
 * euroChangeoverCommand reads the changeover record first. A database started in euro only gets a
 * notice, and one already changed over only gets the protocol. Otherwise it checks the refusals
 * against the earliest day, asks for the day with TfrmEuroDay, asks a yes/no question proposing
 * No, runs changeOver under a wait message, and shows TfrmEuroProtocol when it succeeds.
 * TfrmEuroDay accepts only a valid dd.MM.yyyy date that changeoverRefusal lets through.
 * TfrmEuroProtocol lists changeover_lines in Ord order under a header built from the record.
 */
#include "maintenance/tfrm_euro.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "maintenance/euro_changeover.h"
#include "platform/data_grid.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::maintenance {

namespace {

// Gives a button its text, its parent and an object name in one call; the parent owns the button
// through Qt's object tree.
QPushButton *namedButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmEuroDay::TfrmEuroDay(const Session &session, bool salaryWindowOpen, QWidget *parent)
    : QDialog(parent), session_(session), salaryWindowOpen_(salaryWindowOpen)
{
    setObjectName(QStringLiteral("TfrmEuroDay"));
    setWindowTitle(changeoverNote());
    // The earliest day is shown in the text and also put into the edit as the proposed value, so
    // pressing Enter on the default button takes it unchanged.
    const QDate earliest = earliestChangeoverDay(*session_.db);
    lblInfo =
        new QLabel(QStringLiteral("От този ден собствената валута на магазина е еврото.\n"
                                  "Най-ранната възможна дата е %1 (денят след последното плащане в лева); "
                                  "може да изберете и по-късна.")
                       .arg(dateText(earliest)),
                   this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    eDay = new QLineEdit(dateText(earliest), this);
    eDay->setObjectName(QStringLiteral("eDay"));
    btnOk = namedButton(this, "btnOk", QStringLiteral("Напред"));
    btnOk->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));

    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(new QLabel(QStringLiteral("Дата на преминаване към евро:"), this));
    dayRow->addWidget(eDay);
    dayRow->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addLayout(dayRow);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmEuroDay::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The focus and the selection are set together so that typing replaces the proposed date as a
    // whole.
    eDay->setFocus();
    eDay->selectAll();
}

void TfrmEuroDay::btnOkClick()
{
    // Only the dd.MM.yyyy pattern is accepted: "01.01.2026" parses, while "2026-01-01" gives an
    // invalid date and a warning.
    const QDate d = QDate::fromString(eDay->text(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) {
        session_.prompt->warning(QStringLiteral("Въведете дата във вида дд.мм.гггг."));
        eDay->setFocus();
        return;
    }
    // The refusals are checked again for the typed day; the dialog stays open with the reason and
    // the text selected for retyping.
    if (const auto why = changeoverRefusal(session_, d, salaryWindowOpen_)) {
        session_.prompt->warning(*why);
        eDay->setFocus();
        eDay->selectAll();
        return;
    }
    // day_ is set only here, so after Cancel day() returns a null QDate.
    day_ = d;
    accept();
}

TfrmEuroProtocol::TfrmEuroProtocol(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmEuroProtocol"));
    setWindowTitle(QStringLiteral("Протокол за преминаване към евро"));
    resize(1120, 600);

    QStringList header;
    // The header lines exist only when a record does; the same list becomes the print title's
    // lines, so a printout carries them too.
    if (const auto rec = changeoverRecord(*session_.db)) {
        header << QStringLiteral("Преминаване към евро от %1 по фиксирания курс %2")
                      .arg(dateText(rec->day), fixedRateText());
        header << QStringLiteral("Направено на %1 от %2").arg(dateTimeText(rec->made), rec->clerk);
        // The archive line appears only when the record names an archive.
        if (!rec->archive.isEmpty())
            header << QStringLiteral("Архив отпреди преминаването: ") +
                          QDir::toNativeSeparators(rec->archive);
    }
    lblHeader = new QLabel(header.join(QLatin1Char('\n')), this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintTitle(windowTitle(), header);
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("euro_changeover"), windowTitle());
    grid->setQuery(*session_.db,
                   QStringLiteral("select Ord, Section, Name, Rows, OldAmount, NewAmount, Difference from "
                                  "changeover_lines order by Ord"));
    const QString leva = currencyLabel(CurLeva);
    const QString euro = currencyLabel(CurEur);
    grid->setColumnCaption(QStringLiteral("Ord"), QStringLiteral("№"));
    grid->setColumnCaption(QStringLiteral("Section"), QStringLiteral("Раздел"));
    grid->setColumnCaption(QStringLiteral("Name"), QStringLiteral("Наименование"));
    grid->setColumnCaption(QStringLiteral("Rows"), QStringLiteral("Редове"));
    grid->setColumnCaption(QStringLiteral("OldAmount"), QStringLiteral("Стара сума (%1)").arg(leva));
    grid->setColumnCaption(QStringLiteral("NewAmount"), QStringLiteral("Нова сума (%1)").arg(euro));
    grid->setColumnCaption(QStringLiteral("Difference"),
                           QStringLiteral("Разлика от закръгляне (%1)").arg(euro));
    // The three amount columns share one money formatter, which reads each value as a double.
    for (const char *c : {"OldAmount", "NewAmount", "Difference"})
        grid->setColumnFormatter(QLatin1String(c), [](const QVariant &v) { return moneyText(v.toDouble()); });
    // Fitting comes before the cap, so std::min keeps a fitted Name width of 200 and cuts one of
    // 520 down to 360.
    grid->bestFit();
    // The longest names are a price list's columns: the sums stay in sight beside them.
    grid->setColumnWidth(QStringLiteral("Name"), std::min(grid->columnWidth(QStringLiteral("Name")), 360));

    btnPrint = namedButton(this, "btnPrint", QStringLiteral("Печат"));
    btnExport = namedButton(this, "btnExport", QStringLiteral("Експорт в Excel"));
    btnClose = namedButton(this, "btnClose", QStringLiteral("Затвори"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExport);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    connect(btnPrint, &QPushButton::clicked, grid, &DataGrid::printPreview);
    connect(btnExport, &QPushButton::clicked, grid, [this] { grid->exportWithDialog(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void euroChangeoverCommand(Session &session, const QString &archiveDir, const QString &templatesFolder,
                           bool salaryWindowOpen, QWidget *parent)
{
    // Any existing record ends the command here, so a second changeover is never started: kind 0
    // gets a notice, and any other kind gets the protocol.
    if (const auto rec = changeoverRecord(*session.db)) {
        if (rec->kind == 0) {
            session.prompt->info(QStringLiteral("Базата данни е създадена в евро от %1: няма какво да бъде "
                                                "превърнато.")
                                     .arg(dateText(rec->day)));
            return;
        }
        TfrmEuroProtocol w(session, parent);
        w.exec();
        return;
    }
    // What refuses whatever the day is told before the day is asked.
    if (const auto why = changeoverRefusal(session, earliestChangeoverDay(*session.db), salaryWindowOpen)) {
        session.prompt->warning(*why);
        return;
    }
    TfrmEuroDay ask(session, salaryWindowOpen, parent);
    // Cancel in the day dialog leaves without any change.
    if (ask.exec() != QDialog::Accepted)
        return;
    ChangeoverRequest request;
    request.day = ask.day();
    // The archive name is taken from the clock once, before the question, so the question shows
    // the same path that changeOver is given.
    request.archivePath = archiveDir + QLatin1Char('/') + changeoverArchiveName(QDateTime::currentDateTime());
    request.templatesFolder = templatesFolder;
    request.salaryWindowOpen = salaryWindowOpen;
    // The default answer is No, so anything but an explicit Yes leaves the database untouched.
    if (session.prompt->askProposing(changeoverNote(), changeoverQuestion(request.day, request.archivePath),
                                     PromptIcon::Question, PromptButtons::YesNo,
                                     PromptAnswer::No) != PromptAnswer::Yes)
        return;
    Prompt &prompt = *session.prompt;
    // Each step replaces the wait text with its lower-cased name. The lambda holds a reference to
    // the session's prompt, not to a copy.
    request.step = [&prompt](const QString &step) {
        prompt.waitMessage(
            QStringLiteral("Преминаване към евро: %1, моля изчакайте ...").arg(step.toLower()));
    };
    ChangeoverOutcome outcome;
    {
        // The wait message opens with the archiving text because the archive comes before the
        // transaction. Its scope ends before any error or info box is shown.
        WaitMessage wait(prompt, QStringLiteral("Архивиране на базата данни, моля изчакайте ..."));
        outcome = changeOver(session, request);
    }
    // On failure only the outcome's message is shown, and no protocol is opened.
    if (!outcome.ok) {
        session.prompt->error(outcome.message);
        return;
    }
    // The path is shown with native separators, although it was joined with '/'.
    session.prompt->info(
        QStringLiteral("Магазинът премина към евро от %1.\n\nАрхивът отпреди преминаването е в\n")
            .arg(dateText(request.day)) +
        QDir::toNativeSeparators(request.archivePath));
    // After success the protocol opens just as it does when the command is run again later.
    TfrmEuroProtocol w(session, parent);
    w.exec();
}

} // namespace morlenta::maintenance
