#pragma once

// The window of the export of ready orders: the list of all orders or one
// per client firm, the files, the schedule, and the export by hand.

#include "field/ready_export.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::field {

class TfrmExpNet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExpNet(Session &session, QWidget *parent = nullptr);

    // Reads the settings and the client list again (the settings may have changed).
    void formCreate();

    QCheckBox *chkAll, *chkClient;
    QLineEdit *dirAll;
    QPushButton *dirAllButton;
    QTableWidget *grClients;
    QComboBox *cmbShed;
    QPushButton *btnExport, *btnExit;

    void dirAllButtonClick();
    void grDirButtonClick(int row);
    void btnExportClick();

private:
    // The save dialog of an export file; empty when cancelled.
    QString chooseFile(const QString &current);
    void showClients();
    void clientEdited(int row, int column);
    void storeClients();
    void enableControls();
    Session &session_;
    ExportSettings settings_;
    QList<ClientExport> clients_;
    bool filling_ = false;
};

// The export at 12 and 18 o'clock: when publishing is on and the schedule asks
// for it, the lists chosen on this computer are written. The problems of the
// run, all in one text; empty when there were none or nothing was due.
QString scheduledExport(Session &session);

} // namespace morlenta::field
