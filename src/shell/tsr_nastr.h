#pragma once

// TsrNastr: the settings of the shop and of this computer, the move to
// another database, the barcode scanner's port and the clearing of data.
// Kept by the main window for the whole run; every opening loads the
// values again from where they live.

#include "platform/barcode_scanner.h"
#include "shell/data_clearing.h"
#include "shell/settings_values.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace morlenta {
struct Session;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::shell {

class FiscalPage;

class TsrNastr : public QDialog, public ScanHandler {
    Q_OBJECT
public:
    TsrNastr(Session &session, BarcodeScanner *scanner, QWidget *parent = nullptr);
    ~TsrNastr() override;

    // Loads every control from the settings in effect and leaves the window saved.
    void formShow();
    bool changed() const { return changed_; }
    bool clearing() const { return clearing_; }

    // Set by the main window.
    std::function<void()> settingsSaved; // the commands that depend on the settings follow
    // Closes the database, runs the work and opens the database named by
    // "BaseFile" through the start-up sequence.
    std::function<void(const std::function<void()> &work)> reopenDatabase;
    // Replaceable for tests: the file dialog and the server's address.
    std::function<QString(const QString &folder)> chooseDatabaseFile;
    std::function<QString(const QString &current)> askServerAddress;
    QString archiveDefaultFolder;      // when "Archive dir" is not set
    QStringList acceptedDatabaseNames; // file names allowed besides "Morlenta.sv"

    void barcodeScanned(const QString &code) override;

    QTabWidget *PageControl1;
    QRadioButton *Radio1; // dot-matrix printer
    QRadioButton *Radio2; // the system's printer
    QCheckBox *chkArhive;
    QCheckBox *chkPublish;
    QCheckBox *chkSN;
    QComboBox *cmbVal;
    QComboBox *cmbPrices;
    MoneyEdit *eTaksa;
    QDateEdit *eDualUntil;
    QCheckBox *chkAllJobs;
    QComboBox *cmbJobs;
    MoneyEdit *eAllJobs;
    MoneyEdit *eWarJobs;
    QCheckBox *chkProcent;
    QCheckBox *chkBarcode;
    QPushButton *btnDeff;
    QLabel *lblPort;
    QPlainTextEdit *Memo2;
    QLineEdit *eDatabase;
    QPushButton *btnDatabase; // eDatabase's button: another file
    QPushButton *btnServer;   // a PostgreSQL server
    QListWidget *chkList;
    QCheckBox *CheckBox1; // all groups
    QPushButton *btnClear;
    QLabel *lblProgress;
    QProgressBar *barProgress;
    QPushButton *BitBtn1; // save
    QPushButton *BitBtn2; // undo
    QPushButton *BitBtn3; // close
    QPushButton *btnHelp;
    FiscalPage *pgFiscal; // this computer's fiscal device

    // Moves the program to another database (a file or a server's address)
    // after the checks; the button handlers come here.
    void changeDatabase(const QString &location);

    // Closing is refused while changes are unsaved or data is being cleared.
    void reject() override;

private:
    QWidget *buildGeneralPage();
    QWidget *buildPayPage();
    QWidget *buildScannerPage();
    QWidget *buildDatabasePage();
    QWidget *buildClearPage();
    void load();
    void showValues(const SettingsValues &v);
    SettingsValues collect(bool *ok);
    void setChanged(bool on);
    void markChanged();
    void currencyCheck();
    void updatePayControls();
    void showPort();
    void BitBtn1Click();
    void BitBtn2Click();
    void chkBarcodeChange(bool on);
    void btnDeffClick();
    void eDatabaseButtonClick();
    void btnServerClick();
    void chkListChange();
    void btnClearClick();
    QString archiveDir() const;
    void writeFlag(const char *name, bool on);

    Session &session_;
    QPointer<BarcodeScanner> scanner_; // the main window's; it may go first at the end
    ClearSelection selection_;
    bool loading_ = false;
    bool changed_ = false;
    bool clearing_ = false;
    int clearPage_ = -1;
};

} // namespace morlenta::shell
