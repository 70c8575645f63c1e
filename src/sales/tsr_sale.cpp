/*
 * A non-modal window for selling one article at a time over the counter. A grid lists the articles
 * in stock, loaded from a parts-catalogue search statement, and a search panel narrows that list.
 * A floating sale panel takes the quantity, price, currency and serial for the chosen row. Selling
 * starts from Enter, row activation or a scanned barcode; it fills the panel from loadSaleArticle
 * and the sale day, then starts a one-second countdown that cancels the panel and closes the
 * window when it runs out. The search and sale panels exclude each other, each disabling the grid
 * and the sell button, and Escape leaves them before the window.
 */
#include "sales/tsr_sale.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "sales/counter_sale.h"
#include "stock/part_search_panel.h"
#include "stock/parts_catalogue.h"
#include "stock/serial_stock.h"
#include "stock/tsr_parts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::sales {

namespace {

// The action is owned by parent, so it is freed with it; checkable ones feed the toggled signals
// used for the search and extra-information switches.
QAction *action(QObject *parent, const char *name, const QString &text, bool checkable = false)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

QString priceText(double price)
{
    return moneyText(price);
}

} // namespace

// Order matters: the grid exists before buildMenu, whose actions connect to grid slots, and both
// panels exist before the layout adds pSearch.
TsrSale::TsrSale(Session &session, BarcodeScanner *scanner, QWidget *parent)
    : QDialog(parent), session_(session), scanner_(scanner)
{
    setObjectName(QStringLiteral("TsrSale"));
    setWindowTitle(QStringLiteral("Продажба"));
    setWindowFlag(Qt::Window);
    setModal(false);

    btnSale = namedButton(this, "btnSale", QStringLiteral("Продажба (Enter)"));
    dxfPictureButton1 = namedButton(this, "dxfPictureButton1", QStringLiteral("Изход"));
    lblCountdown = new QLabel(this);
    lblCountdown->setObjectName(QStringLiteral("lblCountdown"));
    auto *top = new QHBoxLayout;
    top->addWidget(btnSale);
    top->addSpacing(16);
    top->addWidget(lblCountdown);
    top->addStretch();
    top->addWidget(dxfPictureButton1);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPreviewColumn(QStringLiteral("catalogs"));
    grid->setPrintTitle(QStringLiteral("Наличност за продажба"));
    grid->setPrintFooter(session_.printFooter);

    buildSearchPanel();
    buildSalePanel();

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(buildMenu());
    layout->addLayout(top);
    layout->addWidget(pSearch);
    layout->addWidget(grid, 1);

    // Created stopped: btnSaleClick starts it and setSaleShown(false) stops it; each timeout calls
    // tick once a second.
    autoCancel_ = new QTimer(this);
    autoCancel_->setInterval(1000);
    connect(autoCancel_, &QTimer::timeout, this, &TsrSale::tick);

    connect(btnSale, &QPushButton::clicked, this, &TsrSale::btnSaleClick);
    connect(dxfPictureButton1, &QPushButton::clicked, this, &TsrSale::close);
    connect(grid, &DataGrid::rowActivated, this, [this] { btnSaleClick(); });
    // Enter on the list opens the panel once, not the panel and then the recording.
    grid->installViewEventFilter(this);

    // The whole screen from its top left corner: the list is long.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    // While registered, scans reach barcodeScanned; the destructor unregisters, so the scanner
    // must outlive this window.
    if (scanner_)
        scanner_->registerWindow(this, this);
}

TsrSale::~TsrSale()
{
    if (scanner_)
        scanner_->unregisterWindow(this);
}

// Search and extra information are checkable and driven by toggled; Help sits on the window rather
// than a menu, so F1 works wherever focus is.
QMenuBar *TsrSale::buildMenu()
{
    auto *bar = new QMenuBar(this);
    QMenu *file = bar->addMenu(QStringLiteral("&Продажба"));
    mnSearch = action(this, "mnSearch", QStringLiteral("Търсене"), true);
    mnSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    file->addAction(mnSearch);
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("Изход"));
    QMenu *view = bar->addMenu(QStringLiteral("&Изглед"));
    mnInfo = action(this, "mnInfo", QStringLiteral("Допълнителна информация"), true);
    N1 = action(this, "N1", QStringLiteral("Разгъване на групата"));
    N2 = action(this, "N2", QStringLiteral("Свиване на групата"));
    N4 = action(this, "N4", QStringLiteral("Разгъване на всички"));
    N5 = action(this, "N5", QStringLiteral("Свиване на всички"));
    view->addAction(mnInfo);
    view->addSeparator();
    for (QAction *a : {N1, N2, N4, N5})
        view->addAction(a);
    auto *help = action(this, "Action1", QStringLiteral("Помощ"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, [this] { showHelpTopic(QStringLiteral("Продажба"), this); });
    connect(mnSearch, &QAction::toggled, this, &TsrSale::showSearch);
    connect(exit, &QAction::triggered, this, &TsrSale::close);
    connect(mnInfo, &QAction::toggled, grid, &DataGrid::setPreviewVisible);
    connect(N1, &QAction::triggered, grid, &DataGrid::expandOne);
    connect(N2, &QAction::triggered, grid, &DataGrid::collapseOne);
    connect(N4, &QAction::triggered, grid, &DataGrid::fullExpand);
    connect(N5, &QAction::triggered, grid, &DataGrid::fullCollapse);
    return bar;
}

void TsrSale::buildSearchPanel()
{
    const stock::PartSearchControls c = stock::buildPartSearchPanel(this);
    pSearch = c.panel;
    searchStr = c.searchStr;
    chk1 = c.chk1;
    chk2 = c.chk2;
    chk3 = c.chk3;
    chk4 = c.chk4;
    btnSpr = c.btnSpr;
    BitBtn1 = c.BitBtn1;
    connect(btnSpr, &QPushButton::clicked, this, &TsrSale::btnSprClick);
    // Enter in the search text runs the same search as the button.
    onEnterOnly(searchStr, [this] { btnSprClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TsrSale::BitBtn1Click);
}

// The panel is a child of the window but outside its layout, so it floats over the grid where
// centreSalePanel puts it. The currency list filled here is replaced by btnSaleClick from the sale
// day.
void TsrSale::buildSalePanel()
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
    // The counter sale's check names a negative or zero price.
    ePrice = new MoneyEdit(pSale, "ePrice", QStringLiteral("Единична цена"));
    eAmnt = edit("eAmnt");
    tmpPrice = edit("tmpPrice");
    tmpPrice->setReadOnly(true);
    tmpPrice->setFocusPolicy(Qt::NoFocus);
    eVal = new QComboBox(pSale);
    eVal->setObjectName(QStringLiteral("eVal"));
    for (int c : {CurLeva, CurUsd, CurEur})
        eVal->addItem(currencyLabel(c), c);
    listSN = new QComboBox(pSale);
    listSN->setObjectName(QStringLiteral("listSN"));
    btnRec = namedButton(pSale, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(pSale, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество:"), eAmnt);
    form->addRow(ePrice->fieldName() + QLatin1Char(':'), ePrice);
    form->addRow(QStringLiteral("Валута:"), eVal);
    form->addRow(QStringLiteral("Сериен номер:"), listSN);
    form->addRow(QStringLiteral("Сума:"), tmpPrice);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(pSale);
    layout->addWidget(new QLabel(QStringLiteral("<b>Продажба на артикул</b>"), pSale));
    layout->addWidget(lblPart);
    layout->addLayout(form);
    layout->addWidget(lblRates);
    layout->addLayout(buttons);
    pSale->hide();
    // Tab goes down the panel as it reads, the price included.
    QWidget *order[] = {eAmnt, ePrice, eVal, listSN, btnRec, btnCancel};
    // Links each widget to the next: five calls for six widgets, from eAmnt to btnCancel.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Disabled fields are skipped by the focus search in btnSaleClick and by the refocus after a
    // correction in btnRecClick.
    eVal->setEnabled(finance::multiCurrency(session_.prefs));
    ePrice->setEnabled(session_.hasRight(Right::ChangePrices));
    connect(eAmnt, &QLineEdit::textChanged, this, &TsrSale::updateTotal);
    connect(ePrice, &QLineEdit::textChanged, this, &TsrSale::updateTotal);
    connect(eVal, &QComboBox::currentIndexChanged, this, &TsrSale::currencyChanged);
    connect(btnRec, &QPushButton::clicked, this, &TsrSale::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrSale::btnCancelClick);
}

// Spontaneous shows, such as a restore by the window system, keep a sale in progress; only a show
// by the program resets both panels and reloads the whole stock.
void TsrSale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    setSaleShown(false);
    showSearch(false);
    btnSprClick(); // an empty search: the articles in stock
    focusFirstRow();
    grid->bestFit();
    // Opened from the main window's key: the clerk's next keys are for this window.
    activateWindow();
}

void TsrSale::loadList(const QString &sql, const QVariantList &params, bool full)
{
    // Not read in this file; the accessor fullList() exposes it.
    fullList_ = full;
    grid->setQuery(*session_.db, sql, params);
    // Hidden but still read by name, e.g. id in btnSaleClick.
    for (const char *column : {"id", "TypeID", "idMarka", "outPrice"})
        grid->setColumnVisible(QLatin1String(column), false);
    stock::showPartColumns(*grid, session_);
}

void TsrSale::focusFirstRow()
{
    // On an empty list index(0,0) is invalid, and only the focus moves.
    const QModelIndex first = grid->gridModel()->index(0, 0);
    if (first.isValid())
        grid->view()->setCurrentIndex(first);
    grid->view()->setFocus();
}

bool TsrSale::saleShown() const
{
    return pSale->isVisible();
}

void TsrSale::showSearch(bool show)
{
    // The check is set under a blocker so a direct call does not fire toggled and re-enter this
    // method.
    if (mnSearch->isChecked() != show) {
        const QSignalBlocker block(mnSearch);
        mnSearch->setChecked(show);
    }
    if (!show) {
        BitBtn1Click();
        return;
    }
    // Showing is refused while the sale panel is open.
    if (saleShown())
        return;
    pSearch->show();
    searchStr->clear();
    // While searching, only the search panel is usable; btnSprClick reads btnSpr's enabled state
    // together with the panel's visibility.
    grid->setEnabled(false);
    btnSale->setEnabled(false);
    btnSpr->setEnabled(true);
    searchStr->setFocus();
}

void TsrSale::BitBtn1Click()
{
    grid->setEnabled(true);
    btnSale->setEnabled(true);
    btnSpr->setEnabled(false);
    grid->view()->setFocus();
    pSearch->hide();
    // Blocked so unchecking does not call showSearch(false), which would come back here.
    const QSignalBlocker block(mnSearch);
    mnSearch->setChecked(false);
}

// With the panel hidden, as from showEvent, this only loads the list. With the panel open it
// loads, closes the panel, and reopens it with cleared text when nothing matched. When the
// catalogue returns no statement, focus goes to the first column check and the list stays as it
// was.
void TsrSale::btnSprClick()
{
    if (pSearch->isVisible() && !btnSpr->isEnabled())
        return;
    // Trimmed into the field, so "  " counts as empty and loads the whole stock as a full list.
    searchStr->setText(searchStr->text().trimmed());
    const int columns = stock::searchColumns(chk1, chk2, chk3, chk4);
    const stock::PartsCatalogue catalogue(*session_.db, *session_.prompt);
    const std::optional<stock::Statement> s = catalogue.searchStatement(searchStr->text(), columns, true);
    if (!s) {
        chk1->setFocus();
        return;
    }
    loadList(s->sql, s->params, searchStr->text().isEmpty());
    if (!pSearch->isVisible())
        return;
    BitBtn1Click();
    if (grid->isEmpty()) {
        showSearch(true);
        return;
    }
    focusFirstRow();
    grid->bestFit();
}

// Hiding also stops the countdown and clears its label, so every way out of the panel (cancel,
// record, Escape, a fresh show) ends it. Search is disabled so it cannot open over the panel.
void TsrSale::setSaleShown(bool shown)
{
    if (shown) {
        centreSalePanel();
        pSale->show();
        pSale->raise();
    } else {
        pSale->hide();
        autoCancel_->stop();
        secondsLeft_ = 0;
        lblCountdown->clear();
    }
    grid->setEnabled(!shown);
    btnSale->setEnabled(!shown);
    mnSearch->setEnabled(!shown);
}

void TsrSale::centreSalePanel()
{
    // At least 420 px wide, centred; e.g. a 1920×1040 window and a 420×300 panel place it at (750,
    // 370).
    pSale->resize(qMax(420, pSale->sizeHint().width()), pSale->sizeHint().height());
    pSale->move((width() - pSale->width()) / 2, (height() - pSale->height()) / 2);
}

void TsrSale::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (pSale->isVisible())
        centreSalePanel();
}

// The guard also absorbs Enter while either panel is open or the list is empty. No article for the
// row, or no sale day as CounterSale decides, leaves the panel closed.
void TsrSale::btnSaleClick()
{
    if (saleShown() || pSearch->isVisible() || grid->isEmpty())
        return;
    // The row being sold stays marked while the list is disabled under the panel.
    if (const QModelIndex current = grid->view()->currentIndex(); current.isValid())
        grid->view()->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    const qint64 id = grid->currentValue(QStringLiteral("id")).toLongLong();
    article_ = loadSaleArticle(*session_.db, id);
    if (!article_)
        return;
    CounterSale sale(session_);
    if (!sale.saleDay(QDate::currentDate(), &day_))
        return;
    lblPart->setText(article_->part + QStringLiteral("\nНаличност: ") + QString::number(article_->amnt));
    lblRates->setText(day_.multiCurrency ? saleRatesText(day_) : QString());
    lblRates->setVisible(day_.multiCurrency);
    {
        // Silent refill: currencyChanged does not run for each intermediate index, and the price
        // is set explicitly below.
        const QSignalBlocker block(eVal);
        eVal->clear();
        for (int c : saleCurrencies(day_))
            eVal->addItem(currencyLabel(c), c);
        // When the article's currency is not offered, findData gives -1 and qMax picks the first
        // entry.
        eVal->setCurrentIndex(qMax(0, eVal->findData(day_.currency(article_->opVal))));
    }
    ePrice->setText(priceText(article_->salePrice));
    const QStringList serials = stock::SerialStock(*session_.db).serialsOf(id);
    listSN->clear();
    listSN->addItems(serials);
    // An article with serials in stock is sold one serial at a time: the amount stays 1 and cannot
    // be edited, and the serial row is shown.
    const bool serial = !serials.isEmpty();
    listSN->setVisible(serial);
    if (auto *form = pSale->findChild<QFormLayout *>())
        form->setRowVisible(listSN, serial);
    eAmnt->setText(QStringLiteral("1"));
    eAmnt->setEnabled(!serial);
    updateTotal();
    setSaleShown(true);
    // Focus goes to the first field the clerk may change: normally the amount; for a serial
    // article, the price when it is editable; and so on down to Record.
    for (QWidget *w : std::initializer_list<QWidget *>{eAmnt, ePrice, eVal, listSN, btnRec})
        if (w->isEnabled() && w->isVisible()) {
            w->setFocus();
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->selectAll();
            break;
        }
    secondsLeft_ = autoCancelSeconds_;
    // Here tick only draws the label, since the timer is not yet active and the count is not
    // decreased; with 60 seconds it shows 60, and the first timeout shows 59.
    tick();
    secondsLeft_ = autoCancelSeconds_;
    autoCancel_->start();
}

void TsrSale::tick()
{
    // Held at 0 under a modal widget, the next tick after it closes takes the count to -1, which
    // is ≤ 0, and cancels.
    if (autoCancel_->isActive() && --secondsLeft_ <= 0) {
        // Never under an open message or dialog: it may belong to this window,
        // and whoever opened it goes on once it is answered. The window closes
        // at the first tick after it.
        if (QApplication::activeModalWidget()) {
            secondsLeft_ = 0;
            return;
        }
        btnCancelClick();
        // The panel is cancelled first because close() on a dialog goes through reject(), which
        // would otherwise only hide the panel and keep the window open.
        close();
        return;
    }
    lblCountdown->setText(QStringLiteral("Прозорецът ще се затвори след %1 сек.").arg(secondsLeft_));
}

// Replaces the price with the article's list price in the chosen currency, dropping any price
// typed.
void TsrSale::currencyChanged()
{
    if (!article_)
        return;
    ePrice->setText(priceText(listPriceIn(*article_, eVal->currentData().toInt(), day_)));
}

void TsrSale::updateTotal()
{
    bool okAmount = false;
    const std::optional<Money> typed = ePrice->money();
    const bool okPrice = typed.has_value();
    const double price = typed.value_or(Money()).amount();
    // The amount must be a whole number: "1.5" fails, and the sum is left empty. E.g. 12.50 × 3
    // shows 37.50 followed by the currency label.
    const int amount = eAmnt->text().trimmed().toInt(&okAmount);
    // What the consumer is told to pay: in a shop in euro with its leva beside while the dual display lasts.
    const auto currency = static_cast<Currency>(eVal->currentData().toInt());
    // The dual text is used only when both the chosen currency and the own currency on the sale
    // day are euro.
    const bool dual = currency == CurEur && finance::ownCurrency(*session_.db, day_.day) == CurEur;
    tmpPrice->setText(
        !okPrice || !okAmount ? QString()
        : dual
            ? finance::consumerAmountText(Money::rounded(price * amount), currency, session_.prefs, day_.day)
            : priceText(Money::rounded(price * amount)) + QLatin1Char(' ') + currencyLabel(currency));
}

// Price and amount go as typed; CounterSale::record parses and checks them. A database error is
// shown and the panel stays open for another try. Recorded or Gone closes the panel and the
// window, Cancelled changes nothing, and Corrected writes the returned values back.
void TsrSale::btnRecClick()
{
    if (!saleShown() || !article_)
        return;
    CounterSaleEntry entry;
    entry.partId = article_->id;
    entry.price = ePrice->text();
    entry.amount = eAmnt->text();
    entry.currency = eVal->currentData().toInt();
    // The serial list is hidden for articles without serials, which then send an empty serial.
    entry.serial = listSN->isVisible() ? listSN->currentText() : QString();
    CounterSale sale(session_);
    CounterSaleOutcome out;
    try {
        out = sale.record(entry, QDate::currentDate());
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    switch (out.result) {
    case CounterSaleOutcome::Recorded:
    case CounterSaleOutcome::Gone:
        btnCancelClick();
        close();
        return;
    case CounterSaleOutcome::Cancelled: return;
    case CounterSaleOutcome::Corrected: break;
    }
    // A price refused for its third decimal stays as typed, selected under its message.
    if (out.focus != SaleField::Price || ePrice->input().fault != MoneyInput::Fault::TooManyDecimals)
        ePrice->setText(priceText(out.price));
    eAmnt->setText(QString::number(out.amount));
    // Any focus other than Amount selects the price. No field gets focus for None, or when the
    // named field is disabled (a serial article's amount, or a price without the right).
    QLineEdit *field = out.focus == SaleField::Amount ? eAmnt : ePrice;
    if (out.focus != SaleField::None && field->isEnabled()) {
        field->setFocus();
        field->selectAll();
    }
}

void TsrSale::btnCancelClick()
{
    setSaleShown(false);
    article_.reset();
    grid->view()->setFocus();
}

void TsrSale::keyPressEvent(QKeyEvent *event)
{
    // Enter sells the current article from the list, records from the panel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With the search open, Enter does nothing here; the search text's own Enter handler runs
        // the search.
        if (saleShown())
            btnRecClick();
        else if (!pSearch->isVisible())
            btnSaleClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TsrSale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnSaleClick();
            // Consumed so the key does not reach the view or this dialog's keyPressEvent.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TsrSale::reject()
{
    // Escape leaves the panel or the search first, then the window.
    if (saleShown()) {
        btnCancelClick();
        return;
    }
    if (pSearch->isVisible()) {
        BitBtn1Click();
        return;
    }
    QDialog::reject();
}

void TsrSale::barcodeScanned(const QString &code)
{
    // Ignored while the panel is open, so a scan cannot replace the article being sold.
    if (saleShown())
        return;
    if (const int row = code.isEmpty() ? -1 : grid->sourceRowWhere(QStringLiteral("barcode"), code);
        row >= 0) {
        grid->setCurrentSourceRow(row);
        btnSaleClick();
        return;
    }
    // Not in the list: the article may have come in since it was loaded. A code
    // the stock does not hold is told, also when the list is the whole stock.
    const std::optional<qint64> id = stock::PartsCatalogue::inStockByBarcode(*session_.db, code);
    if (!id) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Този баркод не е намерен в наличните части!"),
                              PromptIcon::Warning);
        return;
    }
    // The list becomes just this article, marked as not the full list, and the panel opens on it.
    const stock::Statement one = stock::PartsCatalogue::oneArticle(*id);
    loadList(one.sql, one.params, false);
    focusFirstRow();
    btnSaleClick();
}

} // namespace morlenta::sales
