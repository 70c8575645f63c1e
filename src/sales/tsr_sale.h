#pragma once

// The counter sale: the articles in stock, the scanner, the sale panel with
// today's rates, a countdown that closes the window when the clerk leaves the
// panel open. The window stays open beside the main window.

#include "platform/barcode_scanner.h"
#include "sales/sale_posting.h"

#include <QDialog>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;

namespace morlenta {
struct Session;
class DataGrid;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::sales {

class TsrSale : public QDialog, public ScanHandler {
    Q_OBJECT
public:
    // `scanner` may be null (no scanning on this computer).
    TsrSale(Session &session, BarcodeScanner *scanner, QWidget *parent = nullptr);
    ~TsrSale() override;

    void barcodeScanned(const QString &code) override;
    bool fullList() const { return fullList_; }
    bool saleShown() const;
    // Seconds the open sale panel waits for the clerk before the window closes.
    void setAutoCancelSeconds(int seconds) { autoCancelSeconds_ = seconds; }
    int secondsLeft() const { return secondsLeft_; }

    DataGrid *grid;
    QPushButton *btnSale, *dxfPictureButton1;
    QLabel *lblCountdown;
    QFrame *pSearch;
    QLineEdit *searchStr;
    QCheckBox *chk1, *chk2, *chk3, *chk4;
    QPushButton *btnSpr, *BitBtn1;
    QFrame *pSale;
    QLabel *lblPart, *lblRates;
    MoneyEdit *ePrice;
    QLineEdit *eAmnt, *tmpPrice;
    QComboBox *eVal, *listSN;
    QPushButton *btnRec, *btnCancel;
    QAction *mnSearch, *mnInfo, *N1, *N2, *N4, *N5;

    void btnSaleClick();
    void btnRecClick();
    void btnCancelClick();
    void btnSprClick();
    void BitBtn1Click();
    void showSearch(bool show);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;

private:
    QMenuBar *buildMenu();
    void buildSearchPanel();
    void buildSalePanel();
    void loadList(const QString &sql, const QVariantList &params, bool full);
    void focusFirstRow();
    void setSaleShown(bool shown);
    void centreSalePanel();
    void currencyChanged();
    void updateTotal();
    void tick();

    Session &session_;
    BarcodeScanner *scanner_;
    QTimer *autoCancel_;
    int autoCancelSeconds_ = 120;
    int secondsLeft_ = 0;
    bool fullList_ = true;
    std::optional<SaleArticle> article_;
    SaleDay day_;
};

} // namespace morlenta::sales
