#pragma once

// The delivery window: the lines of a delivery from one supplier on one day,
// assembled from the catalogue (new articles made on the spot) and closed in
// one go; and the same window as the stock view, with its price change.

#include "finance/rates.h"
#include "platform/barcode_scanner.h"
#include "stock/delivery.h"
#include "stock/parts_catalogue.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
class GridRowsModel;
class MoneyEdit;
} // namespace morlenta

namespace morlenta::stock {

enum class DostMode { Delivery, StockView };

class TsrDostParts : public QDialog, public ScanHandler {
    Q_OBJECT
public:
    // A delivery from `supplierId` on `day`; the stock view takes neither.
    TsrDostParts(Session &session, BarcodeScanner *scanner, DostMode mode, qint64 supplierId = 0,
                 const QString &supplierName = {}, const QDate &day = {}, QWidget *parent = nullptr);
    ~TsrDostParts() override;

    void barcodeScanned(const QString &code) override;
    DostMode mode() const { return mode_; }
    const QList<DeliveryLine> &lines() const { return lines_; }
    qint64 currentPart() const;

    // The discount table and the return to a supplier, bound by the main window.
    std::function<void()> openDiscounts;
    std::function<void(qint64 partId)> returnToSupplier;

    // Lines (delivery mode).
    QGroupBox *grOpis;
    DataGrid *dxDBGrid2;
    QWidget *pButtons;
    QPushButton *tbNom, *btnDel, *btnRec, *prnDost, *N8, *btnClose;
    // The catalogue.
    QFrame *pNom;
    DataGrid *dxDBGrid1;
    QLineEdit *searchStr;
    QCheckBox *chk1, *chk2, *chk3, *chk4, *mnNal;
    QPushButton *btnSpr, *btnNew, *btnAdd, *btnHide;
    // A new article.
    QFrame *pEdit;
    QLineEdit *dbPart, *ePartNo, *dbBarcode;
    QComboBox *LookType, *lookMarka;
    QPlainTextEdit *moreInfo;
    QPushButton *SpeedButton1, *btnAddMarka, *btnRecNewPart, *btnCancel;
    // Stock view.
    QPushButton *mnChPrice, *mnBack, *TBItem1, *TBItem2;
    QFrame *pPrices;
    MoneyEdit *dbEdit1, *dbEdit2;
    QLineEdit *DBEdit3;
    QComboBox *LookVal;
    QPushButton *btnEditPrices, *btnRecChanges, *btnCancelChanges;

    void tbNomClick();
    void btnAddClick();
    void btnHideClick();
    void btnNewClick();
    void btnRecNewPartClick();
    void btnCancelClick();
    void btnDelClick();
    void btnRecClick();
    void btnSprClick();
    void N8Click();
    void btnEditPricesClick();
    void btnRecChangesClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLines();
    void buildCatalogue();
    void buildEditPanel();
    void buildPricePanel();
    void loadCatalogue(const Statement &s, bool full);
    void reloadCatalogue();
    void showLines();
    void showCatalogue(bool shown);
    void addArticle(qint64 partId);
    void startNewArticle(const QString &barcode);
    void fillNewArticleLists();
    void setEditShown(bool shown);
    void showPrices(bool editing);
    int rowOfPart(qint64 id) const;
    int rowOfBarcode(const QString &code) const;
    bool priceEditing() const;
    bool mayClose();
    void refreshHistory();

    Session &session_;
    BarcodeScanner *scanner_;
    DostMode mode_;
    qint64 supplierId_ = 0;
    QString supplierName_;
    QDate day_;
    finance::DayRates rates_;
    PartsCatalogue catalogue_;
    QList<DeliveryLine> lines_;
    GridRowsModel *linesModel_;
    bool fullList_ = false;
    Statement shown_; // what the catalogue list shows now: the whole list, the in-stock list or a search
    QHash<qint64, QString> typeNames_, brandNames_;
    QPointer<QDialog> history_;
    DataGrid *historyGrid_ = nullptr;
};

} // namespace morlenta::stock
