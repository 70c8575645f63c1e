#pragma once

// The profit report (TsrSprPech) and the financial summary (TfrmFinSum).

#include "finance/profit.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
class GridRowsModel;
} // namespace morlenta

namespace morlenta::finance {

// The two period boxes of both windows, with their rules.
class PeriodBoxes : public QObject {
    Q_OBJECT
public:
    PeriodBoxes(QWidget *parent, const QDate &today);
    QDate from() const;
    QDate to() const;
    QDateEdit *date1, *date2;
Q_SIGNALS:
    void changed();

private:
    void correct(bool fromChanged);
    QDate today_;
    bool correcting_ = false;
};

class TsrSprPech : public QDialog {
    Q_OBJECT
public:
    TsrSprPech(Session &session, const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);
    PeriodBoxes *period;
    QPushButton *btnSpr, *BitBtn3, *BitBtn2, *btnExit;
    DataGrid *grid;
    // Once the shop has a changeover day: the period's total, and the note when it converted.
    QLabel *lblTotal, *lblNote;
    void btnSprClick();

private:
    Session &session_;
    QDate today_;
    bool fitted_ = false;
};

class TfrmFinSum : public QDialog {
    Q_OBJECT
public:
    TfrmFinSum(Session &session, const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);
    PeriodBoxes *period;
    QPushButton *btnCalc, *btnCalcLV, *btnPrn, *btnExit;
    DataGrid *grid;
    QLabel *lblNote; // the fixed-rate note of the totals, when they converted
    Currency totalCurrency() const { return currency_; }
    const QList<SummaryLine> &lines() const { return lines_; }
    void btnCalcClick();
    void btnCalcLVClick();

private:
    void show_();
    Session &session_;
    QDate today_;
    QList<SummaryLine> lines_;
    Currency currency_ = CurLeva;
    bool changedOver_ = false;
    QString note_;
    GridRowsModel *rows_;
};

} // namespace morlenta::finance
