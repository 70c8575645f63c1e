/*
 * Takes in a device for repair. The user enters the client and device, and the order is saved,
 * printed and, if asked, passed on to an outside service. Steps that open other windows or produce
 * output (start-number prompt, document output, firm and symptom choosers, previous-repairs view)
 * sit in function members assigned in the constructor. formShow fills the form only on the first
 * show. Leaving the client, article, brand or model field triggers lookups and offers to add
 * unknown entries. A save runs collect, checkIntake, intake_.save and printing, then either
 * accepts or keeps the dialog open with the outside-service panel, which accepts when it records
 * or is cancelled. TfrmPrevious is the read-only, printable list of earlier repairs.
 */
#include "orders/tsr_por.h"

#include "common/labels.h"
#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "documents/document_output.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "invoicing/firms.h"
#include "invoicing/tfrm_izb_firm.h"
#include "orders/external_dispatch.h"
#include "orders/external_panel.h"
#include "orders/tfrm_symp.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/print_page.h"
#include "platform/start_number_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTextDocument>
#include <QTime>
#include <QVBoxLayout>

namespace morlenta::orders {

namespace {

} // namespace

// today_ is fixed when the dialog is built; the date field, the return-date limits and the save
// all use this one value.
TsrPor::TsrPor(Session &session, bool atClient, QWidget *parent)
    : QDialog(parent), session_(session), intake_(*session.db), atClient_(atClient),
      today_(QDate::currentDate())
{
    setObjectName(QStringLiteral("TsrPor"));
    setWindowTitle(QStringLiteral("Приемане на уред за ремонт"));

    // Asks for a starting number. It is used both for the first order number and for the first
    // cash-register protocol number.
    askStartNumber = [this](const QString &q) { return TfmStartNo::ask(this, *session_.prompt, q); };
    output = [this](const documents::FilledDocument &doc, const QString &title) {
        documents::outputDocument(doc, *session_.prompt, *session_.settings, this, title);
    };
    // Returns 0 when the chooser is cancelled; btnFirmsClick treats 0 as no choice.
    chooseFirm = [this](const QString &preset) {
        invoicing::TfrmIzbFirm w(session_, preset, this);
        return w.exec() == QDialog::Accepted ? w.chosenId() : 0;
    };
    // An empty string means cancelled, and addDefectClick ignores it.
    chooseSymptom = [this] {
        TfrmSymp w(session_, true, this);
        return w.exec() == QDialog::Accepted ? w.chosenLine() : QString();
    };
    showPrevious = [this](const QStringList &lines) {
        TfrmPrevious w(lines, session_.printFooter, this);
        w.exec();
    };

    auto *client = new QGroupBox(QStringLiteral("Клиент"), this);
    inputs_ = client;
    eNomer = namedLineEdit(client, "eNomer", 9);
    // Digits only, but empty is also accepted; collect's toLongLong then yields 0.
    eNomer->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), eNomer));
    eDate = namedLineEdit(client, "eDate");
    eDate->setReadOnly(true);
    eClientName = namedLineEdit(client, "eClientName");
    eClientAdres = namedLineEdit(client, "eClientAdres");
    eClientPhone = namedLineEdit(client, "eClientPhone");
    btnFirms = namedButton(client, "btnFirms", QStringLiteral("Фирми..."));
    auto *cg = new QGridLayout(client);
    cg->addWidget(new QLabel(QStringLiteral("Поръчка №"), client), 0, 0);
    cg->addWidget(eNomer, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Дата"), client), 0, 2);
    cg->addWidget(eDate, 0, 3);
    cg->addWidget(new QLabel(QStringLiteral("Клиент"), client), 1, 0);
    cg->addWidget(eClientName, 1, 1, 1, 2);
    cg->addWidget(btnFirms, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Адрес"), client), 2, 0);
    cg->addWidget(eClientAdres, 2, 1, 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("Телефони"), client), 3, 0);
    cg->addWidget(eClientPhone, 3, 1, 1, 3);

    auto *device = new QGroupBox(QStringLiteral("Уред"), this);
    inputs2_ = device;
    eArt = namedComboBox(device, "eArt", true);
    eMarka = namedComboBox(device, "eMarka", true);
    eModels = namedComboBox(device, "eModels", true);
    eSerial = namedLineEdit(device, "eSerial");
    eSerial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z-]*")), eSerial));
    eAksPop = namedLineEdit(device, "eAksPop");
    eDefect = new QPlainTextEdit(device);
    eDefect->setObjectName(QStringLiteral("eDefect"));
    eDefect->setTabChangesFocus(true);
    addDefect = namedButton(device, "addDefect", QStringLiteral("Симптоми..."));
    eFiscal = namedLineEdit(device, "eFiscal");
    eTaxAdmin = namedLineEdit(device, "eTaxAdmin");
    // Accepts only spaces and the letters of the А to я range.
    eTaxAdmin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ А-я]*")), eTaxAdmin));
    eNote = namedLineEdit(device, "eNote");
    eMore = namedLineEdit(device, "eMore");
    cmbClerk = namedComboBox(device, "cmbClerk", false);
    cmbWarr = namedComboBox(device, "cmbWarr", false);
    cmbGarant = namedComboBox(device, "cmbGarant", false);
    cmbType = namedComboBox(device, "cmbType", false);
    // The index is the priority: returnDateFor gets it, and collect stores it as is.
    cmbType->addItems({QStringLiteral("Нормален"), QStringLiteral("Бърз"), QStringLiteral("Спешен")});
    backDate = new QDateEdit(device);
    backDate->setObjectName(QStringLiteral("backDate"));
    backDate->setCalendarPopup(true);
    backDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lblDate = new QLabel(QStringLiteral("Дата на връщане"), device);
    cmbPlace = namedComboBox(device, "cmbPlace", false);
    // Index 0 means the workshop and 1 the client's address; placeChanged, collect and formShow
    // all rely on this order.
    cmbPlace->addItems({QStringLiteral("В сервиза"), QStringLiteral("На адрес на клиента")});
    cmbTime = namedComboBox(device, "cmbTime", true);
    cmbTime->addItems({QStringLiteral("сутрин"), QStringLiteral("обед"), QStringLiteral("следобед")});
    cmbTime->lineEdit()->setMaxLength(10);
    btnCheck = namedButton(device, "btnCheck", QStringLiteral("Предишни ремонти"));
    auto *dg = new QGridLayout(device);
    int r = 0;
    // Puts the label in column 0. The widget spans columns 1 and 2 unless an extra widget takes
    // column 2. r is captured by reference and moves down one row per call.
    auto row = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        dg->addWidget(new QLabel(label, device), r, 0);
        dg->addWidget(w, r, 1, 1, extra ? 1 : 2);
        if (extra)
            dg->addWidget(extra, r, 2);
        ++r;
    };
    row(QStringLiteral("Артикул"), eArt);
    row(QStringLiteral("Марка"), eMarka);
    row(QStringLiteral("Модел"), eModels);
    row(QStringLiteral("Сериен номер / IMEI"), eSerial, btnCheck);
    row(QStringLiteral("Окомплектовка"), eAksPop);
    row(QStringLiteral("Дефект"), eDefect, addDefect);
    row(QStringLiteral("Фискална памет №"), eFiscal);
    row(QStringLiteral("Данъчна служба"), eTaxAdmin);
    row(QStringLiteral("Забележка"), eNote);
    row(QStringLiteral("Допълнителна информация"), eMore);
    row(QStringLiteral("Техник"), cmbClerk);
    row(QStringLiteral("Гаранция"), cmbWarr);
    row(QStringLiteral("Гарант"), cmbGarant);
    row(QStringLiteral("Приоритет"), cmbType);
    row(QStringLiteral("Място на ремонта"), cmbPlace, cmbTime);
    // This row is added by hand because placeChanged rewrites the text of lblDate.
    dg->addWidget(lblDate, r, 0);
    dg->addWidget(backDate, r, 1);
    ++r;

    chkPrn = new QCheckBox(QStringLiteral("Печат на сервизна карта"), this);
    chkPrn->setObjectName(QStringLiteral("chkPrn"));
    chkPrn->setChecked(true);
    chkExt = new QCheckBox(QStringLiteral("Изпращане към външен сервиз"), this);
    chkExt->setObjectName(QStringLiteral("chkExt"));
    btnRec = namedButton(this, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    prnProt = namedButton(this, "prnProt", QStringLiteral("Протокол"));
    prnProt->setEnabled(false);
    auto *help = namedButton(this, "Action1", QStringLiteral("Помощ"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkPrn);
    bottom->addWidget(chkExt);
    bottom->addStretch();
    bottom->addWidget(help);
    bottom->addWidget(prnProt);
    bottom->addWidget(btnRec);
    bottom->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(client);
    main->addWidget(device, 1);
    main->addLayout(bottom);

    // The panel is in no layout. resizeEvent centres it, and openExternalPanel opens it only after
    // a save.
    pnlExt = new ExternalPanel(session_, this);

    // The filter lets these four fields react when they gain or lose focus; see eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(eClientName), static_cast<QWidget *>(eArt),
                       static_cast<QWidget *>(eMarka), static_cast<QWidget *>(eModels)})
        w->installEventFilter(this);

    connect(btnRec, &QPushButton::clicked, this, &TsrPor::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCheck, &QPushButton::clicked, this, &TsrPor::btnCheckClick);
    connect(btnFirms, &QPushButton::clicked, this, &TsrPor::btnFirmsClick);
    connect(addDefect, &QPushButton::clicked, this, &TsrPor::addDefectClick);
    connect(prnProt, &QPushButton::clicked, this, &TsrPor::prnProtClick);
    connect(pnlExt->bRecExp, &QPushButton::clicked, this, &TsrPor::bRecExpClick);
    // The panel is shown only after the order is saved, so cancelling it still closes the dialog
    // as accepted.
    connect(pnlExt->bCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("ОписПоръчка"), this); });
    connect(cmbPlace, &QComboBox::currentIndexChanged, this, &TsrPor::placeChanged);
    connect(cmbType, &QComboBox::currentIndexChanged, this, &TsrPor::priorityChanged);
    connect(cmbWarr, &QComboBox::currentIndexChanged, this, &TsrPor::warrantyChanged);
    connect(backDate, &QDateEdit::dateChanged, this, &TsrPor::backDateChanged);
    resize(760, 720);
}

TsrPor::~TsrPor() = default;

QString TsrPor::comboText(const QComboBox *box)
{
    return box->currentText();
}

// The client names match anywhere in the name, ignoring case. technicians_ is kept so collect can
// turn a combo index back into an id.
void TsrPor::fillLists()
{
    QStringList firms;
    for (const invoicing::Firm &f : invoicing::allFirms(*session_.db))
        firms << f.name;
    auto *names = new QCompleter(firms, eClientName);
    names->setCaseSensitivity(Qt::CaseInsensitive);
    names->setFilterMode(Qt::MatchContains);
    eClientName->setCompleter(names);
    technicians_ = intake_.technicians();
    cmbClerk->clear();
    cmbClerk->addItem(QStringLiteral("Без избор"));
    for (const Technician &t : technicians_)
        cmbClerk->addItem(t.name);
    setComboItems(eArt, intake_.articles());
    setComboItems(eMarka, intake_.brands());
    // Models depend on the brand text, so they are refilled only after the brand list is set.
    refillModels();
    const QStringList garants = intake_.warrantors();
    cmbGarant->clear();
    cmbGarant->addItems(garants);
    // Signals are blocked while refilling, so warrantyChanged runs once, at the end, for index 0.
    cmbWarr->blockSignals(true);
    cmbWarr->clear();
    cmbWarr->addItems({QStringLiteral("Негаранционен ремонт"), QStringLiteral("По собствена гаранция")});
    // The external-warranty choice is added only when there is at least one warrantor to pick.
    if (!garants.isEmpty())
        cmbWarr->addItem(QStringLiteral("По външна гаранция"));
    cmbWarr->setCurrentIndex(0);
    cmbWarr->blockSignals(false);
    warrantyChanged();
}

void TsrPor::refillModels()
{
    // Only the models of the trimmed brand text now in the brand box are listed.
    setComboItems(eModels, intake_.models(eMarka->currentText().trimmed()));
}

void TsrPor::formShow()
{
    for (QLineEdit *e :
         {eClientName, eClientAdres, eClientPhone, eSerial, eAksPop, eFiscal, eTaxAdmin, eNote, eMore})
        e->clear();
    eDefect->clear();
    eDate->setText(dateText(today_));
    fillLists();
    eArt->setEditText(QString());
    eMarka->setEditText(QString());
    eModels->setEditText(QString());
    // With no proposed number, the user is asked for the starting one.
    if (const auto next = intake_.proposedNumber())
        eNomer->setText(QString::number(*next));
    else
        eNomer->setText(QString::number(askStartNumber(QStringLiteral("Въведете стартов номер на поръчка"))));
    cmbClerk->setCurrentIndex(0);
    cmbType->setCurrentIndex(0);
    // Sets the lower limit before the date itself. backDateChanged also pulls any earlier date up
    // to today.
    backDate->setMinimumDate(today_);
    backDate->setDate(returnDateFor(0, today_));
    // Runs after the priority date is set, so a cash-register article can override it with
    // tomorrow.
    applyArticleRules();
    cmbPlace->setCurrentIndex(atClient_ ? 1 : 0);
    // Called directly because setCurrentIndex signals only on a change. When atClient_ is false,
    // the index stays 0 and no signal fires.
    placeChanged();
    eClientName->setFocus();
}

void TsrPor::placeChanged()
{
    // With two items, index != 0 and index == 1 pick the same case. The outside-service box is
    // hidden and unchecked for visits, matching collect, which sends on only for place 0.
    const bool atClient = cmbPlace->currentIndex() != 0;
    lblDate->setText(atClient ? QStringLiteral("Дата на посещение") : QStringLiteral("Дата на връщане"));
    cmbTime->setVisible(cmbPlace->currentIndex() == 1);
    chkExt->setVisible(!atClient);
    if (atClient)
        chkExt->setChecked(false);
}

void TsrPor::priorityChanged()
{
    // Overwrites any date the user chose with the date for the new priority.
    backDate->setDate(returnDateFor(cmbType->currentIndex(), today_));
}

void TsrPor::backDateChanged()
{
    if (backDate->date() < today_)
        backDate->setDate(today_);
}

void TsrPor::warrantyChanged()
{
    // collect passes a warrantor only while this box is enabled.
    cmbGarant->setEnabled(cmbWarr->currentIndex() == WarrGiver);
}

// For a cash register, the fiscal fields are enabled, the priority is locked and the date is set
// to tomorrow: on the 10th it becomes the 11th. Any other article gets the priority date back.
void TsrPor::applyArticleRules()
{
    const bool cash = isCashRegister(eArt->currentText());
    eFiscal->setEnabled(cash);
    eTaxAdmin->setEnabled(cash);
    backDate->setEnabled(!cash);
    cmbType->setEnabled(!cash);
    if (cash)
        backDate->setDate(today_.addDays(1));
    else
        priorityChanged();
}

bool TsrPor::askToAdd(const QString &caption, const QString &text)
{
    return session_.prompt->ask(caption, text, PromptIcon::Question, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

bool TsrPor::eventFilter(QObject *watched, QEvent *event)
{
    // Remembers the brand's list index on entry so eMarkaExit can tell whether the brand changed.
    if (event->type() == QEvent::FocusIn && watched == eMarka)
        brandIndexOnEnter_ = eMarka->findText(eMarka->currentText());
    if (event->type() == QEvent::FocusOut) {
        // A pop-up of the box itself takes the focus without leaving it.
        const auto *fe = static_cast<QFocusEvent *>(event);
        // A focus loss caused by the box's own pop-up is ignored. Every event is still passed on,
        // so none are consumed here.
        if (fe->reason() != Qt::PopupFocusReason) {
            if (watched == eClientName)
                eClientNameExit();
            else if (watched == eArt)
                eArtExit();
            else if (watched == eMarka)
                eMarkaExit();
            else if (watched == eModels)
                eModelsExit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TsrPor::eClientNameExit()
{
    // The trimmed name is written back. On a matching firm, address and phones are filled and
    // focus moves on. Otherwise the other fields are left as they are.
    const QString name = eClientName->text().trimmed();
    eClientName->setText(name);
    if (name.isEmpty())
        return;
    if (const auto firm = invoicing::firmByName(*session_.db, name)) {
        eClientAdres->setText(firm->address);
        eClientPhone->setText(firm->phones);
        eArt->setFocus();
    }
}

void TsrPor::eArtExit()
{
    const QString art = eArt->currentText().trimmed();
    eArt->setEditText(art);
    if (!art.isEmpty())
        offerNewEntry(
            *session_.prompt, eArt, intake_.hasArticle(art), QStringLiteral("Добавяне на артикул"),
            QStringLiteral("Не е намерен артикул \"") + art +
                QStringLiteral("\"\n\nЖелаете ли да бъде добавен в базата данни?"),
            [&] { intake_.addArticle(session_, art); }, [this] { return intake_.articles(); });
    // Runs even for an empty article, so the cash-register rules always follow the text that is
    // finally there.
    applyArticleRules();
}

void TsrPor::eMarkaExit()
{
    const QString brand = eMarka->currentText().trimmed();
    eMarka->setEditText(brand);
    if (!brand.isEmpty() &&
        !offerNewEntry(
            *session_.prompt, eMarka, intake_.hasBrand(brand), QStringLiteral("Добавяне на марка"),
            QStringLiteral("Не е намерена марка \"") + brand +
                QStringLiteral("\"\n\nЖелаете ли да бъде добавена в базата данни?"),
            [&] { intake_.addBrand(session_, brand); }, [this] { return intake_.brands(); }))
        return;
    // Models are refilled only when the brand's index differs from the one at entry and no model
    // is typed. If the index was 3 on entry, picking index 5 with an empty model refills; a typed
    // model is never wiped.
    if (eMarka->findText(eMarka->currentText()) != brandIndexOnEnter_ && eModels->currentText().isEmpty())
        refillModels();
}

void TsrPor::eModelsExit()
{
    const QString model = eModels->currentText().trimmed();
    eModels->setEditText(model);
    // An empty model or a known one needs no question.
    if (model.isEmpty() || intake_.hasModel(model))
        return;
    const QString brand = eMarka->currentText().trimmed();
    if (askToAdd(QStringLiteral("Добавяне на модел"),
                 QStringLiteral("Не е намерен модел \"") + brand + QLatin1Char(' ') + model +
                     QStringLiteral("\"\n\nЖелаете ли да бъде добавен в базата данни?"))) {
        intake_.addModel(session_, brand, model);
        refillModels();
        // The refill may reset the edit text, so the accepted model is put back.
        eModels->setEditText(model);
    } else {
        // A declined model is cleared, and focus returns so a valid one can be entered.
        eModels->setEditText(QString());
        eModels->setFocus();
    }
}

IntakeInput TsrPor::collect() const
{
    IntakeInput in;
    in.number = eNomer->text().toLongLong();
    in.clientName = eClientName->text();
    in.clientAddress = eClientAdres->text();
    in.clientPhones = eClientPhone->text();
    in.article = eArt->currentText().trimmed();
    in.brand = eMarka->currentText().trimmed();
    in.model = eModels->currentText().trimmed();
    in.serial = eSerial->text();
    in.accessories = eAksPop->text();
    in.defect = eDefect->toPlainText();
    in.fiscal = eFiscal->text();
    in.taxAdmin = eTaxAdmin->text();
    in.fiscalEnabled = eFiscal->isEnabled();
    in.note = eNote->text();
    const int clerk = cmbClerk->currentIndex();
    // Index 0 is "Без избор" and maps to 0; index k maps to technicians_[k - 1]. For example,
    // index 2 gives technicians_[1].id.
    in.clerkId = clerk >= 1 && clerk <= technicians_.size() ? technicians_[clerk - 1].id : 0;
    in.warrantyBasis = cmbWarr->currentIndex();
    in.warrantor = cmbGarant->isEnabled() ? cmbGarant->currentText() : QString();
    in.priority = cmbType->currentIndex();
    in.returnDate = backDate->date();
    in.place = cmbPlace->currentIndex();
    in.partOfDay = cmbTime->currentText();
    // Sending on is possible only from the workshop, even if the checkbox kept a tick.
    in.sendOn = in.place == 0 && chkExt->isChecked();
    return in;
}

void TsrPor::focusField(IntakeField field)
{
    QWidget *w = nullptr;
    switch (field) {
    case IntakeField::ClientName: w = eClientName; break;
    case IntakeField::Address: w = eClientAdres; break;
    case IntakeField::Phone: w = eClientPhone; break;
    case IntakeField::Article: w = eArt; break;
    case IntakeField::Brand: w = eMarka; break;
    case IntakeField::Model: w = eModels; break;
    case IntakeField::Serial: w = eSerial; break;
    case IntakeField::Fiscal: w = eFiscal; break;
    case IntakeField::TaxAdmin: w = eTaxAdmin; break;
    }
    w->setFocus();
}

void TsrPor::btnRecClick()
{
    IntakeInput in = collect();
    const auto problem = checkIntake(in);
    // The texts are written back from in right after checkIntake, whether or not it found a
    // problem.
    eClientName->setText(in.clientName);
    eClientAdres->setText(in.clientAddress);
    eClientPhone->setText(in.clientPhones);
    eSerial->setText(in.serial);
    eFiscal->setText(in.fiscal);
    eTaxAdmin->setText(in.taxAdmin);
    if (problem) {
        session_.prompt->show(Prompt::errorCaption(), problem->message, PromptIcon::Error);
        focusField(problem->field);
        return;
    }
    qint64 protocolStart = 0;
    // The protocol start is asked for only when a fiscal number was given and intake_ reports that
    // a start is needed.
    if (!in.fiscal.isEmpty() && intake_.protocolStartNeeded())
        protocolStart =
            askStartNumber(QStringLiteral("Въведете стартов номер на протокол за ремонт на касови апарати"));
    // Both buttons are disabled before the save to block a second one.
    btnRec->setEnabled(false);
    btnCancel->setEnabled(false);
    if (in.sendOn)
        cmbClerk->setCurrentIndex(0);
    try {
        result_ = intake_.save(session_, in, protocolStart, today_, QTime::currentTime());
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // saved_ holds the input with the number the save actually assigned. The printouts use saved_,
    // not the form.
    saved_ = in;
    saved_.number = result_.number;
    eNomer->setText(QString::number(result_.number));
    // The protocol prints only when the save returned a protocol number, and prnProt is enabled
    // for reprints.
    if (result_.protocolNumber > 0) {
        prnProt->setText(QStringLiteral("Протокол № %1").arg(result_.protocolNumber));
        prnProt->setEnabled(true);
        printProtocol();
    }
    if (chkPrn->isChecked())
        printServiceCard(saved_);
    // When sending on, the dialog stays open with its inputs locked. The panel's record or cancel
    // closes it later.
    if (in.sendOn) {
        chkPrn->setEnabled(false);
        chkExt->setEnabled(false);
        openExternalPanel();
        return;
    }
    accept();
}

void TsrPor::printProtocol()
{
    documents::ProtocolInput p;
    p.protocolNumber = int(result_.protocolNumber);
    p.dateText = eDate->text();
    p.brand = saved_.brand;
    p.model = saved_.model;
    p.clientName = saved_.clientName;
    p.clientAddress = saved_.clientAddress;
    p.serial = saved_.serial;
    p.fiscal = saved_.fiscal;
    p.taxAdmin = saved_.taxAdmin;
    p.today = today_;
    p.now = result_.protocolTime;
    // The values lambda runs inside fillTemplate; nothing is output unless the template was
    // filled.
    const auto doc = documents::fillTemplate(documents::DocumentKind::Protocol, session_, [&](bool) {
        return documents::protocolValues(p, documents::loadShopData(*session_.db));
    });
    if (doc.ok)
        output(doc, QStringLiteral("Протокол № %1").arg(result_.protocolNumber));
}

void TsrPor::prnProtClick()
{
    if (result_.protocolNumber > 0)
        printProtocol();
}

void TsrPor::printServiceCard(const IntakeInput &in)
{
    documents::ServiceCardInput c;
    c.number = int(in.number);
    c.article = in.article;
    c.brand = in.brand;
    c.model = in.model;
    c.serial = in.serial;
    c.fiscal = in.fiscal;
    c.defect = in.defect;
    c.accessories = in.accessories;
    c.clientName = in.clientName;
    c.clientAddress = in.clientAddress;
    c.clientPhones = in.clientPhones;
    c.dateText = eDate->text();
    c.warrantyBasis = in.warrantyBasis;
    c.warrantor = in.warrantor;
    c.placeText = cmbPlace->currentText();
    c.placeIndex = in.place;
    c.visitDate = in.returnDate;
    c.partOfDay = in.partOfDay;
    c.moreInfo = eMore->text();
    const auto doc =
        documents::fillTemplate(documents::DocumentKind::ServiceCard, session_, [&](bool matrix) {
            return documents::serviceCardValues(c, documents::loadShopData(*session_.db), matrix);
        });
    if (doc.ok)
        output(doc, QStringLiteral("Сервизна карта № %1").arg(in.number));
}

void TsrPor::openExternalPanel()
{
    inputs_->setEnabled(false);
    inputs2_->setEnabled(false);
    DispatchTarget t;
    // A warrantor target takes its address from dispatchTarget. The name is forced to the
    // warrantor and cannot be edited. Other cases start from a default DispatchTarget.
    if (saved_.warrantyBasis == WarrGiver) {
        // The warrantor itself is the service; its address from the suppliers, if any.
        t = dispatchTarget(*session_.db, WarrGiver, saved_.warrantor);
        t.name = saved_.warrantor;
        t.editable = false;
    }
    pnlExt->open(t);
}

void TsrPor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    pnlExt->centre();
}

void TsrPor::bRecExpClick()
{
    // The dialog closes only when the panel reports a successful record; otherwise it stays open.
    if (pnlExt->record(*session_.prompt, result_.number, today_))
        accept();
}

void TsrPor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // formShow runs only once, so hiding and showing the dialog again does not clear what was
    // entered.
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void TsrPor::btnCheckClick()
{
    const QString art = eArt->currentText().trimmed(), brand = eMarka->currentText().trimmed(),
                  model = eModels->currentText().trimmed(), serial = eSerial->text().trimmed();
    // All four fields are needed for the lookup; when any is empty, focus goes to the article.
    if (art.isEmpty() || brand.isEmpty() || model.isEmpty() || serial.isEmpty()) {
        eArt->setFocus();
        return;
    }
    const QStringList lines = previousRepairs(*session_.db, art, brand, model, serial);
    // A result of two lines or fewer counts as no previous repairs.
    if (lines.size() <= 2) {
        session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Няма предишни ремонти"),
                              PromptIcon::Warning);
        return;
    }
    showPrevious(lines);
}

void TsrPor::btnFirmsClick()
{
    // The trimmed client name is passed as the preset. An id of 0 or an unknown firm sends focus
    // back to the name.
    const int id = chooseFirm(eClientName->text().trimmed());
    const auto firm = id > 0 ? invoicing::firmById(*session_.db, id) : std::nullopt;
    if (!firm) {
        eClientName->setFocus();
        return;
    }
    eClientName->setText(firm->name);
    eClientAdres->setText(firm->address);
    eClientPhone->setText(firm->phones);
    eArt->setFocus();
}

void TsrPor::addDefectClick()
{
    const QString line = chooseSymptom();
    if (line.isEmpty())
        return;
    QString text = eDefect->toPlainText();
    // Adds a line break only when the text does not already end with one. "Не пали" plus a line
    // becomes "Не пали\n" followed by that line.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    eDefect->setPlainText(text + line);
}

TfrmPrevious::TfrmPrevious(const QStringList &lines, const QString &printFooter, QWidget *parent)
    : QDialog(parent), footer_(printFooter)
{
    setObjectName(QStringLiteral("TfrmPrevious"));
    setWindowTitle(QStringLiteral("Предишни ремонти"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // A fixed-pitch font. Printing copies the memo's font into the document, so the paper uses it
    // too.
    QFont mono(QStringLiteral("Courier New"), 10);
    mono.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(mono);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    auto *close = new QPushButton(QStringLiteral("Затвори"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Builds a one-off QTextDocument from the memo's text and font, then prints it with the
    // session footer.
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        QTextDocument doc;
        doc.setDefaultFont(Memo1->font());
        doc.setPlainText(Memo1->toPlainText());
        DocumentPrinter(footer_).printWithDialog(this, doc);
    });
    resize(640, 520);
}

} // namespace morlenta::orders
