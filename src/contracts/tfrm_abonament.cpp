/*
 * Runs the subscription contracts window: a combo picks which contracts the top grid lists, and
 * the current contract drives a visits grid and a payments panel that mnPay shows or hides. Each
 * change of the current contract goes through contractChanged, which reloads both detail grids and
 * then enables the commands to match. Commands hand their work to the functions of subscriptions.h
 * and then reload, so the grids always show the rows stored after the change. The `today` member
 * is the day every check and generator is given.
 */
#include "contracts/tfrm_abonament.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "contracts/subscriptions.h"
#include "contracts/tfrm_new_dog.h"
#include "contracts/tfrm_visit.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace morlenta::contracts {

namespace {

// Only a true value shows "Да"; false and null stay blank, so unmade visits and unpaid instalments
// read as empty cells.
QString yesText(const QVariant &v)
{
    return v.toBool() ? QStringLiteral("Да") : QString();
}

// Amounts come from the database as numbers and are shown through moneyText.
QString amountText(const QVariant &v)
{
    return moneyText(v.toDouble());
}

// The three grids share the session's prompt and print footer, and each keys its rows on the `id`
// column that the windows later hide.
DataGrid *makeGrid(QWidget *parent, const char *name, Session &session)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setPrompt(session.prompt);
    g->setKeyColumn(QStringLiteral("id"));
    g->setPrintFooter(session.printFooter);
    return g;
}

} // namespace

TfrmAbonament::TfrmAbonament(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmAbonament"));
    setWindowTitle(QStringLiteral("Абонаментни договори"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this](const char *name, const QString &caption) {
        QAction *a = toolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnNewDog = action("mnNewDog", QStringLiteral("Нов договор"));
    mnChange = action("mnChange", QStringLiteral("Промяна на условията"));
    mnClose = action("mnClose", QStringLiteral("Анулиране"));
    toolBar->addSeparator();
    mnVisit = action("mnVisit", QStringLiteral("Отчитане на посещение"));
    mnPay = action("mnPay", QStringLiteral("Плащания"));
    // The checked state of this action is the panel's visibility, and loadDetails reads it to
    // decide whether the instalments are queried at all.
    mnPay->setCheckable(true);
    toolBar->addSeparator();
    mnPrnGrid = action("mnPrnGrid", QStringLiteral("Печат на договорите"));
    mnPrnDates = action("mnPrnDates", QStringLiteral("Печат на посещенията"));
    mnExport = action("mnExport", QStringLiteral("Експорт"));

    cmbSpr = namedComboBox(this, "cmbSpr");
    cmbSpr->addItem(QStringLiteral("Действащи договори"), int(ContractList::Running));
    cmbSpr->addItem(QStringLiteral("Приключили договори"), int(ContractList::Ended));
    cmbSpr->addItem(QStringLiteral("Анулирани договори"), int(ContractList::Cancelled));
    cmbSpr->addItem(QStringLiteral("Всички договори"), int(ContractList::All));
    btnSpr = namedButton(this, "btnSpr", QStringLiteral("Покажи"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Списък:"), this));
    top->addWidget(cmbSpr);
    top->addWidget(btnSpr);
    top->addStretch();

    grid = makeGrid(this, "grid", session_);
    grid->setExportName(QStringLiteral("Abonamenti"), QStringLiteral("Абонаментни договори"));
    // The saved column layout is kept only when the session has local settings; without them no
    // key store is passed.
    grid->setLayoutKey(QStringLiteral("Abonament"), session_.settings ? &session_.settings->raw() : nullptr);
    grDates = makeGrid(this, "grDates", session_);
    grDates->setExportName(QStringLiteral("Posesthenia"), QStringLiteral("Посещения по договор"));

    pnPay = new QFrame(this);
    pnPay->setObjectName(QStringLiteral("pnPay"));
    pnPay->setFrameShape(QFrame::Panel);
    pnPay->setFrameShadow(QFrame::Raised);
    lbPay = new QLabel(pnPay);
    lbPay->setObjectName(QStringLiteral("lbPay"));
    lbPay->setWordWrap(true);
    grPay = makeGrid(pnPay, "grPay", session_);
    btnPay = namedButton(pnPay, "btnPay", QStringLiteral("Плащане на вноска"));
    auto *pl = new QVBoxLayout(pnPay);
    pl->addWidget(lbPay);
    pl->addWidget(grPay, 1);
    pl->addWidget(btnPay);
    pnPay->setMinimumWidth(300);
    // The panel stays hidden until mnPay is checked, so no instalment query runs before it is
    // wanted.
    pnPay->hide();

    auto *lower = new QWidget(this);
    auto *ll = new QHBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *visits = new QVBoxLayout;
    visits->addWidget(new QLabel(QStringLiteral("Посещения по договора:"), lower));
    visits->addWidget(grDates, 1);
    ll->addLayout(visits, 2);
    ll->addWidget(pnPay, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *exit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    bindHelpKey(this, QStringLiteral("Абонаменти"));
    connect(btnSpr, &QPushButton::clicked, this, &TfrmAbonament::btnSprClick);
    connect(mnNewDog, &QAction::triggered, this, &TfrmAbonament::mnNewDogClick);
    connect(mnChange, &QAction::triggered, this, &TfrmAbonament::mnChangeClick);
    connect(mnClose, &QAction::triggered, this, &TfrmAbonament::mnCloseClick);
    connect(mnVisit, &QAction::triggered, this, &TfrmAbonament::mnVisitClick);
    // Showing the panel loads the instalments at once, since loadDetails skipped them while it was
    // hidden.
    connect(mnPay, &QAction::toggled, this, [this](bool on) {
        pnPay->setVisible(on);
        if (on)
            loadDetails();
    });
    connect(btnPay, &QPushButton::clicked, this, &TfrmAbonament::btnPayClick);
    // Activating any instalment row pays the earliest unpaid one, not the row that was activated.
    connect(grPay, &DataGrid::rowActivated, this, [this] { btnPayClick(); });
    // Activation is a shortcut for the visit command and follows its enabled state, so it cannot
    // record a visit that visitRecordable refuses.
    connect(grDates, &DataGrid::rowActivated, this, [this] {
        if (mnVisit->isEnabled())
            mnVisitClick();
    });
    connect(grid, &DataGrid::currentRecordChanged, this, &TfrmAbonament::contractChanged);
    connect(grDates, &DataGrid::currentRecordChanged, this, &TfrmAbonament::updateCommands);
    connect(mnPrnGrid, &QAction::triggered, this, [this] {
        grid->setPrintTitle(QStringLiteral("Абонаментни договори - ") + cmbSpr->currentText());
        grid->printPreview();
    });
    connect(mnPrnDates, &QAction::triggered, this, [this] { grDates->printPreview(); });
    connect(mnExport, &QAction::triggered, this, [this] { grid->exportWithDialog(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    resize(1100, 680);
    // The first fill runs after every connection is made; the grid has no current row yet, so the
    // first contract of the list becomes current.
    btnSprClick();
}

// Zero means no contract is current, and every command treats a number of zero or less as nothing
// to act on.
int TfrmAbonament::currentNumber() const
{
    return grid->currentSourceRow() >= 0 ? grid->currentValue(QStringLiteral("DogNo")).toInt() : 0;
}

void TfrmAbonament::btnSprClick()
{
    // Passing the current number keeps the same contract selected when it is still in the newly
    // chosen list.
    reload(currentNumber());
}

// The contract whose DogNo equals `number` becomes current, otherwise the first row; for example,
// number 0 skips the search and row 0 is chosen, and a number absent from the list also leaves row
// 0.
void TfrmAbonament::reload(int number)
{
    const ListQuery q = contractList(ContractList(cmbSpr->currentData().toInt()), today);
    grid->setQuery(*session_.db, q.sql, q.params);
    grid->setColumnVisible(QStringLiteral("id"), false);
    const std::pair<const char *, const char *> captions[] = {
        {"DogNo", "Договор №"},     {"DateDog", "Начало"},
        {"Client", "Клиент"},       {"OpisUredi", "Обслужвани уреди"},
        {"FreqVisit", "Посещения"}, {"endDate", "Край"},
        {"Taksa", "Месечна такса"}, {"AnulDate", "Анулиран на"}};
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    grid->setColumnFormatter(QStringLiteral("Taksa"), amountText);
    grid->setColumnFormatter(QStringLiteral("FreqVisit"), [](const QVariant &v) {
        switch (v.toInt()) {
        case 0: return QStringLiteral("седмично");
        case 2: return QStringLiteral("по дати");
        default: return QStringLiteral("месечно");
        }
    });
    // The cancellation date only has values in lists that can hold cancelled contracts, so it is
    // shown just for Cancelled and All.
    grid->setColumnVisible(QStringLiteral("AnulDate"),
                           ContractList(cmbSpr->currentData().toInt()) == ContractList::Cancelled ||
                               ContractList(cmbSpr->currentData().toInt()) == ContractList::All);
    if (!grid->isEmpty()) {
        int at = 0;
        for (int r = 0; number > 0 && r < grid->rowCount(); ++r)
            if (grid->gridModel()
                    ->rawValue(r, grid->gridModel()->columnIndex(QStringLiteral("DogNo")))
                    .toInt() == number)
                at = r;
        if (!grid->restoreLayout())
            grid->bestFit();
        grid->setCurrentSourceRow(at);
    }
    // The instalments stay in view through a reload; only an empty list closes them.
    if (grid->isEmpty() && mnPay->isChecked())
        mnPay->setChecked(false);
    // Called whether or not the list is empty, so with no contract the visits grid is queried for
    // number 0 and the commands are disabled.
    contractChanged();
}

void TfrmAbonament::contractChanged()
{
    loadDetails();
    updateCommands();
}

void TfrmAbonament::loadDetails()
{
    // Number and client come from the current contract row; with no row the number is 0.
    const int number = currentNumber();
    const QString client = grid->currentValue(QStringLiteral("Client")).toString();
    const ListQuery v = visitList(number);
    grDates->setQuery(*session_.db, v.sql, v.params);
    const std::pair<const char *, const char *> captions[] = {
        {"DateVisit", "Дата"},         {"visited", "Извършено"}, {"Clerk", "Служител"},
        {"DateReport", "Отчетено на"}, {"Notes", "Бележка"},     {"ClientName", "Клиент"},
        {"ClientAdres", "Адрес"}};
    for (const auto &[column, caption] : captions)
        grDates->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    grDates->setColumnVisible(QStringLiteral("id"), false);
    grDates->setColumnFormatter(QStringLiteral("visited"), yesText);
    grDates->setPrintTitle(QStringLiteral("Посещения по договор №") + QString::number(number) +
                           QStringLiteral(" - ") + client);
    if (!grDates->isEmpty()) {
        // The first visit not made yet is where the clerk goes on.
        int at = 0;
        const int col = grDates->gridModel()->columnIndex(QStringLiteral("visited"));
        // The scan stops at the last row, so when every visit is made the last one is current;
        // flags 1,1,0,0 give row 2, and flags 1,1 give row 1.
        while (at < grDates->rowCount() - 1 && grDates->gridModel()->rawValue(at, col).toBool())
            ++at;
        grDates->bestFit();
        grDates->setCurrentSourceRow(at);
    }
    // Instalments are queried only while the panel is shown; a hidden panel keeps its old rows
    // until it is opened again.
    if (mnPay->isChecked()) {
        lbPay->setText(QStringLiteral("Плащания по договор ") + QString::number(number) +
                       QStringLiteral(" - ") + client);
        const ListQuery p = instalmentList(number);
        grPay->setQuery(*session_.db, p.sql, p.params);
        grPay->setColumnVisible(QStringLiteral("id"), false);
        grPay->setColumnCaption(QStringLiteral("data"), QStringLiteral("Падеж"));
        grPay->setColumnCaption(QStringLiteral("suma"), QStringLiteral("Сума"));
        grPay->setColumnCaption(QStringLiteral("payed"), QStringLiteral("Платена"));
        grPay->setColumnCaption(QStringLiteral("Unp"), QStringLiteral("УНП"));
        grPay->setColumnFormatter(QStringLiteral("suma"), amountText);
        grPay->setColumnFormatter(QStringLiteral("payed"), yesText);
        // The due date is stored in the database's own form and turned into a QDate before
        // formatting.
        grPay->setColumnFormatter(QStringLiteral("data"),
                                  [](const QVariant &v) { return dateText(data::storedDate(v)); });
        if (!grPay->isEmpty())
            grPay->bestFit();
    }
    updateCommands();
}

void TfrmAbonament::updateCommands()
{
    // Change and cancel need a running, uncancelled contract; the payments panel and paying need
    // only a current contract, so an ended one can still be paid.
    const bool any = !grid->isEmpty() && grid->currentSourceRow() >= 0;
    const bool running =
        any && contractRunning(data::storedDate(grid->currentValue(QStringLiteral("endDate"))), today) &&
        grid->currentValue(QStringLiteral("AnulDate")).isNull();
    mnChange->setEnabled(running);
    mnClose->setEnabled(running);
    mnPay->setEnabled(any);
    mnPrnGrid->setEnabled(!grid->isEmpty());
    mnExport->setEnabled(!grid->isEmpty());
    mnPrnDates->setEnabled(!grDates->isEmpty());
    // A visit is recordable only when it is not made yet and falls at most 7 days after today.
    const bool visit = grDates->currentSourceRow() >= 0 &&
                       visitRecordable(data::storedDate(grDates->currentValue(QStringLiteral("DateVisit"))),
                                       grDates->currentValue(QStringLiteral("visited")).toBool(), today);
    mnVisit->setEnabled(visit);
    btnPay->setEnabled(any);
}

void TfrmAbonament::mnNewDogClick()
{
    // On acceptance the dialog holds the number it saved, and reload uses it to select the new
    // contract.
    TfrmNewDog w(session_, today, this);
    if (w.exec() == QDialog::Accepted) {
        // The new contract is running: show it in a list that holds it.
        if (ContractList(cmbSpr->currentData().toInt()) != ContractList::All)
            cmbSpr->setCurrentIndex(0);
        reload(w.eNomer->text().toInt());
    }
}

// The refusal is checked before the dialog opens, so a contract with an instalment paid after
// today never reaches the change window.
void TfrmAbonament::mnChangeClick()
{
    const int number = currentNumber();
    if (!mnChange->isEnabled() || number <= 0)
        return;
    const QString refusal = changeRefusal(*session_.db, number, today);
    if (!refusal.isEmpty()) {
        session_.prompt->warning(refusal);
        return;
    }
    TfrmNewDog w(session_, today, this);
    // When the terms cannot be loaded the dialog is not shown and nothing is reloaded; after it
    // closes, the list reloads whether it was accepted or not.
    if (!w.loadForChange(number))
        return;
    w.exec();
    reload(number);
}

// cancelContract asks the clerk itself; a database error is shown, and the list is reloaded only
// when the cancellation went through.
void TfrmAbonament::mnCloseClick()
{
    const int number = currentNumber();
    if (!mnClose->isEnabled() || number <= 0)
        return;
    try {
        if (cancelContract(session_, number, today))
            reload(number);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
    }
}

void TfrmAbonament::mnVisitClick()
{
    if (!mnVisit->isEnabled())
        return;
    // The visit id is read before the dialog opens, while the visits grid still has that row
    // current.
    const qint64 id = grDates->currentValue(QStringLiteral("id")).toLongLong();
    TfrmVisit w(*session_.db, this);
    if (w.exec() != QDialog::Accepted)
        return;
    try {
        recordVisit(session_, id, w.clerkId(), w.note(), today);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
    }
    // The visits are reloaded even after a failed write, so the grid shows what the database
    // holds.
    loadDetails();
}

// Pays the contract's earliest unpaid instalment through payNextInstalment, then restores that
// instalment as the current row.
void TfrmAbonament::btnPayClick()
{
    const int number = currentNumber();
    if (number <= 0)
        return;
    // The instalment to be paid is the earliest unpaid one: the clerk sees it chosen while asked.
    const int payed = grPay->gridModel()->columnIndex(QStringLiteral("payed"));
    qint64 chosen = 0;
    for (int r = 0; payed >= 0 && r < grPay->rowCount(); ++r)
        if (!grPay->gridModel()->rawValue(r, payed).toBool()) {
            grPay->setCurrentSourceRow(r);
            chosen = grPay->currentValue(QStringLiteral("id")).toLongLong();
            break;
        }
    try {
        // The window's day with the clock's time: the till orders its rows by both.
        if (payNextInstalment(session_, number, QDateTime(today, QTime::currentTime()))) {
            // loadDetails replaces the instalment rows, so the paid instalment is found again by
            // its id rather than by its row.
            loadDetails();
            if (const int at = chosen ? grPay->sourceRowWhere(QStringLiteral("id"), chosen) : -1; at >= 0)
                grPay->setCurrentSourceRow(at);
        }
    } catch (const std::exception &e) {
        session_.prompt->error(QString::fromUtf8(e.what()));
    }
}

} // namespace morlenta::contracts
