/*
 * Collects an invoice header (number, dates, the seller's VAT status, place, the seller's people,
 * the buyer and the payment with its bank account) in a dialog that the invoice window reads
 * through header(). The constructor builds and wires the widgets and fills defaults from local
 * settings, the own firm and the session. It then branches on FactMode: Reprint loads a stored
 * header and locks what it already had, NoFact loads the given client firm, and New proposes the
 * next number. spClient_ holds the loaded client firm's id, with 0 meaning typed-in buyer data;
 * loadFirm, freeEntry, cbLiceChange, btnEditClick and header all share it. accept() closes only
 * after checkHeader passes, while done() stores the place on every close.
 */
#include "invoicing/tfm_fact_data.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "finance/own_currency.h"
#include "invoicing/firms.h"
#include "invoicing/tfm_bank.h"
#include "invoicing/tfrm_izb_firm.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "sales/tsm_peoples.h"
#include "shell/own_firm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace morlenta::invoicing {

namespace {

// Keys in the local settings: the first remembers whether the own firm is VAT registered, the
// second the last place of the deal, so both are proposed on the next invoice.
const char *const kDdsRegistration = "DDS Registration";
const char *const kFactPlace = "Fact place";

// Builds a calendar date box that starts at today and shows dd.MM.yyyy. Its handler pulls any
// later date back to today: picking tomorrow sets today, and the dateChanged that this setDate
// emits stops there because today is not after today.
QDateEdit *dateBox(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // A date after today becomes today.
    QObject::connect(d, &QDateEdit::dateChanged, d, [d](const QDate &day) {
        if (day > QDate::currentDate())
            d->setDate(QDate::currentDate());
    });
    return d;
}

} // namespace

TfmFactData::TfmFactData(Session &session, FactMode mode, int clientId, const InvoiceHeader *stored,
                         QWidget *parent)
    : QDialog(parent), session_(session), mode_(mode)
{
    setObjectName(QStringLiteral("TfmFactData"));
    setWindowTitle(QStringLiteral("Данни за фактура"));

    eFNo = namedLineEdit(this, "eFNo");
    takeDigits(eFNo, 10);
    btnNum = namedButton(this, "btnNum", QStringLiteral("Следващ номер"));
    eDate = dateBox(this, "eDate");
    DateNa = dateBox(this, "DateNa");
    chkDDS = new QCheckBox(QStringLiteral("Фирмата е регистрирана по ЗДДС"), this);
    chkDDS->setObjectName(QStringLiteral("chkDDS"));
    ePlace = namedLineEdit(this, "ePlace", 50);
    eSystavil = namedLineEdit(this, "eSystavil", 50);
    eOtgIzdal = namedLineEdit(this, "eOtgIzdal", 50);
    cbLice = namedComboBox(this, "cbLice");
    cbLice->addItems({QStringLiteral("Фирма"), QStringLiteral("Частно лице")});
    rdFree = new QRadioButton(QStringLiteral("Въвеждане"), this);
    rdFree->setObjectName(QStringLiteral("rdFree"));
    rdClient = new QRadioButton(QStringLiteral("От списъка с клиенти"), this);
    rdClient->setObjectName(QStringLiteral("rdClient"));
    rdFree->setChecked(true);
    eClient = namedLineEdit(this, "eClient", 100);
    eDN = namedLineEdit(this, "eDN", 15);
    eBSt = namedLineEdit(this, "eBSt", 13);
    eAdres = namedLineEdit(this, "eAdres", 150);
    eMol = namedLineEdit(this, "eMol", 50);
    eName = namedLineEdit(this, "eName", 50);
    eLK = namedLineEdit(this, "eLK", 20);
    eOtgClient = namedLineEdit(this, "eOtgClient", 50);
    chkBroy = new QCheckBox(QStringLiteral("В брой"), this);
    chkBroy->setObjectName(QStringLiteral("chkBroy"));
    chkBank = new QCheckBox(QStringLiteral("По банков път"), this);
    chkBank->setObjectName(QStringLiteral("chkBank"));
    eBanka = namedLineEdit(this, "eBanka");
    eKod = namedLineEdit(this, "eKod");
    eSmetka = namedLineEdit(this, "eSmetka");
    ddsSmetka = namedLineEdit(this, "ddsSmetka");
    // These four fields are filled only by the account chooser in btnSmetkaClick or from a stored
    // invoice, never by typing.
    for (QLineEdit *e : {eBanka, eKod, eSmetka, ddsSmetka})
        e->setReadOnly(true);
    btnSmetka = namedButton(this, "btnSmetka", QStringLiteral("Сметка..."));
    btnEdit = namedButton(this, "btnEdit", QStringLiteral("Редакция на фирмата..."));
    btnOk = namedButton(this, "btnOk", QStringLiteral("Продължи"));
    btnOk->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));

    // Layout: the invoice, the buyer, the people, the payment.
    auto *inv = new QGroupBox(QStringLiteral("Фактура"), this);
    auto *ig = new QGridLayout(inv);
    ig->addWidget(new QLabel(QStringLiteral("Номер:"), inv), 0, 0);
    ig->addWidget(eFNo, 0, 1);
    ig->addWidget(btnNum, 0, 2);
    ig->addWidget(new QLabel(QStringLiteral("Дата:"), inv), 1, 0);
    ig->addWidget(eDate, 1, 1);
    ig->addWidget(new QLabel(QStringLiteral("Дата на получаване:"), inv), 1, 2);
    ig->addWidget(DateNa, 1, 3);
    ig->addWidget(new QLabel(QStringLiteral("Място на сделката:"), inv), 2, 0);
    ig->addWidget(ePlace, 2, 1);
    ig->addWidget(chkDDS, 2, 2, 1, 2);

    auto *buyer = new QGroupBox(QStringLiteral("Получател"), this);
    auto *bf = new QFormLayout(buyer);
    // Holds the free/client radio buttons and the firm edit button together, so that NoFact,
    // Reprint and a private buyer can hide them with one call.
    buyerChoice_ = new QWidget(buyer);
    auto *bc = new QHBoxLayout(buyerChoice_);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->addWidget(rdFree);
    bc->addWidget(rdClient);
    bc->addStretch();
    bc->addWidget(btnEdit);
    auto *kind = new QHBoxLayout;
    kind->addWidget(cbLice);
    kind->addWidget(buyerChoice_, 1);
    bf->addRow(QStringLiteral("Получател:"), kind);
    // These labels are members because cbLiceChange rewrites their text when the buyer kind
    // switches between firm and private person.
    lbClient_ = new QLabel(buyer);
    lbDN_ = new QLabel(buyer);
    lbBSt_ = new QLabel(buyer);
    bf->addRow(lbClient_, eClient);
    bf->addRow(lbDN_, eDN);
    bf->addRow(lbBSt_, eBSt);
    bf->addRow(QStringLiteral("Адрес:"), eAdres);
    bf->addRow(QStringLiteral("МОЛ:"), eMol);
    bf->addRow(QStringLiteral("Отговорно лице:"), eOtgClient);
    bf->addRow(QStringLiteral("Получил:"), eName);
    bf->addRow(QStringLiteral("Лична карта на получилия:"), eLK);

    auto *people = new QGroupBox(QStringLiteral("Доставчик"), this);
    auto *pf = new QFormLayout(people);
    pf->addRow(QStringLiteral("Съставил:"), eSystavil);
    pf->addRow(QStringLiteral("Отговорно лице:"), eOtgIzdal);

    auto *pay = new QGroupBox(QStringLiteral("Плащане"), this);
    auto *pl = new QVBoxLayout(pay);
    auto *ways = new QHBoxLayout;
    ways->addWidget(chkBroy);
    ways->addWidget(chkBank);
    ways->addStretch();
    ways->addWidget(btnSmetka);
    pl->addLayout(ways);
    // Wraps the bank fields so that showBank can hide or show them together with the account
    // button.
    bankBox_ = new QWidget(pay);
    auto *bk = new QGridLayout(bankBox_);
    bk->setContentsMargins(0, 0, 0, 0);
    bk->addWidget(new QLabel(QStringLiteral("Банка:"), bankBox_), 0, 0);
    bk->addWidget(eBanka, 0, 1);
    bk->addWidget(new QLabel(QStringLiteral("Банков код:"), bankBox_), 0, 2);
    bk->addWidget(eKod, 0, 3);
    bk->addWidget(new QLabel(QStringLiteral("Сметка:"), bankBox_), 1, 0);
    bk->addWidget(eSmetka, 1, 1);
    bk->addWidget(new QLabel(QStringLiteral("ДДС сметка:"), bankBox_), 1, 2);
    bk->addWidget(ddsSmetka, 1, 3);
    pl->addWidget(bankBox_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(inv);
    layout->addWidget(buyer);
    layout->addWidget(people);
    layout->addWidget(pay);
    layout->addLayout(buttons);

    // Goes through the accept override, which validates the header before the dialog may close.
    connect(btnOk, &QPushButton::clicked, this, &TfmFactData::accept);
    {
        bindHelpKey(this, QStringLiteral("Фактура"));
    }
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNum, &QPushButton::clicked, this, &TfmFactData::setNextNumber);
    connect(eFNo, &QLineEdit::editingFinished, this, &TfmFactData::typedNumberLeft);
    connect(rdClient, &QRadioButton::clicked, this, &TfmFactData::rdClientClick);
    connect(rdFree, &QRadioButton::clicked, this, &TfmFactData::freeEntry);
    // activated fires only on a choice by the clerk, not on setCurrentIndex, so code that sets the
    // index calls cbLiceChange itself.
    connect(cbLice, &QComboBox::activated, this, &TfmFactData::cbLiceChange);
    connect(chkBank, &QCheckBox::clicked, this, &TfmFactData::chkBankClick);
    connect(btnSmetka, &QPushButton::clicked, this, &TfmFactData::btnSmetkaClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfmFactData::btnEditClick);
    // A private person receives and answers for the invoice himself.
    connect(eClient, &QLineEdit::editingFinished, this, [this] {
        // Index 1 is the private person: his name is copied into the MOL, receiver and
        // responsible-person fields when the name field is left.
        if (cbLice->currentIndex() == 1)
            for (QLineEdit *e : {eMol, eName, eOtgClient})
                e->setText(eClient->text());
    });

    // Opening.
    LocalSettings &settings = *session_.settings;
    // The question is asked only once, on the first run; the answer is stored and read back from
    // then on. accept() later overwrites it with the checkbox state.
    if (!settings.contains(QLatin1String(kDdsRegistration))) {
        const bool yes =
            session_.prompt->ask(QStringLiteral("ДДС регистрация"),
                                 QStringLiteral("Вашата фирма регистрирана ли е по Закона за ДДС?"),
                                 PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
        settings.setValue(QLatin1String(kDdsRegistration), yes);
    }
    chkDDS->setChecked(settings.flag(QLatin1String(kDdsRegistration)));
    eOtgIzdal->setText(shell::loadOwnFirm(*session_.db).mol);
    eSystavil->setText(session_.clerkName);
    ePlace->setText(settings.text(QLatin1String(kFactPlace)));
    chkBroy->setChecked(true);
    // Defaults before any mode: cash payment, bank part hidden, firm editing off until a firm is
    // loaded. cbLiceChange sets the firm labels for index 0.
    showBank(false);
    btnEdit->setEnabled(false);
    cbLiceChange();

    // A Reprint without a stored header falls to the else branch.
    if (mode_ == FactMode::Reprint && stored) {
        // The invoice as it was printed; only what an older invoice lacks can be typed.
        eFNo->setText(stored->number);
        eFNo->setReadOnly(true);
        storedCurrency_ = stored->currency;
        btnNum->setEnabled(false);
        eDate->setDate(stored->date);
        eDate->setEnabled(false);
        DateNa->setDate(stored->dateNa);
        DateNa->setEnabled(false);
        chkDDS->setChecked(stored->vat);
        chkDDS->setEnabled(false);
        cbLice->setCurrentIndex(stored->kind == BuyerKind::Person ? 1 : 0);
        // Called after setting the index so the labels and eBSt's length match the stored kind.
        // Outside New it returns after the labels and leaves the fields alone.
        cbLiceChange();
        const std::pair<QLineEdit *, QString> texts[] = {
            {eClient, stored->name},      {eDN, stored->dn},
            {eBSt, stored->bstat},        {eAdres, stored->adres},
            {eMol, stored->mol},          {eOtgClient, stored->otgClient},
            {eName, stored->receiver},    {eLK, stored->lk},
            {ePlace, stored->place},      {eSystavil, stored->systavil},
            {eOtgIzdal, stored->otgIzdal}};
        // A non-empty stored text is shown locked; an empty one stays editable, so data an older
        // invoice lacks can still be typed in.
        for (const auto &[field, text] : texts) {
            // An invoice that never had the text keeps what the window proposes.
            if (text.isEmpty() && (field == ePlace || field == eSystavil || field == eOtgIzdal))
                continue;
            field->setText(text);
            field->setReadOnly(!text.isEmpty());
        }
        chkBroy->setChecked(stored->cash);
        chkBank->setChecked(stored->bank);
        chkBroy->setEnabled(false);
        chkBank->setEnabled(false);
        eBanka->setText(stored->bankName);
        eKod->setText(stored->bankCode);
        eSmetka->setText(stored->account);
        ddsSmetka->setText(stored->vatAccount);
        showBank(stored->bank);
        // The account chooser is offered only when the stored invoice was paid by bank but carries
        // no account.
        btnSmetka->setEnabled(stored->bank && stored->account.isEmpty());
        buyerChoice_->hide();
        cbLice->setEnabled(false);
    } else {
        // With invoices already on record, the next number is proposed and locked. Before the
        // first one, the clerk is warned and must type the starting number.
        if (hasInvoices(*session_.db)) {
            setNextNumber();
        } else {
            session_.prompt->show(Prompt::messageCaption(), startNumberText(), PromptIcon::Warning);
            eFNo->clear();
            eFNo->setReadOnly(false);
        }
        // The buyer is fixed to the firm whose amounts await an invoice, taking that firm's own
        // MOL (keepMol false).
        if (mode_ == FactMode::NoFact) {
            loadFirm(clientId, false);
            buyerChoice_->hide();
            cbLice->setEnabled(false);
        }
    }
    // Focus order: an empty number first; in New mode the place if empty, else the buyer kind;
    // otherwise the receiver's name.
    if (eFNo->text().isEmpty())
        eFNo->setFocus();
    else if (mode_ == FactMode::New)
        (ePlace->text().isEmpty() ? static_cast<QWidget *>(ePlace) : cbLice)->setFocus();
    else
        eName->setFocus();
    // Width 620; the height fits the laid-out contents.
    resize(620, sizeHint().height());
}

// Takes the number from nextInvoiceNumber and locks it; the lock also makes typedNumberLeft leave
// the number as it is.
void TfmFactData::setNextNumber()
{
    eFNo->setText(nextInvoiceNumber(*session_.db));
    eFNo->setReadOnly(true);
}

// Rewrites only a number the clerk typed, and only a non-empty one, through invoiceNumberText.
// accept() calls it too, for a number typed but never left.
void TfmFactData::typedNumberLeft()
{
    if (!eFNo->isReadOnly() && !eFNo->text().isEmpty())
        eFNo->setText(invoiceNumberText(eFNo->text()));
}

// Locks or unlocks the firm's identity fields. The receiver, his ID card and the responsible
// person stay editable either way.
void TfmFactData::setBuyerLocked(bool locked)
{
    for (QLineEdit *e : {eClient, eDN, eBSt, eAdres, eMol})
        e->setReadOnly(locked);
}

// An unknown id leaves the form as it is. keepMol keeps the MOL on screen instead of the firm's
// stored one. The receiver is the firm's contact, or the MOL in the field when the contact is
// empty: with keepMol false and no contact, both receiver fields get the firm's MOL.
void TfmFactData::loadFirm(int id, bool keepMol)
{
    const auto f = firmById(*session_.db, id);
    if (!f)
        return;
    // Read before eMol is overwritten below, so keepMol can restore it.
    const QString shownMol = eMol->text();
    spClient_ = f->id;
    eClient->setText(f->name);
    eDN->setText(f->dn);
    eBSt->setText(f->bstat);
    eAdres->setText(f->address);
    eMol->setText(keepMol ? shownMol : f->mol);
    const QString receiver = f->contact.isEmpty() ? eMol->text() : f->contact;
    eName->setText(receiver);
    eOtgClient->setText(receiver);
    eLK->clear();
    setBuyerLocked(true);
    // Editing the firm is offered only on a new invoice and only to a clerk with the
    // client-accounts right, the same guards btnEditClick checks.
    btnEdit->setEnabled(mode_ == FactMode::New && session_.hasRight(Right::ClientAccounts));
}

// With no client firms, the clerk is warned and, given the right, offered the firm register. If
// there are still none, the buyer goes back to free entry. A cancelled choice, or an id of 0,
// keeps any firm already loaded; without one, it returns to free entry.
void TfmFactData::rdClientClick()
{
    if (allFirms(*session_.db).isEmpty()) {
        session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма въведени фирми-клиенти"),
                              PromptIcon::Warning);
        // The client firms register is only for a clerk with its right.
        if (session_.hasRight(Right::ClientAccounts)) {
            sales::TsmPeoples w(session_, this);
            w.exec();
        }
        if (allFirms(*session_.db).isEmpty()) {
            rdFree->setChecked(true);
            return;
        }
    }
    // Read again, because the register opened above may have added firms; the first firm's name is
    // passed to the chooser.
    const QList<Firm> firms = allFirms(*session_.db);
    TfrmIzbFirm chooser(session_, firms.isEmpty() ? QString() : firms.first().name, this);
    if (chooser.exec() != QDialog::Accepted || chooser.chosenId() == 0) {
        if (spClient_ == 0) {
            rdFree->setChecked(true);
            eClient->setFocus();
        } else {
            rdClient->setChecked(true);
        }
        return;
    }
    loadFirm(chooser.chosenId(), false);
    rdClient->setChecked(true);
}

// With no firm loaded there is nothing to undo, and typed text stays. Otherwise all buyer fields,
// receiver ones included, are cleared and unlocked.
void TfmFactData::freeEntry()
{
    if (spClient_ == 0)
        return;
    spClient_ = 0;
    for (QLineEdit *e : {eClient, eDN, eBSt, eAdres, eMol, eName, eLK, eOtgClient})
        e->clear();
    setBuyerLocked(false);
    btnEdit->setEnabled(false);
    eClient->setFocus();
}

// Sets the labels for the kind and eBSt's length: 9 for a person's ID card, 13 for a firm's
// Bulstat. Only in New mode does it go on to change fields.
void TfmFactData::cbLiceChange()
{
    const bool person = cbLice->currentIndex() == 1;
    lbClient_->setText(person ? QStringLiteral("Име и фамилия:")
                              : QStringLiteral("Наименование на фирмата:"));
    lbDN_->setText(person ? QStringLiteral("ЕГН:") : QStringLiteral("Данъчен №:"));
    lbBSt_->setText(person ? QStringLiteral("Лична карта:") : QStringLiteral("Булстат:"));
    eBSt->setMaxLength(person ? 9 : 13);
    if (mode_ != FactMode::New)
        return;
    // Switching to a private person drops any loaded firm and its data and falls back to free
    // entry.
    if (person) {
        spClient_ = 0;
        for (QLineEdit *e : {eClient, eDN, eBSt, eAdres, eMol, eName, eLK, eOtgClient})
            e->clear();
        setBuyerLocked(false);
        rdFree->setChecked(true);
    }
    buyerChoice_->setVisible(!person);
    // For a person these are filled from the name by the editingFinished handler, so they are
    // locked. Switching back to a firm unlocks them without clearing them.
    for (QLineEdit *e : {eMol, eName, eOtgClient, eLK})
        e->setReadOnly(person);
}

void TfmFactData::showBank(bool on)
{
    bankBox_->setVisible(on);
    btnSmetka->setVisible(on);
}

// Ticking bank opens the account chooser at once. Unticking hides the account but keeps its text;
// header() leaves bank fields out when bank is off.
void TfmFactData::chkBankClick()
{
    showBank(chkBank->isChecked());
    if (chkBank->isChecked())
        btnSmetkaClick();
}

// A cancelled choice keeps the account shown before. With no account at all, a new or NoFact
// invoice falls back to cash only; for example, ticking bank and cancelling the chooser unticks it
// again.
void TfmFactData::btnSmetkaClick()
{
    TfmIzbSmetka chooser(session_, this);
    if (chooser.exec() == QDialog::Accepted && chooser.chosen()) {
        const BankAccount &a = *chooser.chosen();
        eBanka->setText(a.name);
        eKod->setText(a.kod);
        eSmetka->setText(a.smetka);
        ddsSmetka->setText(a.ddsSmetka);
    }
    // Without an account the invoice is paid in cash only (a reprint keeps its payment).
    if (eSmetka->text().isEmpty() && mode_ != FactMode::Reprint) {
        chkBank->setChecked(false);
        chkBroy->setChecked(true);
        showBank(false);
    }
}

// Reloads with keepMol true, so a MOL typed for this invoice survives the firm's edits in the
// register.
void TfmFactData::btnEditClick()
{
    if (spClient_ == 0 || mode_ != FactMode::New || !session_.hasRight(Right::ClientAccounts))
        return;
    sales::TsmPeoples w(session_, this);
    w.openOn(eClient->text());
    w.exec();
    loadFirm(spClient_, true);
}

// Texts are trimmed, except the bank ones, which come from the chooser. Bank data is copied only
// when bank payment is ticked.
InvoiceHeader TfmFactData::header() const
{
    InvoiceHeader h;
    h.number = eFNo->text();
    h.date = eDate->date();
    h.dateNa = DateNa->date();
    h.vat = chkDDS->isChecked();
    h.place = ePlace->text().trimmed();
    h.systavil = eSystavil->text().trimmed();
    h.otgIzdal = eOtgIzdal->text().trimmed();
    h.kind = cbLice->currentIndex() == 1 ? BuyerKind::Person : BuyerKind::Firm;
    h.clientId = spClient_;
    h.name = eClient->text().trimmed();
    h.dn = eDN->text().trimmed();
    h.bstat = eBSt->text().trimmed();
    h.adres = eAdres->text().trimmed();
    h.mol = eMol->text().trimmed();
    h.receiver = eName->text().trimmed();
    h.lk = eLK->text().trimmed();
    h.otgClient = eOtgClient->text().trimmed();
    h.cash = chkBroy->isChecked();
    h.bank = chkBank->isChecked();
    // A new invoice is in the own currency of its date; one printed again in its own.
    h.currency = mode_ == FactMode::Reprint ? storedCurrency_ : finance::ownCurrency(*session_.db, h.date);
    if (h.bank) {
        h.bankName = eBanka->text();
        h.bankCode = eKod->text();
        h.account = eSmetka->text();
        h.vatAccount = ddsSmetka->text();
    }
    return h;
}

// The number is normalised before the header is built. chkRepeat is true for every mode but New.
// On failure, focus goes to the payment choice, the account button (or the bank box when that
// button is hidden or off) or the number; other fields keep focus. The VAT status is stored only
// after a successful check.
void TfmFactData::accept()
{
    typedNumberLeft();
    const InvoiceHeader h = header();
    const HeaderCheck c = checkHeader(*session_.db, h, chkRepeat());
    if (!c.ok()) {
        session_.prompt->show(c.caption, c.message, PromptIcon::Error);
        if (c.field == HeaderField::Payment) {
            chkBroy->setFocus();
        } else if (c.field == HeaderField::Account) {
            (btnSmetka->isVisible() && btnSmetka->isEnabled() ? static_cast<QWidget *>(btnSmetka) : chkBank)
                ->setFocus();
        } else if (c.field == HeaderField::Number) {
            eFNo->setFocus();
            eFNo->selectAll();
        }
        return;
    }
    session_.settings->setValue(QLatin1String(kDdsRegistration), chkDDS->isChecked());
    QDialog::accept();
}

// done runs for accept and reject alike, so the place is remembered even when the dialog is
// cancelled.
void TfmFactData::done(int r)
{
    session_.settings->setValue(QLatin1String(kFactPlace), ePlace->text().trimmed());
    QDialog::done(r);
}

} // namespace morlenta::invoicing
