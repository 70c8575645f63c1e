#pragma once

// The contract window: a new contract with its schedule and pay day, or the
// changed terms of a running one (number, client and start locked).

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace morlenta {
struct Session;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::contracts {

struct ContractTerms;

class TfrmNewDog : public QDialog {
    Q_OBJECT
public:
    TfrmNewDog(Session &session, const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);

    // Opens the contract's terms for a change; false when there is no such contract.
    bool loadForChange(int dogNo);
    bool changing() const { return changing_ > 0; }

    QLineEdit *eNomer;
    QComboBox *eClients;
    QPushButton *BitBtn5;
    QDateEdit *beginDate, *endDate;
    MoneyEdit *eTaksa;
    QPlainTextEdit *Memo1;
    QRadioButton *radioWeek, *radioMonth, *radioYear;
    QFrame *pnWeek, *pnMonth, *pnYear;
    QCheckBox *chkDay[5];
    QComboBox *pick1, *pick2, *pickPay;
    QListWidget *grYear;
    QDateEdit *eVisitDate;
    QPushButton *lbIns, *lbDel;
    QPushButton *btnRec, *btnCancel;

    void btnRecClick();
    void lbInsClick();
    void lbDelClick();

private:
    ContractTerms terms() const;
    void fillClients(const QString &name);
    void datesChanged();
    void kindChanged();
    void daysChanged();
    void BitBtn5Click();

    Session &session_;
    QDate today_;
    int changing_ = 0;
    bool correcting_ = false;
};

} // namespace morlenta::contracts
