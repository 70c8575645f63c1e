/*
 * Shows the invoices of a date range as a tree. Each invoice is a top-level row; when it has
 * lines, a bold caption row and one row per line sit beneath it. Every row stores its invoice's
 * index into invoices_ under Qt::UserRole in column 0, and focused() uses that index to find the
 * invoice behind the current row. Changing either date only enables btnRefresh, and
 * btnRefreshClick rebuilds the tree and the totals and disables it again. Cancelling and
 * reprinting call btnRefreshClick and then locate() to return to the same invoice number.
 */
#include "invoicing/tfm_spr_fact.h"

#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "invoicing/invoice_windows.h"
#include "platform/form_widgets.h"
#include "platform/grid_print.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace morlenta::invoicing {

namespace {

// The figures are stored as printed, in whole stotinki.
QString figures(double v)
{
    // All sums in the tree, the totals label and the printed total row are formatted through
    // Money, so screen and print show the same text.
    return Money::fromAmount(v).text();
}

// The lines of an invoice have columns of their own, captioned in a row above them.
const QStringList kLineCaptions{QStringLiteral("Стока / услуга"), QStringLiteral("Кол."),
                                QStringLiteral("Мярка"), QStringLiteral("Ед. цена"),
                                QStringLiteral("Стойност")};
// Line cells start one column to the right, so column 0 stays empty on child rows and the invoice
// number column reads only the invoice numbers.
constexpr int kFirstLineColumn = 1;

// Code elsewhere uses these positions by index: 7 to 9 are the sums and are right-aligned, 10 is
// the currency, and 1 is the column that gets indented on printed child rows.
const QStringList kCaptions{
    QStringLiteral("Номер"), QStringLiteral("Клиент"),    QStringLiteral("Адрес"),
    QStringLiteral("МОЛ"),   QStringLiteral("Данъчен №"), QStringLiteral("Булстат"),
    QStringLiteral("Дата"),  QStringLiteral("Сума"),      QStringLiteral("Без ДДС"),
    QStringLiteral("ДДС"),   QStringLiteral("Валута"),    QStringLiteral("Анулирана")};

} // namespace

TfmSprFact::TfmSprFact(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TfmSprFact"));
    setWindowTitle(QStringLiteral("Справка за издадени фактури"));
    frDate = clearableDateEdit(this, "frDate");
    toDate = clearableDateEdit(this, "toDate");
    btnRefresh = namedButton(this, "btnRefresh", QStringLiteral("Зареди"));
    Button1 = namedButton(this, "Button1", QStringLiteral("Печат на фактура"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Анулиране"));
    btnPrn = namedButton(this, "btnPrn", QStringLiteral("Печат на справката"));
    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Изход"));
    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    mView = new QTreeWidget(this);
    mView->setObjectName(QStringLiteral("mView"));
    mView->setColumnCount(kCaptions.size());
    mView->setHeaderLabels(kCaptions);
    mView->setRootIsDecorated(true);
    mView->setAlternatingRowColors(true);
    // With ActionsContextMenu, the actions added to mView below make up its right-click menu.
    mView->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto act = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        mView->addAction(a);
        return a;
    };
    N1 = act("N1", QStringLiteral("Разгъване на всички"));
    N2 = act("N2", QStringLiteral("Свиване на всички"));
    N4 = act("N4", QStringLiteral("Разгъване на фактурата"));
    N5 = act("N5", QStringLiteral("Свиване на фактурата"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("От дата:"), this));
    top->addWidget(frDate);
    top->addWidget(new QLabel(QStringLiteral("до дата:"), this));
    top->addWidget(toDate);
    top->addWidget(btnRefresh);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(btnPrn);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mView, 1);
    layout->addWidget(lbTotal);
    layout->addWidget(lbNote);
    layout->addLayout(buttons);
    resize(1100, 600);

    // The dates are set before their handlers are attached.
    setDateOf(frDate, QDate(today.year(), today.month(), 1));
    setDateOf(toDate, today);
    connect(frDate, &QDateEdit::dateChanged, this, &TfmSprFact::frDateChange);
    connect(toDate, &QDateEdit::dateChanged, this, &TfmSprFact::toDateChange);
    connect(btnRefresh, &QPushButton::clicked, this, &TfmSprFact::btnRefreshClick);
    {
        bindHelpKey(this, QStringLiteral("СправкаФактури"));
    }
    connect(BitBtn3, &QPushButton::clicked, this, &TfmSprFact::BitBtn3Click);
    connect(Button1, &QPushButton::clicked, this, &TfmSprFact::Button1Click);
    connect(btnPrn, &QPushButton::clicked, this, &TfmSprFact::btnPrnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(mView, &QTreeWidget::currentItemChanged, this, &TfmSprFact::updateButtons);
    connect(N1, &QAction::triggered, mView, &QTreeWidget::expandAll);
    connect(N2, &QAction::triggered, mView, &QTreeWidget::collapseAll);
    // N4 and N5 act on the invoice row even when a caption or line row is current, by moving up to
    // its parent.
    connect(N4, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *i = mView->currentItem())
            (i->parent() ? i->parent() : i)->setExpanded(true);
    });
    connect(N5, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem *i = mView->currentItem())
            (i->parent() ? i->parent() : i)->setExpanded(false);
    });
    // The default reprint hands the stored invoice to the invoice windows. Tests can replace it.
    reprint = [this](const StoredInvoice &s) { reprintStored(session_, this, s); };
    // Fills the list at once with the first day of today's month through today, for example 1 to
    // 17 when today is the 17th.
    btnRefreshClick();
}

void TfmSprFact::frDateChange()
{
    const QDate fixed = clampFrom(dateOf(frDate), dateOf(toDate));
    if (fixed != dateOf(frDate)) {
        // Without the blocker, writing the corrected date back would emit dateChanged and run this
        // handler again.
        QSignalBlocker block(frDate);
        setDateOf(frDate, fixed);
    }
    // The shown list no longer matches the dates until it is reloaded.
    btnRefresh->setEnabled(true);
}

void TfmSprFact::toDateChange()
{
    const QDate fixed = clampTo(dateOf(toDate), dateOf(frDate), today_);
    if (fixed != dateOf(toDate)) {
        QSignalBlocker block(toDate);
        setDateOf(toDate, fixed);
    }
    btnRefresh->setEnabled(true);
}

void TfmSprFact::btnRefreshClick()
{
    invoices_ = loadInvoices(*session_.db, dateOf(frDate), dateOf(toDate));
    mView->clear();
    for (int i = 0; i < invoices_.size(); ++i) {
        const StoredInvoice &s = invoices_[i];
        auto *item = new QTreeWidgetItem(QStringList{s.factNo, s.clientName, s.clientAdres, s.clientMol,
                                                     s.clientNdr, s.clientBul, dateText(s.data),
                                                     figures(s.endSum), figures(s.sumNoDDS()),
                                                     figures(s.dds()), currencyLabel(s.currency), s.deleted});
        // The header row, its caption row and its line rows all carry the same index, so a click
        // on any of them finds the invoice.
        item->setData(0, Qt::UserRole, i);
        for (int c = 7; c <= 9; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // Cancelled invoices stay in the list, greyed in every column.
        if (s.cancelled())
            for (int c = 0; c < kCaptions.size(); ++c)
                item->setForeground(c, Qt::gray);
        if (!s.lines.isEmpty()) {
            auto *captions = new QTreeWidgetItem(item);
            captions->setData(0, Qt::UserRole, i);
            // Only enabled, not selectable, so the caption row cannot be picked like a line.
            captions->setFlags(Qt::ItemIsEnabled);
            QFont bold = captions->font(0);
            bold.setBold(true);
            for (int c = 0; c < kLineCaptions.size(); ++c) {
                captions->setText(kFirstLineColumn + c, kLineCaptions[c]);
                captions->setFont(kFirstLineColumn + c, bold);
            }
        }
        for (const StoredLine &l : s.lines) {
            auto *line = new QTreeWidgetItem(item);
            // The order follows kLineCaptions; the goods name (0) and the unit of measure (2) stay
            // left-aligned and the numbers go right.
            const QString cells[] = {l.stooka, QString::number(l.amnt), l.merka, unitPriceText(l.euPrice),
                                     figures(l.suma())};
            for (int c = 0; c < kLineCaptions.size(); ++c) {
                line->setText(kFirstLineColumn + c, cells[c]);
                if (c != 0 && c != 2)
                    line->setTextAlignment(kFirstLineColumn + c, Qt::AlignRight | Qt::AlignVCenter);
            }
            line->setData(0, Qt::UserRole, i);
        }
        mView->addTopLevelItem(item);
    }
    totals_ = registerTotals(*session_.db, invoices_, dateOf(frDate), dateOf(toDate), today_);
    // %4 appears three times, so the one currency label follows each of the three sums.
    lbTotal->setText(QStringLiteral("Общо: %1 %4, без ДДС %2 %4, ДДС %3 %4")
                         .arg(figures(totals_.endSum), figures(totals_.base), figures(totals_.vat),
                              currencyLabel(totals_.currency)));
    lbNote->setText(totals_.note);
    // The note line takes up no space when registerTotals gives no note.
    lbNote->setVisible(!totals_.note.isEmpty());
    const bool any = !invoices_.isEmpty();
    N1->setEnabled(any);
    N2->setEnabled(any);
    if (any) {
        mView->expandAll();
        // A long address should not push the sums out of sight.
        for (int c = 0; c < kCaptions.size(); ++c) {
            mView->resizeColumnToContents(c);
            // A column is sized to its contents but never wider than 260 pixels.
            mView->setColumnWidth(c, std::min(mView->columnWidth(c), 260));
        }
        mView->setCurrentItem(mView->topLevelItem(0));
    }
    // Stays disabled until a date changes again.
    btnRefresh->setEnabled(false);
    updateButtons();
}

const StoredInvoice *TfmSprFact::focused() const
{
    const QTreeWidgetItem *i = mView->currentItem();
    if (!i)
        return nullptr;
    const int at = i->data(0, Qt::UserRole).toInt();
    // A stale or out-of-range index yields null instead of reading past the list.
    return at >= 0 && at < invoices_.size() ? &invoices_[at] : nullptr;
}

void TfmSprFact::updateButtons()
{
    const StoredInvoice *s = focused();
    // Cancelling depends on canCancel against today's date; reprinting is refused only for
    // cancelled invoices.
    BitBtn3->setEnabled(s && canCancel(*s, today_));
    Button1->setEnabled(s && !s->cancelled());
}

void TfmSprFact::locate(const QString &factNo)
{
    // The loop does not stop at the first match, so with duplicate numbers the last one is
    // selected; with no match the current row stays as it was.
    for (int i = 0; i < mView->topLevelItemCount(); ++i)
        if (mView->topLevelItem(i)->text(0) == factNo)
            mView->setCurrentItem(mView->topLevelItem(i));
    mView->setFocus();
}

void TfmSprFact::BitBtn3Click()
{
    const StoredInvoice *s = focused();
    if (!s)
        return;
    // The default answer is No, so a dismissed prompt cancels nothing.
    if (session_.prompt->askProposing(
            QStringLiteral("Анулиране"), QStringLiteral("Моля потвърдете анулирането на фактурата!"),
            PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return;
    // Copied now because btnRefreshClick replaces invoices_, which leaves s dangling.
    const QString no = s->factNo;
    try {
        cancelInvoice(session_, s->id, today_);
    } catch (const data::DbError &e) {
        // On a database error the message is shown and the list is not reloaded.
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    btnRefreshClick();
    locate(no);
}

void TfmSprFact::Button1Click()
{
    const StoredInvoice *s = focused();
    if (!s)
        return;
    if (s->cancelled()) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Не може да отпечатате анулирана фактура!"),
                              PromptIcon::Warning);
        return;
    }
    const QString no = s->factNo;
    // The invoice is read again from the database instead of using the list's copy. If it is no
    // longer found, or reprint is unset, nothing is printed.
    if (const auto fresh = loadInvoice(*session_.db, s->id); fresh && reprint)
        reprint(*fresh);
    // Reloads after printing so the list reflects whatever the reprint stored.
    btnRefreshClick();
    locate(no);
}

void TfmSprFact::btnPrnClick()
{
    GridTable table;
    for (int c = 0; c < kCaptions.size(); ++c)
        table.columns.append({kCaptions[c], c == 1 || c == 2 ? 180 : 90, c >= 7 && c <= 9});
    for (int i = 0; i < mView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = mView->topLevelItem(i);
        GridTableLine row;
        for (int c = 0; c < kCaptions.size(); ++c)
            row.cells << item->text(c);
        table.lines.append(row);
        // A collapsed invoice prints without its lines, matching what is on screen.
        if (!item->isExpanded())
            continue;
        for (int j = 0; j < item->childCount(); ++j) {
            GridTableLine line;
            line.level = 1;
            for (int c = 0; c < kCaptions.size(); ++c)
                line.cells << (c == 1 ? QStringLiteral("    ") + item->child(j)->text(c)
                                      : item->child(j)->text(c));
            table.lines.append(line);
        }
    }
    // The total row holds the period totals from registerTotals in the sum and currency columns,
    // left blank elsewhere.
    GridTableLine total;
    total.kind = GridTableLine::Total;
    total.cells = QStringList(kCaptions.size(), QString());
    total.cells[1] = QStringLiteral("Общо");
    total.cells[7] = figures(totals_.endSum);
    total.cells[8] = figures(totals_.base);
    total.cells[9] = figures(totals_.vat);
    total.cells[10] = currencyLabel(totals_.currency);
    table.lines.append(total);
    const QString period =
        QStringLiteral("От ") + dateText(dateOf(frDate)) + QStringLiteral(" до ") + dateText(dateOf(toDate));
    GridPrinter report(table, QStringLiteral("Издадени фактури"), {period}, session_.printFooter);
    if (!totals_.note.isEmpty())
        report.setClosingLines({totals_.note});
    // A test hook replaces the preview; otherwise the report opens in the preview window.
    if (printer)
        printer(report);
    else
        report.preview(this, session_.prompt);
}

} // namespace morlenta::invoicing
