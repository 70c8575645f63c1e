/*
 * Returns pieces of one article to a supplier who delivered it. The constructor fills the supplier
 * list (findDelivers), the latest delivery price for the chosen supplier (getPrices, rerun on each
 * supplier change), the serials in stock and the count range. It decides usable_ once: with no
 * supplier or no stock it warns and disables the return button. btnRecClick builds a
 * SupplierReturn from the controls and passes it to returnToSupplier. A refusal or a database
 * error is shown and leaves the dialog open; success accepts it.
 */
#include "stock/tfrm_back_dlvr.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/form_widgets.h"
#include "stock/serial_stock.h"
#include "stock/stock_quantity.h"
#include "stock/supplier_return.h"
#include "stock/suppliers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace morlenta::stock {

TfrmBackDlvr::TfrmBackDlvr(Session &session, qint64 partId, QWidget *parent)
    : QDialog(parent), session_(session), partId_(partId)
{
    setObjectName(QStringLiteral("TfrmBackDlvr"));
    setWindowTitle(QStringLiteral("Връщане на стока към доставчик"));
    lblPart = new QLabel(this);
    lblPart->setObjectName(QStringLiteral("lblPart"));
    cmbDost = namedComboBox(this, "cmbDost");
    eLastPrice = namedLineEdit(this, "eLastPrice");
    eLastPrice->setReadOnly(true);
    eLastPrice->setAlignment(Qt::AlignRight);
    eInpVal = new QLabel(this);
    eInpVal->setObjectName(QStringLiteral("eInpVal"));
    eAmnt = new QSpinBox(this);
    eAmnt->setObjectName(QStringLiteral("eAmnt"));
    cmbSN = namedComboBox(this, "cmbSN");
    cmbKasa = namedComboBox(this, "cmbKasa");
    cmbKasa->addItems({QStringLiteral("Намаляване на задължението към доставчика"),
                       QStringLiteral("Връщане на сумата в касата")});
    btnRec = namedButton(this, "btnRec", QStringLiteral("Връщане"));
    btnRec->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));

    auto *price = new QHBoxLayout;
    price->addWidget(eLastPrice, 1);
    price->addWidget(eInpVal);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Доставчик:"), cmbDost);
    form->addRow(QStringLiteral("Цена за брой:"), price);
    form->addRow(QStringLiteral("Брой:"), eAmnt);
    form->addRow(QStringLiteral("Сериен номер:"), cmbSN);
    form->addRow(QStringLiteral("Сумата:"), cmbKasa);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPart);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // findDelivers also calls getPrices itself, so the price is right even when the current index
    // does not change.
    connect(cmbDost, &QComboBox::currentIndexChanged, this, &TfrmBackDlvr::getPrices);
    connect(btnRec, &QPushButton::clicked, this, &TfrmBackDlvr::btnRecClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The article name is escaped because the label shows it as rich text inside bold tags.
    lblPart->setText(
        QStringLiteral("<b>%1</b>")
            .arg(session_.db->scalar(QStringLiteral("select Part from parts where id = ?"), {partId_})
                     .toString()
                     .toHtmlEscaped()));
    findDelivers();
    const int inStock = stock::inStock(*session_.db, partId_);
    const QStringList serials = SerialStock(*session_.db).serialsOf(partId_);
    cmbSN->addItems(serials);
    // Serial mode is chosen when the article has serials in stock; otherwise the serial combo and
    // its form label are hidden.
    const bool bySerial = !serials.isEmpty();
    cmbSN->setVisible(bySerial);
    form->labelForField(cmbSN)->setVisible(bySerial);
    // A serial piece goes back one at a time; otherwise up to what is in stock.
    eAmnt->setRange(1, std::max(1, inStock));
    eAmnt->setValue(1);
    // The count can be edited only for a non-serial article with more than one piece; a single
    // piece leaves 1 as the only value.
    eAmnt->setEnabled(!bySerial && inStock > 1);
    cmbKasa->setCurrentIndex(0);
    // Missing suppliers are checked first, so an article with neither suppliers nor stock shows
    // only the supplier warning.
    if (cmbDost->count() == 0) {
        usable_ = false;
        session_.prompt->show(Prompt::messageCaption(), noSupplierText(), PromptIcon::Warning);
    } else if (inStock <= 0) {
        usable_ = false;
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Артикулът няма наличност и не може да бъде върнат!"),
                              PromptIcon::Warning);
    } else {
        usable_ = true;
    }
    btnRec->setEnabled(usable_);
    cmbDost->setFocus();
    resize(460, sizeHint().height());
}

void TfrmBackDlvr::findDelivers()
{
    cmbDost->clear();
    for (const Supplier &s : suppliersOfArticle(*session_.db, partId_))
        cmbDost->addItem(s.name, s.id);
    cmbDost->setEnabled(cmbDost->count() > 0);
    if (cmbDost->count() > 0)
        cmbDost->setCurrentIndex(0);
    getPrices();
}

void TfrmBackDlvr::getPrices()
{
    // With an empty supplier list the index is -1: both fields are cleared without a query.
    const auto last = cmbDost->currentIndex() >= 0
                          ? lastDeliveryPrice(*session_.db, partId_, cmbDost->currentData().toLongLong())
                          : std::nullopt;
    eLastPrice->setText(last ? moneyText(last->price) : QString());
    eInpVal->setText(last ? currencyLabel(last->currency) : QString());
}

void TfrmBackDlvr::btnRecClick()
{
    // The button is disabled when the dialog is unusable, but this method is public and can be
    // called directly, so it checks again.
    if (!usable_ || cmbDost->currentIndex() < 0)
        return;
    SupplierReturn r;
    r.partId = partId_;
    r.supplierId = cmbDost->currentData().toLongLong();
    r.count = eAmnt->value();
    // isVisibleTo(this) follows the serial mode set in the constructor, whether or not the dialog
    // itself is on screen yet.
    r.serial = cmbSN->isVisibleTo(this) ? cmbSN->currentText() : QString();
    // Index 1 is the second entry added to cmbKasa, the return into the till; index 0 lowers the
    // debt.
    r.toTill = cmbKasa->currentIndex() == 1;
    r.userId = session_.clerkId;
    r.when = QDateTime::currentDateTime();
    try {
        if (const auto refusal = returnToSupplier(session_, r)) {
            session_.prompt->error(*refusal);
            return;
        }
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    accept();
}

} // namespace morlenta::stock
