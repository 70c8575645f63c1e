#pragma once

// The windows of field service: the register of devices sent to outside
// services and the cash-register repair protocols.

#include <QDate>
#include <QDialog>
#include <QTime>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;

namespace morlenta {
struct Session;
class DataGrid;
class GridRowsModel;
class MoneyEdit;
} // namespace morlenta
namespace morlenta::documents {
struct FilledDocument;
}

namespace morlenta::field {

// The devices sent to outside services: their return and the payment of the service.
class TfrmExt : public QDialog {
    Q_OBJECT
public:
    TfrmExt(Session &session, const QDate &today, QWidget *parent = nullptr);

    // The rows of one order at once (opened from the order register).
    void showOrder(qint64 idPor);
    // Called after a return changed an order, so that an open register shows it.
    std::function<void()> orderChanged;

    QRadioButton *rb1, *rb2, *rb3, *rb4;
    QDateEdit *date1, *date2;
    QPushButton *BitBtn3;
    QLabel *lblCaption;
    DataGrid *grid;
    QTextBrowser *eOrder;
    QPushButton *btnBack, *btnTransact, *BitBtn1, *BitBtn2, *btnExit;
    QFrame *pBack;
    QComboBox *cmbBackOk, *cmbBackVal;
    QDateEdit *dateBack;
    QCheckBox *chkPayNow;
    MoneyEdit *ePrice;
    QPushButton *btnYes, *btnNo;
    QFrame *pPay;
    QLabel *lblPay;
    MoneyEdit *ePay;
    QComboBox *cmbPayVal;
    QPushButton *btnPay, *btnPayNo;

    void BitBtn3Click();
    void btnBackClick();
    void btnYesClick();
    void btnTransactClick();
    void btnPayClick();

protected:
    void reject() override;

private:
    void load(const QString &sql, const QVariantList &params, const QString &caption, bool warnEmpty);
    void reload();
    void rowChanged();
    void choiceChanged();
    void dateChanged(bool fromChanged);
    void openPanel(QFrame *panel, bool open);
    void openPayment(qint64 id);
    qint64 currentId() const;
    Session &session_;
    QDate today_;
    QString sql_, caption_;
    QVariantList params_;
    qint64 panelId_ = 0; // the row the open panel works on
};

// The cash-register repair protocols with their orders; extension and print.
class TfrmProtocols : public QDialog {
    Q_OBJECT
public:
    TfrmProtocols(Session &session, QWidget *parent = nullptr);

    // Resets the filter and loads today's list; called at each opening.
    void formShow(const QDate &today);
    // Where a filled protocol goes; the print preview or the dot-matrix window.
    std::function<void(const documents::FilledDocument &, const QString &title)> output;

    QComboBox *cmbFilter;
    QLineEdit *eNomer;
    QPushButton *btnSpr, *btnAgain, *prnProt, *BitBtn1, *btnExit;
    DataGrid *dxMasterView;

    void btnSprClick();
    void btnAgainClick();
    void prnProtClick();
    void BitBtn1Click();

private:
    void filterChanged();
    void rowChanged();
    void printProtocol();
    // The row of the focused protocol, whether its line or its order is focused.
    int protocolRow() const;
    QVariant protocolValue(const QString &column) const;
    Session &session_;
    GridRowsModel *rows_;
    QDate today_;
    QString lastNumber_;
    // The protocol last issued here, for its reprint.
    struct Printed {
        qint64 number = 0;
        QString brand, model, serial, fiscal, clientName, clientAddress, taxAdmin;
        QDate oldEnd;
        QTime timeEnd;
    };
    Printed printed_;
};

} // namespace morlenta::field
