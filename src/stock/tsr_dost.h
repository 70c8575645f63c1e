#pragma once

// The suppliers: a list with an edit panel (name, information, warrantor),
// and the picker a delivery starts with.

#include "stock/suppliers.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morlenta {
class DataGrid;
class Prompt;
} // namespace morlenta

namespace morlenta::stock {

class TsrDost : public QDialog {
    Q_OBJECT
public:
    TsrDost(const Session &session, QWidget *parent = nullptr);

    bool editing() const;
    // The supplier of the current row (0 when the list is empty).
    qint64 currentId() const;

    DataGrid *grid;
    QFrame *pEdit;
    QLineEdit *dbPart;
    QPlainTextEdit *dbOpis;
    QCheckBox *chkGarant;
    QLabel *lbName;
    QPushButton *btnIns, *btnEdit, *btnRec, *btnCancel, *btnExit;

    void btnInsClick();
    void btnEditClick();
    void btnRecClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void reload(qint64 current);
    void startEdit(const Supplier &s);
    void setEditing(bool on);

    const Session &session_;
    data::Database &db_;
    Prompt &prompt_;
    Supplier edited_;
    bool changed_ = false;
};

// The supplier of a delivery, chosen by name.
class TsrIzbDost : public QDialog {
    Q_OBJECT
public:
    TsrIzbDost(data::Database &db, QWidget *parent = nullptr);
    // The chosen supplier; 0 when there is none.
    qint64 supplierId() const;
    QString supplierName() const;

    QComboBox *cmbDost;
    QPushButton *btnOk, *btnCancel;
};

} // namespace morlenta::stock
