/*
 * Builds two period reports, a profit list and a financial summary, on the same pair of period
 * boxes. PeriodBoxes owns the two date edits, corrects the period by correctBookingPeriod whenever
 * either changes, and emits changed, which each window uses only to re-enable its compute button.
 * TsrSprPech runs its query when it is built and on each btnSprClick. TfrmFinSum waits for
 * btnCalcClick, which reads the summary lines and then always calls btnCalcLVClick to compute the
 * totals, and show_ rebuilds its grid from them. A database error is shown through the session
 * prompt and ends the step early.
 */
#include "finance/tsr_spr_pech.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/bookings.h"
#include "finance/own_currency.h"
#include "finance/rates.h"
#include "finance/report_total.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/grid_model.h"
#include "platform/grid_rows_model.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace morlenta::finance {

namespace {

// To the cent by the money rule: the report's total is the sum of the rows as shown.
QString money2(const QVariant &v)
{
    // A null value gives an empty cell rather than a zero amount.
    return v.isNull() ? QString() : Money::fromAmount(v.toDouble()).text();
}

// Each window creates its label hidden and shows it only when there is text to carry.
QLabel *noteLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->hide();
    return l;
}

} // namespace

PeriodBoxes::PeriodBoxes(QWidget *parent, const QDate &today) : QObject(parent), today_(today)
{
    date1 = clearableDateEdit(parent, "date1");
    date2 = clearableDateEdit(parent, "date2");
    // The first dates are set before the dateChanged connections exist, so building the boxes
    // emits no changed.
    correcting_ = true;
    date1->setDate(reportPeriodStart(today_));
    date2->setDate(today_);
    correcting_ = false;
    connect(date1, &QDateEdit::dateChanged, this, [this] { correct(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { correct(false); });
}

QDate PeriodBoxes::from() const
{
    return dateOf(date1);
}

QDate PeriodBoxes::to() const
{
    return dateOf(date2);
}

// The flag stops the dateChanged signals raised by the two setDateOf calls from rerunning the
// correction; changed is then emitted once per edit, even when the dates were left as they were.
void PeriodBoxes::correct(bool fromChanged)
{
    if (correcting_)
        return;
    QDate f = from(), t = to();
    // fromChanged tells the rule which box was edited, so the other box is the one adjusted.
    correctBookingPeriod(f, t, fromChanged, today_);
    correcting_ = true;
    setDateOf(date1, f);
    setDateOf(date2, t);
    correcting_ = false;
    Q_EMIT changed();
}

// The report is shown at once by the btnSprClick call at the end, which also sets the print and
// export buttons from the first result.
TsrSprPech::TsrSprPech(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TsrSprPech"));
    setWindowTitle(QStringLiteral("Справка печалби"));
    resize(720, 520);
    period = new PeriodBoxes(this, today_);
    btnSpr = namedButton(this, "btnSpr", QStringLiteral("Покажи"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("pechalbi"), windowTitle());
    // The column layout key gets the raw local settings, or null when the session has none.
    grid->setLayoutKey(QStringLiteral("SprPech"), session_.settings ? &session_.settings->raw() : nullptr);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От:"), this));
    top->addWidget(period->date1);
    top->addWidget(new QLabel(QStringLiteral("до:"), this));
    top->addWidget(period->date2);
    top->addWidget(btnSpr);
    top->addStretch();
    lblTotal = noteLabel(this, "lblTotal");
    lblNote = noteLabel(this, "lblNote");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn3);
    bottom->addWidget(BitBtn2);
    bottom->addStretch();
    bottom->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addWidget(lblTotal);
    layout->addWidget(lblNote);
    layout->addLayout(bottom);
    bindHelpKey(this, QStringLiteral("Печалби"));
    // A period edit only re-enables the show button; the grid keeps the previous period's rows
    // until it is clicked.
    connect(period, &PeriodBoxes::changed, this, [this] { btnSpr->setEnabled(true); });
    connect(btnSpr, &QPushButton::clicked, this, &TsrSprPech::btnSprClick);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        // Print and export do nothing on an empty grid, where their buttons are also disabled.
        if (!grid->isEmpty())
            grid->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    btnSprClick();
}

void TsrSprPech::btnSprClick()
{
    const ProfitList l = profitList(period->from(), period->to(), today_);
    // Rows of both currencies once the shop has a changeover day: their total
    // is in the period's currency, under the list and on its printout.
    std::optional<ReportTotal> total;
    try {
        // Read inside the try, so a database error here is reported like a query error.
        const DayCurrency days(*session_.db);
        grid->setQuery(*session_.db, l.sql, l.params);
        if (days.changedOver()) {
            // Summed from the rows read for the list: no second pass over the period.
            total.emplace(days.ofPeriod(period->to(), today_));
            const GridModel *m = grid->gridModel();
            // The columns are found by name, and rawValue reads the stored values, so the
            // formatters set below do not affect the total.
            const int amount = m->columnIndex(QStringLiteral("Pech")),
                      currency = m->columnIndex(QStringLiteral("idVal"));
            for (int row = 0, n = grid->rowCount(); row < n; ++row)
                total->add(m->rawValue(row, amount).toDouble(), m->rawValue(row, currency).toInt());
        }
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    // The print heading starts with the period as shown in the boxes; the total and a non-empty
    // note follow.
    QStringList printLines{QStringLiteral("от ") + period->date1->text() + QStringLiteral(" до ") +
                           period->date2->text()};
    // Without a changeover both labels are hidden; the note shows only when the total produced
    // one.
    lblTotal->setVisible(total.has_value());
    lblNote->setVisible(total && !total->note().isEmpty());
    if (total) {
        lblTotal->setText(QStringLiteral("Общо: ") + total->text());
        lblNote->setText(total->note());
        printLines << lblTotal->text();
        if (!total->note().isEmpty())
            printLines << total->note();
    }
    // Captions and formatters are applied on every run, after the query.
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnCaption(QStringLiteral("Data"), QStringLiteral("Дата"));
    grid->setColumnCaption(QStringLiteral("idNote"), QStringLiteral("Източник"));
    grid->setColumnCaption(QStringLiteral("idVal"), QStringLiteral("Валута"));
    grid->setColumnCaption(QStringLiteral("Pech"), QStringLiteral("Печалба"));
    grid->setColumnFormatter(QStringLiteral("idNote"),
                             [](const QVariant &v) { return profitSourceName(v.toInt()); });
    // A row with a null currency is labelled as currency 1.
    grid->setColumnFormatter(QStringLiteral("idVal"),
                             [](const QVariant &v) { return currencyLabel(v.isNull() ? 1 : v.toInt()); });
    grid->setColumnFormatter(QStringLiteral("Pech"), money2);
    grid->setPrintTitle(QStringLiteral("Справка печалби за периода"), printLines);
    const bool any = !grid->isEmpty();
    if (any) {
        grid->setCurrentSourceRow(0);
        grid->fullExpand();
        // The columns are fitted to the first rows shown only: later periods keep
        // the widths the clerk may have changed, and a long period is not measured again.
        if (!fitted_ && !grid->restoreLayout())
            grid->bestFit();
        fitted_ = true;
    }
    // Print and export follow whether rows came back; the show button waits for the next period
    // change.
    BitBtn3->setEnabled(any);
    BitBtn2->setEnabled(any);
    btnSpr->setEnabled(false);
}

// Nothing is computed here: conversion and printing stay disabled until the first calculation.
TfrmFinSum::TfrmFinSum(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TfrmFinSum"));
    setWindowTitle(QStringLiteral("Финансов резултат"));
    resize(760, 420);
    period = new PeriodBoxes(this, today_);
    btnCalc = namedButton(this, "btnCalc", QStringLiteral("Изчисли"));
    btnCalcLV = namedButton(this, "btnCalcLV", QStringLiteral("Превърни в лева"));
    btnPrn = namedButton(this, "btnPrn", QStringLiteral("Печат"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    rows_ = new GridRowsModel(this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("FinSum"), windowTitle());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От:"), this));
    top->addWidget(period->date1);
    top->addWidget(new QLabel(QStringLiteral("до:"), this));
    top->addWidget(period->date2);
    top->addWidget(btnCalc);
    top->addWidget(btnCalcLV);
    top->addStretch();
    lblNote = noteLabel(this, "lblNote");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnPrn);
    bottom->addStretch();
    bottom->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addWidget(lblNote);
    layout->addLayout(bottom);
    bindHelpKey(this, QStringLiteral("Печалби"));
    connect(period, &PeriodBoxes::changed, this, [this] { btnCalc->setEnabled(true); });
    connect(btnCalc, &QPushButton::clicked, this, &TfrmFinSum::btnCalcClick);
    connect(btnCalcLV, &QPushButton::clicked, this, &TfrmFinSum::btnCalcLVClick);
    connect(btnPrn, &QPushButton::clicked, this, [this] {
        // Printing needs summary lines from a calculation.
        if (!lines_.isEmpty())
            grid->printPreview();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    btnCalcLV->setEnabled(false);
    btnPrn->setEnabled(false);
}

void TfrmFinSum::btnCalcClick()
{
    try {
        const DayCurrency days(*session_.db);
        // The currency of the totals is that of the period's end date, and changedOver_ keeps
        // whether any changeover exists, for btnCalcLVClick.
        lines_ = financialSummary(*session_.db, period->from(), period->to(), days);
        currency_ = days.ofPeriod(period->to(), today_);
        changedOver_ = days.changedOver();
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
        return;
    }
    btnCalc->setEnabled(false);
    // The convert button names the totals' currency: the euro caption for CurEur, the leva caption
    // for any other.
    btnCalcLV->setText(currency_ == CurEur ? QStringLiteral("Превърни в евро")
                                           : QStringLiteral("Превърни в лева"));
    btnCalcLV->setEnabled(true);
    btnPrn->setEnabled(true);
    // The totals are computed straight away, so the grid appears with the first calculation.
    btnCalcLVClick();
}

void TfrmFinSum::btnCalcLVClick()
{
    // Today's rates, asked when the shop keeps foreign currencies and today has none;
    // without them the sums stay and only the leva column waits.
    const RatesAnswer r = ratesOfDay(session_, today_);
    // Without usable rates computeTotals gets a null pointer; a later click asks for rates again
    // and recomputes from the same lines.
    note_ = computeTotals(lines_, currency_, changedOver_, r.hasRates() ? &r.rates : nullptr);
    show_();
}

// Rebuilds the grid from lines_ on each call, with fixed columns for the source, each currency and
// the converted total.
void TfrmFinSum::show_()
{
    std::vector<QVariantList> data;
    // A zero amount becomes null, which money2 shows as an empty cell; 12.5 stays a value and is
    // formatted.
    auto value = [](double v) { return v != 0 ? QVariant(v) : QVariant(); };
    for (const SummaryLine &l : lines_)
        data.push_back(
            {l.source(), value(l.bgn), value(l.usd), value(l.eur), l.calc ? QVariant(*l.calc) : QVariant()});
    rows_->setRows({QStringLiteral("Source"), QStringLiteral("BGN"), QStringLiteral("USD"),
                    QStringLiteral("EUR"), QStringLiteral("Calc")},
                   std::move(data));
    grid->setModel(rows_);
    grid->setColumnCaption(QStringLiteral("Source"), QStringLiteral("Източник"));
    grid->setColumnCaption(QStringLiteral("BGN"), currencyLabel(CurLeva));
    grid->setColumnCaption(QStringLiteral("USD"), currencyLabel(CurUsd));
    grid->setColumnCaption(QStringLiteral("EUR"), currencyLabel(CurEur));
    grid->setColumnCaption(QStringLiteral("Calc"), QStringLiteral("Общо в ") + currencyLabel(currency_));
    for (const char *c : {"BGN", "USD", "EUR", "Calc"})
        grid->setColumnFormatter(QLatin1String(c), money2);
    // Only the converted column is summed, as it alone holds one currency.
    grid->setSummedColumns({QStringLiteral("Calc")});
    QStringList printLines{QStringLiteral("от ") + period->date1->text() + QStringLiteral(" до ") +
                           period->date2->text()};
    if (!note_.isEmpty())
        printLines << note_;
    grid->setPrintTitle(windowTitle(), printLines);
    lblNote->setText(note_);
    lblNote->setVisible(!note_.isEmpty());
    // Unlike the profit report, the columns are fitted on every show.
    grid->bestFit();
}

} // namespace morlenta::finance
