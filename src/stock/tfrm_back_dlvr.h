#pragma once

// The return of pieces of one article to a supplier who delivered it.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace morlenta {
struct Session;
}

namespace morlenta::stock {

class TfrmBackDlvr : public QDialog {
    Q_OBJECT
public:
    TfrmBackDlvr(Session &session, qint64 partId, QWidget *parent = nullptr);

    // False when there is nothing to return (the clerk was told why).
    bool usable() const { return usable_; }

    QComboBox *cmbDost, *cmbSN, *cmbKasa;
    QLineEdit *eLastPrice;
    QLabel *eInpVal, *lblPart;
    QSpinBox *eAmnt;
    QPushButton *btnRec, *btnCancel;

    void findDelivers();
    void getPrices();
    void btnRecClick();

private:
    Session &session_;
    qint64 partId_;
    bool usable_ = false;
};

} // namespace morlenta::stock
