#pragma once

// The windows of the small jobs: the price list (also the picker of a batch),
// the batch of jobs done now, the report of jobs done, and the outside services.

#include "services/short_services.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QAction;

namespace morlenta {
struct Session;
class DataGrid;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::services {

// The price list of small jobs. As a picker (from the batch window) its bottom
// band chooses the technician and takes the selected jobs.
class TfrmShortServ : public QDialog {
    Q_OBJECT
public:
    TfrmShortServ(Session &session, bool picker, QWidget *parent = nullptr);

    // The picker's result: the selected jobs in the order they were selected, and the technician.
    QList<ShortService> chosen() const { return chosen_; }
    qint64 chosenClerk() const;
    QString chosenClerkName() const;
    void presetClerk(qint64 idClerk);
    bool editing() const;

    DataGrid *grid;
    QPushButton *opNew, *opEdit, *opDelete;
    QFrame *pAdd;
    QLineEdit *eShort;
    MoneyEdit *ePr1, *ePr2;
    QPushButton *btnRec, *btnNo;
    QFrame *pBottom;
    QComboBox *cbClerks;
    QPushButton *cbOk, *cbNo;
    QAction *mnExit;

    void opNewClick();
    void opEditClick();
    void opDeleteClick();
    void btnRecClick();
    void btnNoClick();
    void cbOkClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load(qint64 current);
    void showPanel(bool shown);
    QList<int> selectedRows() const;
    Session &session_;
    bool picker_;
    qint64 editedId_ = -1; // -1: no row in edit; 0: a new one
    QList<ShortService> chosen_;
};

// A batch of small jobs done now, paid at once.
class TfrmShort : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShort(Session &session, QWidget *parent = nullptr);

    QList<BatchJob> jobs() const { return jobs_; }

    QTableWidget *grid;
    QPushButton *btnAdd, *btnDel, *btnRec, *btnCancel;
    QLineEdit *eSuma;

    void btnAddClick();
    void btnDelClick();
    void btnRecClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh(int current);
    Session &session_;
    QList<BatchJob> jobs_;
};

// The report of small jobs done in a period.
class TfrmSprShorts : public QDialog {
    Q_OBJECT
public:
    TfrmSprShorts(Session &session, const QDate &today, QWidget *parent = nullptr);

    QDateEdit *date1, *date2;
    QPushButton *btnSpr, *BitBtn1, *BitBtn2, *BitBtn3;
    DataGrid *Grid;

    void btnSprClick();

private:
    void dateChanged(QDateEdit *changed);
    Session &session_;
    QDate today_;
};

// The outside services devices are sent to.
class TfrmOtherServ : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOtherServ(Session &session, QWidget *parent = nullptr);

    DataGrid *grid;
    QPushButton *btnIns, *btnEdit, *btnExit;
    QFrame *pAdd;
    QLineEdit *eName, *eAdres;
    QPushButton *bRec, *bCancel;

    void btnInsClick();
    void btnEditClick();
    void bRecClick();
    void bCancelClick();
    bool editing() const { return editedId_ >= 0; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load(qint64 current);
    void showPanel(bool shown);
    Session &session_;
    qint64 editedId_ = -1;
};

} // namespace morlenta::services
