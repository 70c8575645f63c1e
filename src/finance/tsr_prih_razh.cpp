/*
 * A dialog that lists the bookings of one kind over a period and adds new ones through two
 * floating panels. `bookingConfig(kind_)` supplies the names, title, headers and messages.
 * `pEntry` takes a new booking, passed to `book`. `pTypes` manages the kind's categories, saved
 * with `saveCategory`, and can open over the entry panel. `setBrowsing` freezes or frees the main
 * controls around the panels. `correcting_` keeps programmatic date changes from re-entering
 * `periodChanged`. `typeEditing_` and `editedType_` hold the category edit in progress. A panel's
 * visibility is its open state: close is refused while one shows, and Escape steps back one panel
 * at a time.
 */
#include "finance/tsr_prih_razh.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::finance {

namespace {

// Panels start hidden; `centre` places and shows them.
QFrame *panel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Raised);
    f->setAutoFillBackground(true);
    f->hide();
    return f;
}

} // namespace

TsrPrihRazh::TsrPrihRazh(Session &session, BookingKind kind, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), kind_(kind), today_(today)
{
    // All kind-specific text comes from this config: object name, title, export name, print header
    // and duplicate message.
    const BookingConfig &c = bookingConfig(kind_);
    setObjectName(QLatin1String(c.objectName));
    setWindowTitle(QString::fromUtf8(c.title));
    resize(860, 560);

    date1 = clearableDateEdit(this, "date1");
    date2 = clearableDateEdit(this, "date2");
    Button1 = namedButton(this, "Button1", QStringLiteral("Покажи"));
    btnNew = namedButton(this, "btnNew", QStringLiteral("Нов запис"));
    BitBtn4 = namedButton(this, "BitBtn4", QStringLiteral("Видове..."));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Изход"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От:"), this));
    top->addWidget(date1);
    top->addWidget(new QLabel(QStringLiteral("до:"), this));
    top->addWidget(date2);
    top->addWidget(Button1);
    top->addStretch();
    top->addWidget(btnNew);
    top->addWidget(BitBtn4);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QLatin1String(c.exportName), QString::fromUtf8(c.title));
    // The saved column layout is keyed by the kind's object name, or not kept without settings.
    grid->setLayoutKey(QLatin1String(c.objectName), session_.settings ? &session_.settings->raw() : nullptr);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addStretch();
    bottom->addWidget(BitBtn3);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->hide();
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addWidget(lblTotal);
    layout->addWidget(lblNote);
    layout->addLayout(bottom);

    // The entry of a booking.
    pEntry = panel(this, "pEntry");
    LookType = namedComboBox(pEntry, "LookType");
    // The amount is above 0: the minus is not taken.
    eSuma = new MoneyEdit(pEntry, "eSuma", CashDesk::amountField());
    // Negative input is refused because a booking's amount must be above 0.
    eSuma->setNegativeAllowed(false);
    eNotes = namedLineEdit(pEntry, "eNotes");
    btnRec = namedButton(pEntry, "btnRec", QStringLiteral("Запис"));
    btnRec->setDefault(true);
    btnCancel = namedButton(pEntry, "btnCancel", QStringLiteral("Отказ"));
    auto *ef = new QFormLayout;
    ef->addRow(QStringLiteral("Вид:"), LookType);
    // The caption names the own currency of `today_`, in which the amount is booked.
    ef->addRow(eSuma->fieldName() + QStringLiteral(" (") + ownCurrencyLabel(*session_.db, today_) +
                   QStringLiteral("):"),
               eSuma);
    ef->addRow(QStringLiteral("Бележка:"), eNotes);
    auto *eb = new QHBoxLayout;
    eb->addStretch();
    eb->addWidget(btnRec);
    eb->addWidget(btnCancel);
    auto *el = new QVBoxLayout(pEntry);
    el->addWidget(new QLabel(QStringLiteral("<b>Нов запис</b> (плаща се през касата)"), pEntry));
    el->addLayout(ef);
    el->addLayout(eb);
    // Fixed width of 440, with the height the contents need.
    pEntry->resize(440, pEntry->sizeHint().height());

    // The categories.
    pTypes = panel(this, "pTypes");
    lbTypes = new QListWidget(pTypes);
    lbTypes->setObjectName(QStringLiteral("lbTypes"));
    eType = namedLineEdit(pTypes, "eType");
    bNewType = namedButton(pTypes, "bNewType", QStringLiteral("Нов"));
    bEditType = namedButton(pTypes, "bEditType", QStringLiteral("Редакция"));
    bRecType = namedButton(pTypes, "bRecType", QStringLiteral("Запис"));
    bCancelType = namedButton(pTypes, "bCancelType", QStringLiteral("Отказ"));
    tpClose = namedButton(pTypes, "tpClose", QStringLiteral("Затвори"));
    auto *tb = new QHBoxLayout;
    for (QPushButton *b : {bNewType, bEditType, bRecType, bCancelType})
        tb->addWidget(b);
    auto *tl = new QVBoxLayout(pTypes);
    tl->addWidget(new QLabel(QStringLiteral("<b>Видове</b>"), pTypes));
    tl->addWidget(lbTypes, 1);
    tl->addWidget(eType);
    tl->addLayout(tb);
    tl->addWidget(tpClose, 0, Qt::AlignRight);
    pTypes->resize(400, 360);

    // A category missing while booking is added from the category box itself.
    addType = new QAction(QStringLiteral("Нов вид"), LookType);
    addType->setObjectName(QStringLiteral("addType"));
    addType->setShortcut(QKeySequence(Qt::Key_Insert));
    addType->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    LookType->addAction(addType);
    connect(addType, &QAction::triggered, this, &TsrPrihRazh::BitBtn4Click);

    bindHelpKey(this, QStringLiteral("ПриходиРазходи"));
    connect(date1, &QDateEdit::dateChanged, this, [this] { periodChanged(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { periodChanged(false); });
    connect(Button1, &QPushButton::clicked, this, &TsrPrihRazh::Button1Click);
    connect(btnNew, &QPushButton::clicked, this, &TsrPrihRazh::btnNewClick);
    connect(btnRec, &QPushButton::clicked, this, &TsrPrihRazh::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrPrihRazh::btnCancelClick);
    connect(BitBtn4, &QPushButton::clicked, this, &TsrPrihRazh::BitBtn4Click);
    connect(bNewType, &QPushButton::clicked, this, &TsrPrihRazh::bNewTypeClick);
    connect(bEditType, &QPushButton::clicked, this, &TsrPrihRazh::bEditTypeClick);
    connect(bRecType, &QPushButton::clicked, this, &TsrPrihRazh::bRecTypeClick);
    // Enter in the name field saves the category.
    onEnterOnly(eType, [this] { bRecTypeClick(); });
    connect(bCancelType, &QPushButton::clicked, this, &TsrPrihRazh::bCancelTypeClick);
    connect(tpClose, &QPushButton::clicked, this, &TsrPrihRazh::tpCloseClick);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    // `close` goes through `closeEvent`, so exit does nothing while a panel is open.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::close);

    // With `correcting_` set, the initial dates skip `periodChanged`'s correction;
    // `fillCategories` then fills the boxes before the first load.
    correcting_ = true;
    date1->setDate(reportPeriodStart(today_));
    date2->setDate(today_);
    correcting_ = false;
    fillCategories(0);
    Button1Click();
}

bool TsrPrihRazh::entryOpen() const
{
    // The entry panel's visibility is the only record of an open entry.
    return pEntry->isVisible();
}

bool TsrPrihRazh::categoriesOpen() const
{
    return pTypes->isVisible();
}

void TsrPrihRazh::centre(QWidget *p)
{
    p->move((width() - p->width()) / 2, (height() - p->height()) / 2);
    p->show();
    p->raise();
}

void TsrPrihRazh::periodChanged(bool fromChanged)
{
    // `Button1` is enabled before the `correcting_` check, so even programmatic date changes mark
    // the list as stale.
    Button1->setEnabled(true);
    if (correcting_)
        return;
    // The corrected dates are written back with `correcting_` set, so these writes do not call
    // this method again.
    QDate f = dateOf(date1), t = dateOf(date2);
    correctBookingPeriod(f, t, fromChanged, today_);
    correcting_ = true;
    setDateOf(date1, f);
    setDateOf(date2, t);
    correcting_ = false;
}

void TsrPrihRazh::Button1Click()
{
    const BookingConfig &c = bookingConfig(kind_);
    // An empty or invalid end date is reset to today before querying.
    if (!dateOf(date2).isValid()) {
        correcting_ = true;
        date2->setDate(today_);
        correcting_ = false;
    }
    // `bookingList` builds the SQL and parameters for the kind and period; the grid runs them
    // itself.
    const BookingList l = bookingList(kind_, dateOf(date1), dateOf(date2), today_);
    grid->setQuery(*session_.db, l.sql, l.params);
    // A row has no currency of its own: it is in the own currency of its day.
    days_ = DayCurrency(*session_.db);
    // `currencyColumn_` keeps the lookup column from being added again on each reload.
    if (days_.changedOver() && !currencyColumn_) {
        currencyColumn_ = true;
        grid->addLookupColumn(QStringLiteral("Val"), QStringLiteral("Валута"), QStringLiteral("data"),
                              [this](const QVariant &day) -> QVariant {
                                  // The column is filled from each row's `data` value, converted
                                  // with `data::storedDate` and looked up in `days_`.
                                  return currencyLabel(days_.of(data::storedDate(day)));
                              });
    }
    for (const char *hidden : {"id", "typeid"})
        grid->setColumnVisible(QLatin1String(hidden), false);
    grid->setColumnCaption(QStringLiteral("data"), QStringLiteral("Дата"));
    grid->setColumnCaption(QStringLiteral("TypeName"), QStringLiteral("Вид"));
    grid->setColumnCaption(QStringLiteral("suma"), QStringLiteral("Сума"));
    grid->setColumnCaption(QStringLiteral("notes"), QStringLiteral("Бележка"));
    // Two decimals: 12.5 shows as "12.50".
    grid->setColumnFormatter(QStringLiteral("suma"),
                             [](const QVariant &v) { return QString::number(v.toDouble(), 'f', 2); });
    // Summed in the list only while every row is of one currency; across the
    // changeover the total is in euro under the list, the leva at the fixed rate.
    const bool mixed = days_.mixed(dateOf(date1), dateOf(date2));
    // Grid sums are dropped when the period spans both currencies; the total under the list takes
    // their place.
    grid->setSummedColumns(mixed ? QStringList{} : QStringList{QStringLiteral("suma")});
    QStringList printLines{QStringLiteral("от ") + date1->text() + QStringLiteral(" до ") + date2->text()};
    lblTotal->setVisible(mixed);
    lblNote->setVisible(false);
    if (mixed) {
        // `bookedSums` splits the period at `days_.euroFrom()`. `ReportTotal` in euro then adds
        // the leva part and the euro part.
        const auto [leva, euro] =
            bookedSums(*session_.db, kind_, dateOf(date1), dateOf(date2), days_.euroFrom());
        ReportTotal total(CurEur);
        total.add(leva, CurLeva);
        total.add(euro, CurEur);
        lblTotal->setText(QStringLiteral("Общо: ") + total.text());
        lblNote->setText(total.note());
        lblNote->setVisible(!total.note().isEmpty());
        // The total and its note also go into the print header.
        printLines << lblTotal->text();
        if (!total.note().isEmpty())
            printLines << total.note();
    }
    grid->setPrintTitle(QString::fromUtf8(c.printHeader), printLines);
    // Only a non-empty grid is expanded and focused, with its first row selected. The saved layout
    // is restored, or columns are fitted when none is saved.
    if (!grid->isEmpty()) {
        grid->fullExpand();
        grid->setCurrentSourceRow(0);
        if (!grid->restoreLayout())
            grid->bestFit();
        grid->setFocus();
    }
    // `Button1` is disabled until the period changes; print and export follow whether there are
    // rows.
    Button1->setEnabled(false);
    BitBtn1->setEnabled(!grid->isEmpty());
    BitBtn2->setEnabled(!grid->isEmpty());
}

void TsrPrihRazh::fillCategories(qint64 current)
{
    // Rebuilds the list and the combo in the same order, each item carrying the category id.
    const QList<BookingCategory> list = bookingCategories(*session_.db, kind_);
    lbTypes->clear();
    LookType->clear();
    for (const BookingCategory &t : list) {
        auto *item = new QListWidgetItem(t.name, lbTypes);
        item->setData(Qt::UserRole, t.id);
        LookType->addItem(t.name, t.id);
        // The item whose id equals `current` is selected; otherwise the first row is, if any.
        if (t.id == current)
            lbTypes->setCurrentItem(item);
    }
    if (!lbTypes->currentItem() && lbTypes->count() > 0)
        lbTypes->setCurrentRow(0);
    // New booking is offered only with at least one category and no panel open.
    btnNew->setEnabled(!list.isEmpty() && !entryOpen() && !categoriesOpen());
    bEditType->setEnabled(!list.isEmpty() && !typeEditing_);
}

void TsrPrihRazh::setBrowsing(bool on)
{
    // Turning browsing back on still leaves `Button1` disabled and print or export tied to the
    // grid having rows.
    for (QWidget *w :
         std::initializer_list<QWidget *>{grid, date1, date2, Button1, BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        w->setEnabled(on);
    if (on) {
        Button1->setEnabled(false);
        BitBtn1->setEnabled(!grid->isEmpty());
        BitBtn2->setEnabled(!grid->isEmpty());
    }
    // `btnNew` also needs a category in the combo.
    btnNew->setEnabled(on && LookType->count() > 0);
}

void TsrPrihRazh::btnNewClick()
{
    if (entryOpen() || LookType->count() == 0)
        return;
    // The category focused in the categories' list is the proposed one.
    const QListWidgetItem *item = lbTypes->currentItem();
    // If `findData` does not find the id, the combo gets index -1, and `btnRecClick` then passes
    // no category.
    LookType->setCurrentIndex(item ? LookType->findData(item->data(Qt::UserRole)) : 0);
    eSuma->clear();
    eNotes->clear();
    // The main controls freeze before the panel shows, so the list cannot change under an open
    // entry.
    setBrowsing(false);
    pEntry->setEnabled(true);
    centre(pEntry);
    eSuma->setFocus();
}

void TsrPrihRazh::btnRecClick()
{
    if (!entryOpen())
        return;
    // With nothing selected in the combo, `book` receives no category.
    const std::optional<qint64> category = LookType->currentIndex() >= 0
                                               ? std::optional<qint64>(LookType->currentData().toLongLong())
                                               : std::nullopt;
    BookingResult r = BookingResult::FixAmount;
    try {
        // The note is trimmed; the amount text is passed as typed for `book` to parse.
        r = book(session_, kind_, category, eSuma->text(), eNotes->text().trimmed());
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    // Each result tells which field to fix. The clock guard abandons the entry like Cancel; a save
    // closes the panel and reloads the list.
    switch (r) {
    case BookingResult::FixCategory: LookType->setFocus(); return;
    case BookingResult::FixAmount:
        eSuma->selectAll();
        eSuma->setFocus();
        return;
    case BookingResult::ClockGuard: btnCancelClick(); return;
    case BookingResult::Saved:
        pEntry->hide();
        setBrowsing(true);
        Button1Click();
        return;
    }
}

void TsrPrihRazh::btnCancelClick()
{
    pEntry->hide();
    setBrowsing(true);
}

// Reached from the `Visible` button and from Insert in the category box. An open entry panel stays
// on screen but disabled underneath.
void TsrPrihRazh::BitBtn4Click()
{
    if (categoriesOpen())
        return;
    setBrowsing(false);
    btnNew->setEnabled(false);
    if (entryOpen())
        pEntry->setEnabled(false);
    centre(pTypes);
    setTypeEditing(false);
    // An empty list starts a new category at once, but only when no entry panel lies underneath.
    if (lbTypes->count() == 0 && !entryOpen())
        bNewTypeClick();
    else
        bNewType->setFocus();
}

void TsrPrihRazh::setTypeEditing(bool on)
{
    // Editing and browsing the list exclude each other: the name field and its Save/Cancel buttons
    // work only while editing. The list, New and Close work only when not editing.
    typeEditing_ = on;
    eType->setEnabled(on);
    bRecType->setEnabled(on);
    bCancelType->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{lbTypes, bNewType, tpClose})
        w->setEnabled(!on);
    bEditType->setEnabled(!on && lbTypes->count() > 0);
    if (on) {
        eType->selectAll();
        eType->setFocus();
    }
}

void TsrPrihRazh::bNewTypeClick()
{
    // An `editedType_` of 0 tells `saveCategory` this is a new category.
    editedType_ = 0;
    eType->clear();
    setTypeEditing(true);
}

void TsrPrihRazh::bEditTypeClick()
{
    const QListWidgetItem *item = lbTypes->currentItem();
    if (!item)
        return;
    // The selected item's stored id marks which category the save changes.
    editedType_ = item->data(Qt::UserRole).toLongLong();
    eType->setText(item->text());
    setTypeEditing(true);
}

void TsrPrihRazh::bRecTypeClick()
{
    // A blank name is ignored and editing continues.
    if (!typeEditing_ || eType->text().trimmed().isEmpty())
        return;
    qint64 id = editedType_;
    // After the save, `id` is used to reselect that category in both lists.
    const CategorySave r = saveCategory(session_, kind_, id, eType->text());
    // A duplicate name shows the kind's message and keeps the name selected for correction.
    if (r == CategorySave::Duplicate) {
        session_.prompt->show(Prompt::messageCaption(), QString::fromUtf8(bookingConfig(kind_).duplicateText),
                              PromptIcon::Warning);
        eType->selectAll();
        eType->setFocus();
        return;
    }
    setTypeEditing(false);
    fillCategories(id);
    // `Button1Click` re-enables print and export by the grid. `setBrowsing(false)` then freezes
    // the main controls again because the panel is still open.
    btnNew->setEnabled(false); // again after the panel closes
    Button1Click();            // the names in the list may have changed
    setBrowsing(false);
    bNewType->setFocus();
}

void TsrPrihRazh::bCancelTypeClick()
{
    setTypeEditing(false);
    bNewType->setFocus();
}

void TsrPrihRazh::tpCloseClick()
{
    // The panel cannot close in the middle of an edit.
    if (typeEditing_)
        return;
    pTypes->hide();
    // Over an open entry, the panel hands the selected category to `LookType` and returns to the
    // note. Otherwise the main controls are freed.
    if (entryOpen()) {
        pEntry->setEnabled(true);
        if (const QListWidgetItem *item = lbTypes->currentItem())
            LookType->setCurrentIndex(LookType->findData(item->data(Qt::UserRole)));
        eNotes->setFocus();
    } else {
        setBrowsing(true);
    }
}

void TsrPrihRazh::closeEvent(QCloseEvent *event)
{
    // A visible panel blocks closing; otherwise the default close goes ahead.
    if (entryOpen() || categoriesOpen()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TsrPrihRazh::reject()
{
    // Escape leaves a panel first.
    if (categoriesOpen()) {
        // Escape first cancels a category edit, then closes the categories, then cancels an entry,
        // and only then rejects the dialog.
        if (typeEditing_)
            bCancelTypeClick();
        else
            tpCloseClick();
        return;
    }
    if (entryOpen()) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

} // namespace morlenta::finance
