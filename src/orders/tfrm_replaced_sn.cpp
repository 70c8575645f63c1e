/*
 * Lists recorded serial-number replacements (order number, old and new serial, part) found by a
 * search text. Each time the window is shown, the search is cleared and the list is loaded with
 * empty text. The search button reloads the list with the trimmed text. Activating a row hands
 * that row's order number to the openOrder callback, when one is bound. The toolbar action exports
 * the grid, and it is enabled only while the list has rows.
 */
#include "orders/tfrm_replaced_sn.h"

#include "common/session.h"
#include "data/database.h"
#include "orders/order_reports.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace morlenta::orders {

TfrmReplacedSN::TfrmReplacedSN(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmReplacedSN"));
    setWindowTitle(QStringLiteral("Заменени серийни номера"));
    setSizeGripEnabled(true);
    resize(760, 520);

    auto *bar = new QToolBar(this);
    TBItem1 = bar->addAction(QStringLiteral("Експорт в Excel"));
    TBItem1->setObjectName(QStringLiteral("TBItem1"));

    eSearch = namedLineEdit(this, "eSearch");
    eSearch->setPlaceholderText(QStringLiteral("поне 3 знака от стария или новия сериен номер"));
    Button1 = namedButton(this, "Button1", QStringLiteral("Търси"));
    // The search is the window's default button: Enter in the text runs it.
    Button1->setDefault(true);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Сериен номер:"), this));
    search->addWidget(eSearch, 1);
    search->addWidget(Button1);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    // The export file is offered under this name.
    grid->setExportName(QStringLiteral("imei_replacement"));
    grid->setPrintFooter(session_.printFooter);
    grid->setPrintTitle(windowTitle());

    btnClose = namedButton(this, "btnClose", QStringLiteral("Затвори"));
    auto *btnHelp = namedButton(this, "btnHelp", QStringLiteral("Помощ"));
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("ЗамененСерийниНомера"), this); });
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Двоен щрак върху ред отваря поръчката в справката."), this));
    bottom->addStretch();
    bottom->addWidget(btnHelp);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(search);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &TfrmReplacedSN::Button1Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Export is skipped on an empty grid, even if the action were triggered.
    connect(TBItem1, &QAction::triggered, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    // Nothing happens when there is no current row (currentOrder gives 0) or when no openOrder
    // handler is bound.
    connect(grid, &DataGrid::rowActivated, this, [this] {
        if (const qint64 id = currentOrder(); id > 0 && openOrder)
            openOrder(id);
    });
}

void TfrmReplacedSN::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    eSearch->clear();
    load(QString());
    eSearch->setFocus();
}

// The id column only keys the rows and is hidden. The export action follows whether the new result
// has any rows.
void TfrmReplacedSN::load(const QString &text)
{
    const ListStatement s = replacementsStatement(*session_.db, text);
    grid->setQuery(*session_.db, s.sql, s.params);
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnCaption(QStringLiteral("idPor"), QStringLiteral("Поръчка №"));
    grid->setColumnCaption(QStringLiteral("oldSN"), QStringLiteral("Стар сериен номер"));
    grid->setColumnCaption(QStringLiteral("newSN"), QStringLiteral("Нов сериен номер"));
    grid->setColumnCaption(QStringLiteral("part"), QStringLiteral("Част"));
    grid->bestFit();
    TBItem1->setEnabled(!grid->isEmpty());
}

void TfrmReplacedSN::Button1Click()
{
    // The trimmed text is written back into the field, so it shows exactly what was searched for.
    eSearch->setText(eSearch->text().trimmed());
    load(eSearch->text());
}

qint64 TfrmReplacedSN::currentOrder() const
{
    // Returns 0 when the grid has no current row, which callers treat as "no order".
    return grid->currentSourceRow() >= 0 ? grid->currentValue(QStringLiteral("idPor")).toLongLong() : 0;
}

} // namespace morlenta::orders
