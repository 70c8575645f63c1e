/*
 * Builds one client's sale package in a dialog. The dialog has the package lines on top, a hidden
 * catalogue of in-stock parts with a search panel below, and a floating sale panel that sits over
 * both. A catalogue row, Enter or a scanned barcode goes through btnAddClick, which rereads the
 * article, works out its price and currencies into article_, day_ and shownCurrency_, and shows
 * the panel. CorelButton1Click checks the typed values and reserves the line through reserveLine,
 * then reloads both lists. btnRecClick closes the package through TendPackSale and closePackage,
 * and done() releases whatever is still reserved. While the sale panel is shown, setSaleShown
 * disables everything under it, and each handler also returns early when saleShown() is true.
 */
#include "sales/tsr_pack_sale.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "invoicing/firms.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "sales/discounts.h"
#include "sales/goods_receipt.h"
#include "sales/package_sale.h"
#include "sales/tsm_peoples.h"
#include "shell/own_firm.h"
#include "stock/part_search_panel.h"
#include "stock/parts_catalogue.h"
#include "stock/serial_stock.h"
#include "stock/tsr_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace morlenta::sales {

namespace {

// Returns a QAction owned by parent, with an object name and optional checkability. Callers add
// the shortcut and place the action.
QAction *action(QObject *parent, const char *name, const QString &text, bool checkable = false)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

// Every price in the grid, the totals and the panel goes through moneyText, so they are all
// formatted the same way.
QString priceText(double price)
{
    return moneyText(price);
}

// Always two decimals, e.g. 7.5 gives "7.50".
QString percentText(double percent)
{
    return QString::number(percent, 'f', 2);
}

// A whole number of pieces as typed; nothing for anything else.
std::optional<int> parsePieces(const QString &text)
{
    const QString s = text.trimmed();
    // Nine digits at most, so the largest value is 999999999 and toInt cannot overflow an int.
    // Text that is empty after trimming gives nothing.
    if (s.isEmpty() || s.size() > 9)
        return std::nullopt;
    // isDigit also accepts non-ASCII digits, and the 0x7f check refuses them, so toInt sees only
    // ASCII. "0" passes here; the callers check that the amount is positive.
    for (const QChar c : s)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    return s.toInt();
}

} // namespace

// ---------------------------------------------------------------------------
// TsrPackSale

TsrPackSale::TsrPackSale(Session &session, BarcodeScanner *scanner, qint64 idClient,
                         const QString &clientName, double reduction, QWidget *parent)
    : QDialog(parent), session_(session), scanner_(scanner), idClient_(idClient), clientName_(clientName),
      reduction_(std::isfinite(reduction) ? reduction : 0)
{
    setObjectName(QStringLiteral("TsrPackSale"));
    setWindowTitle(QStringLiteral("Продажба към клиент"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    lbClient = new QLabel(this);
    lbClient->setObjectName(QStringLiteral("lbClient"));
    // The name is escaped because the label renders the <b> markup as rich text.
    lbClient->setText(QStringLiteral("<b>Клиент: %1</b>").arg(clientName_.toHtmlEscaped()));
    // Shows the client's reduction, read-only and unfocusable. The per-article discount that can
    // be edited is eProc1 in the sale panel.
    eProc = new QLineEdit(percentText(reduction_), this);
    eProc->setObjectName(QStringLiteral("eProc"));
    eProc->setReadOnly(true);
    eProc->setFocusPolicy(Qt::NoFocus);
    eProc->setMaximumWidth(80);
    auto *head = new QHBoxLayout;
    head->addWidget(lbClient, 1);
    head->addWidget(new QLabel(QStringLiteral("Отстъпка на клиента, %:"), this));
    head->addWidget(eProc);

    // Must run before buildCatalogue, which connects mnInfo and N1..N5 created here. The toolbar
    // is also used as the layout's menu bar below.
    buildMenu();

    gLines = new QGroupBox(QStringLiteral("Опис на продажбата"), this);
    gLines->setObjectName(QStringLiteral("gLines"));
    gridLines = new DataGrid(gLines);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->setPrompt(session_.prompt);
    gridLines->setKeyColumn(QStringLiteral("id"));
    gridLines->setPrintFooter(session_.printFooter);
    lblTotal = new QLabel(gLines);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    auto *linesLayout = new QVBoxLayout(gLines);
    linesLayout->addWidget(gridLines, 1);
    linesLayout->addWidget(lblTotal, 0, Qt::AlignRight);

    pButtons = new QFrame(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    btnDel = namedButton(pButtons, "btnDel", QStringLiteral("Изтриване на ред"));
    btnRec = namedButton(pButtons, "btnRec", QStringLiteral("Приключване на продажбата"));
    btnClose = namedButton(pButtons, "btnClose", QStringLiteral("Изход"));
    // With autoDefault off, Enter does not click these buttons; keyPressEvent and eventFilter
    // decide what Enter does.
    for (QPushButton *b : {btnDel, btnRec, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnDel);
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnClose);

    buildCatalogue();
    buildSalePanel();

    // pSale is left out of this layout: it is a child that floats over the window and is placed by
    // centreSalePanel.
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(toolbar);
    layout->addLayout(head);
    layout->addWidget(gLines, 2);
    layout->addWidget(pButtons);
    layout->addWidget(pNom, 3);

    connect(btnDel, &QPushButton::clicked, this, &TsrPackSale::btnDelClick);
    connect(btnRec, &QPushButton::clicked, this, &TsrPackSale::btnRecClick);
    connect(btnClose, &QPushButton::clicked, this, &TsrPackSale::btnCloseClick);
    // Lets eventFilter see Enter on the parts view before the view handles it, so Enter on a row
    // adds that row.
    gridParts->installViewEventFilter(this);

    // The whole screen: both lists are long. Maximised, so that the frame fits too.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        resize(s->availableGeometry().size() * 0.9);
    // Maximised first; the 90% size only matters once the clerk restores the window.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Paired with unregisterWindow in the destructor.
    if (scanner_)
        scanner_->registerWindow(this, this);
}

TsrPackSale::~TsrPackSale()
{
    if (scanner_)
        scanner_->unregisterWindow(this);
}

void TsrPackSale::buildMenu()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // F2 opens the catalogue through tbNomClick.
    tbNom = action(this, "tbNom", QStringLiteral("Номенклатура (F2)"));
    tbNom->setShortcut(QKeySequence(Qt::Key_F2));
    // Checkable; its toggled signal drives showSearch, which blocks this signal whenever it syncs
    // the check itself.
    mnSearch = action(this, "mnSearch", QStringLiteral("Търсене (Ctrl+F)"), true);
    mnSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnPrint = action(this, "mnPrint", QStringLiteral("Стокова разписка (Ctrl+P)"));
    mnPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnInfo = action(this, "mnInfo", QStringLiteral("Допълнителна информация"), true);
    // These four are added to the window, not the toolbar. buildCatalogue connects them to the
    // parts grid's expand and collapse.
    N1 = action(this, "N1", QStringLiteral("Разгъване на групата"));
    N2 = action(this, "N2", QStringLiteral("Свиване на групата"));
    N4 = action(this, "N4", QStringLiteral("Разгъване на всички"));
    N5 = action(this, "N5", QStringLiteral("Свиване на всички"));
    toolbar->addAction(tbNom);
    toolbar->addAction(mnSearch);
    toolbar->addSeparator();
    toolbar->addAction(mnPrint);
    toolbar->addSeparator();
    toolbar->addAction(mnInfo);
    auto *help = action(this, "Action1", QStringLiteral("Помощ"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // Added to the window so that F1 works wherever the focus is inside it.
    addAction(help);
    for (QAction *a : {N1, N2, N4, N5})
        addAction(a);
    connect(help, &QAction::triggered, this,
            [this] { showHelpTopic(QStringLiteral("Продажба_към_клиент"), this); });
    connect(tbNom, &QAction::triggered, this, &TsrPackSale::tbNomClick);
    connect(mnSearch, &QAction::toggled, this, &TsrPackSale::showSearch);
    connect(mnPrint, &QAction::triggered, this, &TsrPackSale::mnPrintClick);
}

void TsrPackSale::buildCatalogue()
{
    pNom = new QFrame(this);
    pNom->setObjectName(QStringLiteral("pNom"));
    pNom->setFrameShape(QFrame::StyledPanel);
    // The search controls come from a shared builder; their pointers are copied into members so
    // the rest of this class uses them directly.
    const stock::PartSearchControls c = stock::buildPartSearchPanel(pNom);
    pSearch = c.panel;
    searchStr = c.searchStr;
    chk1 = c.chk1;
    chk2 = c.chk2;
    chk3 = c.chk3;
    chk4 = c.chk4;
    btnSpr = c.btnSpr;
    BitBtn1 = c.BitBtn1;
    gridParts = new DataGrid(pNom);
    gridParts->setObjectName(QStringLiteral("gridParts"));
    gridParts->setPrompt(session_.prompt);
    gridParts->setKeyColumn(QStringLiteral("id"));
    gridParts->setPreviewColumn(QStringLiteral("catalogs"));
    gridParts->setPrintTitle(QStringLiteral("Наличност за продажба"));
    gridParts->setPrintFooter(session_.printFooter);
    btnAdd = namedButton(pNom, "btnAdd", QStringLiteral("Добавяне в описа (Enter)"));
    btnHide = namedButton(pNom, "btnHide", QStringLiteral("Скриване на номенклатурата"));
    btnAdd->setAutoDefault(false);
    btnHide->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("<b>Налични резервни части</b>"), pNom));
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnHide);
    auto *layout = new QVBoxLayout(pNom);
    layout->addLayout(buttons);
    layout->addWidget(pSearch);
    layout->addWidget(gridParts, 1);
    // The catalogue starts hidden; showEvent or tbNomClick opens it.
    pNom->hide();

    connect(btnSpr, &QPushButton::clicked, this, &TsrPackSale::btnSprClick);
    // Enter in the search field runs the search.
    onEnterOnly(searchStr, [this] { btnSprClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TsrPackSale::BitBtn1Click);
    connect(btnAdd, &QPushButton::clicked, this, &TsrPackSale::btnAddClick);
    connect(btnHide, &QPushButton::clicked, this, &TsrPackSale::btnHideClick);
    // Activating a row, e.g. by double click, adds it the same way Enter does.
    connect(gridParts, &DataGrid::rowActivated, this, [this] { btnAddClick(); });
    connect(mnInfo, &QAction::toggled, gridParts, &DataGrid::setPreviewVisible);
    connect(N1, &QAction::triggered, gridParts, &DataGrid::expandOne);
    connect(N2, &QAction::triggered, gridParts, &DataGrid::collapseOne);
    connect(N4, &QAction::triggered, gridParts, &DataGrid::fullExpand);
    connect(N5, &QAction::triggered, gridParts, &DataGrid::fullCollapse);
}

void TsrPackSale::buildSalePanel()
{
    pSale = new QFrame(this);
    pSale->setObjectName(QStringLiteral("pSale"));
    pSale->setFrameShape(QFrame::Panel);
    pSale->setFrameShadow(QFrame::Raised);
    pSale->setAutoFillBackground(true);
    lblPart = new QLabel(pSale);
    lblPart->setObjectName(QStringLiteral("lblPart"));
    lblPart->setWordWrap(true);
    lblRates = new QLabel(pSale);
    lblRates->setObjectName(QStringLiteral("lblRates"));
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(pSale);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Amount is plain text; parsePieces decides what counts as a number of pieces.
    eAmnt = edit("eAmnt");
    // The panel's check names a negative or zero price.
    ePrice = new MoneyEdit(pSale, "ePrice", QStringLiteral("Единична цена"));
    eProc1 = edit("eProc1");
    tmpPrice = edit("tmpPrice");
    tmpPrice->setReadOnly(true);
    tmpPrice->setFocusPolicy(Qt::NoFocus);
    eVal = new QComboBox(pSale);
    eVal->setObjectName(QStringLiteral("eVal"));
    // Only a starting fill: btnAddClick refills this list for each article from saleCurrencies.
    for (int c : {CurLeva, CurUsd, CurEur})
        eVal->addItem(currencyLabel(c), c);
    listSN = new QComboBox(pSale);
    listSN->setObjectName(QStringLiteral("listSN"));
    CorelButton1 = namedButton(pSale, "CorelButton1", QStringLiteral("Добавяне"));
    btnCancel = namedButton(pSale, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество:"), eAmnt);
    form->addRow(QStringLiteral("Отстъпка за артикула, %:"), eProc1);
    form->addRow(ePrice->fieldName() + QLatin1Char(':'), ePrice);
    form->addRow(QStringLiteral("Валута:"), eVal);
    form->addRow(QStringLiteral("Сериен номер:"), listSN);
    form->addRow(QStringLiteral("Сума:"), tmpPrice);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CorelButton1);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(pSale);
    layout->addWidget(new QLabel(QStringLiteral("<b>Добавяне в описа на продажбата</b>"), pSale));
    layout->addWidget(lblPart);
    layout->addLayout(form);
    layout->addWidget(lblRates);
    layout->addLayout(buttons);
    pSale->hide();
    // Tab goes down the panel as it reads, the discount included.
    QWidget *order[] = {eAmnt, eProc1, ePrice, eVal, listSN, CorelButton1, btnCancel};
    // Links each widget to the next, so seven widgets give six setTabOrder calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Amount and price changes recompute the line total shown in tmpPrice.
    connect(eAmnt, &QLineEdit::textChanged, this, &TsrPackSale::updateTotal);
    connect(ePrice, &QLineEdit::textChanged, this, &TsrPackSale::updateTotal);
    // textEdited, not textChanged: btnAddClick's own setText on eProc1 must not rewrite the price,
    // only the clerk's typing should.
    connect(eProc1, &QLineEdit::textEdited, this, &TsrPackSale::discountChanged);
    // btnAddClick blocks this signal while it refills the list, so refilling never converts the
    // price.
    connect(eVal, &QComboBox::currentIndexChanged, this, &TsrPackSale::currencyChanged);
    connect(CorelButton1, &QPushButton::clicked, this, &TsrPackSale::CorelButton1Click);
    connect(btnCancel, &QPushButton::clicked, this, &TsrPackSale::btnCancelClick);
}

void TsrPackSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, such as a restore from minimised, keep the current state. Only a
    // show from the program resets panels and reloads.
    if (event->spontaneous())
        return;
    setSaleShown(false);
    showSearch(false);
    loadParts(QStringLiteral("select * from parts where amnt > 0"), {}, true);
    loadLines();
    // An empty package starts in the catalogue: there is nothing else to do yet.
    if (gridLines->isEmpty())
        tbNomClick();
    else
        gridLines->view()->setFocus();
    // The clerk's next keys are for this window, also where no window manager gives it the focus.
    activateWindow();
}

void TsrPackSale::loadParts(const QString &sql, const QVariantList &params, bool full)
{
    // fullList_ records whether the grid holds the full in-stock list or a search result, so
    // reloadParts and tbNomClick know what to rerun.
    fullList_ = full;
    gridParts->setQuery(*session_.db, sql, params);
    // The key and internal columns are hidden each time a query is set.
    for (const char *column : {"id", "TypeID", "idMarka", "outPrice"})
        gridParts->setColumnVisible(QLatin1String(column), false);
    stock::showPartColumns(*gridParts, session_);
}

void TsrPackSale::reloadParts()
{
    // The cursor's article id is kept so it can be found again after the reload. If that article
    // is gone, the cursor stays where the reload left it.
    const qint64 current = gridParts->currentValue(QStringLiteral("id")).toLongLong();
    if (fullList_)
        loadParts(QStringLiteral("select * from parts where amnt > 0"), {}, true);
    else
        btnSprClick();
    if (const int row = gridParts->sourceRowWhere(QStringLiteral("id"), current); row >= 0)
        gridParts->setCurrentSourceRow(row);
}

void TsrPackSale::loadLines()
{
    // 0 stands for no current line.
    const qint64 current =
        gridLines->currentSourceRow() >= 0 ? gridLines->currentValue(QStringLiteral("id")).toLongLong() : 0;
    gridLines->setQuery(*session_.db, packageLinesSql(), {session_.pcId});
    gridLines->setColumnVisible(QStringLiteral("id"), false);
    const std::pair<const char *, const char *> captions[] = {
        {"Type", "Тип"},       {"Part", "Наименование"},  {"Opis", "Описание"},   {"Marka", "Марка"},
        {"barcode", "Баркод"}, {"notes", "Сериен номер"}, {"amnt", "Количество"}, {"Price", "Ед. цена"},
        {"idVal", "Валута"},   {"suma", "Сума"}};
    for (const auto &[column, caption] : captions)
        gridLines->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    const auto money2 = [](const QVariant &v) { return priceText(v.toDouble()); };
    for (const char *c : {"Price", "suma"})
        gridLines->setColumnFormatter(QLatin1String(c), money2);
    gridLines->setColumnFormatter(
        QStringLiteral("idVal"), [](const QVariant &v) { return currencyLabel(v.isNull() ? 1 : v.toInt()); });
    gridLines->setPrintTitle(QStringLiteral("Опис на продажбата към ") + clientName_);
    double totals[3] = {0, 0, 0};
    int at = -1;
    const std::vector<PackageLine> lines = packageLines(*session_.db, session_.pcId);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Totals are kept per currency, with index 0 to 2 for currencies 1 to 3; any other
        // currency is counted as 1. Example: 2 × 10.00 in currency 1 and 1 × 5.50 in currency 3
        // give totals {20, 0, 5.50}.
        const int c = lines[i].currency >= 1 && lines[i].currency <= 3 ? lines[i].currency : 1;
        totals[c - 1] += lines[i].price * lines[i].amount;
        if (lines[i].id == current)
            at = int(i);
    }
    QStringList parts;
    for (int c = 0; c < 3; ++c)
        if (totals[c] > 0)
            parts << priceText(Money::rounded(totals[c])) + QLatin1Char(' ') + currencyLabel(c + 1);
    lblTotal->setText(parts.isEmpty()
                          ? QString()
                          : QStringLiteral("<b>Общо: %1</b>").arg(parts.join(QStringLiteral("; "))));
    // The cursor goes back to the line with the same id, or to the last line when that id is gone
    // or there was none.
    if (!lines.empty())
        gridLines->setCurrentSourceRow(at >= 0 ? at : int(lines.size()) - 1);
    gridLines->bestFit();
    // Delete, Close-sale and Print all need at least one line.
    const bool any = !lines.empty();
    btnDel->setEnabled(any);
    btnRec->setEnabled(any);
    mnPrint->setEnabled(any);
}

bool TsrPackSale::saleShown() const
{
    return pSale->isVisible();
}

bool TsrPackSale::catalogueShown() const
{
    return pNom->isVisible();
}

void TsrPackSale::setCatalogueShown(bool shown)
{
    pNom->setVisible(shown);
    // While the catalogue is open, the lines and bottom buttons are disabled; btnDelClick and
    // btnRecClick also refuse in that state.
    gLines->setEnabled(!shown);
    pButtons->setEnabled(!shown);
    if (shown) {
        gridParts->view()->setFocus();
        gridParts->bestFit();
    } else {
        // Closing the catalogue also closes the search panel.
        showSearch(false);
        gridLines->view()->setFocus();
    }
}

void TsrPackSale::tbNomClick()
{
    // The catalogue cannot be opened while the sale panel is up.
    if (saleShown())
        return;
    // A search result left in the hidden grid is replaced by the full list. A hidden full list is
    // reloaded to refresh the stock, keeping the cursor. An open catalogue is left as it is.
    if (!fullList_ && !catalogueShown())
        loadParts(QStringLiteral("select * from parts where amnt > 0"), {}, true);
    else if (!catalogueShown())
        reloadParts();
    setCatalogueShown(true);
    // Puts the cursor on the first row so Enter has something to add.
    if (gridParts->currentSourceRow() < 0 && !gridParts->isEmpty())
        gridParts->setCurrentSourceRow(0);
}

void TsrPackSale::btnHideClick()
{
    if (saleShown())
        return;
    setCatalogueShown(false);
}

void TsrPackSale::showSearch(bool show)
{
    // Syncs the check without re-entering through toggled when the call did not come from the
    // action.
    if (mnSearch->isChecked() != show) {
        const QSignalBlocker block(mnSearch);
        mnSearch->setChecked(show);
    }
    if (!show) {
        // Hiding goes through BitBtn1Click, which restores the grid and the Add button.
        BitBtn1Click();
        return;
    }
    if (saleShown())
        return;
    if (!catalogueShown())
        setCatalogueShown(true);
    pSearch->show();
    searchStr->clear();
    // While a search is typed, the grid and Add are off and only btnSpr runs. btnSprClick's guard
    // depends on this btnSpr state.
    gridParts->setEnabled(false);
    btnAdd->setEnabled(false);
    btnSpr->setEnabled(true);
    searchStr->setFocus();
}

void TsrPackSale::BitBtn1Click()
{
    gridParts->setEnabled(true);
    btnAdd->setEnabled(true);
    btnSpr->setEnabled(false);
    pSearch->hide();
    if (catalogueShown())
        gridParts->view()->setFocus();
    // The check is cleared without emitting, so showSearch(false) is not called back from here.
    const QSignalBlocker block(mnSearch);
    mnSearch->setChecked(false);
}

void TsrPackSale::btnSprClick()
{
    // Refused only when the search panel is open but btnSpr is disabled. A hidden panel lets
    // reloadParts rerun the last search.
    if (pSearch->isVisible() && !btnSpr->isEnabled())
        return;
    searchStr->setText(searchStr->text().trimmed());
    const int columns = stock::searchColumns(chk1, chk2, chk3, chk4);
    const stock::PartsCatalogue catalogue(*session_.db, *session_.prompt);
    // When no statement comes back, nothing is reloaded and the focus goes to the first column
    // check.
    const std::optional<stock::Statement> s = catalogue.searchStatement(searchStr->text(), columns, true);
    if (!s) {
        chk1->setFocus();
        return;
    }
    // Only an empty search text counts as the full list.
    loadParts(s->sql, s->params, searchStr->text().isEmpty());
    // When called from reloadParts with the panel hidden, it just reloads and leaves the panels
    // alone.
    if (!pSearch->isVisible())
        return;
    BitBtn1Click();
    // No hits reopen the search panel for another try.
    if (gridParts->isEmpty()) {
        showSearch(true);
        return;
    }
    setCatalogueShown(true);
    gridParts->setCurrentSourceRow(0);
}

void TsrPackSale::setSaleShown(bool shown)
{
    if (shown) {
        centreSalePanel();
        pSale->show();
        pSale->raise();
    } else {
        pSale->hide();
    }
    // While the panel is up, everything under it is disabled. The lines and the bottom buttons
    // also stay disabled while the catalogue is open.
    pNom->setEnabled(!shown);
    toolbar->setEnabled(!shown);
    pButtons->setEnabled(!shown && !catalogueShown());
    gLines->setEnabled(!shown && !catalogueShown());
    tbNom->setEnabled(!shown);
    mnSearch->setEnabled(!shown);
}

void TsrPackSale::centreSalePanel()
{
    // At least 440 wide. Example: a 1200×800 window and a 400×300 hint give a 440×300 panel at
    // (380, 250).
    pSale->resize(qMax(440, pSale->sizeHint().width()), pSale->sizeHint().height());
    pSale->move((width() - pSale->width()) / 2, (height() - pSale->height()) / 2);
}

void TsrPackSale::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps the floating panel centred, since it is outside any layout.
    if (pSale->isVisible())
        centreSalePanel();
}

void TsrPackSale::btnAddClick()
{
    // Nothing is added while the panel or the search is open, or when there is no current row.
    if (saleShown() || pSearch->isVisible() || gridParts->isEmpty() || gridParts->currentSourceRow() < 0)
        return;
    const qint64 id = gridParts->currentValue(QStringLiteral("id")).toLongLong();
    // The article is reread from the database rather than from the grid, so the stock it checks is
    // current.
    article_ = loadSaleArticle(*session_.db, id);
    if (!article_ || article_->amnt <= 0) {
        article_.reset();
        reloadParts(); // sold meanwhile on another computer
        return;
    }
    const QStringList serials = stock::SerialStock(*session_.db).serialsOf(id);
    const bool serial = !serials.isEmpty();
    // A serial part may take several lines, one per serial. A plain part may appear only once in
    // the package.
    if (!serial && hasPlainLine(*session_.db, session_.pcId, id)) {
        session_.prompt->show(Prompt::messageCaption(), alreadyInPackageText(), PromptIcon::Warning);
        article_.reset();
        return;
    }
    // The row being added stays marked while the catalogue is disabled under the panel.
    if (const QModelIndex current = gridParts->view()->currentIndex(); current.isValid())
        gridParts->view()->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    // Without the ChangePrices right, the price and discount stay as computed; CorelButton1Click
    // then skips the discount check.
    const bool changePrices = session_.hasRight(Right::ChangePrices);
    ePrice->setEnabled(changePrices);
    eProc1->setEnabled(changePrices);
    const double discount = articleSaleDiscount(*session_.db, id);
    eProc1->setText(percentText(discount));

    // Today's rates, when the shop works in other currencies too.
    day_ = SaleDay{};
    // day_ is rebuilt on every add, so the rates are those of the moment the panel opens.
    day_.day = QDate::currentDate();
    day_.multiCurrency = finance::multiCurrency(session_.prefs);
    day_.own = finance::ownCurrency(*session_.db, day_.day);
    // A shop with a single currency needs no rates. Otherwise the rates count as known only when
    // the rates dialog was not cancelled and both USD and EUR are positive.
    ratesKnown_ = !day_.multiCurrency;
    if (day_.multiCurrency) {
        const finance::RatesAnswer rates = finance::ratesOfDay(session_, day_.day);
        ratesKnown_ = !rates.cancelled() && rates.rates.usd > 0 && rates.rates.eur > 0;
        if (ratesKnown_)
            day_.rates = rates.rates;
    }
    lblRates->setText(
        day_.multiCurrency && ratesKnown_
            ? saleRatesText(day_)
            : (day_.multiCurrency ? QStringLiteral("Няма въведени валутни курсове за днес.") : QString()));
    lblRates->setVisible(day_.multiCurrency);
    // The price starts in the article's own currency as day_ maps it.
    shownCurrency_ = day_.currency(article_->opVal);
    {
        // Signals are blocked so that clearing and refilling the list never runs currencyChanged.
        const QSignalBlocker block(eVal);
        eVal->clear();
        for (int c : saleCurrencies(day_))
            eVal->addItem(currencyLabel(c), c);
        // If that currency is not in the list, findData gives -1 and the first entry is taken.
        eVal->setCurrentIndex(qMax(0, eVal->findData(shownCurrency_)));
    }
    // Another currency only with the day's rates to convert the price.
    eVal->setEnabled(day_.multiCurrency && ratesKnown_);
    // List price with the client's reduction and the article's discount applied, in the article's
    // currency.
    ePrice->setText(priceText(packagePrice(article_->salePrice, reduction_, discount)));

    lblPart->setText(article_->part + QStringLiteral("\nНаличност: ") + QString::number(article_->amnt) +
                     QStringLiteral("\nЦена по ценова листа: ") + priceText(article_->salePrice) +
                     QLatin1Char(' ') + currencyLabel(day_.currency(article_->opVal)));
    listSN->clear();
    listSN->addItems(serials);
    // A serial part's amount is fixed at 1 and the serial row is shown. A plain part hides the
    // serial row.
    listSN->setEnabled(serial);
    if (auto *form = pSale->findChild<QFormLayout *>())
        form->setRowVisible(listSN, serial);
    eAmnt->setText(QStringLiteral("1"));
    eAmnt->setEnabled(!serial);
    // Called explicitly because textChanged does not fire when the new text equals the old.
    updateTotal();
    setSaleShown(true);
    // Focus goes to the first field the clerk can use, with its text selected so that typing
    // replaces it.
    for (QWidget *w : std::initializer_list<QWidget *>{eAmnt, eProc1, ePrice, eVal, listSN, CorelButton1})
        if (w->isEnabled() && w->isVisible()) {
            w->setFocus();
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->selectAll();
            break;
        }
}

double TsrPackSale::ratedPrice(double price, int from, int to) const
{
    // The same currency, or unknown rates, means only rounding is done.
    if (from == to || !ratesKnown_)
        return Money::rounded(price);
    // Example: with rate(from) 2 and rate(to) 4, 10.00 becomes 10 × 2 / 4 = 5.00.
    return Money::rounded(price * day_.rate(from) / day_.rate(to));
}

void TsrPackSale::currencyChanged()
{
    if (!article_ || !saleShown())
        return;
    const int to = eVal->currentData().toInt();
    // A price that is not one stays as typed, for the panel's check to name.
    if (const std::optional<Money> price = ePrice->money())
        ePrice->setText(priceText(ratedPrice(price->amount(), shownCurrency_, to)));
    // shownCurrency_ follows the list even when the price was not converted, so the next
    // conversion starts from the currency on screen.
    shownCurrency_ = to;
    updateTotal();
}

void TsrPackSale::discountChanged()
{
    if (!article_)
        return;
    const std::optional<double> discount = parsePercent(eProc1->text());
    // Text that parsePercent refuses leaves the price as it was.
    if (!discount)
        return;
    // From the list price, shown in the currency chosen in the panel.
    const double inList = packagePrice(article_->salePrice, reduction_, *discount);
    // The price is worked out from the list price and then converted to the currency on screen, so
    // a discount typed after a currency switch stays in that currency.
    ePrice->setText(priceText(ratedPrice(inList, day_.currency(article_->opVal), shownCurrency_)));
}

void TsrPackSale::updateTotal()
{
    const std::optional<Money> price = ePrice->money();
    const std::optional<int> amount = parsePieces(eAmnt->text());
    // The total stays empty unless both the price and the amount parse; an amount of 0 shows a
    // zero total.
    tmpPrice->setText(price && amount ? priceText(price->times(*amount).amount()) + QLatin1Char(' ') +
                                            currencyLabel(eVal->currentData().toInt())
                                      : QString());
}

void TsrPackSale::CorelButton1Click()
{
    if (!saleShown() || !article_)
        return;
    Prompt &prompt = *session_.prompt;
    // Focus moves only to an enabled field: a serial part's amount and, without the right, the
    // price cannot take it.
    auto refuse = [&](QLineEdit *field, const QString &text) {
        prompt.show(Prompt::messageCaption(), text, PromptIcon::Warning);
        if (field->isEnabled()) {
            field->setFocus();
            field->selectAll();
        }
    };
    const std::optional<int> amount = parsePieces(eAmnt->text());
    if (!amount || *amount <= 0) {
        refuse(eAmnt, QStringLiteral("Въведете положително количество!"));
        return;
    }
    // The amount is capped at the stock read in btnAddClick, and the field is set to that stock.
    if (*amount > article_->amnt) {
        eAmnt->setText(QString::number(article_->amnt));
        refuse(eAmnt, QStringLiteral("Въвели сте по-голямо количество от наличността!"));
        return;
    }
    const MoneyInput typed = ePrice->input();
    // Too many decimals gets MoneyEdit's own message. Every other fault falls through to the
    // generic positive-price message.
    if (typed.fault == MoneyInput::Fault::TooManyDecimals) {
        refuse(ePrice, typed.message);
        return;
    }
    const std::optional<double> price =
        typed.ok() ? std::optional<double>(typed.value.amount()) : std::nullopt;
    // !(*price > 0) also refuses NaN; 1e9 is the upper limit.
    if (!price || !(*price > 0) || *price > 1e9) {
        refuse(ePrice, QStringLiteral("Въведете положителна цена!"));
        return;
    }
    // A disabled discount field holds computed text, so it is checked only when the clerk could
    // edit it.
    if (eProc1->isEnabled() && !parsePercent(eProc1->text())) {
        refuse(eProc1, QStringLiteral("Отстъпката трябва да е число от 0 до 100!"));
        return;
    }
    PackageLine line;
    line.idPart = article_->id;
    line.amount = *amount;
    line.price = Money::rounded(*price);
    line.currency = day_.currency(eVal->currentData().toInt());
    // A serial is stored only for a serial part, whose list is enabled.
    line.serial = listSN->isEnabled() ? listSN->currentText() : QString();
    ReserveResult r;
    try {
        // A database error leaves the panel open with the values as typed.
        r = reserveLine(session_, session_.pcId, idClient_, line, day_);
    } catch (const data::DbError &e) {
        prompt.show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // When the stock is gone or the serial is taken, the panel closes and the catalogue reloads.
    // Price and amount refusals send the focus back to the field.
    if (!r.reserved()) {
        switch (r.refusal) {
        case LineRefusal::AboveStock:
            article_->amnt = r.stock;
            eAmnt->setText(QString::number(r.stock));
            if (r.stock <= 0) {
                prompt.show(Prompt::messageCaption(), notInStockText(), PromptIcon::Warning);
                btnCancelClick();
                reloadParts();
                return;
            }
            refuse(eAmnt, r.message);
            return;
        case LineRefusal::SerialGone: {
            prompt.show(Prompt::messageCaption(), r.message, PromptIcon::Warning);
            btnCancelClick();
            reloadParts();
            return;
        }
        case LineRefusal::Price: refuse(ePrice, r.message); return;
        case LineRefusal::Amount: refuse(eAmnt, r.message); return;
        case LineRefusal::AlreadyInPackage:
        case LineRefusal::None:
            prompt.show(Prompt::messageCaption(), r.message, PromptIcon::Warning);
            btnCancelClick();
            return;
        }
    }
    // On success the panel and catalogue close and both lists reload; the cursor then goes to the
    // last line, overriding the one loadLines chose.
    article_.reset();
    setSaleShown(false);
    reloadParts();
    setCatalogueShown(false);
    loadLines();
    gridLines->setCurrentSourceRow(gridLines->rowCount() - 1);
    gridLines->view()->setFocus();
}

void TsrPackSale::btnCancelClick()
{
    // Nothing is written; the article is dropped and the focus returns to whichever grid is
    // visible.
    article_.reset();
    setSaleShown(false);
    if (catalogueShown())
        gridParts->view()->setFocus();
    else
        gridLines->view()->setFocus();
}

void TsrPackSale::btnDelClick()
{
    if (saleShown() || catalogueShown() || gridLines->isEmpty() || gridLines->currentSourceRow() < 0)
        return;
    const qint64 lineId = gridLines->currentValue(QStringLiteral("id")).toLongLong();
    // The position keeps the cursor in place. Example: deleting row index 4 of 5 leaves index 3,
    // the new last row.
    const int position = gridLines->currentSourceRow();
    try {
        releaseLine(session_, session_.pcId, lineId);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // The catalogue is reloaded because the released stock can be sold again.
    reloadParts();
    loadLines();
    if (!gridLines->isEmpty())
        gridLines->setCurrentSourceRow(std::min(position, gridLines->rowCount() - 1));
    gridLines->view()->setFocus();
}

void TsrPackSale::mnPrintClick()
{
    if (saleShown() || gridLines->isEmpty())
        return;
    // Builds the goods-receipt preview from the package's current lines.
    GoodsReceipt receipt;
    receipt.number = nextReceiptNumber(*session_.db);
    receipt.day = QDate::currentDate();
    const shell::OwnFirm own = shell::loadOwnFirm(*session_.db);
    receipt.issuer = own.name + QStringLiteral("; ") + own.serviceName;
    receipt.recipient = clientName_;
    receipt.lines = receiptLines(*session_.db, session_.pcId);
    receipt.footer = session_.printFooter;
    receipt.prefs = session_.prefs;
    receipt.ownEuro = finance::ownCurrency(*session_.db, receipt.day) == CurEur;
    previewGoodsReceipt(this, receipt, session_.prompt);
}

void TsrPackSale::btnRecClick()
{
    if (saleShown() || catalogueShown() || gridLines->isEmpty())
        return;
    // TendPackSale asks for the client and for the pay-now and print choices; the client chosen
    // there replaces this window's client.
    TendPackSale end(session_, idClient_, this);
    if (end.exec() != QDialog::Accepted)
        return;
    idClient_ = end.chosenId();
    clientName_ = end.chosenName();
    lbClient->setText(QStringLiteral("<b>Клиент: %1</b>").arg(clientName_.toHtmlEscaped()));

    // A fresh SaleDay, separate from day_, which belongs to the last add.
    SaleDay day;
    day.day = QDate::currentDate();
    day.multiCurrency = finance::multiCurrency(session_.prefs);
    day.own = finance::ownCurrency(*session_.db, day.day);
    // The rates once, before anything is written: a declined rates window leaves the package whole.
    if (day.multiCurrency) {
        const finance::RatesAnswer rates = finance::ratesOfDay(session_, day.day);
        // A cancelled rates dialog stops the close only when the package needs rates.
        if (rates.cancelled() && packageNeedsRates(*session_.db, session_.pcId, day))
            return;
        day.rates = rates.rates;
    }
    // Read before closePackage runs; the printout uses this list, not a read made after closing.
    const std::vector<ReceiptLine> printed = receiptLines(*session_.db, session_.pcId);
    std::optional<PackageClose> closed;
    // The window is disabled during the close, and each exit path below enables it again.
    setEnabled(false);
    try {
        closed = closePackage(session_, session_.pcId, idClient_, clientName_, end.chkPayNow->isChecked(),
                              day, session_.clerkId, QDateTime::currentDateTime());
    } catch (const StateChanged &e) {
        setEnabled(true);
        session_.prompt->show(Prompt::messageCaption(), e.message(), PromptIcon::Warning);
        loadLines();
        return;
    } catch (const data::DbError &e) {
        setEnabled(true);
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        loadLines();
        return;
    } catch (const OutOfStock &) {
        setEnabled(true);
        session_.prompt->show(Prompt::messageCaption(), notInStockText(), PromptIcon::Warning);
        loadLines();
        return;
    }
    setEnabled(true);
    // No result and no exception means nothing was closed; the lines reload and the window stays
    // open.
    if (!closed) {
        loadLines();
        return;
    }
    closedReceipt_ = closed->receiptNo;
    // Printed once the receipt is written, so that no paper carries a number that was not.
    if (end.chkPrint->isChecked()) {
        GoodsReceipt receipt;
        receipt.number = closed->receiptNo;
        receipt.day = day.day;
        receipt.unp = receiptSaleNumber(*session_.db, closed->receiptNo);
        const shell::OwnFirm own = shell::loadOwnFirm(*session_.db);
        receipt.issuer = own.name + QStringLiteral("; ") + own.serviceName;
        receipt.recipient = clientName_;
        receipt.lines = printed;
        receipt.footer = session_.printFooter;
        receipt.prefs = session_.prefs;
        receipt.ownEuro = finance::ownCurrency(*session_.db, receipt.day) == CurEur;
        previewGoodsReceipt(this, receipt, session_.prompt);
    }
    // accept() goes through done(), which releases anything still reserved.
    accept();
}

void TsrPackSale::btnCloseClick()
{
    if (saleShown())
        return;
    // Asks only when there are lines to lose; the question proposes No.
    if (!gridLines->isEmpty() &&
        !session_.prompt->yesNoProposingNo(QStringLiteral("Желаете ли да излезете без запис на продажбата?"),
                                           QStringLiteral("Изход без запис")))
        return;
    done(QDialog::Rejected);
}

void TsrPackSale::reject()
{
    // Escape leaves the panel, the search, the catalogue first, then the window.
    if (saleShown()) {
        btnCancelClick();
        return;
    }
    if (pSearch->isVisible()) {
        BitBtn1Click();
        return;
    }
    if (catalogueShown() && !gridLines->isEmpty()) {
        btnHideClick();
        return;
    }
    // With an empty package, Escape from the catalogue ends here and closes without a question.
    btnCloseClick();
}

void TsrPackSale::done(int result)
{
    // The window cannot close while the sale panel is up.
    if (saleShown())
        return;
    // Whatever was not sold goes back to stock with its serials.
    try {
        // A failed release is reported, but the window still closes.
        releasePackage(session_, session_.pcId);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
    }
    QDialog::done(result);
}

void TsrPackSale::keyPressEvent(QKeyEvent *event)
{
    // Enter confirms the panel, or adds the current catalogue row when no search is open.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (saleShown())
            CorelButton1Click();
        else if (catalogueShown() && !pSearch->isVisible())
            btnAddClick();
        // Enter is swallowed in every other state, so QDialog never treats it as accept.
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TsrPackSale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == gridParts->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The parts view would otherwise use Enter itself; here it adds the row and stops the
        // event.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnAddClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TsrPackSale::barcodeScanned(const QString &code)
{
    if (saleShown())
        return;
    // The search panel is closed first because btnAddClick refuses while it is open.
    if (pSearch->isVisible())
        BitBtn1Click();
    // The loaded grid is checked first; an empty code skips this lookup.
    if (const int row = code.isEmpty() ? -1 : gridParts->sourceRowWhere(QStringLiteral("barcode"), code);
        row >= 0) {
        setCatalogueShown(true);
        gridParts->setCurrentSourceRow(row);
        btnAddClick();
        return;
    }
    // Otherwise the database is asked for an in-stock part with this code.
    const std::optional<qint64> id = stock::PartsCatalogue::inStockByBarcode(*session_.db, code);
    if (!id) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Този баркод не е намерен в наличните части!"),
                              PromptIcon::Warning);
        return;
    }
    const stock::Statement one = stock::PartsCatalogue::oneArticle(*id);
    // The grid is reloaded with just that article and fullList_ becomes false, so the next
    // tbNomClick brings the full list back.
    loadParts(one.sql, one.params, false);
    setCatalogueShown(true);
    gridParts->setCurrentSourceRow(0);
    btnAddClick();
}

} // namespace morlenta::sales
