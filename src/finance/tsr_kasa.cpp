/*
 * A cash-desk dialog showing the ledger of a date range in a grouped grid, with the till's balance
 * per currency below it. A manual cash entry panel floats over the disabled body. `range_` is the
 * period in force: the pickers feed `dateChanged`, which corrects the period, and `showRange`
 * writes it back with signals blocked. `btnSprClick` reloads rows from `loadKasa` into `rows_`,
 * and `btnNalClick` refreshes the balances. `btnTransactClick` opens the panel and sets
 * `entering_`; `btnRecClick` passes the entry to `desk_.record` and reacts to its result. While
 * `entering_` is set, closing is refused and Escape only abandons the entry.
 */
#include "finance/tsr_kasa.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/balance_fields.h"
#include "finance/cash_ledger.h"
#include "finance/fiscal_reports.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "finance/report_total.h"
#include "fiscal/fiscal_sale.h"
#include "platform/data_grid.h"
#include "platform/grid_rows_model.h"
#include "platform/money_edit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace morlenta::finance {

namespace {

QDateEdit *datePicker(const char *name, QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return e;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Read-only and focusable only by click, so Tab skips the balance fields.
QLineEdit *balanceField(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

} // namespace

TsrKasa::TsrKasa(Session &session, QWidget *parent)
    : QDialog(parent), session_(session), desk_(session), range_(initialKasaRange(QDate::currentDate()))
{
    setObjectName(QStringLiteral("TsrKasa"));
    setWindowTitle(QStringLiteral("Каса"));
    resize(900, 600);

    // Everything except the transaction panel lives in `body_`, so disabling `body_` freezes the
    // window while the panel stays usable.
    body_ = new QWidget(this);
    Picker2 = datePicker("Picker2", body_);
    Picker3 = datePicker("Picker3", body_);
    btnSpr = button("btnSpr", QStringLiteral("Справка"), body_);
    btnSort = button("btnSort", QStringLiteral("Подредба по подразбиране"), body_);
    btnNal = button("btnNal", QStringLiteral("Наличност"), body_);
    btnTransact = button("btnTransact", QStringLiteral("Нова транзакция..."), body_);
    BitBtn1 = button("BitBtn1", QStringLiteral("Печат"), body_);
    BitBtn2 = button("BitBtn2", QStringLiteral("Експорт"), body_);
    btnExit = button("btnExit", QStringLiteral("Изход"), body_);
    btnXReport = button("btnXReport", QStringLiteral("X отчет"), body_);
    btnZReport = button("btnZReport", QStringLiteral("Z отчет"), body_);
    eBGN = balanceField("eBGN", body_);
    eUSD = balanceField("eUSD", body_);
    eEUR = balanceField("eEUR", body_);

    grKasa = new DataGrid(body_);
    grKasa->setObjectName(QStringLiteral("grKasa"));
    grKasa->setPrompt(session_.prompt);
    grKasa->setPrintFooter(session_.printFooter);
    grKasa->setExportName(QStringLiteral("Spravka_Kasa"), QStringLiteral("Експорт на касовите операции"));
    grKasa->setKeyColumn(QStringLiteral("id"));
    rows_ = new GridRowsModel(this);
    // Eleven fields with no rows yet. `btnSprClick` pushes each row's values in exactly this
    // order, so both lists must change together.
    rows_->setRows({QStringLiteral("id"), QStringLiteral("Data"), QStringLiteral("Chas"),
                    QStringLiteral("inSum"), QStringLiteral("outSum"), QStringLiteral("Val"),
                    QStringLiteral("Notes"), QStringLiteral("User"), QStringLiteral("Suma"),
                    QStringLiteral("idVal"), QStringLiteral("UserID")},
                   {});
    grKasa->setModel(rows_);
    const std::pair<const char *, const char *> captions[] = {
        {"Data", "Дата"},  {"Chas", "Час"},        {"inSum", "Приход"},    {"outSum", "Разход"},
        {"Val", "Валута"}, {"Notes", "Основание"}, {"User", "Потребител"},
    };
    for (const auto &[column, caption] : captions)
        grKasa->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    // These columns keep the raw amount, currency id and user id on each row without showing them.
    for (const char *hidden : {"id", "Suma", "idVal", "UserID"})
        grKasa->setColumnVisible(QLatin1String(hidden), false);
    grKasa->setColumnFormatter(QStringLiteral("Chas"),
                               [](const QVariant &v) { return timeText(v.toTime()); });
    auto money = [](const QVariant &v) {
        // A null cell stays blank; otherwise the amount text is trimmed of padding.
        return v.isNull() ? QString() : amountText(v.toDouble()).trimmed();
    };
    grKasa->setColumnFormatter(QStringLiteral("inSum"), money);
    grKasa->setColumnFormatter(QStringLiteral("outSum"), money);
    const std::pair<const char *, int> widths[] = {{"Data", 110},  {"Chas", 70}, {"inSum", 90},
                                                   {"outSum", 90}, {"Val", 55},  {"Notes", 330},
                                                   {"User", 130}};
    for (const auto &[column, width] : widths)
        grKasa->setColumnWidth(QLatin1String(column), width);
    // Rows are grouped by date; `btnSortClick` then orders them by time within the view.
    grKasa->setGroupColumns({QStringLiteral("Data")});
    // The column layout is stored under "Kasa", or not at all when the session has no settings.
    grKasa->setLayoutKey(QStringLiteral("Kasa"), session_.settings ? &session_.settings->raw() : nullptr);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От:"), body_));
    top->addWidget(Picker2);
    top->addWidget(new QLabel(QStringLiteral("до:"), body_));
    top->addWidget(Picker3);
    top->addWidget(btnSpr);
    top->addStretch();
    top->addWidget(btnSort);

    auto *balances = new QGroupBox(QStringLiteral("Наличност в касата"), body_);
    auto *balanceRow = new QHBoxLayout(balances);
    QLineEdit *const fields[] = {eBGN, eUSD, eEUR};
    // `c - 1` indexes both `fields` and `balanceLabels_`, so these three currencies must be 1, 2
    // and 3 in this order to pair each label with its field.
    for (int c : {CurLeva, CurUsd, CurEur}) {
        balanceLabels_[c - 1] = new QLabel(currencyLabel(c), balances);
        balanceRow->addWidget(balanceLabels_[c - 1]);
        balanceRow->addWidget(fields[c - 1]);
    }
    balanceRow->addWidget(btnNal);
    lblTotal = new QLabel(body_);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->hide();
    lblNote = new QLabel(body_);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->hide();

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnTransact);
    bottom->addSpacing(12);
    bottom->addWidget(btnXReport);
    bottom->addWidget(btnZReport);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(btnExit);

    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(top);
    bodyLayout->addWidget(grKasa, 1);
    bodyLayout->addWidget(lblTotal);
    bodyLayout->addWidget(lblNote);
    bodyLayout->addWidget(balances);
    bodyLayout->addLayout(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(body_);

    // The transaction panel floats over the disabled window.
    pnlTransact = new QFrame(this);
    pnlTransact->setObjectName(QStringLiteral("pnlTransact"));
    pnlTransact->setFrameShape(QFrame::Panel);
    pnlTransact->setFrameShadow(QFrame::Raised);
    pnlTransact->setLineWidth(2);
    pnlTransact->setAutoFillBackground(true);
    PayType = new QComboBox(pnlTransact);
    PayType->setObjectName(QStringLiteral("PayType"));
    // The order of these two items matters: `btnRecClick` passes whether index 0 is chosen into
    // the entry.
    PayType->addItems(
        {QStringLiteral("Изваждане на пари от касата"), QStringLiteral("Внасяне на пари в касата")});
    editSum = new MoneyEdit(pnlTransact, "editSum", CashDesk::amountField());
    eVal = new QComboBox(pnlTransact);
    eVal->setObjectName(QStringLiteral("eVal"));
    EditNote = new QLineEdit(pnlTransact);
    EditNote->setObjectName(QStringLiteral("EditNote"));
    EditNote->setMaxLength(250);
    btnRec = button("btnRec", QStringLiteral("Запис"), pnlTransact);
    btnRec->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("Отказ"), pnlTransact);
    auto *panelTitle = new QLabel(QStringLiteral("<b>Касова транзакция</b>"), pnlTransact);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вид:"), PayType);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(editSum, 1);
    amountRow->addWidget(eVal);
    // The amount row's label comes from the same `CashDesk::amountField()` text that names
    // `editSum`.
    form->addRow(CashDesk::amountField() + QLatin1Char(':'), amountRow);
    form->addRow(QStringLiteral("Основание:"), EditNote);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(btnRec);
    panelButtons->addWidget(btnCancel);
    auto *panelLayout = new QVBoxLayout(pnlTransact);
    panelLayout->addWidget(panelTitle);
    panelLayout->addLayout(form);
    panelLayout->addLayout(panelButtons);
    pnlTransact->setMinimumWidth(460);
    pnlTransact->hide();

    connect(btnSpr, &QPushButton::clicked, this, &TsrKasa::btnSprClick);
    connect(btnSort, &QPushButton::clicked, this, &TsrKasa::btnSortClick);
    connect(btnNal, &QPushButton::clicked, this, &TsrKasa::btnNalClick);
    connect(btnTransact, &QPushButton::clicked, this, &TsrKasa::btnTransactClick);
    connect(btnRec, &QPushButton::clicked, this, &TsrKasa::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TsrKasa::endEntry);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Previews only when `preparePrint` found rows and set the header.
        if (preparePrint())
            grKasa->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grKasa->isEmpty())
            grKasa->exportWithDialog();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    // Without a device on this computer there is nothing to report on.
    const bool device = fiscal::fiscalised(session_);
    btnXReport->setEnabled(device);
    btnZReport->setEnabled(device);
    connect(btnXReport, &QPushButton::clicked, this, [this] { printXReport(session_); });
    connect(btnZReport, &QPushButton::clicked, this, [this] { printZReport(session_); });
    // Each picker tells `dateChanged` which end moved, so the other end is the one corrected.
    connect(Picker2, &QDateEdit::dateChanged, this, [this] { dateChanged(true); });
    connect(Picker3, &QDateEdit::dateChanged, this, [this] { dateChanged(false); });

    // Order matters: the pickers show `range_` before the list loads for that same range, and the
    // balances are filled last.
    showRange();
    btnSprClick();
    btnNalClick();
}

void TsrKasa::showRange()
{
    // The blockers keep `setDate` from emitting `dateChanged`, which would re-enter `dateChanged`
    // and correct the range again.
    const QSignalBlocker b2(Picker2), b3(Picker3);
    Picker2->setDate(range_.from);
    Picker3->setDate(range_.to);
}

void TsrKasa::dateChanged(bool fromChanged)
{
    const QDate today = QDate::currentDate();
    KasaRange r{Picker2->date(), Picker3->date()};
    // The period is corrected against today by the end that moved, then shown. The list is not
    // reloaded: `btnSpr` is only enabled to signal that it is stale.
    range_ = fromChanged ? kasaFromChanged(r, today) : kasaToChanged(r, today);
    showRange();
    btnSpr->setEnabled(true);
}

void TsrKasa::btnSprClick()
{
    // Once the shop has a changeover day, the period's rows may be of both
    // currencies: their totals are in the period's currency, under the list.
    const DayCurrency days(*session_.db);
    // Totals are kept in the own currency of the period's last day; each row adds its amount in
    // its own currency.
    InOutTotal total(days.of(range_.to));
    std::vector<QVariantList> rows;
    for (const KasaRow &r : loadKasa(session_, range_)) {
        total.add(r.amount, r.currency);
        rows.push_back({r.id, r.date, r.time, kasaInSum(r.amount), kasaOutSum(r.amount),
                        currencyLabel(r.currency), r.notes, r.user, r.amount, r.currency, r.userId});
    }
    rows_->setRows(rows_->fields(), std::move(rows));
    // Sums in the grid only over rows of one currency: never leva beside dollars or euro.
    const bool oneCurrency = !desk_.currencyChoice() && !days.mixed(range_.from, range_.to);
    grKasa->setSummedColumns(oneCurrency ? QStringList{QStringLiteral("inSum"), QStringLiteral("outSum")}
                                         : QStringList{});
    // Before any changeover, both labels are emptied and hidden, which `preparePrint` relies on to
    // skip them.
    lblTotal->setVisible(days.changedOver());
    lblTotal->setText(days.changedOver() ? total.text(QStringLiteral("Приход"), QStringLiteral("Разход"))
                                         : QString());
    lblNote->setText(days.changedOver() ? total.note() : QString());
    lblNote->setVisible(!lblNote->text().isEmpty());
    // Disabled until a date changes again.
    btnSpr->setEnabled(false);
    btnSortClick();
    // After sorting by time descending, the first row in view order, the latest of the top date
    // group, becomes current.
    const std::vector<int> order = grKasa->gridModel()->rowsInOrder();
    if (!order.empty())
        grKasa->setCurrentSourceRow(order.front());
}

void TsrKasa::btnSortClick()
{
    grKasa->sortBy(QStringLiteral("Chas"), Qt::DescendingOrder);
    // Expands every date group after sorting so no rows stay collapsed.
    grKasa->fullExpand();
}

void TsrKasa::btnNalClick()
{
    // `cashBalances` gives three amounts, in the same order as `eBGN`, `eUSD` and `eEUR`.
    showBalances(cashBalances(*session_.db));
}

void TsrKasa::showBalances(const std::array<double, 3> &b)
{
    showBalanceFields(*session_.db, b, {eBGN, eUSD, eEUR}, balanceLabels_);
}

void TsrKasa::btnTransactClick()
{
    // The default order is restored before the body is frozen.
    btnSortClick();
    entering_ = true;
    editSum->setText(QStringLiteral("0"));
    EditNote->clear();
    PayType->setCurrentIndex(0);
    // The own currency of today first; the lev is no longer offered once the euro is own.
    const QDate today = QDate::currentDate();
    eVal->clear();
    for (Currency c : offeredCurrencies(ownCurrency(*session_.db, today)))
        eVal->addItem(currencyLabel(c), int(c));
    eVal->setCurrentIndex(0);
    // Without a currency choice the combo stays on the first offered currency, today's own one.
    eVal->setEnabled(desk_.currencyChoice());
    // The period jumps to today so the reload after a save shows the new row. `btnSpr` is enabled
    // because the list still shows the old period.
    range_ = {today, today};
    showRange();
    btnSpr->setEnabled(true);
    body_->setEnabled(false);
    placePanel();
    pnlTransact->show();
    pnlTransact->raise();
    editSum->setFocus();
    editSum->selectAll();
}

void TsrKasa::btnRecClick()
{
    // Second field: true when index 0 of `PayType` is chosen; third: the currency id stored on the
    // chosen `eVal` item.
    const ManualEntry entry{editSum->text(), PayType->currentIndex() == 0, eVal->currentData().toInt(),
                            EditNote->text()};
    CashDesk::Result result;
    try {
        result = desk_.record(entry);
    } catch (const data::DbError &e) {
        // Nothing was written; the entry stays on the panel.
        session_.prompt->error(e.message());
        return;
    }
    // Only a save closes the panel and refreshes the list and balances. Amount problems and a
    // declined entry refocus the amount; a bad reason focuses the note. The clock guard closes the
    // panel without reloading.
    switch (result) {
    case CashDesk::Result::Saved:
        endEntry();
        btnSprClick(); // the period is today: the new row shows
        btnNalClick();
        break;
    case CashDesk::Result::FixAmount:
    case CashDesk::Result::Declined:
        editSum->setFocus();
        editSum->selectAll();
        break;
    case CashDesk::Result::FixReason: EditNote->setFocus(); break;
    case CashDesk::Result::ClockGuard: endEntry(); break;
    }
}

// Shared by the cancel button, Escape and `btnRecClick`. It clears `entering_` so the dialog can
// close again.
void TsrKasa::endEntry()
{
    entering_ = false;
    EditNote->clear();
    pnlTransact->hide();
    body_->setEnabled(true);
    btnTransact->setFocus();
}

bool TsrKasa::preparePrint()
{
    // An empty grid yields false, so print does nothing.
    if (grKasa->isEmpty())
        return false;
    // The first header line is the period; the total and note lines follow only when they have
    // text.
    QStringList lines{QStringLiteral("от ") + dateText(range_.from) + QStringLiteral(" до ") +
                      dateText(range_.to)};
    for (const QLabel *l : {lblTotal, lblNote})
        if (!l->text().isEmpty())
            lines << l->text();
    grKasa->setPrintTitle(QStringLiteral("Касови опрации за периода"), lines);
    // The footer is set again before every print.
    grKasa->setPrintFooter(session_.printFooter);
    return true;
}

void TsrKasa::placePanel()
{
    pnlTransact->adjustSize();
    // Centres the panel, e.g. a 900×600 dialog and a 460×200 panel put it at (220, 200).
    pnlTransact->move((width() - pnlTransact->width()) / 2, (height() - pnlTransact->height()) / 2);
}

void TsrKasa::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps the open panel centred as the dialog is resized.
    if (pnlTransact->isVisible())
        placePanel();
}

void TsrKasa::closeEvent(QCloseEvent *event)
{
    // Closing is allowed only while the window is not entering a transaction.
    if (entering_)
        event->ignore();
}

void TsrKasa::reject()
{
    // Escape while entering calls `endEntry` instead of closing; otherwise it rejects the dialog
    // as usual.
    if (entering_)
        endEntry(); // Escape abandons the entry, the window stays
    else
        QDialog::reject();
}

} // namespace morlenta::finance
