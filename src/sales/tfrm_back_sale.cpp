/*
 * Takes back pieces of one logged sale line. The dialog shows the line and lets the clerk choose
 * how many pieces come back. It also asks whether the money goes to the till or, for a sale to a
 * client firm, against that firm's debt. refundOf computes the amount shown for each count, and
 * the caller reads the answer through count and refundTo once the dialog is accepted.
 */
#include "sales/tfrm_back_sale.h"

#include "common/money.h"
#include "platform/form_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace morlenta::sales {

QString refundText(double amount, int currency)
{
    static const char *const kUnits[] = {" лв", " USD", " EUR"};
    // A currency code outside CurLeva to CurEur is shown with the leva unit, so the three-entry
    // table is never read past its end.
    const int c = currency >= CurLeva && currency <= CurEur ? currency : int(CurLeva);
    // The unit is picked by the code's offset in the table, one entry per code from CurLeva to
    // CurEur.
    return Money::fromAmount(amount).localeText() + QString::fromUtf8(kUnits[c - 1]);
}

TfrmBackSale::TfrmBackSale(const LoggedSale &line, int own, QWidget *parent)
    : QDialog(parent), line_(line), own_(own)
{
    setObjectName(QStringLiteral("TfrmBackSale"));
    setWindowTitle(QStringLiteral("Връщане на продадена стока"));
    lblPart = new QLabel(this);
    lblPart->setObjectName(QStringLiteral("lblPart"));
    lblPart->setTextFormat(Qt::RichText);
    eAmnt = new QSpinBox(this);
    eAmnt->setObjectName(QStringLiteral("eAmnt"));
    // Whole pieces, at least one, at most what the line still holds.
    eAmnt->setRange(1, std::max(1, line_.amount));
    eAmnt->setValue(1);
    // With one piece there is nothing to choose, so the box stays at 1 and is disabled.
    eAmnt->setEnabled(line_.amount > 1);
    eSuma = namedLineEdit(this, "eSuma");
    // The money back is what the pieces were sold for, so the till, the
    // firm's account and the log keep agreeing.
    eSuma->setReadOnly(true);
    eSuma->setAlignment(Qt::AlignRight);
    cmbKasa = namedComboBox(this, "cmbKasa");
    cmbKasa->addItem(QStringLiteral("Връщане на сумата на клиента"));
    // The second entry exists only for a sale to a client firm. refundTo maps index 1 to the
    // client's account, so a sale without a client always refunds to the till.
    if (line_.clientId > 0)
        cmbKasa->addItem(QStringLiteral("Корекция на задължението на ") + line_.clientName);
    cmbKasa->setCurrentIndex(0);
    // Enabled only when there is a second choice.
    cmbKasa->setEnabled(cmbKasa->count() > 1);
    btnRec = namedButton(this, "btnRec", QStringLiteral("Връщане"));
    btnRec->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));

    // The part name and serial are escaped because the label renders rich text.
    lblPart->setText(QStringLiteral("<b>%1</b><br>").arg(line_.partName.toHtmlEscaped()) +
                     QStringLiteral("Продажба от %1: %2 бр. по %3")
                         .arg(dateText(line_.date))
                         .arg(line_.amount)
                         .arg(refundText(line_.price, line_.currency)) +
                     (line_.serial.isEmpty()
                          ? QString()
                          : QStringLiteral(", сериен номер ") + line_.serial.toHtmlEscaped()));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Брой за връщане:"), eAmnt);
    form->addRow(QStringLiteral("Сума за връщане:"), eSuma);
    form->addRow(QStringLiteral("Сумата:"), cmbKasa);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPart);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Each change of the count recomputes the sum; showSum below fills it once for the starting
    // count of 1.
    connect(eAmnt, &QSpinBox::valueChanged, this, &TfrmBackSale::showSum);
    connect(btnRec, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    showSum();
    // The first thing the clerk can change, else the confirmation.
    if (eAmnt->isEnabled())
        eAmnt->setFocus();
    else if (cmbKasa->isEnabled())
        cmbKasa->setFocus();
    else
        btnRec->setFocus();
    resize(std::max(460, sizeHint().width()), sizeHint().height());
}

int TfrmBackSale::count() const
{
    return eAmnt->value();
}

RefundTo TfrmBackSale::refundTo() const
{
    return cmbKasa->currentIndex() == 1 ? RefundTo::ClientAccount : RefundTo::Till;
}

void TfrmBackSale::showSum()
{
    // own_ is passed through so a leva sale can be refunded in today's own currency; both the
    // amount and the currency shown come from refundOf.
    const Refund refund = refundOf(line_, eAmnt->value(), own_);
    eSuma->setText(refundText(refund.amount, refund.currency));
}

} // namespace morlenta::sales
