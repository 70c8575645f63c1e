/*
 * Shows a dialog that lists scheduled client visits for a period chosen in a collapsible filter
 * panel, and acts on the selected visit. Each filter option maps to a VisitPeriod. `btnSprClick`
 * turns the option and dates into a query through `scheduleQuery`, loads it into the grid and
 * styles the columns. The toolbar actions each load the current visit by its grid id and let a
 * domain helper (`workPaper`, `recordCheck`, `deleteRefusal`) choose the outcome. Windows and
 * output go through the callable members set in the constructor, and every action that can change
 * data ends with `reload` to re-run the last query.
 */
#include "clima/tfrm_shedule.h"

#include "clima/field_visits.h"
#include "clima/tfrm_clima.h"
#include "common/labels.h"
#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/rights.h"
#include "common/session.h"
#include "contracts/tfrm_visit.h"
#include "data/database.h"
#include "documents/document_output.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "orders/order_settlement.h"
#include "orders/tsr_por.h"
#include "platform/data_grid.h"
#include "platform/enter_key.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace morlenta::clima {

namespace {

// Returns an invalid QDate when no format matches, and so also for empty text; callers tell the
// two cases apart.
QDate parseDate(const QString &text)
{
    // The formats are tried in order and the first valid parse wins, so both padded and unpadded
    // day and month are accepted, with two or four year digits.
    for (const char *format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy"}) {
        QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19xx, so any year below 1950 is moved forward a
            // century: "3.4.25" parses as 1925 and becomes 2025. A typed four-digit year such as
            // 1930 is shifted the same way, to 2030.
            if (d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

} // namespace

TfrmShedule::TfrmShedule(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmShedule"));
    setWindowTitle(QStringLiteral("График на посещенията при клиенти"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Default behaviours for the callable members. The menu handlers call only through these
    // members and then reload the grid, so they can be replaced without touching the handlers.
    newRepairOrder = [this] {
        // The repair is done at the client's address.
        orders::TsrPor w(session_, true, this);
        w.exec();
    };
    newMounting = [this] {
        TfrmClima w(session_, this);
        w.exec();
    };
    maintenanceOrder = [this](const Visit &visit, const MountedDevice &device) {
        TfrmClima w(session_, this);
        w.setMaintenance(visit, device);
        w.exec();
    };
    // Work cards are printed through this member rather than by calling outputDocument directly.
    output = [this](const documents::FilledDocument &doc, const QString &title) {
        documents::outputDocument(doc, *session_.prompt, *session_.settings, this, title);
    };

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *newMenu = new QMenu(this);
    mnNewPor = newMenu->addAction(QStringLiteral("Нова поръчка за ремонт на адрес"));
    mnNewPor->setObjectName(QStringLiteral("mnNewPor"));
    mnClima = newMenu->addAction(QStringLiteral("Нова поръчка за монтаж на климатик"));
    mnClima->setObjectName(QStringLiteral("mnClima"));
    smnNew = new QToolButton(this);
    smnNew->setObjectName(QStringLiteral("smnNew"));
    smnNew->setText(QStringLiteral("Нова поръчка"));
    smnNew->setMenu(newMenu);
    smnNew->setPopupMode(QToolButton::InstantPopup);
    // The action returned by addWidget is kept because `setPreview` must hide the button through
    // it.
    smnNewAction_ = toolBar->addWidget(smnNew);
    auto action = [this](const char *name, const QString &caption) {
        QAction *a = toolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnWorkCard = action("mnWorkCard", QStringLiteral("Работна карта"));
    mnOtchet = action("mnOtchet", QStringLiteral("Отчитане на посещение"));
    mnDelete = action("mnDelete", QStringLiteral("Изтриване на заявка"));
    toolBar->addSeparator();
    mnPrnGrid = action("mnPrnGrid", QStringLiteral("Печат"));

    btnFilt = new QToolButton(this);
    btnFilt->setObjectName(QStringLiteral("btnFilt"));
    btnFilt->setText(QStringLiteral("Избор на период"));
    btnFilt->setCheckable(true);
    btnFilt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnFilt->setArrowType(Qt::DownArrow);
    pFilt = new QWidget(this);
    pFilt->setObjectName(QStringLiteral("pFilt"));
    rb1 = new QRadioButton(QStringLiteral("Неизвършени посещения до"), pFilt);
    rb2 = new QRadioButton(QStringLiteral("Неизвършени посещения за период"), pFilt);
    rb3 = new QRadioButton(QStringLiteral("Всички посещения за текущата седмица"), pFilt);
    rb4 = new QRadioButton(QStringLiteral("Всички посещения за следващата седмица"), pFilt);
    rb5 = new QRadioButton(QStringLiteral("Всички посещения за период"), pFilt);
    auto *group = new QButtonGroup(this);
    int i = 1;
    // Button ids 1–5 match the rbN object names.
    for (QRadioButton *rb : {rb1, rb2, rb3, rb4, rb5}) {
        rb->setObjectName(QStringLiteral("rb%1").arg(i));
        group->addButton(rb, i++);
    }
    date0 = namedLineEdit(pFilt, "date0", 10);
    date1 = namedLineEdit(pFilt, "date1", 10);
    date2 = namedLineEdit(pFilt, "date2", 10);
    for (QLineEdit *d : {date0, date1, date2})
        d->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    btnSpr = namedButton(pFilt, "btnSpr", QStringLiteral("Покажи"));
    // rb1 shares row 0 with its date box. The "from" and "to" boxes sit in rows 1 and 2 next to
    // rb2 and rb3, and serve both period options (rb2, rb5). The stretch in column 3 keeps the
    // panel packed to the left.
    auto *fg = new QGridLayout(pFilt);
    fg->addWidget(rb1, 0, 0);
    fg->addWidget(date0, 0, 1);
    fg->addWidget(rb2, 1, 0);
    fg->addWidget(rb3, 2, 0);
    fg->addWidget(rb4, 3, 0);
    fg->addWidget(rb5, 4, 0);
    fg->addWidget(new QLabel(QStringLiteral("от"), pFilt), 1, 1, Qt::AlignRight);
    fg->addWidget(date1, 1, 2);
    fg->addWidget(new QLabel(QStringLiteral("до"), pFilt), 2, 1, Qt::AlignRight);
    fg->addWidget(date2, 2, 2);
    fg->addWidget(btnSpr, 4, 2);
    fg->setColumnStretch(3, 1);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setPrompt(session_.prompt);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setPrintFooter(session_.printFooter);
    grid->setExportName(QStringLiteral("Poseshtenia"), QStringLiteral("График на посещенията"));

    auto *exit = namedButton(this, "btnExit", QStringLiteral("Изход"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(btnFilt);
    layout->addWidget(pFilt);
    layout->addWidget(Label1);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    bindHelpKey(this, QStringLiteral("Sheduler"));
    connect(btnFilt, &QToolButton::toggled, this, &TfrmShedule::setFilterOpen);
    // idToggled fires both for the button being unchecked and for the one being checked; reacting
    // only to `on` runs optionChanged once per switch.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            optionChanged();
    });
    connect(date1, &QLineEdit::editingFinished, this, &TfrmShedule::date1Changed);
    connect(date2, &QLineEdit::editingFinished, this, &TfrmShedule::date2Changed);
    connect(btnSpr, &QPushButton::clicked, this, &TfrmShedule::btnSprClick);
    // Pressing Enter in the single due-date box runs the query at once.
    onEnterOnly(date0, [this] { btnSprClick(); });
    connect(mnNewPor, &QAction::triggered, this, &TfrmShedule::mnNewPorClick);
    connect(mnClima, &QAction::triggered, this, &TfrmShedule::mnClimaClick);
    connect(mnWorkCard, &QAction::triggered, this, &TfrmShedule::mnWorkCardClick);
    connect(mnOtchet, &QAction::triggered, this, &TfrmShedule::mnOtchetClick);
    connect(mnDelete, &QAction::triggered, this, &TfrmShedule::mnDeleteClick);
    connect(mnPrnGrid, &QAction::triggered, this, &TfrmShedule::mnPrnGridClick);
    // Activating a row records the visit, except in preview mode, where the record action is
    // hidden.
    connect(grid, &DataGrid::rowActivated, this, [this] {
        if (mnOtchet->isVisible())
            mnOtchetClick();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    // The intake checks no right of its own: taking a repair needs the intake's.
    mnNewPor->setEnabled(session_.hasRight(Right::NewOrder));
    resize(1100, 680);
    // On screens 800 pixels wide or less the window opens maximised instead of at its default
    // size.
    if (const QScreen *screen = QGuiApplication::primaryScreen(); screen && screen->size().width() <= 800)
        setWindowState(Qt::WindowMaximized);
    // Fills the dates, selects the first option and opens the filter panel; no query runs until
    // the user asks.
    resetFilter();
}

TfrmShedule::~TfrmShedule() = default;

// Preview mode hides the work-card, record and delete actions and the new-order button, leaving
// printing as the only toolbar action.
void TfrmShedule::setPreview(bool preview)
{
    for (QAction *a : {mnWorkCard, mnOtchet, mnDelete})
        a->setVisible(!preview);
    smnNewAction_->setVisible(!preview); // a toolbar shows its widgets through their actions
}

// Example: with today 14.03.2024 the due and "from" boxes get 14.03.2024, and "to" gets the
// month's last day, 31.03.2024.
void TfrmShedule::resetFilter()
{
    date0->setText(dateText(today));
    date1->setText(dateText(today));
    date2->setText(dateText(QDate(today.year(), today.month(), today.daysInMonth())));
    // Checking an already checked radio button emits nothing, so optionChanged is called directly
    // in that case to still apply enabling and focus.
    if (rb1->isChecked())
        optionChanged();
    else
        rb1->setChecked(true);
    // The caption is cleared until a query succeeds, since it describes the loaded rows.
    Label1->clear();
    setFilterOpen(true);
}

void TfrmShedule::setFilterOpen(bool open)
{
    pFilt->setVisible(open);
    // Signals are blocked so that syncing the check state does not emit toggled, which is
    // connected back to this method.
    btnFilt->blockSignals(true);
    btnFilt->setChecked(open);
    btnFilt->blockSignals(false);
    btnFilt->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

void TfrmShedule::optionChanged()
{
    // The due option (rb1) uses only date0. The week options (rb3, rb4) fill the range themselves,
    // so all three boxes are disabled. The period options (rb2, rb5) use the from/to pair.
    const bool due = rb1->isChecked();
    const bool week = rb3->isChecked() || rb4->isChecked();
    date0->setEnabled(due);
    date1->setEnabled(!due && !week);
    date2->setEnabled(!due && !week);
    // The computed week is written into the from/to boxes so the user sees the range the query
    // will use.
    if (week) {
        const DateRange r =
            weekRange(rb3->isChecked() ? VisitPeriod::ThisWeek : VisitPeriod::NextWeek, today);
        date1->setText(dateText(r.from));
        date2->setText(dateText(r.to));
    }
    if (due)
        date0->setFocus();
    else if (!week)
        date1->setFocus();
}

void TfrmShedule::date1Changed()
{
    // afterFromChanged may move the "to" date after the start changes; an invalid result leaves
    // the box untouched.
    const DateRange r =
        afterFromChanged({parseDate(date1->text().trimmed()), parseDate(date2->text().trimmed())});
    if (r.to.isValid())
        date2->setText(dateText(r.to));
}

void TfrmShedule::date2Changed()
{
    // The mirror of date1Changed: changing the end date may move the start, and only a valid
    // result is written.
    const DateRange r =
        afterToChanged({parseDate(date1->text().trimmed()), parseDate(date2->text().trimmed())});
    if (r.from.isValid())
        date1->setText(dateText(r.from));
}

// Empty text passes with an invalid date, so unused or blank boxes do not block a query. Bad text
// shows an error, reopens the panel and selects the text for correction. A false return stops the
// caller.
bool TfrmShedule::readDate(QLineEdit *box, QDate *date)
{
    const QString text = box->text().trimmed();
    *date = parseDate(text);
    if (text.isEmpty() || date->isValid())
        return true;
    session_.prompt->show(Prompt::errorCaption(), QStringLiteral("Невалидна дата: ") + text,
                          PromptIcon::Error);
    setFilterOpen(true);
    box->setFocus();
    box->selectAll();
    return false;
}

void TfrmShedule::btnSprClick()
{
    QDate day, from, to;
    // All three boxes are checked even when disabled, and evaluation stops at the first bad one so
    // only one error is shown.
    if (!readDate(date0, &day) || !readDate(date1, &from) || !readDate(date2, &to))
        return;
    // The due option is the fallback, so with no button checked the query runs as "due by" with
    // rb1's caption.
    VisitPeriod period = VisitPeriod::DueBy;
    QString caption = rb1->text();
    if (rb2->isChecked()) {
        period = VisitPeriod::OpenIn;
        caption = rb2->text();
    } else if (rb3->isChecked() || rb4->isChecked() || rb5->isChecked()) {
        period = rb3->isChecked()   ? VisitPeriod::ThisWeek
                 : rb4->isChecked() ? VisitPeriod::NextWeek
                                    : VisitPeriod::AllIn;
        caption = (rb3->isChecked() ? rb3 : rb4->isChecked() ? rb4 : rb5)->text();
    }
    const auto q = scheduleQuery(period, caption, day, from, to);
    // An empty result from scheduleQuery means the inputs cannot form a query; the panel reopens
    // for correction and the grid keeps its previous rows.
    if (!q) {
        setFilterOpen(true);
        date0->setFocus();
        return;
    }
    try {
        grid->setQuery(*session_.db, q->sql, q->params);
    } catch (const data::DbError &e) {
        // After a database error focus goes to the date box of the active option: date0 for the
        // due option, otherwise the start date.
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        setFilterOpen(true);
        (rb1->isChecked() ? date0 : date1)->setFocus();
        return;
    }
    // Only a successful query sets loaded_, so reload does nothing before the first one.
    loaded_ = true;
    // The caption comes back from scheduleQuery rather than from the radio text passed in, so it
    // can carry the dates used.
    Label1->setText(q->caption);
    const std::pair<const char *, const char *> captions[] = {
        {"DateVisit", "Дата"},         {"AMPM", "Час"},
        {"Clerk", "Служител"},         {"visited", "Извършено"},
        {"DateReport", "Отчетено на"}, {"ClientName", "Клиент"},
        {"ClientAdres", "Адрес"},      {"Type", "Вид"},
        {"field1", "Поръчка №"},       {"idContract", "Договор №"}};
    for (const auto &[column, text] : captions)
        grid->setColumnCaption(QLatin1String(column), QString::fromUtf8(text));
    grid->setColumnVisible(QStringLiteral("id"), false);
    grid->setColumnVisible(QStringLiteral("Notes"), false);
    grid->setColumnFormatter(QStringLiteral("DateVisit"),
                             [](const QVariant &v) { return dateText(data::storedDate(v)); });
    // Only true shows "Да"; false and null show blank, as does a contract id of zero or less
    // below.
    grid->setColumnFormatter(QStringLiteral("visited"),
                             [](const QVariant &v) { return v.toBool() ? QStringLiteral("Да") : QString(); });
    grid->setColumnFormatter(QStringLiteral("idContract"),
                             [](const QVariant &v) { return v.toInt() > 0 ? v.toString() : QString(); });
    // The panel collapses after a successful load to give the grid room, and the first row is
    // selected only when there are rows.
    setFilterOpen(false);
    fit();
    if (!grid->isEmpty()) {
        grid->setCurrentSourceRow(0);
        grid->setFocus();
    }
}

void TfrmShedule::reload()
{
    if (!loaded_)
        return;
    // The selected visit id is kept across the re-query. If that row no longer exists, the
    // first-row selection made by btnSprClick stays.
    const qint64 id = currentVisit();
    btnSprClick();
    if (const int row = grid->sourceRowWhere(QStringLiteral("id"), id); row >= 0)
        grid->setCurrentSourceRow(row);
}

void TfrmShedule::fit()
{
    if (!grid->isEmpty())
        grid->bestFit();
}

qint64 TfrmShedule::currentVisit() const
{
    // Zero stands for "no selection": an empty grid or no current row.
    return !grid->isEmpty() && grid->currentSourceRow() >= 0
               ? grid->currentValue(QStringLiteral("id")).toLongLong()
               : 0;
}

void TfrmShedule::mnWorkCardClick()
{
    const auto visit = loadVisit(*session_.db, currentVisit());
    if (!visit)
        return;
    const WorkPaper paper = workPaper(*session_.db, *visit);
    // workPaper decides what the work card means for this visit. It may be refused with a message,
    // print an order's card, open a maintenance order window for a mounted device, or report a
    // vanished mounting. Every case except Nothing and a plain printed card reloads afterwards.
    switch (paper.action) {
    case WorkPaper::Refused:
        session_.prompt->show(Prompt::messageCaption(), paper.message, PromptIcon::Warning);
        return;
    case WorkPaper::OrderCard: printOrderCard(paper.order); return;
    case WorkPaper::MaintenanceOrder:
        maintenanceOrder(*visit, paper.device);
        reload();
        return;
    case WorkPaper::MountingGone:
        session_.prompt->show(Prompt::messageCaption(), paper.message, PromptIcon::Warning);
        reload();
        return;
    case WorkPaper::Nothing: return;
    }
}

void TfrmShedule::printOrderCard(qint64 order)
{
    data::Database &db = *session_.db;
    const auto record = orders::loadOrderRecord(db, order);
    if (!record) {
        session_.prompt->show(Prompt::messageCaption(), orders::noSuchOrderText(order), PromptIcon::Warning);
        return;
    }
    // Mounting and maintenance orders print on the conditioner template, all others on the service
    // card. The lambda receives fillTemplate's matrix flag and builds the values for the chosen
    // template.
    const bool field = record->codeGet == QLatin1String(kOrderMounting) ||
                       record->codeGet == QLatin1String(kOrderMaintenance);
    const documents::OrderData od = documents::loadOrderData(db, int(order));
    const documents::ShopData shop = documents::loadShopData(db);
    const auto doc = documents::fillTemplate(
        field ? documents::DocumentKind::Conditioners : documents::DocumentKind::ServiceCard, session_,
        [&](bool matrix) {
            return field ? documents::conditionerValues(od, shop, matrix)
                         : documents::serviceCardValues(od, shop, matrix);
        });
    // Nothing is output when filling the template fails.
    if (doc.ok)
        output(doc, QStringLiteral("Работна карта към поръчка № %1").arg(order));
}

void TfrmShedule::mnOtchetClick()
{
    const auto visit = loadVisit(*session_.db, currentVisit());
    if (!visit)
        return;
    // recordCheck is given today so it can judge the visit against the current date. Its action
    // picks one of four ways to record the visit.
    const RecordCheck check = recordCheck(*session_.db, *visit, today);
    switch (check.action) {
    case RecordCheck::Refused:
        session_.prompt->show(Prompt::messageCaption(), check.message, PromptIcon::Warning);
        return;
    case RecordCheck::Subscription: {
        // Subscription visits are recorded from the clerk and note entered in TfrmVisit.
        // Cancelling that window records nothing and skips the reload.
        contracts::TfrmVisit w(*session_.db, this);
        if (w.exec() != QDialog::Accepted)
            return;
        // A false result means another entry already recorded the visit; the grid is reloaded
        // either way to show its current state.
        if (!recordSubscriptionVisit(session_, visit->id, w.clerkId(), w.note(), today))
            session_.prompt->show(Prompt::messageCaption(), QStringLiteral("Тази заявка вече е отчетена"),
                                  PromptIcon::Warning);
        reload();
        return;
    }
    case RecordCheck::NoTechnicians:
        session_.prompt->show(Prompt::messageCaption(), check.message, PromptIcon::Warning);
        // The clerk list opens only when a handler for it is set.
        if (openClerks)
            openClerks();
        return;
    case RecordCheck::Completion:
        // Completion goes to the order's completion window when that callback is set; the reload
        // runs regardless.
        if (openCompletion)
            openCompletion(check.order);
        reload();
        grid->setFocus();
        return;
    }
}

void TfrmShedule::mnDeleteClick()
{
    const auto visit = loadVisit(*session_.db, currentVisit());
    if (!visit)
        return;
    // A non-empty refusal blocks deletion and is shown as is.
    if (const QString refusal = deleteRefusal(*visit); !refusal.isEmpty()) {
        session_.prompt->show(Prompt::messageCaption(), refusal, PromptIcon::Warning);
        return;
    }
    // The question defaults to No, and only an explicit Yes proceeds. Only the visit request is
    // removed; the order stays.
    if (session_.prompt->askProposing(
            QStringLiteral("Изтриване"),
            QStringLiteral("Това действие няма да изтрие поръчката, а само заявката за посещение!\n"
                           "Желаете ли изтриете заявката от списъка за посещения?"),
            PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return;
    deleteVisit(session_, visit->id);
    reload();
}

void TfrmShedule::mnNewPorClick()
{
    // The right is checked again here as well as by disabling the menu item, so a direct call
    // without the right does nothing.
    if (!session_.hasRight(Right::NewOrder))
        return;
    newRepairOrder();
    reload();
}

void TfrmShedule::mnClimaClick()
{
    // Unlike the repair order, this window is opened without a right check here.
    newMounting();
    reload();
}

void TfrmShedule::mnPrnGridClick()
{
    // An empty grid prints nothing. Otherwise the window title is the print heading, with the
    // filter caption below it.
    if (grid->isEmpty())
        return;
    grid->setPrintTitle(windowTitle(), {Label1->text()});
    grid->printPreview();
}

} // namespace morlenta::clima
