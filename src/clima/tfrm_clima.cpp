/*
 * A dialog that takes one air-conditioner order: either a new mounting, or a maintenance order for
 * a visit passed in through setMaintenance before the dialog is shown. On the first show, formShow
 * fills the lists. For a mounting it clears the fields and plans up to four maintenance days from
 * the job day; for a maintenance it fills read-only fields from the visit and its mounted device.
 * Leaving the name, article, brand or model box offers to complete or add the entry. Save collects
 * the widgets into a ClimaInput, checks and saves it through saveClima, prints the card and
 * closes. The start-number prompt, document output and firm chooser are function members set in
 * the constructor.
 */
#include "clima/tfrm_clima.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "documents/document_output.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "invoicing/firms.h"
#include "invoicing/tfrm_izb_firm.h"
#include "orders/order_intake.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/start_number_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace morlenta::clima {

namespace {

QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return d;
}

// The order matches the radio buttons rd1, rd2 and rd3.
constexpr int kMonths[] = {12, 6, 3};

} // namespace

TfrmClima::TfrmClima(Session &session, QWidget *parent)
    : QDialog(parent), today(QDate::currentDate()), session_(session)
{
    setObjectName(QStringLiteral("TfrmClima"));
    askStartNumber = [this](const QString &q) { return TfmStartNo::ask(this, *session_.prompt, q); };
    output = [this](const documents::FilledDocument &doc, const QString &title) {
        documents::outputDocument(doc, *session_.prompt, *session_.settings, this, title);
    };
    chooseFirm = [this](const QString &preset) {
        invoicing::TfrmIzbFirm w(session_, preset, this);
        // 0 stands for no choice; btnFirmsClick looks up only ids above 0.
        return w.exec() == QDialog::Accepted ? w.chosenId() : 0;
    };

    auto *client = new QGroupBox(QStringLiteral("Клиент"), this);
    eNomer = namedLineEdit(client, "eNomer", 9);
    // The digits-only validator still allows an empty box, which collect reads as 0, so saveClima
    // falls back to its next number.
    eNomer->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), eNomer));
    eDate = namedLineEdit(client, "eDate");
    eDate->setReadOnly(true);
    eType = namedLineEdit(client, "eType");
    eType->setReadOnly(true);
    eClientName = namedLineEdit(client, "eClientName");
    eClientAdres = namedLineEdit(client, "eClientAdres");
    eClientPhone = namedLineEdit(client, "eClientPhone");
    btnFirms = namedButton(client, "btnFirms", QStringLiteral("Фирми..."));
    auto *cg = new QGridLayout(client);
    cg->addWidget(new QLabel(QStringLiteral("Поръчка №"), client), 0, 0);
    cg->addWidget(eNomer, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Дата"), client), 0, 2);
    cg->addWidget(eDate, 0, 3);
    cg->addWidget(new QLabel(QStringLiteral("Вид"), client), 0, 4);
    cg->addWidget(eType, 0, 5);
    cg->addWidget(new QLabel(QStringLiteral("Клиент"), client), 1, 0);
    cg->addWidget(eClientName, 1, 1, 1, 4);
    cg->addWidget(btnFirms, 1, 5);
    cg->addWidget(new QLabel(QStringLiteral("Адрес"), client), 2, 0);
    cg->addWidget(eClientAdres, 2, 1, 1, 5);
    cg->addWidget(new QLabel(QStringLiteral("Телефон"), client), 3, 0);
    cg->addWidget(eClientPhone, 3, 1, 1, 5);

    auto *device = new QGroupBox(QStringLiteral("Уред и посещение"), this);
    eArt = namedComboBox(device, "eArt", true);
    eMarka = namedComboBox(device, "eMarka", true);
    eModels = namedComboBox(device, "eModels", true);
    eSerial = namedLineEdit(device, "eSerial");
    eSerial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z-]*")), eSerial));
    cmbClerk = namedComboBox(device, "cmbClerk");
    backDate = dateEdit(device, QStringLiteral("backDate"));
    cmbTime = namedComboBox(device, "cmbTime");
    cmbTime->addItems({QStringLiteral("сутрин"), QStringLiteral("обед"), QStringLiteral("следобед")});
    eMore = namedLineEdit(device, "eMore");
    auto *dg = new QGridLayout(device);
    int r = 0;
    // A row with an extra widget puts it in column 2; otherwise the main widget spans both
    // columns.
    auto row = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        dg->addWidget(new QLabel(label, device), r, 0);
        dg->addWidget(w, r, 1, 1, extra ? 1 : 2);
        if (extra)
            dg->addWidget(extra, r, 2);
        ++r;
    };
    row(QStringLiteral("Уред"), eArt);
    row(QStringLiteral("Марка"), eMarka);
    row(QStringLiteral("Модел"), eModels);
    row(QStringLiteral("Сериен номер"), eSerial);
    row(QStringLiteral("Техник"), cmbClerk);
    row(QStringLiteral("Дата на посещение"), backDate, cmbTime);
    row(QStringLiteral("Допълнителна информация"), eMore);

    gbMaint = new QGroupBox(QStringLiteral("Профилактика"), this);
    gbMaint->setObjectName(QStringLiteral("gbMaint"));
    auto *mg = new QGridLayout(gbMaint);
    rd1 = new QRadioButton(QStringLiteral("на 12 месеца"), gbMaint);
    rd2 = new QRadioButton(QStringLiteral("на 6 месеца"), gbMaint);
    rd3 = new QRadioButton(QStringLiteral("на 3 месеца"), gbMaint);
    int i = 0;
    for (QRadioButton *rd : {rd1, rd2, rd3}) {
        rd->setObjectName(QStringLiteral("rd%1").arg(i + 1));
        mg->addWidget(rd, 0, i++);
        // Switching options emits toggled(false) for the old button and toggled(true) for the new
        // one, so recomputing only on `on` runs it once per switch.
        connect(rd, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                recomputeDays();
        });
    }
    for (int k = 0; k < 4; ++k) {
        chk[k] = new QCheckBox(QStringLiteral("%1 профилактика").arg(k + 1), gbMaint);
        chk[k]->setObjectName(QStringLiteral("chk%1").arg(k + 1));
        dates[k] = dateEdit(gbMaint, QStringLiteral("date%1").arg(k + 1));
        mg->addWidget(chk[k], 1 + k, 0);
        mg->addWidget(dates[k], 1 + k, 1);
        // Every tick change re-applies the rule that ticks must run from the first box without
        // gaps.
        connect(chk[k], &QCheckBox::toggled, this, &TfrmClima::applyTicks);
    }

    btnRec = namedButton(this, "btnRec", QStringLiteral("Запис"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    btnShed = namedButton(this, "btnShed", QStringLiteral("График на посещенията"));
    prnForm = namedButton(this, "prnForm", QStringLiteral("Печат"));
    auto *help = namedButton(this, "Action1", QStringLiteral("Помощ"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnShed);
    bottom->addStretch();
    bottom->addWidget(help);
    bottom->addWidget(prnForm);
    bottom->addWidget(btnRec);
    bottom->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(client);
    main->addWidget(device);
    main->addWidget(gbMaint);
    main->addStretch();
    main->addLayout(bottom);

    // Focus events of these boxes drive the exit handlers in eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(eClientName), static_cast<QWidget *>(eArt),
                       static_cast<QWidget *>(eMarka), static_cast<QWidget *>(eModels)})
        w->installEventFilter(this);
    connect(btnRec, &QPushButton::clicked, this, &TfrmClima::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFirms, &QPushButton::clicked, this, &TfrmClima::btnFirmsClick);
    connect(prnForm, &QPushButton::clicked, this, &TfrmClima::prnFormClick);
    connect(btnShed, &QPushButton::clicked, this, [this] {
        // The button is hidden in formShow when no schedule callback is set, so this check only
        // guards against a direct click.
        if (showSchedule)
            showSchedule();
    });
    connect(help, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("ПоръчкаКлиматици"), this); });
    connect(backDate, &QDateEdit::dateChanged, this, &TfrmClima::recomputeDays);
    // The clamp to today happens only when editing ends, while recomputeDays already plans from
    // the clamped day during typing.
    connect(backDate, &QDateEdit::editingFinished, this, [this] {
        if (kind_ == ClimaKind::Mounting && backDate->date() != jobDayFrom(backDate->date(), today))
            backDate->setDate(jobDayFrom(backDate->date(), today));
    });
    resize(720, 600);
}

TfrmClima::~TfrmClima() = default;

void TfrmClima::setMaintenance(const Visit &visit, const MountedDevice &device)
{
    // This must come before the first show, because formShow reads kind_, visit_ and device_ only
    // then.
    kind_ = ClimaKind::Maintenance;
    visit_ = visit;
    device_ = device;
}

void TfrmClima::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // formShow runs once, so hiding and showing the dialog again keeps what was typed.
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void TfrmClima::formShow()
{
    data::Database &db = *session_.db;
    const bool mounting = kind_ == ClimaKind::Mounting;
    eMore->clear();
    btnShed->setVisible(bool(showSchedule));
    orders::OrderIntake intake(db);
    technicians_.clear();
    cmbClerk->clear();
    for (const orders::Technician &t : intake.technicians()) {
        // technicians_ holds the ids in the same order as the combo items, so a combo index maps
        // to a technician id in collect.
        technicians_ << t.id;
        cmbClerk->addItem(t.name);
    }
    cmbTime->setCurrentIndex(0);
    eType->setText(kindText(kind_));
    setWindowTitle(kindText(kind_));
    eDate->setText(dateText(today));
    gbMaint->setVisible(mounting);
    for (QLineEdit *e : {eClientName, eClientAdres, eClientPhone, eSerial})
        e->setReadOnly(!mounting);
    for (QComboBox *b : {eArt, eMarka, eModels})
        b->setEnabled(mounting);
    btnFirms->setEnabled(mounting);
    backDate->setEnabled(mounting);
    if (mounting) {
        QStringList firms;
        for (const invoicing::Firm &f : invoicing::allFirms(db))
            firms << f.name;
        // The completer matches firm names anywhere inside the text, ignoring case; a completed
        // name is looked up in eClientNameExit.
        auto *names = new QCompleter(firms, eClientName);
        names->setCaseSensitivity(Qt::CaseInsensitive);
        names->setFilterMode(Qt::MatchContains);
        eClientName->setCompleter(names);
        setComboItems(eArt, mountingArticles(db));
        setComboItems(eMarka, intake.brands());
        for (QLineEdit *e : {eClientName, eClientAdres, eClientPhone, eSerial})
            e->clear();
        for (QComboBox *b : {eArt, eMarka, eModels})
            b->setEditText(QString());
        refillModels();
        // Signals are blocked while the defaults are set, so a single explicit recomputeDays plans
        // the days. The defaults are tomorrow, the 12-month interval, and the first two
        // maintenances ticked.
        backDate->blockSignals(true);
        backDate->setDate(today.addDays(1));
        backDate->blockSignals(false);
        rd1->blockSignals(true);
        rd1->setChecked(true);
        rd1->blockSignals(false);
        recomputeDays();
        // All boxes are unticked first so the defaults do not depend on a previous state; the
        // final applyTicks sets the enabled state again.
        for (QCheckBox *c : chk)
            c->setChecked(false);
        chk[0]->setChecked(true);
        chk[1]->setChecked(true);
        applyTicks();
    } else {
        eClientName->setText(visit_.clientName);
        eClientAdres->setText(visit_.clientAddress);
        eClientPhone->setText(device_.phones);
        // The combos of a maintenance order hold only the mounted device's values.
        setComboItems(eArt, {device_.article});
        eArt->setCurrentIndex(0);
        setComboItems(eMarka, {device_.brand});
        eMarka->setCurrentIndex(0);
        setComboItems(eModels, {device_.model});
        eModels->setCurrentIndex(0);
        eSerial->setText(device_.serial);
        backDate->setDate(visit_.date);
    }
    std::optional<qint64> next = intake.proposedNumber();
    // When no number can be proposed, the user is asked for a starting number.
    eNomer->setText(
        QString::number(next ? *next : askStartNumber(QStringLiteral("Въведете стартов номер на поръчка"))));
    cmbClerk->setCurrentIndex(0);
    if (mounting)
        eClientName->setFocus();
    else
        cmbClerk->setFocus();
    // The tall layout with the maintenance part, or the short one without,
    // once the layout has taken the part's visibility in.
    QTimer::singleShot(0, this, [this] { resize(width(), sizeHint().height()); });
}

void TfrmClima::recomputeDays()
{
    if (kind_ != ClimaKind::Mounting)
        return;
    // A day in the past is set to today once the clerk leaves the box;
    // resetting it here would fight typing the day digit by digit.
    const QDate job = jobDayFrom(backDate->date(), today);
    // With no option checked, the 12-month interval is used. With 3 months, the four dates are 3,
    // 6, 9 and 12 months after the job day.
    const int months = rd3->isChecked() ? kMonths[2] : rd2->isChecked() ? kMonths[1] : kMonths[0];
    const QList<QDate> days = maintenanceDays(job, months);
    // The date boxes are set even when unticked, so ticking a box later shows a planned date
    // straight away.
    for (int k = 0; k < 4; ++k)
        dates[k]->setDate(days[k]);
}

void TfrmClima::applyTicks()
{
    for (int k = 0; k < 4; ++k) {
        // A box is allowed only if the one before it is ticked and enabled, so ticks always form a
        // run from the first box. Unticking the first box unticks and disables the second, third
        // and fourth.
        const bool allowed = k == 0 || (chk[k - 1]->isChecked() && chk[k - 1]->isEnabled());
        // Signals are blocked so that unticking here does not call applyTicks again from inside
        // the loop.
        chk[k]->blockSignals(true);
        if (!allowed)
            chk[k]->setChecked(false);
        chk[k]->setEnabled(allowed);
        chk[k]->blockSignals(false);
        // A date is editable only while its box is ticked.
        dates[k]->setEnabled(chk[k]->isChecked());
    }
}

void TfrmClima::refillModels()
{
    // The models are those of the trimmed brand text; an empty brand is passed on unchanged.
    setComboItems(eModels, orders::OrderIntake(*session_.db).models(eMarka->currentText().trimmed()));
}

bool TfrmClima::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == eMarka)
        brandIndexOnEnter_ = eMarka->findText(eMarka->currentText());
    if (event->type() == QEvent::FocusOut && kind_ == ClimaKind::Mounting &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == eClientName)
            eClientNameExit();
        else if (watched == eArt)
            eArtExit();
        else if (watched == eMarka)
            eMarkaExit();
        else if (watched == eModels)
            eModelsExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmClima::eClientNameExit()
{
    const QString name = eClientName->text().trimmed();
    eClientName->setText(name);
    if (name.isEmpty())
        return;
    // Only an exact name match fills the address; the focus then skips the address box and goes to
    // the phone.
    if (const auto firm = invoicing::firmByName(*session_.db, name)) {
        eClientAdres->setText(firm->address);
        eClientPhone->setFocus();
    }
}

void TfrmClima::eArtExit()
{
    const QString art = eArt->currentText().trimmed();
    eArt->setEditText(art);
    if (art.isEmpty())
        return;
    data::Database &db = *session_.db;
    // The add callback stores the article through addMountingArticle, and the reload callback
    // gives the refreshed list for the combo.
    offerNewEntry(
        *session_.prompt, eArt, hasMountingArticle(db, art), QStringLiteral("Добавяне на артикул"),
        QStringLiteral("Не е намерен артикул \"") + art +
            QStringLiteral("\"\n\nЖелаете ли да бъде добавен в базата данни?"),
        [&] { addMountingArticle(session_, art); }, [&] { return mountingArticles(db); });
}

void TfrmClima::eMarkaExit()
{
    const QString brand = eMarka->currentText().trimmed();
    eMarka->setEditText(brand);
    orders::OrderIntake intake(*session_.db);
    // A false result from offerNewEntry returns before the model list is touched; an empty brand
    // skips the offer and goes straight to the refill.
    if (!brand.isEmpty() &&
        !offerNewEntry(
            *session_.prompt, eMarka, intake.hasBrand(brand), QStringLiteral("Добавяне на марка"),
            QStringLiteral("Не е намерена марка \"") + brand +
                QStringLiteral("\"\n\nЖелаете ли да бъде добавена в базата данни?"),
            [&] { intake.addBrand(session_, brand); }, [&] { return intake.brands(); }))
        return;
    // The models are refilled only while the model box is empty, so a model already typed is kept.
    if (eModels->currentText().isEmpty())
        refillModels();
}

void TfrmClima::eModelsExit()
{
    const QString model = eModels->currentText().trimmed();
    eModels->setEditText(model);
    orders::OrderIntake intake(*session_.db);
    if (model.isEmpty() || intake.hasModel(model))
        return;
    const QString brand = eMarka->currentText().trimmed();
    if (session_.prompt->ask(QStringLiteral("Добавяне на модел"),
                             QStringLiteral("Не е намерен модел ") + brand + QStringLiteral(" \"") + model +
                                 QStringLiteral("\"\n\nЖелаете ли да бъде добавен в базата данни?"),
                             PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes) {
        // refillModels replaces the combo items, so the new model text is set again afterwards.
        intake.addModel(session_, brand, model);
        refillModels();
        eModels->setEditText(model);
    } else {
        // Declining clears the model and keeps the focus in its box.
        eModels->setEditText(QString());
        eModels->setFocus();
    }
}

void TfrmClima::btnFirmsClick()
{
    if (!btnFirms->isEnabled())
        return;
    // The current name is passed to the chooser as a preset.
    const int id = chooseFirm(eClientName->text().trimmed());
    const auto firm = id > 0 ? invoicing::firmById(*session_.db, id) : std::nullopt;
    // A cancelled chooser, or an id with no matching firm, sends the focus back to the name box
    // without changing anything.
    if (!firm) {
        eClientName->setFocus();
        return;
    }
    eClientName->setText(firm->name);
    eClientAdres->setText(firm->address);
    eClientPhone->setText(firm->phones);
    eArt->setFocus();
}

QList<QDate> TfrmClima::tickedDays() const
{
    QList<QDate> out;
    // Because applyTicks keeps the ticks as a run from the first box, the days come out in planned
    // order. A maintenance order gives an empty list.
    if (kind_ == ClimaKind::Mounting)
        for (int k = 0; k < 4; ++k)
            if (chk[k]->isChecked())
                out << dates[k]->date();
    return out;
}

ClimaInput TfrmClima::collect() const
{
    ClimaInput in;
    in.kind = kind_;
    // An empty or non-numeric box gives 0, which lets saveClima pick the number.
    in.number = eNomer->text().toLongLong();
    in.clientName = eClientName->text();
    in.clientAddress = eClientAdres->text();
    in.clientPhones = eClientPhone->text();
    in.article = eArt->currentText();
    in.brand = eMarka->currentText();
    in.model = eModels->currentText();
    in.serial = eSerial->text();
    const int clerk = cmbClerk->currentIndex();
    // No selection (index -1) gives clerk id 0, which btnRecClick refuses with its technician
    // message.
    in.clerkId = clerk >= 0 && clerk < technicians_.size() ? technicians_[clerk] : 0;
    // A mounting plans from the day clamped to today; a maintenance keeps the visit's own day.
    in.jobDay = kind_ == ClimaKind::Mounting ? jobDayFrom(backDate->date(), today) : visit_.date;
    in.partOfDay = cmbTime->currentText();
    in.maintenance = tickedDays();
    in.visitId = visit_.id;
    return in;
}

void TfrmClima::btnRecClick()
{
    ClimaInput in = collect();
    const auto problem = checkClima(in);
    // The trimmed texts are written back before any message, so the user sees exactly what was
    // checked.
    eClientName->setText(in.clientName);
    eClientAdres->setText(in.clientAddress);
    eClientPhone->setText(in.clientPhones);
    eSerial->setText(in.serial);
    if (problem) {
        session_.prompt->show(Prompt::errorCaption(), problem->message, PromptIcon::Error);
        switch (problem->field) {
        case ClimaField::ClientName: eClientName->setFocus(); break;
        case ClimaField::Address: eClientAdres->setFocus(); break;
        case ClimaField::Phone: eClientPhone->setFocus(); break;
        case ClimaField::Article: eArt->setFocus(); break;
        case ClimaField::Brand: eMarka->setFocus(); break;
        case ClimaField::Model:
            eModels->setFocus();
            eModels->lineEdit()->selectAll();
            break;
        case ClimaField::Serial:
            eSerial->setFocus();
            eSerial->selectAll();
            break;
        // There is no single widget for the maintenance dates, so only the message is shown.
        case ClimaField::MaintenanceDays: break;
        }
        return;
    }
    if (in.clerkId == 0) {
        session_.prompt->show(Prompt::errorCaption(), QStringLiteral("Изберете техник!"), PromptIcon::Error);
        cmbClerk->setFocus();
        return;
    }
    ClimaSaved saved;
    try {
        saved = saveClima(session_, in, today);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // A refused maintenance order closes the dialog, because its visit is no longer open.
    if (!saved.refusal.isEmpty()) {
        session_.prompt->show(Prompt::errorCaption(), saved.refusal, PromptIcon::Error);
        reject();
        return;
    }
    saved_ = saved.number;
    // The card is printed with the number actually saved, which may differ from the one proposed.
    in.number = saved.number;
    eNomer->setText(QString::number(saved.number));
    printCard(in);
    accept();
}

void TfrmClima::prnFormClick()
{
    ClimaInput in = collect();
    // The result is ignored: printing an incomplete form is allowed, and it uses the number
    // currently in the box.
    checkClima(in); // trimmed as saving would
    printCard(in);
}

void TfrmClima::printCard(const ClimaInput &in)
{
    documents::ConditionerInput c;
    // The order number is narrowed to int for the document input.
    c.number = int(in.number);
    c.clientName = in.clientName;
    c.clientAddress = in.clientAddress;
    c.clientPhones = in.clientPhones;
    c.dateText = eDate->text();
    c.visitDateText = dateText(in.jobDay);
    c.partOfDay = in.partOfDay;
    c.article = in.article;
    c.brand = in.brand;
    c.model = in.model;
    c.serial = in.serial;
    c.kindOfWork = visitNote(kind_, in.article);
    for (const QDate &d : in.maintenance)
        c.maintenanceDates << dateText(d);
    c.worker = cmbClerk->currentText();
    c.moreInfo = eMore->text();
    const auto doc =
        documents::fillTemplate(documents::DocumentKind::Conditioners, session_, [&](bool matrix) {
            return documents::conditionerValues(c, documents::loadShopData(*session_.db), matrix);
        });
    // Nothing is output when the template could not be filled.
    if (doc.ok)
        output(doc, kindText(kind_) + QStringLiteral(" № %1").arg(in.number));
}

} // namespace morlenta::clima
