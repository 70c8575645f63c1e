/*
 * Dialogs for a clerk's money items and salaries. TsrPaym lists the current month's items of one
 * active clerk and adds advances, deductions or bonuses through a TsrAddPaym entry dialog; its
 * record callback does the saving and decides whether the dialog closes. TsrZapl shows one clerk's
 * items, or all clerks' items, for a chosen month, computes that month's salary or shows the
 * stored paid figures, and pays it. TsrSprZapl lists paid salaries within an optional range of
 * months. All of them build their grids through showItems or a report query and refresh after
 * every change.
 */
#include "staff/tsr_paym.h"

#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/grid_rows_model.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace morlenta::staff {

namespace {

// Gives the window title, the add button's text and the bold band's text. An unknown kind gives an
// empty string.
QString captionOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Advance: return QStringLiteral("Изплащане на аванси");
    case ItemKind::Deduction: return QStringLiteral("Въвеждане на удръжки");
    case ItemKind::Bonus: return QStringLiteral("Въвеждане на надбавки и награди");
    }
    return {};
}

// A null value stays blank, so a row shows only the column that applies to it.
QString money2(const QVariant &v)
{
    return v.isNull() ? QString() : moneyText(v.toDouble());
}

// The active clerks by name, with their ids.
void fillClerks(data::Database &db, QComboBox *box)
{
    for (const auto &[id, name] : activeClerks(db))
        box->addItem(name, id);
}

// The items as the grids show them: avans and zarabotka beside each other.
void showItems(DataGrid *grid, GridRowsModel *rows, const QList<PaymItem> &items, bool withClerk)
{
    std::vector<QVariantList> data;
    for (const PaymItem &i : items)
        data.push_back({i.id, i.clerk, i.data, i.noPor ? QVariant(i.noPor) : QVariant(), i.notes,
                        i.suma < 0 ? QVariant(i.avans()) : QVariant(),
                        i.suma >= 0 ? QVariant(i.zarabotka()) : QVariant(),
                        i.payed ? QStringLiteral("да") : QString()});
    rows->setRows({QStringLiteral("id"), QStringLiteral("clerk"), QStringLiteral("data"),
                   QStringLiteral("noPor"), QStringLiteral("notes"), QStringLiteral("avans"),
                   QStringLiteral("zarabotka"), QStringLiteral("payed")},
                  std::move(data));
    grid->setModel(rows);
    grid->setColumnVisible(QStringLiteral("id"), false);
    // The clerk column is shown only when the list mixes clerks, that is, the all-clerks view of
    // TsrZapl.
    grid->setColumnVisible(QStringLiteral("clerk"), withClerk);
    const std::pair<const char *, const char *> captions[] = {
        {"clerk", "Служител"},        {"data", "Дата"},
        {"noPor", "Поръчка"},         {"notes", "Основание"},
        {"avans", "Аванс / удръжка"}, {"zarabotka", "Заработка"},
        {"payed", "Изплатено"}};
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    grid->setColumnFormatter(QStringLiteral("avans"), money2);
    grid->setColumnFormatter(QStringLiteral("zarabotka"), money2);
    grid->setSummedColumns({QStringLiteral("avans"), QStringLiteral("zarabotka")});
    grid->bestFit();
}

} // namespace

TsrPaym::TsrPaym(Session &session, ItemKind kind, QWidget *parent)
    : QDialog(parent), session_(session), kind_(kind)
{
    setObjectName(QStringLiteral("TsrPaym"));
    setWindowTitle(captionOf(kind));
    resize(820, 520);
    // Only the current month is handled here; eMonth just shows it and cannot be changed.
    Combo = namedComboBox(this, "Combo");
    eMonth = new QLabel(this);
    eMonth->setObjectName(QStringLiteral("eMonth"));
    btnAdd = namedButton(this, "btnAdd", captionOf(kind));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    rows_ = new GridRowsModel(this);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Служител:"), this));
    top->addWidget(Combo, 1);
    top->addWidget(new QLabel(QStringLiteral("Месец:"), this));
    top->addWidget(eMonth);
    top->addStretch();
    top->addWidget(btnAdd);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    auto *band = new QLabel(QStringLiteral("   ") + captionOf(kind), this);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    layout->addWidget(band);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    bindHelpKey(this, QStringLiteral("Въвеждане_на_плащания_към_служител"));

    const QDate today = QDate::currentDate();
    eMonth->setText(monthName(today.month()) + QLatin1Char(' ') + QString::number(today.year()));
    fillClerks(*session_.db, Combo);
    connect(Combo, &QComboBox::currentIndexChanged, this, &TsrPaym::ComboChange);
    connect(btnAdd, &QPushButton::clicked, this, &TsrPaym::btnAddClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    // Selects the first clerk before the explicit ComboChange call. With no active clerks,
    // currentData is invalid and reads as 0, which ComboChange treats as no clerk.
    if (Combo->count() > 0)
        Combo->setCurrentIndex(0);
    ComboChange();
}

// Refreshes the grid and the add button for the clerk now chosen. Adding is blocked once that
// clerk's salary for the current month is paid, and an error says why. With no clerk, the grid is
// emptied.
void TsrPaym::ComboChange()
{
    const QDate today = QDate::currentDate();
    const qint64 clerk = Combo->currentData().toLongLong();
    const bool paid = clerk > 0 && salaryPaid(*session_.db, clerk, today.month(), today.year());
    btnAdd->setEnabled(clerk > 0 && !paid);
    showItems(grid, rows_,
              clerk > 0 ? monthItems(*session_.db, clerk, today.month(), today.year()) : QList<PaymItem>{},
              false);
    if (paid)
        session_.prompt->error(salaryPaidText());
}

// Builds the entry dialog and puts the saving into its record callback. The dialog closes only
// when record returns true. After an accepted entry, the grid is refreshed.
void TsrPaym::btnAddClick()
{
    const qint64 clerk = Combo->currentData().toLongLong();
    if (clerk <= 0)
        return;
    // The second argument makes the reason field a fixed, read-only "Аванс" for advances.
    TsrAddPaym entry(windowTitle(), kind_ == ItemKind::Advance, finance::ownCurrencyLabel(*session_.db),
                     this);
    // A refused entry keeps the dialog open on the field to correct.
    entry.record = [&] {
        // addItem returns no value when the item is saved, or the text of the refusal. The refusal
        // text is what decides which field gets focus.
        std::optional<QString> refusal;
        try {
            refusal = addItem(session_, clerk, kind_, entry.eSuma->text(), entry.eNotes->text());
        } catch (const data::DbError &e) {
            session_.prompt->error(e.message());
            return false;
        }
        if (!refusal)
            return true;
        session_.prompt->show(QStringLiteral("Внимание"), *refusal, PromptIcon::Warning);
        // When the salary turns out to be paid already, retyping cannot help, so the entry closes.
        // The ComboChange that follows then disables adding.
        if (*refusal == salaryPaidText())
            return true;
        // A refusal about the reason sends focus to the notes field; any other refusal sends it to
        // the amount.
        QLineEdit *field = *refusal == reasonText() ? entry.eNotes : entry.eSuma;
        field->selectAll();
        field->setFocus();
        return false;
    };
    if (entry.exec() != QDialog::Accepted)
        return;
    ComboChange();
}

TsrAddPaym::TsrAddPaym(const QString &caption, bool advance, const QString &currency, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TsrAddPaym"));
    setWindowTitle(caption);
    // The amount is above 0: the minus is not taken.
    eSuma = new MoneyEdit(this, "eSuma", finance::CashDesk::amountField());
    eSuma->setNegativeAllowed(false);
    eNotes = namedLineEdit(this, "eNotes");
    if (advance) {
        eNotes->setText(QStringLiteral("Аванс"));
        eNotes->setReadOnly(true);
    }
    btnRec = namedButton(this, "btnRec", QStringLiteral("Запис"));
    btnRec->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    auto *form = new QFormLayout;
    form->addRow(eSuma->fieldName() + QStringLiteral(" (") + currency + QStringLiteral("):"), eSuma);
    form->addRow(QStringLiteral("Основание:"), eNotes);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRec);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnRec, &QPushButton::clicked, this, [this] {
        // With no callback set, Record simply accepts.
        if (!record || record())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Widens the dialog so the whole caption fits in the title, with 380 pixels as the minimum
    // width.
    resize(qMax(380, fontMetrics().horizontalAdvance(caption) + 150), sizeHint().height());
    eSuma->setFocus();
}

// Takes today as a parameter, so the proposed month, the year range and the pay checks can be
// worked out for any date.
TsrZapl::TsrZapl(Session &session, const QDate &today, QWidget *parent)
    : QDialog(parent), session_(session), today_(today)
{
    setObjectName(QStringLiteral("TsrZapl"));
    setWindowTitle(QStringLiteral("Заработка и изплащане на заплати"));
    resize(900, 560);
    cmbClerk = namedComboBox(this, "cmbClerk");
    cmbMonth = namedComboBox(this, "cmbMonth");
    for (int m = 1; m <= 12; ++m)
        cmbMonth->addItem(monthName(m));
    spYear = new QSpinBox(this);
    spYear->setObjectName(QStringLiteral("spYear"));
    lblSalary = new QLabel(this);
    lblSalary->setObjectName(QStringLiteral("lblSalary"));
    btnPay = namedButton(this, "btnPay", QStringLiteral("Изплащане на заплата"));
    btnPrn = namedButton(this, "btnPrn", QStringLiteral("Печат"));
    btnExp = namedButton(this, "btnExp", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    rows_ = new GridRowsModel(this);
    grItems = new DataGrid(this);
    grItems->setObjectName(QStringLiteral("grItems"));
    grItems->setPrompt(session_.prompt);
    grItems->setPrintTitle(QStringLiteral("Заработки на служители"));
    grItems->setPrintFooter(session_.printFooter);
    grItems->setExportName(QStringLiteral("Payments"), windowTitle());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Служител:"), this));
    top->addWidget(cmbClerk, 1);
    top->addWidget(new QLabel(QStringLiteral("Месец:"), this));
    top->addWidget(cmbMonth);
    top->addWidget(spYear);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnPrn);
    bottom->addWidget(btnExp);
    bottom->addStretch();
    bottom->addWidget(btnPay);
    bottom->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grItems, 1);
    layout->addWidget(lblSalary);
    layout->addLayout(bottom);
    bindHelpKey(this, QStringLiteral("Заработка_и_изплащане_на_заплати"));

    // The year can range from the first month of use up to today's year. The spin box is disabled
    // when both fall in the same year, since only one year is possible.
    const YearMonth first = firstUseMonth(session_);
    // Proposes the month before today's month. If the program was first used this month, there is
    // no finished month yet: the warning is shown, usable_ stays false and no signals are
    // connected.
    const YearMonth proposed = previousMonth(today_);
    spYear->setRange(first.year, today_.year());
    spYear->setEnabled(first.year != today_.year());
    if (proposed < first) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Програмата не е била нсталирана предния месец"),
                              PromptIcon::Warning);
        return;
    }
    usable_ = true;
    fillClerks(*session_.db, cmbClerk);
    // The entry with id 0 stands for every clerk, as the last entry of the list. It is not the
    // initial choice, because index 0 is the first active clerk when there is one.
    cmbClerk->addItem(QStringLiteral("Всички служители"), 0);
    cmbMonth->setCurrentIndex(proposed.month - 1);
    spYear->setValue(proposed.year);
    // The choices are set before the signals are connected, so the single btnSearchClick call at
    // the end does the first load.
    cmbClerk->setCurrentIndex(0);
    for (QObject *o : std::initializer_list<QObject *>{cmbClerk, cmbMonth})
        connect(qobject_cast<QComboBox *>(o), &QComboBox::currentIndexChanged, this,
                &TsrZapl::btnSearchClick);
    connect(spYear, &QSpinBox::valueChanged, this, &TsrZapl::btnSearchClick);
    connect(btnPay, &QPushButton::clicked, this, &TsrZapl::btnPayClick);
    connect(btnPrn, &QPushButton::clicked, this, [this] {
        if (!grItems->isEmpty())
            grItems->printPreview();
    });
    connect(btnExp, &QPushButton::clicked, this, [this] {
        if (!grItems->isEmpty())
            grItems->exportWithDialog();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    btnSearchClick();
}

// Reloads the grid and the salary line for the chosen clerk and month. It runs on every change of
// clerk, month or year.
void TsrZapl::btnSearchClick()
{
    const YearMonth chosen{spYear->value(), cmbMonth->currentIndex() + 1};
    const qint64 clerk = cmbClerk->currentData().toLongLong();
    // A month before the first use is refused, and paying is disabled, but the grid keeps its
    // previous contents.
    if (chosen < firstUseMonth(session_)) {
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Програмата не е била нсталирана за избрания месец"),
                              PromptIcon::Warning);
        btnPay->setEnabled(false);
        return;
    }
    const QList<PaymItem> items = monthItems(*session_.db, clerk, chosen.month, chosen.year);
    showItems(grItems, rows_, items, clerk == 0);
    btnPrn->setEnabled(!items.isEmpty());
    btnExp->setEnabled(!items.isEmpty());
    // For all clerks, there is no single salary to show or pay.
    if (clerk == 0) {
        lblSalary->clear();
        btnPay->hide();
        return;
    }
    // A paid month shows what was paid: items posted into it later or a new base
    // pay do not change a salary already in the till.
    const std::optional<SalaryFigures> stored = paidSalary(*session_.db, clerk, chosen.month, chosen.year);
    // For an unpaid month, the figures are computed anew from the current data.
    const SalaryFigures f = stored ? *stored : salaryFigures(*session_.db, clerk, chosen.month, chosen.year);
    const bool paid = stored.has_value();
    lblSalary->setText(
        QStringLiteral("Основна заплата: %1   Заработка: %2   Аванси и удръжки: %3   За изплащане: %4 %5%6")
            .arg(money2(f.zaplata), QString::number(f.percent), money2(f.minus), money2(f.net()),
                 finance::ownCurrencyLabel(*session_.db, paid ? stored->paidOn : today_),
                 paid ? QStringLiteral("   (изплатена)") : QString()));
    // The pay button is offered only for an unpaid month with items or a nonzero base pay.
    btnPay->setVisible(!paid && (!items.isEmpty() || f.zaplata != 0));
    btnPay->setEnabled(true);
}

void TsrZapl::btnPayClick()
{
    const qint64 clerk = cmbClerk->currentData().toLongLong();
    if (clerk <= 0)
        return;
    const int month = cmbMonth->currentIndex() + 1, year = spYear->value();
    const YearMonth chosen{year, month}, current{today_.year(), today_.month()};
    // The month's checks before the question, so nothing is asked in vain.
    if (!(chosen < current)) {
        session_.prompt->show(Prompt::messageCaption(),
                              chosen == current
                                  ? QStringLiteral("Не можете да плащате преди да е приключил текущия месец")
                                  : QStringLiteral("Не можете да плащате за бъдещ период"),
                              PromptIcon::Warning);
        return;
    }
    if (!session_.prompt->yesNo(QStringLiteral("Желаете ли да изплатите заплатата сега?"),
                                QStringLiteral("Плащане")))
        return;
    try {
        // paySalary returns a refusal text or no value. Database errors are reported as well, and
        // in every case the view is reloaded afterwards, so it shows what is now stored.
        if (const auto refusal = paySalary(session_, clerk, month, year))
            session_.prompt->show(Prompt::messageCaption(), *refusal, PromptIcon::Warning);
    } catch (const data::DbError &e) {
        session_.prompt->error(e.message());
    }
    btnSearchClick();
}

TsrSprZapl::TsrSprZapl(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TsrSprZapl"));
    setWindowTitle(QStringLiteral("Справка изплатени заплати"));
    resize(1000, 520); // every column in view, the sum included
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session.prompt);
    grid->setPrintTitle(QStringLiteral("Справка изплатени заплати"));
    grid->setPrintFooter(session.printFooter);
    grid->setExportName(QStringLiteral("Spravka_Zaplati"), windowTitle());
    grid->setLayoutKey(QStringLiteral("SprZapl"), session.settings ? &session.settings->raw() : nullptr);
    dateFrom = clearableDateEdit(this, "dateFrom");
    dateTo = clearableDateEdit(this, "dateTo");
    // Both limits start empty, meaning no bound.
    setDateOf(dateFrom, {});
    setDateOf(dateTo, {});
    // The first reload builds the grid's columns, so the captions, formatters and lookup column
    // below have columns to act on. At this point btnPrn is still null, which is why reload checks
    // it.
    reload();
    grid->setColumnVisible(QStringLiteral("id"), false);
    const std::pair<const char *, const char *> captions[] = {
        {"Name", "Служител"},           {"data", "Дата"},
        {"minus", "Аванси и удръжки"},  {"percent", "Заработка"},
        {"zaplata", "Основна заплата"}, {"mesec", "Месец"},
        {"godina", "Година"},           {"Suma", "Сума"}};
    for (const auto &[column, caption] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(caption));
    grid->setColumnFormatter(QStringLiteral("mesec"), [](const QVariant &v) { return monthName(v.toInt()); });
    for (const char *c : {"minus", "zaplata", "Suma"})
        grid->setColumnFormatter(QLatin1String(c), money2);
    days_ = finance::DayCurrency(*session_.db);
    // The currency column is added only when the own currency has changed at some point. Each
    // row's currency is then looked up from the row's payment date.
    if (days_.changedOver())
        grid->addLookupColumn(QStringLiteral("Val"), QStringLiteral("Валута"), QStringLiteral("data"),
                              [this](const QVariant &day) -> QVariant {
                                  return currencyLabel(days_.of(data::storedDate(day)));
                              });
    // A saved column layout is used when there is one; otherwise the columns are sized to their
    // contents.
    if (!grid->restoreLayout())
        grid->bestFit();
    btnPrn = namedButton(this, "btnPrn", QStringLiteral("Печат"));
    btnExp = namedButton(this, "btnExp", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnPrn);
    bottom->addWidget(btnExp);
    bottom->addStretch();
    bottom->addWidget(btnExit);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Заплати за месеците от"), this));
    top->addWidget(dateFrom);
    top->addWidget(new QLabel(QStringLiteral("до"), this));
    top->addWidget(dateTo);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
    bindHelpKey(this, QStringLiteral("Заработка_и_изплащане_на_заплати"));
    // The second reload sets the print and export buttons, which now exist, to match the rows.
    reload();
    connect(dateFrom, &QDateEdit::dateChanged, this, &TsrSprZapl::reload);
    connect(dateTo, &QDateEdit::dateChanged, this, &TsrSprZapl::reload);
    connect(btnPrn, &QPushButton::clicked, grid, &DataGrid::printPreview);
    connect(btnExp, &QPushButton::clicked, grid, &DataGrid::exportWithDialog);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
}

void TsrSprZapl::reload()
{
    const SalaryReport report = paidSalaries(dateOf(dateFrom), dateOf(dateTo));
    grid->setQuery(*session_.db, report.sql, report.params);
    if (btnPrn) {
        const bool any = !grid->isEmpty();
        btnPrn->setEnabled(any);
        btnExp->setEnabled(any);
    }
}

} // namespace morlenta::staff
