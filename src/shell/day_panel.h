#pragma once

// The main window's centre: the shop's day at a glance. Each line counts one
// of the order register's lists and opens the register on it; the till's
// balance shows only to a clerk with the till's right.

#include "finance/till_balance.h"
#include "orders/order_register.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QDate;

namespace morlenta {
struct Session;
}

namespace morlenta::shell {

class DayPanel : public QWidget {
    Q_OBJECT
public:
    explicit DayPanel(QWidget *parent = nullptr);

    // Counts again for `today`. Lines stay unclickable without the
    // register's right (or with nothing to show).
    void refresh(const Session &session, const QDate &today);
    // Another database is open: its till is summed whole at the next refresh.
    void forgetTill() { till_.forget(); }

    QLabel *Label1;        // today's date
    QPushButton *btnTaken; // taken in today
    QPushButton *btnWaiting, *btnReady, *btnExternal, *btnProtocols;
    QPushButton *btnTill; // only with the till's right
    QLabel *lblError;     // the counts could not be read
    QLabel *lblExport;    // the scheduled export of ready orders failed
    QLabel *lblFiscal;    // this computer prints no fiscal receipts

    // The last scheduled export's problems as one line; empty hides it.
    void setExportProblem(const QString &text);

Q_SIGNALS:
    void listChosen(orders::ReadyList list);
    void tillChosen();

private:
    QPushButton *addLine(const char *name);

    finance::TillBalance till_;
};

} // namespace morlenta::shell
