/*
 * Declares the tool register dialog. Its handlers and widgets are public, while the edit state
 * lives in editingId_, read by editing(), and in holderIds_, which must stay index-aligned with
 * cmbClerks.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::maintenance {

// The register of the shop's devices and tools.
class TfrmTools : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTools(Session &session, QWidget *parent = nullptr);

    void btnAddClick();
    void btnEditClick();
    void btnRecClick();
    void btnCancelClick();
    void btnBrakClick();
    void btnPrnClick();
    void btnExportClick();
    // editing() is true for a new tool (0) as well as for an existing one, and the handlers and
    // reject check it first.
    bool editing() const { return editingId_ >= 0; }

    QWidget *pnlTop;
    QPushButton *btnAdd, *btnEdit, *btnBrak, *btnPrn, *btnExport, *btnClose;
    DataGrid *grid;
    QFrame *pnlEdit;
    QLineEdit *eUred, *eSerial, *eNotes;
    QDoubleSpinBox *ePrice;
    QSpinBox *eAmnt;
    QDateEdit *eData;
    QComboBox *cmbClerks, *dbActive;
    QPushButton *btnRec, *btnCancel;

protected:
    void reject() override;

private:
    void reload(qint64 keepId);
    void fillHolders();
    void showEditPanel(bool on);
    void selectHolder(int idClerk);
    void updateButtons();

    Session &session_;
    QList<int> holderIds_;  // beside cmbClerks' items; 0 the shop
    qint64 editingId_ = -1; // -1 browsing, 0 a new tool
};

} // namespace morlenta::maintenance
