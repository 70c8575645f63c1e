#pragma once

// The invoice data window: number, dates, buyer, the seller's VAT status,
// place, people, payment methods and the bank account.

#include "invoicing/invoice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::invoicing {

// How the pair of invoice windows was opened.
enum class FactMode {
    New,     // from the main menu
    NoFact,  // for a firm's amounts awaiting an invoice
    Reprint, // a stored invoice from the register
};

class TfmFactData : public QDialog {
    Q_OBJECT
public:
    // `clientId`: the buyer for amounts awaiting an invoice; `stored`: the
    // header of a stored invoice printed again.
    TfmFactData(Session &session, FactMode mode, int clientId = 0, const InvoiceHeader *stored = nullptr,
                QWidget *parent = nullptr);

    InvoiceHeader header() const;
    bool chkRepeat() const { return mode_ != FactMode::New; }
    FactMode mode() const { return mode_; }

    QLineEdit *eFNo;
    QPushButton *btnNum;
    QDateEdit *eDate, *DateNa;
    QCheckBox *chkDDS;
    QLineEdit *ePlace, *eSystavil, *eOtgIzdal;
    QComboBox *cbLice;
    QRadioButton *rdFree, *rdClient;
    QLineEdit *eClient, *eDN, *eBSt, *eAdres, *eMol;
    QLineEdit *eName, *eLK, *eOtgClient;
    QCheckBox *chkBroy, *chkBank;
    QLineEdit *eBanka, *eKod, *eSmetka, *ddsSmetka;
    QPushButton *btnSmetka, *btnEdit, *btnOk, *btnCancel;

public Q_SLOTS:
    void accept() override;
    void done(int r) override;

private:
    void setNextNumber();
    void loadFirm(int id, bool keepMol);
    void rdClientClick();
    void freeEntry();
    void cbLiceChange();
    void chkBankClick();
    void btnSmetkaClick();
    void btnEditClick();
    void setBuyerLocked(bool locked);
    void showBank(bool on);
    void typedNumberLeft();

    Session &session_;
    FactMode mode_;
    Currency storedCurrency_ = CurLeva; // a reprint's
    int spClient_ = 0;
    QLabel *lbClient_, *lbDN_, *lbBSt_;
    QWidget *bankBox_, *buyerChoice_;
};

} // namespace morlenta::invoicing
