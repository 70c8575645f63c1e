/*
 * Runs the dialog that chooses where the ready-order lists are published, keeps its choices saved,
 * and runs the export on demand; scheduledExport does the same without the dialog. The settings_
 * member mirrors the stored ExportSettings and is written back after every change. clients_
 * mirrors the JSON client list and is stored after every edit. The filling_ flag stops the signal
 * handlers while the code itself fills the widgets. The two export modes are kept mutually
 * exclusive, both by the checkbox handlers and by runExport.
 */
#include "field/tfrm_exp_net.h"

#include "common/local_settings.h"
#include "common/prompt.h"
#include "common/session.h"
#include "platform/form_widgets.h"
#include "platform/help_viewer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace morlenta::field {

namespace {

// Table column indexes; they follow the order of the header labels set in the constructor.
enum Column { ColClient, ColPath, ColExport, ColChoose };

const QString kHtmlFilter = QStringLiteral("HTML страници (*.html *.htm)");
const QString kXmlFilter = QStringLiteral("XML файлове (*.xml)");

} // namespace

TfrmExpNet::TfrmExpNet(Session &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TfrmExpNet"));
    setWindowTitle(QStringLiteral("Публикуване на готовите поръчки"));
    bindHelpKey(this, QStringLiteral("ПубликуванеНаГотовитеПоръчки"));

    chkAll = new QCheckBox(QStringLiteral("Всички готови поръчки в един файл"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    dirAll = namedLineEdit(this, "dirAll");
    dirAll->setReadOnly(true);
    dirAllButton = namedButton(this, "dirAllButton", QStringLiteral("..."));
    chkClient = new QCheckBox(QStringLiteral("Поръчките на всеки клиент в негов файл"), this);
    chkClient->setObjectName(QStringLiteral("chkClient"));
    grClients = new QTableWidget(0, 4, this);
    grClients->setObjectName(QStringLiteral("grClients"));
    grClients->setHorizontalHeaderLabels(
        {QStringLiteral("Клиент"), QStringLiteral("Файл"), QStringLiteral("Експорт"), QString()});
    grClients->horizontalHeader()->setSectionResizeMode(ColPath, QHeaderView::Stretch);
    grClients->verticalHeader()->hide();
    // Cells are never edited as text; the Export column changes only through its checkbox, which
    // still raises cellChanged.
    grClients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmbShed = namedComboBox(this, "cmbShed");
    cmbShed->addItems({QStringLiteral("Само ръчно"), QStringLiteral("Автоматично в 12 и 18 часа")});
    btnExport = namedButton(this, "btnExport", QStringLiteral("Експорт"));
    btnExit = namedButton(this, "btnExit", QStringLiteral("Изход"));

    auto *allRow = new QHBoxLayout;
    allRow->addWidget(new QLabel(QStringLiteral("Файл:"), this));
    allRow->addWidget(dirAll, 1);
    allRow->addWidget(dirAllButton);
    auto *shedRow = new QHBoxLayout;
    shedRow->addWidget(new QLabel(QStringLiteral("Експорт:"), this));
    shedRow->addWidget(cmbShed);
    shedRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chkAll);
    layout->addLayout(allRow);
    layout->addWidget(chkClient);
    layout->addWidget(grClients, 1);
    layout->addLayout(shedRow);
    layout->addLayout(buttons);

    // When one mode is switched on, the other is switched off. The QSignalBlocker stops the other
    // box's handler from running and saving a second time.
    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_)
            return;
        settings_.all = on;
        if (on && chkClient->isChecked()) {
            settings_.clients = false;
            const QSignalBlocker b(chkClient);
            chkClient->setChecked(false);
        }
        saveExportSettings(*session_.settings, settings_);
        enableControls();
    });
    connect(chkClient, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_)
            return;
        settings_.clients = on;
        if (on && chkAll->isChecked()) {
            settings_.all = false;
            const QSignalBlocker b(chkAll);
            chkAll->setChecked(false);
        }
        saveExportSettings(*session_.settings, settings_);
        if (on)
            showClients();
        enableControls();
    });
    // The combo index is stored as the schedule value, so index 1 means the automatic export at 12
    // and 18 o'clock.
    connect(cmbShed, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_)
            return;
        settings_.schedule = i;
        saveExportSettings(*session_.settings, settings_);
    });
    connect(dirAllButton, &QPushButton::clicked, this, &TfrmExpNet::dirAllButtonClick);
    connect(grClients, &QTableWidget::cellChanged, this, &TfrmExpNet::clientEdited);
    connect(btnExport, &QPushButton::clicked, this, &TfrmExpNet::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 480);
    formCreate();
}

void TfrmExpNet::formCreate()
{
    // With filling_ set, the setChecked and setCurrentIndex calls below do not run the handlers,
    // which would save the settings back while they are half loaded.
    filling_ = true;
    settings_ = loadExportSettings(*session_.settings);
    chkAll->setChecked(settings_.all);
    // If both modes are stored as on, the all-orders mode wins, which matches what runExport does.
    chkClient->setChecked(settings_.clients && !settings_.all);
    dirAll->setText(QDir::toNativeSeparators(settings_.allPath));
    // Any stored schedule other than 1 shows as manual only.
    cmbShed->setCurrentIndex(settings_.schedule == 1 ? 1 : 0);
    filling_ = false;
    if (chkClient->isChecked())
        showClients();
    enableControls();
}

void TfrmExpNet::enableControls()
{
    dirAll->setEnabled(chkAll->isChecked());
    dirAllButton->setEnabled(chkAll->isChecked());
    grClients->setEnabled(chkClient->isChecked());
    btnExport->setEnabled(chkAll->isChecked() || chkClient->isChecked());
}

void TfrmExpNet::showClients()
{
    // The list is reloaded from the file and merged with the firms each time. It is then stored,
    // so added firms and exports turned off by the merge persist.
    clients_ = mergeFirms(*session_.db, loadClientList(clientListFile(session_.templatesFolder)));
    storeClients();
    // Each setItem raises cellChanged; filling_ keeps clientEdited from treating the rows being
    // filled as user edits.
    filling_ = true;
    grClients->setRowCount(int(clients_.size()));
    for (int r = 0; r < clients_.size(); ++r) {
        const ClientExport &c = clients_[r];
        grClients->setItem(r, ColClient, new QTableWidgetItem(c.client));
        grClients->setItem(r, ColPath, new QTableWidgetItem(QDir::toNativeSeparators(c.path)));
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(c.exportOn ? Qt::Checked : Qt::Unchecked);
        grClients->setItem(r, ColExport, check);
        auto *choose = new QPushButton(QStringLiteral("..."), grClients);
        choose->setObjectName(QStringLiteral("grDirButton%1").arg(r));
        // The row index is captured by value; it stays valid because the table is rebuilt whenever
        // clients_ is rebuilt.
        connect(choose, &QPushButton::clicked, this, [this, r] { grDirButtonClick(r); });
        grClients->setCellWidget(r, ColChoose, choose);
    }
    grClients->resizeColumnToContents(ColClient);
    grClients->resizeColumnToContents(ColExport);
    grClients->resizeColumnToContents(ColChoose);
    filling_ = false;
}

void TfrmExpNet::clientEdited(int row, int column)
{
    if (filling_ || column != ColExport || row < 0 || row >= clients_.size())
        return;
    ClientExport &c = clients_[row];
    // The item exists, because showClients puts a check item in every row's Export cell.
    const bool wanted = grClients->item(row, ColExport)->checkState() == Qt::Checked;
    if (wanted) {
        // Export can be turned on only when the line's folder is writable; otherwise the box is
        // unchecked again under a signal blocker, so this handler does not run twice.
        if (const auto problem = folderProblem(c.path)) {
            session_.prompt->warning(*problem);
            const QSignalBlocker b(grClients);
            grClients->item(row, ColExport)->setCheckState(Qt::Unchecked);
            return;
        }
    }
    c.exportOn = wanted;
    storeClients();
}

void TfrmExpNet::storeClients()
{
    QString error;
    if (!saveClientList(clientListFile(session_.templatesFolder), clients_, &error))
        session_.prompt->error(QStringLiteral("Списъкът на клиентите не е записан: ") + error);
}

QString TfrmExpNet::chooseFile(const QString &current)
{
    QFileDialog dialog(this, QStringLiteral("Файл за експорта"));
    dialog.setObjectName(QStringLiteral("exportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({kHtmlFilter, kXmlFilter});
    const QFileInfo info(current);
    // The dialog opens at the current file only when that file's folder still exists; otherwise it
    // suggests "index" in the dialog's default folder.
    if (!current.isEmpty() && QFileInfo(info.absolutePath()).isDir()) {
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
        if (formatOf(current) == ExportFormat::Xml)
            dialog.selectNameFilter(kXmlFilter);
    } else {
        dialog.selectFile(QStringLiteral("index"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().constFirst();
    // The extension follows the chosen filter. For example, "index" with the XML filter becomes
    // "index.xml", and "list.txt" with the HTML filter becomes "list.html".
    if (dialog.selectedNameFilter() == kHtmlFilter)
        path = withHtmlExtension(path);
    else if (formatOf(path) != ExportFormat::Xml)
        path = QDir(QFileInfo(path).path())
                   .filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".xml"));
    // An empty result means cancelled or unusable, so callers keep their previous path.
    if (const auto problem = folderProblem(path)) {
        session_.prompt->warning(*problem);
        return {};
    }
    return path;
}

void TfrmExpNet::dirAllButtonClick()
{
    const QString path = chooseFile(settings_.allPath);
    if (path.isEmpty())
        return;
    settings_.allPath = path;
    dirAll->setText(QDir::toNativeSeparators(path));
    saveExportSettings(*session_.settings, settings_);
}

void TfrmExpNet::grDirButtonClick(int row)
{
    if (row < 0 || row >= clients_.size())
        return;
    ClientExport &c = clients_[row];
    // A path whose folder is gone is cleared first, so the dialog starts fresh and a cancel leaves
    // the line with no path and export off.
    if (!c.path.isEmpty() && !QFileInfo(QFileInfo(c.path).absolutePath()).isDir()) {
        c.path.clear();
        c.exportOn = false;
    }
    const QString path = chooseFile(c.path);
    if (!path.isEmpty()) {
        c.path = path;
        c.exportOn = true;
    }
    // The list must be stored before showClients, which reloads it from the file; without this
    // order the change would be lost.
    storeClients();
    showClients();
}

void TfrmExpNet::btnExportClick()
{
    // Only the all-orders path is checked here; problems with the client files come back in the
    // report from runExport.
    if (settings_.all && settings_.allPath.isEmpty()) {
        session_.prompt->warning(QStringLiteral("Изберете файла за списъка на всички поръчки!"));
        dirAllButton->setFocus();
        return;
    }
    ExportReport report;
    {
        // The wait message is scoped to the export, so it closes before the result is shown.
        WaitMessage wait(*session_.prompt, QStringLiteral("Експорт на готовите поръчки, моля изчакайте ..."));
        report = runExport(*session_.db, settings_, clients_);
    }
    const QString problems = exportProblemsText(report);
    if (!problems.isEmpty())
        session_.prompt->warning(problems);
    else
        session_.prompt->info(report.written > 0
                                  ? QStringLiteral("Експортът завърши успешно. Записани файлове: ") +
                                        QString::number(report.written)
                                  : QStringLiteral("Няма готови неплатени поръчки за експорт."));
}

QString scheduledExport(Session &session)
{
    // Returns an empty string unless there is a database, there are settings, publishing is
    // switched on and the automatic schedule is chosen; otherwise it returns the run's problem
    // text, which is empty on success.
    if (!session.db || !session.settings || !session.settings->flag(QLatin1String(Local::PublishToInternet)))
        return {};
    const ExportSettings s = loadExportSettings(*session.settings);
    if (s.schedule != 1)
        return {};
    // The client list is read and merged only when the per-client mode is on.
    const QList<ClientExport> clients =
        s.clients ? mergeFirms(*session.db, loadClientList(clientListFile(session.templatesFolder)))
                  : QList<ClientExport>{};
    return exportProblemsText(runExport(*session.db, s, clients));
}

} // namespace morlenta::field
