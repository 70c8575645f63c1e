/*
 * A dialog lists the symptom codes of Sympt_Codes in a grid and edits one row at a time in an
 * inline panel; when opened as a chooser it also lets the user pick a row and accept. The edit
 * state lives in editingId_: New sets it to 0, Edit sets it to the row's ID, and Save or Cancel
 * set it back to -1. updateButtons derives every button's enabled state, the grid's enabled state
 * and the panel's visibility from that state and the current row. reload runs the query again and
 * puts the cursor back on a row by its ID. chosenLine turns the current row into a defect line,
 * and an empty line keeps the dialog from accepting.
 */
#include "orders/tfrm_symp.h"

#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "orders/order_intake.h"
#include "orders/symptoms.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::orders {

// chooser shows the pick button and lets activating a row accept the dialog; the constructor ends
// by loading with no row to keep.
TfrmSymp::TfrmSymp(Session &session, bool chooser, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmSymp"));
    setWindowTitle(QStringLiteral("Симптоми на повреди"));
    setSizeGripEnabled(true);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session.prompt);
    grid->setPrintFooter(session.printFooter);
    grid->setPrintTitle(windowTitle());
    grid->setExportName(QStringLiteral("symptom codes"));
    // The grid identifies its records by the ID column, which stays in the model even though
    // reload hides it.
    grid->setKeyColumn(QStringLiteral("ID"));

    pnlEdit = new QFrame(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit->setFrameShape(QFrame::StyledPanel);
    eDescription = new QLineEdit(pnlEdit);
    eDescription->setObjectName(QStringLiteral("eDescription"));
    cmbMarka = new QComboBox(pnlEdit);
    cmbMarka->setObjectName(QStringLiteral("cmbMarka"));
    cmbMarka->setEditable(true);
    // With an editable combo and NoInsert, a brand that is typed but not listed stays as edit text
    // and is never added to the items.
    cmbMarka->setInsertPolicy(QComboBox::NoInsert);
    eCode = new QLineEdit(pnlEdit);
    eCode->setObjectName(QStringLiteral("eCode"));
    btnSave = namedButton(pnlEdit, "btnSave", QStringLiteral("Запис"));
    btnCancelEdit = namedButton(pnlEdit, "btnCancelEdit", QStringLiteral("Отказ"));
    auto *eg = new QGridLayout(pnlEdit);
    eg->addWidget(new QLabel(QStringLiteral("Описание"), pnlEdit), 0, 0);
    eg->addWidget(eDescription, 0, 1, 1, 3);
    eg->addWidget(new QLabel(QStringLiteral("Марка"), pnlEdit), 1, 0);
    eg->addWidget(cmbMarka, 1, 1);
    eg->addWidget(new QLabel(QStringLiteral("Код"), pnlEdit), 1, 2);
    eg->addWidget(eCode, 1, 3);
    eg->addWidget(btnSave, 2, 2);
    eg->addWidget(btnCancelEdit, 2, 3);
    // The brand takes as much room as the code: a brand name is read in full.
    cmbMarka->setMinimumContentsLength(20);
    cmbMarka->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbMarka->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the two field columns, 1 and 3, share any extra width, so the label columns keep their
    // natural size.
    eg->setColumnStretch(1, 1);
    eg->setColumnStretch(3, 1);
    // Hidden until editing starts; from then on updateButtons alone shows and hides it.
    pnlEdit->hide();

    btnNew = namedButton(this, "btnNew", QStringLiteral("Нов"));
    btnEdit = namedButton(this, "btnEdit", QStringLiteral("Редакция"));
    btnDelete = namedButton(this, "btnDelete", QStringLiteral("Изтриване"));
    btnPrn = namedButton(this, "btnPrn", QStringLiteral("Печат"));
    btnExp = namedButton(this, "btnExp", QStringLiteral("Експорт"));
    btnOk = namedButton(this, "btnOk", QStringLiteral("Избор"));
    btnOk->setVisible(chooser);
    btnClose = namedButton(this, "btnClose", QStringLiteral("Затвори"));
    auto *help = namedButton(this, "btnHelp", QStringLiteral("Помощ"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNew, btnEdit, btnDelete, btnPrn, btnExp})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(help);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addWidget(pnlEdit);
    layout->addLayout(buttons);

    connect(btnNew, &QPushButton::clicked, this, &TfrmSymp::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSymp::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSymp::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSymp::btnSaveClick);
    connect(btnCancelEdit, &QPushButton::clicked, this, &TfrmSymp::btnCancelEditClick);
    connect(btnPrn, &QPushButton::clicked, grid, &DataGrid::printPreview);
    connect(btnExp, &QPushButton::clicked, grid, &DataGrid::exportWithDialog);
    // Accepts only when the current row gives a non-empty line, so an empty grid or a missing
    // current row keeps the dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (!chosenLine().isEmpty())
            accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &TfrmSymp::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("SymptomCodes"), this); });
    // chooser is captured by value. Double-click or Enter on a row picks it only in chooser mode
    // and only while no row is being edited.
    connect(grid, &DataGrid::rowActivated, this, [this, chooser] {
        if (chooser && !editing() && !chosenLine().isEmpty())
            accept();
    });
    connect(grid, &DataGrid::currentRecordChanged, this, &TfrmSymp::updateButtons);
    resize(720, 480);
    reload(0);
    grid->setFocus();
}

// keepId > 0 puts the cursor back on the row with that ID after the query. With 0, the cursor
// stays wherever the grid places it.
void TfrmSymp::reload(int keepId)
{
    grid->setQuery(*session_.db,
                   QStringLiteral("select ID, Description, Marka, code_add from Sympt_Codes order by ID"));
    grid->setColumnVisible(QStringLiteral("ID"), false);
    grid->setColumnCaption(QStringLiteral("Description"), QStringLiteral("Описание"));
    grid->setColumnCaption(QStringLiteral("Marka"), QStringLiteral("Марка"));
    grid->setColumnCaption(QStringLiteral("code_add"), QStringLiteral("Код"));
    grid->bestFit();
    // The match reads column 0 of the source model, which is ID because it comes first in the
    // select. For example, reload(7) scans every source row and makes current the row whose ID is
    // 7.
    if (keepId > 0) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->gridModel()->sourceModel()->index(r, 0).data().toInt() == keepId)
                grid->setCurrentSourceRow(r);
    }
    updateButtons();
}

void TfrmSymp::updateButtons()
{
    // While editing, the grid and every browse button are disabled and the panel is shown; while
    // browsing, the reverse holds.
    const bool browsing = !editing();
    const bool any = !grid->isEmpty();
    // Print and export only need rows to exist, while edit, delete and pick need a current row.
    const bool current = grid->currentSourceRow() >= 0;
    btnNew->setEnabled(browsing);
    btnEdit->setEnabled(browsing && current);
    btnDelete->setEnabled(browsing && current);
    btnPrn->setEnabled(browsing && any);
    btnExp->setEnabled(browsing && any);
    btnOk->setEnabled(browsing && current);
    btnClose->setEnabled(browsing);
    grid->setEnabled(browsing);
    pnlEdit->setVisible(!browsing);
}

// Returns an empty string when there is no current row; otherwise the three visible columns go
// through symptomDefectLine.
QString TfrmSymp::chosenLine() const
{
    if (grid->currentSourceRow() < 0)
        return {};
    Symptom s;
    s.description = grid->currentValue(QStringLiteral("Description")).toString();
    s.marka = grid->currentValue(QStringLiteral("Marka")).toString();
    s.codeAdd = grid->currentValue(QStringLiteral("code_add")).toString();
    return symptomDefectLine(s);
}

// id >= 0 starts editing, with 0 for a new row and a row's ID otherwise, and refills the brand
// list from OrderIntake each time. Passing -1 skips the refill.
void TfrmSymp::setEditing(int id)
{
    editingId_ = id;
    if (id >= 0) {
        cmbMarka->clear();
        cmbMarka->addItems(OrderIntake(*session_.db).brands());
    }
    updateButtons();
}

void TfrmSymp::btnNewClick()
{
    eDescription->clear();
    eCode->clear();
    setEditing(0);
    // The edit text is cleared after setEditing, because the clear and refill of the combo happen
    // inside that call.
    cmbMarka->setEditText(QString());
    eDescription->setFocus();
}

void TfrmSymp::btnEditClick()
{
    if (grid->currentSourceRow() < 0)
        return;
    const int id = grid->currentValue(QStringLiteral("ID")).toInt();
    // setEditing must come before the fields are filled, because it clears and refills the combo
    // and would drop a brand set earlier.
    setEditing(id);
    eDescription->setText(grid->currentValue(QStringLiteral("Description")).toString());
    cmbMarka->setEditText(grid->currentValue(QStringLiteral("Marka")).toString());
    eCode->setText(grid->currentValue(QStringLiteral("code_add")).toString());
    eDescription->setFocus();
}

void TfrmSymp::btnSaveClick()
{
    // currentText of the editable combo is the typed text, so the brand does not have to be one of
    // the listed items.
    Symptom s{editingId_, eDescription->text(), cmbMarka->currentText(), eCode->text()};
    try {
        // saveSymptom returns a message when it refuses the row. The message is shown and the
        // panel stays open with editingId_ unchanged.
        if (const auto problem = saveSymptom(*session_.db, s)) {
            session_.prompt->show(Prompt::errorCaption(), *problem, PromptIcon::Error);
            eDescription->setFocus();
            return;
        }
    } catch (const data::DbError &e) {
        // A database error also leaves the panel open, so the typed values are kept.
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // Editing ends before reload, so the updateButtons call inside reload hides the panel and
    // enables the grid again.
    editingId_ = -1;
    reload(s.id);
    grid->setFocus();
}

void TfrmSymp::btnCancelEditClick()
{
    editingId_ = -1;
    updateButtons();
    grid->setFocus();
}

void TfrmSymp::btnDeleteClick()
{
    // The position is taken before reload. With five rows, deleting row 4 (0-based) leaves four,
    // and min(4, 3) makes row 3 current.
    const int row = grid->currentSourceRow();
    if (row < 0)
        return;
    // The question proposes No, so a stray Enter keeps the row.
    if (!session_.prompt->yesNoProposingNo(QStringLiteral("Желаете ли да изтриете симптома?")))
        return;
    deleteSymptom(*session_.db, grid->currentValue(QStringLiteral("ID")).toInt());
    reload(0);
    // The row that took the deleted one's place.
    if (!grid->isEmpty())
        grid->setCurrentSourceRow(std::min(row, grid->rowCount() - 1));
    updateButtons();
}

// Escape reaches the dialog through reject just as the Close button does, so both are held back
// while the panel is open.
void TfrmSymp::reject()
{
    // Not while a row is being edited.
    if (editing())
        return;
    QDialog::reject();
}

} // namespace morlenta::orders
