#pragma once

// The invoice window: the lines, the totals, the split between cash and
// bank with the amounts in words, saving and printing. TfrmFactLine enters a
// line, TfrmOtst the discount.

#include "invoicing/invoice.h"
#include "invoicing/tfm_fact_data.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::invoicing {

class TqrFact;
struct InvoicePrint;

// The line dialog; with `discount` the discount dialog's checks and texts.
class TfrmFactLine : public QDialog {
    Q_OBJECT
public:
    TfrmFactLine(Session &session, Invoice &invoice, bool discount, QWidget *parent = nullptr);

    QLineEdit *eStoka, *eMerka, *eAmnt, *ePrice, *ePriceDDS;
    QLabel *lbSuma, *lbSumaDDS;
    QPushButton *btnOk, *btnCancel;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void priceLeft(bool withVat);
    void refreshTotals();
    Session &session_;
    Invoice &invoice_;
    bool discount_;
    // The price field the clerk edited last.
    enum class Typed { None, WithoutVat, WithVat };
    Typed typed_ = Typed::None;
};

class TfrmOtst : public TfrmFactLine {
    Q_OBJECT
public:
    TfrmOtst(Session &session, Invoice &invoice, QWidget *parent = nullptr);
};

class TfmFactSt : public QDialog {
    Q_OBJECT
public:
    // `data` is the invoice data window that was accepted; it is shown again by Button2.
    TfmFactSt(Session &session, TfmFactData &data, Invoice invoice, QWidget *parent = nullptr,
              QList<qint64> noFactIds = {});
    ~TfmFactSt() override;

    // Prints on the printer chosen in the print dialog; false when the clerk
    // declined it. Replaced in tests.
    std::function<bool(const TqrFact &)> printer;
    // Shows the preview. Replaced in tests.
    std::function<void(const TqrFact &)> previewer;

    const Invoice &invoice() const { return invoice_; }
    // The number stored when the invoice was saved.
    QString savedNumber() const { return saved_; }
    // A stored invoice that went to the printer before prints as its duplicate.
    void setPrintedBefore(bool printed) { printedBefore_ = printed; }
    // A stored invoice's sale numbers, printed again as they were.
    void setSaleNumbers(const QString &unp) { unp_ = unp; }

    QTableWidget *grid;
    QPushButton *btnAdd, *btnOtst, *btnDel, *Button2, *btnSlovom, *btnOk, *btnPrev, *btnExit;
    QLabel *SumNoDDS, *stDDS, *SumDDS, *lbBroy, *lbBank;
    QLabel *lbTotal; // "Общо (EUR):", the invoice's currency
    QLineEdit *sumBroy, *sumBank;

public Q_SLOTS:
    void reject() override;

private:
    void refresh();
    void refreshPayment();
    void btnAddClick();
    void btnOtstClick();
    void btnDelClick();
    void Button2Click();
    void btnOkClick();
    void btnPrevClick();
    bool runPrint();
    InvoicePrint printData(bool preview) const;
    Session &session_;
    TfmFactData &data_;
    Invoice invoice_;
    QList<qint64> noFactIds_;
    QString saved_;
    QString unp_; // the sale numbers it carries: of the amounts invoiced, or as stored
    bool reprint_;
    bool printedBefore_ = false;
};

} // namespace morlenta::invoicing
