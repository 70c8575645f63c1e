#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::orders {

// The serial numbers replaced when serial-numbered parts were issued to orders.
class TfrmReplacedSN : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReplacedSN(Session &session, QWidget *parent = nullptr);

    void Button1Click(); // search
    // The order of the current row, 0 when none.
    qint64 currentOrder() const;
    // Opens the order register on an order; the main window binds it.
    std::function<void(qint64 idPor)> openOrder;

    QLineEdit *eSearch;
    QPushButton *Button1, *btnClose;
    QAction *TBItem1;
    DataGrid *grid;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load(const QString &text);
    Session &session_;
};

} // namespace morlenta::orders
