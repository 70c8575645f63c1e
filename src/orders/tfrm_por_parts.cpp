/*
 * Lets the user choose one spare part to issue, either from shop stock or from the named
 * technician's holding, and then confirm how many pieces in a small overlay panel. The choice is
 * built up in pick_ (source, part id, technician stock row, amount, serial). accept() ends the
 * dialog with pick_ filled, and each cancelling path clears pick_ before rejecting. While a panel
 * is open, the grids and the pick button are disabled and reject and close are refused, so only
 * the panel's own buttons end the dialog. showEvent resets the search, reloads the shop list and
 * applies the source again each time the window is shown.
 */
#include "orders/tfrm_por_parts.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "stock/serial_stock.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace morlenta::orders {

namespace {

// Builds a hidden, raised frame whose grid layout has a bold caption on row 0 spanning two
// columns. Callers cast layout() back to QGridLayout and add their fields from row 1 down.
QFrame *panelFrame(QWidget *parent, const char *name, const QString &title)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    f->setAutoFillBackground(true);
    auto *layout = new QGridLayout(f);
    auto *caption = new QLabel(title, f);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption, 0, 0, 1, 2);
    f->hide();
    return f;
}

} // namespace

// The combo's item order must stay in step with FromShop and FromTechnician, because currentIndex
// is compared with those values throughout. sourceEnabled only locks the combo here; setTechnician
// also forces the shop source.
TfrmPorParts::TfrmPorParts(Session &session, const QString &technicianName, bool sourceEnabled,
                           QWidget *parent)
    : QDialog(parent), session_(session), technicianName_(technicianName)
{
    setObjectName(QStringLiteral("TfrmPorParts"));
    setWindowTitle(QStringLiteral("Избор на резервна част"));
    resize(860, 560);
    // On a screen 1024 pixels wide or less, the window is maximized instead of keeping the 860×560
    // size.
    if (const QScreen *screen = QGuiApplication::primaryScreen();
        screen && screen->geometry().width() <= 1024)
        setWindowState(windowState() | Qt::WindowMaximized);

    cmbSklad = new QComboBox(this);
    cmbSklad->setObjectName(QStringLiteral("cmbSklad"));
    cmbSklad->addItems({QStringLiteral("Наличност в склада"), QStringLiteral("Части при техника")});
    cmbSklad->setEnabled(sourceEnabled);

    eType = new QLineEdit(this);
    eType->setObjectName(QStringLiteral("eType"));
    eType->setPlaceholderText(QStringLiteral("наименование, * за произволни знаци"));
    eCat = new QLineEdit(this);
    eCat->setObjectName(QStringLiteral("eCat"));
    eCat->setPlaceholderText(QStringLiteral("каталожен номер"));
    btnSearch = namedButton(this, "btnSearch", QStringLiteral("Търси"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Източник:"), this));
    top->addWidget(cmbSklad);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Наименование:"), this));
    top->addWidget(eType, 2);
    top->addWidget(new QLabel(QStringLiteral("Кат. номер:"), this));
    top->addWidget(eCat, 1);
    top->addWidget(btnSearch);

    // Both grids share the prompt, the "id" key column and the print footer. Each stores its
    // column layout under its own key, and no settings pointer is passed when the session has no
    // settings. Activating a row in either grid runs Button1Click, which reads the current row of
    // the grid for the chosen source.
    auto setupGrid = [&](const char *name, const char *layoutKey) {
        auto *g = new DataGrid(this);
        g->setObjectName(QLatin1String(name));
        g->setPrompt(session_.prompt);
        g->setKeyColumn(QStringLiteral("id"));
        g->setPrintFooter(session_.printFooter);
        // Hidden for everyone by default; out of reach for those who may not see the stock's cost.
        if (!session_.hasRight(Right::InvoiceRegister))
            g->setForbiddenColumns({QStringLiteral("inPrice"), QStringLiteral("ipVal")});
        g->setLayoutKey(QLatin1String(layoutKey), session_.settings ? &session_.settings->raw() : nullptr);
        connect(g, &DataGrid::rowActivated, this, [this] { Button1Click(); });
        return g;
    };
    grNal = setupGrid("grNal", "PorParts");
    grClerk = setupGrid("grClerk", "PorPartsClerk");
    // The technician grid stays hidden until applySource switches to that source.
    grClerk->hide();

    Button1 = namedButton(this, "Button1", QStringLiteral("Избери"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grNal, 1);
    layout->addWidget(grClerk, 1);
    layout->addLayout(bottom);

    // The quantity panel over the list.
    pAmnt = panelFrame(this, "pAmnt", QStringLiteral("Количество"));
    auto *amntLayout = static_cast<QGridLayout *>(pAmnt->layout());
    eAmnt = new QLineEdit(pAmnt);
    eAmnt->setObjectName(QStringLiteral("eAmnt"));
    // Six digits at most and digits only, so toInt in btnRecClick never sees a sign. An empty text
    // is still possible and is handled there.
    eAmnt->setMaxLength(6);
    eAmnt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), eAmnt));
    listSN = new QComboBox(pAmnt);
    listSN->setObjectName(QStringLiteral("listSN"));
    btnRec = namedButton(pAmnt, "btnRec", QStringLiteral("Запис"));
    btnNo = namedButton(pAmnt, "btnNo", QStringLiteral("Отказ"));
    amntLayout->addWidget(new QLabel(QStringLiteral("Брой:"), pAmnt), 1, 0);
    amntLayout->addWidget(eAmnt, 1, 1);
    amntLayout->addWidget(listSN, 2, 0, 1, 2);
    amntLayout->addWidget(btnRec, 3, 0);
    amntLayout->addWidget(btnNo, 3, 1);

    // The count panel for a technician's piece.
    pbFromClerk = panelFrame(this, "pbFromClerk", QStringLiteral("Брой от техника"));
    auto *clerkLayout = static_cast<QGridLayout *>(pbFromClerk->layout());
    eBr = new QLineEdit(pbFromClerk);
    eBr->setObjectName(QStringLiteral("eBr"));
    eBr->setMaxLength(6);
    eBr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), eBr));
    btnRec2 = namedButton(pbFromClerk, "btnRec2", QStringLiteral("Запис"));
    auto *btnNo2 = namedButton(pbFromClerk, "btnNo2", QStringLiteral("Отказ"));
    clerkLayout->addWidget(new QLabel(QStringLiteral("Брой:"), pbFromClerk), 1, 0);
    clerkLayout->addWidget(eBr, 1, 1);
    clerkLayout->addWidget(btnRec2, 2, 0);
    clerkLayout->addWidget(btnNo2, 2, 1);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmPorParts::btnSearchClick);
    onEnterOnly(eType, [this] { btnSearchClick(); });
    onEnterOnly(eCat, [this] { btnSearchClick(); });
    connect(Button1, &QPushButton::clicked, this, &TfrmPorParts::Button1Click);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPorParts::reject);
    connect(btnRec, &QPushButton::clicked, this, &TfrmPorParts::btnRecClick);
    onEnterOnly(eAmnt, [this] { btnRecClick(); });
    connect(btnNo, &QPushButton::clicked, this, &TfrmPorParts::btnNoClick);
    connect(btnRec2, &QPushButton::clicked, this, &TfrmPorParts::btnRec2Click);
    onEnterOnly(eBr, [this] { btnRec2Click(); });
    connect(btnNo2, &QPushButton::clicked, this, &TfrmPorParts::btnNoClick);
    // Every change of source reruns applySource, which also swaps the visible grid.
    connect(cmbSklad, &QComboBox::currentIndexChanged, this, &TfrmPorParts::applySource);

    // The first load uses empty name and number filters.
    loadShop(QString(), QString());
}

// Lets the caller reuse the dialog for another technician. When the holding is not allowed, the
// combo falls back to the shop, and applySource runs through the combo's signal only if the index
// actually changes.
void TfrmPorParts::setTechnician(const QString &technicianName, bool sourceEnabled)
{
    technicianName_ = technicianName;
    cmbSklad->setEnabled(sourceEnabled);
    if (!sourceEnabled)
        cmbSklad->setCurrentIndex(FromShop);
}

// The order matters. Panels left open from an earlier use are closed first, and pick_ is emptied
// so a later reject leaves nothing behind. The shop list is then reloaded with cleared filters, so
// counts reflect current stock, before the source is applied. Panels are placed last, once the
// shown size is known.
void TfrmPorParts::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    closePanels();
    pick_ = PartPick{};
    eType->clear();
    eCat->clear();
    loadShop(QString(), QString());
    if (!grNal->isEmpty())
        grNal->setCurrentSourceRow(0);
    applySource();
    placePanels();
}

// Ids, type and brand keys, cost and sale prices with their currencies, and catalogs are loaded
// but hidden. Only outPrice is shown as money, formatted through moneyText.
void TfrmPorParts::loadShop(const QString &partText, const QString &numberText)
{
    const stock::Statement s = shopStockStatement(*session_.db, partText, numberText);
    grNal->setQuery(*session_.db, s.sql, s.params);
    for (const char *c : {"id", "TypeID", "idMarka", "inPrice", "ipVal", "salePrice", "opVal", "catalogs"})
        grNal->setColumnVisible(QLatin1String(c), false);
    grNal->setColumnCaption(QStringLiteral("Type"), QStringLiteral("Тип"));
    grNal->setColumnCaption(QStringLiteral("Part"), QStringLiteral("Наименование"));
    grNal->setColumnCaption(QStringLiteral("PartNo"), QStringLiteral("Каталожен номер"));
    grNal->setColumnCaption(QStringLiteral("Opis"), QStringLiteral("Описание"));
    grNal->setColumnCaption(QStringLiteral("Marka"), QStringLiteral("Марка"));
    grNal->setColumnCaption(QStringLiteral("barcode"), QStringLiteral("Баркод"));
    grNal->setColumnCaption(QStringLiteral("amnt"), QStringLiteral("Наличност"));
    grNal->setColumnCaption(QStringLiteral("outPrice"), QStringLiteral("Цена"));
    grNal->setColumnFormatter(QStringLiteral("outPrice"),
                              [](const QVariant &v) { return moneyText(v.toDouble()); });
    // Without a layout of this computer's the names are shown whole.
    if (!grNal->restoreLayout())
        grNal->bestFit();
}

// If the technician source is chosen but the name matches no technician, or that technician holds
// no parts, the combo quietly reverts to the shop. QSignalBlocker keeps that revert from
// re-entering applySource. Execution then falls through to the visibility step with the shop
// source.
void TfrmPorParts::applySource()
{
    if (cmbSklad->currentIndex() == FromTechnician) {
        const std::optional<qint64> clerk = technicianByName(*session_.db, technicianName_);
        if (!clerk || !holdsParts(*session_.db, *clerk)) {
            const QSignalBlocker block(cmbSklad);
            cmbSklad->setCurrentIndex(FromShop);
        } else {
            const stock::Statement s = technicianStockStatement(*clerk);
            grClerk->setQuery(*session_.db, s.sql, s.params);
            for (const char *c : {"id", "idPart"})
                grClerk->setColumnVisible(QLatin1String(c), false);
            grClerk->setColumnCaption(QStringLiteral("technician"), QStringLiteral("Техник"));
            grClerk->setColumnCaption(QStringLiteral("Type"), QStringLiteral("Тип"));
            grClerk->setColumnCaption(QStringLiteral("Part"), QStringLiteral("Наименование"));
            grClerk->setColumnCaption(QStringLiteral("PartNo"), QStringLiteral("Каталожен номер"));
            grClerk->setColumnCaption(QStringLiteral("Opis"), QStringLiteral("Описание"));
            grClerk->setColumnCaption(QStringLiteral("notes"), QStringLiteral("Сериен номер"));
            grClerk->setColumnCaption(QStringLiteral("amnt"), QStringLiteral("Брой"));
            grClerk->setColumnCaption(QStringLiteral("Marka"), QStringLiteral("Марка"));
            grClerk->setColumnCaption(QStringLiteral("barcode"), QStringLiteral("Баркод"));
            if (!grClerk->restoreLayout())
                grClerk->bestFit();
            if (!grClerk->isEmpty())
                grClerk->setCurrentSourceRow(0);
        }
    }
    const bool shop = cmbSklad->currentIndex() == FromShop;
    grNal->setVisible(shop);
    grClerk->setVisible(!shop);
    // The name and catalogue search applies only to shop stock. The technician's list is always
    // shown whole.
    for (QWidget *w :
         {static_cast<QWidget *>(eType), static_cast<QWidget *>(eCat), static_cast<QWidget *>(btnSearch)})
        w->setEnabled(shop);
}

// Ignored for the technician source, so Enter in a disabled search field has no effect. After a
// search, the first row is made current.
void TfrmPorParts::btnSearchClick()
{
    if (cmbSklad->currentIndex() != FromShop)
        return;
    loadShop(eType->text(), eCat->text());
    if (!grNal->isEmpty())
        grNal->setCurrentSourceRow(0);
}

// The panelOpen guard stops a second pick from starting while a count is being asked.
void TfrmPorParts::Button1Click()
{
    if (panelOpen())
        return;
    // The pick command from a search field runs the search.
    if (eType->hasFocus() || eCat->hasFocus()) {
        btnSearchClick();
        return;
    }
    pick_ = PartPick{};
    // For a technician's piece, the stock row id is kept along with the part, and that row's amnt
    // becomes the upper bound for the count, which defaults to 1.
    if (cmbSklad->currentIndex() == FromTechnician) {
        if (grClerk->currentSourceRow() < 0)
            return;
        pick_.source = FromTechnician;
        pick_.idPart = grClerk->currentValue(QStringLiteral("idPart")).toLongLong();
        pick_.clerkStockRow = grClerk->currentValue(QStringLiteral("id")).toLongLong();
        rowAmount_ = grClerk->currentValue(QStringLiteral("amnt")).toInt();
        eBr->setText(QStringLiteral("1"));
        openPanel(pbFromClerk, eBr);
        return;
    }
    if (grNal->currentSourceRow() < 0)
        return;
    pick_.source = FromShop;
    pick_.idPart = grNal->currentValue(QStringLiteral("id")).toLongLong();
    // For shop stock, rowAmount_ is the shown stock count, used later to reject larger amounts.
    rowAmount_ = grNal->currentValue(QStringLiteral("amnt")).toInt();
    const QStringList serials = stock::SerialStock(*session_.db).serialsOf(pick_.idPart);
    listSN->clear();
    listSN->addItems(serials);
    // A serial-numbered part goes one piece at a time, by its serial.
    listSN->setVisible(!serials.isEmpty());
    listSN->setEnabled(!serials.isEmpty());
    // With serials present, eAmnt is disabled at 1, so the amount is always one piece, identified
    // by the chosen serial.
    eAmnt->setEnabled(serials.isEmpty());
    eAmnt->setText(QStringLiteral("1"));
    eAmnt->selectAll();
    openPanel(pAmnt, serials.isEmpty() ? static_cast<QWidget *>(eAmnt) : static_cast<QWidget *>(listSN));
}

// Validation runs in steps. An empty text only refocuses, and zero clears the field. Above the
// row's stock it warns and clears: for example, with 3 in stock, typing 5 shows the warning. Only
// then are the panels closed and the amount and serial recorded.
void TfrmPorParts::btnRecClick()
{
    if (pAmnt->isHidden())
        return;
    const QString text = eAmnt->text().trimmed();
    if (text.isEmpty()) {
        eAmnt->setFocus();
        return;
    }
    const int amount = text.toInt();
    if (amount <= 0) {
        eAmnt->clear();
        eAmnt->setFocus();
        return;
    }
    if (amount > rowAmount_) {
        session_.prompt->warning(amountAboveStockText());
        eAmnt->clear();
        eAmnt->setFocus();
        return;
    }
    closePanels();
    pick_.amount = amount;
    // The serial is empty whenever the serial list is hidden, that is, for parts without serials.
    pick_.serial = !listSN->isHidden() ? listSN->currentText() : QString();
    // The database is checked again at this point. If the part is no longer in stock, the pick is
    // dropped and the dialog is rejected directly, since the panels are already closed.
    if (!stillInStock(*session_.db, pick_)) {
        session_.prompt->warning(partNotInStockText());
        pick_ = PartPick{};
        QDialog::reject();
        return;
    }
    accept();
}

// An empty text, zero, or a count above the technician's row amount resets the field to 1 and
// keeps the panel open. For example, with rowAmount_ 2, typing 4 brings back 1.
void TfrmPorParts::btnRec2Click()
{
    if (pbFromClerk->isHidden())
        return;
    const int count = eBr->text().trimmed().toInt();
    if (count < 1 || count > rowAmount_) {
        eBr->setText(QStringLiteral("1"));
        eBr->selectAll();
        eBr->setFocus();
        return;
    }
    // eAmnt also receives the count, so it holds the chosen amount for either source.
    eAmnt->setText(QString::number(count));
    pick_.amount = count;
    closePanels();
    accept();
}

// Shared by both panels' cancel buttons. It closes the panels before rejecting, so the dialog ends
// with an empty pick.
void TfrmPorParts::btnNoClick()
{
    closePanels();
    pick_ = PartPick{};
    QDialog::reject();
}

// Escape arrives here, so while a panel is open it is swallowed rather than ending the dialog.
void TfrmPorParts::reject()
{
    // Not while the quantity is asked: the panel's own buttons end it.
    if (panelOpen())
        return;
    pick_ = PartPick{};
    QDialog::reject();
}

// The window's close button is likewise refused while a panel is open.
void TfrmPorParts::closeEvent(QCloseEvent *event)
{
    if (panelOpen()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Keeps the hidden panels centred, so they appear in the right place when opened after a resize.
void TfrmPorParts::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placePanels();
}

// Disables both grids and the pick button, so a row cannot be activated again underneath the
// panel. The panel is sized and placed before it is shown and raised above the grid, and focus
// moves to the given field.
void TfrmPorParts::openPanel(QFrame *panel, QWidget *focus)
{
    grNal->setEnabled(false);
    grClerk->setEnabled(false);
    Button1->setEnabled(false);
    panel->adjustSize();
    placePanels();
    panel->show();
    panel->raise();
    focus->setFocus();
}

// The only place that re-enables the grids and the pick button. Every path that ends a panel goes
// through it.
void TfrmPorParts::closePanels()
{
    pAmnt->hide();
    pbFromClerk->hide();
    grNal->setEnabled(true);
    grClerk->setEnabled(true);
    Button1->setEnabled(true);
}

// Centres each panel with a minimum width of 260. For example, in an 860×560 dialog, a 200×120
// hint becomes 260×120 at (300, 220).
void TfrmPorParts::placePanels()
{
    for (QFrame *panel : {pAmnt, pbFromClerk}) {
        const QSize size = panel->sizeHint().expandedTo(QSize(260, 0));
        panel->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
    }
}

// True while either panel is visible. It gates Button1Click, reject and closeEvent.
bool TfrmPorParts::panelOpen() const
{
    return !pAmnt->isHidden() || !pbFromClerk->isHidden();
}

} // namespace morlenta::orders
