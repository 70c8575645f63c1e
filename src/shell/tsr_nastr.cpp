/*
 * Edits the program's settings in a tabbed dialog: general, technician pay, barcode scanner,
 * database, data clearing and the fiscal device. load reads the stored values through
 * loadSettings, and showValues puts them into the widgets while loading_ is set, so the widgets'
 * signals neither mark the dialog changed nor write anything back. BitBtn1Click gathers the values
 * with collect and saves them with saveSettings and the fiscal page. The auto-archive, publish and
 * scanner boxes are written to the local settings at once instead. A change of database and the
 * clearing of data both end by reopening the database through the reopenDatabase callback and then
 * reading the settings again.
 */
#include "shell/tsr_nastr.h"

#include "common/local_settings.h"
#include "common/preferences.h"
#include "common/prompt.h"
#include "common/session.h"
#include "data/database.h"
#include "finance/cash_desk.h"
#include "finance/own_currency.h"
#include "platform/com_port_dialog.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"
#include "platform/money_edit.h"
#include "shell/fiscal_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace morlenta::shell {

namespace {

// The fee and the fixed amounts are kept in the shop's own currency of today.
QString ownLabel(Session &session)
{
    // With no open database the label is the leva's; otherwise finance names today's own currency
    // of that database.
    return session.db ? finance::ownCurrencyLabel(*session.db) : currencyLabel(CurLeva);
}

// An amount without a sign; a third decimal stays as typed for the check to name.
MoneyEdit *amountBox(QWidget *parent, const char *name, const QString &field)
{
    // The name given becomes the box's fieldName, which appears both in the form label and in
    // collect's error message for that box.
    auto *e = new MoneyEdit(parent, name, field);
    e->setNegativeAllowed(false);
    e->setMaxLength(16);
    e->setMaximumWidth(120);
    return e;
}

// A server's address as shown: never with its password.
QString shownLocation(const QString &location)
{
    if (!data::Database::isServerLocation(location))
        return QDir::toNativeSeparators(location);
    const QUrl u(location);
    // Without a password the text is returned exactly as stored, not in QUrl's re-serialised form.
    return u.password().isEmpty() ? location : u.adjusted(QUrl::RemovePassword).toString();
}

QString parityText(const QString &parity)
{
    // Lookup is on the lower-cased name, so "Even" and "EVEN" both match; a parity not in the
    // table is shown as stored.
    static const QHash<QString, QString> names{{QStringLiteral("none"), QStringLiteral("без четност")},
                                               {QStringLiteral("even"), QStringLiteral("четна")},
                                               {QStringLiteral("odd"), QStringLiteral("нечетна")},
                                               {QStringLiteral("space"), QStringLiteral("интервал")},
                                               {QStringLiteral("mark"), QStringLiteral("маркер")}};
    // The lookup falls back to the stored text itself when no name is found.
    return names.value(parity.toLower(), parity);
}

} // namespace

TsrNastr::TsrNastr(Session &session, BarcodeScanner *scanner, QWidget *parent)
    : QDialog(parent), session_(session), scanner_(scanner)
{
    setObjectName(QStringLiteral("TsrNastr"));
    setWindowTitle(QStringLiteral("Настройки"));

    // The tab order is relied on: collect switches to page 0 or 1 to show a bad amount, and
    // clearPage_ keeps the clearing tab's index for setChanged.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildGeneralPage(), QStringLiteral("Общи"));
    PageControl1->addTab(buildPayPage(), QStringLiteral("Заплащане на техниците"));
    PageControl1->addTab(buildScannerPage(), QStringLiteral("Баркод скенер"));
    PageControl1->addTab(buildDatabasePage(), QStringLiteral("База данни"));
    clearPage_ = PageControl1->addTab(buildClearPage(), QStringLiteral("Изтриване на данни"));
    // Hidden from clerks without the restore right; setChanged applies the same rule again on
    // every change of state.
    PageControl1->setTabVisible(clearPage_, session_.hasRight(Right::Restore));
    pgFiscal = new FiscalPage(session_);
    // Edits on the fiscal page count as unsaved changes just like those on the other pages.
    connect(pgFiscal, &FiscalPage::changed, this, &TsrNastr::markChanged);
    PageControl1->addTab(pgFiscal, QStringLiteral("Фискално устройство"));

    BitBtn1 = namedButton(this, "BitBtn1", QStringLiteral("Запис"));
    BitBtn2 = namedButton(this, "BitBtn2", QStringLiteral("Отказ от промените"));
    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("Затвори"));
    btnHelp = namedButton(this, "btnHelp", QStringLiteral("Помощ"));
    connect(BitBtn1, &QPushButton::clicked, this, &TsrNastr::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TsrNastr::BitBtn2Click);
    // Closing goes through reject below, which keeps the window open while edits are unsaved or a
    // clearing runs.
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { showHelpTopic(QStringLiteral("ОбщиНастройки"), this); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    resize(820, 460); // every page's tab in sight

    // Registering routes scans to barcodeScanned for the test box; the destructor unregisters it.
    if (scanner_)
        scanner_->registerWindow(this, this);
    // Starts as unchanged: Save and Cancel disabled, Close enabled, the database buttons
    // available.
    setChanged(false);
}

TsrNastr::~TsrNastr()
{
    if (scanner_)
        scanner_->unregisterWindow(this);
}

QWidget *TsrNastr::buildGeneralPage()
{
    auto *page = new QWidget;
    auto *printer = new QGroupBox(QStringLiteral("Печат на документите"), page);
    Radio1 = new QRadioButton(QStringLiteral("Матричен принтер (текстови шаблони)"), printer);
    Radio1->setObjectName(QStringLiteral("Radio1"));
    Radio2 = new QRadioButton(QStringLiteral("Системен принтер (RTF шаблони)"), printer);
    Radio2->setObjectName(QStringLiteral("Radio2"));
    auto *pl = new QVBoxLayout(printer);
    pl->addWidget(Radio1);
    pl->addWidget(Radio2);
    // A switch toggles both buttons, so markChanged runs twice, but only the first call does
    // anything.
    for (QRadioButton *r : {Radio1, Radio2})
        connect(r, &QRadioButton::toggled, this, &TsrNastr::markChanged);

    chkArhive = new QCheckBox(QStringLiteral("Архивиране на базите данни при изход от програмата"), page);
    chkArhive->setObjectName(QStringLiteral("chkArhive"));
    connect(chkArhive, &QCheckBox::toggled, this, [this](bool on) {
        // Skipped while showValues fills the box, so displaying a stored value never writes it
        // back.
        if (loading_)
            return;
        // Written at once, as the other boxes of this computer: no save waits for it.
        writeFlag(Local::AutoArchive, on);
        // Also stored in the database preferences when both are open; a database error is
        // reported, while the local flag stays written.
        if (session_.prefs && session_.db) {
            try {
                session_.prefs->setInt(QLatin1String(Pref::AutoArchive), on ? 1 : 0);
            } catch (const data::DbError &e) {
                session_.prompt->error(e.message());
            }
        }
    });
    chkPublish = new QCheckBox(QStringLiteral("Публикуване на готовите поръчки в Интернет"), page);
    chkPublish->setObjectName(QStringLiteral("chkPublish"));
    connect(chkPublish, &QCheckBox::toggled, this, [this](bool on) {
        // Outside loading the flag is written straight away; the settingsSaved callback lets the
        // listener apply it before any save.
        if (loading_)
            return;
        writeFlag(Local::PublishToInternet, on);
        // The export command shows or hides at once.
        if (settingsSaved)
            settingsSaved();
    });
    chkSN = new QCheckBox(QStringLiteral("Резервните части се водят със серийни номера"), page);
    chkSN->setObjectName(QStringLiteral("chkSN"));
    connect(chkSN, &QCheckBox::toggled, this, &TsrNastr::markChanged);

    cmbVal = namedComboBox(page, "cmbVal");
    // The choices depend on today's own currency of the database, or on the leva when none is
    // open.
    cmbVal->addItems(
        currencyChoices(session_.db ? finance::ownCurrency(*session_.db, QDate::currentDate()) : CurLeva));
    connect(cmbVal, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_)
            return;
        // A choice of index 0 can be refused here and moved to index 1 before the change is
        // marked.
        currencyCheck();
        markChanged();
    });
    cmbPrices = namedComboBox(page, "cmbPrices");
    cmbPrices->addItems({QStringLiteral("Продажната цена се въвежда при доставка"),
                         QStringLiteral("Продажната цена не се променя при доставка")});
    connect(cmbPrices, &QComboBox::currentIndexChanged, this, &TsrNastr::markChanged);
    eTaksa = amountBox(page, "eTaksa", QStringLiteral("Такса"));
    connect(eTaksa, &QLineEdit::textEdited, this, &TsrNastr::markChanged);
    eDualUntil = new QDateEdit(page);
    eDualUntil->setObjectName(QStringLiteral("eDualUntil"));
    eDualUntil->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    eDualUntil->setCalendarPopup(true);
    connect(eDualUntil, &QDateEdit::dateChanged, this, &TsrNastr::markChanged);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Валути:"), cmbVal);
    form->addRow(QStringLiteral("Цени при доставка:"), cmbPrices);
    // The label shows the box's field name and the own-currency label, e.g. "Такса (лв.):" when
    // that is the currency label.
    form->addRow(QStringLiteral("%1 (%2):").arg(eTaksa->fieldName(), ownLabel(session_)), eTaksa);
    form->addRow(QStringLiteral("Двойно обозначаване до:"), eDualUntil);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(printer);
    layout->addLayout(form);
    layout->addWidget(chkSN);
    layout->addWidget(chkArhive);
    layout->addWidget(chkPublish);
    layout->addStretch();
    return page;
}

QWidget *TsrNastr::buildPayPage()
{
    auto *page = new QWidget;
    auto *intro = new QLabel(QStringLiteral("Как техникът получава своя дял за всяка работна операция:\n"
                                            "без отметка - сумата за техника от списъка с операции."),
                             page);
    chkAllJobs = new QCheckBox(QStringLiteral("Фиксирана сума"), page);
    chkAllJobs->setObjectName(QStringLiteral("chkAllJobs"));
    cmbJobs = namedComboBox(page, "cmbJobs");
    cmbJobs->addItems(
        {QStringLiteral("за всяка операция"), QStringLiteral("за поръчка (на първата операция)")});
    eAllJobs = amountBox(page, "eAllJobs", QStringLiteral("Платен ремонт"));
    eWarJobs = amountBox(page, "eWarJobs", QStringLiteral("Гаранционен ремонт"));
    chkProcent =
        new QCheckBox(QStringLiteral("Процент от цената на операцията (процентът на техника)"), page);
    chkProcent->setObjectName(QStringLiteral("chkProcent"));

    // The two ways exclude each other.
    connect(chkAllJobs, &QCheckBox::toggled, this, [this](bool on) {
        // Checking one way clears the other; that box's own handler then runs too, so both ending
        // unchecked means the amounts of the operation list.
        if (on)
            chkProcent->setChecked(false);
        updatePayControls();
        markChanged();
    });
    connect(chkProcent, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkAllJobs->setChecked(false);
        updatePayControls();
        markChanged();
    });
    connect(cmbJobs, &QComboBox::currentIndexChanged, this, &TsrNastr::markChanged);
    connect(eAllJobs, &QLineEdit::textEdited, this, &TsrNastr::markChanged);
    connect(eWarJobs, &QLineEdit::textEdited, this, &TsrNastr::markChanged);

    auto *fixed = new QGroupBox(page);
    auto *form = new QFormLayout(fixed);
    // The per-operation or per-order choice sits beside the fixed-sum box and is enabled only
    // together with it.
    form->addRow(chkAllJobs, cmbJobs);
    form->addRow(QStringLiteral("%1 (%2):").arg(eAllJobs->fieldName(), ownLabel(session_)), eAllJobs);
    form->addRow(QStringLiteral("%1 (%2):").arg(eWarJobs->fieldName(), ownLabel(session_)), eWarJobs);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(intro);
    layout->addWidget(fixed);
    layout->addWidget(chkProcent);
    layout->addStretch();
    return page;
}

QWidget *TsrNastr::buildScannerPage()
{
    auto *page = new QWidget;
    chkBarcode = new QCheckBox(QStringLiteral("Използване на баркод скенер"), page);
    chkBarcode->setObjectName(QStringLiteral("chkBarcode"));
    connect(chkBarcode, &QCheckBox::toggled, this, [this](bool on) {
        // Only the clerk's own click opens or closes the port; filling the box during load does
        // not touch the scanner.
        if (!loading_)
            chkBarcodeChange(on);
    });
    btnDeff = namedButton(page, "btnDeff", QStringLiteral("Настройка на порта ..."));
    connect(btnDeff, &QPushButton::clicked, this, &TsrNastr::btnDeffClick);
    lblPort = new QLabel(page);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    lblPort->setWordWrap(true);
    // Read-only; barcodeScanned appends each code read, so the clerk can check the scanner here.
    Memo2 = new QPlainTextEdit(page);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setPlaceholderText(QStringLiteral("Сканирайте баркод, за да проверите скенера"));

    auto *row = new QHBoxLayout;
    row->addWidget(chkBarcode);
    row->addStretch();
    row->addWidget(btnDeff);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(lblPort);
    layout->addWidget(new QLabel(QStringLiteral("Проба на скенера:"), page));
    layout->addWidget(Memo2);
    return page;
}

QWidget *TsrNastr::buildDatabasePage()
{
    auto *page = new QWidget;
    eDatabase = namedLineEdit(page, "eDatabase");
    // The location cannot be typed; it changes only through the two buttons, which setChanged
    // disables while edits are unsaved.
    eDatabase->setReadOnly(true);
    btnDatabase = namedButton(page, "btnDatabase", QStringLiteral("Друг файл ..."));
    btnServer = namedButton(page, "btnServer", QStringLiteral("Сървър PostgreSQL ..."));
    connect(btnDatabase, &QPushButton::clicked, this, &TsrNastr::eDatabaseButtonClick);
    connect(btnServer, &QPushButton::clicked, this, &TsrNastr::btnServerClick);
    auto *note =
        new QLabel(QStringLiteral("Базата данни на сервиза: файл \"Morlenta.sv\" на този компютър или в "
                                  "мрежата, или база данни на сървър PostgreSQL за сервизи с няколко "
                                  "компютъра. Програмата проверява новата база данни и продължава "
                                  "работа с нея, без да се рестартира."),
                   page);
    note->setWordWrap(true);
    auto *row = new QHBoxLayout;
    row->addWidget(eDatabase, 1);
    row->addWidget(btnDatabase);
    row->addWidget(btnServer);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("База данни:"), page));
    layout->addLayout(row);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

QWidget *TsrNastr::buildClearPage()
{
    auto *page = new QWidget;
    chkList = new QListWidget(page);
    chkList->setObjectName(QStringLiteral("chkList"));
    // One row per group, and the row number is the group number, which the itemChanged handler and
    // chkListChange both rely on.
    for (int g = 0; g < kClearGroups; ++g) {
        auto *item = new QListWidgetItem(clearGroupCaption(g), chkList);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    connect(chkList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (loading_)
            return;
        const int g = chkList->row(item);
        // A click on a locked group is ignored; otherwise chkListChange redraws all rows from
        // selection_, which may tick or lock other groups as a result.
        if (selection_.locked(g))
            return;
        selection_.set(g, item->checkState() == Qt::Checked);
        chkListChange();
    });
    CheckBox1 = new QCheckBox(QStringLiteral("Всички"), page);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_)
            return;
        // "All" sets every group in the selection; the rows then follow from chkListChange.
        selection_.setAll(on);
        chkListChange();
    });
    btnClear = namedButton(page, "btnClear", QStringLiteral("Изтриване"));
    connect(btnClear, &QPushButton::clicked, this, &TsrNastr::btnClearClick);
    lblProgress = new QLabel(page);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->hide();
    barProgress = new QProgressBar(page);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->hide();

    auto *row = new QHBoxLayout;
    row->addWidget(CheckBox1);
    row->addStretch();
    row->addWidget(btnClear);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Данни за изтриване:"), page));
    layout->addWidget(chkList, 1);
    layout->addLayout(row);
    layout->addWidget(lblProgress);
    layout->addWidget(barProgress);
    return page;
}

void TsrNastr::formShow()
{
    // Each showing starts on the first page with the values read again, so edits left from an
    // earlier showing are lost.
    PageControl1->setCurrentIndex(0);
    load();
}

void TsrNastr::load()
{
    // Without local settings or preferences nothing is read and the widgets keep what they show.
    if (!session_.settings || !session_.prefs)
        return;
    // Suppresses change marking and the immediate writes of the boxes while the stored values are
    // shown; the selection for clearing is also emptied.
    loading_ = true;
    selection_.setAll(false);
    CheckBox1->setChecked(false);
    LoadedSettings loaded;
    QString failure;
    try {
        // On a database error `loaded` stays default-constructed and those values are what gets
        // shown; the error is reported at the end.
        loaded = loadSettings(*session_.settings, *session_.prefs);
    } catch (const data::DbError &e) {
        failure = e.message();
    }
    showValues(loaded.values);
    pgFiscal->load();
    // loading_ is cleared before the currency check so its warning can show; setChanged(false)
    // then leaves the dialog unchanged whatever the checks did.
    loading_ = false;
    chkListChange();
    currencyCheck();
    setChanged(false);
    // A read failure is reported in place of the list of corrected values.
    if (!failure.isEmpty())
        session_.prompt->error(QStringLiteral("Настройките не могат да бъдат прочетени:\n") + failure);
    else if (!loaded.corrected.isEmpty())
        session_.prompt->warning(correctedSettingsMessage(loaded.corrected));
}

void TsrNastr::showValues(const SettingsValues &v)
{
    // Both buttons set explicitly so exactly one of them is checked.
    Radio1->setChecked(v.matrixPrinter);
    Radio2->setChecked(!v.matrixPrinter);
    chkBarcode->setChecked(v.barcode);
    chkPublish->setChecked(v.publish);
    chkArhive->setChecked(v.autoArchive);
    eTaksa->setText(feeText(v.taksa));
    chkSN->setChecked(v.useSN);
    eAllJobs->setText(feeText(v.sumAllJobs));
    eWarJobs->setText(feeText(v.sumWarJobs));
    // The stored pay mode is split into the fixed-sum box, its per-operation/per-order index and
    // the percent box; collect joins them back with payModeOf.
    const PayControls pay = payControlsOf(v.payMode);
    chkAllJobs->setChecked(pay.allJobs);
    cmbJobs->setCurrentIndex(pay.jobsIndex);
    chkProcent->setChecked(pay.percent);
    cmbVal->setCurrentIndex(v.currency);
    cmbPrices->setCurrentIndex(v.prices);
    // A stored date that is not valid is replaced by finance's default end of the dual display.
    eDualUntil->setDate(v.dualUntil.isValid() ? v.dualUntil : finance::dualDisplayUntil(nullptr));
    // The password of a server address never reaches the field.
    eDatabase->setText(shownLocation(v.baseFile));
    btnDeff->setEnabled(v.barcode);
    updatePayControls();
    showPort();
}

SettingsValues TsrNastr::collect(bool *ok)
{
    *ok = false;
    SettingsValues v;
    v.matrixPrinter = Radio1->isChecked();
    v.barcode = chkBarcode->isChecked();
    v.publish = chkPublish->isChecked();
    v.autoArchive = chkArhive->isChecked();
    v.useSN = chkSN->isChecked();
    v.payMode = payModeOf({chkAllJobs->isChecked(), cmbJobs->currentIndex(), chkProcent->isChecked()});
    v.currency = cmbVal->currentIndex();
    v.prices = cmbPrices->currentIndex();
    v.dualUntil = eDualUntil->date();
    // The location comes from the local settings, not from the field, so a save writes back the
    // location already stored; only changeDatabase replaces it.
    v.baseFile = session_.settings->text(QLatin1String(Local::BaseFile));
    const struct {
        MoneyEdit *box;
        double *value;
        int page;
    } amounts[] = {{eTaksa, &v.taksa, 0}, {eAllJobs, &v.sumAllJobs, 1}, {eWarJobs, &v.sumWarJobs, 1}};
    for (const auto &a : amounts) {
        // A blank field is 0; a third decimal is named by the parser, never rounded away.
        const MoneyInput typed = a.box->input();
        // An empty box parses as an empty text; any other fault of the input refuses the amount
        // without parsing it.
        const bool taken = typed.fault == MoneyInput::Fault::Empty ? parseFee(QString(), a.value)
                           : typed.ok()                            ? parseFee(typed.value.text(), a.value)
                                                                   : false;
        // The first refused amount stops the collection: its page comes up, the box gets focus and
        // its text is selected for retyping.
        if (!taken) {
            session_.prompt->error(finance::amountRefusal(
                typed,
                QStringLiteral("Въведете сума в полето \"%1\" (например 12.50)!").arg(a.box->fieldName())));
            PageControl1->setCurrentIndex(a.page);
            a.box->setFocus();
            a.box->selectAll();
            return v;
        }
    }
    *ok = true;
    return v;
}

void TsrNastr::setChanged(bool on)
{
    changed_ = on;
    // Save and Cancel only with unsaved edits, Close only without them; reject holds the same rule
    // for Esc and the window's close button.
    BitBtn1->setEnabled(on);
    BitBtn2->setEnabled(on);
    BitBtn3->setEnabled(!on);
    // Another database or the clearing only from saved settings, and the
    // clearing only for a clerk who may also restore the data.
    PageControl1->setTabVisible(clearPage_, !on && session_.hasRight(Right::Restore));
    btnDatabase->setEnabled(!on);
    btnServer->setEnabled(!on);
}

void TsrNastr::markChanged()
{
    // Only the first edit after a load or save changes the buttons; later ones return here at
    // once.
    if (!loading_ && !changed_)
        setChanged(true);
}

void TsrNastr::updatePayControls()
{
    // Only the fixed-sum way uses the two amounts and the per-operation/per-order choice; they are
    // still collected and saved when disabled.
    const bool fixed = chkAllJobs->isChecked();
    eAllJobs->setEnabled(fixed);
    eWarJobs->setEnabled(fixed);
    cmbJobs->setEnabled(fixed);
}

void TsrNastr::currencyCheck()
{
    // Only the choice at index 0 is checked, and only with an open database.
    if (cmbVal->currentIndex() != 0 || !session_.db)
        return;
    bool foreign = false;
    try {
        foreign = foreignCurrencyParts(*session_.db);
    } catch (const data::DbError &) {
        // A database error ends the check quietly, leaving the choice as it is.
        return;
    }
    if (!foreign)
        return;
    // With parts kept in a foreign currency, the clerk is warned and the choice moves to index 1.
    session_.prompt->show(Prompt::warningCaption(),
                          foreignCurrencyRefusal(finance::ownCurrency(*session_.db, QDate::currentDate())),
                          PromptIcon::Warning);
    // loading_ is restored, not just cleared, so a call from within load keeps it set until load
    // itself ends.
    const bool was = loading_;
    loading_ = true;
    cmbVal->setCurrentIndex(1);
    loading_ = was;
}

void TsrNastr::BitBtn1Click()
{
    // Checked before collecting so a refused currency choice is never saved.
    currencyCheck();
    bool ok = false;
    const SettingsValues v = collect(&ok);
    if (!ok)
        return;
    try {
        // The settings are written before the fiscal page; either throwing leaves the dialog
        // marked changed so the save can be tried again.
        saveSettings(*session_.db, *session_.settings, *session_.prefs, v);
        pgFiscal->save();
    } catch (const data::DbError &e) {
        session_.prompt->error(QStringLiteral("Настройките не са записани:\n") + e.message());
        return;
    }
    loading_ = true;
    // Redisplayed under loading_ so filling the boxes neither marks a change nor writes the local
    // flags again.
    showValues(v); // the amounts as stored
    loading_ = false;
    setChanged(false);
    if (settingsSaved)
        settingsSaved();
}

void TsrNastr::BitBtn2Click()
{
    // Cancel reads everything again from the stored settings, dropping the edits.
    load();
}

void TsrNastr::writeFlag(const char *name, bool on)
{
    session_.settings->setValue(QLatin1String(name), on);
    // Synced at once so the flag is on disk without waiting for a save or the end of the program.
    session_.settings->sync();
}

void TsrNastr::chkBarcodeChange(bool on)
{
    writeFlag(Local::UseBarcodeScanner, on);
    btnDeff->setEnabled(on);
    if (scanner_) {
        if (on)
            scanner_->open(); // a port that will not open is said at its setup
        else
            scanner_->close();
    }
    showPort();
}

void TsrNastr::btnDeffClick()
{
    // The port is closed while its settings dialog is open.
    if (scanner_)
        scanner_->close();
    TfrmComPort dialog(stock::ScannerSettings::load(*session_.settings), *session_.prompt, this);
    // Accepted settings are saved, the test box emptied and the port reopened with failures
    // reported; on cancel it reopens only if the scanner is in use.
    if (dialog.exec() == QDialog::Accepted) {
        dialog.chosen().save(*session_.settings);
        Memo2->clear();
        if (scanner_)
            scanner_->openReporting(*session_.prompt);
    } else if (scanner_ && chkBarcode->isChecked()) {
        scanner_->open();
    }
    showPort();
}

void TsrNastr::showPort()
{
    const stock::ScannerSettings s = stock::ScannerSettings::load(*session_.settings);
    QString text =
        QStringLiteral("Порт: %1, %2 бода, %3 бита, %4, стоп битове: %5")
            .arg(s.port)
            .arg(s.baudRate)
            .arg(s.dataBits)
            .arg(parityText(s.parity), s.stopBits == 3 ? QStringLiteral("1,5") : QString::number(s.stopBits));
    // The open or closed state is added only while the scanner is in use.
    if (scanner_ && chkBarcode->isChecked())
        text += scanner_->isOpen() ? QStringLiteral(" — отворен") : QStringLiteral(" — затворен");
    lblPort->setText(text);
}

void TsrNastr::barcodeScanned(const QString &code)
{
    Memo2->appendPlainText(code);
}

QString TsrNastr::archiveDir() const
{
    // An empty or blank stored folder falls back to archiveDefaultFolder, or the home folder when
    // that is empty too.
    QString dir = session_.settings->text(QLatin1String(Local::ArchiveDir)).trimmed();
    if (dir.isEmpty())
        dir = archiveDefaultFolder.isEmpty() ? QDir::homePath() : archiveDefaultFolder;
    return dir;
}

void TsrNastr::eDatabaseButtonClick()
{
    const QString current = session_.settings->text(QLatin1String(Local::BaseFile));
    // For a server location the file dialog starts in the archive folder; otherwise in the current
    // file's folder.
    const QString folder =
        data::Database::isServerLocation(current) ? archiveDir() : QFileInfo(current).absolutePath();
    QString chosen;
    // The chooseDatabaseFile hook, when set, takes the file dialog's place; an empty answer
    // cancels.
    if (chooseDatabaseFile)
        chosen = chooseDatabaseFile(folder);
    else
        chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Изберете базата данни"),
                                              folder + QLatin1Char('/') + databaseFileName(),
                                              QStringLiteral("База данни (*.sv);;Всички файлове (*)"));
    if (chosen.isEmpty())
        return;
    changeDatabase(chosen);
}

void TsrNastr::btnServerClick()
{
    const QString current = session_.settings->text(QLatin1String(Local::BaseFile));
    const QString proposed =
        data::Database::isServerLocation(current) ? current : QStringLiteral("postgresql://");
    QString address;
    // The askServerAddress hook, when set, takes the input dialog's place; a blank answer cancels.
    if (askServerAddress) {
        address = askServerAddress(proposed);
    } else {
        bool ok = false;
        address = QInputDialog::getText(this, QStringLiteral("База данни на сървър"),
                                        QStringLiteral("Адрес на базата данни PostgreSQL, например\n"
                                                       "postgresql://потребител:парола@сървър/morlenta"),
                                        QLineEdit::Normal, proposed, &ok);
        if (!ok)
            return;
    }
    address = address.trimmed();
    if (address.isEmpty())
        return;
    // A text that is not a server location is refused before any check of the database.
    if (!data::Database::isServerLocation(address)) {
        session_.prompt->error(QStringLiteral("Адресът на сървъра трябва да започва с \"postgresql://\"!"));
        return;
    }
    changeDatabase(address);
}

void TsrNastr::changeDatabase(const QString &location)
{
    // The steps run in order, each able to stop the change: the file name, an empty server
    // database, then the full check of the new database.
    const QString byName = databaseNameRefusal(location, acceptedDatabaseNames);
    if (!byName.isEmpty()) {
        session_.prompt->error(byName);
        return;
    }
    // An empty server database is filled with the program's tables only when the clerk agrees; a
    // failure stops the change.
    if (emptyServerDatabase(location)) {
        if (!session_.prompt->yesNo(
                QStringLiteral("Базата данни на сървъра е празна.\n\nЖелаете ли програмата "
                               "да създаде в нея своите таблици?")))
            return;
        try {
            WaitMessage wait(*session_.prompt, QStringLiteral("Създаване на таблиците ..."));
            initializeServerDatabase(location);
        } catch (const data::DbError &e) {
            session_.prompt->error(QStringLiteral("Таблиците не могат да бъдат създадени:\n") + e.message());
            return;
        }
    }
    // The wait message and the wait cursor last only for the check.
    QString refusal;
    {
        WaitMessage wait(*session_.prompt, QStringLiteral("Проверка на новата база данни ..."));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        refusal = otherDatabaseRefusal(location);
        QApplication::restoreOverrideCursor();
    }
    if (!refusal.isEmpty()) {
        session_.prompt->error(refusal);
        return;
    }
    // Writing the location is the work done while the database is closed; without the
    // reopenDatabase callback the location is only written.
    const auto work = [this, location] {
        session_.settings->setValue(QLatin1String(Local::BaseFile), location);
        session_.settings->sync();
    };
    if (reopenDatabase)
        reopenDatabase(work);
    else
        work();
    // Reads the preferences of the database open now, which is the new one after a successful
    // reopen.
    if (session_.db)
        load(); // the new database's preferences
}

void TsrNastr::chkListChange()
{
    // Redrawing the rows fires itemChanged, which loading_ makes the handler ignore; the previous
    // value is restored for a call made during load.
    const bool was = loading_;
    loading_ = true;
    for (int g = 0; g < kClearGroups; ++g) {
        QListWidgetItem *item = chkList->item(g);
        item->setCheckState(selection_.ticked(g) ? Qt::Checked : Qt::Unchecked);
        // A locked row stays checkable but disabled, so its tick shows and cannot be changed.
        item->setFlags(selection_.locked(g) ? Qt::ItemIsUserCheckable
                                            : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    }
    loading_ = was;
}

void TsrNastr::btnClearClick()
{
    // Nothing happens without a selected group or an open database.
    if (!selection_.any() || !session_.db)
        return;
    // The archive name follows the current time, placed in the archive folder from archiveDir.
    const QString archive = archiveDir() + QLatin1Char('/') + clearArchiveName(QDateTime::currentDateTime());
    // The default answer is No, so only an explicit Yes clears.
    if (session_.prompt->askProposing(clearCaption(), clearQuestion(archive), PromptIcon::Question,
                                      PromptButtons::YesNo, PromptAnswer::No) != PromptAnswer::Yes)
        return;

    // clearing_ makes reject refuse; all other tabs and the Cancel and Close buttons stay disabled
    // until the end.
    clearing_ = true;
    for (int i = 0; i < PageControl1->count(); ++i)
        if (i != clearPage_)
            PageControl1->setTabEnabled(i, false);
    chkList->setEnabled(false);
    CheckBox1->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    btnClear->hide();
    lblProgress->show();
    barProgress->setValue(0);
    barProgress->show();

    ClearProgress progress;
    progress.label = [this](const QString &text) {
        lblProgress->setText(text);
        // Events are handled without user input so the label and bar repaint while no clicks or
        // keys act during the clearing.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.rows = [this](qint64 done, qint64 total) {
        // The maximum is at least 1 and the value at most the total: with total 0 the bar is 0 of
        // 1, with done 120 of 100 it is full.
        barProgress->setMaximum(int(std::max<qint64>(total, 1)));
        barProgress->setValue(int(std::min(done, total)));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const ClearOutcome outcome = clearData(session_, selection_, archive, session_.templatesFolder, progress);

    barProgress->hide();
    // The database is opened again only when the archive was made, so the program follows the data
    // left after the clearing.
    if (outcome.archived) {
        // The start-up again: the preferences, the look-ups and the day follow what is left.
        lblProgress->setText(QStringLiteral("Отваряне на базaта данни ..."));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (reopenDatabase)
            reopenDatabase([] {});
    }
    if (outcome.ok)
        session_.prompt->info(QStringLiteral("Данните са изтрити.\n\nАрхивът отпреди изтриването е в\n") +
                              QDir::toNativeSeparators(archive));
    else
        session_.prompt->error(outcome.message);

    // All tabs, the list and the "All" box are enabled again whatever the outcome.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabEnabled(i, true);
    chkList->setEnabled(true);
    CheckBox1->setEnabled(true);
    lblProgress->hide();
    btnClear->show();
    clearing_ = false;
    // Reading the settings again restores the buttons through setChanged and empties the
    // selection.
    if (session_.db)
        load();
}

void TsrNastr::reject()
{
    // Esc or closing is refused while edits are unsaved or a clearing runs; the dialog just shows
    // its first page.
    if (changed_ || clearing_) {
        PageControl1->setCurrentIndex(0);
        return;
    }
    // Before closing, the listener is told, so whatever follows the settings reflects what is
    // stored now.
    if (settingsSaved)
        settingsSaved();
    QDialog::reject();
}

} // namespace morlenta::shell
