/*
 * Dialog that records a visit. It offers a choice of active clerks and a note. The OK button
 * closes the dialog only when a clerk is chosen; otherwise it moves the focus to the clerk list.
 * The caller reads clerkId() and note() after accept.
 */
#include "contracts/tfrm_visit.h"

#include "contracts/subscriptions.h"
#include "platform/form_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::contracts {

TfrmVisit::TfrmVisit(data::Database &db, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmVisit"));
    setWindowTitle(QStringLiteral("Отчитане на посещение"));
    cmbClerk = namedComboBox(this, "cmbClerk");
    for (const ActiveClerk &c : activeClerks(db))
        cmbClerk->addItem(c.name, c.id);
    // Selects the first clerk when there is one. An empty list stays at -1, which clerkId reads as
    // 0.
    cmbClerk->setCurrentIndex(cmbClerk->count() > 0 ? 0 : -1);
    eNote = namedLineEdit(this, "eNote", 255);
    btnOk = namedButton(this, "btnOk", QStringLiteral("Запис"));
    btnOk->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Посещението е направено от:"), cmbClerk);
    form->addRow(QStringLiteral("Извършено:"), eNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Without a clerk the dialog stays open, so an accepted dialog always has clerkId() above 0.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (clerkId() > 0)
            accept();
        else
            cmbClerk->setFocus();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, sizeHint().height());
    eNote->setFocus();
}

int TfrmVisit::clerkId() const
{
    // Index -1, meaning no clerk, gives 0 rather than invalid item data.
    return cmbClerk->currentIndex() >= 0 ? cmbClerk->currentData().toInt() : 0;
}

QString TfrmVisit::note() const
{
    // Leading and trailing spaces are dropped, so a note of only spaces comes back empty.
    return eNote->text().trimmed();
}

} // namespace morlenta::contracts
