#pragma once

// The own firm's bank accounts: the register TfmBank and the account
// chooser TfmIzbSmetka of the invoice data window.

#include "invoicing/banks.h"

#include <QDialog>

#include <optional>

class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::invoicing {

class TfmBank : public QDialog {
    Q_OBJECT
public:
    explicit TfmBank(Session &session, QWidget *parent = nullptr);

    QTableWidget *Grid;
    QPushButton *btnNew, *btnEdit, *btnExit;
    QFrame *grEdit;
    QLineEdit *eName, *eKod, *eSmetka, *eDDSSmetka;
    QPushButton *btnRec, *BtnCancel;

private:
    void reload(qint64 focus = 0);
    void startEdit(bool fresh);
    void showPanel(bool on);
    void btnRecClick();
    Session &session_;
    QList<BankAccount> accounts_;
    BankAccount editing_;
};

class TfmIzbSmetka : public QDialog {
    Q_OBJECT
public:
    explicit TfmIzbSmetka(Session &session, QWidget *parent = nullptr);

    // The account taken with btnRec.
    std::optional<BankAccount> chosen() const { return chosen_; }

    QTableWidget *grid;
    QPushButton *btnRec, *BitBtn2, *btnNew;

private:
    void reload();
    Session &session_;
    QList<BankAccount> accounts_;
    std::optional<BankAccount> chosen_;
};

} // namespace morlenta::invoicing
