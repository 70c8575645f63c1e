#pragma once

// The discount table: per part brand and type the supplier's discount on
// deliveries and the discount on sales, edited in the grid one row at a time.

#include "sales/discounts.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::sales {

class DiscountsModel;

class TfrmDiscounts : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiscounts(Session &session, QWidget *parent = nullptr);
    ~TfrmDiscounts() override;

    // The brands and types windows; replaceable in tests.
    std::function<void(QWidget *parent)> openBrands;
    std::function<void(QWidget *parent)> openTypes;

    DiscountsModel *model() const { return model_; }
    bool browsing() const;

    DataGrid *grid;
    QWidget *dbNav;
    QPushButton *nbInsert, *nbDelete, *nbPost, *nbCancel;
    QPushButton *btnMarka, *btnTypes, *mnExit;

    void insertRow();
    void deleteRow();
    void postRow();
    void cancelRow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void stateChanged();
    void focusPending(int column);
    void moveAlongRow(bool forward);

    Session &session_;
    DiscountTable table_;
    DiscountsModel *model_;
};

} // namespace morlenta::sales
