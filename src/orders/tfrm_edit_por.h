#pragma once

#include "orders/order_edit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
}

namespace morlenta::orders {

class OrderIntake;

// Correcting an order's device, warranty basis and visit after intake.
class TfrmEditPor : public QDialog {
    Q_OBJECT
public:
    TfrmEditPor(Session &session, qint64 idPor, QWidget *parent = nullptr);
    ~TfrmEditPor() override;

    // False when the order could not be read (the window is not to be shown).
    bool loaded() const { return order_.idPor != 0; }
    // The register prints the order's card after the save when ticked.
    bool printAfterSave() const;

    void BitBtn1Click(); // save
    void eMarkaExit();
    void eModelExit();

    QComboBox *cmbMarka, *cmbModel, *cmbWarr, *cmbGarant, *cmbTime;
    QLineEdit *eSerial;
    QDateEdit *backDate;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn1, *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void warrantyChanged();
    bool askToAdd(const QString &caption, const QString &text);

    Session &session_;
    std::unique_ptr<OrderIntake> lists_;
    OrderEdit order_;
    EditableParts parts_;
};

} // namespace morlenta::orders
