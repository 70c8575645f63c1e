/*
 * Asks how a finished sale is closed: the client firm from the firms list, cash now or on account,
 * and whether to print. The constructor fills the editable list and presets the firm passed in.
 * Save accepts only when a firm of the list is chosen, and callers then read it through chosenId
 * and chosenName. The Clients button opens the client register over this dialog and refills the
 * list afterwards, so firms added or renamed there can be picked at once.
 */
#include "sales/tend_pack_sale.h"

#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "invoicing/firms.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "sales/tsm_peoples.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::sales {

namespace {

const QString kPayNowText = QStringLiteral("Сумите по описа на продажбата ще бъдат записани в касата");
const QString kOnAccountText =
    QStringLiteral("Сумите по описа на продажбата ще бъдат записани като задължение на клиента");

} // namespace

TendPackSale::TendPackSale(Session &session, qint64 idClient, QWidget *parent)
    : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TendPackSale"));
    setWindowTitle(QStringLiteral("Приключване на продажбата"));
    listFirms = namedComboBox(this, "listFirms", true);
    // Typing any part of a firm's name offers that firm, not only a match on its beginning.
    listFirms->completer()->setFilterMode(Qt::MatchContains);
    listFirms->setMinimumWidth(360);
    chkPayNow = new QCheckBox(QStringLiteral("Плащане в брой сега"), this);
    chkPayNow->setObjectName(QStringLiteral("chkPayNow"));
    chkPayNow->setChecked(true);
    lbMess = new QLabel(kPayNowText, this);
    lbMess->setObjectName(QStringLiteral("lbMess"));
    lbMess->setWordWrap(true);
    chkPrint = new QCheckBox(QStringLiteral("Печат на стокова разписка"), this);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    chkPrint->setChecked(true);
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Запис"));
    BitBtn1->setDefault(true);
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Отказ"));
    BitBtn5 = namedButton(this, "BitBtn5", QStringLiteral("Клиенти..."));
    // Enter in the dialog goes to Save, never to the register button.
    BitBtn5->setAutoDefault(false);
    // Without the client-accounts right the register cannot be opened from here.
    BitBtn5->setEnabled(session_.hasRight(Right::ClientAccounts));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn5);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Клиент"), this));
    layout->addWidget(listFirms);
    layout->addSpacing(8);
    layout->addWidget(chkPayNow);
    layout->addWidget(lbMess);
    layout->addWidget(chkPrint);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Filled before the toggled signal is connected; the label already shows the pay-now text that
    // matches the checked box.
    fill(idClient);
    connect(chkPayNow, &QCheckBox::toggled, this, &TendPackSale::payNowChanged);
    connect(BitBtn5, &QPushButton::clicked, this, &TendPackSale::BitBtn5Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Only a firm of the list can be the client.
        if (chosenId() == 0) {
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Изберете клиент от списъка!"),
                                  PromptIcon::Warning);
            listFirms->setFocus();
            return;
        }
        accept();
    });
    // At least 460 pixels wide, and only as tall as the contents need.
    resize(qMax(460, sizeHint().width()), sizeHint().height());
    listFirms->setFocus();
}

// Picks the preset firm when it is listed, else the first firm, else nothing on an empty list:
// preset 0 or an unknown id with three firms listed gives index 0.
void TendPackSale::fill(qint64 preset)
{
    listFirms->clear();
    for (const invoicing::Firm &f : invoicing::allFirms(*session_.db))
        listFirms->addItem(f.name, f.id);
    const int at = listFirms->findData(preset);
    listFirms->setCurrentIndex(at >= 0 ? at : (listFirms->count() > 0 ? 0 : -1));
}

qint64 TendPackSale::chosenId() const
{
    // chosenEntry is negative when no listed entry is chosen, which gives 0 here and an empty name
    // below.
    const int at = chosenEntry(listFirms);
    return at >= 0 ? listFirms->itemData(at).toLongLong() : 0;
}

QString TendPackSale::chosenName() const
{
    const int at = chosenEntry(listFirms);
    return at >= 0 ? listFirms->itemText(at) : QString();
}

void TendPackSale::payNowChanged()
{
    // The label tells where the sale's sums will be written for the chosen way of payment.
    lbMess->setText(chkPayNow->isChecked() ? kPayNowText : kOnAccountText);
}

void TendPackSale::BitBtn5Click()
{
    // Checked again here, not only through the button's enabled state.
    if (!session_.hasRight(Right::ClientAccounts))
        return;
    const qint64 before = chosenId();
    TsmPeoples w(session_, this);
    // The register opens on the text typed in the box; for a name it does not know it starts a new
    // firm with that name.
    w.openOn(listFirms->currentText());
    w.exec();
    // The list is rebuilt from the database because the register may have added, renamed or
    // deleted firms; the earlier choice is kept when it still exists.
    fill(before);
    // The firm the register was left on, added or edited there.
    if (const int at = listFirms->findText(w.currentName()); !w.currentName().isEmpty() && at >= 0)
        listFirms->setCurrentIndex(at);
    listFirms->setFocus();
}

} // namespace morlenta::sales
