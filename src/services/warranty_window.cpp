/*
 * Two dialogs for warranty claims. TfrmOtchWarr lists one warranty giver's claims through
 * warrantyClaims under one of three filters. For the current open claim it loads the amounts with
 * loadClaim, opens TfrmAddWarr with them, passes the accepted amounts to settleClaim, reports the
 * outcome and reloads the list. TfrmAddWarr only collects and checks the accepted parts, labour
 * and transport and writes nothing itself; the caller reads them back through the accepted getters
 * after exec returns Accepted. Claims settled from this window are remembered in settledHere_, so
 * a reload after a settlement keeps them visible until the next explicit query.
 */
#include "services/warranty_window.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/money_edit.h"
#include "services/warranty_settlement.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace morlenta::services {

namespace {

// Formats a plain double amount for display; the claimed part fields and the grid's amount columns
// both go through it.
QString money(double v)
{
    return moneyText(v);
}

// What the running total counts of a field: a blank one is 0; one that is
// not an amount (yet) leaves the total as it was.
std::optional<Money> countedAmount(const MoneyEdit *e)
{
    // A valid amount counts as typed, while a half-typed or malformed entry gives nullopt, so the
    // caller skips its update instead of treating the field as 0.
    const MoneyInput typed = e->input();
    if (typed.fault == MoneyInput::Fault::Empty)
        return Money();
    return typed.ok() ? std::optional<Money>(typed.value) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------
// TfrmAddWarr

TfrmAddWarr::TfrmAddWarr(Session &session, double parts, double labour, double transport, QWidget *parent)
    : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmAddWarr"));
    setWindowTitle(QStringLiteral("Отчет по гаранционна поръчка"));
    // Builds a claimed-amount field that is right-aligned, read-only and out of the focus chain,
    // so focus moves only among the accepted fields.
    auto shown = [this](const char *name) {
        QLineEdit *e = namedLineEdit(this, name);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    // A negative accepted amount can be typed, so that the check can name it.
    const QString captions[] = {QStringLiteral("Части"), QStringLiteral("Труд"), QStringLiteral("Транспорт"),
                                QStringLiteral("Общо")};
    sPart = shown("sPart");
    sTrud = shown("sTrud");
    sTrans = shown("sTrans");
    sAll = shown("sAll");
    oPart = new MoneyEdit(this, "oPart", captions[0]);
    oTrud = new MoneyEdit(this, "oTrud", captions[1]);
    oTrans = new MoneyEdit(this, "oTrans", captions[2]);
    oAll = new MoneyEdit(this, "oAll", captions[3]);
    sPart->setText(money(parts));
    sTrud->setText(money(labour));
    sTrans->setText(money(transport));
    // The claimed total is the sum of the three raw amounts, kept as Money so okClick can compare
    // it with the accepted sum; parts 10, labour 20 and transport 5 give 35.
    claimed_ = Money::fromAmount(parts + labour + transport);
    sAll->setText(claimed_.text());
    for (MoneyEdit *e : {oPart, oTrud, oTrans, oAll})
        e->setMoney(Money());
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("<b>Претендирано</b>"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("<b>Прието</b>"), this), 0, 2);
    QLineEdit *claimed[] = {sPart, sTrud, sTrans, sAll};
    MoneyEdit *accepted[] = {oPart, oTrud, oTrans, oAll};
    for (int r = 0; r < 4; ++r) {
        g->addWidget(new QLabel(captions[r] + QLatin1Char(':'), this), r + 1, 0);
        g->addWidget(claimed[r], r + 1, 1);
        g->addWidget(accepted[r], r + 1, 2);
    }
    btnOk = namedButton(this, "btnOk", QStringLiteral("Запис"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    btnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);
    // Only textEdited is connected, which Qt emits for user typing and not for text the dialog
    // sets itself, so partChanged writing the total and totalEdited writing the labour do not set
    // each other off.
    for (MoneyEdit *e : {oPart, oTrud, oTrans})
        connect(e, &QLineEdit::textEdited, this, &TfrmAddWarr::partChanged);
    connect(oAll, &QLineEdit::textEdited, this, &TfrmAddWarr::totalEdited);
    connect(btnOk, &QPushButton::clicked, this, &TfrmAddWarr::okClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    fitTitle(this);
    oPart->setFocus();
    oPart->selectAll();
}

// An unreadable field gives 0 here, but okClick has already refused such a field before the dialog
// can be accepted.
double TfrmAddWarr::acceptedParts() const
{
    return oPart->money().value_or(Money()).amount();
}

double TfrmAddWarr::acceptedLabour() const
{
    return oTrud->money().value_or(Money()).amount();
}

double TfrmAddWarr::acceptedTransport() const
{
    return oTrans->money().value_or(Money()).amount();
}

void TfrmAddWarr::partChanged()
{
    // The total is rewritten only when all three parts count: parts 10, labour blank and transport
    // 5 give 15, but while labour holds a half-typed entry the total is left as it was.
    const auto parts = countedAmount(oPart), labour = countedAmount(oTrud), transport = countedAmount(oTrans);
    if (parts && labour && transport)
        oAll->setMoney(*parts + *labour + *transport);
}

void TfrmAddWarr::totalEdited()
{
    // The labour is what the total leaves after parts and transport.
    const auto total = countedAmount(oAll), parts = countedAmount(oPart), transport = countedAmount(oTrans);
    // With total 30, parts 10 and transport 5, labour becomes 15; a total below parts plus
    // transport gives a negative labour, which okClick then refuses.
    if (total && parts && transport)
        oTrud->setMoney(*total - *parts - *transport);
}

void TfrmAddWarr::okClick()
{
    // Sum of accepted parts, labour and transport only; the typed total is never added, so the
    // comparison uses what will be stored.
    Money accepted;
    for (MoneyEdit *e : {oPart, oTrud, oTrans, oAll}) {
        const MoneyInput typed = e->input();
        // The typed total is checked only for what was never counted (a third decimal): it is not stored.
        const bool refused = e == oAll ? !typed.ok() && typed.fault != MoneyInput::Fault::Empty
                                       : !typed.ok() || typed.value.isNegative();
        // The refused field is named in the warning through amountRefusal, then gets focus with
        // its text selected, and the dialog stays open.
        if (refused) {
            session_.prompt->show(Prompt::messageCaption(),
                                  finance::amountRefusal(typed, negativeAcceptedText()), PromptIcon::Warning);
            e->setFocus();
            e->selectAll();
            return;
        }
        if (e != oAll)
            accepted += typed.value;
    }
    // A differing total only asks; answering yes still accepts, so partial acceptance is allowed.
    // Claimed 35 against accepted 30 asks the question.
    if (accepted != claimed_ && !session_.prompt->yesNo(differentTotalQuestion()))
        return;
    accept();
}

// ---------------------------------------------------------------------------
// TfrmOtchWarr

TfrmOtchWarr::TfrmOtchWarr(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TfrmOtchWarr"));
    setWindowTitle(QStringLiteral("Отчети по гаранции"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Each giver's id is kept as the item data, and load passes it to warrantyClaims.
    cmbGarant = namedComboBox(this, "cmbGarant");
    for (const WarrantyGiver &g : warrantyGivers(*session_.db))
        cmbGarant->addItem(g.name, g.id);
    cmbGarant->setMinimumWidth(220);
    cmbFilt = namedComboBox(this, "cmbFilt");
    cmbFilt->addItems({QStringLiteral("Неотчетени гаранции"), QStringLiteral("Отчетени за период"),
                       QStringLiteral("Всички гаранции")});
    date1 = clearableDateEdit(this, "date1");
    date2 = clearableDateEdit(this, "date2");
    // The period defaults to the first day of the current month up to today.
    setDateOf(date1, QDate(today.year(), today.month(), 1));
    setDateOf(date2, today);
    Button1 = namedButton(this, "Button1", QStringLiteral("Справка"));
    btnShowOtchet = namedButton(this, "btnShowOtchet", QStringLiteral("Отчет..."));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Затвори"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Гарант:"), this));
    top->addWidget(cmbGarant);
    top->addWidget(cmbFilt);
    top->addWidget(new QLabel(QStringLiteral("от"), this));
    top->addWidget(date1);
    top->addWidget(new QLabel(QStringLiteral("до"), this));
    top->addWidget(date2);
    top->addWidget(Button1);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnShowOtchet);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn3);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("Warranties"), QStringLiteral("Експорт на отчетите по гаранции"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    // Only Button1 stays default, so Enter runs the query rather than another button.
    for (QPushButton *b : {btnShowOtchet, BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);
    Button1->setDefault(true);

    // A change of giver or filter only updates enabled states; the list is reloaded only when
    // Button1 is pressed.
    connect(cmbGarant, &QComboBox::currentIndexChanged, this, &TfrmOtchWarr::changed);
    connect(cmbFilt, &QComboBox::currentIndexChanged, this, &TfrmOtchWarr::changed);
    connect(date1, &QDateEdit::dateChanged, this, &TfrmOtchWarr::date1Changed);
    connect(date2, &QDateEdit::dateChanged, this, &TfrmOtchWarr::date2Changed);
    connect(Button1, &QPushButton::clicked, this, &TfrmOtchWarr::Button1Click);
    connect(btnShowOtchet, &QPushButton::clicked, this, &TfrmOtchWarr::btnShowOtchetClick);
    // rowActivated goes through btnShowOtchetClick, which checks the button's enabled state first,
    // so activating a settled row does nothing.
    connect(grid, &DataGrid::currentRecordChanged, this, &TfrmOtchWarr::rowChanged);
    connect(grid, &DataGrid::rowActivated, this, [this] { btnShowOtchetClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 560);
    // Sets the initial enabled states; the grid starts empty, so the settle button starts
    // disabled.
    changed();
    rowChanged();
    Button1->setFocus();
}

bool TfrmOtchWarr::usable() const
{
    return cmbGarant->count() > 0;
}

void TfrmOtchWarr::changed()
{
    // Index 1 is the settled-in-period filter; the dates matter only then and are disabled for the
    // other two.
    const bool period = cmbFilt->currentIndex() == 1;
    date1->setEnabled(period);
    date2->setEnabled(period);
    // Button1's enabled state marks the list as out of date: this method and the date handlers
    // turn it on, and load turns it off after a successful query.
    Button1->setEnabled(cmbGarant->currentIndex() >= 0);
}

void TfrmOtchWarr::date1Changed()
{
    Button1->setEnabled(true);
    const QDate d = dateOf(date1), end = dateOf(date2);
    if (!d.isValid() || !end.isValid())
        return;
    // A start after today is pulled back to today, otherwise a start after the end is pulled back
    // to the end; with either date blank nothing is clamped.
    if (d > today_)
        setDateOf(date1, today_);
    else if (d > end)
        setDateOf(date1, end);
}

void TfrmOtchWarr::date2Changed()
{
    Button1->setEnabled(true);
    const QDate d = dateOf(date2), start = dateOf(date1);
    if (!d.isValid())
        return;
    // The end is clamped to today, and to the start when one is set; a blank end is left for load
    // to fill with today.
    if (d > today_)
        setDateOf(date2, today_);
    else if (start.isValid() && start > d)
        setDateOf(date2, start);
}

QString TfrmOtchWarr::filterCaption() const
{
    QString caption = cmbFilt->currentText();
    // The print caption names the start only when one is given, but always names the end.
    if (cmbFilt->currentIndex() == 1) {
        if (dateOf(date1).isValid())
            caption += QStringLiteral(" от ") + dateText(dateOf(date1));
        caption += QStringLiteral(" до ") + dateText(dateOf(date2));
    }
    return caption;
}

void TfrmOtchWarr::Button1Click()
{
    // An explicit query forgets the claims settled here, so under the open filter they now drop
    // out of the list.
    settledHere_.clear();
    load();
}

void TfrmOtchWarr::load()
{
    if (cmbGarant->currentIndex() < 0)
        return;
    // The combo order matches the filters: 0 is open, 1 is settled in a period, anything else is
    // all.
    const ClaimFilter filter = cmbFilt->currentIndex() == 0   ? ClaimFilter::Open
                               : cmbFilt->currentIndex() == 1 ? ClaimFilter::SettledInPeriod
                                                              : ClaimFilter::All;
    // A settled-in-period query with a blank end runs up to today, and the field shows that date.
    if (filter == ClaimFilter::SettledInPeriod && !dateOf(date2).isValid())
        setDateOf(date2, today_);
    // The current claim's id is noted before the query replaces the rows, so the selection can
    // return to it.
    const qint64 current =
        grid->currentSourceRow() >= 0 ? grid->currentValue(QStringLiteral("id")).toLongLong() : 0;
    const Statement s = warrantyClaims(cmbGarant->currentData().toLongLong(), filter, dateOf(date1),
                                       dateOf(date2), settledHere_);
    try {
        // On a query failure the error is shown and Button1 stays enabled, since the list was not
        // refreshed.
        grid->setQuery(*session_.db, s.sql, s.params);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    const std::pair<const char *, const char *> captions[] = {
        {"idPor", "Поръчка №"},        {"sumParts", "Части"},
        {"sumTrud", "Труд"},           {"Transport", "Транспорт"},
        {"Suma", "Претендирано"},      {"otchParts", "Приети части"},
        {"otchTrud", "Приет труд"},    {"otchTrans", "Приет транспорт"},
        {"Otchet", "Отчетено"},        {"Razlika", "Разлика"},
        {"otchDate", "Дата на отчет"}, {"ready", "Отчетена"},
        {"Valuta", "Валута"}};
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    // The id column stays in the query as the grid's key, used for reselection and settlement, but
    // is not shown.
    grid->setColumnVisible(QStringLiteral("id"), false);
    // Null amounts show blank rather than as zero.
    for (const char *c : {"sumParts", "sumTrud", "Transport", "Suma", "otchParts", "otchTrud", "otchTrans",
                          "Otchet", "Razlika"})
        grid->setColumnFormatter(
            QLatin1String(c), [](const QVariant &v) { return v.isNull() ? QString() : money(v.toDouble()); });
    grid->setColumnFormatter(QStringLiteral("otchDate"),
                             [](const QVariant &v) { return dateText(v.toDateTime().date()); });
    // A settled claim is in the own currency of its settlement; an open one is settled in today's.
    grid->setColumnFormatter(QStringLiteral("Valuta"),
                             [euro = finance::euroFrom(*session_.db), today = today_](const QVariant &v) {
                                 // The euro setting is read from the database once per load and
                                 // captured by value with today_, so each row is labelled without
                                 // reading it again.
                                 const QDate day = v.isNull() ? today : v.toDateTime().date();
                                 return currencyLabel(finance::ownCurrencyOn(euro, day));
                             });
    grid->setColumnFormatter(QStringLiteral("ready"), [](const QVariant &v) {
        return v.toBool() ? QStringLiteral("да") : QStringLiteral("не");
    });
    grid->setPrintTitle(QStringLiteral("Отчети по гаранции"), {cmbGarant->currentText(), filterCaption()});
    if (!grid->isEmpty()) {
        // The remembered claim is selected again if it is still listed; a negative result, or no
        // remembered claim, selects the first row.
        const int at = current ? grid->sourceRowWhere(QStringLiteral("id"), current) : -1;
        grid->setCurrentSourceRow(std::max(0, at));
        grid->bestFit();
        grid->view()->setFocus();
    }
    // Also reached with an empty result, so the button stays off until a giver, filter or date
    // changes.
    Button1->setEnabled(false);
    rowChanged();
}

void TfrmOtchWarr::rowChanged()
{
    // Settling is offered only for a current row whose ready flag is false, that is an open claim.
    btnShowOtchet->setEnabled(!grid->isEmpty() && grid->currentSourceRow() >= 0 &&
                              !grid->currentValue(QStringLiteral("ready")).toBool());
}

void TfrmOtchWarr::btnShowOtchetClick()
{
    // Needed because rowActivated calls this directly, bypassing the button's disabled state.
    if (!btnShowOtchet->isEnabled())
        return;
    const qint64 id = grid->currentValue(QStringLiteral("id")).toLongLong();
    // The amounts are taken into the own currency of the system date, and that is what TfrmAddWarr
    // shows and the accepted amounts are typed in; a missing claim ends here without a message.
    const std::optional<WarrantyClaim> claim = loadClaim(*session_.db, id, QDate::currentDate());
    if (!claim)
        return;
    TfrmAddWarr dialog(session_, claim->parts, claim->labour, claim->transport, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only a DbError is caught; after one the list is not reloaded.
    SettleOutcome out;
    try {
        out = settleClaim(session_, session_.clerkId, id,
                          {dialog.acceptedParts(), dialog.acceptedLabour(), dialog.acceptedTransport()},
                          QDateTime::currentDateTime());
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    // AlreadySettled and Negative warn and NoClaim passes silently. Only a claim settled by this
    // call is added to settledHere_, so the reload keeps its row under any filter; a claim settled
    // elsewhere is not kept.
    if (out.result == SettleResult::AlreadySettled)
        session_.prompt->show(Prompt::messageCaption(), alreadySettledText(), PromptIcon::Warning);
    else if (out.result == SettleResult::Negative)
        session_.prompt->show(Prompt::messageCaption(), negativeAcceptedText(), PromptIcon::Warning);
    // The list keeps its rows; the settled one shows its figures.
    if (out.result == SettleResult::Settled)
        settledHere_.append(id);
    // The reload keeps settledHere_, shows the settled row's new figures and reselects it by id.
    load();
    grid->view()->setFocus();
}

} // namespace morlenta::services
