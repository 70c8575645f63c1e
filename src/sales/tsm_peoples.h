#pragma once

// The client firms register: the list, and the edit panel over it.

#include "sales/client_firms.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morlenta {
struct Session;
class DataGrid;
} // namespace morlenta

namespace morlenta::sales {

class TsmPeoples : public QDialog {
    Q_OBJECT
public:
    explicit TsmPeoples(Session &session, QWidget *parent = nullptr);

    // As the order intake and the firm chooser open it with a client's name:
    // that firm made current, or a new one started with the name filled in.
    void openOn(const QString &name);
    // The firm the list's cursor is on (0 when the list is empty).
    qint64 currentId() const;
    QString currentName() const;
    bool editing() const;

    DataGrid *grid;
    QPushButton *btnNew, *btnEdit, *btnDel, *btnPrn, *btnExp, *btnExit;
    // The edit panel.
    QFrame *grEdit;
    QLabel *lbTitle;
    QLineEdit *eName, *eDN, *eBStat, *eAdres, *eMOL, *eContact, *ePhones, *eEmail, *eWeb, *eReduction,
        *eReductJobs;
    QPlainTextEdit *eMoreInfo;
    QPushButton *btnRec, *BtnCancel;

protected:
    void closeEvent(class QCloseEvent *event) override;
    void reject() override;
    void resizeEvent(class QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload(qint64 current);
    void startEdit(const ClientFirm &firm);
    void setEditing(bool on);
    void placePanel();
    void btnNewClick();
    void btnEditClick();
    void btnRecClick();
    void btnDelClick();

    Session &session_;
    ClientFirm edited_;
    QPoint dragFrom_;
};

} // namespace morlenta::sales
