#pragma once

// A client firm's amounts awaiting an invoice: one invoice for the selected
// rows, deleting rows, printing the list.

#include "invoicing/banks.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace morlenta {
struct Session;
}

namespace morlenta::invoicing {

class TfrmNoFactured : public QDialog {
    Q_OBJECT
public:
    // `clientId` 0: the first firm.
    TfrmNoFactured(Session &session, int clientId = 0, QWidget *parent = nullptr);

    // Issues the invoice for the rows through the invoice windows; true when
    // it was stored. Replaced in tests.
    std::function<bool(int clientId, const QList<NoFactRow> &rows)> invoice;

    QComboBox *cmbSpr;
    QTableWidget *grid;
    QPushButton *mnNewDog, *TBItem1, *mnPrnDates, *btnExit;

    // The selected rows, in the order they were selected.
    QList<NoFactRow> selectedRows() const;

private:
    void load();
    void mnNewDogClick();
    void TBItem1Click();
    void mnPrnDatesClick();
    int clientId() const;
    Session &session_;
    QList<NoFactRow> rows_;
};

} // namespace morlenta::invoicing
