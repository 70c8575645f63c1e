/*
 * A dialog for the register of the shop's devices and tools: a grid of toolsStatement's rows above
 * an edit panel that stays hidden until Add or Edit is pressed. editingId_ separates browsing (-1)
 * from editing a new tool (0) or an existing one (its id). While the panel is shown, the top
 * buttons and the grid are disabled and closing is refused. holderIds_ runs parallel to cmbClerks'
 * items, with index 0 being the whole shop with id 0, and fillHolders rebuilds both before every
 * edit. Saving goes through saveTool, whose result decides whether the panel stays open or the
 * grid reloads. Scrapping goes through scrapTool after a question that proposes No.
 */
#include "maintenance/tfrm_tools.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/right_check.h"
#include "common/session.h"
#include "data/database.h"
#include "maintenance/tools.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace morlenta::maintenance {

namespace {

// The price box ignores "-": a tool has no negative price.
class PriceBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->text() == QLatin1String("-"))
            return;
        // The decimal comma of a Bulgarian keyboard stands for the point.
        if (e->text() == QLatin1String(",")) {
            // The event is rebuilt as Key_Period with the text "." and the same type and
            // modifiers. With the C locale set below, the base box takes it as the decimal point,
            // so typing "12,5" gives 12.5.
            QKeyEvent point(e->type(), Qt::Key_Period, e->modifiers(), QStringLiteral("."));
            QDoubleSpinBox::keyPressEvent(&point);
            return;
        }
        QDoubleSpinBox::keyPressEvent(e);
    }
};

} // namespace

TfrmTools::TfrmTools(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmTools"));
    setWindowTitle(QStringLiteral("Уреди и инструменти"));
    setSizeGripEnabled(true);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    btnAdd = namedButton(pnlTop, "btnAdd", QStringLiteral("Нов"));
    btnEdit = namedButton(pnlTop, "btnEdit", QStringLiteral("Редакция"));
    btnBrak = namedButton(pnlTop, "btnBrak", QStringLiteral("Брак"));
    btnPrn = namedButton(pnlTop, "btnPrn", QStringLiteral("Печат"));
    btnExport = namedButton(pnlTop, "btnExport", QStringLiteral("Експорт"));
    btnClose = namedButton(pnlTop, "btnClose", QStringLiteral("Затвори"));
    // The help button is kept only as a local because nothing else touches it.
    auto *btnHelp = namedButton(pnlTop, "btnHelp", QStringLiteral("Помощ"));
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("УредиИнструменти"), this); });
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    // Add through Export sit on the left; Help and Close sit after the stretch on the right.
    for (QPushButton *b : {btnAdd, btnEdit, btnBrak, btnPrn, btnExport})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(btnHelp);
    top->addWidget(btnClose);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintFooter(session_.printFooter);
    grid->setPrintTitle(QStringLiteral("Уреди и инструменти"));
    grid->setExportName(QStringLiteral("ServiceTools"));
    grid->setKeyColumn(QStringLiteral("id"));

    pnlEdit = new QFrame(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit->setFrameShape(QFrame::StyledPanel);
    eUred = namedLineEdit(pnlEdit, "eUred", 50);
    eSerial = namedLineEdit(pnlEdit, "eSerial", 25);
    // The serial takes only digits, Latin letters, '-', '/' and backslash: "AB-12/3" is accepted,
    // while a space or a Cyrillic letter is rejected.
    eSerial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-/\\\\0-9A-Za-z]*")), eSerial));
    ePrice = new PriceBox(pnlEdit);
    ePrice->setObjectName(QStringLiteral("ePrice"));
    // The range starts at 0 and the minus key is swallowed by PriceBox, so a price can never be
    // negative.
    ePrice->setRange(0, 9999999.99);
    ePrice->setDecimals(2);
    // Amounts read "12.50" here as in every list of the program.
    ePrice->setLocale(QLocale::c());
    ePrice->setButtonSymbols(QAbstractSpinBox::NoButtons);
    eAmnt = new QSpinBox(pnlEdit);
    eAmnt->setObjectName(QStringLiteral("eAmnt"));
    eAmnt->setRange(0, 99999);
    eData = clearableDateEdit(pnlEdit, "eData");
    cmbClerks = namedComboBox(pnlEdit, "cmbClerks");
    dbActive = namedComboBox(pnlEdit, "dbActive");
    // The item order is relied on: btnEditClick maps scrapped to index 1 and everything else to 0,
    // and btnRecClick saves the index itself as onStock.
    dbActive->addItems({QStringLiteral("В употреба"), QStringLiteral("Бракуван")});
    eNotes = namedLineEdit(pnlEdit, "eNotes", 150);
    btnRec = namedButton(pnlEdit, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(pnlEdit, "btnCancel", QStringLiteral("Отказ"));
    auto *eg = new QGridLayout(pnlEdit);
    auto label = [this](const QString &text) { return new QLabel(text, pnlEdit); };
    eg->addWidget(label(QStringLiteral("Уред / инструмент")), 0, 0);
    eg->addWidget(eUred, 0, 1, 1, 3);
    eg->addWidget(label(QStringLiteral("Сериен номер")), 1, 0);
    eg->addWidget(eSerial, 1, 1);
    eg->addWidget(label(QStringLiteral("Дата")), 1, 2);
    eg->addWidget(eData, 1, 3);
    eg->addWidget(label(QStringLiteral("Цена")), 2, 0);
    eg->addWidget(ePrice, 2, 1);
    eg->addWidget(label(QStringLiteral("Количество")), 2, 2);
    eg->addWidget(eAmnt, 2, 3);
    eg->addWidget(label(QStringLiteral("Води се на")), 3, 0);
    eg->addWidget(cmbClerks, 3, 1);
    eg->addWidget(label(QStringLiteral("Състояние")), 3, 2);
    eg->addWidget(dbActive, 3, 3);
    eg->addWidget(label(QStringLiteral("Бележки")), 4, 0);
    eg->addWidget(eNotes, 4, 1, 1, 3);
    auto *eb = new QHBoxLayout;
    eb->addStretch();
    eb->addWidget(btnRec);
    eb->addWidget(btnCancel);
    eg->addLayout(eb, 5, 0, 1, 4);
    pnlEdit->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addWidget(grid, 1);
    layout->addWidget(pnlEdit);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmTools::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmTools::btnEditClick);
    connect(btnBrak, &QPushButton::clicked, this, &TfrmTools::btnBrakClick);
    connect(btnPrn, &QPushButton::clicked, this, &TfrmTools::btnPrnClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTools::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTools::reject);
    connect(btnRec, &QPushButton::clicked, this, &TfrmTools::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmTools::btnCancelClick);
    connect(grid, &DataGrid::currentRecordChanged, this, &TfrmTools::updateButtons);
    connect(grid, &DataGrid::rowActivated, this, &TfrmTools::btnEditClick);

    resize(1000, 580);
    // On a primary screen narrower than 1024 pixels the 1000-wide window is maximized instead.
    if (const QScreen *s = QGuiApplication::primaryScreen(); s && s->geometry().width() < 1024)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The holders are filled before the first reload, and with keepId 0 no particular row is
    // sought.
    fillHolders();
    reload(0);
}

// Rebuilds the combo and holderIds_ in step: the whole shop with id 0 first, then each holder in
// the order toolHolders gives. A combo index therefore maps to an id at the same index.
void TfrmTools::fillHolders()
{
    cmbClerks->clear();
    holderIds_.clear();
    cmbClerks->addItem(wholeShopHolder());
    holderIds_ << 0;
    for (const ToolHolder &h : toolHolders(*session_.db)) {
        cmbClerks->addItem(h.name);
        holderIds_ << h.id;
    }
}

// Reruns the query and sets the hidden columns, captions and formatters. When keepId is positive,
// it scans the source model's column 0 for that id and makes the matching row current.
void TfrmTools::reload(qint64 keepId)
{
    grid->setQuery(*session_.db, toolsStatement());
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnVisible(QStringLiteral("idClerk"), false);
    grid->setColumnCaption(QStringLiteral("Ured"), QStringLiteral("Уред / инструмент"));
    grid->setColumnCaption(QStringLiteral("serial"), QStringLiteral("Сериен номер"));
    grid->setColumnCaption(QStringLiteral("Price"), QStringLiteral("Цена"));
    grid->setColumnCaption(QStringLiteral("amnt"), QStringLiteral("Брой"));
    grid->setColumnCaption(QStringLiteral("Holder"), QStringLiteral("Води се на"));
    grid->setColumnCaption(QStringLiteral("Data"), QStringLiteral("Дата"));
    grid->setColumnCaption(QStringLiteral("OnStock"), QStringLiteral("Състояние"));
    grid->setColumnCaption(QStringLiteral("notes"), QStringLiteral("Бележки"));
    grid->setColumnFormatter(QStringLiteral("Price"),
                             [](const QVariant &v) { return amountText(v.toDouble()).trimmed(); });
    grid->setColumnFormatter(QStringLiteral("OnStock"), [](const QVariant &v) {
        return v.toInt() == kToolScrapped ? QStringLiteral("✖ бракуван") : QStringLiteral("✔ в употреба");
    });
    grid->setColumnFormatter(QStringLiteral("Data"), [](const QVariant &v) { return dateText(v.toDate()); });
    if (keepId > 0) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->gridModel()->sourceModel()->index(r, 0).data().toLongLong() == keepId)
                grid->setCurrentSourceRow(r);
    }
    // Every post fits the columns to what they hold.
    grid->bestFit();
    updateButtons();
}

// Edit needs a current row; Brak also needs that row not already scrapped; Print and Export need
// at least one row. All of them are off while editing.
void TfrmTools::updateButtons()
{
    const bool browsing = !editing();
    const bool current = grid->currentSourceRow() >= 0;
    const bool any = !grid->isEmpty();
    btnEdit->setEnabled(browsing && current);
    btnBrak->setEnabled(browsing && current &&
                        grid->currentValue(QStringLiteral("OnStock")).toInt() != kToolScrapped);
    btnPrn->setEnabled(browsing && any);
    btnExport->setEnabled(browsing && any);
}

// Callers set editingId_ before calling this, because updateButtons reads editing() to decide the
// button states.
void TfrmTools::showEditPanel(bool on)
{
    pnlEdit->setVisible(on);
    pnlTop->setEnabled(!on);
    grid->setEnabled(!on);
    updateButtons();
}

// An id missing from holderIds_ falls back to index 0, the whole shop.
void TfrmTools::selectHolder(int idClerk)
{
    const int index = holderIds_.indexOf(idClerk);
    cmbClerks->setCurrentIndex(index < 0 ? 0 : index);
}

// A new tool starts with amount 1, today's date and the in-use state. The state combo is disabled,
// so a new tool cannot be saved as scrapped.
void TfrmTools::btnAddClick()
{
    fillHolders();
    editingId_ = 0;
    eUred->clear();
    eSerial->clear();
    eNotes->clear();
    ePrice->setValue(0);
    eAmnt->setValue(1);
    setDateOf(eData, QDate::currentDate());
    dbActive->setCurrentIndex(kToolInUse);
    dbActive->setEnabled(false);
    selectHolder(0);
    showEditPanel(true);
    eUred->setFocus();
}

void TfrmTools::btnEditClick()
{
    if (editing() || grid->currentSourceRow() < 0)
        return;
    const auto tool = loadTool(*session_.db, grid->currentValue(QStringLiteral("id")).toLongLong());
    // The row is gone since the grid was loaded, so the grid is refreshed and no editing starts.
    if (!tool) {
        reload(0);
        return;
    }
    fillHolders();
    // If the holder has left, a warning is shown. selectHolder then falls back to the whole shop
    // whenever the id it gets is not among the combo's holders.
    const HolderOnEdit holder = holderOnEdit(*session_.db, tool->idClerk);
    if (holder.clerkLeft)
        session_.prompt->show(Prompt::messageCaption(), holderLeftText(), PromptIcon::Warning);
    editingId_ = tool->id;
    eUred->setText(tool->name);
    eSerial->setText(tool->serial);
    eNotes->setText(tool->notes);
    ePrice->setValue(tool->price);
    eAmnt->setValue(tool->amount);
    setDateOf(eData, tool->date);
    dbActive->setCurrentIndex(tool->onStock == kToolScrapped ? 1 : 0);
    dbActive->setEnabled(true);
    selectHolder(holder.idClerk);
    showEditPanel(true);
    eUred->setFocus();
}

void TfrmTools::btnRecClick()
{
    if (!editing())
        return;
    Tool t;
    t.id = editingId_;
    t.name = eUred->text();
    t.serial = eSerial->text();
    t.notes = eNotes->text();
    t.price = ePrice->value();
    t.amount = eAmnt->value();
    t.date = dateOf(eData);
    t.onStock = dbActive->currentIndex();
    // QList::value returns 0 for an out-of-range index such as -1 on an empty combo, which means
    // the whole shop.
    t.idClerk = holderIds_.value(cmbClerks->currentIndex());
    // On a database error the message is shown and the panel stays open with what was typed.
    ToolResult result = ToolResult::NotAllowed;
    try {
        result = saveTool(session_, t);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    if (result == ToolResult::NameMissing) {
        eUred->setText(t.name);
        session_.prompt->show(Prompt::messageCaption(), toolNameMissingText(), PromptIcon::Warning);
        eUred->setFocus();
        return;
    }
    if (result == ToolResult::NotAllowed) {
        // The panel stays with what was typed.
        session_.prompt->show(Prompt::messageCaption(), rightRefusedText(), PromptIcon::Warning);
        return;
    }
    if (result == ToolResult::Gone) {
        // Deleted on another computer meanwhile: there is no row left to change.
        session_.prompt->show(Prompt::messageCaption(), toolGoneText(), PromptIcon::Warning);
        editingId_ = -1;
        showEditPanel(false);
        reload(0);
        grid->setFocus();
        return;
    }
    // On success reload(t.id) makes the saved tool current when t.id is positive.
    editingId_ = -1;
    showEditPanel(false);
    reload(t.id);
    grid->setFocus();
}

void TfrmTools::btnCancelClick()
{
    editingId_ = -1;
    showEditPanel(false);
    grid->setFocus();
}

void TfrmTools::btnBrakClick()
{
    // These are the same conditions updateButtons uses, so a call made while the button state is
    // stale does nothing.
    if (editing() || grid->currentSourceRow() < 0 ||
        grid->currentValue(QStringLiteral("OnStock")).toInt() == kToolScrapped)
        return;
    const qint64 id = grid->currentValue(QStringLiteral("id")).toLongLong();
    if (!session_.prompt->yesNoProposingNo(scrapQuestionText(), QStringLiteral("Брак")))
        return;
    scrapTool(session_, id);
    // Reloading with the id keeps the scrapped tool current, which leaves Brak disabled for it.
    reload(id);
}

void TfrmTools::btnPrnClick()
{
    if (!grid->isEmpty())
        grid->printPreview();
}

void TfrmTools::btnExportClick()
{
    if (!grid->isEmpty())
        grid->exportWithDialog();
}

// The Close button is connected here too, so Close, Esc and the title-bar close are all ignored
// while the panel is open.
void TfrmTools::reject()
{
    // Not while a tool is being edited.
    if (editing())
        return;
    QDialog::reject();
}

} // namespace morlenta::maintenance
