/*
 * Builds and runs the dialog for a new subscription contract, or for changing the terms of an
 * existing one when loadForChange is called after construction. The constructor lays out the
 * fields and the three visit panels, sets starting dates and the monthly kind, and wires the
 * controls to small handlers that keep the dates, the second monthly day and the visible panel
 * consistent. The flag correcting_ blocks those handlers while the code itself is changing the
 * fields. On save, terms() gathers every field into a ContractTerms, which goes to createContract
 * or changeContract. When a check fails, the field it names gets the focus.
 */
#include "contracts/tfrm_new_dog.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "contracts/subscriptions.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "invoicing/firms.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "sales/tsm_peoples.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace morlenta::contracts {

namespace {

// Every date field in this dialog shows day.month.year with a calendar popup, so dates typed or
// picked read the same in all of them.
QDateEdit *dateBox(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// Each item carries its day number as data, 1 to 31. With withNone the first item is a "none"
// entry whose data is 0, which dayOf then reads as no day.
QComboBox *dayList(QWidget *parent, const char *name, bool withNone)
{
    QComboBox *c = namedComboBox(parent, name);
    if (withNone)
        c->addItem(QStringLiteral("няма"), 0);
    for (int day = 1; day <= 31; ++day)
        c->addItem(QString::number(day), day);
    c->setToolTip(QStringLiteral("В месец без този ден се взема последният ден на месеца"));
    return c;
}

int dayOf(const QComboBox *c)
{
    return c->currentData().toInt();
}

// A day not found in the list falls back to the first item. For pick2 that is the "none" entry
// (0). For pick1 and pickPay it is day 1, so setDay(pick1, 0) selects 1.
void setDay(QComboBox *c, int day)
{
    const int at = c->findData(day);
    c->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace

TfrmNewDog::TfrmNewDog(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TfrmNewDog"));
    setWindowTitle(QStringLiteral("Нов абонаментен договор"));

    eNomer = namedLineEdit(this, "eNomer");
    takeDigits(eNomer, 9);
    eClients = namedComboBox(this, "eClients", true);
    BitBtn5 = namedButton(this, "BitBtn5", QStringLiteral("Клиенти..."));
    // The button is hidden without the client-accounts right, and BitBtn5Click checks the right
    // again before it opens anything.
    BitBtn5->setVisible(session_.hasRight(Right::ClientAccounts));
    beginDate = dateBox(this, "beginDate");
    endDate = dateBox(this, "endDate");
    // The terms' check reads the fee with the parser and names it by this caption; it is above 0.
    eTaksa = new MoneyEdit(this, "eTaksa", QStringLiteral("Месечна такса"));
    eTaksa->setNegativeAllowed(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setTabChangesFocus(true);

    auto *client = new QHBoxLayout;
    client->addWidget(eClients, 1);
    client->addWidget(BitBtn5);
    auto *period = new QHBoxLayout;
    period->addWidget(beginDate);
    period->addWidget(new QLabel(QStringLiteral("до:"), this));
    period->addWidget(endDate);
    period->addStretch();
    auto *fee = new QHBoxLayout;
    fee->addWidget(eTaksa);
    // The currency label is taken for today_, the same day the dialog uses for all its date rules.
    fee->addWidget(new QLabel(finance::ownCurrencyLabel(*session_.db, today_), this));
    fee->addStretch();
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Договор №:"), eNomer);
    form->addRow(QStringLiteral("Клиент:"), client);
    form->addRow(QStringLiteral("Срок от:"), period);
    form->addRow(eTaksa->fieldName() + QLatin1Char(':'), fee);
    form->addRow(QStringLiteral("Обслужвани уреди:"), Memo1);

    // The visits.
    auto *visits = new QGroupBox(QStringLiteral("Посещения при клиента"), this);
    radioWeek = new QRadioButton(QStringLiteral("Седмично"), visits);
    radioWeek->setObjectName(QStringLiteral("radioWeek"));
    radioMonth = new QRadioButton(QStringLiteral("Месечно"), visits);
    radioMonth->setObjectName(QStringLiteral("radioMonth"));
    radioYear = new QRadioButton(QStringLiteral("По дати"), visits);
    radioYear->setObjectName(QStringLiteral("radioYear"));
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(radioWeek);
    kinds->addWidget(radioMonth);
    kinds->addWidget(radioYear);
    kinds->addStretch();

    pnWeek = new QFrame(visits);
    pnWeek->setObjectName(QStringLiteral("pnWeek"));
    auto *wl = new QHBoxLayout(pnWeek);
    // Weekday boxes run from Monday to Friday, and terms() stores box i as weekday i + 1.
    static const char *const kDays[] = {"Понеделник", "Вторник", "Сряда", "Четвъртък", "Петък"};
    for (int i = 0; i < 5; ++i) {
        chkDay[i] = new QCheckBox(QString::fromUtf8(kDays[i]), pnWeek);
        chkDay[i]->setObjectName(QStringLiteral("chkDay%1").arg(i + 1));
        wl->addWidget(chkDay[i]);
    }
    wl->addStretch();

    pnMonth = new QFrame(visits);
    pnMonth->setObjectName(QStringLiteral("pnMonth"));
    pick1 = dayList(pnMonth, "pick1", false);
    pick2 = dayList(pnMonth, "pick2", true);
    auto *ml = new QHBoxLayout(pnMonth);
    ml->addWidget(new QLabel(QStringLiteral("Ден от месеца:"), pnMonth));
    ml->addWidget(pick1);
    ml->addWidget(new QLabel(QStringLiteral("втори ден:"), pnMonth));
    ml->addWidget(pick2);
    ml->addStretch();

    pnYear = new QFrame(visits);
    pnYear->setObjectName(QStringLiteral("pnYear"));
    grYear = new QListWidget(pnYear);
    grYear->setObjectName(QStringLiteral("grYear"));
    eVisitDate = dateBox(pnYear, "eVisitDate");
    lbIns = namedButton(pnYear, "lbIns", QStringLiteral("Добави"));
    lbDel = namedButton(pnYear, "lbDel", QStringLiteral("Премахни"));
    auto *yb = new QVBoxLayout;
    yb->addWidget(eVisitDate);
    yb->addWidget(lbIns);
    yb->addWidget(lbDel);
    yb->addStretch();
    auto *yl = new QHBoxLayout(pnYear);
    yl->addWidget(grYear, 1);
    yl->addLayout(yb);

    auto *vl = new QVBoxLayout(visits);
    vl->addLayout(kinds);
    vl->addWidget(pnWeek);
    vl->addWidget(pnMonth);
    vl->addWidget(pnYear);

    pickPay = dayList(this, "pickPay", false);
    auto *pay = new QHBoxLayout;
    pay->addWidget(new QLabel(QStringLiteral("Вноските са дължими на"), this));
    pay->addWidget(pickPay);
    pay->addWidget(new QLabel(QStringLiteral("число от месеца"), this));
    pay->addStretch();

    btnRec = namedButton(this, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(visits);
    layout->addLayout(pay);
    layout->addLayout(buttons);

    bindHelpKey(this, QStringLiteral("Абонаменти"));
    // Both dates feed the same correction, so changing either one can raise the end date.
    connect(beginDate, &QDateEdit::dateChanged, this, &TfrmNewDog::datesChanged);
    connect(endDate, &QDateEdit::dateChanged, this, &TfrmNewDog::datesChanged);
    for (QRadioButton *r : {radioWeek, radioMonth, radioYear})
        connect(r, &QRadioButton::toggled, this, &TfrmNewDog::kindChanged);
    // A change of either monthly day re-checks that the second day still agrees with the first.
    connect(pick1, &QComboBox::currentIndexChanged, this, &TfrmNewDog::daysChanged);
    connect(pick2, &QComboBox::currentIndexChanged, this, &TfrmNewDog::daysChanged);
    connect(lbIns, &QPushButton::clicked, this, &TfrmNewDog::lbInsClick);
    connect(lbDel, &QPushButton::clicked, this, &TfrmNewDog::lbDelClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TfrmNewDog::BitBtn5Click);
    connect(btnRec, &QPushButton::clicked, this, &TfrmNewDog::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    fillClients(QString());
    // The flag stops datesChanged from running once for each of the two setDate calls. It runs
    // once below, after both dates are set.
    correcting_ = true;
    beginDate->setDate(today_);
    endDate->setDate(QDate(today_.year(), 12, 31));
    eVisitDate->setDate(today_);
    correcting_ = false;
    datesChanged();
    // Monthly is the default kind. kindChanged then shows only its panel.
    radioMonth->setChecked(true);
    kindChanged();
    resize(640, 600);
    eNomer->setFocus();
}

// Reloads the whole client list, each firm's name with its id as data. When name matches an entry,
// that entry is selected; otherwise nothing is selected and the typed text is cleared.
void TfrmNewDog::fillClients(const QString &name)
{
    eClients->clear();
    for (const invoicing::Firm &f : invoicing::allFirms(*session_.db))
        eClients->addItem(f.name, f.id);
    const int at = name.isEmpty() ? -1 : eClients->findText(name);
    eClients->setCurrentIndex(at);
    if (at < 0)
        eClients->setEditText(QString());
}

// Opens the clients window on whatever text was typed. Afterwards the list is reloaded, because
// clients may have been added or renamed there, and the window's current client is re-selected, or
// else the typed text if the window has none.
void TfrmNewDog::BitBtn5Click()
{
    if (!session_.hasRight(Right::ClientAccounts))
        return;
    const QString typed = eClients->currentText();
    sales::TsmPeoples w(session_, this);
    w.openOn(typed);
    w.exec();
    fillClients(w.currentName().isEmpty() ? typed : w.currentName());
    eClients->setFocus();
}

// Does nothing while correcting_ is set. Otherwise the end date is only ever raised, never
// lowered, and it is raised under correcting_ so that its own dateChanged signal does not
// re-enter.
void TfrmNewDog::datesChanged()
{
    if (correcting_)
        return;
    // The end is raised to a month after the start (after today for a start in the past).
    const QDate floor = earliestEnd(beginDate->date(), today_);
    if (endDate->date() < floor) {
        correcting_ = true;
        endDate->setDate(floor);
        correcting_ = false;
    }
}

// Exactly one panel is visible at a time, the one that matches the checked radio button.
void TfrmNewDog::kindChanged()
{
    pnWeek->setVisible(radioWeek->isChecked());
    pnMonth->setVisible(radioMonth->isChecked());
    pnYear->setVisible(radioYear->isChecked());
}

// When secondDay does not accept the chosen second day for the chosen first day, the second list
// is reset to index 0, its "none" entry.
void TfrmNewDog::daysChanged()
{
    if (correcting_)
        return;
    if (dayOf(pick2) != secondDay(dayOf(pick1), dayOf(pick2))) {
        correcting_ = true;
        pick2->setCurrentIndex(0);
        correcting_ = false;
    }
}

// A visit date after the contract end is refused with a warning. A date already in the list is
// ignored.
void TfrmNewDog::lbInsClick()
{
    const QDate d = eVisitDate->date();
    if (d > endDate->date()) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Въведената дата е след крайния срок на договора!"),
                              PromptIcon::Warning);
        eVisitDate->setFocus();
        return;
    }
    const QString text = dateText(d);
    if (!grYear->findItems(text, Qt::MatchExactly).isEmpty())
        return;
    // Finds the first row whose date is not earlier than the new one, so the list stays in
    // ascending order. For example, adding 10.03 to [05.03, 20.03] inserts it at row 1.
    int row = 0;
    while (row < grYear->count() && grYear->item(row)->data(Qt::UserRole).toDate() < d)
        ++row;
    auto *item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, d);
    grYear->insertItem(row, item);
    grYear->setCurrentItem(item);
}

// Deleting the current item removes it from the list. When no item is current, the pointer is null
// and nothing is deleted.
void TfrmNewDog::lbDelClick()
{
    delete grYear->currentItem();
}

// Collects the form into ContractTerms without checking it; the checks happen in createContract or
// changeContract.
ContractTerms TfrmNewDog::terms() const
{
    ContractTerms t;
    t.number = eNomer->text();
    // The client id comes from the item whose text matches the typed text exactly, and is 0 when
    // the text matches no firm.
    const int at = eClients->findText(eClients->currentText());
    t.clientId = at >= 0 ? eClients->itemData(at).toInt() : 0;
    t.begin = beginDate->date();
    t.end = endDate->date();
    t.fee = eTaksa->text();
    t.devices = Memo1->toPlainText();
    Schedule &s = t.schedule;
    // The "By dates" button maps to VisitKind::List, and Monthly is the fallback when neither of
    // the others is checked.
    s.kind = radioWeek->isChecked()   ? VisitKind::Weekly
             : radioYear->isChecked() ? VisitKind::List
                                      : VisitKind::Monthly;
    for (int i = 0; i < 5; ++i)
        if (chkDay[i]->isChecked())
            s.weekdays.append(i + 1);
    s.day1 = dayOf(pick1);
    s.day2 = dayOf(pick2);
    // The dates keep the list's order, which lbInsClick keeps ascending.
    for (int i = 0; i < grYear->count(); ++i)
        s.dates.append(grYear->item(i)->data(Qt::UserRole).toDate());
    s.payDay = dayOf(pickPay);
    return t;
}

// Returns false, leaving the dialog as a new contract, when termsForChange finds nothing to change
// for dogNo. Otherwise changing_ becomes dogNo, so changing() is true and btnRecClick calls
// changeContract.
bool TfrmNewDog::loadForChange(int dogNo)
{
    const std::optional<ContractTerms> t = termsForChange(*session_.db, dogNo, today_);
    if (!t)
        return false;
    changing_ = dogNo;
    setWindowTitle(QStringLiteral("Промяна на условията по договор №") + QString::number(dogNo));
    // The flag keeps datesChanged and daysChanged from altering the loaded values while the fields
    // are filled one after another.
    correcting_ = true;
    eNomer->setText(t->number);
    const std::optional<invoicing::Firm> firm = invoicing::firmById(*session_.db, t->clientId);
    fillClients(firm ? firm->name : QString());
    beginDate->setDate(t->begin);
    endDate->setDate(t->end);
    eTaksa->setText(t->fee);
    Memo1->setPlainText(t->devices);
    const Schedule &s = t->schedule;
    (s.kind == VisitKind::Weekly ? radioWeek
     : s.kind == VisitKind::List ? radioYear
                                 : radioMonth)
        ->setChecked(true);
    for (int i = 0; i < 5; ++i)
        chkDay[i]->setChecked(s.weekdays.contains(i + 1));
    setDay(pick1, s.day1);
    setDay(pick2, s.day2);
    grYear->clear();
    for (const QDate &d : s.dates) {
        auto *item = new QListWidgetItem(dateText(d), grYear);
        item->setData(Qt::UserRole, d);
    }
    setDay(pickPay, s.payDay);
    correcting_ = false;
    // The end follows the same rule as for a new contract: one ending within a
    // month is offered a month from today, so that the change can be saved.
    datesChanged();
    kindChanged();
    // Number, client, client button and start date are locked, so a change keeps them as they were
    // loaded.
    for (QWidget *w : std::initializer_list<QWidget *>{eNomer, eClients, BitBtn5, beginDate})
        w->setEnabled(false);
    eTaksa->setFocus();
    return true;
}

// A database error is shown and the dialog stays open. A successful save closes it with accept().
void TfrmNewDog::btnRecClick()
{
    TermsResult r;
    try {
        r = changing() ? changeContract(session_, changing_, terms(), today_)
                       : createContract(session_, terms(), today_);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    if (r.saved) {
        accept();
        return;
    }
    // The result names the first field that failed its check, and the matching control gets the
    // focus.
    switch (r.field) {
    case TermsField::Number: eNomer->setFocus(); break;
    case TermsField::Client: eClients->setFocus(); break;
    case TermsField::Fee:
        eTaksa->setFocus();
        eTaksa->selectAll();
        break;
    case TermsField::End: endDate->setFocus(); break;
    // A dates failure focuses the visit date field for a dated list, otherwise the first monthly
    // day.
    case TermsField::Dates:
        (radioYear->isChecked() ? static_cast<QWidget *>(eVisitDate) : pick1)->setFocus();
        break;
    case TermsField::Weekdays: chkDay[0]->setFocus(); break;
    case TermsField::None: break;
    }
}

} // namespace morlenta::contracts
