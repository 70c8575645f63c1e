/*
 * Runs the invoice lines window together with the dialog that adds a line or a discount
 * (TfrmFactLine, and its discount form TfrmOtst). TfmFactSt keeps its own Invoice and reads the
 * header from the TfmFactData it is given, which Button2 can open again to change the header. The
 * line dialogs take that Invoice by reference and add to it through addLine/addDiscount, either of
 * which may refuse. After each change, refresh redraws the rows, the totals and the cash/bank
 * split. btnOkClick checks the invoice, stores it once (later passes update it), prints through
 * the printer functor and marks it printed. saved_ holds the stored number, and printedBefore_
 * makes each later print a duplicate.
 */
#include "invoicing/tfm_fact_st.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "invoicing/tqr_fact.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "shell/own_firm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace morlenta::invoicing {

namespace {

// Formats an amount through Money, the same figures the totals use.
QString figures(double v)
{
    return Money::fromAmount(v).text();
}

// An empty or unparseable field counts as 0.
double typedAmount(const QLineEdit *e)
{
    return parsePrice(e->text().trimmed()).value_or(0);
}

} // namespace

// ---- the line and discount dialogs ----

TfrmFactLine::TfrmFactLine(Session &session, Invoice &invoice, bool discount, QWidget *parent)
    : QDialog(parent), session_(session), invoice_(invoice), discount_(discount)
{
    // The discount form gets its own object name and title; below, it also gets its own field set
    // and tab order.
    setObjectName(discount ? QStringLiteral("TfrmOtst") : QStringLiteral("TfrmFactLine"));
    setWindowTitle(discount ? QStringLiteral("Отстъпка") : QStringLiteral("Позиция във фактурата"));
    eStoka = namedLineEdit(this, "eStoka", 100);
    eMerka = namedLineEdit(this, "eMerka", 10);
    eAmnt = namedLineEdit(this, "eAmnt");
    takeDigits(eAmnt, 9);
    ePrice = namedLineEdit(this, "ePrice", 20);
    ePriceDDS = namedLineEdit(this, "ePriceDDS", 20);
    lbSuma = new QLabel(this);
    lbSuma->setObjectName(QStringLiteral("lbSuma"));
    lbSumaDDS = new QLabel(this);
    lbSumaDDS->setObjectName(QStringLiteral("lbSumaDDS"));
    btnOk = namedButton(this, "btnOk", QStringLiteral("Добави"));
    btnOk->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(discount ? QStringLiteral("Основание:") : QStringLiteral("Стока / услуга:"), eStoka);
    if (discount) {
        // A discount has no unit or quantity, and its amount is meant with VAT:
        // that field comes right after the reason.
        eMerka->hide();
        eAmnt->hide();
        form->addRow(QStringLiteral("Отстъпка с ДДС:"), ePriceDDS);
        form->addRow(QStringLiteral("Отстъпка без ДДС:"), ePrice);
        form->addRow(QStringLiteral("Стойност с ДДС:"), lbSumaDDS);
        form->addRow(QStringLiteral("Стойност без ДДС:"), lbSuma);
    } else {
        form->addRow(QStringLiteral("Мярка:"), eMerka);
        form->addRow(QStringLiteral("Количество:"), eAmnt);
        form->addRow(QStringLiteral("Ед. цена без ДДС:"), ePrice);
        form->addRow(QStringLiteral("Ед. цена с ДДС:"), ePriceDDS);
        form->addRow(QStringLiteral("Стойност без ДДС:"), lbSuma);
        form->addRow(QStringLiteral("Стойност с ДДС:"), lbSumaDDS);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    if (discount) {
        setTabOrder(eStoka, ePriceDDS);
        setTabOrder(ePriceDDS, ePrice);
        setTabOrder(ePrice, btnOk);
    } else {
        setTabOrder(eStoka, eMerka);
        setTabOrder(eMerka, eAmnt);
        setTabOrder(eAmnt, ePrice);
        setTabOrder(ePrice, ePriceDDS);
        setTabOrder(ePriceDDS, btnOk);
    }
    setTabOrder(btnOk, btnCancel);

    eAmnt->setText(QStringLiteral("1"));
    ePrice->setText(QStringLiteral("0"));
    ePriceDDS->setText(QStringLiteral("0"));
    // The price without VAT can be typed only when the invoice charges VAT; otherwise only the
    // price with VAT is entered.
    ePrice->setReadOnly(!invoice.vat());
    // The reason is proposed with a trailing space, so the clerk continues it; showEvent keeps the
    // cursor after it.
    if (discount)
        eStoka->setText(QStringLiteral("Отстъпка "));
    // The price the clerk typed last decides; one typed without VAT is kept as
    // typed. Leaving a field works out the other one only when the clerk edited
    // it: passing through the field that shows a worked-out price must not turn
    // the typed price into one worked back from its rounded figure.
    connect(ePrice, &QLineEdit::textEdited, this, [this] { typed_ = Typed::WithoutVat; });
    connect(ePriceDDS, &QLineEdit::textEdited, this, [this] { typed_ = Typed::WithVat; });
    connect(btnOk, &QPushButton::clicked, this, &TfrmFactLine::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Worked out only when this field was the one typed last, as the comment above explains.
    connect(ePrice, &QLineEdit::editingFinished, this, [this] {
        if (typed_ == Typed::WithoutVat)
            priceLeft(false);
    });
    connect(ePriceDDS, &QLineEdit::editingFinished, this, [this] {
        if (typed_ == Typed::WithVat)
            priceLeft(true);
    });
    // A quantity change refreshes the totals at once; a price refreshes them only through
    // priceLeft, when its field is left.
    connect(eAmnt, &QLineEdit::textChanged, this, &TfrmFactLine::refreshTotals);
    refreshTotals();
    eStoka->setFocus();
    eStoka->setCursorPosition(eStoka->text().size());
    resize(440, sizeHint().height());
}

// Deferred with singleShot(0) so it runs after the dialog's own selection of the first field,
// undoing it.
void TfrmFactLine::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog selects its first field as it comes up; the proposed reason
    // is to be continued, not typed over.
    if (discount_)
        QTimer::singleShot(0, this, [this] {
            eStoka->deselect();
            eStoka->setCursorPosition(static_cast<int>(eStoka->text().size()));
        });
}

// An unparseable price leaves the other field as it was. The other field is derived by dividing or
// multiplying by kVatFactor through UnitPrice.
void TfrmFactLine::priceLeft(bool withVat)
{
    const auto v = parsePrice((withVat ? ePriceDDS : ePrice)->text().trimmed());
    if (!v)
        return;
    // The same figures the invoice takes: the price without VAT to four
    // decimals, the one with VAT shown to the stotinka.
    const UnitPrice price = UnitPrice::fromAmount(*v);
    if (withVat)
        ePrice->setText(price.dividedBy(kVatFactor).text());
    else
        ePriceDDS->setText(price.times(kVatFactor).text());
    refreshTotals();
}

void TfrmFactLine::refreshTotals()
{
    const double q = discount_ ? 1 : eAmnt->text().toDouble();
    // The line's value as the invoice will carry it: quantity × unit price, rounded once.
    const Money value = lineMoney(typedAmount(ePrice), q);
    lbSuma->setText(value.text());
    // With VAT, the value with VAT is (100 + kVatPercent) percent of the value without it. Without
    // VAT, it comes from the price-with-VAT field times the quantity.
    lbSumaDDS->setText(invoice_.vat() ? value.percent(100 + kVatPercent).text()
                                      : lineMoney(typedAmount(ePriceDDS), q).text());
}

void TfrmFactLine::accept()
{
    // The price without VAT decides only if it was typed last and the invoice charges VAT.
    // priceLeft then rewrites the other field from the deciding one, so both agree before the
    // entry is built.
    const bool withoutVat = typed_ == Typed::WithoutVat && invoice_.vat();
    priceLeft(!withoutVat);
    const LineEntry entry{eStoka->text(), eMerka->text(), discount_ ? QStringLiteral("1") : eAmnt->text(),
                          ePriceDDS->text(), withoutVat ? ePrice->text() : QString()};
    // The entry carries the price with VAT, and the price without VAT only when that one decides.
    // A non-empty result is a refusal, and nothing is added.
    const auto refusal = discount_ ? invoice_.addDiscount(entry) : invoice_.addLine(entry);
    if (refusal) {
        session_.prompt->show(refusal->caption, refusal->text, PromptIcon::Error);
        const QString &t = refusal->text;
        // Focus follows a keyword in the refusal text: unit, quantity, or description/reason. Any
        // other refusal goes to the price with VAT.
        QLineEdit *field =
            t.contains(QStringLiteral("мярка"))                                                   ? eMerka
            : t.contains(QStringLiteral("количество"))                                            ? eAmnt
            : (t.contains(QStringLiteral("описание")) || t.contains(QStringLiteral("основание"))) ? eStoka
                                                                                                  : ePriceDDS;
        field->setFocus();
        field->selectAll();
        return;
    }
    QDialog::accept();
}

// The same dialog in discount form.
TfrmOtst::TfrmOtst(Session &session, Invoice &invoice, QWidget *parent)
    : TfrmFactLine(session, invoice, true, parent)
{
}

// ---- the invoice window ----

TfmFactSt::TfmFactSt(Session &session, TfmFactData &data, Invoice invoice, QWidget *parent,
                     QList<qint64> noFactIds)
    : QDialog(parent), session_(session), data_(data), invoice_(std::move(invoice)),
      noFactIds_(std::move(noFactIds)), reprint_(data.mode() == FactMode::Reprint)
{
    setObjectName(QStringLiteral("TfmFactSt"));
    setWindowTitle(QStringLiteral("Фактура"));
    // Read while the amounts are still there: saving removes them.
    unp_ = noFactSaleNumbers(*session_.db, noFactIds_);
    // Five read-only columns with one row selected at a time. Row i mirrors invoice line i, which
    // btnDelClick relies on.
    grid = new QTableWidget(0, 5, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Стока / услуга"), QStringLiteral("Кол."),
                                     QStringLiteral("Мярка"), QStringLiteral("Ед. цена"),
                                     QStringLiteral("Стойност")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 5; ++c)
        grid->setColumnWidth(c, c == 2 ? 70 : 100);
    btnAdd = namedButton(this, "btnAdd", QStringLiteral("Добави позиция"));
    btnOtst = namedButton(this, "btnOtst", QStringLiteral("Отстъпка"));
    btnDel = namedButton(this, "btnDel", QStringLiteral("Изтрий позиция"));
    Button2 = namedButton(this, "Button2", QStringLiteral("Данни за фактурата..."));
    btnSlovom = namedButton(this, "btnSlovom", QStringLiteral("Словом"));
    // A reprint only prints; other invoices are stored as they print.
    btnOk = namedButton(this, "btnOk", reprint_ ? QStringLiteral("Печат") : QStringLiteral("Печат и запис"));
    btnPrev = namedButton(this, "btnPrev", QStringLiteral("Преглед"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    SumNoDDS = label("SumNoDDS");
    stDDS = label("stDDS");
    SumDDS = label("SumDDS");
    lbBroy = new QLabel(this);
    lbBroy->setObjectName(QStringLiteral("lbBroy"));
    lbBank = new QLabel(this);
    lbBank->setObjectName(QStringLiteral("lbBank"));
    // The typed cash and bank parts; refreshPayment enables them only when both ways of payment
    // are chosen.
    sumBroy = namedLineEdit(this, "sumBroy", 20);
    sumBank = namedLineEdit(this, "sumBank", 20);
    for (QLineEdit *e : {sumBroy, sumBank})
        e->setAlignment(Qt::AlignRight);

    auto *lineButtons = new QVBoxLayout;
    for (QPushButton *b : {btnAdd, btnOtst, btnDel, Button2})
        lineButtons->addWidget(b);
    lineButtons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(grid, 1);
    top->addLayout(lineButtons);
    auto *totals = new QFormLayout;
    totals->addRow(QStringLiteral("Данъчна основа:"), SumNoDDS);
    totals->addRow(QStringLiteral("ДДС 20 %:"), stDDS);
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    totals->addRow(lbTotal, SumDDS);
    auto *pay = new QGroupBox(QStringLiteral("Плащане"), this);
    auto *pg = new QGridLayout(pay);
    pg->addWidget(new QLabel(QStringLiteral("В брой:"), pay), 0, 0);
    pg->addWidget(sumBroy, 0, 1);
    pg->addWidget(lbBroy, 0, 2);
    pg->addWidget(new QLabel(QStringLiteral("По сметка:"), pay), 1, 0);
    pg->addWidget(sumBank, 1, 1);
    pg->addWidget(lbBank, 1, 2);
    pg->setColumnStretch(2, 1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(pay, 1);
    middle->addLayout(totals);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSlovom);
    buttons->addStretch();
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(btnAdd, &QPushButton::clicked, this, &TfmFactSt::btnAddClick);
    {
        bindHelpKey(this, QStringLiteral("Фактура"));
    }
    connect(btnOtst, &QPushButton::clicked, this, &TfmFactSt::btnOtstClick);
    connect(btnDel, &QPushButton::clicked, this, &TfmFactSt::btnDelClick);
    connect(Button2, &QPushButton::clicked, this, &TfmFactSt::Button2Click);
    // Recomputes the payment labels, whose text comes from Invoice::paymentText, from the current
    // split.
    connect(btnSlovom, &QPushButton::clicked, this, &TfmFactSt::refreshPayment);
    connect(btnOk, &QPushButton::clicked, this, &TfmFactSt::btnOkClick);
    connect(btnPrev, &QPushButton::clicked, this, &TfmFactSt::btnPrevClick);
    connect(btnExit, &QPushButton::clicked, this, &TfmFactSt::reject);
    connect(sumBroy, &QLineEdit::editingFinished, this, [this] {
        // The typed part goes to the invoice; refreshPayment then shows back both parts as the
        // invoice holds them.
        invoice_.setCashPart(typedAmount(sumBroy));
        refreshPayment();
    });
    connect(sumBank, &QLineEdit::editingFinished, this, [this] {
        invoice_.setBankPart(typedAmount(sumBank));
        refreshPayment();
    });

    // Opens the print dialog: a cancel returns false with no message, and a failed print warns and
    // returns false. runPrint treats false as "not printed".
    printer = [this](const TqrFact &fact) {
        QPrinter p(QPrinter::HighResolution);
        QPrintDialog dialog(&p, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (!fact.print(&p)) {
            session_.prompt->show(QStringLiteral("Грешка при печат"),
                                  QStringLiteral("Проверете дали имате инсталиран принтер!"),
                                  PromptIcon::Error);
            return false;
        }
        return true;
    };
    previewer = [this](const TqrFact &fact) { fact.preview(this, session_.prompt); };

    // A reprint cannot change its lines. Otherwise the payment ways chosen in the header are
    // passed to the invoice before the first refresh.
    if (reprint_) {
        for (QPushButton *b : {btnAdd, btnOtst, btnDel})
            b->hide();
    } else {
        const InvoiceHeader h = data_.header();
        invoice_.setPayment(h.cash, h.bank);
    }
    refresh();
}

TfmFactSt::~TfmFactSt() = default;

// Rebuilds every row from the invoice lines. The sum without VAT and the VAT stay blank when the
// invoice charges no VAT. A second discount is blocked once one exists.
void TfmFactSt::refresh()
{
    const auto &lines = invoice_.lines();
    grid->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const InvoiceLine &l = lines[i];
        const QString cells[] = {l.stoka, QString::number(l.amnt), l.merka, unitPriceText(l.price),
                                 figures(l.suma())};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Quantity, unit price and value (columns 1, 3 and 4) are right-aligned.
            if (c == 1 || c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(i, c, item);
        }
    }
    const bool vat = invoice_.vat();
    SumNoDDS->setText(vat ? figures(invoice_.sumNoDDS()) : QString());
    stDDS->setText(vat ? figures(invoice_.stDDS()) : QString());
    SumDDS->setText(figures(invoice_.sumDDS()));
    btnOtst->setEnabled(!invoice_.hasDiscount());
    refreshPayment();
}

void TfmFactSt::refreshPayment()
{
    const InvoiceHeader h = data_.header();
    // A reprint prints the split as it was issued.
    const bool both = h.cash && h.bank && !reprint_;
    sumBroy->setEnabled(both);
    sumBank->setEnabled(both);
    sumBroy->setText(figures(invoice_.cashPart()));
    sumBank->setText(figures(invoice_.bankPart()));
    lbBroy->setText(h.cash ? Invoice::paymentText(invoice_.cashPart(), h.currency) : QString());
    lbBank->setText(h.bank ? Invoice::paymentText(invoice_.bankPart(), h.currency) : QString());
    lbTotal->setText(QStringLiteral("Общо (") + currencyLabel(h.currency) + QStringLiteral("):"));
}

void TfmFactSt::btnAddClick()
{
    // A non-empty result is the reason no line may be added; it is shown and the dialog is not
    // opened.
    if (const auto r = invoice_.canAddLine()) {
        session_.prompt->show(r->caption, r->text, PromptIcon::Warning);
        return;
    }
    TfrmFactLine d(session_, invoice_, false, this);
    if (d.exec() == QDialog::Accepted)
        refresh();
}

void TfmFactSt::btnOtstClick()
{
    // Same guard for a discount, through canAddDiscount.
    if (const auto r = invoice_.canAddDiscount()) {
        session_.prompt->show(r->caption, r->text, PromptIcon::Warning);
        return;
    }
    TfrmOtst d(session_, invoice_, this);
    if (d.exec() == QDialog::Accepted)
        refresh();
}

void TfmFactSt::btnDelClick()
{
    // A row outside the invoice's lines, or no current row, does nothing. The confirmation
    // proposes No.
    const int row = grid->currentRow();
    if (row < 0 || row >= invoice_.lines().size())
        return;
    if (!session_.prompt->yesNoProposingNo(
            QStringLiteral("Ще бъде изтрита позиция във фактурата!\nНаистина ли желаете изтриване?")))
        return;
    invoice_.removeLine(row);
    refresh();
}

void TfmFactSt::Button2Click()
{
    // The header dialog is opened again. A cancel leaves the invoice untouched. The VAT status is
    // passed on only when it changed, while the payment ways are always passed again.
    const bool wasVat = data_.header().vat;
    if (data_.exec() != QDialog::Accepted)
        return;
    const InvoiceHeader h = data_.header();
    if (h.vat != wasVat)
        invoice_.setVat(h.vat);
    invoice_.setPayment(h.cash, h.bank);
    refresh();
}

// A number returned by saving wins over the header's field. duplicate is set after the first
// successful print.
InvoicePrint TfmFactSt::printData(bool preview) const
{
    InvoicePrint p;
    p.header = data_.header();
    if (!saved_.isEmpty())
        p.header.number = saved_;
    p.header.unp = unp_;
    p.lines = invoice_.lines();
    p.sumNoDDS = invoice_.sumNoDDS();
    p.stDDS = invoice_.stDDS();
    p.sumDDS = invoice_.sumDDS();
    p.cashPart = invoice_.cashPart();
    p.bankPart = invoice_.bankPart();
    p.seller = shell::loadOwnFirm(*session_.db);
    p.preview = preview;
    p.duplicate = printedBefore_;
    return p;
}

bool TfmFactSt::runPrint()
{
    const TqrFact fact(printData(false), session_.printFooter);
    // False when no printer functor is set or the print fails.
    return printer && printer(fact);
}

void TfmFactSt::btnPrevClick()
{
    // The window is disabled while the preview runs and enabled after it.
    if (invoice_.lines().isEmpty())
        return;
    setEnabled(false);
    const TqrFact fact(printData(true), session_.printFooter);
    if (previewer)
        previewer(fact);
    setEnabled(true);
}

// After the print check, an invoice not yet stored runs checkSave, is stored together with the
// awaiting amounts, and its number is written back into the data dialog. A reprint, or a second
// pass after a failed print, updates the stored invoice instead.
void TfmFactSt::btnOkClick()
{
    if (invoice_.lines().isEmpty())
        return;
    const InvoiceHeader h = data_.header();
    if (const auto r = invoice_.checkPrint(h.cash, h.bank)) {
        session_.prompt->show(r->caption, r->text, PromptIcon::Warning);
        return;
    }
    if (!reprint_ && saved_.isEmpty()) {
        if (const auto r = invoice_.checkSave()) {
            session_.prompt->show(r->caption, r->text, PromptIcon::Error);
            return;
        }
        try {
            saved_ = saveInvoice(session_, h, invoice_, noFactIds_);
        } catch (const data::DbError &e) {
            session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
            return;
        }
        data_.eFNo->setText(saved_);
    } else {
        InvoiceHeader stored = h;
        if (!saved_.isEmpty())
            stored.number = saved_;
        try {
            updateInvoice(session_, stored, invoice_);
        } catch (const data::DbError &e) {
            session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
            return;
        }
    }
    // A failure to mark the invoice printed is shown, but the window still closes, because the
    // invoice did print.
    if (runPrint()) {
        try {
            markPrinted(session_, saved_.isEmpty() ? h.number : saved_);
        } catch (const data::DbError &e) {
            session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        }
        printedBefore_ = true;
        QDialog::accept();
        return;
    }
    // A stored invoice that did not print stays open as print-only, with the line and header
    // buttons hidden.
    if (!reprint_) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Фактурата е записана, но не е отпечатана!\n"
                                             "Трябва задължително да отпечaтате фактурата"),
                              PromptIcon::Warning);
        btnOk->setText(QStringLiteral("Печат"));
        for (QPushButton *b : {btnAdd, btnOtst, btnDel, Button2})
            b->hide();
    }
}

void TfmFactSt::reject()
{
    // Asks only when there are lines and this is not a reprint; the question depends on whether
    // the invoice was already stored. Any answer but Yes keeps the window open.
    if (!invoice_.lines().isEmpty() && !reprint_) {
        const QString question =
            saved_.isEmpty()
                ? QStringLiteral("Желаете ли да излезете без да отпечатате и без запис на фактурата?")
                : QStringLiteral("Желаете ли да излезете без да отпечатате фактурата?");
        if (session_.prompt->askProposing(QStringLiteral("Изход"), question, PromptIcon::Question,
                                          PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
            return;
    }
    QDialog::reject();
}

} // namespace morlenta::invoicing
