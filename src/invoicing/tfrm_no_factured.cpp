/*
 * Builds a dialog that lists a client firm's payments not yet invoiced and lets the clerk turn the
 * selected rows into one invoice, delete them, or print the whole list with a total. The firm is
 * chosen in a combo box. load() refills rows_ from the database for the current firm and rewrites
 * the grid from it, so grid row i always mirrors rows_[i]. Every action reads the selection back
 * through selectedRows() by that index. Invoicing goes through the replaceable invoice callback,
 * and a stored invoice or a deletion reloads the list so the handled rows drop out.
 */
#include "invoicing/tfrm_no_factured.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "finance/own_currency.h"
#include "invoicing/firms.h"
#include "invoicing/invoice.h"
#include "invoicing/invoice_windows.h"
#include "platform/form_widgets.h"
#include "platform/grid_print.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace morlenta::invoicing {

TfrmNoFactured::TfrmNoFactured(Session &session, int clientId, QWidget *parent)
    : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmNoFactured"));
    setWindowTitle(QStringLiteral("Нефактурирани плащания"));
    cmbSpr = namedComboBox(this, "cmbSpr");
    // Each firm's id is kept as item data. clientId() reads it back, and the findData search below
    // matches against it.
    for (const Firm &f : allFirms(*session_.db))
        cmbSpr->addItem(f.name, f.id);
    // There are four read-only columns. Rows are picked whole and several at once, so one invoice
    // or one deletion can cover many payments.
    grid = new QTableWidget(0, 4, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Описание"),
                                     QStringLiteral("Сума"), QStringLiteral("Валута")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(2, 110);
    mnNewDog = namedButton(this, "mnNewDog", QStringLiteral("Фактура за избраните"));
    TBItem1 = namedButton(this, "TBItem1", QStringLiteral("Изтриване"));
    mnPrnDates = namedButton(this, "mnPrnDates", QStringLiteral("Печат"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Клиент:"), this));
    top->addWidget(cmbSpr, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mnNewDog);
    buttons->addWidget(TBItem1);
    buttons->addWidget(mnPrnDates);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    // A nonzero id preselects that firm. An id that is not in the list, or 0, leaves the combo on
    // the first firm added.
    if (clientId != 0) {
        const int at = cmbSpr->findData(clientId);
        if (at >= 0)
            cmbSpr->setCurrentIndex(at);
    }
    // This is connected only after the preselection, so setting the index above does not load
    // anything. The single load() at the end of the constructor fills the grid once.
    connect(cmbSpr, &QComboBox::currentIndexChanged, this, &TfrmNoFactured::load);
    connect(mnNewDog, &QPushButton::clicked, this, &TfrmNoFactured::mnNewDogClick);
    {
        bindHelpKey(this, QStringLiteral("НефактурираниПлащания"));
    }
    connect(TBItem1, &QPushButton::clicked, this, &TfrmNoFactured::TBItem1Click);
    connect(mnPrnDates, &QPushButton::clicked, this, &TfrmNoFactured::mnPrnDatesClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    // The default captures the session and this dialog as parent. Its return value decides whether
    // mnNewDogClick reloads the list.
    invoice = [this](int id, const QList<NoFactRow> &rows) {
        return invoiceNoFact(session_, this, id, rows);
    };
    // Issuing the invoice needs its own right: refused before the clerk fills anything.
    mnNewDog->setEnabled(session_.hasRight(Right::IssueInvoice));
    load();
}

// Returns 0 when the combo is empty, because an invalid QVariant converts to 0. load() treats 0 as
// no client.
int TfrmNoFactured::clientId() const
{
    return cmbSpr->currentData().toInt();
}

void TfrmNoFactured::load()
{
    // With no firm, rows_ becomes empty and setRowCount(0) clears the grid. Otherwise the grid is
    // resized to rows_, and every cell gets a fresh item that replaces the old one.
    rows_ = clientId() ? loadNoFact(*session_.db, clientId()) : QList<NoFactRow>{};
    grid->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(dateText(rows_[i].data)));
        grid->setItem(i, 1, new QTableWidgetItem(rows_[i].opis));
        auto *sum = new QTableWidgetItem(Money::fromAmount(rows_[i].suma).text());
        sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(i, 2, sum);
        grid->setItem(i, 3, new QTableWidgetItem(currencyLabel(rows_[i].currency)));
    }
    // The first row becomes current and the grid takes focus, so keyboard selection starts at the
    // top. An empty list leaves focus where it was.
    if (!rows_.isEmpty()) {
        grid->setCurrentCell(0, 0);
        grid->setFocus();
    }
}

QList<NoFactRow> TfrmNoFactured::selectedRows() const
{
    QList<NoFactRow> out;
    // Maps each fully selected grid row back to rows_ by its index. An index beyond rows_ is
    // skipped.
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        if (i.row() < rows_.size())
            out << rows_[i.row()];
    return out;
}

void TfrmNoFactured::mnNewDogClick()
{
    const QList<NoFactRow> rows = selectedRows();
    // The right is checked here as well as through the button's enabled state, so a direct call to
    // the slot still respects it.
    if (rows.isEmpty() || !session_.hasRight(Right::IssueInvoice))
        return;
    if (!session_.prompt->yesNo(QStringLiteral("Ще се създаде фактура за селектираните линии в таблицата!\n"
                                               "Желаете ли да продължите?")))
        return;
    // The count is checked after the clerk confirms. Too many rows only shows the warning and
    // creates nothing.
    if (rows.size() > kMaxInvoiceLines) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Можете да въвеждате най-много 15 позиции във фактурата!"),
                              PromptIcon::Warning);
        return;
    }
    // Reloads only when the callback reports the invoice stored. A cancelled invoice keeps the
    // rows and the selection as they were.
    if (invoice && invoice(clientId(), rows))
        load();
}

void TfrmNoFactured::TBItem1Click()
{
    const QList<NoFactRow> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (!session_.prompt->yesNoProposingNo(
            QStringLiteral("Ще бъдат изтрити селектираните линии в таблицата!\n"
                           "Желаете ли да продължите?"),
            QStringLiteral("Изтриване")))
        return;
    // Rows are deleted by their stored id, not by grid position. The list is reloaded afterwards
    // in every case, so the grid shows what the database now holds.
    QList<qint64> ids;
    for (const NoFactRow &r : rows)
        ids << r.id;
    deleteNoFact(session_, ids);
    load();
}

// Prints every loaded row, not only the selected ones, with one closing total line.
void TfrmNoFactured::mnPrnDatesClick()
{
    GridTable table;
    table.columns = {{QStringLiteral("Дата"), 90, false},
                     {QStringLiteral("Описание"), 380, false},
                     {QStringLiteral("Сума"), 100, true},
                     {QStringLiteral("Валута"), 60, false}};
    // Leva amounts of before the changeover count in euro at the fixed rate.
    finance::FixedRateTotal total(finance::ownCurrency(*session_.db, QDate::currentDate()));
    // Each row adds its amount in its own currency. The total line then shows the converted sum in
    // total.currency(), which is the currency in force on today's date.
    for (const NoFactRow &r : rows_) {
        GridTableLine l;
        l.cells = {dateText(r.data), r.opis, Money::fromAmount(r.suma).text(), currencyLabel(r.currency)};
        table.lines << l;
        total.add(r.suma, static_cast<Currency>(r.currency));
    }
    GridTableLine t;
    t.kind = GridTableLine::Total;
    t.cells = {QString(), QStringLiteral("Общо"), Money::fromAmount(total.total()).text(),
               currencyLabel(total.currency())};
    table.lines << t;
    GridPrinter report(table, QStringLiteral("Нефактуриани плащания от ") + cmbSpr->currentText(), {},
                       session_.printFooter);
    // A conversion note, when the total produces one, is printed as a closing line under the
    // table.
    if (!total.note().isEmpty())
        report.setClosingLines({total.note()});
    report.preview(this, session_.prompt);
}

} // namespace morlenta::invoicing
