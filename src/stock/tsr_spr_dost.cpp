/*
 * Builds the delivery report window and runs the report on demand. The constructor lays out a
 * checkable filter group (period, supplier, search text with four field choices), the grid, a
 * total label and print, export and exit buttons, then calls formShow to reset everything.
 * btnSprClick turns the filter into DeliveryReportCriteria, gets the SQL from
 * deliveryReportStatement, loads it into the grid, then sets the columns' visibility, captions and
 * formats and builds the total header. The correcting_ flag lets periodChanged write corrected
 * dates back without its own dateChanged signals running it again. Any change to the filter
 * enables btnSpr, and a finished run disables it.
 */
#include "stock/tsr_spr_dost.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "stock/delivery_report.h"
#include "stock/report_totals.h"
#include "stock/suppliers.h"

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

namespace morlenta::stock {

namespace {

// A null cell stays empty instead of showing a formatted zero.
QString money2(const QVariant &v)
{
    return v.isNull() ? QString() : moneyText(v.toDouble());
}

} // namespace

TsrSprDost::TsrSprDost(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsrSprDost"));
    setWindowTitle(QStringLiteral("Справка доставки"));
    resize(1100, 640);

    pFilt = new QGroupBox(QStringLiteral("Филтър"), this);
    pFilt->setObjectName(QStringLiteral("pFilt"));
    // Unchecking the group hides its direct children (see the toggled handler below); btnSprClick
    // unchecks it after a run so the grid gets the room.
    pFilt->setCheckable(true);
    date1 = clearableDateEdit(pFilt, "date1");
    date2 = clearableDateEdit(pFilt, "date2");
    searchStr = namedLineEdit(pFilt, "searchStr");
    searchStr->setPlaceholderText(QStringLiteral("текст за търсене, * за произволен текст"));
    rb1 = new QRadioButton(QStringLiteral("наименование"), pFilt);
    rb2 = new QRadioButton(QStringLiteral("каталожен №"), pFilt);
    rb3 = new QRadioButton(QStringLiteral("каталози"), pFilt);
    rb4 = new QRadioButton(QStringLiteral("тип част"), pFilt);
    const char *names[] = {"rb1", "rb2", "rb3", "rb4"};
    QRadioButton *rbs[] = {rb1, rb2, rb3, rb4};
    for (int i = 0; i < 4; ++i)
        rbs[i]->setObjectName(QLatin1String(names[i]));
    eClient = namedComboBox(pFilt, "eClient");
    btnSpr = namedButton(pFilt, "btnSpr", QStringLiteral("Покажи"));
    btnSpr->setDefault(true);
    auto *g = new QGridLayout(pFilt);
    g->addWidget(new QLabel(QStringLiteral("Период от"), pFilt), 0, 0);
    g->addWidget(date1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("до"), pFilt), 0, 2);
    g->addWidget(date2, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Доставчик"), pFilt), 0, 4);
    g->addWidget(eClient, 0, 5, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Търсене"), pFilt), 1, 0);
    g->addWidget(searchStr, 1, 1, 1, 3);
    auto *choices = new QHBoxLayout;
    for (QRadioButton *rb : rbs)
        choices->addWidget(rb);
    g->addLayout(choices, 1, 4, 1, 2);
    g->addWidget(btnSpr, 1, 6);
    g->setColumnStretch(5, 1);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("Dostavki"), QStringLiteral("Експорт на справка доставки"));
    grid->setLayoutKey(QStringLiteral("SprDost"), session_.settings ? &session_.settings->raw() : nullptr);

    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Печат"));
    Button3 = namedButton(this, "Button3", QStringLiteral("Експорт"));
    BitBtn4 = namedButton(this, "BitBtn4", QStringLiteral("Изход"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(BitBtn4);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pFilt);
    layout->addWidget(grid, 1);
    layout->addWidget(lblTotal);
    layout->addLayout(buttons);

    bindHelpKey(this, QStringLiteral("СправкаДоставки"));
    connect(btnSpr, &QPushButton::clicked, this, &TsrSprDost::btnSprClick);
    // Enter in the search box runs the report.
    onEnterOnly(searchStr, [this] { btnSprClick(); });
    // Editing the text enables or disables the field choices to match and makes the report
    // runnable again.
    connect(searchStr, &QLineEdit::textChanged, this, [this] {
        searchChoicesFollowText();
        btnSpr->setEnabled(true);
    });
    connect(rb1, &QRadioButton::clicked, this, [this] { btnSpr->setEnabled(true); });
    // Each end of the period reports which date moved, because correctReportPeriod adjusts the
    // other end.
    connect(date1, &QDateEdit::dateChanged, this, [this] { periodChanged(true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { periodChanged(false); });
    connect(eClient, &QComboBox::currentIndexChanged, this, [this] { btnSpr->setEnabled(true); });
    // Only direct children are hidden, so the group's own title and check box stay on screen for
    // reopening the filter.
    connect(pFilt, &QGroupBox::toggled, this, [this](bool open) {
        for (QWidget *w : pFilt->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->setVisible(open);
        if (open)
            date1->setFocus();
    });
    // Print and export do nothing on an empty grid.
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->printPreview();
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (!grid->isEmpty())
            grid->exportWithDialog();
    });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::close);
    formShow();
}

void TsrSprDost::formShow(const QDate &today)
{
    today_ = today;
    // The flag is raised around both setDate calls so their dateChanged signals do not correct a
    // half-set period in periodChanged.
    correcting_ = true;
    date1->setDate(defaultReportStart(today_));
    date2->setDate(today_);
    correcting_ = false;
    pFilt->setChecked(true);
    searchStr->clear();
    rb1->setChecked(true);
    // Called directly, it disables the four field choices for the now empty text.
    searchChoicesFollowText(); // an empty box that stays empty changes no text
    eClient->clear();
    // Data 0 stands for no supplier; btnSprClick passes it straight on as supplierId.
    eClient->addItem(QStringLiteral("--- без избор ---"), 0);
    for (const Supplier &s : loadSuppliers(*session_.db))
        eClient->addItem(s.name, s.id);
    eClient->setCurrentIndex(0);
    // The grid starts empty, so print and export stay disabled until a run returns rows.
    grid->clearRows();
    BitBtn3->setEnabled(false);
    Button3->setEnabled(false);
    btnSpr->setEnabled(true);
}

void TsrSprDost::done(int result)
{
    // Closing closes the report: the next showing starts with an empty grid.
    grid->clearRows();
    // The total is cleared with the grid so a later showing does not display a total without its
    // rows.
    lblTotal->clear();
    QDialog::done(result);
}

// The field choices mean something only for a text to search.
void TsrSprDost::searchChoicesFollowText()
{
    // Text of only spaces counts as empty: "  " disables all four choices.
    const bool text = !searchStr->text().trimmed().isEmpty();
    for (QRadioButton *rb : {rb1, rb2, rb3, rb4})
        rb->setEnabled(text);
}

void TsrSprDost::periodChanged(bool fromChanged)
{
    // The button is enabled even during a correction, since the dates did change.
    btnSpr->setEnabled(true);
    if (correcting_)
        return;
    QDate f = dateOf(date1), t = dateOf(date2);
    // f and t are adjusted in place from which end moved and today_; the results are written back
    // with the flag raised, so the dateChanged signals they emit return early above instead of
    // correcting again.
    correctReportPeriod(f, t, fromChanged, today_);
    correcting_ = true;
    setDateOf(date1, f);
    setDateOf(date2, t);
    correcting_ = false;
}

void TsrSprDost::btnSprClick()
{
    DeliveryReportCriteria c;
    c.from = dateOf(date1);
    c.to = dateOf(date2);
    // The trimmed text is written back so the box shows exactly what was searched.
    searchStr->setText(searchStr->text().trimmed());
    c.text = searchStr->text();
    // rb4 is tested first, then rb2 and rb3; rb1 and the case with no choice checked both fall
    // through to Part.
    c.field = rb4->isChecked()   ? ReportField::Type
              : rb2->isChecked() ? ReportField::PartNo
              : rb3->isChecked() ? ReportField::Catalogs
                                 : ReportField::Part;
    // 0 when "--- без избор ---" is selected.
    c.supplierId = eClient->currentData().toLongLong();
    if (searchTooShort(c.text)) {
        // The report still runs, without the search.
        session_.prompt->show(Prompt::messageCaption(), searchTooShortText(), PromptIcon::Warning);
        searchStr->setFocus();
    }
    const Statement s = deliveryReportStatement(*session_.db, c);
    // The filter collapses and the button is disabled before the query, so the same filter is not
    // run twice until something changes.
    pFilt->setChecked(false);
    btnSpr->setEnabled(false);
    WaitMessage wait(*session_.prompt, QStringLiteral("Извличане на справка пo зададените данни ..."));
    try {
        grid->setQuery(*session_.db, s.sql, s.params);
    } catch (const data::DbError &e) {
        // The wait text is cleared before the error is shown.
        session_.prompt->waitMessage(QString());
        session_.prompt->error(e.message());
        // The clerk can change the filter and ask again.
        pFilt->setChecked(true);
        btnSpr->setEnabled(true);
        return;
    }
    // The wait text is updated with the number of rows loaded, e.g. "(250 записа)".
    session_.prompt->waitMessage(
        QStringLiteral("Попълване на таблицата (%1 записа) , моля изчакайте ...").arg(grid->rowCount()));
    // The serial column is shown only when the UseSN preference is exactly 1; without preferences
    // it stays hidden.
    const bool serials = session_.prefs && session_.prefs->intValue(QLatin1String(Pref::UseSN)) == 1;
    // Key and id columns and Opis are hidden from view but stay in the query.
    for (const char *c : {"id", "partID", "idDost", "Opis"})
        grid->setColumnVisible(QLatin1String(c), false);
    grid->setColumnVisible(QStringLiteral("serial"), serials);
    const std::pair<const char *, const char *> captions[] = {
        {"Dost", "Доставчик"},    {"Type", "Тип"},    {"ParNum", "Каталожен №"}, {"barcode", "Баркод"},
        {"Part", "Наименование"}, {"Marka", "Марка"}, {"Data", "Дата"},          {"Price", "Ед. цена"},
        {"amnt", "Брой"},         {"Suma", "Сума"},   {"idVal", "Валута"},       {"serial", "Сериен номер"}};
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    for (const char *c : {"Price", "Suma"})
        grid->setColumnFormatter(QLatin1String(c), money2);
    // A row with no currency is labelled as currency 1.
    grid->setColumnFormatter(QStringLiteral("idVal"),
                             [](const QVariant &v) { return currencyLabel(v.isNull() ? 1 : v.toInt()); });
    // Column 12 the row's sum, 13 its currency, 9 its date.
    const MoneyTotal total = reportTotal(*session_.db, s, {12, 13, 9}, c.from, c.to, today_);
    // Line one is the period as the date boxes display it, line two the total, and a third line,
    // the note, is added only when the total was converted.
    QStringList header{QStringLiteral("от ") + date1->text() + QStringLiteral(" до ") + date2->text(),
                       total.text()};
    if (total.converted())
        header << total.note();
    // The label skips the period line and shows only the total and note; an empty grid leaves it
    // blank. The print title gets every line.
    lblTotal->setText(grid->isEmpty() ? QString() : header.mid(1).join(QLatin1Char('\n')));
    grid->setPrintTitle(QStringLiteral("Справка доставки за периода"), header);
    const bool any = !grid->isEmpty();
    BitBtn3->setEnabled(any);
    Button3->setEnabled(any);
    if (any) {
        // With rows, the first row becomes current, groups are expanded, and a saved column layout
        // is restored, falling back to fitting the columns to their contents.
        grid->setCurrentSourceRow(0);
        grid->fullExpand();
        if (!grid->restoreLayout())
            grid->bestFit();
        grid->setFocus();
    }
}

} // namespace morlenta::stock
