/*
 * Lists every clerk in a grid and opens TsrAddClerk to add a new clerk or edit the chosen one. The
 * grid's query hides the id, worker and Active columns, but two calculated columns turn worker and
 * Active into readable kind and status text. After an accepted edit, the list is reloaded from the
 * database and the cursor goes back to the clerk that was saved. Edit stays disabled while the
 * list is empty.
 */
#include "staff/tsr_clerks.h"

#include "common/local_settings.h"
#include "common/session.h"
#include "platform/data_grid.h"
#include "staff/clerks.h"
#include "staff/tsr_add_clerk.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::staff {

TsrClerks::TsrClerks(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsrClerks"));
    setWindowTitle(QStringLiteral("Служители"));
    resize(700, 480);
    grNames = new DataGrid(this);
    grNames->setObjectName(QStringLiteral("grNames"));
    grNames->setPrompt(session_.prompt);
    grNames->setPrintTitle(QStringLiteral("Служители"));
    grNames->setPrintFooter(session_.printFooter);
    grNames->setExportName(QStringLiteral("Sluzhiteli"));
    grNames->setKeyColumn(QStringLiteral("id"));
    // These lambdas read the source model by column position, so they depend on the column order
    // of the select in reload().
    grNames->addCalculatedColumn(QStringLiteral("Rabotnik"), QStringLiteral("Вид"),
                                 [](const QAbstractItemModel &m, int row) -> QVariant {
                                     return clerkKindText(m.index(row, 4).data());
                                 });
    grNames->addCalculatedColumn(QStringLiteral("Status"), QStringLiteral("Статус"),
                                 [](const QAbstractItemModel &m, int row) -> QVariant {
                                     return clerkStatusText(m.index(row, 5).data().toBool());
                                 });
    // With no local settings, a null store is passed and the column layout is not kept between
    // sessions.
    grNames->setLayoutKey(QStringLiteral("Sluzhiteli"),
                          session_.settings ? &session_.settings->raw() : nullptr);

    brnIns = new QPushButton(QStringLiteral("Нов"), this);
    brnIns->setObjectName(QStringLiteral("brnIns"));
    btnEdit = new QPushButton(QStringLiteral("Редакция"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(brnIns);
    buttons->addWidget(btnEdit);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grNames);
    layout->addLayout(buttons);

    connect(brnIns, &QPushButton::clicked, this, [this] { brnInsClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    // Activating a row, for example by double-clicking it, does the same as the Edit button.
    connect(grNames, &DataGrid::rowActivated, this, [this] { btnEditClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);

    reload();
    // Focus goes to New when there is nothing to edit, otherwise to the first row.
    if (grNames->isEmpty()) {
        brnIns->setFocus();
    } else {
        grNames->setCurrentSourceRow(0);
        grNames->view()->setFocus();
    }
}

void TsrClerks::reload()
{
    // Columns 4 and 5 (worker, Active) feed the calculated columns.
    grNames->setQuery(
        *session_.db,
        QStringLiteral("select id, Name, Pay, Percent, worker, Active from clerks order by id"));
    grNames->setColumnCaption(QStringLiteral("Name"), QStringLiteral("Име"));
    grNames->setColumnCaption(QStringLiteral("Pay"), QStringLiteral("Заплата"));
    grNames->setColumnCaption(QStringLiteral("Percent"), QStringLiteral("Процент"));
    for (const char *hidden : {"id", "worker", "Active"})
        grNames->setColumnVisible(QLatin1String(hidden), false);
    // Edit is enabled again after each reload, for example once the first clerk has been added.
    btnEdit->setEnabled(!grNames->isEmpty());
}

int TsrClerks::brnInsClick()
{
    return openClerk(true);
}

int TsrClerks::btnEditClick()
{
    return openClerk(false);
}

// Returns the id of the saved clerk, or 0 when there is no current row, when the row's clerk no
// longer exists in the database, or when the dialog is cancelled.
int TsrClerks::openClerk(bool isNew)
{
    Clerk clerk = newClerk();
    if (!isNew) {
        const QVariant id = grNames->currentValue(QStringLiteral("id"));
        if (!id.isValid())
            return 0;
        // The clerk is read again from the database rather than taken from the grid row, so the
        // dialog gets every field and not only the listed columns.
        const auto stored = loadClerk(*session_.db, id.toInt());
        if (!stored)
            return 0;
        clerk = *stored;
    }
    TsrAddClerk dialog(session_, clerk, this);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const int id = dialog.clerk().id;
    reload();
    // Selects rows one by one until the saved id is found. If it is not found, the cursor is left
    // on the last row.
    for (int row = 0; row < grNames->rowCount(); ++row) {
        grNames->setCurrentSourceRow(row);
        if (grNames->currentValue(QStringLiteral("id")).toInt() == id)
            break;
    }
    return id;
}

} // namespace morlenta::staff
