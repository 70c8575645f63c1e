#pragma once

// The package sale to a client firm: lines are taken from the articles in
// stock one by one (each reserved at once under this computer's id), the
// package is closed against a goods receipt, paid now or on the firm's
// account. Leaving the window without closing gives every line back.

#include "platform/barcode_scanner.h"
#include "sales/sale_posting.h"
#include "sales/tend_pack_sale.h"

#include <QDialog>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace morlenta {
struct Session;
class DataGrid;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::sales {

class TsrPackSale : public QDialog, public ScanHandler {
    Q_OBJECT
public:
    // `scanner` may be null (no scanning on this computer).
    TsrPackSale(Session &session, BarcodeScanner *scanner, qint64 idClient, const QString &clientName,
                double reduction, QWidget *parent = nullptr);
    ~TsrPackSale() override;

    void barcodeScanned(const QString &code) override;
    bool saleShown() const;
    bool catalogueShown() const;
    bool fullList() const { return fullList_; }
    qint64 clientId() const { return idClient_; }
    // The receipt number of the package closed here; 0 before.
    qint64 closedReceipt() const { return closedReceipt_; }

    QLabel *lbClient;
    QLineEdit *eProc;
    QToolBar *toolbar;
    QAction *tbNom, *mnSearch, *mnPrint, *mnInfo, *N1, *N2, *N4, *N5;
    QGroupBox *gLines;
    DataGrid *gridLines;
    QLabel *lblTotal;
    QFrame *pButtons;
    QPushButton *btnDel, *btnRec, *btnClose;
    QFrame *pNom;
    QFrame *pSearch;
    QLineEdit *searchStr;
    QCheckBox *chk1, *chk2, *chk3, *chk4;
    QPushButton *btnSpr, *BitBtn1;
    DataGrid *gridParts;
    QPushButton *btnAdd, *btnHide;
    QFrame *pSale;
    QLabel *lblPart, *lblRates;
    MoneyEdit *ePrice;
    QLineEdit *eAmnt, *tmpPrice, *eProc1;
    QComboBox *eVal, *listSN;
    QPushButton *CorelButton1, *btnCancel;

    void tbNomClick();
    void btnAddClick();
    void CorelButton1Click();
    void btnCancelClick();
    void btnHideClick();
    void btnDelClick();
    void btnRecClick();
    void mnPrintClick();
    void btnCloseClick();
    void btnSprClick();
    void BitBtn1Click();
    void showSearch(bool show);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void buildMenu();
    void buildCatalogue();
    void buildSalePanel();
    void loadParts(const QString &sql, const QVariantList &params, bool full);
    void reloadParts();
    void loadLines();
    void setCatalogueShown(bool shown);
    void setSaleShown(bool shown);
    void centreSalePanel();
    void currencyChanged();
    void discountChanged();
    void updateTotal();
    double ratedPrice(double price, int from, int to) const;

    Session &session_;
    BarcodeScanner *scanner_;
    qint64 idClient_;
    QString clientName_;
    double reduction_;
    bool fullList_ = true;
    bool ratesKnown_ = false;
    int shownCurrency_ = 1;
    qint64 closedReceipt_ = 0;
    std::optional<SaleArticle> article_;
    SaleDay day_;
};

} // namespace morlenta::sales
