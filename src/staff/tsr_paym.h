#pragma once

// The money items of the current month per clerk: advances (paid from the
// till), deductions and bonuses (TsrPaym with its entry dialog TsrAddPaym);
// the salary of a month (TsrZapl) and the paid salaries (TsrSprZapl).

#include "staff/salaries.h"

#include "finance/report_total.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace morlenta {
struct Session;
class DataGrid;
class GridRowsModel;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::staff {

class TsrPaym : public QDialog {
    Q_OBJECT
public:
    TsrPaym(Session &session, ItemKind kind, QWidget *parent = nullptr);

    QComboBox *Combo;
    QLabel *eMonth;
    DataGrid *grid;
    QPushButton *btnAdd, *btnExit;

    void ComboChange();
    void btnAddClick();

private:
    Session &session_;
    ItemKind kind_;
    GridRowsModel *rows_;
};

class TsrAddPaym : public QDialog {
    Q_OBJECT
public:
    // `currency`: the label of the currency the amount is typed in.
    TsrAddPaym(const QString &caption, bool advance, const QString &currency, QWidget *parent = nullptr);
    MoneyEdit *eSuma;
    QLineEdit *eNotes;
    QPushButton *btnRec, *btnCancel;
    // Records the entry; false keeps the dialog open with what was typed.
    std::function<bool()> record;
};

class TsrZapl : public QDialog {
    Q_OBJECT
public:
    TsrZapl(Session &session, const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);
    // False when the program has no finished month to pay yet (the clerk was told).
    bool usable() const { return usable_; }

    QComboBox *cmbClerk, *cmbMonth;
    QSpinBox *spYear;
    DataGrid *grItems;
    QLabel *lblSalary;
    QPushButton *btnPay, *btnPrn, *btnExp, *btnExit;

    void btnSearchClick();
    void btnPayClick();

private:
    Session &session_;
    QDate today_;
    bool usable_ = false;
    GridRowsModel *rows_;
};

class TsrSprZapl : public QDialog {
    Q_OBJECT
public:
    TsrSprZapl(Session &session, QWidget *parent = nullptr);
    // The months shown; both empty at first: every salary paid.
    QDateEdit *dateFrom, *dateTo;
    DataGrid *grid;
    QPushButton *btnPrn = nullptr, *btnExp = nullptr, *btnExit = nullptr;
    void reload();

private:
    Session &session_;
    finance::DayCurrency days_; // a salary is in the own currency of the day it was paid
};

} // namespace morlenta::staff
