/*
 * Lists the client firms and edits them in a panel laid over the list. The grid shows the firms
 * query. New, Edit and a row activation fill the hidden panel from a ClientFirm and show it. Save
 * builds a ClientFirm from the fields, hands it to saveClientFirm and reloads the list. While the
 * panel is shown, the list and the other buttons are disabled, the window refuses to close and
 * Escape only hides the panel. Other dialogs call openOn to select a firm by name or start a new
 * one, then read currentName after the register closes.
 */
#include "sales/tsm_peoples.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::sales {

namespace {

QString percentText(double v)
{
    // Zero is shown as an empty field, which leaves the "0" placeholder visible; other values get
    // two decimals, so 7.5 gives "7.50".
    return v == 0 ? QString() : QString::number(v, 'f', 2);
}

// Empty is 0; a comma is a decimal point.
double percentOf(const QLineEdit *e)
{
    QString t = e->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.isEmpty() ? 0 : t.toDouble();
}

} // namespace

TsmPeoples::TsmPeoples(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsmPeoples"));
    setWindowTitle(QStringLiteral("Въвеждане/редакция на клиенти"));
    resize(980, 560);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("dtFirms"));
    grid->setPrompt(session.prompt);
    grid->setKeyColumn(QStringLiteral("ID"));
    grid->setPrintFooter(session.printFooter);
    grid->setPrintTitle(QStringLiteral("Клиенти"));
    grid->setExportName(QStringLiteral("Clients"), QStringLiteral("Експорт на клиентите"));
    // The column layout is saved under this key when settings exist.
    grid->setLayoutKey(QStringLiteral("Peoples"), session.settings ? &session.settings->raw() : nullptr);
    // Rows alternate light green and light yellow.
    QPalette colours = grid->view()->palette();
    colours.setColor(QPalette::Base, QColor(0xE8, 0xF8, 0xE0));
    colours.setColor(QPalette::AlternateBase, QColor(0xFF, 0xFB, 0xD8));
    grid->view()->setPalette(colours);

    btnNew = namedButton(this, "btnNew", QStringLiteral("Нов"));
    btnEdit = namedButton(this, "btnEdit", QStringLiteral("Редакция"));
    btnDel = namedButton(this, "btnDel", QStringLiteral("Изтриване"));
    btnPrn = namedButton(this, "btnPrn", QStringLiteral("Печат"));
    btnExp = namedButton(this, "btnExp", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNew, btnEdit, btnDel})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {btnPrn, btnExp, btnExit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(grid, 1);

    // The panel is a child of the dialog but sits in no layout. It floats over the grid, is
    // centred by placePanel and can be dragged, with the event filter below handling the mouse.
    grEdit = new QFrame(this);
    grEdit->setObjectName(QStringLiteral("grEdit"));
    grEdit->setFrameShape(QFrame::Panel);
    grEdit->setFrameShadow(QFrame::Raised);
    grEdit->setLineWidth(2);
    grEdit->setAutoFillBackground(true);
    grEdit->setCursor(Qt::SizeAllCursor);
    grEdit->installEventFilter(this);
    lbTitle = new QLabel(grEdit);
    eName = namedLineEdit(grEdit, "eName", 100);
    eDN = namedLineEdit(grEdit, "eDN");
    takeTaxNumber(eDN);
    eBStat = namedLineEdit(grEdit, "eBStat");
    // Digits only, up to thirteen.
    takeDigits(eBStat, 13);
    eBStat->setPlaceholderText(QStringLiteral("ЕИК: 9 или 13 цифри"));
    eAdres = namedLineEdit(grEdit, "eAdres", 150);
    eMOL = namedLineEdit(grEdit, "eMOL", 60);
    eContact = namedLineEdit(grEdit, "eContact", 60);
    ePhones = namedLineEdit(grEdit, "ePhones", 60);
    eEmail = namedLineEdit(grEdit, "eEmail", 80);
    eWeb = namedLineEdit(grEdit, "eWeb", 80);
    eReduction = namedLineEdit(grEdit, "eReduction");
    eReductJobs = namedLineEdit(grEdit, "eReductJobs");
    for (QLineEdit *e : {eReduction, eReductJobs}) {
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,3}([.,][0-9]{0,2})?")), e));
        e->setAlignment(Qt::AlignRight);
        e->setPlaceholderText(QStringLiteral("0"));
    }
    eMoreInfo = new QPlainTextEdit(grEdit);
    eMoreInfo->setObjectName(QStringLiteral("eMoreInfo"));
    // Tab leaves the notes box instead of inserting a tab character.
    eMoreInfo->setTabChangesFocus(true);
    eMoreInfo->setFixedHeight(60);
    btnRec = namedButton(grEdit, "btnRec", QStringLiteral("Запис"));
    btnRec->setDefault(true);
    BtnCancel = namedButton(grEdit, "BtnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Име на фирмата:"), eName);
    form->addRow(QStringLiteral("Данъчен / ДДС номер:"), eDN);
    form->addRow(QStringLiteral("БУЛСТАТ (ЕИК):"), eBStat);
    form->addRow(QStringLiteral("Адрес:"), eAdres);
    form->addRow(QStringLiteral("МОЛ:"), eMOL);
    form->addRow(QStringLiteral("Лице за контакт:"), eContact);
    form->addRow(QStringLiteral("Телефони:"), ePhones);
    form->addRow(QStringLiteral("E-mail:"), eEmail);
    form->addRow(QStringLiteral("Уеб сайт:"), eWeb);
    auto *reductions = new QHBoxLayout;
    reductions->addWidget(eReduction);
    reductions->addWidget(new QLabel(QStringLiteral("% за части,"), grEdit));
    reductions->addWidget(eReductJobs);
    reductions->addWidget(new QLabel(QStringLiteral("% за труд"), grEdit));
    form->addRow(QStringLiteral("Отстъпка:"), reductions);
    form->addRow(QStringLiteral("Бележки:"), eMoreInfo);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(btnRec);
    panelButtons->addWidget(BtnCancel);
    auto *panel = new QVBoxLayout(grEdit);
    panel->addWidget(lbTitle);
    panel->addLayout(form);
    panel->addLayout(panelButtons);
    grEdit->setMinimumWidth(520);
    grEdit->hide();

    bindHelpKey(this, QStringLiteral("Клиенти"));
    connect(btnNew, &QPushButton::clicked, this, &TsmPeoples::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TsmPeoples::btnEditClick);
    // Activating a row edits it, the same as the Edit button.
    connect(grid, &DataGrid::rowActivated, this, &TsmPeoples::btnEditClick);
    connect(btnRec, &QPushButton::clicked, this, &TsmPeoples::btnRecClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { setEditing(false); });
    connect(btnDel, &QPushButton::clicked, this, &TsmPeoples::btnDelClick);
    connect(btnPrn, &QPushButton::clicked, this, [this] {
        // Columns are fitted to their contents before the preview.
        grid->bestFit();
        grid->printPreview();
    });
    connect(btnExp, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(btnExit, &QPushButton::clicked, this, &TsmPeoples::close);
    // Leaving these fields trims them.
    for (QLineEdit *e : {eName, eAdres, eMOL})
        connect(e, &QLineEdit::editingFinished, e, [e] {
            if (e->text() != e->text().trimmed())
                e->setText(e->text().trimmed());
        });

    // No row is preselected; the panel starts hidden and the buttons get their state.
    reload(0);
    setEditing(false);
}

bool TsmPeoples::editing() const
{
    // The panel being shown is the editing state; there is no separate flag.
    return grEdit->isVisible();
}

qint64 TsmPeoples::currentId() const
{
    // Gives 0, and currentName an empty name, when no row is current.
    return grid->currentSourceRow() >= 0 ? grid->currentValue(QStringLiteral("ID")).toLongLong() : 0;
}

QString TsmPeoples::currentName() const
{
    return grid->currentSourceRow() >= 0 ? grid->currentValue(QStringLiteral("Name")).toString() : QString();
}

void TsmPeoples::reload(qint64 current)
{
    // Setting the query replaces the grid's rows, so captions and colours are set again each time.
    grid->setQuery(*session_.db, clientFirmsStatement());
    const std::pair<const char *, const char *> captions[] = {
        {"Name", "Фирма"},   {"ID", "Номер"},     {"DN", "Данъчен номер"},  {"BStat", "БУЛСТАТ"},
        {"MOL", "МОЛ"},      {"Adres", "Адрес"},  {"Contact", "Контакт"},   {"phones", "Телефони"},
        {"email", "E-mail"}, {"web", "Уеб сайт"}, {"Reduction", "% части"}, {"ReductJobs", "% труд"}};
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *c : {"email", "web"})
        grid->setColumnForeground(QLatin1String(c), QColor(Qt::blue));
    const GridModel *m = grid->gridModel();
    const int key = m->columnIndex(QStringLiteral("ID"));
    // The row whose ID equals current is made current; current 0 skips the search and leaves the
    // grid's own choice.
    for (int r = 0; current && m->sourceModel() && r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, key).toLongLong() == current)
            grid->setCurrentSourceRow(r);
    // A saved layout wins; without one the columns are fitted.
    if (!grid->restoreLayout())
        grid->bestFit();
}

void TsmPeoples::openOn(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Blank text leaves the register as it opens, with no firm selected by name.
    if (trimmed.isEmpty())
        return;
    // A known firm is selected in the list, and no panel opens.
    if (const auto id = clientFirmId(*session_.db, name)) {
        reload(*id);
        return;
    }
    ClientFirm f;
    f.name = trimmed;
    startEdit(f);
    // startEdit focuses the name field, but the name is already filled, so focus moves on to the
    // next field.
    eDN->setFocus();
}

void TsmPeoples::placePanel()
{
    grEdit->adjustSize();
    // Centred in the dialog: a 520-wide panel in a 980-wide window starts at x 230.
    grEdit->move((width() - grEdit->width()) / 2, (height() - grEdit->height()) / 2);
}

void TsmPeoples::setEditing(bool on)
{
    if (on) {
        placePanel();
        grEdit->show();
        // Raised above its siblings so it is drawn over the grid.
        grEdit->raise();
        eName->setFocus();
        eName->selectAll();
    } else {
        grEdit->hide();
        btnNew->setFocus();
    }
    // Everything behind the panel is disabled while editing and enabled again afterwards.
    for (QWidget *w : std::initializer_list<QWidget *>{grid, btnNew, btnDel, btnPrn, btnExp, btnExit})
        w->setEnabled(!on);
    // Edit and Delete also need at least one row.
    btnEdit->setEnabled(!on && !grid->isEmpty());
    btnDel->setEnabled(!on && !grid->isEmpty());
}

void TsmPeoples::startEdit(const ClientFirm &f)
{
    // The loaded firm is kept so Save carries its id, with the panel's fields read back over it;
    // an id of 0 means a new firm.
    edited_ = f;
    lbTitle->setText(f.id ? QStringLiteral("<b>Редакция на клиент</b>")
                          : QStringLiteral("<b>Нов клиент</b>"));
    eName->setText(f.name);
    eDN->setText(f.dn);
    eBStat->setText(f.bstat);
    eAdres->setText(f.adres);
    eMOL->setText(f.mol);
    eContact->setText(f.contact);
    ePhones->setText(f.phones);
    eEmail->setText(f.email);
    eWeb->setText(f.web);
    eReduction->setText(percentText(f.reduction));
    eReductJobs->setText(percentText(f.reductJobs));
    eMoreInfo->setPlainText(f.moreInfo);
    setEditing(true);
}

void TsmPeoples::btnNewClick()
{
    if (!editing())
        startEdit(ClientFirm{});
}

void TsmPeoples::btnEditClick()
{
    const qint64 id = currentId();
    if (editing() || id == 0)
        return;
    if (const auto f = loadClientFirm(*session_.db, id))
        startEdit(*f);
}

void TsmPeoples::btnRecClick()
{
    if (!editing())
        return;
    // Moving focus here ends editing in the field being left, whose editingFinished trims it
    // before the values are read.
    btnRec->setFocus();
    ClientFirm f = edited_;
    f.name = eName->text();
    f.dn = eDN->text();
    f.bstat = eBStat->text();
    f.adres = eAdres->text();
    f.mol = eMOL->text();
    f.contact = eContact->text();
    f.phones = ePhones->text();
    f.email = eEmail->text();
    f.web = eWeb->text();
    f.reduction = percentOf(eReduction);
    f.reductJobs = percentOf(eReductJobs);
    f.moreInfo = eMoreInfo->toPlainText();
    FirmSave result;
    try {
        // A DbError means nothing was written; the panel stays open with the clerk's input.
        result = saveClientFirm(session_, f);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message()); // nothing written; the edit stays
        return;
    }
    // A refused firm comes back with a message and the field at fault. The panel stays open on
    // that field, or on the name field when the reason names no other.
    if (!result.saved()) {
        session_.prompt->show(QStringLiteral("Внимание"), result.message, PromptIcon::Warning);
        QLineEdit *field = eName;
        switch (result.field) {
        case FirmField::TaxNumber: field = eDN; break;
        case FirmField::CompanyNumber: field = eBStat; break;
        case FirmField::Reduction: field = eReduction; break;
        case FirmField::ReductJobs: field = eReductJobs; break;
        default: break;
        }
        field->setFocus();
        field->selectAll();
        return;
    }
    // The panel is hidden before the reload and the buttons reset again after it. The first call
    // judged Edit and Delete on the old rows, and the list may have been empty before this firm
    // was added.
    setEditing(false);
    // The saved firm becomes the current row.
    reload(f.id);
    setEditing(false);
    grid->bestFit();
}

void TsmPeoples::btnDelClick()
{
    const qint64 id = currentId();
    if (editing() || id == 0)
        return;
    // A firm with account rows is never deleted; the clerk is only told why.
    if (firmHasAccount(*session_.db, id)) {
        session_.prompt->show(QStringLiteral(" Изтриване"), firmInUseText(), PromptIcon::Warning);
    } else if (session_.prompt->askProposing(
                   QStringLiteral("Изтриване"),
                   QStringLiteral("Наистина ли желаете да изтриете избрания клиент?"), PromptIcon::Question,
                   PromptButtons::YesNo, PromptAnswer::No) == PromptAnswer::Yes) {
        // The confirmation defaults to No. deleteClientFirm checks again and returns false when
        // the firm has gained an account in the meantime.
        if (deleteClientFirm(session_, id))
            reload(0);
        else // an account row came from another computer meanwhile
            session_.prompt->show(QStringLiteral(" Изтриване"), firmInUseText(), PromptIcon::Warning);
    }
    // Refreshes Edit and Delete, since the list may now be empty.
    setEditing(false);
    grid->setFocus();
}

void TsmPeoples::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A resize re-centres the panel, dropping any place it was dragged to.
    if (editing())
        placePanel();
}

bool TsmPeoples::eventFilter(QObject *watched, QEvent *event)
{
    // The edit panel can be dragged aside to see the list under it.
    if (watched == grEdit) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The grab point inside the panel, in panel coordinates.
            dragFrom_ = static_cast<QMouseEvent *>(event)->position().toPoint();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            // The mouse position in the dialog's coordinates minus the grab point keeps that point
            // under the cursor. Grabbed at (10, 5) with the mouse at (300, 200), the panel moves
            // to (290, 195). Without mouse tracking, these moves arrive only while a button is
            // held.
            const QPoint at = grEdit->mapToParent(static_cast<QMouseEvent *>(event)->position().toPoint());
            grEdit->move(at - dragFrom_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TsmPeoples::closeEvent(QCloseEvent *event)
{
    if (editing()) {
        // The window cannot close while a firm is being edited.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TsmPeoples::reject()
{
    // Escape while editing only hides the panel and discards the fields; otherwise it closes the
    // register.
    if (editing()) {
        setEditing(false);
        return;
    }
    QDialog::reject();
}

} // namespace morlenta::sales
