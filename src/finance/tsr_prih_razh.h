#pragma once

// The additional income (TsrPrih) and expenses (TsrRazh) window: the rows of
// a period by category, the entry of a booking paid through the till, and the
// categories' panel. One window, two configurations.

#include "finance/bookings.h"
#include "finance/report_total.h"

#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::finance {

class TsrPrihRazh : public QDialog {
    Q_OBJECT
public:
    TsrPrihRazh(Session &session, BookingKind kind, const QDate &today = QDate::currentDate(),
                QWidget *parent = nullptr);

    BookingKind kind() const { return kind_; }
    bool entryOpen() const;
    bool categoriesOpen() const;

    QDateEdit *date1, *date2;
    QPushButton *Button1, *btnNew, *BitBtn4, *BitBtn1, *BitBtn2, *BitBtn3;
    DataGrid *grid;
    // A period across the changeover: its total in euro and the note (else hidden).
    QLabel *lblTotal, *lblNote;
    QFrame *pEntry;
    QComboBox *LookType;
    MoneyEdit *eSuma;
    QLineEdit *eNotes;
    QPushButton *btnRec, *btnCancel;
    QFrame *pTypes;
    QListWidget *lbTypes;
    QLineEdit *eType;
    QPushButton *bNewType, *bEditType, *bRecType, *bCancelType, *tpClose;
    QAction *addType; // Insert in the category box: the categories, as BitBtn4

    void Button1Click();
    void btnNewClick();
    void btnRecClick();
    void btnCancelClick();
    void BitBtn4Click();
    void bNewTypeClick();
    void bEditTypeClick();
    void bRecTypeClick();
    void bCancelTypeClick();
    void tpCloseClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void fillCategories(qint64 current);
    void setBrowsing(bool on);
    void setTypeEditing(bool on);
    void periodChanged(bool fromChanged);
    void centre(QWidget *panel);

    Session &session_;
    BookingKind kind_;
    QDate today_;
    bool correcting_ = false;
    qint64 editedType_ = 0;
    bool typeEditing_ = false;
    DayCurrency days_;            // the currency of each row's day
    bool currencyColumn_ = false; // shown once the shop has a changeover day
};

} // namespace morlenta::finance
