/*
 * Dialog for the shop's own firm and service data: the constructor builds eight fields, fills them
 * from the stored firm record and wires the buttons. The record button gathers the fields, lets
 * checkOwnFirm trim and check them, writes the trimmed texts back, and then either focuses the
 * faulty field or saves and accepts. While the cancel button is disabled, both reject and the
 * close event are refused, so the dialog can then end only through a successful save.
 */
#include "shell/tfrm_myinfo.h"

#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "shell/own_firm.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::shell {

TfrmMyInfo::TfrmMyInfo(const Session &session, QWidget *parent)
    : QDialog(parent), session_(session), db_(*session.db), prompt_(*session.prompt)
{
    setObjectName(QStringLiteral("TfrmMyInfo"));
    setWindowTitle(QStringLiteral("Данни за фирмата"));
    // Each field gets an object name equal to its member name, so it can be found by name.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    eName = edit("eName");
    eNDR = edit("eNDR");
    eBul = edit("eBul");
    eAdres = edit("eAdres");
    eMol = edit("eMol");
    eServName = edit("eServName");
    eServAdres = edit("eServAdres");
    eServPhones = edit("eServPhones");
    takeTaxNumber(eNDR);
    eBul->setPlaceholderText(QStringLiteral("ЕИК: 9 или 13 цифри"));
    // Thirteen is the longer of the two lengths the placeholder allows; the digit check itself is
    // left to checkOwnFirm.
    eBul->setMaxLength(13);

    auto *firm = new QGroupBox(QStringLiteral("Фирма"), this);
    auto *firmForm = new QFormLayout(firm);
    firmForm->addRow(QStringLiteral("Име на фирмата:"), eName);
    firmForm->addRow(QStringLiteral("Данъчен / ДДС номер:"), eNDR);
    firmForm->addRow(QStringLiteral("БУЛСТАТ (ЕИК):"), eBul);
    firmForm->addRow(QStringLiteral("Адрес:"), eAdres);
    firmForm->addRow(QStringLiteral("МОЛ:"), eMol);
    auto *service = new QGroupBox(QStringLiteral("Сервиз"), this);
    auto *serviceForm = new QFormLayout(service);
    serviceForm->addRow(QStringLiteral("Име на сервиза:"), eServName);
    serviceForm->addRow(QStringLiteral("Адрес на сервиза:"), eServAdres);
    serviceForm->addRow(QStringLiteral("Телефони:"), eServPhones);

    btnRec = new QPushButton(QStringLiteral("Запис"), this);
    btnRec->setObjectName(QStringLiteral("btnRec"));
    // As the default button, Enter in any field records.
    btnRec->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *help = new QPushButton(QStringLiteral("Помощ"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(firm);
    layout->addWidget(service);
    layout->addLayout(buttons);

    connect(btnRec, &QPushButton::clicked, this, &TfrmMyInfo::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMyInfo::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("Данни_за_фирмата"), this); });

    // Read once at construction; edits that are not recorded are lost on cancel.
    const OwnFirm f = loadOwnFirm(db_);
    eName->setText(f.name);
    eNDR->setText(f.taxNumber);
    eBul->setText(f.bulstat);
    eAdres->setText(f.address);
    eMol->setText(f.mol);
    eServName->setText(f.serviceName);
    eServAdres->setText(f.serviceAddress);
    eServPhones->setText(f.servicePhones);
    // A fixed starting width, with the height the layout asks for.
    resize(480, sizeHint().height());
}

void TfrmMyInfo::setCancelEnabled(bool enabled)
{
    btnCancel->setEnabled(enabled);
}

void TfrmMyInfo::btnRecClick()
{
    // The order follows the OwnFirm aggregate: name, tax number, bulstat, address, MOL, then the
    // three service fields.
    OwnFirm f{eName->text(), eNDR->text(),      eBul->text(),       eAdres->text(),
              eMol->text(),  eServName->text(), eServAdres->text(), eServPhones->text()};
    const OwnFirmCheck check = checkOwnFirm(f);
    // The trimmed texts go back into their fields.
    eName->setText(f.name);
    eNDR->setText(f.taxNumber);
    eAdres->setText(f.address);
    eMol->setText(f.mol);
    eServName->setText(f.serviceName);
    eServAdres->setText(f.serviceAddress);
    eServPhones->setText(f.servicePhones);
    if (check.field != OwnFirmField::None) {
        prompt_.error(check.message);
        // Indexed by the numeric value of OwnFirmField, so this order must follow that enum; the
        // leading null takes the slot of a value that has already returned above.
        QLineEdit *fields[] = {nullptr, eName, eNDR, eBul, eAdres, eMol, eServName, eServAdres, eServPhones};
        QLineEdit *target = fields[static_cast<int>(check.field)];
        target->setFocus();
        // The number fields are selected whole, so a wrong number can be retyped at once.
        if (check.field == OwnFirmField::TaxNumber || check.field == OwnFirmField::Bulstat)
            target->selectAll();
        return;
    }
    try {
        saveOwnFirm(session_, f);
    } catch (const data::DbError &e) {
        prompt_.error(e.message());
        return;
    }
    // Once the firm is stored, the dialog no longer holds the user: cancel and close work again.
    btnCancel->setEnabled(true);
    accept();
}

// Escape and the cancel button both arrive here; with cancel disabled the call is swallowed.
void TfrmMyInfo::reject()
{
    if (btnCancel->isEnabled())
        QDialog::reject();
}

// The window's close button is refused the same way while cancel is disabled.
void TfrmMyInfo::closeEvent(QCloseEvent *event)
{
    if (btnCancel->isEnabled())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace morlenta::shell
