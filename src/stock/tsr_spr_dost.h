#pragma once

// The delivery report window: filter panel, grouped grid, print and export.

#include <QDate>
#include <QDialog>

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

namespace morlenta::stock {

class TsrSprDost : public QDialog {
    Q_OBJECT
public:
    TsrSprDost(Session &session, QWidget *parent = nullptr);

    // Resets the filters and empties the grid (each showing starts anew).
    void formShow(const QDate &today = QDate::currentDate());
    void done(int result) override;

    QGroupBox *pFilt;
    QDateEdit *date1, *date2;
    QLineEdit *searchStr;
    QRadioButton *rb1, *rb2, *rb3, *rb4;
    QComboBox *eClient;
    QPushButton *btnSpr, *BitBtn3, *Button3, *BitBtn4;
    DataGrid *grid;
    QLabel *lblTotal; // the report's total and, when it converted leva, the fixed-rate note

    void btnSprClick();

private:
    void periodChanged(bool fromChanged);
    void searchChoicesFollowText();

    Session &session_;
    QDate today_;
    bool correcting_ = false;
};

} // namespace morlenta::stock
