#pragma once

// The invoice register: the invoices of a period with their lines beneath,
// reprinting, cancellation within 25 days. Invoices are never deleted.

#include "invoicing/invoice_register.h"

#include <QDialog>

#include <functional>

class QAction;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace morlenta {
struct Session;
class GridPrinter;
} // namespace morlenta

namespace morlenta::invoicing {

class TfmSprFact : public QDialog {
    Q_OBJECT
public:
    TfmSprFact(Session &session, const QDate &today, QWidget *parent = nullptr);

    // Reprints a stored invoice through the invoice windows. Replaced in tests.
    std::function<void(const StoredInvoice &)> reprint;
    // Shows the printed register; the preview when not set. Replaced in tests.
    std::function<void(const GridPrinter &)> printer;

    QDateEdit *frDate, *toDate;
    QPushButton *btnRefresh, *Button1, *BitBtn3, *btnPrn, *BitBtn1;
    QTreeWidget *mView;
    QLabel *lbTotal, *lbNote; // the period's totals and what was converted for them
    QAction *N1, *N2, *N4, *N5;

    void btnRefreshClick();
    // The focused invoice; nothing on a line or an empty list.
    const StoredInvoice *focused() const;

private:
    void frDateChange();
    void toDateChange();
    void updateButtons();
    void BitBtn3Click();
    void Button1Click();
    void btnPrnClick();
    void locate(const QString &factNo);
    Session &session_;
    QDate today_;
    QList<StoredInvoice> invoices_;
    RegisterTotals totals_;
};

} // namespace morlenta::invoicing
