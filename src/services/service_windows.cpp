/*
 * Holds four dialogs for short services. TfrmShortServ lists the short-service price list and
 * edits one row at a time in a floating panel; built as a picker it also offers a technician and
 * hands the selected rows back through chosen_. TfrmShort gathers performed jobs in memory from
 * that picker and records them as one batch. TfrmSprShorts runs a report over a period, and
 * TfrmOtherServ keeps the list of outside services with the same panel pattern. In both panel
 * dialogs editedId_ below 0 means no edit, 0 a new row and a positive value the row being changed;
 * reject and closeEvent respect it.
 */
#include "services/service_windows.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "stock/clerk_holdings.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::services {

namespace {

// Shared formatter for the grid cells, the table items and the batch total.
QString money(double v)
{
    return moneyText(v);
}

// The panel is put in no layout: placePanel sizes and moves it by hand, and the filled background
// hides the grid beneath it.
QFrame *floatingPanel(QWidget *parent, const char *name)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAutoFillBackground(true);
    p->hide();
    return p;
}

// A price of the list: a minus sign cannot be typed.
MoneyEdit *priceBox(QWidget *parent, const char *name, const QString &field)
{
    auto *box = new MoneyEdit(parent, name, field);
    box->setNegativeAllowed(false);
    return box;
}

// A blank price is 0, which the list's own checks name; anything else that is
// not an amount of cents is named by the parser, focused and selected.
std::optional<Money> typedPrice(MoneyEdit *box, Prompt &prompt)
{
    // takeMoney gives nothing back when it refuses the text, and the callers then stop the save.
    if (box->input().fault == MoneyInput::Fault::Empty)
        return Money();
    return box->takeMoney(prompt);
}

void placePanel(QFrame *panel, int left, int top)
{
    // At least 380 pixels wide, or the panel's preferred width if larger, at its preferred height;
    // raise keeps it above the grid it overlaps.
    panel->resize(qMax(380, panel->sizeHint().width()), panel->sizeHint().height());
    panel->move(left, top);
    panel->show();
    panel->raise();
}

} // namespace

// ---------------------------------------------------------------------------
// TfrmShortServ

TfrmShortServ::TfrmShortServ(Session &session, bool picker, QWidget *parent)
    : QDialog(parent), session_(session), picker_(picker)
{
    setObjectName(QStringLiteral("TfrmShortServ"));
    setWindowTitle(QStringLiteral("Кратки услуги"));
    auto *bar = new QMenuBar(this);
    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    mnExit = file->addAction(QStringLiteral("Изход"));
    mnExit->setObjectName(QStringLiteral("mnExit"));
    connect(mnExit, &QAction::triggered, this, &QDialog::reject);

    opNew = namedButton(this, "opNew", QStringLiteral("Нова услуга"));
    opEdit = namedButton(this, "opEdit", QStringLiteral("Редакция"));
    opDelete = namedButton(this, "opDelete", QStringLiteral("Изтриване"));
    auto *top = new QHBoxLayout;
    for (QPushButton *b : {opNew, opEdit, opDelete}) {
        // Not auto-default, so none of these becomes the default button when it takes the focus.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addStretch();

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintTitle(QStringLiteral("Кратки услуги"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("Uslugi"), QStringLiteral("Експорт на кратките услуги"));
    // Extended selection lets one delete or one pick cover several services.
    grid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    pAdd = floatingPanel(this, "pAdd");
    eShort = namedLineEdit(pAdd, "eShort", 60);
    ePr1 = priceBox(pAdd, "ePr1", QStringLiteral("Цена към клиент"));
    ePr2 = priceBox(pAdd, "ePr2", QStringLiteral("За техника"));
    btnRec = namedButton(pAdd, "btnRec", QStringLiteral("Запис"));
    btnNo = namedButton(pAdd, "btnNo", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Услуга:"), eShort);
    // The price list is kept in the own currency of today.
    const QString own = finance::ownCurrencyLabel(*session_.db);
    form->addRow(QStringLiteral("%1 (%2):").arg(ePr1->fieldName(), own), ePr1);
    form->addRow(QStringLiteral("%1 (%2):").arg(ePr2->fieldName(), own), ePr2);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(btnRec);
    panelButtons->addWidget(btnNo);
    auto *panelLayout = new QVBoxLayout(pAdd);
    panelLayout->addLayout(form);
    panelLayout->addLayout(panelButtons);

    pBottom = new QFrame(this);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    cbClerks = namedComboBox(pBottom, "cbClerks");
    cbOk = namedButton(pBottom, "cbOk", QStringLiteral("Избор"));
    cbNo = namedButton(pBottom, "cbNo", QStringLiteral("Затвори"));
    auto *bottom = new QHBoxLayout(pBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(new QLabel(QStringLiteral("Техник:"), pBottom));
    bottom->addWidget(cbClerks, 1);
    bottom->addStretch();
    bottom->addWidget(cbOk);
    bottom->addWidget(cbNo);
    // Item data is the technician id, which chosenClerk reads back.
    for (const stock::Technician &t : stock::loadTechnicians(*session_.db))
        cbClerks->addItem(t.name, t.id);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addWidget(pBottom);

    // Without the price-list right the list is read-only; the new, edit and delete handlers check
    // the right again.
    const bool canEdit = session_.hasRight(Right::EditPriceLists);
    opNew->setEnabled(canEdit);
    opEdit->setEnabled(canEdit);
    opDelete->setEnabled(canEdit);
    pBottom->setVisible(picker_);
    mnExit->setVisible(!picker_);
    mnExit->setEnabled(!picker_);
    bar->setVisible(!picker_); // its only item is hidden in the picker
    // In the picker, Enter presses the choose button.
    cbOk->setDefault(picker_);

    connect(opNew, &QPushButton::clicked, this, &TfrmShortServ::opNewClick);
    connect(opEdit, &QPushButton::clicked, this, &TfrmShortServ::opEditClick);
    connect(opDelete, &QPushButton::clicked, this, &TfrmShortServ::opDeleteClick);
    connect(btnRec, &QPushButton::clicked, this, &TfrmShortServ::btnRecClick);
    connect(btnNo, &QPushButton::clicked, this, &TfrmShortServ::btnNoClick);
    connect(cbOk, &QPushButton::clicked, this, &TfrmShortServ::cbOkClick);
    connect(cbNo, &QPushButton::clicked, this, &QDialog::reject);
    if (picker_)
        connect(grid, &DataGrid::rowActivated, this, [this] { cbOkClick(); });

    resize(620, 480);
    // 0 puts the cursor on the first row.
    load(0);
}

void TfrmShortServ::load(qint64 current)
{
    // Ordered by name, then id, so equal names keep a fixed order.
    grid->setQuery(*session_.db,
                   QStringLiteral("select id, Service, pr1, pr2 from short_service order by Service, id"));
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnCaption(QStringLiteral("Service"), QStringLiteral("Услуга"));
    grid->setColumnCaption(QStringLiteral("pr1"), QStringLiteral("Цена към клиент"));
    grid->setColumnCaption(QStringLiteral("pr2"), QStringLiteral("За техника"));
    for (const char *c : {"pr1", "pr2"})
        grid->setColumnFormatter(QLatin1String(c), [](const QVariant &v) { return money(v.toDouble()); });
    // current 0 skips the lookup, and any negative row from it is clamped to 0, the first row.
    const int at = std::max(0, current ? grid->sourceRowWhere(QStringLiteral("id"), current) : 0);
    if (!grid->isEmpty()) {
        grid->setCurrentSourceRow(at);
        // The current row becomes the only selection, so selectedRows acts on it after a reload.
        grid->view()->selectionModel()->select(
            grid->view()->currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->view()->setFocus();
    }
    grid->bestFit();
}

bool TfrmShortServ::editing() const
{
    // Below 0 no panel is open; 0 is a new row and a positive value the id being edited.
    return editedId_ >= 0;
}

qint64 TfrmShortServ::chosenClerk() const
{
    // 0 when the combo is empty; cbOkClick refuses 0.
    return cbClerks->currentIndex() >= 0 ? cbClerks->currentData().toLongLong() : 0;
}

QString TfrmShortServ::chosenClerkName() const
{
    return cbClerks->currentText();
}

void TfrmShortServ::presetClerk(qint64 idClerk)
{
    const int at = cbClerks->findData(idClerk);
    // An unknown id falls back to the first technician, or to no item when the combo is empty.
    cbClerks->setCurrentIndex(at >= 0 ? at : (cbClerks->count() > 0 ? 0 : -1));
}

void TfrmShortServ::showPanel(bool shown)
{
    if (shown)
        placePanel(pAdd, 32, 56);
    else
        pAdd->hide();
    // While the panel is open everything behind it is disabled, so the edited row cannot change
    // under it.
    for (QWidget *w : std::initializer_list<QWidget *>{opNew, opEdit, opDelete, grid, pBottom})
        w->setEnabled(!shown);
    if (!shown) {
        // The loop just enabled the edit buttons, so the right is applied again; resetting
        // editedId_ ends the edit state that reject and closeEvent read.
        const bool canEdit = session_.hasRight(Right::EditPriceLists);
        opNew->setEnabled(canEdit);
        opEdit->setEnabled(canEdit);
        opDelete->setEnabled(canEdit);
        editedId_ = -1;
        grid->view()->setFocus();
    }
}

void TfrmShortServ::opNewClick()
{
    // Refused while another edit is open.
    if (!session_.hasRight(Right::EditPriceLists) || editing())
        return;
    // 0 marks a new row for saveShortService.
    editedId_ = 0;
    eShort->clear();
    ePr1->clear();
    ePr2->clear();
    showPanel(true);
    eShort->setFocus();
    eShort->selectAll();
}

void TfrmShortServ::opEditClick()
{
    if (!session_.hasRight(Right::EditPriceLists) || editing() || grid->isEmpty() ||
        grid->currentSourceRow() < 0)
        return;
    editedId_ = grid->currentValue(QStringLiteral("id")).toLongLong();
    eShort->setText(grid->currentValue(QStringLiteral("Service")).toString());
    // Stored prices are read as doubles and shown through Money.
    ePr1->setMoney(Money::fromAmount(grid->currentValue(QStringLiteral("pr1")).toDouble()));
    ePr2->setMoney(Money::fromAmount(grid->currentValue(QStringLiteral("pr2")).toDouble()));
    showPanel(true);
    eShort->setFocus();
    eShort->selectAll();
}

QList<int> TfrmShortServ::selectedRows() const
{
    QList<int> rows;
    // Maps each selected view row to its model row, skipping rows that do not map and repeats.
    for (const QModelIndex &i : grid->view()->selectionModel()->selectedRows()) {
        const int r = grid->gridModel()->sourceRow(i);
        if (r >= 0 && !rows.contains(r))
            rows << r;
    }
    // With nothing selected the current row alone is used.
    if (rows.isEmpty() && grid->currentSourceRow() >= 0)
        rows << grid->currentSourceRow();
    return rows;
}

void TfrmShortServ::opDeleteClick()
{
    if (!session_.hasRight(Right::EditPriceLists) || editing() || grid->isEmpty())
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // No is the proposed answer, so a stray Enter deletes nothing.
    if (session_.prompt->askProposing(QStringLiteral("Изтриване"), deleteQuestionText(), PromptIcon::Question,
                                      PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return;
    QList<qint64> ids;
    // Ids are taken from the raw model values before the delete, since the grid is reloaded after
    // it.
    const int key = grid->gridModel()->columnIndex(QStringLiteral("id"));
    for (int r : rows)
        ids << grid->gridModel()->rawValue(r, key).toLongLong();
    try {
        deleteShortServices(session_, ids);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
    }
    // Reloads even after an error, so the grid shows what the database holds.
    load(0);
}

void TfrmShortServ::btnRecClick()
{
    if (!editing())
        return;
    // Each price is checked in turn; the first refused one stops the save with its box focused.
    const std::optional<Money> pr1 = typedPrice(ePr1, *session_.prompt);
    if (!pr1)
        return;
    const std::optional<Money> pr2 = typedPrice(ePr2, *session_.prompt);
    if (!pr2)
        return;
    ShortService s;
    s.id = editedId_;
    s.service = eShort->text();
    s.pr1 = pr1->amount();
    s.pr2 = pr2->amount();
    ServiceSave result = ServiceSave::Name;
    try {
        result = saveShortService(session_, s);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    // The field shows s.service as it is after saveShortService returns.
    eShort->setText(s.service);
    // Any outcome but Saved leaves the panel open with the field to fix focused.
    switch (result) {
    case ServiceSave::Price:
        session_.prompt->show(Prompt::messageCaption(), zeroPriceText(), PromptIcon::Warning);
        ePr1->setFocus();
        ePr1->selectAll();
        return;
    case ServiceSave::Share:
        session_.prompt->show(Prompt::messageCaption(), negativeShareText(), PromptIcon::Warning);
        ePr2->setFocus();
        return;
    case ServiceSave::Name:
        session_.prompt->show(Prompt::errorCaption(), serviceNameText(), PromptIcon::Warning);
        eShort->setFocus();
        return;
    case ServiceSave::Saved: break;
    }
    showPanel(false);
    // Reloads and puts the cursor on the row whose id s holds.
    load(s.id);
}

void TfrmShortServ::btnNoClick()
{
    showPanel(false);
}

void TfrmShortServ::cbOkClick()
{
    if (!picker_ || editing() || grid->isEmpty())
        return;
    // A picked set of services needs a technician.
    if (chosenClerk() == 0) {
        session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Изберете техник!"),
                              PromptIcon::Warning);
        cbClerks->setFocus();
        return;
    }
    chosen_.clear();
    const GridModel *m = grid->gridModel();
    // Values come from the raw model, not the formatted cells, so a price keeps its number rather
    // than its money text.
    for (int r : selectedRows())
        chosen_.append({m->rawValue(r, m->columnIndex(QStringLiteral("id"))).toLongLong(),
                        m->rawValue(r, m->columnIndex(QStringLiteral("Service"))).toString(),
                        m->rawValue(r, m->columnIndex(QStringLiteral("pr1"))).toDouble(),
                        m->rawValue(r, m->columnIndex(QStringLiteral("pr2"))).toDouble()});
    // The caller reads chosen(), chosenClerk() and chosenClerkName() after exec returns Accepted.
    accept();
}

void TfrmShortServ::reject()
{
    // Escape leaves the panel first; the window stays while a row is in edit.
    if (editing()) {
        btnNoClick();
        return;
    }
    QDialog::reject();
}

void TfrmShortServ::closeEvent(QCloseEvent *event)
{
    // The title-bar close is refused while a row is in edit; Escape goes through reject and closes
    // the panel instead.
    if (editing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------
// TfrmShort

TfrmShort::TfrmShort(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmShort"));
    setWindowTitle(QStringLiteral("Извършени кратки услуги"));
    // The table shows jobs_, which lives only in this dialog until btnRecClick records it.
    grid = new QTableWidget(0, 3, this);
    grid->setObjectName(QStringLiteral("grid"));
    // The jobs are paid today, in the own currency of today.
    const QString own = finance::ownCurrencyLabel(*session_.db);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Техник"), QStringLiteral("Услуга"), QStringLiteral("Цена (%1)").arg(own)});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    btnAdd = namedButton(this, "btnAdd", QStringLiteral("Добавяне..."));
    btnDel = namedButton(this, "btnDel", QStringLiteral("Изтриване"));
    btnRec = namedButton(this, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Изход"));
    for (QPushButton *b : {btnAdd, btnDel, btnRec, btnCancel})
        b->setAutoDefault(false);
    btnAdd->setDefault(true); // Enter picks the next jobs
    eSuma = namedLineEdit(this, "eSuma");
    // The total is computed, never typed.
    eSuma->setReadOnly(true);
    eSuma->setAlignment(Qt::AlignRight);
    eSuma->setMaximumWidth(140);
    auto *left = new QHBoxLayout;
    left->addWidget(btnAdd);
    left->addWidget(btnDel);
    left->addStretch();
    left->addWidget(new QLabel(QStringLiteral("Обща сума (%1):").arg(own), this));
    left->addWidget(eSuma);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmShort::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmShort::btnDelClick);
    connect(btnRec, &QPushButton::clicked, this, &TfrmShort::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmShort::reject);
    bindHelpKey(this, QStringLiteral("Кратки_услуги"));
    resize(640, 420);
    // -1 with an empty list only sets the total and disables record and delete.
    refresh(-1);
    btnAdd->setFocus();
}

void TfrmShort::refresh(int current)
{
    // The table is rebuilt from jobs_ on every change.
    grid->setRowCount(int(jobs_.size()));
    for (int r = 0; r < jobs_.size(); ++r) {
        const BatchJob &j = jobs_[r];
        auto *price = new QTableWidgetItem(money(j.pr1));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 0, new QTableWidgetItem(j.clerk));
        grid->setItem(r, 1, new QTableWidgetItem(j.service));
        grid->setItem(r, 2, price);
    }
    grid->resizeColumnToContents(0);
    // The row is clamped into the list, e.g. with 3 jobs refresh(-1) selects row 0 and refresh(5)
    // row 2.
    if (!jobs_.isEmpty())
        grid->selectRow(std::clamp(current, 0, int(jobs_.size()) - 1));
    // The total comes from batchTotal over the whole list.
    eSuma->setText(money(batchTotal(jobs_)));
    btnRec->setEnabled(!jobs_.isEmpty());
    btnDel->setEnabled(!jobs_.isEmpty());
}

void TfrmShort::btnAddClick()
{
    TfrmShortServ picker(session_, true, this);
    const int current = grid->currentRow();
    // The picker starts on the technician of the current job, so further jobs for the same
    // technician need no reselection.
    picker.presetClerk(jobs_.isEmpty() || current < 0 ? 0 : jobs_[current].idClerk);
    // With no jobs yet the first technician is chosen.
    if (jobs_.isEmpty() && picker.cbClerks->count() > 0)
        picker.cbClerks->setCurrentIndex(0);
    if (picker.exec() != QDialog::Accepted)
        return;
    // Every service picked in one go gets the picker's one technician.
    for (const ShortService &s : picker.chosen())
        jobs_.append({picker.chosenClerk(), picker.chosenClerkName(), s.service, s.pr1, s.pr2});
    // Selects the last job added.
    refresh(int(jobs_.size()) - 1);
    grid->setFocus();
}

void TfrmShort::btnDelClick()
{
    const int row = grid->currentRow();
    if (row < 0 || row >= jobs_.size())
        return;
    jobs_.removeAt(row);
    // refresh(row) keeps the index, so the next job takes the cursor, or the new last job when the
    // last one was removed.
    refresh(row);
}

void TfrmShort::btnRecClick()
{
    if (jobs_.isEmpty()) {
        btnAdd->setFocus();
        return;
    }
    const double total = batchTotal(jobs_);
    // A negative total is refused without a message; the focus moves to the total.
    if (total < 0) {
        eSuma->setFocus();
        return;
    }
    // A zero total is recorded only after the clerk confirms it.
    if (total == 0 && !session_.prompt->yesNo(zeroTotalQuestion())) {
        eSuma->setFocus();
        return;
    }
    BatchOutcome out;
    try {
        // The batch is recorded under the signed-in clerk with the current time.
        out = recordBatch(session_, session_.clerkId, jobs_, QDateTime::currentDateTime());
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    // The jobs stay listed, so nothing typed is lost.
    if (out.result == BatchResult::ClerkGone) {
        session_.prompt->show(Prompt::messageCaption(), clerkGoneText(out.clerk), PromptIcon::Warning);
        return;
    }
    // Cleared before accept, so the list starts empty if the dialog is shown again.
    jobs_.clear();
    refresh(-1);
    accept();
}

void TfrmShort::reject()
{
    // Unsaved jobs are dropped only on a confirmed Yes; No is proposed.
    if (!jobs_.isEmpty() &&
        session_.prompt->askProposing(QStringLiteral("Изход"), leaveBatchQuestion(), PromptIcon::Question,
                                      PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return;
    jobs_.clear();
    refresh(-1);
    QDialog::reject();
}

void TfrmShort::closeEvent(QCloseEvent *event)
{
    // The close is always ignored and handed to reject, which asks about unsaved jobs and closes
    // through QDialog::reject when allowed.
    event->ignore();
    reject();
}

// ---------------------------------------------------------------------------
// TfrmSprShorts

TfrmSprShorts::TfrmSprShorts(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TfrmSprShorts"));
    setWindowTitle(QStringLiteral("Справка услуги"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    date1 = clearableDateEdit(this, "date1");
    date2 = clearableDateEdit(this, "date2");
    // The period runs from reportStart(today) to today.
    setDateOf(date1, reportStart(today));
    setDateOf(date2, today);
    btnSpr = namedButton(this, "btnSpr", QStringLiteral("Справка"));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Затвори"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От:"), this));
    top->addWidget(date1);
    top->addWidget(new QLabel(QStringLiteral("До:"), this));
    top->addWidget(date2);
    top->addWidget(btnSpr);
    top->addStretch();
    top->addWidget(BitBtn1);
    top->addWidget(BitBtn2);
    top->addWidget(BitBtn3);
    Grid = new DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setPrompt(session_.prompt);
    Grid->setKeyColumn(QStringLiteral("id"));
    Grid->setPrintFooter(session_.printFooter);
    Grid->setExportName(QStringLiteral("Spravka_uslugi"), QStringLiteral("Експорт на справка услуги"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    connect(btnSpr, &QPushButton::clicked, this, &TfrmSprShorts::btnSprClick);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (!Grid->isEmpty())
            Grid->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!Grid->isEmpty())
            Grid->exportWithDialog();
    });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(date1, &QDateEdit::dateChanged, this, [this] { dateChanged(date1); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { dateChanged(date2); });
    resize(760, 520);
    btnSpr->setDefault(true);
    btnSpr->setFocus();
}

void TfrmSprShorts::dateChanged(QDateEdit *changed)
{
    // Any date change makes the shown report stale.
    btnSpr->setEnabled(true);
    const QDate d = dateOf(changed);
    // A cleared date needs no correction.
    if (!d.isValid())
        return;
    // A future date is set back to today; setDateOf fires dateChanged again, and that call checks
    // the order.
    if (d > today_) {
        setDateOf(changed, today_);
        return;
    }
    const QDate from = dateOf(date1), to = dateOf(date2);
    // When the period is reversed the other end moves to the changed date, e.g. setting the end to
    // the 1st while the start is the 10th moves the start to the 1st.
    if (from.isValid() && to.isValid() && from > to)
        setDateOf(changed == date1 ? date2 : date1, d);
}

void TfrmSprShorts::btnSprClick()
{
    // Dates are passed on as they are, invalid ones included.
    const Statement s = shortsReport(dateOf(date1), dateOf(date2));
    try {
        Grid->setQuery(*session_.db, s.sql, s.params);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    Grid->setColumnVisible(QStringLiteral("id"), false);
    Grid->setColumnCaption(QStringLiteral("Service"), QStringLiteral("Услуга"));
    Grid->setColumnCaption(QStringLiteral("servDate"), QStringLiteral("Дата"));
    Grid->setColumnCaption(QStringLiteral("Clerk"), QStringLiteral("Техник"));
    Grid->setColumnCaption(QStringLiteral("Unp"), QStringLiteral("УНП"));
    // servDate holds a date and time; only the date is shown.
    Grid->setColumnFormatter(QStringLiteral("servDate"),
                             [](const QVariant &v) { return dateText(v.toDateTime().date()); });
    // The print header names only the bounds that are set, and has no period line when both are
    // cleared.
    QString period;
    if (dateOf(date1).isValid())
        period += QStringLiteral("от ") + dateText(dateOf(date1)) + QLatin1Char(' ');
    if (dateOf(date2).isValid())
        period += QStringLiteral("до ") + dateText(dateOf(date2));
    Grid->setPrintTitle(QStringLiteral("Справка услуги"),
                        period.isEmpty() ? QStringList() : QStringList{period});
    if (!Grid->isEmpty()) {
        Grid->setCurrentSourceRow(0);
        Grid->fullExpand();
        Grid->bestFit();
        Grid->setFocus();
    }
    // Disabled until a date changes again; a failed query returns before this, leaving it enabled.
    btnSpr->setEnabled(false);
}

// ---------------------------------------------------------------------------
// TfrmOtherServ

TfrmOtherServ::TfrmOtherServ(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmOtherServ"));
    setWindowTitle(QStringLiteral("Външни сервизи"));
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintTitle(QStringLiteral("Външни сервизи"));
    grid->setPrintFooter(session_.printFooter);
    btnIns = namedButton(this, "btnIns", QStringLiteral("Нов"));
    btnEdit = namedButton(this, "btnEdit", QStringLiteral("Редакция"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Затвори"));
    for (QPushButton *b : {btnIns, btnEdit, btnExit})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnIns);
    buttons->addWidget(btnEdit);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    pAdd = floatingPanel(this, "pAdd");
    eName = namedLineEdit(pAdd, "eName", 20);
    eAdres = namedLineEdit(pAdd, "eAdres", 50);
    bRec = namedButton(pAdd, "bRec", QStringLiteral("Запис"));
    bCancel = namedButton(pAdd, "bCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Име:"), eName);
    form->addRow(QStringLiteral("Адрес:"), eAdres);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(bRec);
    panelButtons->addWidget(bCancel);
    auto *panelLayout = new QVBoxLayout(pAdd);
    panelLayout->addLayout(form);
    panelLayout->addLayout(panelButtons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    connect(btnIns, &QPushButton::clicked, this, &TfrmOtherServ::btnInsClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmOtherServ::btnEditClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmOtherServ::reject);
    connect(bRec, &QPushButton::clicked, this, &TfrmOtherServ::bRecClick);
    connect(bCancel, &QPushButton::clicked, this, &TfrmOtherServ::bCancelClick);
    // Enter in either field saves.
    onEnterOnly(eName, [this] { bRecClick(); });
    onEnterOnly(eAdres, [this] { bRecClick(); });
    resize(560, 420);
    load(0);
    // Focus starts on the New button when the list is empty, else on the grid.
    if (grid->isEmpty())
        btnIns->setFocus();
    else
        grid->view()->setFocus();
}

void TfrmOtherServ::load(qint64 current)
{
    grid->setQuery(*session_.db, QStringLiteral("select id, Name, Address from OtherServices order by id"));
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnCaption(QStringLiteral("Name"), QStringLiteral("Име"));
    grid->setColumnCaption(QStringLiteral("Address"), QStringLiteral("Адрес"));
    // current 0 skips the lookup, and any negative row from it is clamped to the first row.
    const int at = std::max(0, current ? grid->sourceRowWhere(QStringLiteral("id"), current) : 0);
    if (!grid->isEmpty())
        grid->setCurrentSourceRow(at);
    grid->bestFit();
}

void TfrmOtherServ::showPanel(bool shown)
{
    if (shown)
        placePanel(pAdd, 22, 38);
    else
        pAdd->hide();
    // Everything behind the panel is disabled, the close button included, so the window is left
    // only through the panel.
    for (QWidget *w : std::initializer_list<QWidget *>{grid, btnIns, btnEdit, btnExit})
        w->setEnabled(!shown);
    if (!shown) {
        // Ends the edit state that reject and closeEvent read.
        editedId_ = -1;
        grid->view()->setFocus();
    }
}

void TfrmOtherServ::btnInsClick()
{
    if (editing())
        return;
    // 0 marks a new service.
    editedId_ = 0;
    eName->clear();
    eAdres->clear();
    showPanel(true);
    eName->setFocus();
}

void TfrmOtherServ::btnEditClick()
{
    if (editing() || grid->isEmpty() || grid->currentSourceRow() < 0)
        return;
    editedId_ = grid->currentValue(QStringLiteral("id")).toLongLong();
    eName->setText(grid->currentValue(QStringLiteral("Name")).toString());
    eAdres->setText(grid->currentValue(QStringLiteral("Address")).toString());
    showPanel(true);
    eName->setFocus();
}

void TfrmOtherServ::bRecClick()
{
    if (!editing())
        return;
    OtherService s{editedId_, eName->text(), eAdres->text()};
    OtherSave result = OtherSave::Empty;
    try {
        result = saveOtherService(session_, s);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    // The fields show s as it is after saveOtherService returns.
    eName->setText(s.name);
    eAdres->setText(s.address);
    // Any outcome but Saved keeps the panel open on the name; only a duplicate gets a message.
    if (result != OtherSave::Saved) {
        eName->setFocus();
        if (result == OtherSave::Duplicate)
            session_.prompt->show(Prompt::messageCaption(), otherDuplicateText(), PromptIcon::Warning);
        return;
    }
    showPanel(false);
    // Reloads and places the cursor on the row whose id s holds.
    load(s.id);
}

void TfrmOtherServ::bCancelClick()
{
    showPanel(false);
}

void TfrmOtherServ::reject()
{
    // Escape closes the panel first, and the window only when no edit is open.
    if (editing()) {
        bCancelClick();
        return;
    }
    QDialog::reject();
}

void TfrmOtherServ::closeEvent(QCloseEvent *event)
{
    // Closing the window is refused while the panel is open.
    if (editing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace morlenta::services
