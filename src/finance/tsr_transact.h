#pragma once

#include "finance/party_account.h"

#include <QDialog>

#include <array>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
class GridRowsModel;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::finance {

// The account of one supplier (or client firm) for a period with the balances
// of the whole account, and the booking of money paid either way: the
// supplier transactions window, and with Party::Client the client debts window.
class TsrTransact : public QDialog {
    Q_OBJECT
public:
    explicit TsrTransact(Session &session, Party party = Party::Supplier, QWidget *parent = nullptr);

    bool entering() const { return entering_; }
    // The print header; false (nothing to print) for an empty list.
    bool preparePrint();

    QComboBox *cmbDost;
    QDateEdit *date1, *date2;
    QPushButton *btnRefresh, *btnNal, *btnTransact, *btnPrn, *TBItem1, *BitBtn4;
    DataGrid *grid;
    QLineEdit *eBGN, *eUSD, *eEUR;
    // Once the shop has a changeover day: the period's totals in its currency, and the note.
    QLabel *lblTotal, *lblNote;
    // The entry panel.
    QFrame *pPay;
    QComboBox *PayType, *eVal;
    MoneyEdit *eSuma;
    QLineEdit *eNote;
    QPushButton *btnRec, *btnCancel;

protected:
    void closeEvent(class QCloseEvent *event) override;
    void reject() override;
    void resizeEvent(class QResizeEvent *event) override;

private:
    void btnRefreshClick();
    void btnNalClick();
    void btnTransactClick();
    void btnRecClick();
    void endEntry();
    void dateChanged(bool fromChanged);
    void placePanel();
    AccountPeriod period() const;
    const AccountHolder *holder() const;

    Session &session_;
    PartyAccount account_;
    std::vector<AccountHolder> holders_;
    GridRowsModel *rows_;
    QWidget *body_;
    bool entering_ = false;
    QLabel *balanceLabels_[3] = {}; // of eBGN, eUSD, eEUR
    void showBalances(const std::array<double, 3> &balances);
};

} // namespace morlenta::finance
