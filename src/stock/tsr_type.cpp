/*
 * Maintains one short list of names, part types or part brands, chosen by NameListKind. NameList
 * supplies the list SQL, the key and text column names, the maximum length and the save. A
 * floating pEdit panel serves both new and edited entries, with editedId_ telling the save which
 * (nullopt for new). While the panel is shown, setPanelShown disables the grid and the other
 * buttons, and closing or Escape cancel the entry rather than leave. After a save the list is
 * reloaded with the saved id made current. TsrPartMarka only fixes the kind to brands.
 */
#include "stock/tsr_type.h"

#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::stock {

TsrType::TsrType(const Session &session, NameListKind kind, QWidget *parent)
    : QDialog(parent), list_(session, kind)
{
    const bool brands = kind == NameListKind::PartBrands;
    setObjectName(brands ? QStringLiteral("TsrPartMarka") : QStringLiteral("TsrType"));
    setWindowTitle(brands ? QStringLiteral("Марки (производители) на части")
                          : QStringLiteral("Типове части"));
    resize(420, 480);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session.prompt);
    grid->setKeyColumn(list_.keyColumn());
    // The list is loaded once here from the statement's SQL alone, with no parameters; reload runs
    // the same query after each save.
    grid->setQuery(*session.db, list_.listStatement().sql);
    grid->setColumnVisible(list_.keyColumn(), false);
    grid->setColumnCaption(list_.textColumn(), brands ? QStringLiteral("Марка") : QStringLiteral("Тип"));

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

    pEdit = new QFrame(this);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    pEdit->setFrameShape(QFrame::Panel);
    pEdit->setFrameShadow(QFrame::Raised);
    pEdit->setAutoFillBackground(true);
    dbType = new QLineEdit(pEdit);
    dbType->setObjectName(QStringLiteral("dbType"));
    // A length of 0 or less leaves the line edit's own limit in place.
    if (list_.maxLength() > 0)
        dbType->setMaxLength(list_.maxLength());
    btnRec = namedButton(pEdit, "btnRec", QStringLiteral("Запис"));
    btnRec->setDefault(true);
    btnCancel = namedButton(pEdit, "btnCancel", QStringLiteral("Отказ"));
    auto *panel = new QVBoxLayout(pEdit);
    panel->addWidget(new QLabel(brands ? QStringLiteral("Марка:") : QStringLiteral("Тип:"), pEdit));
    panel->addWidget(dbType);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(btnRec);
    panelButtons->addWidget(btnCancel);
    panel->addLayout(panelButtons);
    // The panel is not in any layout, so it floats over the grid; its width is fixed and
    // setPanelShown centres it each time it is shown.
    pEdit->resize(320, pEdit->sizeHint().height());
    pEdit->hide();

    bindHelpKey(this, QStringLiteral("Номенклатура"));
    connect(btnIns, &QPushButton::clicked, this, &TsrType::btnInsClick);
    connect(btnEdit, &QPushButton::clicked, this, &TsrType::btnEditClick);
    connect(btnRec, &QPushButton::clicked, this, &TsrType::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrType::btnCancelClick);
    onEnterOnly(dbType, [this] { btnRecClick(); });
    connect(btnExit, &QPushButton::clicked, this, &TsrType::close);
    // Activating a row opens it for editing.
    connect(grid, &DataGrid::rowActivated, this, [this] { btnEditClick(); });
    // The panel starts hidden with the button states set; showEvent then opens a new entry.
    setPanelShown(false);
}

std::optional<qint64> TsrType::currentId() const
{
    // No current row (invalid value) and a null key both give nullopt.
    const QVariant id = grid->currentValue(list_.keyColumn());
    return id.isValid() && !id.isNull() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

bool TsrType::entryOpen() const
{
    return pEdit->isVisible();
}

void TsrType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every showing starts a new entry unless one is already open.
    if (!entryOpen())
        btnInsClick();
}

void TsrType::reload(std::optional<qint64> current)
{
    grid->setQuery(*list_.db(), list_.listStatement().sql);
    if (!current)
        return;
    const GridModel *m = grid->gridModel();
    const int key = m->columnIndex(list_.keyColumn());
    // Every row is checked and each one whose key matches becomes current, so with repeated keys
    // the last match wins.
    for (int r = 0; m->sourceModel() && r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, key).toLongLong() == *current)
            grid->setCurrentSourceRow(r);
}

void TsrType::setPanelShown(bool shown)
{
    if (shown) {
        // Centred in the dialog: width 420 and panel 320 give x = 50.
        pEdit->move((width() - pEdit->width()) / 2, (height() - pEdit->height()) / 2);
        pEdit->show();
        pEdit->raise();
    } else {
        pEdit->hide();
    }
    btnIns->setEnabled(!shown);
    btnExit->setEnabled(!shown);
    grid->setEnabled(!shown);
    // Edit needs a row to edit, so it stays disabled on an empty list.
    btnEdit->setEnabled(!shown && !grid->isEmpty());
    btnRec->setEnabled(shown);
    btnCancel->setEnabled(shown);
}

void TsrType::startEntry(std::optional<qint64> id, const QString &text)
{
    editedId_ = id;
    dbType->setText(text);
    setPanelShown(true);
    // The text is selected so typing replaces it.
    dbType->selectAll();
    dbType->setFocus();
}

void TsrType::btnInsClick()
{
    if (!entryOpen())
        startEntry(std::nullopt, QString());
}

void TsrType::btnEditClick()
{
    const std::optional<qint64> id = currentId();
    // Nothing happens while an entry is open or when no row is current.
    if (entryOpen() || !id)
        return;
    startEntry(id, grid->currentValue(list_.textColumn()).toString());
}

void TsrType::btnRecClick()
{
    if (!entryOpen())
        return;
    // The trimmed text is written back; text that is empty after trimming keeps the panel open and
    // is not saved.
    dbType->setText(dbType->text().trimmed());
    if (dbType->text().isEmpty()) {
        dbType->setFocus();
        return;
    }
    // nullopt means the save was refused, e.g. a name already in the list.
    const std::optional<qint64> saved = list_.save(editedId_, dbType->text());
    if (!saved) {
        // Refused: the entry stays open with its text selected.
        dbType->selectAll();
        dbType->setFocus();
        return;
    }
    setPanelShown(false);
    reload(saved);
    // The second call re-evaluates Edit against the reloaded grid: the first entry saved in an
    // empty list enables it.
    setPanelShown(false);
    btnIns->setFocus();
}

void TsrType::btnCancelClick()
{
    setPanelShown(false);
    btnIns->setFocus();
}

void TsrType::closeEvent(QCloseEvent *event)
{
    if (entryOpen()) {
        // The window cannot close while an entry is open; the entry must be saved or cancelled
        // first.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TsrType::reject()
{
    // Escape, which calls reject, cancels an open entry instead of closing the window.
    if (entryOpen()) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

TsrPartMarka::TsrPartMarka(const Session &session, QWidget *parent)
    : TsrType(session, NameListKind::PartBrands, parent)
{
}

} // namespace morlenta::stock
