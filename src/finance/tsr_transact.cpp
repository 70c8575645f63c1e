/*
 * Shows one account holder's bookings over a period, the holder's balances in three currencies and
 * a floating panel for a new booking, for the party kind given to the constructor. The holders are
 * read once into holders_, whose order is the order of the holder box, and holder() maps the
 * chosen item back to its entry. btnRefreshClick reloads the rows and the totals labels and always
 * finishes with btnNalClick, which reloads the balances. btnTransactClick opens the panel over the
 * disabled body and sets entering_. btnRecClick books through account_ and, when the booking is
 * done, closes the panel and refreshes. While entering_ is set, closing is refused and Escape only
 * abandons the entry.
 */
#include "finance/tsr_transact.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/balance_fields.h"
#include "finance/cash_desk.h"
#include "finance/cash_ledger.h"
#include "finance/own_currency.h"
#include "finance/report_total.h"
#include "orders/order_register.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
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
#include <QVBoxLayout>

#include <algorithm>

namespace morlenta::finance {

namespace {

// Set by the window's own rules: no change signal back into them.
void setDateQuietly(QDateEdit *e, const QDate &d)
{
    // The blocker stops dateChanged for its scope, so the dateChanged handlers neither rerun the
    // period correction nor re-enable the refresh button.
    const QSignalBlocker block(e);
    setDateOf(e, d);
}

// A read-only, right-aligned balance box that takes focus only by a click, so Tab passes over it.
QLineEdit *balanceField(const char *name, QWidget *parent)
{
    QLineEdit *e = namedLineEdit(parent, name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

} // namespace

TsrTransact::TsrTransact(Session &session, Party party, QWidget *parent)
    : QDialog(parent), session_(session), account_(session, party),
      holders_(loadAccountHolders(*session.db, party))
{
    // The party's configuration supplies the object name, titles, export name and caption, layout
    // key and labels, so one class serves each party.
    const PartyConfig &c = partyConfig(party);
    auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };
    setObjectName(QLatin1String(c.objectName));
    setWindowTitle(text(c.title));
    resize(900, 600);

    body_ = new QWidget(this);
    cmbDost = namedComboBox(body_, "cmbDost");
    // Item i of the box carries holders_[i], and holder() depends on that order.
    for (const AccountHolder &h : holders_)
        cmbDost->addItem(h.name, h.id);
    cmbDost->setMinimumWidth(240);
    date1 = clearableDateEdit(body_, "date1");
    date2 = clearableDateEdit(body_, "date2");
    btnRefresh = namedButton(body_, "btnRefresh", QStringLiteral("Справка"));
    btnNal = namedButton(body_, "btnNal", QStringLiteral("Задължения"));
    btnTransact = namedButton(body_, "btnTransact", QStringLiteral("Нова транзакция..."));
    btnPrn = namedButton(body_, "btnPrn", QStringLiteral("Печат"));
    TBItem1 = namedButton(body_, "TBItem1", QStringLiteral("Експорт"));
    BitBtn4 = namedButton(body_, "BitBtn4", QStringLiteral("Изход"));
    eBGN = balanceField("eBGN", body_);
    eUSD = balanceField("eUSD", body_);
    eEUR = balanceField("eEUR", body_);

    grid = new DataGrid(body_);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QLatin1String(c.exportName), text(c.exportCaption));
    grid->setKeyColumn(QStringLiteral("id"));
    // The columns are fixed here with no rows; btnRefreshClick passes the same fields back and
    // replaces only the rows.
    rows_ = new GridRowsModel(this);
    rows_->setRows({QStringLiteral("id"), QStringLiteral("data"), QStringLiteral("chas"),
                    QStringLiteral("inpSum"), QStringLiteral("outSum"), QStringLiteral("Val"),
                    QStringLiteral("Notes"), QStringLiteral("Unp"), QStringLiteral("Suma"),
                    QStringLiteral("idVal")},
                   {});
    grid->setModel(rows_);
    const std::pair<const char *, const char *> captions[] = {
        {"data", "Дата"},  {"chas", "Час"},        {"inpSum", "Задължение"}, {"outSum", "Плащане"},
        {"Val", "Валута"}, {"Notes", "Основание"}, {"Unp", "УНП"},
    };
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    // id is the grid's key column; Suma and idVal keep each row's raw amount and currency beside
    // the split, labelled columns.
    for (const char *hidden : {"id", "Suma", "idVal"})
        grid->setColumnVisible(QLatin1String(hidden), false);
    // A supplier's account has no sale numbers.
    grid->setColumnVisible(QStringLiteral("Unp"), party == Party::Client);
    grid->setColumnFormatter(QStringLiteral("chas"), [](const QVariant &v) { return timeText(v.toTime()); });
    // A null value, on the side a row does not use, gives an empty cell; other values go through
    // amountText with the padding trimmed.
    auto money = [](const QVariant &v) {
        return v.isNull() ? QString() : amountText(v.toDouble()).trimmed();
    };
    grid->setColumnFormatter(QStringLiteral("inpSum"), money);
    grid->setColumnFormatter(QStringLiteral("outSum"), money);
    const std::pair<const char *, int> widths[] = {{"data", 160},   {"chas", 70}, {"inpSum", 100},
                                                   {"outSum", 100}, {"Val", 55},  {"Notes", 380},
                                                   {"Unp", 170}};
    for (const auto &[column, width] : widths)
        grid->setColumnWidth(QLatin1String(column), width);
    grid->setGroupColumns({QStringLiteral("data")});
    grid->setLayoutKey(QLatin1String(c.layoutKey), session_.settings ? &session_.settings->raw() : nullptr);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(text(c.chooserLabel), body_));
    top->addWidget(cmbDost);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("От:"), body_));
    top->addWidget(date1);
    top->addWidget(new QLabel(QStringLiteral("до:"), body_));
    top->addWidget(date2);
    top->addWidget(btnRefresh);
    top->addStretch();

    auto *balances = new QGroupBox(text(c.balancesTitle), body_);
    auto *balanceRow = new QHBoxLayout(balances);
    // Both fields and balanceLabels_ are indexed by cur - 1, which needs CurLeva, CurUsd and
    // CurEur to be 1, 2 and 3 in that order.
    QLineEdit *const fields[] = {eBGN, eUSD, eEUR};
    for (int cur : {CurLeva, CurUsd, CurEur}) {
        balanceLabels_[cur - 1] = new QLabel(currencyLabel(cur), balances);
        balanceRow->addWidget(balanceLabels_[cur - 1]);
        balanceRow->addWidget(fields[cur - 1]);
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
    bottom->addStretch();
    bottom->addWidget(btnPrn);
    bottom->addWidget(TBItem1);
    bottom->addWidget(BitBtn4);

    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(top);
    bodyLayout->addWidget(grid, 1);
    bodyLayout->addWidget(lblTotal);
    bodyLayout->addWidget(lblNote);
    bodyLayout->addWidget(balances);
    bodyLayout->addLayout(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(body_);

    // The entry panel floats over the disabled window.
    pPay = new QFrame(this);
    pPay->setObjectName(QStringLiteral("pPay"));
    pPay->setFrameShape(QFrame::Panel);
    pPay->setFrameShadow(QFrame::Raised);
    pPay->setLineWidth(2);
    pPay->setAutoFillBackground(true);
    PayType = namedComboBox(pPay, "PayType");
    // Each kind carries its direction as an int, which btnRecClick turns back into an
    // AccountDirection; item 0 is the one preselected for each new entry.
    for (AccountDirection d : {AccountDirection::Lower, AccountDirection::Raise})
        PayType->addItem(directionCaption(party, d), int(d));
    eSuma = new MoneyEdit(pPay, "eSuma", CashDesk::amountField());
    eVal = namedComboBox(pPay, "eVal");
    eNote = namedLineEdit(pPay, "eNote", 250);
    btnRec = namedButton(pPay, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(pPay, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Вид:"), PayType);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(eSuma, 1);
    amountRow->addWidget(eVal);
    // The amount row's label is taken from the money field's own name.
    form->addRow(eSuma->fieldName() + QLatin1Char(':'), amountRow);
    form->addRow(QStringLiteral("Основание:"), eNote);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(btnRec);
    panelButtons->addWidget(btnCancel);
    auto *panelLayout = new QVBoxLayout(pPay);
    panelLayout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(text(c.panelTitle)), pPay));
    panelLayout->addLayout(form);
    panelLayout->addLayout(panelButtons);
    pPay->setMinimumWidth(460);
    pPay->hide();

    // holder() is null when no item is chosen, so refreshing is possible only with a holder.
    connect(cmbDost, &QComboBox::currentIndexChanged, this, [this] { btnRefresh->setEnabled(holder()); });
    connect(date1, &QDateEdit::dateChanged, this, [this] { dateChanged(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { dateChanged(false); });
    connect(btnRefresh, &QPushButton::clicked, this, &TsrTransact::btnRefreshClick);
    connect(btnNal, &QPushButton::clicked, this, &TsrTransact::btnNalClick);
    connect(btnTransact, &QPushButton::clicked, this, &TsrTransact::btnTransactClick);
    connect(btnRec, &QPushButton::clicked, this, &TsrTransact::btnRecClick);
    // Enter in the reason field records the entry, as the record button does.
    onEnterOnly(eNote, [this] { btnRecClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TsrTransact::endEntry);
    connect(btnPrn, &QPushButton::clicked, this, [this] {
        if (preparePrint())
            grid->printPreview();
    });
    connect(TBItem1, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(BitBtn4, &QPushButton::clicked, this, &TsrTransact::close);

    // The first period is set quietly, so dateChanged does not correct it, and the first holder's
    // account is then loaded at once.
    const AccountPeriod start = initialAccountPeriod(QDate::currentDate());
    setDateQuietly(date1, start.from);
    setDateQuietly(date2, start.to);
    btnRefreshClick();
}

// Null for index -1, when the box is empty or has no choice, and for any index past holders_; the
// pointer stays valid while holders_ is unchanged.
const AccountHolder *TsrTransact::holder() const
{
    const int i = cmbDost->currentIndex();
    return i >= 0 && size_t(i) < holders_.size() ? &holders_[size_t(i)] : nullptr;
}

AccountPeriod TsrTransact::period() const
{
    return {dateOf(date1), dateOf(date2)};
}

// The period is corrected by the orders rule against the current date, not a stored one; any
// change re-enables refreshing when a holder is chosen.
void TsrTransact::dateChanged(bool fromChanged)
{
    QDate from = dateOf(date1), to = dateOf(date2);
    orders::correctPeriod(from, to, fromChanged, QDate::currentDate());
    setDateQuietly(date1, from);
    setDateQuietly(date2, to);
    btnRefresh->setEnabled(holder());
}

void TsrTransact::btnRefreshClick()
{
    // An empty end box is filled with today before the rows and totals are read.
    if (!dateOf(date2).isValid())
        setDateQuietly(date2, QDate::currentDate());
    // Once the shop has a changeover day, the period's rows may be of both
    // currencies: their totals are in the period's currency, under the list.
    const DayCurrency days(*session_.db);
    const QDate from = dateOf(date1), to = dateOf(date2);
    // The totals' currency is that of the period's end date; every loaded row is added in its own
    // currency.
    InOutTotal total(days.ofPeriod(to, QDate::currentDate()));
    std::vector<QVariantList> rows;
    // Without a holder the list is emptied and the totals get no rows.
    if (const AccountHolder *h = holder()) {
        for (const AccountRow &r : loadAccount(*session_.db, account_.party(), h->id, period())) {
            total.add(r.amount, r.currency);
            // kasaInSum and kasaOutSum put the one amount on the liability or the payment side;
            // the signed amount and the currency code ride along in the hidden columns.
            rows.push_back({r.id, r.date, r.time, kasaInSum(r.amount), kasaOutSum(r.amount),
                            currencyLabel(r.currency), r.notes, r.unp, r.amount, r.currency});
        }
    }
    rows_->setRows(rows_->fields(), std::move(rows));
    // Sums in the grid only over rows of one currency: never leva beside dollars or euro.
    const bool oneCurrency = !account_.currencyChoice() && !days.mixed(from, to);
    grid->setSummedColumns(oneCurrency ? QStringList{QStringLiteral("inpSum"), QStringLiteral("outSum")}
                                       : QStringList{});
    // Before any changeover both labels stay empty and hidden, which also keeps them out of
    // preparePrint's heading.
    lblTotal->setVisible(days.changedOver());
    lblTotal->setText(days.changedOver()
                          ? total.text(QStringLiteral("Задължения"), QStringLiteral("Плащания"))
                          : QString());
    lblNote->setText(days.changedOver() ? total.note() : QString());
    lblNote->setVisible(!lblNote->text().isEmpty());
    // The first row in the grid's own order, not the first loaded, becomes current.
    const std::vector<int> order = grid->gridModel()->rowsInOrder();
    if (!order.empty()) {
        grid->fullExpand();
        grid->setCurrentSourceRow(order.front());
    }
    // Refreshing waits for the next holder or date change; the balances are always reloaded after
    // the rows.
    btnRefresh->setEnabled(false);
    btnNalClick();
}

void TsrTransact::btnNalClick()
{
    // Zero balances when no holder is chosen.
    std::array<double, 3> b{0, 0, 0};
    if (const AccountHolder *h = holder())
        b = accountBalances(*session_.db, account_.party(), h->id);
    showBalances(b);
}

void TsrTransact::showBalances(const std::array<double, 3> &b)
{
    showBalanceFields(*session_.db, b, {eBGN, eUSD, eEUR}, balanceLabels_);
}

void TsrTransact::btnTransactClick()
{
    // Without a holder the panel does not open.
    if (!holder())
        return;
    entering_ = true;
    PayType->setCurrentIndex(0);
    // The amount starts at 0, selected so the first keystroke replaces it.
    eSuma->setText(QStringLiteral("0"));
    // The own currency of today first; the lev is no longer offered once the euro is own.
    eVal->clear();
    for (Currency cur : offeredCurrencies(ownCurrency(*session_.db, QDate::currentDate())))
        eVal->addItem(currencyLabel(cur), int(cur));
    eVal->setCurrentIndex(0);
    // Without a currency choice the box stays on the first offered currency, the own currency of
    // today.
    eVal->setEnabled(account_.currencyChoice());
    eNote->clear();
    // The body is disabled before the panel is centred and raised over it; endEntry reverses each
    // step.
    body_->setEnabled(false);
    placePanel();
    pPay->show();
    pPay->raise();
    eSuma->setFocus();
    eSuma->selectAll();
}

void TsrTransact::btnRecClick()
{
    const AccountHolder *h = holder();
    // Guards the Enter shortcut too: nothing happens unless the panel is open and a holder is
    // chosen.
    if (!entering_ || !h)
        return;
    // The texts are passed as typed; checking the amount and reason is left to PartyAccount::book,
    // whose result picks the next step.
    const AccountEntry entry{eSuma->text(), AccountDirection(PayType->currentData().toInt()),
                             eVal->currentData().toInt(), eNote->text()};
    PartyAccount::Result result;
    try {
        result = account_.book(*h, entry);
    } catch (const data::DbError &e) {
        // Nothing was written; the entry stays on the panel.
        session_.prompt->error(e.message());
        return;
    }
    // Only Booked closes the panel and reloads; FixAmount and Declined return to the amount,
    // FixReason to the reason, and NoHolder or NotAllowed close the panel without reloading.
    switch (result) {
    case PartyAccount::Result::Booked:
        endEntry();
        btnRefreshClick(); // the new row and the balances
        break;
    case PartyAccount::Result::FixAmount:
    case PartyAccount::Result::Declined:
        eSuma->setFocus();
        eSuma->selectAll();
        break;
    case PartyAccount::Result::FixReason: eNote->setFocus(); break;
    case PartyAccount::Result::NoHolder:
    case PartyAccount::Result::NotAllowed: endEntry(); break;
    }
}

void TsrTransact::endEntry()
{
    entering_ = false;
    pPay->hide();
    body_->setEnabled(true);
    cmbDost->setFocus();
}

// Builds the print heading and returns false, so nothing is previewed, without a holder or without
// rows.
bool TsrTransact::preparePrint()
{
    const AccountHolder *h = holder();
    if (!h || grid->isEmpty())
        return false;
    grid->fullExpand();
    // The balances are read again from the database at print time, not taken from the balance
    // boxes.
    const auto b = accountBalances(*session_.db, account_.party(), h->id);
    QString owed = QStringLiteral("Задължения:");
    // Each shown balance adds its amount and currency label followed by "; ".
    for (const ShownBalance &s : shownBalances(b, ownCurrency(*session_.db, QDate::currentDate()), true))
        owed += amountText(s.amount) + QLatin1Char(' ') + currencyLabel(s.currency) + QStringLiteral("; ");
    QStringList lines{QString(), owed,
                      QStringLiteral("Финансови операции за периода ") + dateText(dateOf(date1)) +
                          QStringLiteral("-") + dateText(dateOf(date2))};
    // The totals and note labels join the heading only when they carry text, that is after a
    // changeover.
    for (const QLabel *l : {lblTotal, lblNote})
        if (!l->text().isEmpty())
            lines << l->text();
    grid->setPrintTitle(h->name, lines);
    grid->setPrintFooter(session_.printFooter);
    return true;
}

void TsrTransact::placePanel()
{
    // adjustSize first, so the centring uses the panel's current size.
    pPay->adjustSize();
    pPay->move((width() - pPay->width()) / 2, (height() - pPay->height()) / 2);
}

void TsrTransact::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps the open panel centred when the window is resized.
    if (pPay->isVisible())
        placePanel();
}

void TsrTransact::closeEvent(QCloseEvent *event)
{
    // A close while an entry is open is ignored; otherwise the event keeps its default acceptance.
    if (entering_)
        event->ignore();
}

void TsrTransact::reject()
{
    if (entering_)
        endEntry(); // Escape abandons the entry, the window stays
    else
        QDialog::reject();
}

} // namespace morlenta::finance
