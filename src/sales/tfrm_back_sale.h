#pragma once

// Taking back pieces of one sold line: how many, and where the money goes.

#include "sales/sale_return.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace morlenta::sales {

class TfrmBackSale : public QDialog {
    Q_OBJECT
public:
    // `own`: the own currency of today, which a leva sale is refunded in once the books are in euro.
    TfrmBackSale(const LoggedSale &line, int own = 1, QWidget *parent = nullptr);

    int count() const;
    RefundTo refundTo() const;

    QLabel *lblPart;
    QSpinBox *eAmnt;
    QLineEdit *eSuma;
    QComboBox *cmbKasa;
    QPushButton *btnRec, *btnCancel;

private:
    void showSum();

    LoggedSale line_;
    int own_;
};

// The amount in the sale's currency as the dialog shows it ("1 234,50 лв").
QString refundText(double amount, int currency);

} // namespace morlenta::sales
