#pragma once

// One line of a delivery (count, purchase price, the two selling prices,
// markup and supplier discount, serial numbers) and the serial numbers dialog.

#include "finance/rates.h"
#include "stock/delivery.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace morlenta {
struct Session;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::stock {

class TsrDostData : public QDialog {
    Q_OBJECT
public:
    // `others` are the delivery's other lines (their serials may not repeat).
    TsrDostData(Session &session, const DeliveryLine &line, double discount, const finance::DayRates &rates,
                const QList<DeliveryLine> &others, QWidget *parent = nullptr);

    const DeliveryLine &line() const { return line_; }
    // The discount table (right 13); the window binds it. Returns when closed.
    std::function<void()> openDiscounts;

    QLineEdit *dbCount, *dbInpSum, *eNad, *eOtst;
    MoneyEdit *dbInpPrice, *dbOutPrice, *dbSalePrice;
    QComboBox *eInpVal, *eOutVal;
    QPushButton *btnCalc1, *btnCalc2, *lbTable, *btnAddSN, *BitBtn1, *BitBtn2;
    QLabel *lblSerials;

    void btnCalc1Click();
    void btnCalc2Click();
    void lbTableClick();
    void btnAddSNClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Every price the clerk can type is an amount of cents (a blank one is 0,
    // which the line's check names); else the first that is not is named.
    bool pricesTyped();
    void readFields();
    void showLine();
    void showSerials();

    Session &session_;
    DeliveryLine line_;
    finance::DayRates rates_;
    int own_ = 1; // the own currency of today
    QList<DeliveryLine> others_;
    bool salePriceEditable_ = true;
};

// The serial numbers of the pieces of one line.
class TfrmSN : public QDialog {
    Q_OBJECT
public:
    TfrmSN(Session &session, QStringList serials, const QList<DeliveryLine> &others,
           QWidget *parent = nullptr);
    const QStringList &serials() const { return serials_; }

    QLineEdit *eSN;
    QListWidget *listSN;
    QPushButton *btnAdd, *btnDel, *SpeedButton1;

    void btnAddClick();
    void btnDelClick();

private:
    void refresh();
    Session &session_;
    QStringList serials_;
    QList<DeliveryLine> others_;
};

} // namespace morlenta::stock
