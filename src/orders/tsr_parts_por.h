#pragma once

#include <QDialog>

class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
class GridRowsModel;
} // namespace morlenta

namespace morlenta::orders {

// How many pieces of each part are tied up in orders not yet completed.
class TsrPartsPor : public QDialog {
    Q_OBJECT
public:
    explicit TsrPartsPor(Session &session, QWidget *parent = nullptr);

    void btnPrintClick();
    void btnExportClick();

    DataGrid *grid;
    QPushButton *btnPrint, *btnExport, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    Session &session_;
    GridRowsModel *rows_;
    bool layoutSet_ = false;
};

} // namespace morlenta::orders
