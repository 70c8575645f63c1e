/*
 * Hands stock parts out to technicians and takes them back. gridSale lists the parts each
 * technician holds, grouped by technician. The floating pNom panel lists stock (grNal), and the
 * floating pSale and panBack panels take the serial or count for a hand-out or a hand-back. Which
 * panel is visible is the window's state: handingOut and takingBack read it, and updateEnabled
 * disables everything behind an open panel, so one operation runs at a time. Every write goes
 * through ClerkHoldings. The Outcome result decides whether the panel closes and both grids
 * reload, or the input is corrected in place. saleArticle_ and backLine_ hold what the open panel
 * works on and return to 0 when it closes.
 */
#include "stock/tfrm_part_to_clerks.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "stock/serial_stock.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::stock {

namespace {

// The panel is raised and fills its background so the grid behind does not show through. It is
// created hidden and outside any layout; placePanels sizes and places it.
QFrame *floatingPanel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Raised);
    f->setLineWidth(2);
    f->setAutoFillBackground(true);
    f->hide();
    return f;
}

// Source rows are scanned for a raw id equal to the given key; if none matches, the current row
// stays as it was.
void selectByKey(DataGrid *grid, qint64 id)
{
    const GridModel *m = grid->gridModel();
    const int key = m->columnIndex(QStringLiteral("id"));
    for (int r = 0; m->sourceModel() && r < m->sourceModel()->rowCount(); ++r)
        if (m->rawValue(r, key).toLongLong() == id) {
            grid->setCurrentSourceRow(r);
            return;
        }
}

// Selects the first row in display order; an empty grid is left untouched.
void selectFirst(DataGrid *grid)
{
    const std::vector<int> order = grid->gridModel()->rowsInOrder();
    if (!order.empty())
        grid->setCurrentSourceRow(order.front());
}

} // namespace

TfrmPartToClerks::TfrmPartToClerks(Session &session, QWidget *parent)
    : QDialog(parent), session_(session), holdings_(session)
{
    setObjectName(QStringLiteral("TfrmPartToClerks"));
    setWindowTitle(QStringLiteral("Резервни части в техниците"));
    resize(1000, 680);
    preview = [](DataGrid &g) { g.printPreview(); };
    // One settings pointer, possibly null, serves both saved grid layouts.
    QSettings *layouts = session_.settings ? &session_.settings->raw() : nullptr;

    toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    tbNom = namedButton(toolbar, "tbNom", QStringLiteral("Номенклатура (F2)"));
    oznSearch = namedLineEdit(toolbar, "oznSearch");
    oznSearch->setPlaceholderText(QStringLiteral("означение + Enter"));
    ctlgSearch = namedLineEdit(toolbar, "ctlgSearch");
    ctlgSearch->setPlaceholderText(QStringLiteral("каталожен номер + Enter"));
    oznSearch->setMinimumWidth(180);
    ctlgSearch->setMinimumWidth(180);
    cmbClerks = namedComboBox(toolbar, "cmbClerks");
    // Each technician's id is kept as the item data; handOutClick reads it from currentData.
    for (const Technician &t : loadTechnicians(*session_.db))
        cmbClerks->addItem(t.name, t.id);
    cmbClerks->setMinimumWidth(200);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(new QLabel(QStringLiteral("Техник:"), toolbar));
    bar->addWidget(cmbClerks);
    bar->addSpacing(12);
    bar->addWidget(tbNom);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Означение:"), toolbar));
    bar->addWidget(oznSearch);
    bar->addWidget(new QLabel(QStringLiteral("Каталожен №:"), toolbar));
    bar->addWidget(ctlgSearch);
    bar->addStretch();

    gbHoldings = new QGroupBox(QStringLiteral("Части при техниците"), this);
    gbHoldings->setObjectName(QStringLiteral("gbHoldings"));
    gridSale = new DataGrid(gbHoldings);
    gridSale->setObjectName(QStringLiteral("gridSale"));
    gridSale->setPrompt(session_.prompt);
    gridSale->setPrintFooter(session_.printFooter);
    gridSale->setExportName(QStringLiteral("Chasti_v_tehnici"));
    gridSale->setKeyColumn(QStringLiteral("id"));
    gridSale->setQuery(*session_.db, holdingsStatement().sql);
    const std::pair<const char *, const char *> holdingCaptions[] = {
        {"Type", "Тип"},      {"Part", "Означение"},     {"PartNo", "Каталожен номер"},
        {"Opis", "Описание"}, {"Marka", "Марка"},        {"barcode", "Баркод"},
        {"amnt", "Брой"},     {"notes", "Сериен номер"}, {"clerk", "Техник"},
    };
    for (const auto &[column, caption] : holdingCaptions)
        gridSale->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *hidden : {"id", "idPart", "idClerk"})
        gridSale->setColumnVisible(QLatin1String(hidden), false);
    gridSale->setGroupColumns({QStringLiteral("clerk")});
    gridSale->setLayoutKey(QStringLiteral("PartToClerks"), layouts);
    auto *holdingsLayout = new QVBoxLayout(gbHoldings);
    holdingsLayout->addWidget(gridSale);

    pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    btnDel = namedButton(pButtons, "btnDel", QStringLiteral("Връщане в склада"));
    mnPrint = namedButton(pButtons, "mnPrint", QStringLiteral("Печат"));
    btnClose = namedButton(pButtons, "btnClose", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnDel);
    buttons->addStretch();
    buttons->addWidget(mnPrint);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(gbHoldings, 1);
    layout->addWidget(pButtons);

    // The catalogue panel floats over the holdings.
    pNom = floatingPanel(this, "pNom");
    pNom->setMinimumSize(585, 340);
    grNal = new DataGrid(pNom);
    grNal->setObjectName(QStringLiteral("grNal"));
    grNal->setPrompt(session_.prompt);
    grNal->setKeyColumn(QStringLiteral("id"));
    grNal->setQuery(*session_.db, stockForHandOutStatement().sql);
    const std::pair<const char *, const char *> stockCaptions[] = {
        {"Type", "Тип"},      {"Part", "Означение"}, {"PartNo", "Каталожен номер"},
        {"Opis", "Описание"}, {"amnt", "Наличност"}, {"barcode", "Баркод"},
        {"Marka", "Марка"},
    };
    for (const auto &[column, caption] : stockCaptions)
        grNal->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    grNal->setColumnVisible(QStringLiteral("id"), false);
    grNal->setGroupColumns({QStringLiteral("Type")});
    grNal->setLayoutKey(QStringLiteral("PartToClerksNal"), layouts);
    btnAdd = namedButton(pNom, "btnAdd", QStringLiteral("Даване на техника..."));
    btnHide = namedButton(pNom, "btnHide", QStringLiteral("Скриване"));
    auto *nomButtons = new QHBoxLayout;
    nomButtons->addWidget(new QLabel(QStringLiteral("<b>Наличност в склада</b>"), pNom));
    nomButtons->addStretch();
    nomButtons->addWidget(btnAdd);
    nomButtons->addWidget(btnHide);
    auto *nomLayout = new QVBoxLayout(pNom);
    nomLayout->addLayout(nomButtons);
    nomLayout->addWidget(grNal, 1);

    // The hand-out panel.
    pSale = floatingPanel(this, "pSale");
    listSN = namedComboBox(pSale, "listSN");
    listSN->setMinimumWidth(220);
    eAmnt = namedLineEdit(pSale, "eAmnt", 9);
    eAmnt->setAlignment(Qt::AlignRight);
    CorelButton1 = namedButton(pSale, "CorelButton1", QStringLiteral("Даване"));
    btnCancel = namedButton(pSale, "btnCancel", QStringLiteral("Отказ"));
    auto *saleForm = new QFormLayout;
    saleForm->addRow(QStringLiteral("Сериен номер:"), listSN);
    saleForm->addRow(QStringLiteral("Брой:"), eAmnt);
    auto *saleButtons = new QHBoxLayout;
    saleButtons->addStretch();
    saleButtons->addWidget(CorelButton1);
    saleButtons->addWidget(btnCancel);
    auto *saleLayout = new QVBoxLayout(pSale);
    saleLayout->addWidget(new QLabel(QStringLiteral("<b>Даване на част на техник</b>"), pSale));
    saleLayout->addLayout(saleForm);
    saleLayout->addLayout(saleButtons);

    // The hand-back panel.
    panBack = floatingPanel(this, "panBack");
    eBack = namedLineEdit(panBack, "eBack", 9);
    eBack->setAlignment(Qt::AlignRight);
    backSave = namedButton(panBack, "backSave", QStringLiteral("Връщане"));
    backCancel = namedButton(panBack, "backCancel", QStringLiteral("Отказ"));
    auto *backForm = new QFormLayout;
    backForm->addRow(QStringLiteral("Брой:"), eBack);
    auto *backButtons = new QHBoxLayout;
    backButtons->addStretch();
    backButtons->addWidget(backSave);
    backButtons->addWidget(backCancel);
    auto *backLayout = new QVBoxLayout(panBack);
    backLayout->addWidget(new QLabel(QStringLiteral("<b>Връщане на части в склада</b>"), panBack));
    backLayout->addLayout(backForm);
    backLayout->addLayout(backButtons);

    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // F2 works only while the toolbar is enabled, that is, while neither the hand-out nor the
    // hand-back panel is open, so the stock panel is never raised over one of them.
    connect(f2, &QShortcut::activated, this, [this] {
        if (toolbar->isEnabled())
            tbNomClick();
    });
    connect(tbNom, &QPushButton::clicked, this, &TfrmPartToClerks::tbNomClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmPartToClerks::btnAddClick);
    // Activating a stock row does the same as the hand-out button.
    connect(grNal, &DataGrid::rowActivated, this, &TfrmPartToClerks::btnAddClick);
    connect(btnHide, &QPushButton::clicked, this, &TfrmPartToClerks::btnHideClick);
    onEnterOnly(oznSearch, [this] { search(false); });
    onEnterOnly(ctlgSearch, [this] { search(true); });
    connect(btnDel, &QPushButton::clicked, this, &TfrmPartToClerks::btnDelClick);
    connect(mnPrint, &QPushButton::clicked, this, [this] {
        if (gridSale->isEmpty())
            return;
        gridSale->fullExpand();
        gridSale->setPrintTitle(QStringLiteral("Резервни части в техниците"));
        gridSale->setPrintFooter(session_.printFooter);
        preview(*gridSale);
    });
    connect(btnClose, &QPushButton::clicked, this, &TfrmPartToClerks::close);
    connect(CorelButton1, &QPushButton::clicked, this, &TfrmPartToClerks::handOutClick);
    onEnterOnly(eAmnt, [this] { handOutClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPartToClerks::hideSale);
    connect(backSave, &QPushButton::clicked, this, &TfrmPartToClerks::backSaveClick);
    onEnterOnly(eBack, [this] { backSaveClick(); });
    connect(backCancel, &QPushButton::clicked, this, &TfrmPartToClerks::hideBack);

    // The window is sized 1000 wide, so on a narrower screen it is maximized instead.
    if (QScreen *s = screen(); s && s->geometry().width() < 1024)
        setWindowState(Qt::WindowMaximized);
}

bool TfrmPartToClerks::handingOut() const
{
    return !pSale->isHidden();
}

bool TfrmPartToClerks::takingBack() const
{
    return !panBack->isHidden();
}

void TfrmPartToClerks::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show sets up panels and selection; later shows keep the state the clerk left.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The first technician is selected, or none (-1) when there are no technicians.
    cmbClerks->setCurrentIndex(cmbClerks->count() > 0 ? 0 : -1);
    pNom->resize(pNom->minimumWidth(), 340);
    // With holdings present the window starts on them. With none it opens the stock panel instead.
    if (!gridSale->isEmpty()) {
        pNom->hide();
        gridSale->fullExpand();
        selectFirst(gridSale);
        focusHoldings();
    } else {
        tbNomClick();
    }
    gridSale->bestFit();
    grNal->bestFit();
}

qint64 TfrmPartToClerks::currentArticle() const
{
    // 0 stands for no chosen article: no current row or a null id.
    const QVariant id = grNal->currentValue(QStringLiteral("id"));
    return id.isNull() ? 0 : id.toLongLong();
}

// Example with the 1000x680 window and pNom at 585x340: the limit is 970x570, and pNom becomes
// 970x340. It is centred at x 15, 8 pixels below the toolbar. The hand-out and hand-back panels
// are fitted to their contents and centred in the window.
void TfrmPartToClerks::placePanels()
{
    // The catalogue panel keeps between its minimum and the window less a margin.
    const QSize most(std::max(pNom->minimumWidth(), width() - 30), std::max(340, height() - 110));
    pNom->setMaximumSize(most);
    pNom->resize(std::min(std::max(pNom->width(), width() - 30), most.width()),
                 std::min(pNom->height(), most.height()));
    pNom->move((width() - pNom->width()) / 2, toolbar->geometry().bottom() + 8);
    for (QFrame *f : {pSale, panBack}) {
        f->adjustSize();
        f->move((width() - f->width()) / 2, (height() - f->height()) / 2);
    }
}

void TfrmPartToClerks::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Panels are outside any layout, so they are placed again on every resize.
    placePanels();
}

void TfrmPartToClerks::updateEnabled()
{
    // The stock panel and toolbar are disabled while a hand-out or hand-back is open. The holdings
    // and the bottom buttons are enabled only when no panel is open, the stock panel included.
    const bool sale = handingOut(), back = takingBack(), nom = !pNom->isHidden();
    pNom->setEnabled(!sale && !back);
    toolbar->setEnabled(!sale && !back);
    pButtons->setEnabled(!nom && !back && !sale);
    gbHoldings->setEnabled(!nom && !back && !sale);
}

void TfrmPartToClerks::focusHoldings()
{
    gridSale->view()->setFocus();
}

void TfrmPartToClerks::tbNomClick()
{
    placePanels();
    pNom->show();
    pNom->raise();
    updateEnabled();
    if (!grNal->isEmpty()) {
        // An existing current row is kept when the panel reopens; otherwise the first row is
        // chosen.
        if (grNal->currentSourceRow() < 0)
            selectFirst(grNal);
        grNal->view()->setFocus();
    }
}

void TfrmPartToClerks::btnHideClick()
{
    pNom->hide();
    // Groups are collapsed on hiding, so the next opening starts collapsed.
    grNal->fullCollapse();
    updateEnabled();
    focusHoldings();
}

void TfrmPartToClerks::btnAddClick()
{
    const qint64 idPart = currentArticle();
    // Ignored while another panel is open or when no stock row is chosen.
    if (idPart == 0 || handingOut() || takingBack())
        return;
    const int onHand = grNal->currentValue(QStringLiteral("amnt")).toInt();
    // An article with no pieces on hand opens nothing and shows no message.
    if (onHand <= 0)
        return;
    saleArticle_ = idPart;
    listSN->clear();
    // A serial article is handed out by choosing its serial, and the count box is disabled at 1.
    // Other articles have an empty, disabled serial list and an editable count, whose tooltip
    // gives the range, such as 1 to 4.
    const QStringList serials = SerialStock(*session_.db).serialsOf(idPart);
    listSN->addItems(serials);
    listSN->setEnabled(!serials.isEmpty());
    listSN->setCurrentIndex(serials.isEmpty() ? -1 : 0);
    eAmnt->setEnabled(serials.isEmpty());
    eAmnt->setText(QStringLiteral("1"));
    eAmnt->setToolTip(QStringLiteral("от 1 до %1").arg(onHand));
    placePanels();
    pSale->show();
    pSale->raise();
    updateEnabled();
    if (eAmnt->isEnabled()) {
        eAmnt->setFocus();
        eAmnt->selectAll();
    } else {
        listSN->setFocus();
    }
}

void TfrmPartToClerks::hideSale()
{
    pSale->hide();
    saleArticle_ = 0;
    updateEnabled();
    // Focus returns to the stock grid if its panel is still open, otherwise to the holdings.
    if (!pNom->isHidden())
        grNal->view()->setFocus();
    else
        focusHoldings();
}

void TfrmPartToClerks::handOutClick()
{
    // Also guards Enter in the count box when the hand-out panel is not open.
    if (!handingOut() || saleArticle_ == 0)
        return;
    const QVariant clerk = cmbClerks->currentData();
    // The data is invalid only when the technician list is empty.
    if (!clerk.isValid()) {
        session_.prompt->warning(QStringLiteral("Няма въведени техници!"));
        return;
    }
    // A serial is passed only for a serial article, whose list is enabled.
    const QString serial = listSN->isEnabled() ? listSN->currentText() : QString();
    ClerkHoldings::Outcome out;
    try {
        // The count goes as typed; parsing it and checking it against stock is left to handOut.
        out = holdings_.handOut(clerk.toLongLong(), saleArticle_, eAmnt->text(), serial);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message()); // rolled back: nothing written
        return;
    }
    switch (out.result) {
    case ClerkHoldings::Result::Done:
        // On success both panels close, both grids reload, and the new holding line becomes
        // current.
        hideSale();
        pNom->hide();
        reloadStock();
        reloadHoldings(out.lineId);
        updateEnabled();
        gridSale->fullExpand();
        gridSale->bestFit();
        focusHoldings();
        break;
    case ClerkHoldings::Result::FixCount: {
        const std::optional<int> typed = parseCount(eAmnt->text());
        // A typed count above the limit is lowered to it; typed 7 with a limit of 4 gives 4. An
        // unreadable or lower value is only focused and selected for retyping.
        if (typed && *typed > out.countLimit)
            eAmnt->setText(QString::number(out.countLimit));
        eAmnt->setFocus();
        eAmnt->selectAll();
        break;
    }
    case ClerkHoldings::Result::NotInStock:
        // Taken meanwhile elsewhere: the list shows what is left.
        hideSale();
        reloadStock();
        break;
    case ClerkHoldings::Result::Refused:
    // The panel stays open with the input unchanged.
    case ClerkHoldings::Result::NotAllowed: break;
    }
}

void TfrmPartToClerks::btnDelClick()
{
    const QVariant id = gridSale->currentValue(QStringLiteral("id"));
    // Nothing happens without a current holding line.
    if (id.isNull() || !id.isValid())
        return;
    const qint64 lineId = id.toLongLong();
    // A line with a serial in notes goes back whole, without the count panel. Both grids reload
    // afterwards even when a database error was shown.
    if (!gridSale->currentValue(QStringLiteral("notes")).toString().trimmed().isEmpty()) {
        try {
            holdings_.takeBackSerial(lineId);
        } catch (const data::DbError &e) {
            session_.prompt->error(e.message());
        }
        reloadStock();
        reloadHoldings();
        return;
    }
    // Other lines ask for a count first; the line is remembered for backSaveClick.
    backLine_ = lineId;
    eBack->setText(QStringLiteral("1"));
    placePanels();
    panBack->show();
    panBack->raise();
    updateEnabled();
    eBack->setFocus();
    eBack->selectAll();
}

void TfrmPartToClerks::hideBack()
{
    panBack->hide();
    backLine_ = 0;
    updateEnabled();
    focusHoldings();
}

void TfrmPartToClerks::backSaveClick()
{
    // Also guards Enter in the count box when the hand-back panel is not open.
    if (!takingBack() || backLine_ == 0)
        return;
    ClerkHoldings::Outcome out;
    try {
        out = holdings_.takeBack(backLine_, eBack->text());
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    switch (out.result) {
    case ClerkHoldings::Result::FixCount:
        // An unacceptable count resets the box to 1 and keeps the panel open.
        eBack->setText(QStringLiteral("1"));
        eBack->setFocus();
        eBack->selectAll();
        return;
    case ClerkHoldings::Result::Refused:
    case ClerkHoldings::Result::NotAllowed: return;
    case ClerkHoldings::Result::Done:
    // Both Done and NotInStock close the panel, reload both grids and select the line the Outcome
    // names.
    case ClerkHoldings::Result::NotInStock: break;
    }
    const qint64 line = out.lineId;
    hideBack();
    reloadStock();
    reloadHoldings(line);
}

void TfrmPartToClerks::reloadHoldings(qint64 currentLine)
{
    gridSale->setQuery(*session_.db, holdingsStatement().sql);
    gridSale->fullExpand();
    // With no line given, the first row is selected only if the reloaded grid has no current row.
    if (currentLine != 0)
        selectByKey(gridSale, currentLine);
    else if (gridSale->currentSourceRow() < 0)
        selectFirst(gridSale);
}

void TfrmPartToClerks::reloadStock()
{
    // The current article is read before setQuery replaces the rows, then selected again, or the
    // first row if it is gone.
    const qint64 current = currentArticle();
    grNal->setQuery(*session_.db, stockForHandOutStatement().sql);
    grNal->fullCollapse();
    if (current != 0)
        selectByKey(grNal, current);
    if (grNal->currentSourceRow() < 0)
        selectFirst(grNal);
}

void TfrmPartToClerks::search(bool byNumber)
{
    QLineEdit *box = byNumber ? ctlgSearch : oznSearch;
    // The stock panel is hidden first, and stays hidden even when the text is empty or not found.
    pNom->hide();
    updateEnabled();
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return;
    const GridModel *m = grNal->gridModel();
    const int column = m->columnIndex(byNumber ? QStringLiteral("PartNo") : QStringLiteral("Part"));
    for (int r = 0; m->sourceModel() && r < m->sourceModel()->rowCount(); ++r) {
        // The first source row whose value equals the trimmed text exactly, letter case included,
        // is chosen. The box is cleared only on a match, and the hand-out panel opens for that
        // article.
        if (m->rawValue(r, column).toString() == text) {
            grNal->setCurrentSourceRow(r);
            box->clear();
            btnAddClick();
            return;
        }
    }
    // The last letter of "намеренa" is a Latin "a", as the shop has always seen it.
    session_.prompt->warning(byNumber ? QStringLiteral("Не е намерен каталожен номер ") + text
                                      : QStringLiteral("Не е намерен") + QLatin1String("a") +
                                            QStringLiteral(" част с означение ") + text);
}

void TfrmPartToClerks::closeEvent(QCloseEvent *event)
{
    // Closing is refused while a hand-out is open; an open hand-back panel does not stop the
    // window from closing.
    if (handingOut()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmPartToClerks::reject()
{
    // Escape or any other reject first closes the open hand-out or hand-back panel. Only with
    // neither open does the dialog itself close.
    if (handingOut()) {
        hideSale();
        return;
    }
    if (takingBack()) {
        hideBack();
        return;
    }
    QDialog::reject();
}

} // namespace morlenta::stock
