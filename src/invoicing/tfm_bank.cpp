/*
 * Two dialogs over the bank accounts. TfmBank lists them and adds or edits one in a panel floated
 * over its grid. TfmIzbSmetka picks one into chosen_; it can open TfmBank and then reloads its own
 * list. Both fill the same read-only grid from loadBanks. Saving goes through saveBank, which on
 * failure names the field to return to.
 */
#include "invoicing/tfm_bank.h"

#include "common/prompt.h"
#include "common/session.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace morlenta::invoicing {

namespace {

// The column order is name, code, account, VAT account. fillGrid writes the cells in the same
// order, so both change together.
QTableWidget *accountsGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(0, 4, parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels({QStringLiteral("Банка"), QStringLiteral("Банков код"),
                                  QStringLiteral("Сметка"), QStringLiteral("ДДС сметка")});
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    g->setColumnWidth(1, 110);
    g->setColumnWidth(2, 130);
    g->setColumnWidth(3, 130);
    return g;
}

// Row i of the grid is accounts[i]. The selection lookups index accounts_ by the grid's current
// row, which depends on this.
void fillGrid(QTableWidget *g, const QList<BankAccount> &accounts)
{
    g->setRowCount(static_cast<int>(accounts.size()));
    for (int i = 0; i < accounts.size(); ++i) {
        const BankAccount &a = accounts[i];
        const QString cells[] = {a.name, a.kod, a.smetka, a.ddsSmetka};
        for (int c = 0; c < 4; ++c)
            g->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

} // namespace

TfmBank::TfmBank(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfmBank"));
    setWindowTitle(QStringLiteral("Банкови сметки"));
    Grid = accountsGrid(this, "Grid");
    btnNew = namedButton(this, "btnNew", QStringLiteral("Нова"));
    btnEdit = namedButton(this, "btnEdit", QStringLiteral("Редакция"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    // grEdit is left out of the dialog's layout. It stays hidden until showPanel centres it over
    // the dialog.
    grEdit = new QFrame(this);
    grEdit->setObjectName(QStringLiteral("grEdit"));
    grEdit->setFrameShape(QFrame::StyledPanel);
    grEdit->setAutoFillBackground(true);
    eName = namedLineEdit(grEdit, "eName", 100);
    eKod = namedLineEdit(grEdit, "eKod");
    takeDigits(eKod, 8);
    eSmetka = namedLineEdit(grEdit, "eSmetka");
    takeDigits(eSmetka, 10);
    eDDSSmetka = namedLineEdit(grEdit, "eDDSSmetka", 50);
    btnRec = namedButton(grEdit, "btnRec", QStringLiteral("Запис"));
    BtnCancel = namedButton(grEdit, "BtnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Банка:"), eName);
    form->addRow(QStringLiteral("Банков код:"), eKod);
    form->addRow(QStringLiteral("Сметка:"), eSmetka);
    form->addRow(QStringLiteral("ДДС сметка:"), eDDSSmetka);
    auto *pb = new QHBoxLayout;
    pb->addStretch();
    pb->addWidget(btnRec);
    pb->addWidget(BtnCancel);
    auto *pl = new QVBoxLayout(grEdit);
    pl->addLayout(form);
    pl->addLayout(pb);
    grEdit->setMinimumWidth(420);
    grEdit->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnEdit);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(buttons);
    resize(640, 360);

    connect(btnNew, &QPushButton::clicked, this, [this] { startEdit(true); });
    {
        bindHelpKey(this, QStringLiteral("БанковиСметки"));
    }
    connect(btnEdit, &QPushButton::clicked, this, [this] { startEdit(false); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { startEdit(false); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnRec, &QPushButton::clicked, this, &TfmBank::btnRecClick);
    // showPanel(false) enables every button, so Edit must be disabled again when there is no
    // account to edit.
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        showPanel(false);
        btnEdit->setEnabled(!accounts_.isEmpty());
    });
    reload();
}

void TfmBank::reload(qint64 focus)
{
    accounts_ = loadBanks(*session_.db);
    fillGrid(Grid, accounts_);
    // The row whose id equals focus is selected, or else the first row. An empty list selects
    // nothing and disables Edit.
    int row = accounts_.isEmpty() ? -1 : 0;
    for (int i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].id == focus)
            row = i;
    if (row >= 0)
        Grid->selectRow(row);
    btnEdit->setEnabled(!accounts_.isEmpty());
}

void TfmBank::startEdit(bool fresh)
{
    const int row = Grid->currentRow();
    // Editing with no valid current row does nothing. A new account starts from a default
    // BankAccount.
    if (!fresh && (row < 0 || row >= accounts_.size()))
        return;
    // An edit copies the whole account, so fields the panel does not show, such as its id, go on
    // to the save.
    editing_ = fresh ? BankAccount{} : accounts_[row];
    eName->setText(editing_.name);
    eKod->setText(editing_.kod);
    eSmetka->setText(editing_.smetka);
    eDDSSmetka->setText(editing_.ddsSmetka);
    showPanel(true);
}

void TfmBank::showPanel(bool on)
{
    // While the panel is open, the grid and all four buttons are disabled, so only the panel takes
    // input.
    for (QWidget *w : {static_cast<QWidget *>(btnExit), static_cast<QWidget *>(btnEdit),
                       static_cast<QWidget *>(Grid), static_cast<QWidget *>(btnNew)})
        w->setEnabled(!on);
    if (on) {
        grEdit->adjustSize();
        // The panel is centred on the dialog's current size each time it opens.
        grEdit->move((width() - grEdit->width()) / 2, (height() - grEdit->height()) / 2);
        grEdit->show();
        grEdit->raise();
        eName->setFocus();
        eName->selectAll();
    } else {
        grEdit->hide();
        btnNew->setFocus();
    }
}

void TfmBank::btnRecClick()
{
    BankAccount a = editing_;
    a.name = eName->text();
    a.kod = eKod->text();
    a.smetka = eSmetka->text();
    a.ddsSmetka = eDDSSmetka->text();
    const BankSave r = saveBank(session_, a);
    if (!r.saved()) {
        session_.prompt->show(Prompt::errorCaption(), r.message, PromptIcon::Error);
        // Focus goes to the field saveBank named. Eame is used for any field other than the code
        // or the account. The panel stays open with the typed values.
        QLineEdit *field = r.field == BankField::Kod ? eKod : r.field == BankField::Smetka ? eSmetka : eName;
        field->setFocus();
        field->selectAll();
        return;
    }
    showPanel(false);
    // After a successful save the list is read again and the row with a.id is selected, falling
    // back to the first row.
    reload(a.id);
}

TfmIzbSmetka::TfmIzbSmetka(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfmIzbSmetka"));
    setWindowTitle(QStringLiteral("Избор на банкова сметка"));
    grid = accountsGrid(this, "grid");
    btnRec = namedButton(this, "btnRec", QStringLiteral("Избор"));
    btnRec->setDefault(true);
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Отказ"));
    btnNew = namedButton(this, "btnNew", QStringLiteral("Нова сметка..."));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(buttons);
    resize(640, 300);
    // A click with no valid row selected leaves the dialog open. The double-click below goes
    // through this same check.
    connect(btnRec, &QPushButton::clicked, this, [this] {
        const int row = grid->currentRow();
        if (row < 0 || row >= accounts_.size())
            return;
        chosen_ = accounts_[row];
        accept();
    });
    connect(grid, &QTableWidget::cellDoubleClicked, btnRec, &QPushButton::click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Accounts added or changed in TfmBank show only after it closes. The reload then selects the
    // first row again.
    connect(btnNew, &QPushButton::clicked, this, [this] {
        TfmBank w(session_, this);
        w.exec();
        reload();
    });
    reload();
    grid->setFocus();
}

void TfmIzbSmetka::reload()
{
    accounts_ = loadBanks(*session_.db);
    fillGrid(grid, accounts_);
    if (!accounts_.isEmpty())
        grid->selectRow(0);
}

} // namespace morlenta::invoicing
