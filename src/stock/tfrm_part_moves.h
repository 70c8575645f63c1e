#pragma once

// The log of parts taken out for orders and put back, by period.

#include <QDialog>

#include <functional>

class QDateEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::stock {

class TfrmPartMoves : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPartMoves(Session &session, QWidget *parent = nullptr);

    // Replaceable in tests: the print preview and the export of the list.
    std::function<void(DataGrid &)> preview;
    std::function<void(DataGrid &)> exportGrid;

    QDateEdit *date1, *date2;
    QPushButton *btnSpr, *BitBtn3, *BitBtn2, *BitBtn4;
    DataGrid *grid;

    void btnSprClick();

private:
    void dateChanged(bool fromChanged);

    Session &session_;
};

} // namespace morlenta::stock
