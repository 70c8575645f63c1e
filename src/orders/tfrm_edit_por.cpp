/*
 * A dialog that corrects an order's device (brand, model, serial), its warranty basis and
 * warrantor, and its home-visit date and part of day after intake. The constructor loads the order
 * with loadOrderEdit, and editableParts decides which groups of fields may change. OrderIntake
 * supplies the brand, model and warrantor lists and adds new brands and models. Leaving the brand
 * or model box checks the typed name and offers to add an unknown one. The save button checks the
 * input with checkOrderEdit, writes it with saveOrderEdit, and accepts the dialog only when the
 * save succeeds.
 */
#include "orders/tfrm_edit_por.h"

#include "common/labels.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "orders/order_intake.h"
#include "orders/order_settlement.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace morlenta::orders {

namespace {

} // namespace

TfrmEditPor::TfrmEditPor(Session &session, qint64 idPor, QWidget *parent)
    : QDialog(parent), session_(session), lists_(std::make_unique<OrderIntake>(*session.db))
{
    setObjectName(QStringLiteral("TfrmEditPor"));
    setWindowTitle(QStringLiteral("Редакция на поръчка № %1").arg(idPor));
    cmbMarka = namedComboBox(this, "cmbMarka", true);
    cmbModel = namedComboBox(this, "cmbModel", true);
    eSerial = namedLineEdit(this, "eSerial");
    // Digits, Latin letters and '-': anything else is refused key by key.
    eSerial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z-]*")), eSerial));
    cmbWarr = namedComboBox(this, "cmbWarr");
    cmbWarr->addItems({QStringLiteral("Негаранционен ремонт"), QStringLiteral("По собствена гаранция"),
                       QStringLiteral("По външна гаранция")});
    cmbGarant = namedComboBox(this, "cmbGarant");
    backDate = clearableDateEdit(this, "backDate");
    cmbTime = namedComboBox(this, "cmbTime", true);
    cmbTime->addItems({QStringLiteral("сутрин"), QStringLiteral("обед"), QStringLiteral("следобед")});
    cmbTime->lineEdit()->setMaxLength(10);
    CheckBox1 = new QCheckBox(QStringLiteral("Печат на сервизна карта след записа"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Запис"));
    BitBtn1->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    auto *btnHelp = namedButton(this, "btnHelp", QStringLiteral("Помощ"));
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("РедакцияНаПоръчка"), this); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Марка"), cmbMarka);
    form->addRow(QStringLiteral("Модел"), cmbModel);
    form->addRow(QStringLiteral("Сериен номер / IMEI"), eSerial);
    form->addRow(QStringLiteral("Гаранция"), cmbWarr);
    form->addRow(QStringLiteral("Гарант"), cmbGarant);
    auto *visit = new QHBoxLayout;
    visit->addWidget(backDate);
    visit->addWidget(cmbTime, 1);
    form->addRow(QStringLiteral("Посещение"), visit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmEditPor::BitBtn1Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbWarr, &QComboBox::currentIndexChanged, this, &TfrmEditPor::warrantyChanged);
    // Brand and model are checked through eventFilter when focus leaves the box, not on every
    // keystroke.
    cmbMarka->installEventFilter(this);
    cmbModel->installEventFilter(this);

    const auto order = loadOrderEdit(*session.db, idPor);
    // On a failed load the constructor returns with order_ left at its default, so idPor stays 0
    // and loaded() reports false; the widgets exist but hold nothing.
    if (!order)
        return;
    order_ = *order;
    parts_ = editableParts(order_);
    setComboItems(cmbMarka, lists_->brands());
    cmbMarka->setEditText(order_.brand);
    setComboItems(cmbModel, lists_->models(order_.brand));
    cmbModel->setEditText(order_.model);
    eSerial->setText(order_.serial);
    const QStringList garants = lists_->warrantors();
    cmbGarant->addItems(garants);
    // A warrantor that is no longer a supplier stays as it was written.
    if (!order_.warrantor.isEmpty() && !garants.contains(order_.warrantor))
        cmbGarant->insertItem(0, order_.warrantor);
    if (!order_.warrantor.isEmpty())
        cmbGarant->setCurrentText(order_.warrantor);
    // A stored basis outside 0 to 2 is clamped into the three choices of cmbWarr, so it shows as
    // the nearest end instead of no selection.
    cmbWarr->setCurrentIndex(std::clamp(order_.warrantyBasis, 0, 2));
    backDate->setEnabled(parts_.visit);
    cmbTime->setEnabled(parts_.visit);
    // When the visit cannot be edited, the date and part of day are shown empty as well as
    // disabled.
    if (parts_.visit) {
        setDateOf(backDate, order_.visitDate);
        cmbTime->setEditText(order_.partOfDay);
    } else {
        setDateOf(backDate, QDate());
        cmbTime->setEditText(QString());
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cmbMarka, cmbModel, eSerial})
        w->setEnabled(parts_.device);
    cmbWarr->setEnabled(parts_.warranty);
    // Called directly because setCurrentIndex emits no signal when the index does not change,
    // which would leave cmbGarant's enabled state unset.
    warrantyChanged();
    resize(520, sizeHint().height());
}

TfrmEditPor::~TfrmEditPor() = default;

bool TfrmEditPor::printAfterSave() const
{
    return CheckBox1->isChecked();
}

// Focus is set after the base show. The brand box takes it when the device may be edited, and the
// visit date only when the device may not; with neither, Qt's default focus stands.
void TfrmEditPor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!parts_.device && parts_.visit)
        backDate->setFocus();
    else if (parts_.device)
        cmbMarka->setFocus();
}

// The warrantor can be chosen only when warranty edits are allowed and the basis is WarrGiver; the
// save reads this enabled state as warrantorEnabled.
void TfrmEditPor::warrantyChanged()
{
    cmbGarant->setEnabled(parts_.warranty && cmbWarr->currentIndex() == WarrGiver);
}

bool TfrmEditPor::askToAdd(const QString &caption, const QString &text)
{
    return session_.prompt->ask(caption, text, PromptIcon::Question, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

bool TfrmEditPor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // The box's own pop-up takes the focus without leaving it.
        if (watched == cmbMarka)
            eMarkaExit();
        else if (watched == cmbModel)
            eModelExit();
    }
    // The event is always passed on to QDialog, so the filter only adds the exit checks and never
    // swallows a focus change.
    return QDialog::eventFilter(watched, event);
}

// The typed brand is trimmed and written back. An empty brand passes silently. For an unknown
// brand, a refusal clears the box and keeps the focus there; once the brand is added, the list is
// reloaded and the new entry selected.
void TfrmEditPor::eMarkaExit()
{
    const QString brand = cmbMarka->currentText().trimmed();
    cmbMarka->setEditText(brand);
    if (!brand.isEmpty() && !lists_->hasBrand(brand)) {
        if (!askToAdd(QStringLiteral("Добавяне на марка"),
                      QStringLiteral("Не е намерена марка \"") + brand +
                          QStringLiteral("\"\n\nЖелаете ли да бъде добавена в базата данни?"))) {
            cmbMarka->setEditText(QString());
            cmbMarka->setFocus();
            return;
        }
        lists_->addBrand(session_, brand);
        setComboItems(cmbMarka, lists_->brands());
        cmbMarka->setCurrentIndex(cmbMarka->findText(brand));
    }
    // A corrected order may take a model entered under another brand: every model is offered.
    if (cmbModel->currentText().isEmpty())
        setComboItems(cmbModel, lists_->allModels());
}

// A known or empty model passes. An unknown one is offered for adding under the brand now in
// cmbMarka, after which only that brand's models are listed.
void TfrmEditPor::eModelExit()
{
    const QString model = cmbModel->currentText().trimmed();
    cmbModel->setEditText(model);
    if (model.isEmpty() || lists_->hasModel(model))
        return;
    const QString brand = cmbMarka->currentText().trimmed();
    if (!askToAdd(QStringLiteral("Добавяне на модел"),
                  QStringLiteral("Не е намерен модел \"") + brand + QLatin1Char(' ') + model +
                      QStringLiteral("\"\n\nЖелаете ли да бъде добавен в базата данни?"))) {
        cmbModel->setEditText(QString());
        cmbModel->setFocus();
        return;
    }
    lists_->addModel(session_, brand, model);
    setComboItems(cmbModel, lists_->models(brand));
    cmbModel->setEditText(model);
}

// The dialog stays open when a required field is empty or the database throws. It closes accepted
// only on EditResult::Saved, and rejected after any other result, with a warning for an already
// completed or missing order and none for NotAllowed.
void TfrmEditPor::BitBtn1Click()
{
    OrderEditInput in;
    in.deviceEnabled = parts_.device;
    in.brand = cmbMarka->currentText();
    in.model = cmbModel->currentText();
    in.serial = eSerial->text();
    in.warrantyBasis = cmbWarr->currentIndex();
    in.warrantorEnabled = cmbGarant->isEnabled();
    in.warrantor = cmbGarant->currentText();
    in.dateEnabled = backDate->isEnabled();
    in.visitDate = dateOf(backDate);
    in.partOfDay = cmbTime->currentText();
    if (const auto missing = checkOrderEdit(in)) {
        // checkOrderEdit returns which field is missing, and this array is indexed by its integer
        // value, so the order of the widgets here must match that result's values.
        QWidget *const fields[] = {cmbMarka, cmbModel, eSerial, cmbGarant, backDate};
        fields[int(*missing)]->setFocus();
        return;
    }
    EditResult result = EditResult::Missing;
    // A DbError is shown as an error and the method returns early, leaving the dialog open for
    // another try.
    try {
        result = saveOrderEdit(session_, order_.idPor, in);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    switch (result) {
    case EditResult::Saved: accept(); return;
    case EditResult::AlreadyCompleted:
        session_.prompt->show(Prompt::messageCaption(), orderAlreadyCompletedText(order_.idPor),
                              PromptIcon::Warning);
        break;
    case EditResult::Missing:
        session_.prompt->show(Prompt::messageCaption(), noSuchOrderText(order_.idPor), PromptIcon::Warning);
        break;
    case EditResult::NotAllowed: break;
    }
    reject();
}

} // namespace morlenta::orders
