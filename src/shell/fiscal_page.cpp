/*
 * Edits this computer's fiscal device setting: a Net.FP server address, a device chosen from what
 * that server reports, and the tax groups for services and goods. printers_ backs cmbDevice with
 * an offset of one: item 0 is "no device" and item i + 1 is printers_[i], which chosen() maps
 * back. load() fills the page from the stored setting, btnSearchClick replaces printers_ with the
 * server's list, and save() writes the choice back and updates stored_. loading_ keeps changed()
 * quiet while code, not the clerk, fills the page.
 */
#include "shell/fiscal_page.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/form_widgets.h"
#include "shell/fiscal_settings.h"
#include "shell/own_firm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::shell {

namespace {

constexpr int kGroups = 4; // "А" to "Г"

QComboBox *groupBox(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int g = 1; g <= kGroups; ++g)
        c->addItem(fiscal::taxGroupLetter(g), g);
    return c;
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

void chooseGroup(QComboBox *c, int group)
{
    const int at = c->findData(group);
    // A group not among the items falls back to index 1, the item whose data is 2, so a stored 0
    // shows as group 2.
    c->setCurrentIndex(at >= 0 ? at : 1);
}

} // namespace

FiscalPage::FiscalPage(Session &session, QWidget *parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("pgFiscal"));
    eServer = namedLineEdit(this, "eFiscalServer", 200);
    btnSearch = namedButton(this, "btnFiscalSearch", QStringLiteral("Търси"));
    cmbDevice = new QComboBox(this);
    cmbDevice->setObjectName(QStringLiteral("cmbFiscalDevice"));
    cmbDevice->setMinimumContentsLength(36);
    lblModel = valueLabel(this, "lblFiscalModel");
    lblSerial = valueLabel(this, "lblFiscalSerial");
    lblTaxNumber = valueLabel(this, "lblFiscalTaxNumber");
    cmbGroupServices = groupBox(this, "cmbGroupServices");
    cmbGroupGoods = groupBox(this, "cmbGroupGoods");

    auto *server = new QHBoxLayout;
    server->addWidget(eServer, 1);
    server->addWidget(btnSearch);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Сървър (Net.FP):"), server);
    form->addRow(QStringLiteral("Устройство:"), cmbDevice);
    form->addRow(QStringLiteral("Модел:"), lblModel);
    form->addRow(QStringLiteral("Сериен номер:"), lblSerial);
    form->addRow(QStringLiteral("ЕИК на устройството:"), lblTaxNumber);
    form->addRow(QStringLiteral("Данъчна група на услугите:"), cmbGroupServices);
    form->addRow(QStringLiteral("Данъчна група на стоките:"), cmbGroupGoods);
    auto *note = new QLabel(QStringLiteral("Настройката е за този компютър. Без фискално устройство "
                                           "плащанията се записват без касова бележка."),
                            this);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch();

    connect(btnSearch, &QPushButton::clicked, this, &FiscalPage::btnSearchClick);
    // This also fires when code fills the combo, so the labels always follow while changed() waits
    // for the clerk.
    connect(cmbDevice, &QComboBox::currentIndexChanged, this, [this] {
        showChosen();
        if (!loading_)
            Q_EMIT changed();
    });
    // activated fires only on the clerk's own choice, so the tax-number warning never appears
    // during load or search.
    connect(cmbDevice, &QComboBox::activated, this, &FiscalPage::deviceActivated);
    for (QComboBox *c : {cmbGroupServices, cmbGroupGoods})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_)
                Q_EMIT changed();
        });
    // textEdited is not emitted by setText, so no loading_ guard is needed here.
    connect(eServer, &QLineEdit::textEdited, this, [this] { Q_EMIT changed(); });
}

void FiscalPage::load()
{
    loading_ = true;
    printers_.clear();
    stored_ = session_.settings ? fiscal::deviceOf(*session_.settings) : std::nullopt;
    eServer->setText(session_.settings ? fiscal::serverOf(*session_.settings)
                                       : fiscal::DeviceSettings{}.server);
    if (stored_) {
        fiscal::PrinterInfo p;
        // Until a search, the list holds only the stored device, rebuilt from the saved fields so
        // the combo can show it.
        p.id = stored_->printerId;
        p.serialNumber = stored_->serial;
        p.model = stored_->model;
        p.taxIdentificationNumber = stored_->taxNumber;
        p.itemTextMaxLength = stored_->itemTextMax;
        printers_ << p;
        chooseGroup(cmbGroupServices, stored_->taxGroupServices);
        chooseGroup(cmbGroupGoods, stored_->taxGroupGoods);
    } else {
        // A new device: the groups the shop's VAT registration proposes.
        const bool vat = session_.settings && session_.db &&
                         ownFirmVatRegistered(*session_.settings, loadOwnFirm(*session_.db));
        chooseGroup(cmbGroupServices, fiscal::defaultTaxGroup(vat));
        chooseGroup(cmbGroupGoods, fiscal::defaultTaxGroup(vat));
    }
    fillDevices(stored_ ? stored_->printerId : QString());
    loading_ = false;
}

void FiscalPage::fillDevices(const QString &chosenId)
{
    // The earlier flag is restored rather than cleared, so a call from load() stays silent until
    // load() ends.
    const bool wasLoading = loading_;
    loading_ = true;
    cmbDevice->clear();
    cmbDevice->addItem(noDeviceText());
    int at = 0;
    for (int i = 0; i < printers_.size(); ++i) {
        cmbDevice->addItem(printerText(printers_[i]));
        // An empty id, or one not in printers_, leaves index 0, no device.
        if (!chosenId.isEmpty() && printers_[i].id == chosenId)
            at = i + 1;
    }
    cmbDevice->setCurrentIndex(at);
    loading_ = wasLoading;
    // Called directly so the labels and group boxes reflect the final index.
    showChosen();
}

std::optional<fiscal::PrinterInfo> FiscalPage::chosen() const
{
    // Index 0 gives -1 and an empty combo gives -2; both mean no device.
    const int i = cmbDevice->currentIndex() - 1;
    if (i < 0 || i >= printers_.size())
        return std::nullopt;
    return printers_[i];
}

void FiscalPage::showChosen()
{
    const auto p = chosen();
    lblModel->setText(p ? p->model : QString());
    lblSerial->setText(p ? p->serialNumber : QString());
    lblTaxNumber->setText(p ? p->taxIdentificationNumber : QString());
    for (QComboBox *c : {cmbGroupServices, cmbGroupGoods})
        c->setEnabled(p.has_value());
}

void FiscalPage::deviceActivated(int index)
{
    const int i = index - 1;
    if (i < 0 || i >= printers_.size() || !session_.db)
        return;
    const OwnFirm own = loadOwnFirm(*session_.db);
    // This only warns: the device stays chosen even when its tax number differs from the firm's.
    if (taxNumberDiffers(printers_[i].taxIdentificationNumber, own))
        session_.prompt->warning(taxNumberWarning(printers_[i], own));
}

void FiscalPage::btnSearchClick()
{
    const QString server = eServer->text().trimmed();
    if (const QString refusal = serverAddressRefusal(server); !refusal.isEmpty()) {
        session_.prompt->error(refusal);
        eServer->setFocus();
        eServer->selectAll();
        return;
    }
    QList<fiscal::PrinterInfo> found;
    QString failure;
    {
        // The wait object lives only in this block, so it is gone before any error or warning
        // below.
        WaitMessage wait(*session_.prompt, QStringLiteral("Търсене на фискалните устройства на сървъра ..."));
        try {
            // Timeouts come from the stored device when there is one, otherwise from the
            // DeviceSettings defaults.
            const fiscal::DeviceSettings timeouts = stored_.value_or(fiscal::DeviceSettings{});
            fiscal::NetFpClient client(server, {timeouts.requestTimeout, timeouts.printTimeout});
            found = client.printers();
        } catch (const data::DbError &e) {
            failure = e.message();
        }
    }
    if (!failure.isEmpty()) {
        // The choice stays as it was; the rest of the settings can still be saved.
        session_.prompt->error(QStringLiteral("Списъкът на фискалните устройства не е получен:\n") + failure);
        return;
    }
    const auto current = chosen();
    // The device chosen so far stays in the list even when the server no longer shows it.
    if (current && std::none_of(found.cbegin(), found.cend(),
                                [&](const fiscal::PrinterInfo &p) { return p.id == current->id; }))
        found << *current;
    printers_ = found;
    fillDevices(current ? current->id : QString());
    // found can be empty here only when no device was chosen before, because the chosen one is
    // appended above.
    if (found.isEmpty())
        session_.prompt->warning(
            QStringLiteral("Сървърът на адрес %1 няма свързани фискални устройства.").arg(server));
    cmbDevice->setFocus();
    // Emitted once here because fillDevices ran silently.
    Q_EMIT changed();
}

void FiscalPage::save()
{
    if (!session_.settings)
        return;
    const auto p = chosen();
    if (!p) {
        // Choosing no device removes the stored device and forgets stored_, so later searches use
        // the default timeouts.
        fiscal::saveDevice(*session_.settings, std::nullopt);
        stored_.reset();
        return;
    }
    const fiscal::DeviceSettings d =
        deviceSettingsOf(eServer->text(), *p, cmbGroupServices->currentData().toInt(),
                         cmbGroupGoods->currentData().toInt(), stored_);
    fiscal::saveDevice(*session_.settings, d);
    // Later searches take their timeouts from what was just saved.
    stored_ = d;
}

} // namespace morlenta::shell
