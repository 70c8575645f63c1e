/*
 * Runs the dialog in which a repair order has spare parts issued, is completed, or is paid,
 * depending on the OrderMode it was opened in. formShow runs on the first show and again after
 * completion. It loads the order record, fills the technician list and the parts and labour
 * tables, then reprices the lines and writes the money back through writeOrderMoney. Adding,
 * removing or resharing lines and switching the warranty each price the lines again or re-read
 * their sums, then write the order's money again. Typed amounts feed one OrderAmounts, whose
 * recompute and discount/total conversions keep the discount and total fields in step while the
 * user types. Completing calls completeOrder and turns the same window into payment; paying calls
 * payOrder and accepts; a second small dialog asks for an order number of digits only.
 */
#include "orders/tfrm_otchet.h"

#include "common/labels.h"
#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "common/state_change.h"
#include "data/database.h"
#include "documents/document_output.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "orders/order_parts.h"
#include "orders/order_register.h"
#include "platform/form_widgets.h"
#include "platform/money_edit.h"
#include "stock/posted_currency.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace morlenta::orders {

namespace {

// Marker entry appended to the technician list when the order has an external repair. Choosing it
// means no own technician: technicianName is empty, the clerk id passed on is 0 and both line
// panels are disabled.
const QString kExternal = QStringLiteral("--- външен сервиз ---");

// Runs a write of the lines; a refused or failed one is shown, and false.
template <class Write> bool shownWrite(Prompt &prompt, Write &&write)
{
    // Only data::DbError is caught here; any other exception goes on to the caller.
    try {
        write();
        return true;
    } catch (const data::DbError &e) {
        // The text shown is the message the database error carries, under the error caption.
        prompt.show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return false;
    }
}

// Only the discount may be typed negative (a surcharge).
MoneyEdit *amountEdit(QWidget *parent, const char *name, const QString &field, bool signedValue = false)
{
    auto *e = new MoneyEdit(parent, name, field);
    // The flag is set on every edit, so an edit made without it refuses negatives whatever
    // MoneyEdit would otherwise allow.
    e->setNegativeAllowed(signedValue);
    return e;
}

// Read-only right-aligned field for the firm's discount percentages; showAmounts fills it and the
// user never types into it.
QLineEdit *percentEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    e->setReadOnly(true);
    return e;
}

// Builds a read-only table with one column per caption and no rows; loadLists sets the row count
// and items. Rows are selected whole and one at a time, so currentRow names the line the delete
// buttons act on.
QTableWidget *table(QWidget *parent, const char *name, const QStringList &captions)
{
    auto *t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QString money(double v)
{
    return moneyText(v);
}

// What the totals take of a typed amount while it is typed: a blank field is
// 0; a text that is not an amount of cents (yet) is not taken, and the window's
// button names it.
void take(const MoneyEdit *e, double &into)
{
    // A blank field sets into to 0 and a text the parser accepts sets its amount. A half-typed or
    // malformed text leaves into at its previous value, so the totals keep the last good amount.
    const MoneyInput typed = e->input();
    if (typed.fault == MoneyInput::Fault::Empty)
        into = 0;
    else if (typed.ok())
        into = typed.value.amount();
}

} // namespace

// Builds every widget up front but reads nothing of the order itself; the only database read here
// is the own currency. The order is loaded by formShow on the first show, so the hooks such as
// issuePart can still be set after construction.
TfrmOtchet::TfrmOtchet(Session &session, qint64 idPor, OrderMode mode, QWidget *parent)
    : QDialog(parent), session_(session), idPor_(idPor), mode_(mode)
{
    setObjectName(QStringLiteral("TfrmOtchet"));
    // Without preferences rule_ keeps its default pay rule.
    if (session.prefs)
        rule_ = payRule(*session.prefs);
    // Replaceable output hook. By default it hands a filled document to documents::outputDocument
    // with this window as parent; btnProtSNClick is its only caller here.
    output = [this](const documents::FilledDocument &doc, const QString &title) {
        documents::outputDocument(doc, *session_.prompt, *session_.settings, this, title);
    };

    pInfo = new QGroupBox(QStringLiteral("Поръчка"), this);
    pInfo->setObjectName(QStringLiteral("pInfo"));
    lblInfo = new QLabel(pInfo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    // Selectable by mouse so the order line can be copied without being editable.
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(pInfo))->addWidget(lblInfo);

    auto *choices = new QWidget(this);
    cmbClerks = new QComboBox(choices);
    cmbClerks->setObjectName(QStringLiteral("cmbClerks"));
    cmbWar = new QComboBox(choices);
    cmbWar->setObjectName(QStringLiteral("cmbWar"));
    cmbState = new QComboBox(choices);
    cmbState->setObjectName(QStringLiteral("cmbState"));
    cmbPay = new QComboBox(choices);
    cmbPay->setObjectName(QStringLiteral("cmbPay"));
    // Index 0 is cash and index 1 is the firm's account. btnPayClick treats index 1 as payment on
    // account, so the order of these items matters.
    cmbPay->addItems({QStringLiteral("В брой"), QStringLiteral("По сметка на фирмата")});
    auto *cg = new QGridLayout(choices);
    cg->setContentsMargins(0, 0, 0, 0);
    cg->addWidget(new QLabel(QStringLiteral("Техник"), choices), 0, 0);
    cg->addWidget(cmbClerks, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Гаранция"), choices), 0, 2);
    cg->addWidget(cmbWar, 0, 3);
    cg->addWidget(new QLabel(QStringLiteral("Състояние"), choices), 1, 0);
    cg->addWidget(cmbState, 1, 1);
    auto *lblPay = new QLabel(QStringLiteral("Плащане"), choices);
    cg->addWidget(lblPay, 1, 2);
    cg->addWidget(cmbPay, 1, 3);
    // The label goes with its choice.
    lblPay->setBuddy(cmbPay);
    // Kept so formShow can show or hide the label together with cmbPay.
    lblPay_ = lblPay;

    panParts = new QGroupBox(QStringLiteral("Резервни части"), this);
    panParts->setObjectName(QStringLiteral("panParts"));
    // The column order must match the cells list built in loadLists.
    gridParts = table(panParts, "gridParts",
                      {QStringLiteral("Част"), QStringLiteral("Каталожен №"), QStringLiteral("Бр."),
                       QStringLiteral("Цена"), QStringLiteral("Сума")});
    btnAddPart = namedButton(panParts, "btnAddPart", QStringLiteral("Добави част"));
    btnDelPart = namedButton(panParts, "btnDelPart", QStringLiteral("Върни част"));
    btnProtSN = namedButton(panParts, "btnProtSN", QStringLiteral("Карта за смяна на сериен номер"));
    auto *pl = new QVBoxLayout(panParts);
    pl->addWidget(gridParts);
    auto *pb = new QHBoxLayout;
    pb->addWidget(btnAddPart);
    pb->addWidget(btnDelPart);
    pb->addStretch();
    pb->addWidget(btnProtSN);
    pl->addLayout(pb);

    panTrud = new QGroupBox(QStringLiteral("Труд"), this);
    panTrud->setObjectName(QStringLiteral("panTrud"));
    // reprice rewrites the caption of column 1 to name the warrantor when the basis is Giver, so
    // that column's index is fixed.
    grTrud = table(panTrud, "grTrud",
                   {QStringLiteral("Операция"), QStringLiteral("Към клиента"), QStringLiteral("Техник")});
    addWorkOp = namedButton(panTrud, "addWorkOp", QStringLiteral("Добави операция"));
    delWork = namedButton(panTrud, "delWork", QStringLiteral("Премахни операция"));
    auto *tl = new QVBoxLayout(panTrud);
    tl->addWidget(grTrud);
    auto *tb = new QHBoxLayout;
    tb->addWidget(addWorkOp);
    tb->addWidget(delWork);
    tb->addStretch();
    tl->addLayout(tb);

    auto *money = new QGroupBox(QStringLiteral("Суми"), this);
    pnMsg = new QLabel(QStringLiteral("Цена към клиента"), money);
    pnMsg->setObjectName(QStringLiteral("pnMsg"));
    eParts = amountEdit(money, "eParts", QStringLiteral("Части"));
    eTrudClient = amountEdit(money, "eTrudClient", QStringLiteral("Труд"));
    eTrudClerk = amountEdit(money, "eTrudClerk", QStringLiteral("Заработка"));
    // The technician's earnings come only from the line sums; readAmounts never reads this field
    // back.
    eTrudClerk->setReadOnly(true);
    eTaksa = amountEdit(money, "eTaksa", QStringLiteral("Такса"));
    eOuter = amountEdit(money, "eOuter", QStringLiteral("Външен сервиз"));
    eTrans = amountEdit(money, "eTrans", QStringLiteral("Транспорт"));
    eOtst = amountEdit(money, "eOtst", QStringLiteral("Отстъпка"), true);
    eSuma = amountEdit(money, "eSuma", QStringLiteral("Общо"));
    eDiscParts = percentEdit(money, "eDiscParts");
    eDiscJobs = percentEdit(money, "eDiscJobs");
    eArtNo = new QLineEdit(money);
    eArtNo->setObjectName(QStringLiteral("eArtNo"));
    // Kept as a member because formShow shows or hides it with eOuter; the loop below places it
    // wherever a caption is empty.
    lblOuter = new QLabel(eOuter->fieldName(), money);
    auto *mg = new QGridLayout(money);
    mg->addWidget(pnMsg, 0, 0, 1, 4);
    // Laid out four per row, each as caption then field: entry i goes in row 1 + i/4, columns
    // 2*(i%4) and 2*(i%4)+1. With these eleven entries rows 1 to 3 are used, and eArtNo, entry 10,
    // lands in row 3, columns 4 and 5.
    const QList<std::pair<QString, QWidget *>> fields = {
        {eParts->fieldName(), eParts},
        {eTrudClient->fieldName(), eTrudClient},
        {eTrudClerk->fieldName(), eTrudClerk},
        {eTaksa->fieldName(), eTaksa},
        {QString(), eOuter},
        {eTrans->fieldName(), eTrans},
        {eOtst->fieldName(), eOtst},
        {eSuma->fieldName(), eSuma},
        {QStringLiteral("Отстъпка части %"), eDiscParts},
        {QStringLiteral("Отстъпка труд %"), eDiscJobs},
        {QStringLiteral("Артикулен №"), eArtNo},
    };
    int i = 0;
    for (const auto &[caption, w] : fields) {
        mg->addWidget(caption.isEmpty() ? lblOuter : new QLabel(caption, money), 1 + i / 4, (i % 4) * 2);
        mg->addWidget(w, 1 + i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    // What the client is asked to pay: in euro with its leva beside while the dual display lasts.
    auto *lbDual = new QLabel(money);
    lbDual->setObjectName(QStringLiteral("lbDual"));
    lbDual->hide();
    // (i + 3) / 4 rounds the field count up to whole rows. With i = 11 that is 3, so the label
    // takes row 4 across all eight columns.
    mg->addWidget(lbDual, 1 + (i + 3) / 4, 0, 1, 8);
    // Read once when the window is built and captured by value below, so the label does not read
    // the currency again on each change.
    const Currency own = finance::ownCurrency(*session_.db, QDate::currentDate());
    // Bound to textChanged rather than textEdited, so totals set by showAmounts or otstEdited also
    // refresh this line.
    connect(eSuma, &QLineEdit::textChanged, lbDual, [this, lbDual, own] {
        // A total that is not an amount (yet) leaves what the client was told.
        const MoneyInput typed = eSuma->input();
        if (!typed.ok() && typed.fault != MoneyInput::Fault::Empty)
            return;
        const double total = typed.value.amount();
        // The line shows only when the own currency is euro and dual display is on; otherwise it
        // is hidden and emptied.
        const bool shown = own == CurEur && finance::dualDisplayOn(session_.prefs);
        lbDual->setVisible(shown);
        lbDual->setText(shown ? QStringLiteral("Сума за плащане: ") +
                                    finance::consumerAmountText(total, own, session_.prefs)
                              : QString());
    });

    lb = new QLabel(this);
    lb->setObjectName(QStringLiteral("lb"));
    btnReady = namedButton(this, "btnReady", QStringLiteral("Отчет"));
    btnPay = namedButton(this, "btnPay", QStringLiteral("Плащане"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lb, 1);
    bottom->addWidget(btnReady);
    bottom->addWidget(btnPay);
    bottom->addWidget(btnExit);

    auto *lists = new QHBoxLayout;
    lists->addWidget(panParts);
    lists->addWidget(panTrud);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pInfo);
    layout->addWidget(choices);
    layout->addLayout(lists, 1);
    layout->addWidget(money);
    layout->addLayout(bottom);

    connect(btnReady, &QPushButton::clicked, this, &TfrmOtchet::btnReadyClick);
    connect(btnPay, &QPushButton::clicked, this, &TfrmOtchet::btnPayClick);
    // Goes through this class's reject, so leaving asks about a refused warranty.
    connect(btnExit, &QPushButton::clicked, this, &TfrmOtchet::reject);
    connect(addWorkOp, &QPushButton::clicked, this, &TfrmOtchet::addWorkOpClick);
    connect(delWork, &QPushButton::clicked, this, &TfrmOtchet::delWorkClick);
    connect(btnAddPart, &QPushButton::clicked, this, &TfrmOtchet::btnAddPartClick);
    connect(btnDelPart, &QPushButton::clicked, this, &TfrmOtchet::btnDelPartClick);
    connect(btnProtSN, &QPushButton::clicked, this, &TfrmOtchet::btnProtSNClick);
    // Index changes made while loading_ is set, such as clearing and filling the combos in
    // formShow and fillTechnicians, are ignored, so they neither reprice nor write to the
    // database.
    connect(cmbWar, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            cmbWarChange();
    });
    connect(cmbClerks, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            cmbClerksChange();
    });
    // textEdited fires only for user typing, not for setText. showAmounts refreshing the fields
    // therefore does not loop back into these handlers.
    connect(eTaksa, &QLineEdit::textEdited, this, &TfrmOtchet::taksaEdited);
    connect(eOuter, &QLineEdit::textEdited, this, &TfrmOtchet::outerEdited);
    // Transport, parts and labour share the external-amount handler: each edit re-reads all typed
    // amounts and refreshes every field but the focused one.
    connect(eTrans, &QLineEdit::textEdited, this, &TfrmOtchet::outerEdited);
    connect(eParts, &QLineEdit::textEdited, this, &TfrmOtchet::outerEdited);
    connect(eTrudClient, &QLineEdit::textEdited, this, &TfrmOtchet::outerEdited);
    connect(eOtst, &QLineEdit::textEdited, this, &TfrmOtchet::otstEdited);
    connect(eSuma, &QLineEdit::textEdited, this, &TfrmOtchet::sumaEdited);
    resize(900, 700);
    // A low screen has no room for the order's information.
    if (const QScreen *screen = QGuiApplication::primaryScreen();
        screen && screen->geometry().height() <= 600) {
        pInfo->hide();
        resize(900, 540);
    }
}

TfrmOtchet::~TfrmOtchet() = default;

// formShow runs on the first show only, since shown_ stays true; hiding and showing again does not
// reload. After completion, btnReadyClick calls formShow directly instead.
void TfrmOtchet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void TfrmOtchet::progress(const QString &text)
{
    // An empty string clears the status text.
    lb->setText(text);
}

bool TfrmOtchet::ask(const QString &text)
{
    return session_.prompt->yesNo(text);
}

// The focus argument may be null; focus then stays where it was.
void TfrmOtchet::warn(const QString &text, QWidget *focus)
{
    session_.prompt->show(Prompt::messageCaption(), text, PromptIcon::Warning);
    if (focus)
        focus->setFocus();
}

// Index 0 of cmbWar is the paid repair. Otherwise the basis is Giver when the order's warranty
// type is Giver or the order carries a warrantor name, else Own. Example: index 1 with a non-Giver
// type and an empty warName_ gives Own; the same with a warrantor name gives Giver.
Basis TfrmOtchet::basis() const
{
    if (cmbWar->currentIndex() <= 0)
        return Basis::Paid;
    return order_.typeWarr == int(Basis::Giver) || !warName_.isEmpty() ? Basis::Giver : Basis::Own;
}

QString TfrmOtchet::technicianName() const
{
    return externalChosen() ? QString() : cmbClerks->currentText();
}

// False in parts mode, and whenever the technician combo is disabled, which applyMode does outside
// completion.
bool TfrmOtchet::technicianStockAllowed() const
{
    return mode_ != OrderMode::Parts && cmbClerks->isEnabled();
}

bool TfrmOtchet::externalChosen() const
{
    return cmbClerks->currentText() == kExternal;
}

// Matched by the displayed name, so the first technician with that name wins. The external marker
// or any unlisted name gives 0.
int TfrmOtchet::technicianId() const
{
    for (const OrderTechnician &t : technicians_)
        if (t.name == cmbClerks->currentText())
            return t.id;
    return 0;
}

// Same name match as technicianId; an unmatched name gives a 0 percent share.
int TfrmOtchet::technicianPercent() const
{
    for (const OrderTechnician &t : technicians_)
        if (t.name == cmbClerks->currentText())
            return t.percent;
    return 0;
}

// Loops until today's rates are stored. Each pass reads them and, if they are missing, calls the
// session's enterRates. With insist false, a refused entry ends with false. With insist true it is
// asked again, so the loop ends only when rates exist or the session has no enterRates. On success
// every field of *rates is overwritten, the own currency included.
bool TfrmOtchet::requireRates(CurrencyRates *rates, bool insist)
{
    const QDate today = QDate::currentDate();
    for (;;) {
        if (const auto r = finance::storedRates(*session_.db, today)) {
            *rates = {r->usd, r->eur, finance::ownCurrency(*session_.db, today)};
            return true;
        }
        // Without a way to ask there is nothing to wait for.
        if (!session_.enterRates || (!session_.enterRates(today) && !insist))
            return false;
    }
}

void TfrmOtchet::formShow()
{
    // Combo changes made while filling must not reprice, so loading_ stays set until the amounts
    // are taken from the record.
    loading_ = true;
    const auto loaded = loadOrderRecord(*session_.db, idPor_);
    // A missing order leaves the window without data, showing only a warning; loading_ is cleared
    // first so later changes act again.
    if (!loaded) {
        loading_ = false;
        warn(noSuchOrderText(idPor_), nullptr);
        return;
    }
    order_ = *loaded;
    warName_ = order_.warName;
    btnProtSN->hide();
    cmbWar->clear();
    cmbWar->addItem(QStringLiteral("Негаранционен ремонт"));
    cmbWar->addItem(order_.typeWarr == int(Basis::Giver) ? QStringLiteral("Гаранция към ") + warName_
                                                         : QStringLiteral("Собствена гаранция"));
    // A warranty type of 1 or 2 selects the warranty entry; any other value, 0 included, selects
    // the paid repair.
    cmbWar->setCurrentIndex(order_.typeWarr == 1 || order_.typeWarr == 2 ? 1 : 0);
    firm_ = firmDiscounts(*session_.db, order_.clientNames);
    a_ = OrderAmounts{};
    a_.discParts = firm_.parts;
    a_.discJobs = firm_.jobs;
    // Set before applyMode so the OrderAmounts knows it is pricing a parts-only issue.
    a_.partsMode = mode_ == OrderMode::Parts;
    lblInfo->setText(QStringLiteral("Поръчка № %1, клиент: %2, сериен номер: %3")
                         .arg(idPor_)
                         .arg(order_.clientNames, order_.serial));
    applyMode();

    progress(QStringLiteral("Проверка за външна поръчка"));
    const auto external = externalRepair(*session_.db, idPor_);
    hasExternal_ = external.has_value();
    eOuter->setVisible(hasExternal_);
    lblOuter->setVisible(hasExternal_);
    // Reset first, so an order whose external repair has gone since the last formShow shows 0.
    a_.outer = 0;
    if (external) {
        progress(QStringLiteral("Външна поръчка..."));
        // In the order's own currency of today: a leva price of before the
        // changeover at the fixed rate, a foreign one at today's rate.
        a_.outer = external->price;
        CurrencyRates rates;
        rates.own = finance::ownCurrency(*session_.db, QDate::currentDate());
        // When partPriceNeedsRates says no rates are needed, only the own currency is filled and
        // priceInOwn converts without rates. Otherwise rates are insisted on; if they still cannot
        // be had, the external price stays unconverted.
        if (!partPriceNeedsRates(Basis::Paid, {0, 1, 0, external->idVal}, rates.own))
            a_.outer = priceInOwn(external->price, external->idVal, rates);
        else if (requireRates(&rates, true))
            a_.outer = priceInOwn(external->price, external->idVal, rates);
    }
    // Needs hasExternal_ from above to decide whether the external marker is offered.
    fillTechnicians();
    progress(QStringLiteral("Списъка с частите"));
    loadLists();
    progress(QStringLiteral("Заработка..."));
    // The technician's earnings come from the current lines; the other amounts come from what the
    // order record stores.
    a_.trudClerk = lineSums(*session_.db, idPor_).trudClerk;
    a_.parts = order_.sumParts;
    a_.trudClient = order_.sumTrud;
    a_.taksa = order_.taksa;
    a_.trans = order_.transport;
    a_.suma = order_.sumAll;
    a_.warranty = basis() != Basis::Paid;
    loading_ = false;
    // Done after loading_ is dropped, so a preselected external marker gets the same check as a
    // user's choice. If lines are present it warns and falls back to the first technician.
    if (externalChosen())
        cmbClerksChange();
    progress(QStringLiteral("Изчисляване"));
    reprice();
    a_.recompute();
    // Read again because reprice may just have written new money to the record.
    const double stored = loadOrderRecord(*session_.db, idPor_)->sumAll;
    // A completed order is paid at exactly the total stored at completion, whatever
    // the firm's discount has become since; before that a differing stored total
    // is a discount typed earlier.
    if (!a_.warranty && (mode_ == OrderMode::Pay || std::abs(a_.subtotal() - stored) > 0.004)) {
        // Example: a stored 90.00 against a computed subtotal of 100.00 differs by more than
        // 0.004. The total becomes 90.00 and the discount is derived from it. A difference of
        // 0.003 counts as equal.
        a_.suma = Money::rounded(stored);
        a_.discountFromTotal();
    }
    if (a_.warranty)
        cmbPay->hide();
    // isVisibleTo(this) reflects applyMode and the hide above even before the window is visible,
    // so the label follows its combo.
    lblPay_->setVisible(cmbPay->isVisibleTo(this));
    showAmounts();
    progress(QString());
}

// Sets what is shown and editable for mode_. Only completion lets the amounts, warranty and
// technician be edited. Only payment shows cmbPay, and only for a firm client on a non-warranty
// order.
void TfrmOtchet::applyMode()
{
    cmbState->clear();
    btnReady->setVisible(mode_ == OrderMode::Complete);
    btnPay->setVisible(mode_ == OrderMode::Pay);
    cmbPay->setVisible(mode_ == OrderMode::Pay && firm_.firmId > 0 && order_.typeWarr == 0);
    cmbWar->setEnabled(mode_ == OrderMode::Complete);
    const bool complete = mode_ == OrderMode::Complete;
    for (QWidget *w : std::initializer_list<QWidget *>{eTaksa, eParts, eSuma, eOtst, eOuter, eTrans, eArtNo})
        w->setEnabled(complete);
    // Labour to the client follows the same rule as the amounts above.
    eTrudClient->setEnabled(complete);
    pInfo->setEnabled(complete);
    cmbClerks->setEnabled(complete);
    // The article field starts from the order's stored software version.
    eArtNo->setText(order_.softVersion);
    // Commands without their windows behind them are not offered.
    addWorkOp->setVisible(bool(chooseOperation));
    btnAddPart->setVisible(bool(issuePart));
    btnDelPart->setVisible(bool(takeBackPart));
    switch (mode_) {
    case OrderMode::Parts:
        cmbState->addItem(QStringLiteral("Регистрирана"));
        cmbState->setEnabled(false);
        setWindowTitle(QStringLiteral("Изписване на резервни части към поръчка"));
        btnAddPart->setFocus();
        break;
    case OrderMode::Complete:
        // Both modes list the same four states in the same order, so cmbState's index means the
        // same state when completing and when paying.
        for (int s : {StateRepaired, StateRepairedReplaced, StateRefused, StateIrreparable})
            cmbState->addItem(orderStateLine(s));
        cmbState->setCurrentIndex(0);
        cmbState->setEnabled(true);
        setWindowTitle(QStringLiteral("Отчет на поръчка"));
        cmbClerks->setFocus();
        break;
    case OrderMode::Pay:
        for (int s : {StateRepaired, StateRepairedReplaced, StateRefused, StateIrreparable})
            cmbState->addItem(orderStateLine(s));
        // Payment shows the stored state, read-only.
        cmbState->setCurrentIndex(stateIndexOf(order_.porState));
        cmbState->setEnabled(false);
        setWindowTitle(QStringLiteral("Плащане на поръчка"));
        break;
    }
    setPanels();
}

// With the external marker chosen both panels are disabled. Otherwise parts stay editable outside
// payment, and labour only in completion.
void TfrmOtchet::setPanels()
{
    const bool own = !externalChosen();
    panParts->setEnabled(own && mode_ != OrderMode::Pay);
    panTrud->setEnabled(own && mode_ == OrderMode::Complete);
}

void TfrmOtchet::fillTechnicians()
{
    // loading_ is saved and restored so this works both inside formShow's load and on its own,
    // without the clear and selections below firing cmbClerksChange.
    const bool was = loading_;
    loading_ = true;
    cmbClerks->clear();
    technicians_.clear();
    // In parts mode the combo stays empty, so technicianId and technicianPercent give 0.
    if (mode_ != OrderMode::Parts) {
        technicians_ = orderTechnicians(*session_.db);
        for (const OrderTechnician &t : technicians_)
            cmbClerks->addItem(t.name);
        if (hasExternal_)
            cmbClerks->addItem(kExternal);
        if (order_.idClerk == 0) {
            // With no technician set, an order with an external repair preselects the marker,
            // which is added last; otherwise the session's clerk is preselected. A name not found
            // gives -1 and falls to index 0.
            int at = hasExternal_ ? cmbClerks->count() - 1 : cmbClerks->findText(session_.clerkName);
            cmbClerks->setCurrentIndex(at >= 0 ? at : 0);
        } else {
            const QString name = clerkNames(*session_.db).value(order_.idClerk);
            const int at = cmbClerks->findText(name);
            // A stored clerk no longer listed, or an id without a name, falls back to the first
            // technician with a warning. The combo is then enabled even outside completion, so
            // another technician can be picked.
            if (at < 0 || name.isEmpty()) {
                cmbClerks->setCurrentIndex(0);
                session_.prompt->show(
                    Prompt::messageCaption(),
                    QStringLiteral("Служителят, който е определен за тази поръчка, вече не работи "
                                   "в сервиза!"),
                    PromptIcon::Warning);
                cmbClerks->setEnabled(true);
            } else {
                cmbClerks->setCurrentIndex(at);
            }
        }
    }
    loading_ = was;
    setPanels();
}

// Replaces both tables from the database. Row r of each table is element r of parts_ or work_,
// which the delete buttons rely on. The sum column is price times count, e.g. 3 at 4.50 shows
// 13.50.
void TfrmOtchet::loadLists()
{
    parts_ = partLines(*session_.db, idPor_);
    work_ = workLines(*session_.db, idPor_);
    gridParts->setRowCount(int(parts_.size()));
    for (int r = 0; r < parts_.size(); ++r) {
        const PartLine &p = parts_[r];
        const QStringList cells = {p.part, p.partNo, QString::number(p.amnt), money(p.priceLV),
                                   money(p.priceLV * p.amnt)};
        for (int c = 0; c < cells.size(); ++c)
            gridParts->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grTrud->setRowCount(int(work_.size()));
    for (int r = 0; r < work_.size(); ++r) {
        const WorkLine &w = work_[r];
        const QStringList cells = {w.trud, money(w.pr1), money(w.pr2)};
        for (int c = 0; c < cells.size(); ++c)
            grTrud->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selects the first row only when no row is current, so a current row left from before is not
    // moved.
    if (!parts_.isEmpty() && gridParts->currentRow() < 0)
        gridParts->selectRow(0);
    if (!work_.isEmpty() && grTrud->currentRow() < 0)
        grTrud->selectRow(0);
}

// Writes every amount to its field except the one being typed in, so the half-typed text and caret
// there stay put. These enables come after applyMode's and override it, so in payment a paid
// order's fee, discount and total can be typed.
void TfrmOtchet::showAmounts(const QLineEdit *editing)
{
    const std::pair<QLineEdit *, double> fields[] = {
        {eParts, a_.parts},         {eTrudClient, a_.trudClient},
        {eTrudClerk, a_.trudClerk}, {eTaksa, a_.taksa},
        {eOuter, a_.outer},         {eTrans, a_.trans},
        {eOtst, a_.otst},           {eSuma, a_.suma},
        {eDiscParts, a_.discParts}, {eDiscJobs, a_.discJobs},
    };
    for (const auto &[field, value] : fields)
        if (field != editing)
            field->setText(money(value));
    const bool priced = mode_ != OrderMode::Parts && !a_.warranty;
    // Effectively priced and discountEnabled; the other terms are already implied by priced.
    eOtst->setEnabled(priced && a_.discountEnabled && mode_ != OrderMode::Parts &&
                      (mode_ == OrderMode::Complete || !a_.warranty));
    eTaksa->setEnabled(priced && mode_ != OrderMode::Parts);
    eSuma->setEnabled(priced);
}

// Pulls the five amounts typed independently into the OrderAmounts. Discount and total are taken
// only by the handlers that convert between them.
void TfrmOtchet::readAmounts()
{
    take(eParts, a_.parts);
    take(eTrudClient, a_.trudClient);
    take(eTaksa, a_.taksa);
    take(eOuter, a_.outer);
    take(eTrans, a_.trans);
}

bool TfrmOtchet::amountsTyped()
{
    // A blank field is 0, as the totals took it; the first text that is not an
    // amount of cents is named by the parser, focused and selected.
    for (MoneyEdit *e : {eParts, eTrudClient, eTaksa, eOuter, eTrans, eOtst, eSuma})
        if (e->input().fault != MoneyInput::Fault::Empty && !e->takeMoney(*session_.prompt))
            return false;
    // Every typed field parsed, or was blank.
    return true;
}

// Prices the lines again for the current basis, technician percent and pay rule through
// repriceLines. It then rebuilds the totals, writes them to the order and reloads the tables. In
// payment only the captions change, and stored prices are kept.
void TfrmOtchet::reprice()
{
    const Basis b = basis();
    const bool giver = b == Basis::Giver;
    pnMsg->setText(giver ? QStringLiteral("Цена към ") + warName_ : QStringLiteral("Цена към клиента"));
    grTrud->horizontalHeaderItem(1)->setText(giver ? QStringLiteral("От гаранта")
                                                   : QStringLiteral("Към клиента"));
    if (mode_ == OrderMode::Pay)
        return;
    CurrencyRates rates;
    rates.own = finance::ownCurrency(*session_.db, QDate::currentDate());
    // Rates are required only when some line needs them; otherwise rates holds just the own
    // currency.
    if (repriceNeedsRates(*session_.db, idPor_, b))
        requireRates(&rates, true);
    LineSums s;
    if (!shownWrite(*session_.prompt, [&] {
            // The external marker reprices with a 0 percent share.
            s = repriceLines(session_, idPor_, b, rule_, externalChosen() ? 0 : technicianPercent(), rates);
        }))
        return;
    if (s.missingOperation)
        session_.prompt->show(Prompt::messageCaption(), missingOperationsText(), PromptIcon::Warning);
    a_.parts = s.parts;
    a_.trudClient = s.trudClient;
    a_.trudClerk = s.trudClerk;
    a_.warranty = b != Basis::Paid;
    if (!a_.warranty) {
        const double fee = loadOrderRecord(*session_.db, idPor_)->taksa;
        // For a paid repair, a stored fee of 0 is replaced by the preference fee while completing.
        // The total becomes parts + fee + labour, e.g. 40 + 10 + 25 = 75, before recompute. A
        // warranty zeroes both fee and total.
        a_.taksa = fee == 0 && mode_ == OrderMode::Complete && session_.prefs
                       ? session_.prefs->num(QLatin1String(Pref::Taksa))
                       : fee;
        a_.suma = a_.parts + a_.taksa + a_.trudClient;
    } else {
        a_.taksa = 0;
        a_.suma = 0;
    }
    a_.recompute();
    shownWrite(*session_.prompt, [&] { writeOrderMoney(session_, idPor_, a_, b, warName_); });
    loadLists();
}

// Used after lines were added, removed or reshared. Unlike reprice it does not price lines again:
// it re-reads their sums, recomputes, writes the order's money and refreshes every field.
void TfrmOtchet::afterLinesChanged()
{
    loadLists();
    const LineSums s = lineSums(*session_.db, idPor_);
    a_.parts = s.parts;
    a_.trudClient = s.trudClient;
    a_.trudClerk = s.trudClerk;
    a_.recompute();
    shownWrite(*session_.prompt, [&] { writeOrderMoney(session_, idPor_, a_, basis(), warName_); });
    showAmounts();
}

void TfrmOtchet::cmbWarChange()
{
    // Taken first so typed transport and external amounts survive when reprice rebuilds the
    // totals.
    readAmounts();
    reprice();
    showAmounts();
}

void TfrmOtchet::cmbClerksChange()
{
    setPanels();
    // The external marker may not be chosen while the order has any parts or labour lines.
    if (externalChosen() && (!work_.isEmpty() || !parts_.isEmpty())) {
        warn(QStringLiteral("Не може да имате въведени труд или части в поръчка, която се отчита\nкъм външен "
                            "сервиз. За да направите това, изберете един от вашите техници!"),
             nullptr);
        cmbClerks->setCurrentIndex(0); // the first entry is always an own technician
        return;
    }
    // Only under pay rule mode 2 are the labour lines reshared to the new technician's percent;
    // otherwise the lines stay as they are.
    if (rule_.mode == 2 && !externalChosen() && !work_.isEmpty()) {
        LineSums s;
        if (!shownWrite(*session_.prompt,
                        [&] { s = reshareLines(session_, idPor_, basis(), technicianPercent()); }))
            return;
        if (s.missingOperation)
            session_.prompt->show(Prompt::warningCaption(), missingOperationsText(), PromptIcon::Warning);
        afterLinesChanged();
    }
}

void TfrmOtchet::taksaEdited()
{
    readAmounts();
    a_.recompute();
    // The fee field is skipped when refreshing, so its typed text stays.
    showAmounts(eTaksa);
}

void TfrmOtchet::outerEdited()
{
    readAmounts();
    a_.recompute();
    // textEdited comes from typing, so the focused widget is the edit being typed in, and it is
    // left untouched.
    showAmounts(qobject_cast<QLineEdit *>(focusWidget()));
}

// The discount drives the total. Only eSuma is rewritten, so every other field keeps what was
// typed.
void TfrmOtchet::otstEdited()
{
    readAmounts();
    take(eOtst, a_.otst);
    a_.totalFromDiscount();
    eSuma->setText(money(a_.suma));
}

void TfrmOtchet::sumaEdited()
{
    // Ignored while the discount field has focus. Otherwise the total drives the discount, the
    // inverse of otstEdited, and only eOtst is rewritten.
    if (eOtst->hasFocus())
        return;
    readAmounts();
    take(eSuma, a_.suma);
    a_.discountFromTotal();
    eOtst->setText(money(a_.otst));
}

void TfrmOtchet::addWorkOpClick()
{
    if (!chooseOperation)
        return;
    const auto op = chooseOperation();
    // An empty result means no operation was chosen, and nothing is written.
    if (!op)
        return;
    if (!shownWrite(*session_.prompt,
                    [&] { addWorkLine(session_, idPor_, *op, basis(), rule_, technicianPercent()); }))
        return;
    // Typed transport and external amounts are taken before the totals are rebuilt from the new
    // lines.
    readAmounts();
    afterLinesChanged();
}

void TfrmOtchet::delWorkClick()
{
    const int row = grTrud->currentRow();
    // Needs a selected row that still matches a loaded line.
    if (row < 0 || row >= work_.size())
        return;
    if (!shownWrite(*session_.prompt,
                    [&] { removeWorkLine(session_, idPor_, work_[row].id, basis(), rule_); }))
        return;
    readAmounts();
    afterLinesChanged();
}

void TfrmOtchet::btnAddPartClick()
{
    if (!issuePart)
        return;
    // The picker is modal by itself; disabling this window would disable it too.
    QString serial;
    const bool issued = issuePart(&serial);
    if (!issued)
        return;
    // A non-empty serial from the picker is kept for the serial-change card and shows its button.
    if (!serial.isEmpty()) {
        newSerial_ = serial;
        btnProtSN->show();
    }
    readAmounts();
    // A newly issued part is priced together with the rest, so the whole order is repriced rather
    // than only re-summed.
    reprice();
    showAmounts();
}

void TfrmOtchet::btnDelPartClick()
{
    const int row = gridParts->currentRow();
    // Does nothing without a hook or a selected row that matches a loaded line.
    if (!takeBackPart || row < 0 || row >= parts_.size())
        return;
    takeBackPart(parts_[row].id);
    // A replacement taken back with its part leaves no card to print.
    if (!newSerial_.isEmpty()) {
        newSerial_ = latestReplacementSerial(*session_.db, idPor_);
        btnProtSN->setVisible(!newSerial_.isEmpty());
    }
    // The lists and sums are reloaded after takeBackPart whatever it did.
    readAmounts();
    afterLinesChanged();
}

void TfrmOtchet::btnProtSNClick()
{
    // The card is of the replacement as stored now: none, no card.
    newSerial_ = latestReplacementSerial(*session_.db, idPor_);
    if (newSerial_.isEmpty()) {
        btnProtSN->hide();
        return;
    }
    // The value builder is called with the template's matrix flag and loads the order and shop
    // data each time it runs.
    const auto doc = documents::fillTemplate(documents::DocumentKind::ChangeSn, session_, [&](bool matrix) {
        return documents::changeSnValues(documents::loadOrderData(*session_.db, int(idPor_)),
                                         documents::loadShopData(*session_.db), newSerial_, matrix);
    });
    // Nothing is output when filling the template fails.
    if (doc.ok)
        output(doc, QStringLiteral("Смяна на сериен номер към поръчка № %1").arg(idPor_));
}

void TfrmOtchet::btnReadyClick()
{
    // Checked in this order: every typed amount parses; the total is not negative; a zero total on
    // a paid repair is confirmed; the fee is not negative; a fee differing from the preference is
    // confirmed; labour is not negative; zero earnings with labour lines are confirmed; the
    // warrantor warning is confirmed. Any refusal stops before writing.
    if (!amountsTyped())
        return;
    readAmounts();
    const bool paid = basis() == Basis::Paid;
    // With no preferences the announced fee counts as 0.
    const double fee = session_.prefs ? session_.prefs->num(QLatin1String(Pref::Taksa)) : 0;
    if (a_.suma < 0)
        return warn(QStringLiteral("Не може да отчетете поръчка с отрицателна цена!"), eTaksa);
    if (a_.suma == 0 && paid &&
        !ask(QStringLiteral(
            "Отчет на поръчка с нулева цена!\nТова вероятно означва отказан ремонт.\nЖелаете ли да "
            "продължите?")))
        return eTaksa->setFocus();
    if (a_.taksa < 0)
        return warn(QStringLiteral("не може да въвеждате отрицателна стойност за такса!"), eTaksa);
    // Example: a preference fee of 10.00 with 10.003 typed passes silently; 10.01 asks.
    if (paid && std::abs(a_.taksa - fee) > 0.004 &&
        !ask(QStringLiteral("Taксата е различна от обявената!\nЖелаете ли да продължите?")))
        return eTaksa->setFocus();
    if (a_.trudClient < 0)
        return warn(QStringLiteral("Не може да въвеждате отрицателна стойност за цена на труда!"),
                    eTrudClient);
    if (a_.trudClerk == 0 && !work_.isEmpty() &&
        !ask(QStringLiteral(
            "За ремонта е положен труд, а цената на труда е нулева\nЖелаете ли да продължите?")))
        return eTaksa->setFocus();
    if (const auto warning = missingWarrantorWarning(*session_.db, idPor_, a_); warning && !ask(*warning))
        return;
    CompletionInput in;
    in.idPor = idPor_;
    // The external marker completes with clerk id 0.
    in.clerkId = externalChosen() ? 0 : technicianId();
    in.amounts = a_;
    in.artNo = eArtNo->text();
    // Passed as an index into the four states listed by applyMode.
    in.stateIndex = cmbState->currentIndex();
    in.clientName = order_.clientNames;
    in.today = QDate::currentDate();
    in.now = QTime::currentTime();
    progress(QStringLiteral("Запис отчет"));
    try {
        completeOrder(session_, in);
    } catch (const StateChanged &e) {
        return changedElsewhere(e.message());
    } catch (const data::DbError &e) {
        progress(QString());
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // On success the same window reloads in payment mode. formShow then takes the stored total as
    // the amount due.
    mode_ = OrderMode::Pay;
    formShow();
}

void TfrmOtchet::btnPayClick()
{
    if (!amountsTyped())
        return;
    progress(QStringLiteral("Начало отчет"));
    const bool paid = basis() == Basis::Paid;
    const double fee = session_.prefs ? session_.prefs->num(QLatin1String(Pref::Taksa)) : 0;
    // Only the fee is taken again here; the other amounts are as the handlers last took them.
    take(eTaksa, a_.taksa);
    if (a_.suma < 0)
        return warn(QStringLiteral("Не може да отчетете поръчка с отрицателна цена!"), eTaksa);
    bool zeroConfirmed = false;
    if (a_.suma == 0 && paid) {
        if (!ask(QStringLiteral("Oбщата цена на поръчката е нулева!\nЖелаете ли да продължите?")))
            return eTaksa->setFocus();
        zeroConfirmed = true;
    }
    if (a_.taksa < 0)
        return warn(QStringLiteral("не може да въвеждате отрицателна стойност за такса!"), eTaksa);
    // A confirmed zero total skips the fee question.
    if (paid && !zeroConfirmed && std::abs(a_.taksa - fee) > 0.004 &&
        !ask(QStringLiteral("Taксата е различна от обявената!\nЖелаете ли да продължите?")))
        return eTaksa->setFocus();
    PaymentInput in;
    in.idPor = idPor_;
    in.clerkId = externalChosen() ? 0 : technicianId();
    in.amounts = a_;
    in.warranty = !paid;
    // Payment on account needs the combo shown, i.e. a firm client on a paid order, with index 1
    // chosen.
    in.onAccount = cmbPay->isVisibleTo(this) && cmbPay->currentIndex() == 1;
    in.firmId = cmbPay->isVisibleTo(this) ? firm_.firmId : 0;
    in.clientName = order_.clientNames;
    in.multiCurrency = finance::multiCurrency(session_.prefs);
    in.userId = session_.clerkId;
    in.today = QDate::currentDate();
    in.now = QTime::currentTime();
    // With multiple currencies the day's rates are required; cancelling stops before anything is
    // written.
    if (in.multiCurrency) {
        const finance::RatesAnswer r = finance::ratesOfDay(session_, in.today);
        if (r.cancelled()) {
            progress(QString());
            return;
        }
        in.rates = {r.rates.usd, r.rates.eur, finance::ownCurrency(*session_.db, in.today)};
    }
    progress(QStringLiteral("Запис печалба"));
    try {
        payOrder(session_, in);
    } catch (const StateChanged &e) {
        return changedElsewhere(e.message());
    } catch (const data::DbError &e) {
        progress(QString());
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    progress(QString());
    // Closes with success only after payOrder returned without throwing.
    accept();
}

void TfrmOtchet::changedElsewhere(const QString &text)
{
    // Another computer completed or paid the order meanwhile: what this window
    // shows is no longer the order, so it closes with nothing written.
    progress(QString());
    session_.prompt->show(Prompt::messageCaption(), text, PromptIcon::Warning);
    // Calls QDialog::reject directly, bypassing this class's reject and its warranty question.
    QDialog::reject();
}

void TfrmOtchet::reject()
{
    // In completion, a paid basis on an order with a warrantor name means the warranty entry was
    // switched off, so leaving must be confirmed.
    if (mode_ == OrderMode::Complete && basis() == Basis::Paid && !warName_.isEmpty() &&
        !ask(QStringLiteral("Отказали сте гаранция на поръчката!\nЖелаете ли да продължите?")))
        return;
    QDialog::reject();
}

TfrmPorNo::TfrmPorNo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPorNo"));
    setWindowTitle(QStringLiteral("Номер на поръчка"));
    ePorNo = new QLineEdit(this);
    ePorNo->setObjectName(QStringLiteral("ePorNo"));
    // At most nine digits, which always fit the qint64 number returns.
    ePorNo->setMaxLength(9);
    ePorNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ePorNo));
    btnNum = new QPushButton(QStringLiteral("OK"), this);
    btnNum->setObjectName(QStringLiteral("btnNum"));
    btnNum->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отказ"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Въведете номер на поръчка"), this));
    layout->addWidget(ePorNo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNum);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK accepts only non-empty text; an empty field keeps the dialog open.
    connect(btnNum, &QPushButton::clicked, this, [this] {
        if (!ePorNo->text().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

qint64 TfrmPorNo::number() const
{
    // Digits only, so the conversion succeeds for any accepted text.
    return ePorNo->text().toLongLong();
}

void TfrmPorNo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared on every show, so a reused dialog starts blank with the caret in the field.
    ePorNo->clear();
    ePorNo->setFocus();
}

} // namespace morlenta::orders
