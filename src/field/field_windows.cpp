/*
 * Two dialogs: TfrmExt, the register of devices sent to outside services, and TfrmProtocols, the
 * list of cash register repair protocols. TfrmExt loads a selection into its grid and shows the
 * current row's order beside it. It opens one of two inline panels, for a return or a payment.
 * While a panel is open, the grid and the other controls are disabled, and the panel acts on the
 * row id kept in panelId_. The writes go through recordReturn and payExternal, and reload then
 * restores the current row. TfrmProtocols lists the protocols grouped under one heading line each.
 * It extends the chosen protocol and prints the new one from the values the extension returned.
 */
#include "field/field_windows.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "data/database.h"
#include "documents/document_output.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "field/externals.h"
#include "field/protocols.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/grid_model.h"
#include "platform/grid_rows_model.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "stock/posted_currency.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace morlenta::field {

namespace {

QString yesNoText(const QVariant &v)
{
    // There are three states: null shows an empty cell, true shows "Да" and false shows "Не".
    return v.isNull() ? QString() : v.toBool() ? QStringLiteral("Да") : QStringLiteral("Не");
}

QString shownDate(const QVariant &v)
{
    return v.isNull() ? QString() : dateText(v.toDate());
}

// Each item's data is the currency id, which selectCurrency and the write calls read back. The own
// currency is always offered; the others are offered only when the preferences allow multiple
// currencies.
void fillCurrencies(QComboBox *box, const Session &session)
{
    // The own currency of today first; from the changeover on the lev is closed.
    const int own = finance::ownCurrency(*session.db, QDate::currentDate());
    box->clear();
    for (int c : stock::offeredCurrencies(own))
        if (c == own || finance::multiCurrency(session.prefs))
            box->addItem(currencyLabel(c), c);
}

void selectCurrency(QComboBox *box, int currency)
{
    const int at = box->findData(currency);
    // An id not in the box falls back to the first item, so a currency that is no longer offered
    // never leaves the box without a selection.
    box->setCurrentIndex(at >= 0 ? at : 0);
}

QFrame *panel(QWidget *parent, const char *name, const QString &title)
{
    // The panel starts hidden, and its layout is a QVBoxLayout; the constructor relies on that
    // when it casts pBack->layout() and pPay->layout().
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(p);
    // The title is escaped because the label renders the bold tags as rich text.
    auto *head = new QLabel(QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>"), p);
    layout->addWidget(head);
    p->hide();
    return p;
}

// The typed amount, or nothing when the window's check must stop: a third
// decimal or an amount too large is named by the parser, anything else that
// is not an amount by `general`. A minus still reaches the window's own check.
std::optional<double> typedAmount(MoneyEdit *box, Prompt &prompt, const QString &general)
{
    const MoneyInput typed = box->input();
    if (typed.ok())
        return typed.value.amount();
    // The box gets the focus and its text is selected, so the clerk can retype the amount at once.
    prompt.warning(finance::amountRefusal(typed, general));
    box->setFocus();
    box->selectAll();
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------
// TfrmExt

TfrmExt::TfrmExt(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TfrmExt"));
    setWindowTitle(QStringLiteral("Външни ремонти"));
    // F1 in this dialog opens the help topic bound here.
    bindHelpKey(this, QStringLiteral("ВъншниРемонти"));

    auto *choices = new QGroupBox(QStringLiteral("Справка"), this);
    rb1 = new QRadioButton(choiceCaption(ExtChoice::NotReturned), choices);
    rb2 = new QRadioButton(choiceCaption(ExtChoice::Unpaid), choices);
    rb3 = new QRadioButton(choiceCaption(ExtChoice::Sent), choices);
    rb4 = new QRadioButton(choiceCaption(ExtChoice::Returned), choices);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2->setObjectName(QStringLiteral("rb2"));
    rb3->setObjectName(QStringLiteral("rb3"));
    rb4->setObjectName(QStringLiteral("rb4"));
    // The two period boxes can be cleared, and a cleared box counts as an open end of the period.
    date1 = clearableDateEdit(choices, "date1");
    date2 = clearableDateEdit(choices, "date2");
    BitBtn3 = namedButton(choices, "BitBtn3", QStringLiteral("Зареди"));
    auto *choiceLayout = new QHBoxLayout(choices);
    for (QRadioButton *rb : {rb1, rb2, rb3, rb4})
        choiceLayout->addWidget(rb);
    choiceLayout->addSpacing(12);
    choiceLayout->addWidget(new QLabel(QStringLiteral("от"), choices));
    choiceLayout->addWidget(date1);
    choiceLayout->addWidget(new QLabel(QStringLiteral("до"), choices));
    choiceLayout->addWidget(date2);
    choiceLayout->addStretch();
    choiceLayout->addWidget(BitBtn3);

    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("vynshni_remonti"), QStringLiteral("Експорт на външните ремонти"));
    eOrder = new QTextBrowser(this);
    eOrder->setObjectName(QStringLiteral("eOrder"));
    eOrder->setMinimumWidth(280);
    auto *middle = new QHBoxLayout;
    middle->addWidget(grid, 3);
    middle->addWidget(eOrder, 1);

    btnBack = namedButton(this, "btnBack", QStringLiteral("Връщане"));
    btnTransact = namedButton(this, "btnTransact", QStringLiteral("Плащане"));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    // With autoDefault off, Enter typed into a panel field does not press one of these buttons.
    for (QPushButton *b : {btnBack, btnTransact, BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(btnExit);
    btnExit->setAutoDefault(false);

    // The return of a device.
    pBack = panel(this, "pBack", QStringLiteral("Връщане от външен сервиз"));
    cmbBackOk = namedComboBox(pBack, "cmbBackOk");
    cmbBackOk->addItems({QStringLiteral("Върнат ремонтиран"), QStringLiteral("Върнат без ремонт")});
    dateBack = new QDateEdit(pBack);
    dateBack->setObjectName(QStringLiteral("dateBack"));
    dateBack->setCalendarPopup(true);
    dateBack->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    chkPayNow = new QCheckBox(QStringLiteral("Плащане веднага"), pBack);
    chkPayNow->setObjectName(QStringLiteral("chkPayNow"));
    ePrice = new MoneyEdit(pBack, "ePrice", QStringLiteral("Цена на външния сервиз"));
    cmbBackVal = namedComboBox(pBack, "cmbBackVal");
    btnYes = namedButton(pBack, "btnYes", QStringLiteral("Запис"));
    btnNo = namedButton(pBack, "btnNo", QStringLiteral("Отказ"));
    auto *backForm = new QFormLayout;
    backForm->addRow(QStringLiteral("Резултат:"), cmbBackOk);
    backForm->addRow(QStringLiteral("Дата на връщане:"), dateBack);
    auto *priceRow = new QHBoxLayout;
    priceRow->addWidget(ePrice);
    priceRow->addWidget(cmbBackVal);
    backForm->addRow(ePrice->fieldName() + QLatin1Char(':'), priceRow);
    backForm->addRow(QString(), chkPayNow);
    auto *backButtons = new QHBoxLayout;
    backButtons->addStretch();
    backButtons->addWidget(btnYes);
    backButtons->addWidget(btnNo);
    static_cast<QVBoxLayout *>(pBack->layout())->addLayout(backForm);
    static_cast<QVBoxLayout *>(pBack->layout())->addLayout(backButtons);

    // The payment of the outside service.
    pPay = panel(this, "pPay", QStringLiteral("Плащане на външен сервиз"));
    lblPay = new QLabel(pPay);
    lblPay->setObjectName(QStringLiteral("lblPay"));
    lblPay->setTextFormat(Qt::PlainText); // a service name may hold "<" or "&"
    static_cast<QVBoxLayout *>(pPay->layout())->addWidget(lblPay);
    ePay = new MoneyEdit(pPay, "ePay", QStringLiteral("Сума"));
    cmbPayVal = namedComboBox(pPay, "cmbPayVal");
    btnPay = namedButton(pPay, "btnPay", QStringLiteral("Плати"));
    btnPayNo = namedButton(pPay, "btnPayNo", QStringLiteral("Отказ"));
    auto *payRow = new QHBoxLayout;
    payRow->addWidget(new QLabel(ePay->fieldName() + QLatin1Char(':'), pPay));
    payRow->addWidget(ePay);
    payRow->addWidget(cmbPayVal);
    payRow->addStretch();
    payRow->addWidget(btnPay);
    payRow->addWidget(btnPayNo);
    static_cast<QVBoxLayout *>(pPay->layout())->addLayout(payRow);
    // Both currency boxes are filled once, with the own currency as it stands on the day the
    // window opens.
    fillCurrencies(cmbBackVal, session_);
    fillCurrencies(cmbPayVal, session_);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(choices);
    layout->addWidget(lblCaption);
    layout->addLayout(middle, 1);
    layout->addWidget(pBack);
    layout->addWidget(pPay);
    layout->addLayout(buttons);

    for (QRadioButton *rb : {rb1, rb2, rb3, rb4})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                choiceChanged();
        });
    // The flag tells correctExtPeriod which box the clerk just changed, so that box is the one
    // that gives way when the dates cross.
    connect(date1, &QDateEdit::dateChanged, this, [this] { dateChanged(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { dateChanged(false); });
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmExt::BitBtn3Click);
    connect(grid, &DataGrid::currentRecordChanged, this, [this] { rowChanged(); });
    connect(btnBack, &QPushButton::clicked, this, &TfrmExt::btnBackClick);
    connect(btnYes, &QPushButton::clicked, this, &TfrmExt::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, [this] { openPanel(pBack, false); });
    connect(btnTransact, &QPushButton::clicked, this, &TfrmExt::btnTransactClick);
    connect(btnPay, &QPushButton::clicked, this, &TfrmExt::btnPayClick);
    connect(btnPayNo, &QPushButton::clicked, this, [this] { openPanel(pPay, false); });
    // A return without repair writes price 0, so its price and currency fields are disabled.
    connect(cmbBackOk, &QComboBox::currentIndexChanged, this, [this](int i) {
        ePrice->setEnabled(i == 0);
        cmbBackVal->setEnabled(i == 0);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (grid->isEmpty())
            return;
        grid->setPrintTitle(caption_);
        grid->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    rb1->setChecked(true);
    choiceChanged();
    // Nothing is loaded at opening: rowChanged on the empty grid disables the row and print
    // buttons until Зареди is pressed.
    rowChanged();
    resize(1100, 600);
}

void TfrmExt::choiceChanged()
{
    // Only Sent and Returned use the dates, matching externalsSelection.
    const bool dated = rb3->isChecked() || rb4->isChecked();
    date1->setEnabled(dated);
    date2->setEnabled(dated);
}

void TfrmExt::dateChanged(bool fromChanged)
{
    QDate from = dateOf(date1), to = dateOf(date2);
    correctExtPeriod(from, to, fromChanged, today_);
    // The blockers stop setDateOf from firing dateChanged again while the corrected dates are
    // written back.
    const QSignalBlocker b1(date1), b2(date2);
    setDateOf(date1, from);
    setDateOf(date2, to);
}

void TfrmExt::BitBtn3Click()
{
    const ExtChoice choice = rb1->isChecked()   ? ExtChoice::NotReturned
                             : rb2->isChecked() ? ExtChoice::Unpaid
                             : rb3->isChecked() ? ExtChoice::Sent
                                                : ExtChoice::Returned;
    const Selection s = externalsSelection(choice, dateOf(date1), dateOf(date2));
    // The clerk asked for this list, so an empty result is announced.
    load(s.sql, s.params, s.caption, true);
}

void TfrmExt::showOrder(qint64 idPor)
{
    const Selection s = externalsOfOrder(idPor);
    load(s.sql, s.params, s.caption, true);
}

void TfrmExt::load(const QString &sql, const QVariantList &params, const QString &caption, bool warnEmpty)
{
    // The query, its parameters and its caption are kept so reload can repeat the same list after
    // a write.
    sql_ = sql;
    params_ = params;
    caption_ = caption;
    lblCaption->setText(caption);
    grid->setQuery(*session_.db, sql, params);
    // The id column is hidden, but currentId and reload still read it.
    grid->setColumnVisible(QStringLiteral("id"), false);
    const std::pair<const char *, const char *> captions[] = {
        {"idPor", "Поръчка №"},    {"Contragent", "Външен сервиз"},
        {"Adres", "Адрес"},        {"DateSend", "Изпратен на"},
        {"back", "Върнат"},        {"DateBack", "Върнат на"},
        {"success", "Ремонтиран"}, {"Price", "Цена"},
        {"idVal", "Валута"},       {"payed", "Платен"}};
    for (const auto &[column, text] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(text));
    for (const char *c : {"back", "success", "payed"})
        grid->setColumnFormatter(QLatin1String(c), yesNoText);
    for (const char *c : {"DateSend", "DateBack"})
        grid->setColumnFormatter(QLatin1String(c), shownDate);
    grid->setColumnFormatter(QStringLiteral("Price"), [](const QVariant &v) {
        return v.isNull() ? QString() : moneyText(v.toDouble());
    });
    grid->setColumnFormatter(QStringLiteral("idVal"), [](const QVariant &v) {
        return v.isNull() ? QString() : currencyLabel(v.toInt());
    });
    grid->finishLoading();
    if (grid->isEmpty()) {
        if (warnEmpty)
            session_.prompt->warning(QStringLiteral("Няма намерени данни по зададените критерии"));
    } else {
        grid->fullExpand();
        grid->bestFit();
        // The first row becomes current, so the order pane and the buttons have a row to show.
        grid->setCurrentSourceRow(0);
        grid->view()->setFocus();
    }
    rowChanged();
}

void TfrmExt::reload()
{
    const qint64 id = currentId();
    // No warning is given on reload. A row that leaves the list, for example a device just
    // returned in the not-returned list, then falls back to load's choice of the first row.
    load(sql_, params_, caption_, false);
    const int at = grid->sourceRowWhere(QStringLiteral("id"), id);
    if (at >= 0)
        grid->setCurrentSourceRow(at);
    rowChanged();
}

qint64 TfrmExt::currentId() const
{
    // A result of 0 stands for no row, which rowChanged tests as false.
    if (grid->isEmpty() || grid->currentSourceRow() < 0)
        return 0;
    return grid->currentValue(QStringLiteral("id")).toLongLong();
}

void TfrmExt::rowChanged()
{
    // The row is read afresh from the database rather than from the grid, so the buttons follow
    // changes made by another computer since the list was loaded.
    const auto row = currentId() ? loadExternal(*session_.db, currentId()) : std::nullopt;
    // While a panel is open, all four buttons stay disabled whatever the row is.
    const bool idle = !pBack->isVisible() && !pPay->isVisible();
    btnBack->setEnabled(idle && row && !row->back);
    btnTransact->setEnabled(idle && row && row->back && row->success && !row->payed);
    BitBtn1->setEnabled(idle && !grid->isEmpty());
    BitBtn2->setEnabled(idle && !grid->isEmpty());
    if (!row) {
        eOrder->clear();
        return;
    }
    QSqlQuery q = session_.db->exec(QStringLiteral("select * from porychka where idPor = ?"), {row->idPor});
    if (!q.next()) {
        eOrder->setPlainText(QStringLiteral("Поръчка № %1 не е намерена").arg(row->idPor));
        return;
    }
    const QSqlRecord r = q.record();
    auto v = [&](const char *name) { return r.value(QLatin1String(name)); };
    // The lines are read by column name from the order row; a missing column gives an empty value.
    const std::pair<const char *, QString> lines[] = {
        {"Поръчка №", QString::number(row->idPor)}, {"Дата", shownDate(v("PorDate"))},
        {"Артикул", v("Art").toString()},           {"Марка", v("Marka").toString()},
        {"Модел", v("Model").toString()},           {"Сериен номер", v("Serial").toString()},
        {"Окомплектовка", v("Aks").toString()},     {"Работа", v("Trud").toString()},
        {"Забележка", v("por_note").toString()},    {"Клиент", v("clientNames").toString()},
        {"Адрес", v("clientAdres").toString()},     {"Телефони", v("clientPhones").toString()},
        {"Фискална памет", v("Fiscal").toString()},
    };
    QString html;
    for (const auto &[label, value] : lines)
        html += QStringLiteral("<b>") + QString::fromUtf8(label) + QStringLiteral(":</b> ") +
                value.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                QStringLiteral("<br>");
    eOrder->setHtml(html);
}

void TfrmExt::openPanel(QFrame *p, bool open)
{
    p->setVisible(open);
    // rb1's parent is the choices group box, so the whole choice area is disabled. The return and
    // payment buttons are handled by rowChanged through its idle check.
    for (QWidget *w :
         {static_cast<QWidget *>(grid), static_cast<QWidget *>(rb1->parentWidget()),
          static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BitBtn2), static_cast<QWidget *>(btnExit)})
        w->setEnabled(!open);
    rowChanged();
}

void TfrmExt::reject()
{
    // An open panel is closed first, as its own cancel would.
    if (pBack->isVisible()) {
        openPanel(pBack, false);
        return;
    }
    if (pPay->isVisible()) {
        openPanel(pPay, false);
        return;
    }
    QDialog::reject();
}

void TfrmExt::btnBackClick()
{
    // The enabled state is checked again, so a call with no returnable row does nothing.
    if (!btnBack->isEnabled())
        return;
    // The id is remembered because the panel must act on this row even if the grid changes before
    // it is saved.
    panelId_ = currentId();
    cmbBackOk->setCurrentIndex(0);
    ePrice->setEnabled(true);
    cmbBackVal->setEnabled(true);
    dateBack->setDate(today_);
    chkPayNow->setChecked(true);
    ePrice->setText(QStringLiteral("0"));
    // Currency 1 is preselected; if it is not offered, the first item is chosen.
    selectCurrency(cmbBackVal, 1);
    openPanel(pBack, true);
    ePrice->setFocus();
    ePrice->selectAll();
}

void TfrmExt::btnYesClick()
{
    if (!session_.hasRight(Right::ExternalService))
        return;
    Prompt &prompt = *session_.prompt;
    const qint64 id = panelId_;
    // The row is read again, so the date check uses its current send date.
    const auto row = loadExternal(*session_.db, id);
    if (!row)
        return;
    ReturnInput in;
    in.repaired = cmbBackOk->currentIndex() == 0;
    in.dateBack = dateBack->date();
    in.currency = cmbBackVal->currentData().toInt();
    // recordReturn makes the same check; it is made here too so the date field can be reset and
    // focused.
    if (row->dateSend.isValid() && in.dateBack < row->dateSend) {
        prompt.info(returnBeforeSendingText());
        dateBack->setDate(today_);
        dateBack->setFocus();
        return;
    }
    if (in.repaired) {
        const auto price = typedAmount(ePrice, prompt, notANumberText());
        if (!price)
            return;
        if (*price < 0) {
            prompt.warning(negativePriceText());
            ePrice->setFocus();
            return;
        }
        // A zero price needs the clerk's confirmation here, because recordReturn does not ask.
        if (*price == 0 && !prompt.yesNo(zeroValueQuestion())) {
            ePrice->setFocus();
            return;
        }
        in.price = *price;
    }
    ReturnResult recorded = ReturnResult::Missing;
    try {
        recorded = recordReturn(session_, id, in);
    } catch (const data::DbError &e) {
        prompt.error(e.message());
        return;
    }
    switch (recorded) {
    case ReturnResult::Recorded: break;
    // Another computer recorded the return first. The panel closes and the list reloads to show
    // its values.
    case ReturnResult::AlreadyBack:
        prompt.warning(alreadyReturnedText());
        openPanel(pBack, false);
        reload();
        return;
    case ReturnResult::BeforeSending:
    case ReturnResult::Negative:
    case ReturnResult::Missing: return; // checked above
    }
    // The pay-now choice is read before the panel closes.
    const bool payNow = chkPayNow->isChecked();
    openPanel(pBack, false);
    reload();
    // orderChanged is optional, and is called because the return moved the order to state 1.
    if (orderChanged)
        orderChanged();
    // The row may have left the list (a list of devices still out): it is paid all the same.
    if (payNow)
        openPayment(id);
}

void TfrmExt::btnTransactClick()
{
    if (btnTransact->isEnabled())
        openPayment(currentId());
}

void TfrmExt::openPayment(qint64 id)
{
    const auto row = loadExternal(*session_.db, id);
    // This uses the same payable test as payExternal, so the panel opens only for a row that could
    // be paid.
    if (!row || !row->back || !row->success || row->payed)
        return;
    panelId_ = id;
    // The device paid for may have left the list: the panel names it.
    lblPay->setText(QStringLiteral("Поръчка № %1, %2").arg(row->idPor).arg(row->contragent));
    // The proposed amount and currency are the ones recorded at the return; a row with no currency
    // proposes currency 1.
    ePay->setMoney(Money::fromAmount(row->price));
    selectCurrency(cmbPayVal, row->idVal > 0 ? row->idVal : 1);
    openPanel(pPay, true);
    ePay->setFocus();
    ePay->selectAll();
}

void TfrmExt::btnPayClick()
{
    if (!session_.hasRight(Right::ExternalService))
        return;
    Prompt &prompt = *session_.prompt;
    const auto amount = typedAmount(ePay, prompt, notANumberText());
    if (!amount)
        return;
    if (*amount < 0) {
        prompt.info(negativePaymentText());
        ePay->setFocus();
        return;
    }
    // A zero payment needs confirmation; payExternal then marks the row paid with nothing taken
    // from the till.
    if (*amount == 0 && !prompt.yesNo(zeroValueQuestion())) {
        ePay->setFocus();
        return;
    }
    PayResult paid = PayResult::Negative;
    try {
        // panelId_ is used rather than currentId, because the row paid may no longer be the
        // current one or even in the list.
        paid = payExternal(session_, panelId_, *amount, cmbPayVal->currentData().toInt(),
                           QDateTime::currentDateTime());
    } catch (const data::DbError &e) {
        prompt.error(e.message());
        return;
    }
    switch (paid) {
    case PayResult::Paid: break;
    // After a NotPayable warning, the panel still closes and the list reloads to show the row's
    // present state.
    case PayResult::NotPayable: prompt.warning(notPayableText()); break;
    case PayResult::Cancelled: return; // the rates were not entered: the panel stays
    case PayResult::Negative: return;
    }
    openPanel(pPay, false);
    reload();
}

// ---------------------------------------------------------------------------
// TfrmProtocols

TfrmProtocols::TfrmProtocols(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmProtocols"));
    setWindowTitle(QStringLiteral("Протоколи за ремонт на касови апарати"));
    // output is a member that printProtocol calls, and it can be replaced; by default it sends the
    // document to outputDocument with this dialog as parent.
    output = [this](const documents::FilledDocument &doc, const QString &title) {
        documents::outputDocument(doc, *session_.prompt, *session_.settings, this, title);
    };
    bindHelpKey(this, QStringLiteral("ПротоколиКасовиАпарати"));

    cmbFilter = namedComboBox(this, "cmbFilter");
    cmbFilter->addItems(protocolFilterTexts());
    eNomer = namedLineEdit(this, "eNomer", 9);
    // Only digits can be typed, so toLongLong parses the number; an empty box gives 0.
    eNomer->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(\d*)")), eNomer));
    btnSpr = namedButton(this, "btnSpr", QStringLiteral("Зареди"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Филтър:"), this));
    top->addWidget(cmbFilter, 1);
    top->addWidget(new QLabel(QStringLiteral("Номер:"), this));
    top->addWidget(eNomer);
    top->addWidget(btnSpr);

    dxMasterView = new DataGrid(this);
    dxMasterView->setObjectName(QStringLiteral("dxMasterView"));
    dxMasterView->setPrompt(session_.prompt);
    dxMasterView->setKeyColumn(QStringLiteral("id"));
    dxMasterView->setPrintFooter(session_.printFooter);
    dxMasterView->setExportName(QStringLiteral("protokoli"), QStringLiteral("Експорт на протоколите"));
    rows_ = new GridRowsModel(this);

    btnAgain = namedButton(this, "btnAgain", QStringLiteral("Продължаване на срока"));
    prnProt = namedButton(this, "prnProt", QStringLiteral("Печат на протокол"));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Печат на списъка"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAgain, prnProt, BitBtn1}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(btnExit);
    btnExit->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dxMasterView, 1);
    layout->addLayout(buttons);

    connect(cmbFilter, &QComboBox::currentIndexChanged, this, [this] { filterChanged(); });
    // The load button is disabled after each load, and typing a new number enables it again.
    connect(eNomer, &QLineEdit::textEdited, this, [this] { btnSpr->setEnabled(true); });
    // Enter in the number box loads the list, as the load button would.
    onEnterOnly(eNomer, [this] { btnSprClick(); });
    connect(btnSpr, &QPushButton::clicked, this, &TfrmProtocols::btnSprClick);
    connect(btnAgain, &QPushButton::clicked, this, &TfrmProtocols::btnAgainClick);
    connect(prnProt, &QPushButton::clicked, this, &TfrmProtocols::prnProtClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmProtocols::BitBtn1Click);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(dxMasterView, &DataGrid::currentRecordChanged, this, [this] { rowChanged(); });
    resize(1150, 600);
    // The list of protocols ending today is loaded as the window opens.
    formShow(QDate::currentDate());
}

void TfrmProtocols::formShow(const QDate &today)
{
    today_ = today;
    // On a screen 800 pixels wide or less, the window opens maximized.
    if (QScreen *s = screen(); s && s->size().width() <= 800)
        setWindowState(windowState() | Qt::WindowMaximized);
    eNomer->clear();
    {
        // The blocker stops filterChanged from firing here, because it is called once explicitly
        // just below.
        const QSignalBlocker block(cmbFilter);
        cmbFilter->setCurrentIndex(EndingToday);
    }
    filterChanged();
    cmbFilter->setFocus();
    btnSprClick();
}

void TfrmProtocols::filterChanged()
{
    btnSpr->setEnabled(true);
    const bool number = filterTakesNumber(cmbFilter->currentIndex());
    eNomer->setEnabled(number);
    if (number)
        eNomer->setFocus();
}

void TfrmProtocols::btnSprClick()
{
    // A filter that takes a number refuses to load with an empty number box.
    if (eNomer->isEnabled() && eNomer->text().isEmpty()) {
        session_.prompt->warning(numberNeededText());
        eNomer->setFocus();
        return;
    }
    const int filter = cmbFilter->currentIndex();
    const Selection s = protocolSelection(filter, eNomer->text().toLongLong(), today_);
    // The current protocol's id is read before the model is replaced, so the same protocol can be
    // selected again afterwards.
    const qint64 current = protocolValue(QStringLiteral("id")).toLongLong();
    ProtocolList list = loadProtocolList(*session_.db, s);
    // Two levels: each protocol is a line of its own with its order beneath it.
    auto headings = std::make_shared<QHash<qint64, QString>>();
    list.fields << QStringLiteral("Protocol");
    for (QVariantList &r : list.rows) {
        // Each row's column 0, its id, is the key, and a copy of it is appended as the Protocol
        // column. Grouping on that column gives one heading line per protocol, and the formatter
        // turns the id back into the heading text.
        headings->insert(r[0].toLongLong(),
                         QStringLiteral("№ %1 към поръчка № %2, валиден до %3 %4, %5")
                             .arg(r[2].toString(), r[1].toString(), shownDate(r[3]),
                                  r[4].toTime().toString(QStringLiteral("HH:mm")), r[5].toString()));
        r << r[0];
    }
    rows_->setRows(list.fields, std::move(list.rows));
    dxMasterView->setModel(rows_);
    // These columns are hidden because their values appear in the heading line or serve only as
    // keys.
    for (const char *c : {"id", "closed", "TaxAdmin", "idPor", "ProtNo", "DateEnd", "TimeEnd", "txtClosed"})
        dxMasterView->setColumnVisible(QLatin1String(c), false);
    dxMasterView->setColumnCaption(QStringLiteral("Protocol"), QStringLiteral("Протокол"));
    dxMasterView->setColumnFormatter(QStringLiteral("Protocol"), [headings](const QVariant &v) {
        return headings->value(v.toLongLong());
    });
    dxMasterView->setGroupColumns({QStringLiteral("Protocol")});
    const std::pair<const char *, const char *> captions[] = {
        {"idPor", "Поръчка №"},     {"ProtNo", "Протокол №"},     {"DateEnd", "Валиден до"},
        {"TimeEnd", "Час"},         {"txtClosed", "Състояние"},   {"PorDate", "Приета на"},
        {"Art", "Артикул"},         {"Marka", "Марка"},           {"Model", "Модел"},
        {"Serial", "Сериен номер"}, {"Fiscal", "Фискална памет"}, {"txtReady", "Ремонт"},
        {"clientNames", "Клиент"},  {"clientAdres", "Адрес"},     {"clientPhones", "Телефони"}};
    for (const auto &[column, text] : captions)
        dxMasterView->setColumnCaption(QLatin1String(column), QString::fromUtf8(text));
    DataGrid *grid = dxMasterView;
    grid->setColumnFormatter(QStringLiteral("DateEnd"), shownDate);
    grid->setColumnFormatter(QStringLiteral("PorDate"), shownDate);
    grid->setColumnFormatter(QStringLiteral("TimeEnd"),
                             [](const QVariant &v) { return v.isNull() ? QString() : timeText(v.toTime()); });
    // The number is kept for the print title and for refilling the box after an extension. The box
    // is cleared and the load button disabled until something changes.
    lastNumber_ = eNomer->text();
    eNomer->clear();
    btnSpr->setEnabled(false);
    if (!grid->isEmpty()) {
        grid->fullExpand();
        grid->bestFit();
        // The protocol that was current is selected again if it is still listed; otherwise the
        // first row is selected.
        const int at = current ? grid->sourceRowWhere(QStringLiteral("id"), current) : -1;
        grid->setCurrentSourceRow(at >= 0 ? at : 0);
    }
    rowChanged();
}

int TfrmProtocols::protocolRow() const
{
    if (dxMasterView->isEmpty())
        return -1;
    // A negative source row means the current line is a protocol's heading, which has no source
    // row of its own.
    if (const int row = dxMasterView->currentSourceRow(); row >= 0)
        return row;
    // A protocol's own line: the row beneath it is its order's.
    const QModelIndex at = dxMasterView->view()->currentIndex();
    if (!at.isValid())
        return -1;
    GridModel *m = dxMasterView->gridModel();
    // The heading's first child is its order row. Example: on the heading of protocol 12, this
    // returns the source row of 12's order.
    return m->sourceRow(m->index(0, 0, at.siblingAtColumn(0)));
}

QVariant TfrmProtocols::protocolValue(const QString &column) const
{
    const int row = protocolRow();
    return row >= 0 ? dxMasterView->gridModel()->rawValue(row, dxMasterView->gridModel()->columnIndex(column))
                    : QVariant();
}

void TfrmProtocols::rowChanged()
{
    const bool any = protocolRow() >= 0;
    // The extend button needs a protocol that is not closed.
    btnAgain->setEnabled(any && !protocolValue(QStringLiteral("closed")).toBool());
    BitBtn1->setEnabled(!dxMasterView->isEmpty());
    // Reprinting is possible only after an extension in this window has filled printed_.
    prnProt->setEnabled(printed_.number > 0);
}

void TfrmProtocols::btnAgainClick()
{
    if (!session_.hasRight(Right::Protocols) || protocolRow() < 0)
        return;
    const qint64 id = protocolValue(QStringLiteral("id")).toLongLong();
    Extension e;
    try {
        e = extendProtocol(session_, id);
    } catch (const data::DbError &error) {
        session_.prompt->error(error.message());
        return;
    }
    // Any result other than Extended means the protocol can no longer be extended, so the list is
    // reloaded to show its state.
    if (e.result != Extension::Extended) {
        session_.prompt->warning(inactiveText());
        btnSprClick();
        return;
    }
    // printed_ keeps the extension's values, so prnProt can print the same protocol again later.
    printed_ = {e.number,     e.brand,         e.model,    e.serial, e.fiscal,
                e.clientName, e.clientAddress, e.taxAdmin, e.oldEnd, e.timeEnd};
    printProtocol();
    btnSpr->setEnabled(true);
    const QString number = lastNumber_;
    // The number is put back only when the current filter takes one; otherwise the load would be
    // refused.
    eNomer->setText(eNomer->isEnabled() ? number : QString());
    btnSprClick();
}

void TfrmProtocols::prnProtClick()
{
    if (printed_.number > 0)
        printProtocol();
}

void TfrmProtocols::printProtocol()
{
    documents::ProtocolInput p;
    p.protocolNumber = int(printed_.number);
    p.dateText = dateText(QDate::currentDate());
    p.brand = printed_.brand;
    p.model = printed_.model;
    p.clientName = printed_.clientName;
    p.clientAddress = printed_.clientAddress;
    p.serial = printed_.serial;
    p.fiscal = printed_.fiscal;
    p.taxAdmin = printed_.taxAdmin;
    // The new protocol starts where the old one ended and lasts one day.
    p.today = printed_.oldEnd;
    p.now = printed_.timeEnd;
    // The callback's flag is ignored; the values do not depend on it.
    const auto doc = documents::fillTemplate(documents::DocumentKind::Protocol, session_, [&](bool) {
        return documents::protocolValues(p, documents::loadShopData(*session_.db));
    });
    if (doc.ok && output)
        output(doc, QStringLiteral("Протокол № %1").arg(printed_.number));
}

void TfrmProtocols::BitBtn1Click()
{
    if (dxMasterView->isEmpty())
        return;
    dxMasterView->fullExpand();
    QString second = cmbFilter->currentText();
    // The number is added to the title when the filter takes one.
    if (eNomer->isEnabled() || filterTakesNumber(cmbFilter->currentIndex()))
        second += QLatin1Char(' ') + lastNumber_;
    // The list of protocols ending today names the day it was loaded for.
    if (cmbFilter->currentIndex() == EndingToday)
        second += QLatin1Char(' ') + dateText(today_);
    dxMasterView->setPrintTitle(QStringLiteral("Протоколи за ремонт на касови апарати"), {second});
    dxMasterView->printPreview();
}

} // namespace morlenta::field
