#pragma once

#include "orders/order_register.h"

#include <QDate>
#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QStandardItemModel;
class QToolBar;

namespace morlenta {
struct Session;
class DataGrid;
namespace documents {
struct FilledDocument;
}
} // namespace morlenta

namespace morlenta::orders {

class ExternalPanel;

// The order register: ready-made lists and the criteria search over the
// repair orders, and the next steps of the current order.
class TfrmSprPor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSprPor(Session &session, QWidget *parent = nullptr);
    ~TfrmSprPor() override;

    // Resets the search controls; called at each opening.
    void formShow();

    std::function<void(const documents::FilledDocument &, const QString &title)> output;
    std::function<void(qint64 idPor)> showReadyCard;
    // The main window's order commands for the current order: 0 parts, 1 completion, 2 payment.
    std::function<void(int mode)> orderCommand;
    // The external-service register on the current order's rows.
    std::function<void(qint64 idPor)> showExternals;
    // Runs the last query again (after the order window changed the order).
    void reload();

    void BitBtn1Click(); // the ready-made list
    // Ticks a ready-made list and shows it; a period list covers `day` alone.
    void showReadyList(ReadyList list, const QDate &day);
    void BitBtn2Click(); // the criteria search
    void mnWaitPartClick();
    void btnExportClick();
    void bRecExpClick();
    void prnPorClick();
    void popPrnCardClick();
    void mnInfoClick();
    void btnEditPorClick();
    // Searches the one order by its number, as from the number box.
    void showOrder(qint64 idPor);

    // The current order's number, 0 when none.
    qint64 currentOrder() const;
    const RegisterQuery &lastQuery() const { return query_; }

    // Filter panel.
    QGroupBox *pnlFilter;
    QLineEdit *ePorNo, *eNames, *eAdres, *ePhone, *eModel, *eSN, *eOuter;
    QComboBox *eArt, *eMarka, *eClerk, *eWarr;
    QDateEdit *fdate1, *fdate2, *date1, *date2;
    QRadioButton *rb1, *rb2, *rb3, *rb4, *rb5, *rb6, *rb7, *rb8, *rb9;
    QPushButton *BitBtn1, *BitBtn2;
    // The list.
    QLabel *lblFilter;
    QLabel *lblTotal; // the list's total and, when it converted leva, the fixed-rate note
    DataGrid *dtPor;
    QToolBar *toolBar;
    QAction *btnOtchet, *btnPay, *btnParts, *btnExport, *TBItem2, *mnWaitPart, *prnPor, *popPrnCard,
        *btnEditPor, *prnGrid, *popExcel, *mnInfo, *TBItem1, *TBItem11;
    // The information panel and the external rows.
    QWidget *pnlInfo;
    QTableView *porParts, *porTrud, *tExt;
    QPlainTextEdit *eNote;
    QPushButton *btnSaveNote;
    ExternalPanel *pnlExt;

    // Closing the window closes its list: the next opening starts from the search.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFilter();
    void buildGrid();
    void fillLists();
    void setUpColumns();
    void runQuery(const RegisterQuery &q);
    void currentChanged();
    void loadRelated(qint64 idPor);
    void enableOrderCommands(bool on);
    void numberEdited(const QString &text);
    void closeExternalPanel();
    void saveNote();
    static void clearDate(QDateEdit *e);
    void periodChanged(QDateEdit *from, QDateEdit *to, bool fromChanged);

    Session &session_;
    RegisterQuery query_;
    QList<RegisterTechnician> technicians_;
    QHash<int, QString> clerkNames_;
    QStandardItemModel *partsModel_, *trudModel_, *extModel_;
    QDate today_;
    bool correcting_ = false;
    bool columnsReady_ = false;
    QStringList totalLines_;     // lblTotal's lines, printed under the title
    QHash<QDate, int> ownOfDay_; // the own currency of the days the list's orders were paid
};

} // namespace morlenta::orders
