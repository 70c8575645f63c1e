/*
 * Shows the spare-parts catalogue in a grid, with a search panel, an article panel that floats
 * over the grid for adding and editing, and handling of scanned barcodes. loadList remembers the
 * query shown and whether it is the whole list. btnRecClick reloads that query after a save, and
 * barcodeScanned uses it to decide whether a miss needs a database lookup. typeNames_ and
 * brandNames_ feed both the grid's lookup columns and the two combo boxes, and refreshLookups
 * keeps them in step. Whether pEdit is visible is the single editing flag: it blocks new edits,
 * closing and row selection, and it redirects scans into the barcode field.
 */
#include "stock/tsr_parts.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "stock/part_search_panel.h"
#include "stock/tsr_type.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::stock {

namespace {

// The action gets an object name so it can be found by name. Checkable is set only for the menu
// items that are wired through toggled.
QAction *action(QObject *parent, const char *name, const QString &text, bool checkable = false)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

// Part numbers and barcodes: of the typed characters only capital Latin
// letters, digits and "-" arrive; editing keys pass. A value stored earlier
// with other characters stays editable.
class CodeKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key press. Typing 'a' is dropped and 'A' passes, because nothing
    // is converted to capitals. A press whose text is empty or not printable, such as an arrow key
    // or Backspace, goes on unchanged. So does the Paste key sequence, which means pasted text is
    // not filtered here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !key->matches(QKeySequence::Paste)) {
                const QChar c = text.at(0);
                const bool allowed = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                     (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                     c == QLatin1Char('-');
                // Input that brings several characters at once is dropped whole, even when its
                // first character is allowed.
                if (!allowed || text.size() > 1)
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// No selection (index -1) gives an invalid currentData, and so nullopt rather than an id of 0.
std::optional<qint64> chosenId(const QComboBox *box)
{
    const QVariant v = box->currentData();
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

} // namespace

// Order matters here. The grid and the edit panel are built before buildMenu, because its
// connections use grid, LookType and lookMarka. refreshLookups runs last because it fills the
// combos that buildEditPanel creates.
TsrParts::TsrParts(Session &session, BarcodeScanner *scanner, QWidget *parent)
    : QDialog(parent), session_(session), scanner_(scanner), catalogue_(*session.db, *session.prompt)
{
    setObjectName(QStringLiteral("TsrParts"));
    setWindowTitle(QStringLiteral("Номенклатура на резервни части"));
    resize(980, 620);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    btnIns = namedButton(Panel1, "btnIns", QStringLiteral("Нов"));
    btnEdit = namedButton(Panel1, "btnEdit", QStringLiteral("Редакция"));
    btnExit = namedButton(Panel1, "btnExit", QStringLiteral("Изход"));
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(btnIns);
    top->addWidget(btnEdit);
    top->addStretch();
    top->addWidget(btnExit);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    btnAutoWidth = namedButton(Panel3, "btnAutoWidth", QStringLiteral("Ширина по съдържанието"));
    auto *tools = new QHBoxLayout(Panel3);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(btnAutoWidth);
    tools->addStretch();

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPreviewColumn(QStringLiteral("catalogs"));
    grid->setPrintTitle(QStringLiteral("Номенклатура на резервни части"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("nomenklatura"), QStringLiteral("Експорт на номенклатура части"));
    // Each lookup column turns the stored id into a name through the hash. An id missing from the
    // hash shows as an empty string.
    grid->addLookupColumn(QStringLiteral("Type"), QStringLiteral("Тип"), QStringLiteral("TypeID"),
                          [this](const QVariant &id) { return QVariant(typeNames_.value(id.toLongLong())); });
    grid->addLookupColumn(
        QStringLiteral("Marka"), QStringLiteral("Марка"), QStringLiteral("idMarka"),
        [this](const QVariant &id) { return QVariant(brandNames_.value(id.toLongLong())); });

    buildSearchPanel();
    buildEditPanel();

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(buildMenu());
    layout->addWidget(Panel1);
    layout->addWidget(Panel3);
    layout->addWidget(pSearch);
    layout->addWidget(grid, 1);

    connect(btnIns, &QPushButton::clicked, this, &TsrParts::btnInsClick);
    connect(btnEdit, &QPushButton::clicked, this, &TsrParts::btnEditClick);
    connect(btnExit, &QPushButton::clicked, this, &TsrParts::close);
    connect(btnAutoWidth, &QPushButton::clicked, grid, &DataGrid::bestFit);
    // Activating a row opens it for editing, the same as the Edit button; btnEditClick ignores
    // this while the panel is open.
    connect(grid, &DataGrid::rowActivated, this, [this] { btnEditClick(); });

    refreshLookups();
    // The window is registered with the scanner for its whole lifetime; the destructor unregisters
    // it.
    if (scanner_)
        scanner_->registerWindow(this, this);
}

TsrParts::~TsrParts()
{
    if (scanner_)
        scanner_->unregisterWindow(this);
}

QMenuBar *TsrParts::buildMenu()
{
    auto *bar = new QMenuBar(this);
    QMenu *file = bar->addMenu(QStringLiteral("&Номенклатура"));
    mnSearch = action(this, "mnSearch", QStringLiteral("Търсене"), true);
    mnSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnPrn = action(this, "mnPrn", QStringLiteral("Печат"));
    mnExport = action(this, "mnExport", QStringLiteral("Експорт в Excel"));
    mnExit = action(this, "mnExit", QStringLiteral("Изход"));
    file->addAction(mnSearch);
    file->addSeparator();
    file->addAction(mnPrn);
    file->addAction(mnExport);
    file->addSeparator();
    file->addAction(mnExit);

    QMenu *view = bar->addMenu(QStringLiteral("&Изглед"));
    mnInfo = action(this, "mnInfo", QStringLiteral("Допълнителна информация"), true);
    mnColumns = action(this, "mnColumns", QStringLiteral("Избор на колони"), true);
    mnSaveGrid = action(this, "mnSaveGrid", QStringLiteral("Запис на изгледа"));
    N1 = action(this, "N1", QStringLiteral("Разгъване на групата"));
    N2 = action(this, "N2", QStringLiteral("Свиване на групата"));
    N4 = action(this, "N4", QStringLiteral("Разгъване на всички"));
    N5 = action(this, "N5", QStringLiteral("Свиване на всички"));
    for (QAction *a : {mnInfo, mnColumns, mnSaveGrid})
        view->addAction(a);
    view->addSeparator();
    for (QAction *a : {N1, N2, N4, N5})
        view->addAction(a);

    Action1 = action(this, "Action1", QStringLiteral("Помощ"));
    Action1->setShortcut(QKeySequence(Qt::Key_F1));
    Action2 = action(this, "Action2", QStringLiteral("Нов тип или марка"));
    Action2->setShortcut(QKeySequence(Qt::Key_Insert));
    addAction(Action1);
    addAction(Action2);

    // Toggling the Search item opens or closes the panel; showSearch keeps the check mark in step
    // without emitting toggled again.
    connect(mnSearch, &QAction::toggled, this, &TsrParts::showSearch);
    connect(mnPrn, &QAction::triggered, grid, &DataGrid::printPreview);
    connect(mnExport, &QAction::triggered, this, &TsrParts::mnExportClick);
    connect(mnExit, &QAction::triggered, this, &TsrParts::close);
    connect(mnInfo, &QAction::toggled, grid, &DataGrid::setPreviewVisible);
    connect(mnColumns, &QAction::toggled, grid, &DataGrid::showColumnChooser);
    // The chooser can be closed from its own window, so the menu check is cleared here to match.
    connect(grid, &DataGrid::columnChooserClosed, this, [this] { mnColumns->setChecked(false); });
    connect(mnSaveGrid, &QAction::triggered, grid, &DataGrid::saveLayout);
    connect(N1, &QAction::triggered, grid, &DataGrid::expandOne);
    connect(N2, &QAction::triggered, grid, &DataGrid::collapseOne);
    connect(N4, &QAction::triggered, grid, &DataGrid::fullExpand);
    connect(N5, &QAction::triggered, grid, &DataGrid::fullCollapse);
    connect(Action1, &QAction::triggered, this,
            [this] { showHelpTopic(QStringLiteral("Номенклатура"), this); });
    // Insert opens the type list or the brand list, depending on which combo has focus. Anywhere
    // else it does nothing.
    connect(Action2, &QAction::triggered, this, [this] {
        if (LookType->hasFocus())
            Button1Click();
        else if (lookMarka->hasFocus())
            btnAddMarkaClick();
    });
    return bar;
}

// The search widgets come from the shared builder. Enter in the search field runs the same search
// as the button.
void TsrParts::buildSearchPanel()
{
    const PartSearchControls c = buildPartSearchPanel(this);
    pSearch = c.panel;
    searchStr = c.searchStr;
    chk1 = c.chk1;
    chk2 = c.chk2;
    chk3 = c.chk3;
    chk4 = c.chk4;
    btnSpr = c.btnSpr;
    BitBtn1 = c.BitBtn1;
    connect(btnSpr, &QPushButton::clicked, this, &TsrParts::btnSprClick);
    onEnterOnly(searchStr, [this] { btnSprClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TsrParts::BitBtn1Click);
}

// pEdit is a child of the dialog but is never added to a layout. It floats over the other widgets,
// and centreEditPanel places it.
void TsrParts::buildEditPanel()
{
    pEdit = new QFrame(this);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    pEdit->setFrameShape(QFrame::Panel);
    pEdit->setFrameShadow(QFrame::Raised);
    pEdit->setAutoFillBackground(true);
    dbPart = new QLineEdit(pEdit);
    dbPart->setObjectName(QStringLiteral("dbPart"));
    LookType = new QComboBox(pEdit);
    LookType->setObjectName(QStringLiteral("LookType"));
    lookMarka = new QComboBox(pEdit);
    lookMarka->setObjectName(QStringLiteral("lookMarka"));
    Button1 = namedButton(pEdit, "Button1", QStringLiteral("..."));
    Button1->setToolTip(QStringLiteral("Типове части"));
    btnAddMarka = namedButton(pEdit, "btnAddMarka", QStringLiteral("..."));
    btnAddMarka->setToolTip(QStringLiteral("Марки (производители)"));
    ePartNo = new QLineEdit(pEdit);
    ePartNo->setObjectName(QStringLiteral("ePartNo"));
    ePartNo->installEventFilter(new CodeKeyFilter(ePartNo));
    dbBarcode = new QLineEdit(pEdit);
    dbBarcode->setObjectName(QStringLiteral("dbBarcode"));
    dbBarcode->installEventFilter(new CodeKeyFilter(dbBarcode));
    // Barcodes are limited to 13 characters; CodeKeyFilter further limits which characters can be
    // typed.
    dbBarcode->setMaxLength(13);
    moreInfo = new QPlainTextEdit(pEdit);
    moreInfo->setObjectName(QStringLiteral("moreInfo"));
    moreInfo->setTabChangesFocus(true);
    moreInfo->setMaximumHeight(80);
    // The column holds 200 characters; more cannot be typed or pasted.
    connect(moreInfo, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = moreInfo->toPlainText();
        if (text.size() > 200) {
            moreInfo->setPlainText(text.left(200));
            // setPlainText emits textChanged again, but the text is then exactly 200 characters,
            // so the handler stops after one extra pass. The cursor is put back at the end so
            // typing continues there.
            moreInfo->moveCursor(QTextCursor::End);
        }
    });
    btnRec = namedButton(pEdit, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(pEdit, "btnCancel", QStringLiteral("Отказ"));

    // This puts a combo and its "..." button on one form row, with the field taking the spare
    // width.
    auto withButton = [this](QWidget *field, QPushButton *b) {
        auto *w = new QWidget(pEdit);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(field, 1);
        l->addWidget(b);
        return w;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Обозначение:"), dbPart);
    form->addRow(QStringLiteral("Тип:"), withButton(LookType, Button1));
    form->addRow(QStringLiteral("Марка (производител):"), withButton(lookMarka, btnAddMarka));
    form->addRow(QStringLiteral("Каталожен номер:"), ePartNo);
    form->addRow(QStringLiteral("Баркод:"), dbBarcode);
    form->addRow(QStringLiteral("Каталози, бележки:"), moreInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(pEdit);
    layout->addWidget(new QLabel(QStringLiteral("<b>Артикул</b>"), pEdit));
    layout->addLayout(form);
    layout->addLayout(buttons);
    pEdit->resize(460, pEdit->sizeHint().height());
    pEdit->hide();

    connect(btnRec, &QPushButton::clicked, this, &TsrParts::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrParts::btnCancelClick);
    connect(Button1, &QPushButton::clicked, this, &TsrParts::Button1Click);
    connect(btnAddMarka, &QPushButton::clicked, this, &TsrParts::btnAddMarkaClick);
}

// A spontaneous show, such as a restore from the task bar, keeps the current state. Any other show
// closes the panels and loads the whole list. bestFit runs after the load so the column widths
// match the new rows.
void TsrParts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar: nothing to load again
    setEditShown(false);
    showSearch(false);
    loadList(PartsCatalogue::fullList(), true);
    grid->bestFit();
    // The main window put up the wait message before opening the catalogue.
    session_.prompt->waitMessage(QString());
}

// Both maps and both combos are rebuilt. Each combo keeps its selected id when that id is still in
// the new list; otherwise it is left blank.
void TsrParts::refreshLookups()
{
    typeNames_.clear();
    brandNames_.clear();
    const QList<NamedItem> types = catalogue_.types();
    const QList<NamedItem> brands = catalogue_.brands();
    for (const NamedItem &t : types)
        typeNames_.insert(t.first, t.second);
    for (const NamedItem &b : brands)
        brandNames_.insert(b.first, b.second);
    fillChoices(LookType, types, chosenId(LookType));
    fillChoices(lookMarka, brands, chosenId(lookMarka));
}

// findData returns -1 for an id that is no longer listed, so a vanished item leaves the box blank,
// just as nullopt does.
void TsrParts::fillChoices(QComboBox *box, const QList<NamedItem> &items, std::optional<qint64> current)
{
    box->clear();
    for (const NamedItem &i : items)
        box->addItem(i.second, i.first);
    box->setCurrentIndex(current ? box->findData(*current) : -1);
}

// list_ and fullList_ are read later. btnRecClick uses them to reload the same query, and
// barcodeScanned uses fullList_ to decide whether a miss in the grid needs a database lookup.
void TsrParts::loadList(const Statement &statement, bool full)
{
    list_ = statement;
    fullList_ = full;
    grid->setQuery(*session_.db, statement.sql, statement.params);
    applyColumns();
}

// This runs after every load: it sets captions, prints currency codes as labels (null as empty)
// and shows stock as whole numbers. Without the InvoiceRegister right, the delivery price and its
// currency are forbidden columns.
void showPartColumns(DataGrid &grid, const Session &session)
{
    static const std::pair<const char *, const char *> kCaptions[] = {
        {"Part", "Обозначение"},   {"PartNo", "Каталожен номер"},  {"barcode", "Баркод"},
        {"catalogs", "Каталози"},  {"Opis", "Описание"},           {"inPrice", "Доставна цена"},
        {"ipVal", "Валута дост."}, {"outPrice", "Цена за сервиз"}, {"salePrice", "Продажна цена"},
        {"opVal", "Валута"},       {"amnt", "Наличност"}};
    for (const auto &[column, caption] : kCaptions)
        grid.setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *column : {"ipVal", "opVal"})
        grid.setColumnFormatter(QLatin1String(column), [](const QVariant &v) {
            return v.isNull() ? QString() : currencyLabel(v.toInt());
        });
    grid.setColumnFormatter(QStringLiteral("amnt"),
                            [](const QVariant &v) { return QString::number(v.toInt()); });
    // What the stock cost is for those who may see it: a stored layout cannot bring it back.
    if (!session.hasRight(Right::InvoiceRegister))
        grid.setForbiddenColumns({QStringLiteral("inPrice"), QStringLiteral("ipVal")});
}

// firstLoad_ makes the key columns hidden and the saved-layout key bound once, on the first query.
// Later loads only reapply showPartColumns.
void TsrParts::applyColumns()
{
    if (firstLoad_) {
        firstLoad_ = false;
        for (const char *column : {"id", "TypeID", "idMarka"})
            grid->setColumnVisible(QLatin1String(column), false);
        grid->setLayoutKey(QStringLiteral("Nomenklatura"), &session_.settings->raw());
    }
    showPartColumns(*grid, session_);
}

// On an empty grid no row becomes current, but the grid still takes focus.
void TsrParts::focusFirstRow()
{
    const QModelIndex first = grid->gridModel()->index(0, 0);
    if (first.isValid())
        grid->view()->setCurrentIndex(first);
    grid->view()->setFocus();
}

// This scans the source model, not the sorted or grouped view, and returns a source row for
// setCurrentSourceRow. It returns -1 when there is no id column, no model, or no match.
int TsrParts::rowOfId(qint64 id) const
{
    const GridModel *m = grid->gridModel();
    const int column = m->columnIndex(QStringLiteral("id"));
    if (column < 0 || !m->sourceModel())
        return -1;
    for (int r = 0; r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, column).toLongLong() == id)
            return r;
    return -1;
}

// An empty or non-numeric value converts to 0, which btnEditClick treats as "no row".
qint64 TsrParts::currentId() const
{
    return grid->currentValue(QStringLiteral("id")).toLongLong();
}

bool TsrParts::editing() const
{
    return pEdit->isVisible();
}

// While the panel is shown, the button bars, grid, search panel and the Search, Info, Export and
// Exit actions are disabled, so only the panel can be used.
void TsrParts::setEditShown(bool shown)
{
    if (shown) {
        centreEditPanel();
        pEdit->show();
        pEdit->raise();
    } else {
        pEdit->hide();
    }
    for (QWidget *w : {Panel1, Panel3, static_cast<QWidget *>(grid), static_cast<QWidget *>(pSearch)})
        w->setEnabled(!shown);
    for (QAction *a : {mnSearch, mnInfo, mnExport, mnExit})
        a->setEnabled(!shown);
}

// The panel is at least 460 pixels wide. For example, in a 980×620 dialog a 460×300 panel is moved
// to (260, 160).
void TsrParts::centreEditPanel()
{
    pEdit->resize(qMax(460, pEdit->sizeHint().width()), pEdit->sizeHint().height());
    pEdit->move((width() - pEdit->width()) / 2, (height() - pEdit->height()) / 2);
}

// The floating panel is re-centred whenever the dialog is resized while it is shown.
void TsrParts::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (pEdit->isVisible())
        centreEditPanel();
}

// editing_ keeps the whole entry, including its id, so a save carries over any fields the panel
// does not show. listsChanged_ starts false for each edit. A missing type or brand leaves its
// combo blank.
void TsrParts::startEdit(const PartEntry &entry)
{
    listsChanged_ = false;
    editing_ = entry;
    dbPart->setText(entry.part);
    LookType->setCurrentIndex(entry.typeId ? LookType->findData(*entry.typeId) : -1);
    lookMarka->setCurrentIndex(entry.idMarka ? lookMarka->findData(*entry.idMarka) : -1);
    ePartNo->setText(entry.partNo);
    dbBarcode->setText(entry.barcode);
    moreInfo->setPlainText(entry.catalogs);
    setEditShown(true);
    dbPart->selectAll();
    dbPart->setFocus();
}

void TsrParts::btnInsClick()
{
    if (editing())
        return;
    // A new article starts from a default PartEntry.
    startEdit(PartEntry{});
}

void TsrParts::btnEditClick()
{
    if (editing())
        return;
    const qint64 id = currentId();
    if (id == 0)
        return;
    // The article is read again from the catalogue by id, rather than from the grid row.
    startEdit(catalogue_.load(id));
}

void TsrParts::btnCancelClick()
{
    setEditShown(false);
    grid->view()->setFocus();
}

// After a refused save, this moves focus to the field that save named; PartField::None leaves
// focus where it is.
void TsrParts::focusField(PartField field)
{
    switch (field) {
    case PartField::Part:
        dbPart->selectAll();
        dbPart->setFocus();
        break;
    case PartField::Type: LookType->setFocus(); break;
    case PartField::Marka: lookMarka->setFocus(); break;
    case PartField::Barcode:
        dbBarcode->selectAll();
        dbBarcode->setFocus();
        break;
    case PartField::None: break;
    }
}

// A database error shows its message and leaves the panel open with the typed values. A refusal
// also keeps the panel open and focuses the field named in the outcome. dbPart is refilled from
// entry.part so the field shows the value as it stands after save.
void TsrParts::btnRecClick()
{
    if (!editing())
        return;
    btnRec->setFocus();
    PartEntry entry = editing_;
    entry.part = dbPart->text();
    entry.typeId = chosenId(LookType);
    entry.idMarka = chosenId(lookMarka);
    entry.partNo = ePartNo->text();
    entry.barcode = dbBarcode->text();
    entry.catalogs = moreInfo->toPlainText();
    SaveOutcome outcome;
    try {
        outcome = catalogue_.save(session_, entry);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    dbPart->setText(entry.part);
    if (!outcome.saved) {
        focusField(outcome.focus);
        return;
    }
    editing_ = entry;
    setEditShown(false);
    // If a type or brand list was opened during this edit, the names and combos are read again.
    if (listsChanged_)
        refreshLookups();
    // The list shows the saved article; a search that does not find it gives way to the whole list.
    loadList(list_, fullList_);
    // For example, a search lists three rows and one is renamed so the search no longer matches
    // it. rowOfId then gives -1, the whole list is loaded, and the saved row is selected there.
    if (rowOfId(entry.id) < 0)
        loadList(PartsCatalogue::fullList(), true);
    grid->bestFit();
    grid->setCurrentSourceRow(rowOfId(entry.id));
    btnIns->setFocus();
}

// The type list opens modally. Afterwards the combo is refilled and, if an item was chosen there,
// set to it. listsChanged_ makes btnRecClick refresh the lookups once more after a save.
void TsrParts::Button1Click()
{
    TsrType w(session_, NameListKind::PartTypes, this);
    w.exec();
    refreshLookups();
    listsChanged_ = true;
    if (w.currentId())
        LookType->setCurrentIndex(LookType->findData(*w.currentId()));
    LookType->setFocus();
}

// The brand list works the same way as Button1Click, but for lookMarka.
void TsrParts::btnAddMarkaClick()
{
    TsrPartMarka w(session_, this);
    w.exec();
    refreshLookups();
    listsChanged_ = true;
    if (w.currentId())
        lookMarka->setCurrentIndex(lookMarka->findData(*w.currentId()));
    lookMarka->setFocus();
}

// QSignalBlocker keeps the check-mark change from firing toggled, which would call showSearch
// again. Closing is handed to BitBtn1Click. Opening clears the search text and disables the grid
// and the New and Edit buttons until the search closes.
void TsrParts::showSearch(bool show)
{
    if (mnSearch->isChecked() != show) {
        const QSignalBlocker block(mnSearch);
        mnSearch->setChecked(show);
    }
    if (!show) {
        BitBtn1Click();
        return;
    }
    pSearch->show();
    searchStr->clear();
    grid->setEnabled(false);
    btnIns->setEnabled(false);
    btnEdit->setEnabled(false);
    btnSpr->setEnabled(true);
    searchStr->setFocus();
}

// This closes the search panel and re-enables what showSearch disabled. The check mark is cleared
// silently so showSearch is not re-entered.
void TsrParts::BitBtn1Click()
{
    grid->setEnabled(true);
    btnIns->setEnabled(true);
    btnEdit->setEnabled(true);
    btnSpr->setEnabled(false);
    grid->view()->setFocus();
    pSearch->hide();
    const QSignalBlocker block(mnSearch);
    mnSearch->setChecked(false);
}

// The guard stops an Enter in the search field from searching when the panel is hidden or the
// button is disabled. When no statement can be built, focus goes to the first column box. An empty
// search text counts as the whole list.
void TsrParts::btnSprClick()
{
    if (!pSearch->isVisible() || !btnSpr->isEnabled())
        return;
    searchStr->setText(searchStr->text().trimmed());
    const int columns = searchColumns(chk1, chk2, chk3, chk4);
    const std::optional<Statement> s = catalogue_.searchStatement(searchStr->text(), columns);
    if (!s) {
        chk1->setFocus();
        return;
    }
    loadList(*s, searchStr->text().isEmpty());
    BitBtn1Click();
    // A search with no rows leaves the empty result in the grid and reopens the panel with its
    // text cleared.
    if (grid->isEmpty()) {
        showSearch(true);
        return;
    }
    focusFirstRow();
    grid->bestFit();
}

// Export is offered only when the grid has rows.
void TsrParts::mnExportClick()
{
    if (!grid->isEmpty())
        grid->exportWithDialog();
}

// The match is exact. An empty code never matches, so a blank scan never selects a row.
int TsrParts::rowOfBarcode(const QString &code) const
{
    const GridModel *m = grid->gridModel();
    const int column = m->columnIndex(QStringLiteral("barcode"));
    if (column < 0 || code.isEmpty() || !m->sourceModel())
        return -1;
    for (int r = 0; r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, column).toString() == code)
            return r;
    return -1;
}

// Only a Yes goes on. The new, empty article then opens with the scanned code already in its
// barcode field.
void TsrParts::askNewArticle(const QString &code)
{
    if (session_.prompt->ask(
            Prompt::messageCaption(),
            QStringLiteral("Този баркод не е намерен, желаете ли\nда създадете нов артикул с "
                           "този баркод?"),
            PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    btnInsClick();
    dbBarcode->setText(code);
}

// The cases are tried in order. While editing, the code goes into the barcode field. A code
// already in the grid selects its row. When the whole list is shown, a miss goes straight to the
// question. Otherwise the database is searched, and a found article is shown alone, with fullList_
// false.
void TsrParts::barcodeScanned(const QString &code)
{
    if (editing()) {
        dbBarcode->setText(code);
        return;
    }
    if (const int row = rowOfBarcode(code); row >= 0) {
        grid->setCurrentSourceRow(row);
        return;
    }
    if (fullList_) {
        askNewArticle(code);
        return;
    }
    const std::optional<qint64> id = catalogue_.findByBarcode(code);
    if (!id) {
        askNewArticle(code);
        return;
    }
    loadList(PartsCatalogue::oneArticle(*id), false);
    focusFirstRow();
}

// The window cannot close while the panel is open. The column chooser is closed with it.
void TsrParts::closeEvent(QCloseEvent *event)
{
    if (editing()) {
        event->ignore();
        return;
    }
    grid->showColumnChooser(false);
    QDialog::closeEvent(event);
}

void TsrParts::reject()
{
    // Escape leaves the edit panel or the search first, then the window.
    if (editing()) {
        btnCancelClick();
        return;
    }
    if (pSearch->isVisible()) {
        BitBtn1Click();
        return;
    }
    // The column chooser is closed before the window is dismissed, the same as in closeEvent.
    grid->showColumnChooser(false);
    QDialog::reject();
}

} // namespace morlenta::stock
