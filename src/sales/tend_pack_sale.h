#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace morlenta {
struct Session;
} // namespace morlenta

namespace morlenta::sales {

// Closing a package: the firm it is sold to, paid now or on account, printed or not.
class TendPackSale : public QDialog {
    Q_OBJECT
public:
    TendPackSale(Session &session, qint64 idClient, QWidget *parent = nullptr);

    qint64 chosenId() const;
    QString chosenName() const;

    QComboBox *listFirms;
    QCheckBox *chkPayNow, *chkPrint;
    QLabel *lbMess;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn5;

private:
    void fill(qint64 preset);
    void payNowChanged();
    void BitBtn5Click();
    Session &session_;
};

} // namespace morlenta::sales
