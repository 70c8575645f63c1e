/*
 * A modal dialog for picking one date: a label, a date edit with a calendar popup shown as
 * dd.MM.yyyy, and OK and Cancel buttons wired to accept and reject. choose() builds the dialog,
 * sets the initial date and the range, runs it modally, and gives the chosen date, or nothing when
 * the dialog is not accepted.
 */
#include "platform/date_dialog.h"

#include "platform/form_widgets.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace morlenta {

TsrDate::TsrDate(QWidget *parent, const QString &caption) : QDialog(parent)
{
    setObjectName(QStringLiteral("TsrDate"));
    // An empty caption falls back to the default title.
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Избор на дата") : caption);
    lblDate_ = new QLabel(QStringLiteral("Дата:"), this);
    lblDate_->setObjectName(QStringLiteral("lblDate"));
    eDate_ = new QDateEdit(QDate::currentDate(), this);
    eDate_->setObjectName(QStringLiteral("eDate"));
    eDate_->setCalendarPopup(true);
    eDate_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lblDate_->setBuddy(eDate_);
    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    // OK is the default button, so Enter in the date edit accepts the dialog.
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblDate_, 0, 0);
    layout->addWidget(eDate_, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons, 1, 0, 1, 2);
    // Called after the title and the layout are set, so the dialog is made no narrower than its
    // whole title.
    fitTitle(this);
    eDate_->setFocus();
}

void TsrDate::setLabel(const QString &text)
{
    lblDate_->setText(text);
}

void TsrDate::setDate(const QDate &date)
{
    eDate_->setDate(date);
}

QDate TsrDate::date() const
{
    return eDate_->date();
}

void TsrDate::setDateRange(const QDate &earliest, const QDate &latest)
{
    const QDate current = eDate_->date();
    // An invalid bound stands for an open end and widens to 1900-01-01 or 9999-12-31.
    eDate_->setMinimumDate(earliest.isValid() ? earliest : QDate(1900, 1, 1));
    eDate_->setMaximumDate(latest.isValid() ? latest : QDate(9999, 12, 31));
    eDate_->setDate(current); // clamped by the edit
}

std::optional<QDate> TsrDate::choose(QWidget *parent, const QString &caption, const QDate &initial,
                                     const QDate &earliest, const QDate &latest)
{
    TsrDate dialog(parent, caption);
    dialog.setDate(initial.isValid() ? initial : QDate::currentDate());
    // The range is set after the initial date, so an initial date outside it is clamped in: an
    // initial 2020-01-01 with an earliest of 2021-01-01 opens on 2021-01-01.
    dialog.setDateRange(earliest, latest);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.date();
}

} // namespace morlenta
