/*
 * A modal dialog that asks for the exchange rates of a day that has none yet. It proposes them
 * from `proposedRates`, checks them on save and stores them with `saveRates`. When the own
 * currency for the day is the euro, only the dollar field is asked. The `done_` flag is set only
 * by saving or by the cancel button. Until then, `closeEvent` and the overridden `reject` refuse
 * to close the window. `enter` is the static way in and returns true only after a save.
 */
#include "finance/tsr_currency.h"

#include "common/money.h"
#include "common/prompt.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "finance/rates.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morlenta::finance {

namespace {

QString rateText(double rate)
{
    // Uses 'g' with 10 significant digits, so a rate such as 1.95583 shows as is, without padded
    // zeros.
    return QString::number(rate, 'g', 10);
}

} // namespace

TsrCurrency::TsrCurrency(data::Database &db, Prompt &prompt, const QDate &day, QWidget *parent)
    : QDialog(parent), db_(db), prompt_(prompt), day_(day)
{
    setObjectName(QStringLiteral("TsrCurrency"));
    setWindowTitle(QStringLiteral("Валутен курс"));
    stDate = new QLabel(dateText(day), this);
    stDate->setObjectName(QStringLiteral("stDate"));
    QFont bold = stDate->font();
    bold.setBold(true);
    stDate->setFont(bold);
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    BitBtn1 = new QPushButton(QStringLiteral("Запис"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отказ"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    // From the changeover on the euro is the own currency: only the dollar is asked, in euro.
    const Currency own = ownCurrency(db_, day_);
    // When this is false, `DBEdit2` is hidden and `save` never reads it.
    eurAsked_ = own != CurEur;
    // Each row caption reads "1 <currency> = (<own currency>)", both labels coming from
    // `currencyLabel`.
    const auto caption = [own](int currency) {
        return QStringLiteral("1 %1 = (%2)").arg(currencyLabel(currency), currencyLabel(own));
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Курс за дата:"), stDate);
    form->addRow(caption(CurUsd), DBEdit1);
    if (eurAsked_)
        form->addRow(caption(CurEur), DBEdit2);
    else
        DBEdit2->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Няма въведен валутен курс за тази дата."), this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addLayout(buttons);

    const DayRates proposed = proposedRates(db_, day_);
    DBEdit1->setText(rateText(proposed.usd));
    // Both edits get a proposal, even the hidden euro edit.
    DBEdit2->setText(rateText(proposed.eur));
    DBEdit1->setFocus();
    // The proposed dollar rate is selected, so typing replaces it.
    DBEdit1->selectAll();

    connect(BitBtn1, &QPushButton::clicked, this, &TsrCurrency::save);
    // Sets `done_` first, because the overridden `reject` refuses while `done_` is false.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        done_ = true;
        QDialog::reject();
    });
}

bool TsrCurrency::enter(data::Database &db, Prompt &prompt, const QDate &day, QWidget *parent)
{
    // A stack object: `exec` blocks, and `Accepted` comes only from `accept` in `save`.
    TsrCurrency w(db, prompt, day, parent);
    return w.exec() == QDialog::Accepted;
}

void TsrCurrency::save()
{
    // Text that does not parse becomes 0 and is then judged by `invalidRateField`.
    const double usd = parseAmount(DBEdit1->text()).value_or(0);
    // Without the euro row, 1.0 is passed so the hidden edit's text is not read.
    const double eur = eurAsked_ ? parseAmount(DBEdit2->text()).value_or(0) : 1.0;
    // A nonzero result names the bad field: 1 focuses the dollar edit, any other value the euro
    // edit, with its text selected.
    if (const int field = invalidRateField(usd, eur)) {
        prompt_.show(Prompt::warningCaption(), invalidRatesText(), PromptIcon::Error);
        QLineEdit *e = field == 1 ? DBEdit1 : DBEdit2;
        e->setFocus();
        e->selectAll();
        return;
    }
    try {
        saveRates(db_, {day_, usd, eur});
    } catch (const data::DbError &e) {
        prompt_.error(e.message());
        return;
    }
    done_ = true;
    accept();
}

void TsrCurrency::closeEvent(QCloseEvent *event)
{
    // The window's close button does nothing until the day is saved or cancelled.
    if (!done_)
        event->ignore();
}

void TsrCurrency::reject()
{
    // Escape does not leave an unsaved day; the cancel button does.
    if (done_)
        QDialog::reject();
}

} // namespace morlenta::finance
