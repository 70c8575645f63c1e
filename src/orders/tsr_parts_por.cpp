/*
 * Shows how many pieces of each part sit in unfinished orders, in a DataGrid with print and
 * export. The constructor only builds the widgets. The rows are fetched in showEvent, so every
 * showing of the dialog queries partsInUnfinishedOrders again and refills the same GridRowsModel.
 * The saved column layout is attached only on the first load. Print and export do nothing on an
 * empty grid, and load disables their buttons when no rows came back.
 */
#include "orders/tsr_parts_por.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "orders/order_reports.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/grid_rows_model.h"
#include "platform/help_viewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::orders {

TsrPartsPor::TsrPartsPor(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsrPartsPor"));
    setWindowTitle(QStringLiteral("Вложени резервни части в неизпълнени поръчки"));
    setSizeGripEnabled(true);
    resize(760, 520);
    // Created once and parented to the dialog; each load replaces its rows through setRows instead
    // of building a new model.
    rows_ = new GridRowsModel(this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintFooter(session_.printFooter);
    grid->setPrintTitle(windowTitle());
    grid->setExportName(QStringLiteral("PartsInPor"));
    grid->setKeyColumn(QStringLiteral("idPart"));
    btnPrint = namedButton(this, "btnPrint", QStringLiteral("Печат"));
    btnExport = namedButton(this, "btnExport", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Затвори"));
    auto *btnHelp = namedButton(this, "btnHelp", QStringLiteral("Помощ"));
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("ВложениЧасти"), this); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExport);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, &TsrPartsPor::btnPrintClick);
    connect(btnExport, &QPushButton::clicked, this, &TsrPartsPor::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TsrPartsPor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show, not only the first, so reopening the dialog shows current counts.
    load();
}

void TsrPartsPor::load()
{
    std::vector<QVariantList> rows;
    {
        // The braces limit the wait message to the query itself; it is gone before the grid is
        // filled.
        WaitMessage wait(*session_.prompt, QStringLiteral("Зареждане на данни, моля изчакайте ..."));
        for (const PartInOrders &p : partsInUnfinishedOrders(*session_.db))
            rows.push_back({p.idPart, p.type, p.part, p.partNo, p.amnt});
    }
    // Taken before the move below, since rows must not be read after it is handed to setRows.
    const bool any = !rows.empty();
    rows_->setRows({QStringLiteral("idPart"), QStringLiteral("Type"), QStringLiteral("Part"),
                    QStringLiteral("PartNo"), QStringLiteral("Amnt")},
                   std::move(rows));
    grid->setModel(rows_);
    grid->setColumnCaption(QStringLiteral("idPart"), QStringLiteral("Код"));
    grid->setColumnCaption(QStringLiteral("Type"), QStringLiteral("Вид"));
    grid->setColumnCaption(QStringLiteral("Part"), QStringLiteral("Част"));
    grid->setColumnCaption(QStringLiteral("PartNo"), QStringLiteral("Каталожен №"));
    grid->setColumnCaption(QStringLiteral("Amnt"), QStringLiteral("Брой"));
    grid->setSummedColumns({QStringLiteral("Amnt")});
    // load runs on every show, but the layout key must be set only once; with no local settings a
    // null store is passed.
    if (!layoutSet_) {
        layoutSet_ = true;
        grid->setLayoutKey(QStringLiteral("PartsPor"),
                           session_.settings ? &session_.settings->raw() : nullptr);
    }
    btnPrint->setEnabled(any);
    btnExport->setEnabled(any);
    // With no rows, focus goes to Close and the expand, fit and current-row steps are skipped.
    if (!any) {
        btnExit->setFocus();
        return;
    }
    grid->fullExpand();
    grid->bestFit();
    // Room for the footer's count under the first column.
    grid->setColumnWidth(QStringLiteral("idPart"), std::max(grid->columnWidth(QStringLiteral("idPart")), 90));
    grid->setCurrentSourceRow(0);
    grid->setFocus();
}

void TsrPartsPor::btnPrintClick()
{
    if (grid->isEmpty())
        return;
    // Expands the grid before previewing, the same way load does before showing it.
    grid->fullExpand();
    grid->printPreview();
}

void TsrPartsPor::btnExportClick()
{
    if (!grid->isEmpty())
        grid->exportWithDialog();
}

} // namespace morlenta::orders
