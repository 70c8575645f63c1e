/*
 * Drives one parts window in two modes. In Delivery the clerk picks articles from a catalogue
 * overlay into a list of delivery lines and posts them; in StockView the catalogue is the main
 * content and an article's prices and stock can be changed. The constructor builds four panels:
 * the lines grid with its buttons, the catalogue pNom, the new-article panel pEdit and the price
 * panel pPrices. Lines live in lines_ and showLines rebuilds their grid from it. Each catalogue
 * query goes through loadCatalogue, which records the statement and whether it is a whole list so
 * reloadCatalogue can rerun it. Escape and closing back out of the floating panels in a fixed
 * order.
 */
#include "stock/tsr_dost_parts.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/grid_rows_model.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "stock/posted_currency.h"
#include "stock/tsr_dost_data.h"
#include "stock/tsr_type.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace morlenta::stock {

namespace {

// Column names of the lines grid, in the same order as the values showLines pushes for each line;
// the two lists must stay in step, 13 entries each.
const char *const kLineFields[] = {"PartID", "Part", "Type",     "Marka",     "barcode", "Count",  "inPrice",
                                   "ipName", "sum",  "outPrice", "SalePrice", "opName",  "sumSale"};

// A null value stays blank rather than showing 0, so a missing price shows as nothing.
QString money2(const QVariant &v)
{
    return v.isNull() ? QString() : moneyText(v.toDouble());
}

// Blank or unparseable text counts as 0; used for the typed stock count.
double numberOf(const QLineEdit *e)
{
    return finance::parseAmount(e->text()).value_or(0);
}

// Items are added with their id as data, so no current item (index -1) gives an invalid QVariant
// and thus no id.
std::optional<qint64> chosenId(const QComboBox *box)
{
    const QVariant v = box->currentData();
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

} // namespace

// The session supplies the database, prompts, rights and settings used throughout; the scanner may
// be null, and then scanned codes never reach this window.
TsrDostParts::TsrDostParts(Session &session, BarcodeScanner *scanner, DostMode mode, qint64 supplierId,
                           const QString &supplierName, const QDate &day, QWidget *parent)
    : QDialog(parent), session_(session), scanner_(scanner), mode_(mode), supplierId_(supplierId),
      supplierName_(supplierName), day_(day), catalogue_(*session.db, *session.prompt)
{
    const bool delivery = mode_ == DostMode::Delivery;
    setObjectName(QStringLiteral("TsrDostParts"));
    setWindowTitle(delivery ? deliveryCaption(supplierName_, day_)
                            : QStringLiteral("Справка наличност резервни части"));
    resize(1100, 680);
    // The id-to-name maps feed the grid's Type and Marka lookup columns; fillNewArticleLists
    // refills them when types or brands change.
    for (const NamedItem &t : catalogue_.types())
        typeNames_.insert(t.first, t.second);
    for (const NamedItem &b : catalogue_.brands())
        brandNames_.insert(b.first, b.second);
    // The delivery day's rates, kept for the lines (asked now when the day has none).
    if (delivery && finance::multiCurrency(session_.prefs))
        rates_ = finance::ratesOfDay(session_, day_).rates;
    else if (const auto stored =
                 finance::storedRates(*session_.db, day_.isValid() ? day_ : QDate::currentDate()))
        rates_ = *stored;

    // The panels must exist before the layout below and before showLines or loadCatalogue touch
    // their widgets, e.g. showLines enables btnDel.
    buildLines();
    buildCatalogue();
    buildEditPanel();
    buildPricePanel();

    auto *layout = new QVBoxLayout(this);
    // In Delivery pNom is left out of the layout because showCatalogue floats it over the lines;
    // in StockView it is the whole window.
    if (delivery) {
        layout->addWidget(grOpis, 1);
        layout->addWidget(pButtons);
        pNom->hide();
    } else {
        grOpis->hide();
        pButtons->hide();
        layout->addWidget(pNom, 1);
    }

    bindHelpKey(this, QStringLiteral("ДоставкаЧасти"));
    // F2 opens the catalogue only while delivering; in StockView the catalogue is already on
    // screen.
    auto *nom = new QAction(this);
    nom->setShortcut(QKeySequence(Qt::Key_F2));
    addAction(nom);
    connect(nom, &QAction::triggered, this, [this] {
        if (mode_ == DostMode::Delivery)
            tbNomClick();
    });

    // A delivery starts with an empty list, so its delete, post and print buttons start disabled;
    // the stock view opens on the in-stock list with its filter box checked.
    if (delivery) {
        showLines();
    } else {
        mnNal->setChecked(true);
        loadCatalogue(PartsCatalogue::inStockList(), true);
    }
    // Registered here and unregistered in the destructor, so scans go to barcodeScanned only while
    // the window exists.
    if (scanner_)
        scanner_->registerWindow(this, this);
}

TsrDostParts::~TsrDostParts()
{
    if (scanner_)
        scanner_->unregisterWindow(this);
}

// Builds the grid of delivery lines over a row model that showLines fills, and the button row
// under it.
void TsrDostParts::buildLines()
{
    grOpis = new QGroupBox(QStringLiteral("Опис на доставката"), this);
    grOpis->setObjectName(QStringLiteral("grOpis"));
    linesModel_ = new GridRowsModel(this);
    dxDBGrid2 = new DataGrid(grOpis);
    dxDBGrid2->setObjectName(QStringLiteral("dxDBGrid2"));
    dxDBGrid2->setPrompt(session_.prompt);
    dxDBGrid2->setKeyColumn(QStringLiteral("PartID"));
    dxDBGrid2->setPrintFooter(session_.printFooter);
    auto *l = new QVBoxLayout(grOpis);
    l->addWidget(dxDBGrid2);

    pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    tbNom = namedButton(pButtons, "tbNom", QStringLiteral("Номенклатура (F2)"));
    btnDel = namedButton(pButtons, "btnDel", QStringLiteral("Изтриване на ред"));
    N8 = namedButton(pButtons, "N8", QStringLiteral("История на доставките"));
    prnDost = namedButton(pButtons, "prnDost", QStringLiteral("Печат"));
    btnRec = namedButton(pButtons, "btnRec", QStringLiteral("Приключване на доставката"));
    btnClose = namedButton(pButtons, "btnClose", QStringLiteral("Изход"));
    auto *b = new QHBoxLayout(pButtons);
    b->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : {tbNom, btnDel, N8, prnDost})
        b->addWidget(button);
    b->addStretch();
    b->addWidget(btnRec);
    b->addWidget(btnClose);
    connect(tbNom, &QPushButton::clicked, this, &TsrDostParts::tbNomClick);
    connect(btnDel, &QPushButton::clicked, this, &TsrDostParts::btnDelClick);
    connect(N8, &QPushButton::clicked, this, &TsrDostParts::N8Click);
    // Printing an empty list is skipped.
    connect(prnDost, &QPushButton::clicked, this, [this] {
        if (!lines_.isEmpty())
            dxDBGrid2->printPreview();
    });
    connect(btnRec, &QPushButton::clicked, this, &TsrDostParts::btnRecClick);
    // Going through close() runs closeEvent and thus mayClose with its question about unsaved
    // lines.
    connect(btnClose, &QPushButton::clicked, this, &TsrDostParts::close);
}

// Builds the catalogue panel: search box with column choices, the article grid and the
// mode-dependent buttons.
void TsrDostParts::buildCatalogue()
{
    const bool delivery = mode_ == DostMode::Delivery;
    pNom = new QFrame(this);
    pNom->setObjectName(QStringLiteral("pNom"));
    pNom->setFrameShape(QFrame::StyledPanel);
    pNom->setAutoFillBackground(true);
    searchStr = namedLineEdit(pNom, "searchStr");
    searchStr->setPlaceholderText(QStringLiteral("Търсене (поне 4 знака, * за произволен текст)"));
    chk1 = new QCheckBox(QStringLiteral("наименование"), pNom);
    chk2 = new QCheckBox(QStringLiteral("каталожен №"), pNom);
    chk3 = new QCheckBox(QStringLiteral("каталози"), pNom);
    chk4 = new QCheckBox(QStringLiteral("баркод"), pNom);
    const char *names[] = {"chk1", "chk2", "chk3", "chk4"};
    QCheckBox *boxes[] = {chk1, chk2, chk3, chk4};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setObjectName(QLatin1String(names[i]));
    // Searching by name and by part number is the default.
    chk1->setChecked(true);
    chk2->setChecked(true);
    btnSpr = namedButton(pNom, "btnSpr", QStringLiteral("Търси"));
    mnNal = new QCheckBox(QStringLiteral("Само наличните"), pNom);
    mnNal->setObjectName(QStringLiteral("mnNal"));
    mnNal->setVisible(!delivery);
    auto *search = new QHBoxLayout;
    search->addWidget(searchStr, 1);
    for (QCheckBox *c : boxes)
        search->addWidget(c);
    search->addWidget(btnSpr);
    search->addWidget(mnNal);

    dxDBGrid1 = new DataGrid(pNom);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setPrompt(session_.prompt);
    dxDBGrid1->setKeyColumn(QStringLiteral("id"));
    dxDBGrid1->setPrintTitle(QStringLiteral("Номенклатура на резервни части"));
    dxDBGrid1->setPrintFooter(session_.printFooter);
    // The type and brand columns show names looked up by id in the maps, so a name missing from
    // the maps shows blank.
    dxDBGrid1->addLookupColumn(
        QStringLiteral("Type"), QStringLiteral("Тип"), QStringLiteral("TypeID"),
        [this](const QVariant &id) { return QVariant(typeNames_.value(id.toLongLong())); });
    dxDBGrid1->addLookupColumn(
        QStringLiteral("Marka"), QStringLiteral("Марка"), QStringLiteral("idMarka"),
        [this](const QVariant &id) { return QVariant(brandNames_.value(id.toLongLong())); });
    // What the stock cost stays out of the grid, its printout and export for those who may not see it.
    if (!session_.hasRight(Right::InvoiceRegister))
        dxDBGrid1->setForbiddenColumns({QStringLiteral("inPrice"), QStringLiteral("ipVal")});
    // Each mode saves its own column layout; without settings the layout is not kept.
    dxDBGrid1->setLayoutKey(delivery ? QStringLiteral("DostParts") : QStringLiteral("NalParts"),
                            session_.settings ? &session_.settings->raw() : nullptr);

    btnNew = namedButton(pNom, "btnNew", QStringLiteral("Нов артикул"));
    btnAdd = namedButton(pNom, "btnAdd", QStringLiteral("Добави в доставката"));
    btnHide = namedButton(pNom, "btnHide", QStringLiteral("Скрий"));
    mnChPrice = namedButton(pNom, "mnChPrice", QStringLiteral("Промяна на цени"));
    mnBack = namedButton(pNom, "mnBack", QStringLiteral("Връщане към доставчик"));
    TBItem1 = namedButton(pNom, "TBItem1", QStringLiteral("Експорт"));
    TBItem2 = namedButton(pNom, "TBItem2", QStringLiteral("Печат"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNew, btnAdd, mnChPrice, mnBack, TBItem1, TBItem2})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnHide);
    // Adding, hiding and creating articles belong to a delivery; price change and export/print
    // belong to the stock view, and each is further gated by the clerk's rights.
    for (QPushButton *b : {btnNew, btnAdd, btnHide})
        b->setVisible(delivery);
    for (QPushButton *b : {mnChPrice, TBItem1, TBItem2})
        b->setVisible(!delivery);
    mnChPrice->setEnabled(session_.hasRight(Right::ChangePrices));
    mnBack->setVisible(!delivery && session_.hasRight(Right::Deliveries));
    btnNew->setEnabled(session_.hasRight(Right::PartsCatalogue));

    auto *l = new QVBoxLayout(pNom);
    l->addLayout(search);
    l->addWidget(dxDBGrid1, 1);
    l->addLayout(buttons);

    connect(btnSpr, &QPushButton::clicked, this, &TsrDostParts::btnSprClick);
    onEnterOnly(searchStr, [this] { btnSprClick(); });
    connect(btnAdd, &QPushButton::clicked, this, &TsrDostParts::btnAddClick);
    connect(btnHide, &QPushButton::clicked, this, &TsrDostParts::btnHideClick);
    connect(btnNew, &QPushButton::clicked, this, &TsrDostParts::btnNewClick);
    // Activating a row adds it to the delivery; in the stock view it does nothing.
    connect(dxDBGrid1, &DataGrid::rowActivated, this, [this] {
        if (mode_ == DostMode::Delivery)
            btnAddClick();
    });
    // Moving in the catalogue keeps the history window and, outside price editing, the price panel
    // on the current article.
    connect(dxDBGrid1, &DataGrid::currentRecordChanged, this, [this] {
        refreshHistory();
        if (mode_ == DostMode::StockView && !priceEditing())
            showPrices(false);
    });
    connect(mnNal, &QCheckBox::toggled, this, [this](bool on) {
        loadCatalogue(on ? PartsCatalogue::inStockList() : PartsCatalogue::fullList(), true);
    });
    // The price panel opens at the top right corner, 12 pixels in, showing the current article
    // read-only.
    connect(mnChPrice, &QPushButton::clicked, this, [this] {
        if (dxDBGrid1->isEmpty())
            return;
        pPrices->move(width() - pPrices->width() - 12, 12);
        pPrices->show();
        pPrices->raise();
        showPrices(false);
    });
    // returnToSupplier is bound from outside; without it, without a current article or without the
    // right nothing happens, and afterwards the list is read again so the changed stock shows.
    connect(mnBack, &QPushButton::clicked, this, [this] {
        if (returnToSupplier && currentPart() > 0 && session_.hasRight(Right::Deliveries)) {
            returnToSupplier(currentPart());
            reloadCatalogue();
        }
    });
    // Export is refused for a search result, and its file name and title follow the in-stock
    // filter.
    connect(TBItem1, &QPushButton::clicked, this, [this] {
        if (!fullList_)
            return;
        if (mnNal->isChecked())
            dxDBGrid1->setExportName(QStringLiteral("nalichnost"),
                                     QStringLiteral("Експорт на наличност части"));
        else
            dxDBGrid1->setExportName(QStringLiteral("nomenklatura"),
                                     QStringLiteral("Експорт на номенклатура части"));
        dxDBGrid1->exportWithDialog();
    });
    connect(TBItem2, &QPushButton::clicked, dxDBGrid1, &DataGrid::printPreview);
}

// Builds the hidden panel for creating a catalogue article, with buttons to edit the type and
// brand lists beside their combo boxes.
void TsrDostParts::buildEditPanel()
{
    pEdit = new QFrame(this);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    pEdit->setFrameShape(QFrame::Panel);
    pEdit->setFrameShadow(QFrame::Raised);
    pEdit->setAutoFillBackground(true);
    dbPart = namedLineEdit(pEdit, "dbPart");
    ePartNo = namedLineEdit(pEdit, "ePartNo");
    dbBarcode = namedLineEdit(pEdit, "dbBarcode", 13);
    LookType = namedComboBox(pEdit, "LookType");
    lookMarka = namedComboBox(pEdit, "lookMarka");
    moreInfo = new QPlainTextEdit(pEdit);
    moreInfo->setObjectName(QStringLiteral("moreInfo"));
    moreInfo->setTabChangesFocus(true);
    btnRecNewPart = namedButton(pEdit, "btnRecNewPart", QStringLiteral("Запис"));
    btnCancel = namedButton(pEdit, "btnCancel", QStringLiteral("Отказ"));
    SpeedButton1 = namedButton(pEdit, "SpeedButton1", QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Типове части"));
    btnAddMarka = namedButton(pEdit, "btnAddMarka", QStringLiteral("..."));
    btnAddMarka->setToolTip(QStringLiteral("Марки на части"));
    // Puts a field and its small list button on one row, the field taking the spare width.
    auto withButton = [this](QWidget *field, QPushButton *button) {
        auto *box = new QWidget(pEdit);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(field, 1);
        h->addWidget(button);
        button->setFixedWidth(32);
        return box;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование:"), dbPart);
    form->addRow(QStringLiteral("Тип:"), withButton(LookType, SpeedButton1));
    form->addRow(QStringLiteral("Марка:"), withButton(lookMarka, btnAddMarka));
    form->addRow(QStringLiteral("Каталожен №:"), ePartNo);
    form->addRow(QStringLiteral("Баркод:"), dbBarcode);
    form->addRow(QStringLiteral("Каталози, бележки:"), moreInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRecNewPart);
    buttons->addWidget(btnCancel);
    auto *l = new QVBoxLayout(pEdit);
    l->addWidget(new QLabel(QStringLiteral("<b>Нов артикул</b>"), pEdit));
    l->addLayout(form);
    l->addLayout(buttons);
    pEdit->resize(460, 330);
    pEdit->hide();
    // After the type list dialog the lists are refilled so new types appear, and the type chosen
    // there is selected; an id not found gives index -1, i.e. no selection.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        TsrType w(session_, NameListKind::PartTypes, this);
        w.exec();
        fillNewArticleLists();
        if (w.currentId())
            LookType->setCurrentIndex(LookType->findData(*w.currentId()));
        LookType->setFocus();
    });
    connect(btnAddMarka, &QPushButton::clicked, this, [this] {
        TsrPartMarka w(session_, this);
        w.exec();
        fillNewArticleLists();
        if (w.currentId())
            lookMarka->setCurrentIndex(lookMarka->findData(*w.currentId()));
        lookMarka->setFocus();
    });
    // As default button, Enter saves the new article.
    btnRecNewPart->setDefault(true);
    connect(btnRecNewPart, &QPushButton::clicked, this, &TsrDostParts::btnRecNewPartClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrDostParts::btnCancelClick);
}

// Builds the hidden panel for viewing and changing an article's two selling prices, currency and
// stock count.
void TsrDostParts::buildPricePanel()
{
    pPrices = new QFrame(this);
    pPrices->setObjectName(QStringLiteral("pPrices"));
    pPrices->setFrameShape(QFrame::Panel);
    pPrices->setFrameShadow(QFrame::Raised);
    pPrices->setAutoFillBackground(true);
    // A price has no minus sign.
    auto price = [this](const char *name, const QString &field) {
        auto *e = new MoneyEdit(pPrices, name, field);
        e->setNegativeAllowed(false);
        return e;
    };
    dbEdit1 = price("dbEdit1", QStringLiteral("Цена в поръчка"));
    dbEdit2 = price("dbEdit2", QStringLiteral("Продажна цена"));
    DBEdit3 = namedLineEdit(pPrices, "DBEdit3");
    // The stock count takes up to six digits and no sign, so 0 to 999999; left blank it is read as
    // 0.
    DBEdit3->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), DBEdit3));
    DBEdit3->setAlignment(Qt::AlignRight);
    LookVal = namedComboBox(pPrices, "LookVal");
    // The currency choices are those offered for today's own currency, each item holding its id.
    for (int id : offeredCurrencies(finance::ownCurrency(*session_.db, QDate::currentDate())))
        LookVal->addItem(currencyLabel(id), id);
    btnEditPrices = namedButton(pPrices, "btnEditPrices", QStringLiteral("Промяна"));
    btnRecChanges = namedButton(pPrices, "btnRecChanges", QStringLiteral("Запис"));
    btnCancelChanges = namedButton(pPrices, "btnCancelChanges", QStringLiteral("Отказ"));
    auto *close = namedButton(pPrices, "btnClosePrices", QStringLiteral("Затвори"));
    auto *form = new QFormLayout;
    form->addRow(dbEdit1->fieldName() + QLatin1Char(':'), dbEdit1);
    form->addRow(dbEdit2->fieldName() + QLatin1Char(':'), dbEdit2);
    form->addRow(QStringLiteral("Валута:"), LookVal);
    form->addRow(QStringLiteral("Наличност:"), DBEdit3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnEditPrices, btnRecChanges, btnCancelChanges, close})
        buttons->addWidget(b);
    auto *l = new QVBoxLayout(pPrices);
    l->addWidget(new QLabel(QStringLiteral("<b>Цени на артикула</b>"), pPrices));
    l->addLayout(form);
    l->addLayout(buttons);
    pPrices->resize(pPrices->sizeHint().width() + 20, pPrices->sizeHint().height());
    pPrices->hide();
    connect(btnEditPrices, &QPushButton::clicked, this, &TsrDostParts::btnEditPricesClick);
    connect(btnRecChanges, &QPushButton::clicked, this, &TsrDostParts::btnRecChangesClick);
    connect(btnCancelChanges, &QPushButton::clicked, this, [this] { showPrices(false); });
    // While editing, the panel stays until the changes are saved or cancelled.
    connect(close, &QPushButton::clicked, this, [this] {
        if (!priceEditing())
            pPrices->hide();
    });
}

// 0 means no current row; callers treat 0 as no article.
qint64 TsrDostParts::currentPart() const
{
    return dxDBGrid1->currentSourceRow() >= 0 ? dxDBGrid1->currentValue(QStringLiteral("id")).toLongLong()
                                              : 0;
}

// Runs the statement in the catalogue grid and remembers it in shown_; full marks a whole list as
// opposed to a search or single article, which decides tbNomClick's reload, export and the barcode
// lookup.
void TsrDostParts::loadCatalogue(const Statement &s, bool full)
{
    dxDBGrid1->setQuery(*session_.db, s.sql, s.params);
    shown_ = s;
    fullList_ = full;
    // Id columns and the long text columns stay hidden.
    for (const char *c : {"id", "TypeID", "idMarka", "catalogs", "SN2"})
        dxDBGrid1->setColumnVisible(QLatin1String(c), false);
    const bool delivery = mode_ == DostMode::Delivery;
    // Cost columns for those who may see them (the others' are forbidden); no prices at all while delivering.
    const bool costs = !delivery && session_.hasRight(Right::InvoiceRegister);
    dxDBGrid1->setColumnVisible(QStringLiteral("inPrice"), costs);
    dxDBGrid1->setColumnVisible(QStringLiteral("ipVal"), costs);
    for (const char *c : {"outPrice", "salePrice", "opVal"})
        dxDBGrid1->setColumnVisible(QLatin1String(c), !delivery);
    const std::pair<const char *, const char *> captions[] = {
        {"Part", "Наименование"},       {"PartNo", "Каталожен №"}, {"Opis", "Описание"},
        {"inPrice", "Доставна цена"},   {"ipVal", "Валута"},       {"outPrice", "Цена в поръчка"},
        {"salePrice", "Продажна цена"}, {"opVal", "Валута"},       {"amnt", "Наличност"},
        {"barcode", "Баркод"}};
    for (const auto &[column, caption] : captions)
        dxDBGrid1->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *c : {"inPrice", "outPrice", "salePrice"})
        dxDBGrid1->setColumnFormatter(QLatin1String(c), money2);
    // A null currency is shown with the label of id 1.
    for (const char *c : {"ipVal", "opVal"})
        dxDBGrid1->setColumnFormatter(
            QLatin1String(c), [](const QVariant &v) { return currencyLabel(v.isNull() ? 1 : v.toInt()); });
    // A saved column layout wins; without one the columns are sized to their contents.
    if (!dxDBGrid1->restoreLayout())
        dxDBGrid1->bestFit();
    // Selecting the first row makes currentPart valid at once.
    if (!dxDBGrid1->isEmpty())
        dxDBGrid1->setCurrentSourceRow(0);
}

// Rebuilds the whole lines grid from lines_, so a grid row index is always the index in lines_,
// which btnDelClick relies on.
void TsrDostParts::showLines()
{
    std::vector<QVariantList> rows;
    for (const DeliveryLine &l : lines_)
        rows.push_back({l.partId, l.part, l.type, l.marka, l.barcode, l.count, l.inPrice,
                        currencyLabel(l.ipId), Money::rounded(l.sum()), l.outPrice, l.salePrice,
                        currencyLabel(l.opId), Money::rounded(l.sumSale())});
    QStringList fields;
    for (const char *f : kLineFields)
        fields << QLatin1String(f);
    linesModel_->setRows(fields, std::move(rows));
    dxDBGrid2->setModel(linesModel_);
    dxDBGrid2->setColumnVisible(QStringLiteral("PartID"), false);
    const std::pair<const char *, const char *> captions[] = {
        {"Part", "Наименование"},  {"Type", "Тип"},      {"Marka", "Марка"},
        {"barcode", "Баркод"},     {"Count", "Брой"},    {"inPrice", "Доставна цена"},
        {"ipName", "Валута"},      {"sum", "Сума"},      {"outPrice", "Цена в поръчка"},
        {"SalePrice", "Продажна"}, {"opName", "Валута"}, {"sumSale", "Сума по цена в поръчка"}};
    for (const auto &[column, caption] : captions)
        dxDBGrid2->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *c : {"inPrice", "sum", "outPrice", "SalePrice", "sumSale"})
        dxDBGrid2->setColumnFormatter(QLatin1String(c), money2);
    // The printout leaves the currency symbols out.
    dxDBGrid2->setPrintTitle(windowTitle());
    dxDBGrid2->bestFit();
    // Delete, post and print need at least one line.
    btnDel->setEnabled(!lines_.isEmpty());
    btnRec->setEnabled(!lines_.isEmpty());
    prnDost->setEnabled(!lines_.isEmpty());
}

// Only in Delivery: floats the catalogue 20 pixels inside the window and disables the lines and
// their buttons while it is up, so the list cannot change beneath it.
void TsrDostParts::showCatalogue(bool shown)
{
    if (mode_ != DostMode::Delivery)
        return;
    if (shown) {
        pNom->setGeometry(rect().adjusted(20, 20, -20, -20));
        pNom->show();
        pNom->raise();
    } else {
        pNom->hide();
    }
    grOpis->setEnabled(!shown);
    pButtons->setEnabled(!shown);
}

// Keeps the floating catalogue at its 20 pixel inset when the window is resized.
void TsrDostParts::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (mode_ == DostMode::Delivery && pNom->isVisible())
        pNom->setGeometry(rect().adjusted(20, 20, -20, -20));
}

// A search result or single article is replaced by the whole list; focus goes to the new article
// button when the list is empty.
void TsrDostParts::tbNomClick()
{
    if (!fullList_)
        loadCatalogue(PartsCatalogue::fullList(), true);
    showCatalogue(true);
    if (dxDBGrid1->isEmpty())
        btnNew->setFocus();
    else
        dxDBGrid1->setFocus();
}

void TsrDostParts::btnHideClick()
{
    showCatalogue(false);
}

void TsrDostParts::btnAddClick()
{
    // Only in Delivery and with a current article.
    if (mode_ != DostMode::Delivery || currentPart() == 0)
        return;
    addArticle(currentPart());
}

// Each part may appear once per delivery: a repeat is warned about and the catalogue stays open on
// it.
void TsrDostParts::addArticle(qint64 partId)
{
    for (const DeliveryLine &l : lines_)
        if (l.partId == partId) {
            session_.prompt->show(QStringLiteral("Съобение"),
                                  QStringLiteral("Тази част вече е въведена в описа на доставката!"),
                                  PromptIcon::Warning);
            dxDBGrid1->setFocus();
            return;
        }
    // The new line comes prefilled for this part and supplier, with its supplier discount; the
    // dialog gets the other lines so serial numbers are not repeated, and the owner's discount
    // table callback.
    const NewLine fresh =
        newDeliveryLine(*session_.db, partId, supplierId_, finance::multiCurrency(session_.prefs));
    TsrDostData dialog(session_, fresh.line, fresh.discount, rates_, lines_, this);
    dialog.openDiscounts = openDiscounts;
    if (dialog.exec() == QDialog::Accepted) {
        lines_ << dialog.line();
        showLines();
    }
    // The catalogue closes whether the line was accepted or cancelled.
    showCatalogue(false);
}

// Deletes the current line after a question whose default answer is No.
void TsrDostParts::btnDelClick()
{
    const int row = dxDBGrid2->currentSourceRow();
    if (lines_.isEmpty() || row < 0 || row >= lines_.size())
        return;
    if (!session_.prompt->yesNoProposingNo(
            QStringLiteral("Желаете ли да изтриете избраниия запис от описа на доставката?"),
            QStringLiteral("Изтриване")))
        return;
    lines_.removeAt(row); // its serials go with it
    showLines();
}

// Searches the catalogue on at least four characters after trimming: "ab1" only returns focus,
// "ab12" searches.
void TsrDostParts::btnSprClick()
{
    const QString text = searchStr->text().trimmed();
    if (text.size() <= 3) {
        searchStr->setFocus();
        return;
    }
    // The checked boxes are OR-ed into one column mask, e.g. name and barcode give SearchPart |
    // SearchBarcode.
    const int columns = (chk1->isChecked() ? SearchPart : 0) | (chk2->isChecked() ? SearchPartNo : 0) |
                        (chk3->isChecked() ? SearchCatalogs : 0) | (chk4->isChecked() ? SearchBarcode : 0);
    auto s = catalogue_.searchStatement(text, columns);
    // No statement, e.g. when the text or column choice gives nothing to search, leaves focus in
    // the box.
    if (!s) {
        searchStr->setFocus();
        return;
    }
    // In the stock view with the filter on, the search is wrapped so only articles with amnt above
    // 0 remain.
    if (mode_ == DostMode::StockView && mnNal->isChecked())
        s->sql = QStringLiteral("select * from (") + s->sql + QStringLiteral(") found where amnt > 0");
    // A search result is not a whole list, so fullList_ becomes false.
    loadCatalogue(*s, false);
    showCatalogue(true);
    if (dxDBGrid1->isEmpty())
        searchStr->setFocus();
    else
        dxDBGrid1->setFocus();
}

// Centres the new article panel and disables the catalogue controls while it is open, so the list
// stays as it was.
void TsrDostParts::setEditShown(bool shown)
{
    if (shown) {
        pEdit->move((width() - pEdit->width()) / 2, (height() - pEdit->height()) / 2);
        pEdit->show();
        pEdit->raise();
    } else {
        pEdit->hide();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{btnHide, btnAdd, btnNew, dxDBGrid1, searchStr, btnSpr})
        w->setEnabled(!shown);
}

// Opens an empty new article form, with the scanned barcode when there is one; without the
// catalogue right nothing happens.
void TsrDostParts::startNewArticle(const QString &barcode)
{
    if (!session_.hasRight(Right::PartsCatalogue))
        return;
    if (!pNom->isVisible())
        tbNomClick();
    fillNewArticleLists();
    LookType->setCurrentIndex(-1);
    lookMarka->setCurrentIndex(-1);
    for (QLineEdit *e : {dbPart, ePartNo})
        e->clear();
    dbBarcode->setText(barcode);
    moreInfo->clear();
    setEditShown(true);
    dbPart->setFocus();
}

// Refills the type and brand lists and name maps from the database, keeping the chosen type and
// brand by id; an id no longer present leaves nothing selected.
void TsrDostParts::fillNewArticleLists()
{
    const auto type = chosenId(LookType);
    const auto brand = chosenId(lookMarka);
    LookType->clear();
    lookMarka->clear();
    typeNames_.clear();
    brandNames_.clear();
    for (const NamedItem &t : catalogue_.types()) {
        LookType->addItem(t.second, t.first);
        typeNames_.insert(t.first, t.second);
    }
    for (const NamedItem &b : catalogue_.brands()) {
        lookMarka->addItem(b.second, b.first);
        brandNames_.insert(b.first, b.second);
    }
    LookType->setCurrentIndex(type ? LookType->findData(*type) : -1);
    lookMarka->setCurrentIndex(brand ? lookMarka->findData(*brand) : -1);
}

void TsrDostParts::btnNewClick()
{
    startNewArticle(QString());
}

// Collects the form into a PartEntry and lets the catalogue save it; the name is passed untrimmed
// and written back from the entry afterwards.
void TsrDostParts::btnRecNewPartClick()
{
    PartEntry e;
    e.part = dbPart->text();
    e.typeId = chosenId(LookType);
    e.idMarka = chosenId(lookMarka);
    e.partNo = ePartNo->text().trimmed();
    e.barcode = dbBarcode->text().trimmed();
    e.catalogs = moreInfo->toPlainText();
    SaveOutcome r;
    try {
        r = catalogue_.save(session_, e);
    } catch (const data::DbError &error) {
        session_.prompt->error(error.message());
        return;
    }
    dbPart->setText(e.part);
    // A refused entry puts focus on the field the outcome names, the name field by default; the
    // catalogue has already told the clerk why.
    if (!r.saved) {
        QWidget *focus = dbPart;
        if (r.focus == PartField::Type)
            focus = LookType;
        else if (r.focus == PartField::Marka)
            focus = lookMarka;
        else if (r.focus == PartField::Barcode)
            focus = dbBarcode;
        focus->setFocus();
        return;
    }
    // On success the whole list is read again and the new article, given its id by the save,
    // becomes current.
    setEditShown(false);
    loadCatalogue(PartsCatalogue::fullList(), true);
    if (const int row = rowOfPart(e.id); row >= 0)
        dxDBGrid1->setCurrentSourceRow(row);
    dxDBGrid1->setFocus();
}

void TsrDostParts::btnCancelClick()
{
    setEditShown(false);
}

// Linear search of the grid's source rows by raw id; -1 when absent or when no model is set.
int TsrDostParts::rowOfPart(qint64 id) const
{
    const GridModel *m = dxDBGrid1->gridModel();
    const int key = m->columnIndex(QStringLiteral("id"));
    for (int r = 0; m->sourceModel() && r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, key).toLongLong() == id)
            return r;
    return -1;
}

// Exact match on the raw barcode text; -1 when the list has no barcode column or no such row.
int TsrDostParts::rowOfBarcode(const QString &code) const
{
    const GridModel *m = dxDBGrid1->gridModel();
    const int key = m->columnIndex(QStringLiteral("barcode"));
    for (int r = 0; key >= 0 && m->sourceModel() && r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, key).toString() == code)
            return r;
    return -1;
}

// In Delivery a scan fills the barcode of an open new article form, else adds the article found in
// the shown list, else the one found in the database, else offers a new article with that code.
void TsrDostParts::barcodeScanned(const QString &code)
{
    if (mode_ == DostMode::Delivery) {
        if (pEdit->isVisible()) {
            dbBarcode->setText(code);
            return;
        }
        if (const int row = rowOfBarcode(code); row >= 0) {
            dxDBGrid1->setCurrentSourceRow(row);
            addArticle(currentPart());
            return;
        }
        const auto id = catalogue_.findByBarcode(code);
        if (!id) {
            if (session_.prompt->yesNo(QStringLiteral(
                    "Този баркод не е намерен, желаете ли\nда създадете нов артикул с този код?")))
                startNewArticle(code);
            return;
        }
        // The found article is shown alone before it is added.
        loadCatalogue(PartsCatalogue::oneArticle(*id), false);
        addArticle(*id);
        return;
    }
    // In the stock view a code in the shown list just selects its row.
    if (const int row = rowOfBarcode(code); row >= 0) {
        dxDBGrid1->setCurrentSourceRow(row);
        return;
    }
    // When a whole list is shown, a code not in it is reported without asking the database;
    // otherwise the article must exist and have stock above 0 to be shown alone.
    const auto id = fullList_ ? std::nullopt : catalogue_.findByBarcode(code);
    if (!id ||
        session_.db->scalar(QStringLiteral("select amnt from parts where id = ?"), {*id}).toInt() <= 0) {
        session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Този баркод не е намерен!"),
                              PromptIcon::Warning);
        return;
    }
    loadCatalogue(PartsCatalogue::oneArticle(*id), false);
}

// Posts the delivery: the clerk confirms, answers whether it is paid now and, if needed, gives the
// day's rates, all before closeDelivery writes anything.
void TsrDostParts::btnRecClick()
{
    if (lines_.isEmpty() || !session_.prompt->yesNo(QStringLiteral("Желаете ли да приключите доставката?"),
                                                    QStringLiteral("Приключване")))
        return;
    // Every question before anything is written.
    const bool paidNow = session_.prompt->yesNo(paidNowQuestion(), QStringLiteral("Запис на сумите"));
    // Rates are asked only when the lines need them and the kept rates lack a positive USD or EUR
    // value; cancelling the rates question posts nothing and keeps the lines.
    if (deliveryNeedsRates(*session_.db, lines_) && !(rates_.usd > 0 && rates_.eur > 0)) {
        const finance::RatesAnswer r = finance::ratesOfDay(session_, day_);
        if (r.cancelled())
            return;
        rates_ = r.rates;
    }
    // No cancel button (empty text), and the progress only appears if posting takes over 300 ms.
    QProgressDialog progress(QStringLiteral("Запис на доставка"), QString(), 0, int(lines_.size()), this);
    progress.setWindowTitle(QStringLiteral("Запис на доставка"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    DeliveryClose close{supplierId_, day_, paidNow, session_.clerkId, QDateTime::currentDateTime()};
    CloseResult r;
    try {
        // closeDelivery reports each finished line count to the progress bar.
        r = closeDelivery(session_, close, lines_, rates_, [&](int done) { progress.setValue(done); });
    } catch (const data::DbError &e) {
        progress.close();
        session_.prompt->error(e.message());
        return;
    }
    progress.close();
    if (!r.ok()) {
        session_.prompt->error(r.message);
        return;
    }
    // Posted lines are dropped and the dialog is accepted.
    lines_.clear();
    showLines();
    accept();
}

// Does nothing unless the history window is open; otherwise shows the current article's deliveries
// by date, then id, and names it in the title.
void TsrDostParts::refreshHistory()
{
    if (!history_ || !historyGrid_)
        return;
    historyGrid_->setQuery(*session_.db,
                           QStringLiteral("select Data, Price, amnt, idVal from sprDost where partID = ? "
                                          "order by Data, id"),
                           {currentPart()});
    historyGrid_->setColumnCaption(QStringLiteral("Data"), QStringLiteral("Дата"));
    historyGrid_->setColumnCaption(QStringLiteral("Price"), QStringLiteral("Цена"));
    historyGrid_->setColumnCaption(QStringLiteral("amnt"), QStringLiteral("Брой"));
    historyGrid_->setColumnCaption(QStringLiteral("idVal"), QStringLiteral("Валута"));
    historyGrid_->setColumnFormatter(QStringLiteral("Price"), money2);
    historyGrid_->setColumnFormatter(
        QStringLiteral("idVal"), [](const QVariant &v) { return currencyLabel(v.isNull() ? 1 : v.toInt()); });
    history_->setWindowTitle(QStringLiteral("История на доставките: ") +
                             dxDBGrid1->currentValue(QStringLiteral("Part")).toString());
}

// Opens a single tool window over the others with the delivery history of the current article,
// deleted when closed.
void TsrDostParts::N8Click()
{
    if (history_)
        return;
    auto *w = new QDialog(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    w->setObjectName(QStringLiteral("frmHistory"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    historyGrid_ = new DataGrid(w);
    historyGrid_->setObjectName(QStringLiteral("historyGrid"));
    auto *l = new QVBoxLayout(w);
    l->addWidget(historyGrid_);
    w->resize(380, 260);
    // Placed at the main window's right edge, 40 pixels below its top: topRight minus (width,
    // -40).
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        w->move(main->frameGeometry().topRight() - QPoint(w->width(), -40));
    history_ = w;
    N8->setEnabled(false);
    // Once the window is gone the grid pointer is cleared and the button works again.
    connect(w, &QObject::destroyed, this, [this] {
        historyGrid_ = nullptr;
        N8->setEnabled(true);
    });
    refreshHistory();
    w->show();
}

// Editing means the panel is up and its save button enabled, which only showPrices(true) does.
bool TsrDostParts::priceEditing() const
{
    return pPrices->isVisible() && btnRecChanges->isEnabled();
}

// Fills the price panel from the current catalogue row and switches it between viewing and
// editing.
void TsrDostParts::showPrices(bool editing)
{
    const QVariant cur = dxDBGrid1->currentValue(QStringLiteral("opVal"));
    dbEdit1->setText(money2(dxDBGrid1->currentValue(QStringLiteral("outPrice"))));
    dbEdit2->setText(money2(dxDBGrid1->currentValue(QStringLiteral("salePrice"))));
    DBEdit3->setText(dxDBGrid1->currentValue(QStringLiteral("amnt")).toString());
    // The shown currency comes from postedCurrency for the row's currency and today's own
    // currency.
    LookVal->setCurrentIndex(LookVal->findData(
        postedCurrency(cur.toInt(), finance::ownCurrency(*session_.db, QDate::currentDate()))));
    for (QWidget *w :
         std::initializer_list<QWidget *>{dbEdit1, dbEdit2, DBEdit3, btnRecChanges, btnCancelChanges})
        w->setEnabled(editing);
    // The currency can be changed only with several currencies in use.
    LookVal->setEnabled(editing && finance::multiCurrency(session_.prefs));
    btnEditPrices->setEnabled(!editing && currentPart() > 0);
    // The grid is disabled while editing so the edited article cannot change.
    dxDBGrid1->setEnabled(!editing);
}

// Editing needs a current article and the price right; the first price is selected for typing
// over.
void TsrDostParts::btnEditPricesClick()
{
    if (currentPart() == 0 || !session_.hasRight(Right::ChangePrices))
        return;
    showPrices(true);
    dbEdit1->selectAll();
    dbEdit1->setFocus();
}

// Saves the edited prices, currency and stock count of the current article, again checking the
// article and the right.
void TsrDostParts::btnRecChangesClick()
{
    const qint64 id = currentPart();
    if (id == 0 || !session_.hasRight(Right::ChangePrices))
        return;
    // A blank price is 0, which the check refuses; anything else that is not an amount of cents is named.
    Money prices[2];
    for (int i = 0; i < 2; ++i) {
        MoneyEdit *e = i == 0 ? dbEdit1 : dbEdit2;
        if (e->input().fault == MoneyInput::Fault::Empty)
            continue;
        // takeMoney names a bad amount to the clerk and gives nothing, and then nothing is saved
        // and editing goes on.
        const std::optional<Money> typed = e->takeMoney(*session_.prompt);
        if (!typed)
            return;
        prices[i] = *typed;
    }
    // The count is the typed number cut to int; a refused save leaves editing open on the first
    // price.
    if (!saveStockPrices(session_, id, prices[0].amount(), prices[1].amount(), LookVal->currentData().toInt(),
                         int(numberOf(DBEdit3)))) {
        session_.prompt->error(QStringLiteral("Грешно въведени данни!"));
        dbEdit1->setFocus();
        return;
    }
    // Reading the list again shows the saved values and keeps the article current.
    reloadCatalogue();
    showPrices(false);
}

// The same list read again (a search stays a search), on the same article, or
// on the row where it was when it left the list.
void TsrDostParts::reloadCatalogue()
{
    // Position is taken before the reload, which resets the current row to 0.
    const qint64 id = currentPart();
    const int row = dxDBGrid1->currentSourceRow();
    // A copy is passed so the argument is not the shown_ member that loadCatalogue assigns.
    loadCatalogue(Statement(shown_), fullList_);
    // Falls back to the old row when the article left the list, clamped to the end: from row 7
    // with 5 rows left, row 4.
    if (const int again = rowOfPart(id); again >= 0)
        dxDBGrid1->setCurrentSourceRow(again);
    else if (row >= 0 && !dxDBGrid1->isEmpty())
        dxDBGrid1->setCurrentSourceRow(std::min(row, dxDBGrid1->rowCount() - 1));
    dxDBGrid1->setFocus();
}

// Decides whether the window may close: never while a new article or price edit is open, and with
// lines only after a question whose default is No.
bool TsrDostParts::mayClose()
{
    if (priceEditing() || pEdit->isVisible())
        return false;
    if (!lines_.isEmpty() && !session_.prompt->yesNoProposingNo(
                                 QStringLiteral("Желаете ли да излезете без запис на данните за доставка?"),
                                 QStringLiteral("Внимание")))
        return false;
    // The lines and their serials are dropped.
    lines_.clear();
    // The history window goes too.
    if (history_)
        history_->close();
    return true;
}

// Any way of closing the window asks mayClose first.
void TsrDostParts::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape closes only the topmost open layer per press; the window itself closes only through
// mayClose.
void TsrDostParts::reject()
{
    // Escape leaves the panels first, then the window (with its question).
    if (pEdit->isVisible()) {
        btnCancelClick();
        return;
    }
    if (priceEditing()) {
        showPrices(false);
        return;
    }
    if (mode_ == DostMode::Delivery && pNom->isVisible()) {
        btnHideClick();
        return;
    }
    if (mayClose())
        QDialog::reject();
}

} // namespace morlenta::stock
