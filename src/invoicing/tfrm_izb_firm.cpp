#include "invoicing/tfrm_izb_firm.h"

#include "platform/form_widgets.h"

#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "invoicing/firms.h"
#include "sales/tsm_peoples.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::invoicing {

TfrmIzbFirm::TfrmIzbFirm(Session &session, const QString &preset, QWidget *parent)
    : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmIzbFirm"));
    setWindowTitle(QStringLiteral("Избор на фирма"));
    listFirms = namedComboBox(this, "listFirms", true);
    listFirms->completer()->setFilterMode(Qt::MatchContains);
    fill(preset);
    BitBtn1 = new QPushButton(QStringLiteral("Избор"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отказ"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn5 = new QPushButton(QStringLiteral("Клиенти..."), this);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn5);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Фирма"), this));
    layout->addWidget(listFirms);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmIzbFirm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this, &TfrmIzbFirm::BitBtn5Click);
    // Preset name kept for the register: an intake's client opens there.
    preset_ = preset;
    resize(420, 120);
    listFirms->setFocus();
}

void TfrmIzbFirm::fill(const QString &preset)
{
    listFirms->clear();
    for (const Firm &f : allFirms(*session_.db)) {
        listFirms->addItem(f.name, f.id);
        // Firms of one name are told apart by their address and tax number.
        listFirms->setItemData(listFirms->count() - 1, f.address + QStringLiteral(", ") + f.dn,
                               Qt::ToolTipRole);
    }
    const int at = preset.isEmpty() ? -1 : listFirms->findText(preset);
    listFirms->setCurrentIndex(at);
    if (at < 0)
        listFirms->setEditText(QString());
}

void TfrmIzbFirm::BitBtn5Click()
{
    if (!session_.hasRight(Right::ClientAccounts))
        return;
    const QString typed = listFirms->currentText().trimmed().isEmpty() ? preset_ : listFirms->currentText();
    sales::TsmPeoples w(session_, this);
    w.openOn(typed);
    w.exec();
    // The firm the register was left on, added or edited there.
    fill(w.currentName().isEmpty() ? typed : w.currentName());
    listFirms->setFocus();
}

int TfrmIzbFirm::chosenId() const
{
    // Two firms may share a name: the entry chosen in the list is the firm.
    const int at = chosenEntry(listFirms);
    return at >= 0 ? listFirms->itemData(at).toInt() : 0;
}

void TfrmIzbFirm::BitBtn1Click()
{
    // Only a firm of the list can be taken.
    if (chosenId() == 0) {
        listFirms->setFocus();
        return;
    }
    accept();
}

} // namespace morlenta::invoicing
