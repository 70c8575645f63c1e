/*
 * Runs the sales report. The filter group collects a period, a search text with the field it
 * applies to, a client, or a lone receipt number. btnSprClick turns these into a statement kept in
 * last_, and run loads that statement into the grid, captions and formats its columns, and works
 * out the total for lblTotal and the print header. CorelButton1 reruns last_ and keeps the current
 * row where it can. btnBackClick returns part of the selected sold line and then reruns the report
 * to show the line as it now stands. formShow resets the filters on each showing, but last_
 * survives it.
 */
#include "sales/tsr_spr_sales.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/own_currency.h"
#include "finance/party_account.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "sales/sale_return.h"
#include "sales/sales_report.h"
#include "sales/tfrm_back_sale.h"
#include "stock/delivery_report.h"
#include "stock/report_totals.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace morlenta::sales {

namespace {

// Null cells stay blank instead of showing a zero amount; any other value is read as a double and
// formatted as money.
QString money2(const QVariant &v)
{
    return v.isNull() ? QString() : moneyText(v.toDouble());
}

// Wait text shown while the report query runs, before the row count for the fill message is known.
const QString kExtracting = QStringLiteral("Извличане на справка пo зададените данни ...");

} // namespace

TsrSprSales::TsrSprSales(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsrSprSales"));
    setWindowTitle(QStringLiteral("Справка продажби"));
    resize(1340, 700);

    pFilt = new QGroupBox(QStringLiteral("Филтър"), this);
    pFilt->setObjectName(QStringLiteral("pFilt"));
    // Checkable group: unchecking it hides its direct children through the toggled handler below,
    // and btnSprClick unchecks it after each run so the grid gets the room.
    pFilt->setCheckable(true);
    date1 = clearableDateEdit(pFilt, "date1");
    date2 = clearableDateEdit(pFilt, "date2");
    searchStr = namedLineEdit(pFilt, "searchStr");
    searchStr->setPlaceholderText(QStringLiteral("текст за търсене, * за произволен текст"));
    rb1 = new QRadioButton(QStringLiteral("наименование"), pFilt);
    rb2 = new QRadioButton(QStringLiteral("каталожен №"), pFilt);
    rb3 = new QRadioButton(QStringLiteral("каталози"), pFilt);
    rb5 = new QRadioButton(QStringLiteral("сериен №"), pFilt);
    rb4 = new QRadioButton(QStringLiteral("тип част"), pFilt);
    // One table drives both the object names and the order in the choice row, so rb5 sits before
    // rb4 on screen.
    const std::pair<QRadioButton *, const char *> choices[] = {
        {rb1, "rb1"}, {rb2, "rb2"}, {rb3, "rb3"}, {rb5, "rb5"}, {rb4, "rb4"}};
    for (const auto &[rb, name] : choices)
        rb->setObjectName(QLatin1String(name));
    eClient = namedComboBox(pFilt, "eClient");
    eSklad = namedLineEdit(pFilt, "eSklad");
    // Takes up to 9 digits; any text here makes receiptChanged disable the period, search and
    // client filters.
    takeDigits(eSklad, 9);
    btnSpr = namedButton(pFilt, "btnSpr", QStringLiteral("Покажи"));
    // Default button, so Enter in the filter group runs the report.
    btnSpr->setDefault(true);

    auto *g = new QGridLayout(pFilt);
    g->addWidget(new QLabel(QStringLiteral("Период от"), pFilt), 0, 0);
    g->addWidget(date1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("до"), pFilt), 0, 2);
    g->addWidget(date2, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Клиент"), pFilt), 0, 4);
    g->addWidget(eClient, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("Стокова разписка №"), pFilt), 0, 6);
    g->addWidget(eSklad, 0, 7);
    g->addWidget(new QLabel(QStringLiteral("Търсене"), pFilt), 1, 0);
    g->addWidget(searchStr, 1, 1, 1, 3);
    auto *choiceRow = new QHBoxLayout;
    for (const auto &[rb, name] : choices)
        choiceRow->addWidget(rb);
    choiceRow->addStretch();
    g->addLayout(choiceRow, 1, 4, 1, 4);
    g->addWidget(btnSpr, 1, 8);
    g->setColumnStretch(5, 1);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("Dostavki"), QStringLiteral("Експорт на справка продажби"));
    // The column layout is keyed SprSales in the local settings when the session has them; run
    // restores it after each fill.
    grid->setLayoutKey(QStringLiteral("SprSales"), session_.settings ? &session_.settings->raw() : nullptr);

    btnBack = namedButton(this, "btnBack", QStringLiteral("Връщане на продажба"));
    CorelButton1 = namedButton(this, "CorelButton1", QStringLiteral("Обнови"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Печат"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Експорт"));
    BitBtn4 = namedButton(this, "BitBtn4", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnBack);
    buttons->addWidget(CorelButton1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    buttons->addWidget(BitBtn4);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pFilt);
    layout->addWidget(grid, 1);
    layout->addWidget(lblTotal);
    layout->addLayout(buttons);

    auto *help = new QAction(this);
    help->setObjectName(QStringLiteral("Action1"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this,
            [this] { showHelpTopic(QStringLiteral("СправкаПродажби"), this); });
    connect(btnSpr, &QPushButton::clicked, this, &TsrSprSales::btnSprClick);
    connect(CorelButton1, &QPushButton::clicked, this, &TsrSprSales::CorelButton1Click);
    connect(btnBack, &QPushButton::clicked, this, &TsrSprSales::btnBackClick);
    // Activating a row moves the focus to the return button for that line.
    connect(grid, &DataGrid::rowActivated, this, [this] { btnBack->setFocus(); });
    onEnterOnly(searchStr, [this] { btnSprClick(); });
    onEnterOnly(eSklad, [this] { btnSprClick(); });
    connect(searchStr, &QLineEdit::textChanged, this, &TsrSprSales::searchChanged);
    connect(eSklad, &QLineEdit::textChanged, this, &TsrSprSales::receiptChanged);
    connect(rb1, &QRadioButton::clicked, this, [this] { btnSpr->setEnabled(true); });
    connect(date1, &QDateEdit::dateChanged, this, [this] { periodChanged(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { periodChanged(false); });
    connect(eClient, &QComboBox::currentIndexChanged, this, [this] { btnSpr->setEnabled(true); });
    // Shows or hides each direct child of the group, so a collapsed filter keeps only its title;
    // reopening it focuses the start date.
    connect(pFilt, &QGroupBox::toggled, this, [this](bool open) {
        for (QWidget *w : pFilt->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->setVisible(open);
        if (open)
            date1->setFocus();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->printPreview();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::close);
    // Starts with the defaults for today, taken from formShow's default argument.
    formShow();
}

void TsrSprSales::formShow(const QDate &today)
{
    // today_ bounds the period corrections and the report total for the rest of this showing.
    today_ = today;
    // correcting_ is raised while both dates are written, so periodChanged only re-enables btnSpr
    // and does not correct a half-set period.
    correcting_ = true;
    date1->setDate(reportPeriodStart(today_));
    date2->setDate(today_);
    correcting_ = false;
    pFilt->setChecked(true);
    searchStr->clear();
    eSklad->clear();
    rb1->setChecked(true);
    // Run after the fields are cleared: receiptChanged enables the date, search and client widgets
    // again, and searchChanged then disables the radio buttons, since the search is empty.
    searchChanged();
    receiptChanged();
    eClient->clear();
    // Item data 0 stands for no client; btnSprClick passes the combo's data on as clientId.
    eClient->addItem(QStringLiteral("--- без избор ---"), 0);
    for (const finance::AccountHolder &f : finance::loadAccountHolders(*session_.db, finance::Party::Client))
        eClient->addItem(f.name, f.id);
    eClient->setCurrentIndex(0);
    grid->clearRows();
    lblTotal->clear();
    btnBack->setEnabled(false);
    BitBtn3->setEnabled(false);
    BitBtn2->setEnabled(false);
    // The last report outlives the reset, so Refresh stays available if a report ran before.
    CorelButton1->setEnabled(last_.has_value());
    btnSpr->setEnabled(true);
    date1->setFocus();
}

void TsrSprSales::done(int result)
{
    // Closing closes the report: the next showing starts with an empty grid.
    grid->clearRows();
    QDialog::done(result);
}

void TsrSprSales::searchChanged()
{
    // The field choice only matters with a search text, and not while a receipt number has
    // disabled searchStr; whitespace alone counts as no text.
    const bool any = !searchStr->text().trimmed().isEmpty();
    for (QRadioButton *rb : {rb1, rb2, rb3, rb4, rb5})
        rb->setEnabled(any && searchStr->isEnabled());
    // Any filter change makes the shown report stale, so the run button is enabled again.
    btnSpr->setEnabled(true);
}

void TsrSprSales::receiptChanged()
{
    // A receipt number stands alone: the other filters do not apply to it.
    const bool free = eSklad->text().isEmpty();
    for (QWidget *w : std::initializer_list<QWidget *>{date1, date2, searchStr, eClient})
        w->setEnabled(free);
    // searchStr's enabled state is set just above, before searchChanged reads it; this is how the
    // radio buttons follow the receipt field.
    searchChanged();
}

void TsrSprSales::periodChanged(bool fromChanged)
{
    btnSpr->setEnabled(true);
    // Set while dates are written here or in formShow: the setDateOf calls below fire dateChanged
    // again, and without the guard each correction would itself be corrected.
    if (correcting_)
        return;
    QDate f = dateOf(date1), t = dateOf(date2);
    // Passes which end the clerk moved, with today_, so the period can be adjusted around it.
    stock::correctReportPeriod(f, t, fromChanged, today_);
    correcting_ = true;
    setDateOf(date1, f);
    setDateOf(date2, t);
    correcting_ = false;
}

void TsrSprSales::btnSprClick()
{
    SalesReportCriteria c;
    c.receiptNo = receiptNumber(eSklad->text());
    // A receipt number above 0 replaces every other criterion; the period dates stay invalid, so
    // the total gets no dates.
    if (c.receiptNo > 0) {
        lastPeriod_ = QStringLiteral("Стокова разписка № ") + QString::number(c.receiptNo);
        lastFrom_ = lastTo_ = QDate();
    } else {
        c.from = dateOf(date1);
        c.to = dateOf(date2);
        // The trimmed text is written back, so the field shows exactly the search the report uses.
        searchStr->setText(searchStr->text().trimmed());
        c.text = searchStr->text();
        // rb1, or no checked button, falls through to the part name.
        c.field = rb4->isChecked()   ? SalesField::Type
                  : rb2->isChecked() ? SalesField::PartNo
                  : rb3->isChecked() ? SalesField::Catalogs
                  : rb5->isChecked() ? SalesField::Notes
                                     : SalesField::Part;
        // 0 comes from the no-choice item.
        c.clientId = eClient->currentData().toLongLong();
        if (stock::searchTooShort(c.text)) {
            // The report still runs, without the search.
            session_.prompt->show(Prompt::messageCaption(), stock::searchTooShortText(), PromptIcon::Warning);
            // Focus returns to the search field so the text can be lengthened.
            searchStr->setFocus();
        }
        lastPeriod_ = QStringLiteral("от ") + date1->text() + QStringLiteral(" до ") + date2->text();
        lastFrom_ = c.from;
        lastTo_ = c.to;
    }
    // last_ is replaced before the run, so Refresh and btnBackClick rerun the latest criteria even
    // if this query then fails.
    last_ = salesReportStatement(*session_.db, c);
    pFilt->setChecked(false);
    // Stays disabled until a filter changes; the change handlers enable it again.
    btnSpr->setEnabled(false);
    // An empty wait text marks a new report: run shows the row count and moves to the first row.
    run(QString());
}

void TsrSprSales::CorelButton1Click()
{
    // A non-empty wait text marks a refresh, which keeps the current row where it can.
    if (last_)
        run(QStringLiteral("Попълване на таблицата ..."));
}

void TsrSprSales::run(const QString &fillWait)
{
    Prompt &prompt = *session_.prompt;
    {
        // The inner block bounds the wait object's lifetime, so it ends before the buttons are
        // enabled and the grid takes the focus.
        WaitMessage wait(prompt, kExtracting);
        try {
            grid->setQuery(*session_.db, last_->sql, last_->params);
        } catch (const data::DbError &e) {
            // On a failed query the wait text is cleared before the error shows, and the buttons
            // keep their earlier state.
            prompt.waitMessage(QString());
            prompt.error(e.message());
            return;
        }
        // A new report names its row count, e.g. 250 rows put 250 into the message; a refresh
        // shows the caller's text instead.
        prompt.waitMessage(fillWait.isEmpty() ? QStringLiteral("Попълване на таблицата (") +
                                                    QString::number(grid->rowCount()) +
                                                    QStringLiteral(" записа) , моля изчакайте ...")
                                              : fillWait);
        // The key columns stay in the model; btnBackClick still reads id through currentValue.
        for (const char *c : {"id", "idPart", "idClient"})
            grid->setColumnVisible(QLatin1String(c), false);
        const std::pair<const char *, const char *> captions[] = {
            {"Data", "Дата"},          {"Type", "Тип"},
            {"Part", "Наименование"},  {"PartNo", "Каталожен №"},
            {"Opis", "Описание"},      {"Marka", "Марка"},
            {"amnt", "Брой"},          {"Price", "Ед. цена"},
            {"suma", "Сума"},          {"idVal", "Валута"},
            {"notes", "Сериен номер"}, {"Client", "Клиент"},
            {"RazpNo", "Разписка №"},  {"Unp", "УНП"}};
        for (const auto &[column, caption] : captions)
            grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
        for (const char *c : {"Price", "suma"})
            grid->setColumnFormatter(QLatin1String(c), money2);
        // A null currency is labelled as currency 1.
        grid->setColumnFormatter(QStringLiteral("idVal"),
                                 [](const QVariant &v) { return currencyLabel(v.isNull() ? 1 : v.toInt()); });
        // Column 10 the row's sum, 11 its currency, 2 its date.
        const stock::MoneyTotal total =
            stock::reportTotal(*session_.db, *last_, {10, 11, 2}, lastFrom_, lastTo_, today_);
        // The period line leads the print header, followed by the total and, when amounts were
        // converted, the note.
        QStringList header{lastPeriod_, total.text()};
        if (total.converted())
            header << total.note();
        // The label takes the header without its period line and is empty when the report has no
        // rows.
        lblTotal->setText(grid->isEmpty() ? QString() : header.mid(1).join(QLatin1Char('\n')));
        grid->setPrintTitle(QStringLiteral("Справка продажби"), header);
        if (!grid->isEmpty()) {
            // A new report starts at its first row; a refreshed one keeps its row where it can.
            if (fillWait.isEmpty() || grid->currentSourceRow() < 0)
                grid->setCurrentSourceRow(0);
            grid->fullExpand();
            // A stored column layout wins; only without one are the columns fitted to their
            // content.
            if (!grid->restoreLayout())
                grid->bestFit();
        }
    }
    // Print, export and return need a row; Refresh only needs last_, which is set before any run.
    const bool any = !grid->isEmpty();
    btnBack->setEnabled(any);
    BitBtn3->setEnabled(any);
    BitBtn2->setEnabled(any);
    CorelButton1->setEnabled(true);
    if (any)
        grid->setFocus();
}

void TsrSprSales::btnBackClick()
{
    // A negative source row means the cursor is on no data row.
    if (grid->isEmpty() || grid->currentSourceRow() < 0)
        return;
    const qint64 saleId = grid->currentValue(QStringLiteral("id")).toLongLong();
    // The sale is read again from the database rather than from the grid, so a line already
    // returned or removed elsewhere is caught here.
    const std::optional<LoggedSale> line = loggedSale(*session_.db, saleId);
    // Saved before run rebuilds the grid, to place the cursor if the row is gone, e.g. with 6 rows
    // and the 6th removed the cursor goes to min(5, 4), the new last row.
    const int position = grid->currentSourceRow();
    if (!line) {
        session_.prompt->warning(saleGoneText());
    } else {
        // The return dialog works in the own currency of today.
        TfrmBackSale dialog(*line, finance::ownCurrency(*session_.db, QDate::currentDate()), this);
        // A cancelled dialog changes nothing, so the grid is not refreshed.
        if (dialog.exec() != QDialog::Accepted)
            return;
        try {
            returnSale(session_, {saleId, dialog.count(), dialog.refundTo()});
        } catch (const data::DbError &e) {
            // A failed return is reported, and the report still reruns to show the line as it
            // stands.
            session_.prompt->error(e.message());
        }
    }
    // The row as it is now: lowered, removed, or changed by another computer.
    run(QStringLiteral("Попълване на таблицата ..."));
    // A removed row leaves the focus on the one that took its place.
    if (!grid->isEmpty() && grid->currentValue(QStringLiteral("id")).toLongLong() != saleId)
        grid->setCurrentSourceRow(std::min(position, grid->rowCount() - 1));
}

} // namespace morlenta::sales
