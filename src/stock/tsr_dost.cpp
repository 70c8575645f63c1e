/*
 * Maintains the suppliers in a grid with a floating edit panel, and offers a combo-box picker of
 * suppliers. TsrDost reloads the grid from the delivers table and opens the panel through
 * startEdit, either with an empty Supplier or with one loaded by id. It then hands the typed
 * values to saveSupplier. setEditing shows or hides the panel; while the panel is shown, the grid
 * and the list buttons are disabled, so the panel is the only thing to act on. While it is open,
 * closing is refused and Escape cancels the edit. TsrIzbDost fills a combo box with every loaded
 * supplier and keeps the id as item data.
 */
#include "stock/tsr_dost.h"

#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::stock {

TsrDost::TsrDost(const Session &session, QWidget *parent)
    : QDialog(parent), session_(session), db_(*session.db), prompt_(*session.prompt)
{
    setObjectName(QStringLiteral("TsrDost"));
    setWindowTitle(QStringLiteral("Доставчици"));
    resize(640, 460);

    // The grid is keyed on the id column, which reload hides; currentId reads it back.
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(&prompt_);
    grid->setKeyColumn(QStringLiteral("id"));

    btnIns = namedButton(this, "btnIns", QStringLiteral("Нов"));
    btnEdit = namedButton(this, "btnEdit", QStringLiteral("Редакция"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnIns);
    buttons->addWidget(btnEdit);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(grid, 1);

    // The panel is parented to the dialog but is not put in its layout, so it floats over the grid
    // and setEditing places it.
    pEdit = new QFrame(this);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    pEdit->setFrameShape(QFrame::Panel);
    pEdit->setFrameShadow(QFrame::Raised);
    pEdit->setAutoFillBackground(true);
    lbName = new QLabel(pEdit);
    lbName->setObjectName(QStringLiteral("lbName"));
    dbPart = namedLineEdit(pEdit, "dbPart");
    dbOpis = new QPlainTextEdit(pEdit);
    dbOpis->setObjectName(QStringLiteral("dbOpis"));
    dbOpis->setTabChangesFocus(true);
    chkGarant = new QCheckBox(QStringLiteral("Гарант (поема гаранции на поръчки)"), pEdit);
    chkGarant->setObjectName(QStringLiteral("chkGarant"));
    btnRec = namedButton(pEdit, "btnRec", QStringLiteral("Запис"));
    btnRec->setDefault(true);
    btnCancel = namedButton(pEdit, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Име:"), dbPart);
    form->addRow(QStringLiteral("Информация:"), dbOpis);
    form->addRow(QString(), chkGarant);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(btnRec);
    panelButtons->addWidget(btnCancel);
    auto *panel = new QVBoxLayout(pEdit);
    panel->addWidget(lbName);
    panel->addLayout(form);
    panel->addLayout(panelButtons);
    pEdit->resize(440, 240);
    pEdit->hide();

    bindHelpKey(this, QStringLiteral("ВъвежданеРедакцияНаДоставчици"));
    connect(btnIns, &QPushButton::clicked, this, &TsrDost::btnInsClick);
    connect(btnEdit, &QPushButton::clicked, this, &TsrDost::btnEditClick);
    connect(btnRec, &QPushButton::clicked, this, &TsrDost::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrDost::btnCancelClick);
    connect(btnExit, &QPushButton::clicked, this, &TsrDost::close);
    // changed_ is set by edits of the name and by clicks on the warrantor box, and cleared by
    // setEditing; saveSupplier receives it.
    onEnterOnly(dbPart, [this] { btnRecClick(); });
    connect(dbPart, &QLineEdit::textEdited, this, [this] { changed_ = true; });
    connect(chkGarant, &QCheckBox::clicked, this, [this] { changed_ = true; });
    connect(grid, &DataGrid::rowActivated, this, [this] { btnEditClick(); });

    // reload must come before setEditing, which enables the edit button only when the grid has
    // rows.
    reload(0);
    setEditing(false);
}

bool TsrDost::editing() const
{
    return pEdit->isVisible();
}

qint64 TsrDost::currentId() const
{
    // No current row gives 0, which btnEditClick treats as nothing to edit.
    return grid->currentSourceRow() >= 0 ? grid->currentValue(QStringLiteral("id")).toLongLong() : 0;
}

void TsrDost::reload(qint64 current)
{
    grid->setQuery(db_, QStringLiteral("select id, Name, Info, Garant from delivers order by id"));
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnCaption(QStringLiteral("Name"), QStringLiteral("Доставчик"));
    grid->setColumnCaption(QStringLiteral("Info"), QStringLiteral("Информация"));
    grid->setColumnCaption(QStringLiteral("Garant"), QStringLiteral("Гарант"));
    grid->setColumnFormatter(QStringLiteral("Garant"),
                             [](const QVariant &v) { return v.toBool() ? QStringLiteral("да") : QString(); });
    const GridModel *m = grid->gridModel();
    // With current 0 the loop does not run; otherwise the row whose id equals current becomes the
    // current row, and with no match the current row stays as the new query left it.
    const int key = m->columnIndex(QStringLiteral("id"));
    for (int r = 0; current && m->sourceModel() && r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, key).toLongLong() == current)
            grid->setCurrentSourceRow(r);
    grid->bestFit();
}

void TsrDost::setEditing(bool on)
{
    changed_ = false;
    if (on) {
        // Centres the panel: at the initial 640×460 size with the 440×240 panel, x = (640−440)/2 =
        // 100 and y = (460−240)/2 = 110.
        pEdit->move((width() - pEdit->width()) / 2, (height() - pEdit->height()) / 2);
        pEdit->show();
        pEdit->raise();
        dbPart->selectAll();
        dbPart->setFocus();
    } else {
        pEdit->hide();
        btnIns->setFocus();
    }
    // The edit button also needs a row to edit.
    btnEdit->setEnabled(!on && !grid->isEmpty());
    btnIns->setEnabled(!on);
    btnExit->setEnabled(!on);
    grid->setEnabled(!on);
}

void TsrDost::startEdit(const Supplier &s)
{
    // edited_ keeps the id and any other fields of the supplier, so btnRecClick starts from them
    // and overwrites only name, information and warrantor; an id of 0 marks a new supplier.
    edited_ = s;
    lbName->setText(s.id ? QStringLiteral("Редакция на ") + s.name : QStringLiteral("Нов доставчик"));
    dbPart->setText(s.name);
    dbOpis->setPlainText(s.info);
    chkGarant->setChecked(s.garant);
    setEditing(true);
}

void TsrDost::btnInsClick()
{
    if (!editing())
        startEdit(Supplier{});
}

void TsrDost::btnEditClick()
{
    const qint64 id = currentId();
    if (editing() || id == 0)
        return;
    // A supplier that loadSupplier does not return leaves the panel closed.
    if (const auto s = loadSupplier(db_, id))
        startEdit(*s);
}

void TsrDost::btnRecClick()
{
    if (!editing())
        return;
    Supplier s = edited_;
    s.name = dbPart->text();
    s.info = dbOpis->toPlainText();
    s.garant = chkGarant->isChecked();
    SupplierSave saved;
    // A database error leaves the panel open with the typed values, so the clerk can retry or
    // cancel.
    try {
        saved = saveSupplier(session_, prompt_, s, changed_);
    } catch (const data::DbError &e) {
        prompt_.error(e.message());
        return;
    }
    switch (saved) {
    case SupplierSave::Saved:
        setEditing(false);
        // reload takes s.id, so the saved supplier becomes the current row when its id is found in
        // the grid.
        reload(s.id);
        setEditing(false);
        return;
    case SupplierSave::WarrantyOrders:
        // The edit is cancelled: the stored supplier stays as it was.
        setEditing(false);
        return;
    // The panel stays open and the name gets focus so it can be corrected.
    case SupplierSave::EmptyName:
    case SupplierSave::Duplicate:
        dbPart->setText(s.name);
        dbPart->selectAll();
        dbPart->setFocus();
        return;
    }
}

void TsrDost::btnCancelClick()
{
    setEditing(false);
}

void TsrDost::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An empty list starts with its first supplier.
    if (!editing() && grid->isEmpty())
        btnInsClick();
}

void TsrDost::closeEvent(QCloseEvent *event)
{
    if (editing()) {
        // While the panel is open the dialog cannot be closed; the clerk must save or cancel
        // first.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TsrDost::reject()
{
    // Escape while editing cancels the edit instead of closing the dialog.
    if (editing()) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

TsrIzbDost::TsrIzbDost(data::Database &db, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TsrIzbDost"));
    setWindowTitle(QStringLiteral("Избор на доставчик"));
    cmbDost = namedComboBox(this, "cmbDost");
    // Each item shows the name and carries the id as its data, which supplierId reads.
    for (const Supplier &s : loadSuppliers(db))
        cmbDost->addItem(s.name, s.id);
    btnOk = namedButton(this, "btnOk", QStringLiteral("Избор"));
    btnOk->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Доставчик:"), this));
    layout->addWidget(cmbDost);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With no suppliers the choice button stays disabled, so the dialog can only be cancelled.
    btnOk->setEnabled(cmbDost->count() > 0);
    resize(360, sizeHint().height());
}

qint64 TsrIzbDost::supplierId() const
{
    // An empty combo box has index −1, giving 0.
    return cmbDost->currentIndex() >= 0 ? cmbDost->currentData().toLongLong() : 0;
}

QString TsrIzbDost::supplierName() const
{
    return cmbDost->currentText();
}

} // namespace morlenta::stock
