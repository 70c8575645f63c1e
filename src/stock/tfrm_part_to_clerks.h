#pragma once

// Parts held by technicians: hand-out from the shop's stock and hand-back.

#include "stock/clerk_holdings.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::stock {

class TfrmPartToClerks : public QDialog {
    Q_OBJECT
public:
    // The caller has checked that there are technicians.
    explicit TfrmPartToClerks(Session &session, QWidget *parent = nullptr);

    // Replaceable in tests: the print preview of the holdings.
    std::function<void(DataGrid &)> preview;

    bool handingOut() const;
    bool takingBack() const;

    QComboBox *cmbClerks;
    QWidget *toolbar;
    QPushButton *tbNom;
    QLineEdit *oznSearch, *ctlgSearch;
    QGroupBox *gbHoldings;
    DataGrid *gridSale;
    QWidget *pButtons;
    QPushButton *btnDel, *mnPrint, *btnClose;
    // The catalogue panel.
    QFrame *pNom;
    DataGrid *grNal;
    QPushButton *btnAdd, *btnHide;
    // The hand-out panel.
    QFrame *pSale;
    QComboBox *listSN;
    QLineEdit *eAmnt;
    QPushButton *CorelButton1, *btnCancel;
    // The hand-back panel.
    QFrame *panBack;
    QLineEdit *eBack;
    QPushButton *backSave, *backCancel;

    void tbNomClick();
    void btnAddClick();
    void btnHideClick();
    void btnDelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void search(bool byNumber);
    void handOutClick();
    void backSaveClick();
    void hideSale();
    void hideBack();
    void reloadHoldings(qint64 currentLine = 0);
    void reloadStock();
    void placePanels();
    void updateEnabled();
    void focusHoldings();
    qint64 currentArticle() const;

    Session &session_;
    ClerkHoldings holdings_;
    qint64 saleArticle_ = 0; // the article on the hand-out panel
    qint64 backLine_ = 0;    // the line on the hand-back panel
    bool shownOnce_ = false;
};

} // namespace morlenta::stock
