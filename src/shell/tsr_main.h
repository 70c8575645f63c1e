#pragma once

#include "shell/commands.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QDialog;

class QLabel;
class QSize;
class QTimer;
class QUrl;

namespace morlenta {
struct Session;
namespace orders {
enum class ReadyList;
class TfrmSprPor;
class TfrmOtchet;
} // namespace orders
class BarcodeScanner;
namespace sales {
class TsrSprSales;
}
namespace field {
class TfrmProtocols;
}
} // namespace morlenta

namespace morlenta::shell {

class DayPanel;
class TsrNastr;

// The main window: the menu groups, the quick links, the status bar with the
// logged-in clerk and the hourly checks. Every command goes through the
// command table's guard.
class TsrMain : public QMainWindow {
    Q_OBJECT
public:
    TsrMain(Session &session, double version, QWidget *parent = nullptr);
    ~TsrMain() override;

    CommandTable &commands() { return commands_; }
    // The steps once the window is shown: the own firm data when missing, the first-run mark.
    void formShow();
    // Runs the hourly work for the hour of `now` (the timer calls it on each change of the hour).
    void hourChanged(const class QDateTime &now);

    // Set by the areas that provide them.
    std::function<void()> hourlyExport; // the scheduled export at 12 and 18 o'clock
    std::function<void()> autoArchive;  // the archive at exit when "AutoArchive" is on
    // Closes the database, runs the work, then opens it again through the
    // start-up sequence (set by the program; the restore needs it).
    std::function<void(const std::function<void()> &)> withDatabaseClosed;
    // Where the templates of a server's database are kept.
    QString serverTemplatesFolder;
    QString archiveDefaultFolder;
    // File names of databases accepted besides "Morlenta.sv" (the demo shop's).
    QStringList acceptedDatabaseNames;
    // The settings window, kept for the whole run once opened.
    TsrNastr *settingsWindow();
    // Opens the settings window modally.
    void mnPrefsClick();
    // Set when start-up failed: the window then closes without asking.
    bool chkExit = false;

    QLabel *statusUser() const { return statusUser_; }
    // The barcode scanner the scanning windows share.
    BarcodeScanner *scanner() const { return scanner_; }
    // Shows the commands that depend on the preferences (the rates only with
    // foreign currencies); called again after the settings change and
    // whenever the database was opened again (reopenDatabase).
    void updateCommandVisibility();

    // Closes the database, runs the work (a restore, a change of database)
    // and opens it again through withDatabaseClosed; then the window follows
    // the database it has now.
    void reopenDatabase(const std::function<void()> &work);
    // The day's lines in the centre, read again.
    void refreshDay();
    DayPanel *dayPanel() const { return dayPanel_; }
    // Opens the order register on one of its ready-made lists (the register's right applies).
    void openRegisterOn(orders::ReadyList list);
    // Opens the order register on one order (the register's right applies).
    void openRegisterOnOrder(qint64 idPor);
    // Writes the introduction to the program and hands it to the desktop's viewer.
    void TBItem4Click();
    // The desktop's "open" of a document; tests replace it.
    std::function<bool(const QUrl &)> openDocument;
    // The shop's name after the version in the caption (the demo shop).
    void showShopInCaption(const QString &shop);
    // A screen this small gets a maximised main window.
    static bool smallScreen(const QSize &available);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPointer<QDialog> salaryWindow_; // the one salary window open beside the main window
    void buildMenus();
    void buildDayPanel();
    void bindCommands();
    void scheduleHourTimer();
    void mnMyInfoClick(bool firstStart);
    void N6Click();
    void mnRestoreClick();
    // The order window in one of its modes (0 parts, 1 completion, 2 payment) for an order
    // of the register or one asked for.
    // `number` 0: the register's current order, or the one the clerk names.
    void openOrder(int mode, qint64 number = 0);
    void openSchedule(bool preview);
    // The catalogue and the parts picker behind the order window's commands.
    void bindOrderWindow(orders::TfrmOtchet &w);
    void openDelivery();
    void openDiscounts(QWidget *over);
    void openSalaryWindow(QDialog *w, bool payments);
    // While `window` is open the menus and the commands named are locked: their items
    // greyed out and the guard refusing them, from a quick link or another window too.
    void lockWhileOpen(QObject *window, std::initializer_list<MenuGroup> menus,
                       std::initializer_list<const char *> handlers);
    // Greys out the menus and items that are locked now, and only those.
    void showLocks();
    void btSalePartsClick();
    // The package sale for a firm; with `preset` 0 the clerk picks the firm first.
    void openPackageSale(qint64 preset);
    void mnClerksClick();
    // The external-service register, on one order's rows when `idPor` is above 0.
    void openExternals(qint64 idPor);
    QString databaseLocation() const;
    QString templatesFolder() const;

    Session &session_;
    double version_;
    CommandTable commands_;
    QLabel *statusUser_ = nullptr;
    QLabel *statusWhere_ = nullptr;
    DayPanel *dayPanel_ = nullptr;
    QLabel *AdvPanel1 = nullptr;
    QTimer *hourTimer_ = nullptr;
    orders::TfrmSprPor *register_ = nullptr;
    field::TfrmProtocols *protocols_ = nullptr;
    sales::TsrSprSales *salesReport_ = nullptr; // kept for the whole run: its last report can be run again
    BarcodeScanner *scanner_ = nullptr;
    TsrNastr *nastr_ = nullptr;
    bool closingConfirmed_ = false;
    // The preferences as loaded came from a file already in euro; once another
    // computer changes it over, its converted amounts are loaded again.
    bool prefsInEuro_ = false;
    QHash<int, int> menuLocks_;        // locks on each menu group
    QList<QPointer<QObject>> lockers_; // the open windows holding locks
};

} // namespace morlenta::shell
