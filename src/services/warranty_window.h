#pragma once

// The warranty reports: one warranty giver's claims, and the settlement of a
// claim with what the giver accepted.

#include "common/money.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::services {

// The accepted amounts of one claim.
class TfrmAddWarr : public QDialog {
    Q_OBJECT
public:
    TfrmAddWarr(Session &session, double parts, double labour, double transport, QWidget *parent = nullptr);

    QLineEdit *sPart, *sTrud, *sTrans, *sAll;
    MoneyEdit *oPart, *oTrud, *oTrans, *oAll;
    QPushButton *btnOk, *btnCancel;

    double acceptedParts() const;
    double acceptedLabour() const;
    double acceptedTransport() const;

private:
    void partChanged();
    void totalEdited();
    void okClick();
    Session &session_;
    Money claimed_; // the claim's total, as shown
    bool updating_ = false;
};

class TfrmOtchWarr : public QDialog {
    Q_OBJECT
public:
    TfrmOtchWarr(Session &session, const QDate &today, QWidget *parent = nullptr);

    bool usable() const;

    QComboBox *cmbGarant, *cmbFilt;
    QDateEdit *date1, *date2;
    QPushButton *Button1, *btnShowOtchet, *BitBtn1, *BitBtn2, *BitBtn3;
    DataGrid *grid;

    void Button1Click();
    void btnShowOtchetClick();

private:
    void changed();
    void rowChanged();
    void date1Changed();
    void date2Changed();
    QString filterCaption() const;
    void load();
    Session &session_;
    QDate today_;
    QList<qint64> settledHere_; // settled since the list was asked for: they stay in it
};

} // namespace morlenta::services
