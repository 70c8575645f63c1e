#pragma once

// The sales report window: the filter panel, the grouped grid of sold lines,
// print, export and the return of a sold line.

#include "stock/parts_catalogue.h"

#include <QDate>
#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::sales {

class TsrSprSales : public QDialog {
    Q_OBJECT
public:
    TsrSprSales(Session &session, QWidget *parent = nullptr);

    // Resets the filters and empties the grid (each showing starts anew);
    // the last report stays for CorelButton1.
    void formShow(const QDate &today = QDate::currentDate());
    void done(int result) override;

    QGroupBox *pFilt;
    QDateEdit *date1, *date2;
    QLineEdit *searchStr, *eSklad;
    QRadioButton *rb1, *rb2, *rb3, *rb4, *rb5;
    QComboBox *eClient;
    QPushButton *btnSpr, *CorelButton1, *btnBack, *BitBtn3, *BitBtn2, *BitBtn4;
    DataGrid *grid;
    QLabel *lblTotal; // the report's total and, when it converted leva, the fixed-rate note

    void btnSprClick();
    void CorelButton1Click();
    void btnBackClick();

private:
    void run(const QString &firstWait);
    void periodChanged(bool fromChanged);
    void receiptChanged();
    void searchChanged();

    Session &session_;
    QDate today_;
    bool correcting_ = false;
    std::optional<stock::Statement> last_; // the last report, run again by CorelButton1
    QString lastPeriod_;                   // its description in the printed header
    QDate lastFrom_, lastTo_;              // its period, for the total
};

} // namespace morlenta::sales
