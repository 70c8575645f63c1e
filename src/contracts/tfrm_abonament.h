#pragma once

// The contracts window: the list of contracts, the chosen one's visits and,
// in the panel beside them, its instalments; new contracts, changed terms,
// cancellation, visits recorded and instalments paid.

#include <QDate>
#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolBar;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::contracts {

class TfrmAbonament : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbonament(Session &session, QWidget *parent = nullptr);

    // Today as the window sees it; tests set another day before acting.
    QDate today = QDate::currentDate();

    QToolBar *toolBar;
    QComboBox *cmbSpr;
    QPushButton *btnSpr;
    DataGrid *grid;
    DataGrid *grDates;
    QFrame *pnPay;
    QLabel *lbPay;
    DataGrid *grPay;
    QPushButton *btnPay;
    QAction *mnNewDog, *mnChange, *mnClose, *mnVisit, *mnPay, *mnPrnGrid, *mnPrnDates, *mnExport;

    void btnSprClick();
    void mnNewDogClick();
    void mnChangeClick();
    void mnCloseClick();
    void mnVisitClick();
    void btnPayClick();
    int currentNumber() const; // 0 without a contract

private:
    void contractChanged();
    void loadDetails();
    void updateCommands();
    void reload(int number);

    Session &session_;
};

} // namespace morlenta::contracts
