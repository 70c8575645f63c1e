/*
 * Order register window. A filter panel offers ready-made lists (radio buttons, some with a
 * period) and a criteria search. Each produces a RegisterQuery, which runQuery loads into dtPor,
 * totals, and keeps in query_ so that later changes (note, waiting for parts, external dispatch,
 * edit) can run it again. The current row decides through orderCommands which toolbar and
 * context-menu commands are enabled, and loads the order's external repairs, parts and work into
 * the small tables. Work in other windows goes through the callbacks orderCommand, showExternals,
 * output and showReadyCard. Columns are set up once, on the first non-empty result.
 */
#include "orders/tfrm_spr_por.h"

#include "common/labels.h"
#include "common/local_settings.h"
#include "common/money.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "documents/document_output.h"
#include "documents/document_templates.h"
#include "documents/document_values.h"
#include "documents/tfrm_prn_card.h"
#include "orders/external_dispatch.h"
#include "orders/external_panel.h"
#include "orders/order_intake.h"
#include "orders/order_work.h"
#include "orders/tfrm_edit_por.h"
#include "platform/data_grid.h"
#include "platform/form_widgets.h"
#include "platform/grid_model.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace morlenta::orders {

namespace {

// Read-only table without row numbers; the last column stretches to fill the width.
QTableView *smallTable(QWidget *parent, const char *name, QStandardItemModel *model)
{
    auto *t = new QTableView(parent);
    t->setObjectName(QLatin1String(name));
    t->setModel(model);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// clear() also drops the header labels, so the captions are set again on every fill. Each cell
// becomes a plain text item.
void fillModel(QStandardItemModel *model, const QList<QStringList> &rows, const QStringList &captions)
{
    model->clear();
    model->setHorizontalHeaderLabels(captions);
    for (const QStringList &cells : rows) {
        QList<QStandardItem *> row;
        for (const QString &text : cells)
            row << new QStandardItem(text);
        model->appendRow(row);
    }
}

QString amount(double v)
{
    // amountText pads its result; the padding is trimmed for the small tables.
    return amountText(v).trimmed();
}

// The state column's picture: a sign before the state's text.
QString stateWithPicture(const QVariant &v)
{
    // One sign per state 1 to 8, with index 0 as a filler so the state value indexes the array
    // directly. Any state outside 1 to 8 shows as empty text.
    static const char16_t *kSigns[] = {u"", u"●", u"⌛", u"✔", u"✔", u"➜", u"✖", u"✖", u"✖"};
    const int s = v.toInt();
    if (s < 1 || s > 8)
        return {};
    return QString::fromUtf16(kSigns[s]) + QLatin1Char(' ') + orderStateText(v);
}

} // namespace

TfrmSprPor::TfrmSprPor(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmSprPor"));
    setWindowTitle(QStringLiteral("Справка за поръчки"));
    setSizeGripEnabled(true);
    // Default outputs: documents go through outputDocument with the session's prompt and settings,
    // and the ready card opens as a modal TfrmPrnCard. The order id is narrowed to int for that
    // card.
    output = [this](const documents::FilledDocument &doc, const QString &title) {
        documents::outputDocument(doc, *session_.prompt, *session_.settings, this, title);
    };
    showReadyCard = [this](qint64 idPor) {
        documents::TfrmPrnCard w(*session_.db, *session_.prompt, *session_.settings, session_.templatesFolder,
                                 session_.printFooter, int(idPor), this);
        w.exec();
    };
    // The three models must exist before buildGrid, because smallTable attaches them to the tables
    // it creates.
    partsModel_ = new QStandardItemModel(this);
    trudModel_ = new QStandardItemModel(this);
    extModel_ = new QStandardItemModel(this);
    buildFilter();
    buildGrid();
    resize(985, 695);
    if (const QScreen *s = QGuiApplication::primaryScreen(); s && s->geometry().width() <= 1024)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Starts from the default filter state: ready list rb1, current month, cleared criteria.
    formShow();
}

TfrmSprPor::~TfrmSprPor() = default;

void TfrmSprPor::buildFilter()
{
    pnlFilter = new QGroupBox(QStringLiteral("Търсене"), this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->setCheckable(true);
    auto *lists = new QGroupBox(QStringLiteral("Готови справки"), pnlFilter);
    rb1 = new QRadioButton(QStringLiteral("Неотчетени (неизпълнени) ремонти"), lists);
    rb6 = new QRadioButton(QStringLiteral("Неотчетени с изтекъл срок"), lists);
    rb2 = new QRadioButton(QStringLiteral("Готови, но непредадени"), lists);
    rb3 = new QRadioButton(QStringLiteral("Приети уреди за период"), lists);
    rb4 = new QRadioButton(QStringLiteral("Извършени ремонти за период"), lists);
    rb5 = new QRadioButton(QStringLiteral("Платени ремонти за период"), lists);
    rb7 = new QRadioButton(QStringLiteral("Чакащи части"), lists);
    rb8 = new QRadioButton(QStringLiteral("Във външен сервиз"), lists);
    rb9 = new QRadioButton(QStringLiteral("Касови апарати с протокол, изтичащ днес"), lists);
    // Radio buttons are laid out in this order, not in creation order, so rows run rb1, rb6, rb7,
    // rb8, rb9, then rb2 to rb5. rbNames must stay index-aligned with rbs.
    const char *rbNames[] = {"rb1", "rb6", "rb7", "rb8", "rb9", "rb2", "rb3", "rb4", "rb5"};
    QRadioButton *rbs[] = {rb1, rb6, rb7, rb8, rb9, rb2, rb3, rb4, rb5};
    constexpr int kLists = int(std::size(rbs));
    date1 = clearableDateEdit(lists, "date1");
    date2 = clearableDateEdit(lists, "date2");
    BitBtn1 = new QPushButton(QStringLiteral("Покажи"), lists);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *lg = new QGridLayout(lists);
    for (int i = 0; i < kLists; ++i) {
        rbs[i]->setObjectName(QLatin1String(rbNames[i]));
        lg->addWidget(rbs[i], i, 0, 1, 4);
        // Whichever radio toggles, the dates are enabled only for the three period lists rb3, rb4
        // and rb5.
        connect(rbs[i], &QRadioButton::toggled, this, [this] {
            const bool period = rb3->isChecked() || rb4->isChecked() || rb5->isChecked();
            date1->setEnabled(period);
            date2->setEnabled(period);
        });
    }
    // The period row sits under the nine radios, at row kLists (9), with the show button one row
    // lower.
    lg->addWidget(new QLabel(QStringLiteral("от"), lists), kLists, 0);
    lg->addWidget(date1, kLists, 1);
    lg->addWidget(new QLabel(QStringLiteral("до"), lists), kLists, 2);
    lg->addWidget(date2, kLists, 3);
    lg->addWidget(BitBtn1, kLists + 1, 3);

    auto *crit = new QGroupBox(QStringLiteral("Търсене по критерии"), pnlFilter);
    ePorNo = namedLineEdit(crit, "ePorNo");
    eNames = namedLineEdit(crit, "eNames");
    eAdres = namedLineEdit(crit, "eAdres");
    ePhone = namedLineEdit(crit, "ePhone");
    eArt = namedComboBox(crit, "eArt");
    eMarka = namedComboBox(crit, "eMarka");
    eModel = namedLineEdit(crit, "eModel");
    eSN = namedLineEdit(crit, "eSN");
    eClerk = namedComboBox(crit, "eClerk");
    eWarr = namedComboBox(crit, "eWarr");
    eWarr->addItems({QStringLiteral("Без избор"), QStringLiteral("Негаранционен ремонт"),
                     QStringLiteral("Собствена гаранция"), QStringLiteral("Външна гаранция")});
    eOuter = namedLineEdit(crit, "eOuter");
    fdate1 = clearableDateEdit(crit, "fdate1");
    fdate2 = clearableDateEdit(crit, "fdate2");
    BitBtn2 = new QPushButton(QStringLiteral("Търси"), crit);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *cg = new QGridLayout(crit);
    struct Item {
        const char *label;
        QWidget *w;
    };
    // Two items per row: row i/2, label column (i%2)*2, field beside it. The 11 items fill rows 0
    // to 5, the last one at row 5, column 0. The acceptance dates then go on row last = 6 and the
    // search button on row 7.
    const Item items[] = {{"Поръчка №", ePorNo}, {"Клиент", eNames},        {"Адрес", eAdres},
                          {"Телефон", ePhone},   {"Артикул", eArt},         {"Марка", eMarka},
                          {"Модел", eModel},     {"Сериен номер", eSN},     {"Техник", eClerk},
                          {"Гаранция", eWarr},   {"Външна поръчка", eOuter}};
    int i = 0;
    for (const Item &it : items) {
        cg->addWidget(new QLabel(QString::fromUtf8(it.label), crit), i / 2, (i % 2) * 2);
        cg->addWidget(it.w, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    const int last = (i + 1) / 2;
    cg->addWidget(new QLabel(QStringLiteral("Приети след"), crit), last, 0);
    cg->addWidget(fdate1, last, 1);
    cg->addWidget(new QLabel(QStringLiteral("Приети преди"), crit), last, 2);
    cg->addWidget(fdate2, last, 3);
    cg->addWidget(BitBtn2, last + 1, 3);

    auto *fl = new QHBoxLayout(pnlFilter);
    fl->addWidget(lists);
    fl->addWidget(crit, 1);
    // Unticking the group box folds the filter away.
    connect(pnlFilter, &QGroupBox::toggled, this, [this](bool on) {
        for (QWidget *w : pnlFilter->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly))
            w->setVisible(on);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSprPor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSprPor::BitBtn2Click);
    // Typing an order number disables the other criteria (see numberEdited).
    connect(ePorNo, &QLineEdit::textChanged, this, &TfrmSprPor::numberEdited);
    // The flag tells periodChanged which end of the period was edited.
    connect(date1, &QDateEdit::dateChanged, this, [this] { periodChanged(date1, date2, true); });
    connect(date2, &QDateEdit::dateChanged, this, [this] { periodChanged(date1, date2, false); });
    connect(fdate1, &QDateEdit::dateChanged, this, [this] { periodChanged(fdate1, fdate2, true); });
    connect(fdate2, &QDateEdit::dateChanged, this, [this] { periodChanged(fdate1, fdate2, false); });
    // Installed on every widget in the filter at this point, including the date editors' inner
    // fields, so Enter anywhere in the filter runs a search (see eventFilter).
    for (QWidget *w : pnlFilter->findChildren<QWidget *>())
        w->installEventFilter(this);
}

void TfrmSprPor::buildGrid()
{
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    lblFilter = new QLabel(this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    QFont bold = lblFilter->font();
    bold.setBold(true);
    lblFilter->setFont(bold);
    dtPor = new DataGrid(this);
    dtPor->setObjectName(QStringLiteral("dtPor"));
    dtPor->setPrompt(session_.prompt);
    dtPor->setPrintFooter(session_.printFooter);
    dtPor->setExportName(QStringLiteral("spr_porychki"));
    // Rows are keyed by order number; currentOrder reads the same column.
    dtPor->setKeyColumn(QStringLiteral("idPor"));
    // A long list (a common surname among a million orders) shows its first rows at once.
    dtPor->setFirstRows(1000);

    // Creates a named action, connects it to the given member or lambda, and adds it to the
    // toolbar.
    auto act = [this](const char *name, const QString &caption, auto slot) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        toolBar->addAction(a);
        return a;
    };
    // The mode numbers match the TfrmOtchet modes: 1 completion, 2 payment, 0 parts issue.
    btnOtchet = act("btnOtchet", QStringLiteral("Отчет"), [this] {
        if (orderCommand)
            orderCommand(1);
    });
    btnPay = act("btnPay", QStringLiteral("Плащане"), [this] {
        if (orderCommand)
            orderCommand(2);
    });
    btnParts = act("btnParts", QStringLiteral("Части"), [this] {
        if (orderCommand)
            orderCommand(0);
    });
    btnExport = act("btnExport", QStringLiteral("Външен сервиз"), &TfrmSprPor::btnExportClick);
    btnExport->setVisible(session_.hasRight(Right::ExternalService));
    // After the external-repairs window returns, the list is reloaded, since that window may have
    // changed the order's state.
    TBItem2 = act("TBItem2", QStringLiteral("Външни ремонти"), [this] {
        const qint64 idPor = currentOrder();
        if (idPor > 0 && showExternals && session_.hasRight(Right::ExternalService)) {
            showExternals(idPor);
            reload();
        }
    });
    TBItem2->setVisible(session_.hasRight(Right::ExternalService));
    mnWaitPart = act("mnWaitPart", QStringLiteral("Чака части"), &TfrmSprPor::mnWaitPartClick);
    prnPor = act("prnPor", QStringLiteral("Сервизна карта"), &TfrmSprPor::prnPorClick);
    popPrnCard = act("popPrnCard", QStringLiteral("Карта за готовност"), &TfrmSprPor::popPrnCardClick);
    btnEditPor = act("btnEditPor", QStringLiteral("Редакция"), &TfrmSprPor::btnEditPorClick);
    btnEditPor->setVisible(session_.hasRight(Right::EditOrder));
    toolBar->addSeparator();
    mnInfo = act("mnInfo", QStringLiteral("Информация"), &TfrmSprPor::mnInfoClick);
    mnInfo->setCheckable(true);
    // Loading is finished before printing and export, so neither is limited to the first rows
    // shown. The print title carries the query's description and the total lines.
    prnGrid = act("prnGrid", QStringLiteral("Печат"), [this] {
        dtPor->finishLoading();
        dtPor->setPrintTitle(windowTitle(), QStringList{query_.description} + totalLines_);
        dtPor->printPreview();
    });
    popExcel = act("popExcel", QStringLiteral("Експорт"), [this] {
        dtPor->finishLoading();
        dtPor->exportWithDialog();
    });
    toolBar->addSeparator();
    for (const char *name : {"expandOne", "collapseOne", "fullExpand", "fullCollapse", "grBestFit"})
        toolBar->addAction(dtPor->action(QLatin1String(name)));
    TBItem11 = act("TBItem11", QStringLiteral("Колони"),
                   [this] { dtPor->showColumnChooser(!dtPor->columnChooserVisible()); });
    TBItem1 = act("TBItem1", QStringLiteral("Запис на изгледа"), [this] { dtPor->saveLayout(); });
    // The context menu shares these same actions, so enabling or disabling them affects both the
    // toolbar and the menu.
    for (QAction *a :
         {btnOtchet, btnPay, btnParts, btnExport, TBItem2, mnWaitPart, prnPor, popPrnCard, btnEditPor})
        dtPor->contextMenu()->addAction(a);

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    porParts = smallTable(pnlInfo, "porParts", partsModel_);
    porTrud = smallTable(pnlInfo, "porTrud", trudModel_);
    eNote = new QPlainTextEdit(pnlInfo);
    eNote->setObjectName(QStringLiteral("eNote"));
    btnSaveNote = new QPushButton(QStringLiteral("Запис на бележката"), pnlInfo);
    btnSaveNote->setObjectName(QStringLiteral("btnSaveNote"));
    auto *il = new QGridLayout(pnlInfo);
    il->addWidget(new QLabel(QStringLiteral("Части"), pnlInfo), 0, 0);
    il->addWidget(new QLabel(QStringLiteral("Труд"), pnlInfo), 0, 1);
    il->addWidget(new QLabel(QStringLiteral("Бележка"), pnlInfo), 0, 2);
    il->addWidget(porParts, 1, 0);
    il->addWidget(porTrud, 1, 1);
    il->addWidget(eNote, 1, 2);
    il->addWidget(btnSaveNote, 2, 2);
    pnlInfo->hide();
    connect(btnSaveNote, &QPushButton::clicked, this, &TfrmSprPor::saveNote);

    // Shown only while the current order has external-repair rows (see loadRelated).
    tExt = smallTable(this, "tExt", extModel_);
    tExt->setMaximumHeight(110);
    tExt->hide();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(tExt, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlFilter);
    layout->addWidget(toolBar);
    layout->addWidget(lblFilter);
    layout->addWidget(dtPor, 1);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    layout->addWidget(lblTotal);
    layout->addWidget(pnlInfo);
    layout->addLayout(bottom);
    // Overlay for sending the order to an outside service. Recording and cancelling are handled by
    // bRecExpClick and closeExternalPanel.
    pnlExt = new ExternalPanel(session_, this);
    connect(pnlExt->bRecExp, &QPushButton::clicked, this, &TfrmSprPor::bRecExpClick);
    connect(pnlExt->bCancel, &QPushButton::clicked, this, &TfrmSprPor::closeExternalPanel);
    connect(dtPor, &DataGrid::currentRecordChanged, this, &TfrmSprPor::currentChanged);
}

void TfrmSprPor::setUpColumns()
{
    // Once, on the first result, so that the stored layout finds every column.
    columnsReady_ = true;
    // Calculated columns translate raw codes into text: typeWarr into a warranty, codeGet into the
    // order kind. A null typeWarr stays empty.
    dtPor->addCalculatedColumn(QStringLiteral("Warranty"), QStringLiteral("Гаранция"),
                               [this](const QAbstractItemModel &, int row) -> QVariant {
                                   const QVariant v = dtPor->gridModel()->rawValue(
                                       row, dtPor->gridModel()->columnIndex(QStringLiteral("typeWarr")));
                                   return v.isNull() ? QVariant() : QVariant(warrantyText(v));
                               });
    dtPor->addCalculatedColumn(QStringLiteral("typePor"), QStringLiteral("Вид"),
                               [this](const QAbstractItemModel &, int row) -> QVariant {
                                   return orderKindText(dtPor->gridModel()->rawValue(
                                       row, dtPor->gridModel()->columnIndex(QStringLiteral("codeGet"))));
                               });
    // The currency depends on the day: the pay date for paid orders, today otherwise. The result
    // is cached per day in ownOfDay_, which runQuery clears, so rows paid on the same day cost one
    // orderCurrency call.
    dtPor->addCalculatedColumn(
        QStringLiteral("Currency"), QStringLiteral("Валута"),
        [this](const QAbstractItemModel &, int row) -> QVariant {
            GridModel *m = dtPor->gridModel();
            const bool payed = m->rawValue(row, m->columnIndex(QStringLiteral("payed"))).toBool();
            const QDate paid = m->rawValue(row, m->columnIndex(QStringLiteral("payDate"))).toDate();
            const QDate day = payed && paid.isValid() ? paid : QDate::currentDate();
            auto it = ownOfDay_.find(day);
            if (it == ownOfDay_.end())
                it = ownOfDay_.insert(day, orderCurrency(*session_.db, payed, paid, QDate::currentDate()));
            return currencyLabel(*it);
        });
    dtPor->addLookupColumn(QStringLiteral("Technician"), QStringLiteral("Техник"), QStringLiteral("idClerk"),
                           [this](const QVariant &id) -> QVariant { return clerkNames_.value(id.toInt()); });
    // This list sets both the captions and the display order. Null captions mark the calculated
    // columns, which got their caption when they were added. Any loaded column not listed here is
    // hidden; the comparison ignores case.
    const QList<std::pair<const char *, const char *>> captions = {
        {"idPor", "Поръчка №"},       {"payed", "Платена"},
        {"PorDate", "Приета"},        {"readyDate", "Готова на"},
        {"payDate", "Платена на"},    {"Unp", "УНП"},
        {"ready", "Готова"},          {"Art", "Артикул"},
        {"Marka", "Марка"},           {"Model", "Модел"},
        {"Serial", "Сериен номер"},   {"taksa", "Такса"},
        {"sumTrud", "Труд"},          {"sumParts", "Части"},
        {"sumAll", "Общо"},           {"Currency", nullptr},
        {"clientNames", "Клиент"},    {"clientAdres", "Адрес"},
        {"clientPhones", "Телефони"}, {"Technician", nullptr},
        {"Fiscal", "Фискална памет"}, {"External", "Външен сервиз"},
        {"Warranty", nullptr},        {"WarName", "Гарант"},
        {"typePor", nullptr},         {"Pech", "Печалба"},
        {"porState", "Състояние"},    {"Transport", "Транспорт"},
    };
    QStringList shown;
    for (const auto &[name, caption] : captions) {
        if (caption)
            dtPor->setColumnCaption(QLatin1String(name), QString::fromUtf8(caption));
        shown << QLatin1String(name);
    }
    for (const QString &name : dtPor->gridModel()->columnNames())
        if (!shown.contains(name, Qt::CaseInsensitive))
            dtPor->setColumnVisible(name, false);
    int position = 0;
    for (const QString &name : shown)
        dtPor->moveColumn(name, position++);
    dtPor->setColumnFormatter(QStringLiteral("porState"), stateWithPicture);
    for (const char *flag : {"ready", "payed"})
        dtPor->setColumnFormatter(QLatin1String(flag), [](const QVariant &v) {
            return v.toBool() ? QStringLiteral("да") : QString();
        });
    // With the Profit right, the money columns are summed; otherwise the profit column is
    // forbidden.
    const bool profit = session_.hasRight(Right::Profit);
    if (profit)
        dtPor->setSummedColumns({QStringLiteral("taksa"), QStringLiteral("sumTrud"),
                                 QStringLiteral("sumParts"), QStringLiteral("sumAll"), QStringLiteral("Pech"),
                                 QStringLiteral("Transport")});
    else
        dtPor->setForbiddenColumns({QStringLiteral("Pech")}); // a stored layout cannot bring it back
    dtPor->setLayoutKey(QStringLiteral("SprPor"), &session_.settings->raw());
}

void TfrmSprPor::fillLists()
{
    OrderIntake lists(*session_.db);
    // Index 0 of each combo means "no choice", so a selected index of 1 or more is a real article
    // or brand.
    for (auto [box, items] : {std::pair{eArt, lists.articles()}, std::pair{eMarka, lists.brands()}}) {
        box->clear();
        box->addItem(QStringLiteral("Без избор"));
        box->addItems(items);
    }
    technicians_ = registerTechnicians(*session_.db);
    eClerk->clear();
    eClerk->addItem(QStringLiteral("Без избор"));
    clerkNames_ = clerkNames(*session_.db);
    // eClerk items follow technicians_ in order, so combo index t maps to technicians_[t - 1] in
    // BitBtn2Click.
    for (const RegisterTechnician &t : technicians_)
        eClerk->addItem(t.listed);
}

void TfrmSprPor::formShow()
{
    today_ = QDate::currentDate();
    pnlFilter->setChecked(true);
    // Order commands, print, export and info stay disabled until a list with rows is loaded.
    enableOrderCommands(false);
    for (QAction *a : {prnGrid, popExcel, mnInfo})
        a->setEnabled(false);
    // correcting_ keeps periodChanged from adjusting while the default period is set: from the 1st
    // of the current month to today. On the 17th, for example, that gives the 1st to the 17th.
    correcting_ = true;
    date1->setDate(QDate(today_.year(), today_.month(), 1));
    date2->setDate(today_);
    correcting_ = false;
    fillLists();
    for (QLineEdit *e : {ePorNo, eNames, eAdres, ePhone, eModel, eSN, eOuter})
        e->clear();
    for (QComboBox *c : {eArt, eMarka, eClerk, eWarr})
        c->setCurrentIndex(0);
    clearDate(fdate1);
    clearDate(fdate2);
    rb1->setChecked(true);
    date1->setEnabled(false);
    date2->setEnabled(false);
    pnlInfo->hide();
    mnInfo->setChecked(false);
    pnlExt->hide();
}

void TfrmSprPor::clearDate(QDateEdit *e)
{
    setDateOf(e, QDate());
}

// correctPeriod adjusts the pair with the edited end in mind. The corrected dates are written back
// under correcting_, so the resulting dateChanged signals do not recurse into this method.
void TfrmSprPor::periodChanged(QDateEdit *from, QDateEdit *to, bool fromChanged)
{
    if (correcting_)
        return;
    QDate f = dateOf(from), t = dateOf(to);
    correctPeriod(f, t, fromChanged, today_);
    correcting_ = true;
    setDateOf(from, f);
    setDateOf(to, t);
    correcting_ = false;
}

void TfrmSprPor::numberEdited(const QString &text)
{
    // The number is the only criterion once typed.
    const bool free = text.trimmed().isEmpty();
    // The other criteria are cleared and disabled together, and they become usable again once the
    // number field is emptied.
    if (!free) {
        for (QLineEdit *e : {eNames, eAdres, ePhone, eModel, eSN, eOuter})
            e->clear();
        for (QComboBox *c : {eArt, eMarka, eClerk, eWarr})
            c->setCurrentIndex(0);
        clearDate(fdate1);
        clearDate(fdate2);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{eNames, eAdres, ePhone, eModel, eSN, eOuter, eArt,
                                                       eMarka, eClerk, eWarr, fdate1, fdate2})
        w->setEnabled(free);
}

bool TfrmSprPor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QWidget *w = qobject_cast<QWidget *>(watched);
            // Enter from a radio button, a period date or a period date's inner field runs the
            // ready list. Enter anywhere else runs the criteria search. The key event is consumed
            // in both cases.
            const bool lists = qobject_cast<QRadioButton *>(w) || w == date1 || w == date2 ||
                               (w && (w->parentWidget() == date1 || w->parentWidget() == date2));
            if (lists)
                BitBtn1Click();
            else
                BitBtn2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSprPor::BitBtn1Click()
{
    // rb1, or no matching radio, gives the open list. When readyListQuery yields no query, nothing
    // is loaded.
    ReadyList list = ReadyList::Open;
    if (rb6->isChecked())
        list = ReadyList::Overdue;
    else if (rb7->isChecked())
        list = ReadyList::WaitingParts;
    else if (rb8->isChecked())
        list = ReadyList::AtOutsideService;
    else if (rb9->isChecked())
        list = ReadyList::ProtocolsDue;
    else if (rb2->isChecked())
        list = ReadyList::ReadyUnpaid;
    else if (rb3->isChecked())
        list = ReadyList::TakenIn;
    else if (rb4->isChecked())
        list = ReadyList::Finished;
    else if (rb5->isChecked())
        list = ReadyList::Paid;
    if (const auto q = readyListQuery(list, dateOf(date1), dateOf(date2), today_, *session_.prompt))
        runQuery(*q);
}

void TfrmSprPor::showReadyList(ReadyList list, const QDate &day)
{
    // radios and kinds are parallel lists, and the radio at the matching position is checked.
    QRadioButton *const radios[] = {rb1, rb6, rb2, rb3, rb4, rb5, rb7, rb8, rb9};
    const auto kinds = {ReadyList::Open,         ReadyList::Overdue,          ReadyList::ReadyUnpaid,
                        ReadyList::TakenIn,      ReadyList::Finished,         ReadyList::Paid,
                        ReadyList::WaitingParts, ReadyList::AtOutsideService, ReadyList::ProtocolsDue};
    int i = 0;
    for (const ReadyList kind : kinds) {
        if (kind == list)
            radios[i]->setChecked(true);
        ++i;
    }
    // Checking a radio has already enabled or disabled the dates through its toggled handler. So
    // only period lists receive the given day, as both start and end, set under correcting_.
    if (date1->isEnabled()) {
        correcting_ = true;
        date1->setDate(day);
        date2->setDate(day);
        correcting_ = false;
    }
    BitBtn1Click();
}

void TfrmSprPor::BitBtn2Click()
{
    RegisterCriteria c;
    c.number = ePorNo->text();
    c.clientName = eNames->text();
    c.address = eAdres->text();
    c.phone = ePhone->text();
    if (eArt->currentIndex() >= 1)
        c.article = eArt->currentText();
    if (eMarka->currentIndex() >= 1)
        c.brand = eMarka->currentText();
    c.model = eModel->text();
    c.serial = eSN->text();
    // The technician is taken only for a real choice within range; index 0 means none.
    if (const int t = eClerk->currentIndex(); t >= 1 && t <= technicians_.size()) {
        c.technicianId = technicians_[t - 1].id;
        c.technicianListed = technicians_[t - 1].listed;
    }
    c.warrantyIndex = eWarr->currentIndex();
    c.warrantyText = eWarr->currentText();
    c.externalOrder = eOuter->text();
    c.from = dateOf(fdate1);
    c.to = dateOf(fdate2);
    for (QLineEdit *e : {ePorNo, eNames, eAdres, ePhone, eModel, eSN, eOuter})
        e->setText(e->text().trimmed());
    // The filter folds away only when a query was actually produced.
    if (const auto q = criteriaQuery(*session_.db, c, *session_.prompt)) {
        pnlFilter->setChecked(false);
        runQuery(*q);
    }
}

void TfrmSprPor::runQuery(const RegisterQuery &q)
{
    // The query is kept before loading, so reload and the command handlers run the same list
    // again. The window stays disabled while the wait message is up.
    query_ = q;
    setEnabled(false);
    {
        WaitMessage wait(*session_.prompt, QStringLiteral("Зареждане на поръчките, моля изчакайте ..."));
        try {
            dtPor->setQuery(*session_.db, q.sql(), q.params);
        } catch (const data::DbError &e) {
            setEnabled(true);
            session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
            return;
        }
    }
    setEnabled(true);
    lblFilter->setText(q.description);
    // The total in one currency: leva orders converted once the list reaches the euro.
    totalLines_.clear();
    ownOfDay_.clear();
    bool mixed = false;
    // The total comes from registerTotal rather than the grid's sums. When leva rows were
    // converted, a note line follows and the list counts as mixed.
    const bool any = !dtPor->isEmpty();
    if (any) {
        const stock::MoneyTotal total = registerTotal(*session_.db, q, QDate::currentDate());
        totalLines_ << total.text();
        if (total.converted())
            totalLines_ << total.note();
        mixed = total.converted();
    }
    lblTotal->setText(totalLines_.join(QLatin1Char('\n')));
    for (QAction *a : {prnGrid, popExcel, mnInfo})
        a->setEnabled(any);
    // An empty result disables the order commands and only warns; the columns are not set up yet.
    if (!any) {
        enableOrderCommands(false);
        session_.prompt->show(Prompt::messageCaption(),
                              QStringLiteral("Няма намерени данни по зададените критерии!"),
                              PromptIcon::Warning);
        return;
    }
    if (!columnsReady_) {
        setUpColumns();
        // Fitting measures many rows; after the first list the widths stay (grBestFit fits again).
        dtPor->bestFit();
    }
    // The column sums under the grid would add leva to euro.
    if (session_.hasRight(Right::Profit))
        dtPor->setSummedColumns(mixed ? QStringList()
                                      : QStringList{QStringLiteral("taksa"), QStringLiteral("sumTrud"),
                                                    QStringLiteral("sumParts"), QStringLiteral("sumAll"),
                                                    QStringLiteral("Pech"), QStringLiteral("Transport")});
    // Updating the commands for the current row finishes the load, since the row may have changed.
    dtPor->fullExpand();
    currentChanged();
}

qint64 TfrmSprPor::currentOrder() const
{
    // Returns 0 when there is no current row; every command treats 0 as "nothing to do".
    return dtPor->currentSourceRow() >= 0 ? dtPor->currentValue(QStringLiteral("idPor")).toLongLong() : 0;
}

void TfrmSprPor::enableOrderCommands(bool on)
{
    for (QAction *a :
         {btnOtchet, btnPay, btnParts, btnExport, TBItem2, mnWaitPart, prnPor, popPrnCard, btnEditPor})
        a->setEnabled(on);
    // The note follows the commands here; currentChanged then narrows it by the order's own rule.
    btnSaveNote->setEnabled(on);
    eNote->setReadOnly(!on);
}

void TfrmSprPor::currentChanged()
{
    const qint64 id = currentOrder();
    if (id == 0) {
        enableOrderCommands(false);
        return;
    }
    // orderCommands decides from the row's ready flag, payment flag, state and kind. TBItem2 is
    // enabled for any order.
    const OrderCommands c = orderCommands(dtPor->currentValue(QStringLiteral("ready")).toBool(),
                                          dtPor->currentValue(QStringLiteral("payed")).toBool(),
                                          dtPor->currentValue(QStringLiteral("porState")).toInt(),
                                          dtPor->currentValue(QStringLiteral("codeGet")).toString());
    btnOtchet->setEnabled(c.complete);
    btnParts->setEnabled(c.complete);
    btnPay->setEnabled(c.pay);
    btnExport->setEnabled(c.sendOut);
    TBItem2->setEnabled(true);
    mnWaitPart->setEnabled(c.waitParts);
    prnPor->setEnabled(c.complete);
    btnEditPor->setEnabled(c.complete);
    popPrnCard->setEnabled(c.readyCard);
    eNote->setReadOnly(!c.noteEditable);
    btnSaveNote->setEnabled(c.noteEditable);
    loadRelated(id);
}

void TfrmSprPor::loadRelated(qint64 idPor)
{
    QList<QStringList> rows;
    // External repairs and the note are refreshed for every row change. Parts and work are fetched
    // only while the info panel is visible.
    for (const ExternalRow &e : externalRows(*session_.db, idPor))
        rows << QStringList{e.contragent, dateText(e.sent), dateText(e.back),
                            e.success ? QStringLiteral("да") : QStringLiteral("не")};
    fillModel(extModel_, rows,
              {QStringLiteral("Сервиз"), QStringLiteral("Изпратена"), QStringLiteral("Върната"),
               QStringLiteral("Успешно")});
    tExt->setVisible(extModel_->rowCount() > 0);
    eNote->setPlainText(dtPor->currentValue(QStringLiteral("por_note")).toString());
    if (!pnlInfo->isVisible())
        return;
    rows.clear();
    for (const RegisterPart &p : registerParts(*session_.db, idPor))
        rows << QStringList{p.part, p.marka, p.type, QString::number(p.amnt), amount(p.priceLV)};
    fillModel(partsModel_, rows,
              {QStringLiteral("Част"), QStringLiteral("Марка"), QStringLiteral("Вид"), QStringLiteral("Бр."),
               QStringLiteral("Цена")});
    rows.clear();
    for (const WorkLine &w : workLines(*session_.db, idPor))
        rows << QStringList{w.trud, amount(w.pr1), amount(w.pr2)};
    fillModel(trudModel_, rows,
              {QStringLiteral("Операция"), QStringLiteral("Цена"), QStringLiteral("Техник")});
}

// Clears rows, totals and the small tables, so a reopened window starts empty. removeRows keeps
// the tables' headers.
void TfrmSprPor::done(int result)
{
    dtPor->clearRows();
    enableOrderCommands(false);
    for (QAction *a : {prnGrid, popExcel, mnInfo})
        a->setEnabled(false);
    lblFilter->clear();
    lblTotal->clear();
    totalLines_.clear();
    for (QStandardItemModel *m : {extModel_, partsModel_, trudModel_})
        m->removeRows(0, m->rowCount());
    eNote->clear();
    QDialog::done(result);
}

void TfrmSprPor::reload()
{
    // Only after a first non-empty result, which is the only case in which columnsReady_ is set.
    if (columnsReady_)
        runQuery(query_);
}

void TfrmSprPor::mnInfoClick()
{
    // Turning the panel on loads the current order's parts and work straight away.
    pnlInfo->setVisible(mnInfo->isChecked());
    if (const qint64 id = currentOrder())
        loadRelated(id);
}

void TfrmSprPor::saveNote()
{
    const qint64 id = currentOrder();
    // A read-only note means orderCommands does not allow editing it for this order.
    if (id == 0 || eNote->isReadOnly())
        return;
    try {
        saveOrderNote(session_, id, eNote->toPlainText());
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // Rerunning the query puts the saved note back into the row's por_note.
    runQuery(query_);
}

void TfrmSprPor::mnWaitPartClick()
{
    const qint64 id = currentOrder();
    // Only an order in StateRegistered can be marked as waiting for parts.
    if (id == 0 || dtPor->currentValue(QStringLiteral("porState")).toInt() != StateRegistered)
        return;
    try {
        markWaitingForParts(session_, id, session_.clerkName, today_);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    runQuery(query_);
}

void TfrmSprPor::btnExportClick()
{
    const qint64 id = currentOrder();
    if (id == 0 || !session_.hasRight(Right::ExternalService))
        return;
    // dispatchRefusal returns a reason when the order cannot go out; that reason is shown and
    // nothing changes.
    if (const auto refusal = dispatchRefusal(*session_.db, id)) {
        session_.prompt->show(Prompt::messageCaption(), *refusal, PromptIcon::Warning);
        return;
    }
    try {
        releaseIdleTechnician(session_, id);
    } catch (const data::DbError &e) {
        session_.prompt->show(Prompt::errorCaption(), e.message(), PromptIcon::Error);
        return;
    }
    // Filter, grid and toolbar stay disabled until the panel records or is cancelled, and
    // closeExternalPanel re-enables them.
    for (QWidget *w : std::initializer_list<QWidget *>{pnlFilter, dtPor, toolBar})
        w->setEnabled(false);
    // The target is chosen from the order's warranty type and guarantor name.
    pnlExt->open(dispatchTarget(*session_.db, dtPor->currentValue(QStringLiteral("typeWarr")).toInt(),
                                dtPor->currentValue(QStringLiteral("WarName")).toString()));
}

void TfrmSprPor::closeExternalPanel()
{
    pnlExt->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{pnlFilter, dtPor, toolBar})
        w->setEnabled(true);
}

void TfrmSprPor::bRecExpClick()
{
    // When recording fails, the panel stays open with the rest of the window still disabled.
    if (!pnlExt->record(*session_.prompt, currentOrder(), today_))
        return;
    closeExternalPanel();
    runQuery(query_);
}

void TfrmSprPor::prnPorClick()
{
    const qint64 id = currentOrder();
    if (id == 0)
        return;
    if (dtPor->currentValue(QStringLiteral("ready")).toBool()) {
        session_.prompt->show(
            Prompt::messageCaption(),
            QStringLiteral("Не можете да отпечатате сервизна карта\nза поръчка, която вече е отчетена"),
            PromptIcon::Warning);
        return;
    }
    const QString kind = dtPor->currentValue(QStringLiteral("codeGet")).toString();
    // Mounting and maintenance orders use the conditioner template; every other kind uses the
    // service card.
    const bool field = kind == QLatin1String(kOrderMounting) || kind == QLatin1String(kOrderMaintenance);
    const documents::OrderData order = documents::loadOrderData(*session_.db, int(id));
    const documents::ShopData shop = documents::loadShopData(*session_.db);
    // The air-conditioner card brings its own footer.
    const auto doc = documents::fillTemplate(
        field ? documents::DocumentKind::Conditioners : documents::DocumentKind::ServiceCard, session_,
        [&](bool matrix) {
            return field ? documents::conditionerValues(order, shop, matrix)
                         : documents::serviceCardValues(order, shop, matrix);
        });
    // When the template could not be filled, nothing is output.
    if (doc.ok)
        output(doc, QStringLiteral("Сервизна карта № %1").arg(id));
}

void TfrmSprPor::popPrnCardClick()
{
    // The ready card applies only to orders already completed.
    if (const qint64 id = currentOrder(); id > 0 && dtPor->currentValue(QStringLiteral("ready")).toBool())
        showReadyCard(id);
}

void TfrmSprPor::btnEditPorClick()
{
    const qint64 id = currentOrder();
    if (id == 0 || !session_.hasRight(Right::EditOrder) ||
        dtPor->currentValue(QStringLiteral("ready")).toBool())
        return;
    TfrmEditPor w(session_, id, this);
    // An order that fails to load is not shown at all.
    if (!w.loaded() || w.exec() != QDialog::Accepted)
        return;
    // The card is filled from the order as it is now stored.
    if (w.printAfterSave())
        prnPorClick();
    runQuery(query_);
}

// Setting the number clears and disables the other criteria through numberEdited, so the search
// finds just this order.
void TfrmSprPor::showOrder(qint64 idPor)
{
    ePorNo->setText(QString::number(idPor));
    BitBtn2Click();
}

void TfrmSprPor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The external panel is kept centred as the window changes size.
    pnlExt->centre();
}

} // namespace morlenta::orders
