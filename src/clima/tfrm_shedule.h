#pragma once

// The visit schedule: the visits of a chosen period, of every kind, with the
// work paper, the recording and the deletion of a visit and new orders at
// the client's address.

#include <QDate>
#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace morlenta {
struct Session;
class DataGrid;
namespace documents {
struct FilledDocument;
}
} // namespace morlenta

namespace morlenta::clima {

struct Visit;
struct MountedDevice;

class TfrmShedule : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShedule(Session &session, QWidget *parent = nullptr);
    ~TfrmShedule() override;

    // What the window calls out to; the main window or tests set them.
    std::function<void()> newRepairOrder; // the intake at the client's address
    std::function<void()> newMounting;    // a mounting order
    std::function<void(const Visit &, const MountedDevice &)> maintenanceOrder;
    std::function<void(qint64 order)> openCompletion; // the order window, completing
    std::function<void()> openClerks;
    std::function<void(const documents::FilledDocument &, const QString &title)> output;

    // Today as the window sees it; tests set another day before acting.
    QDate today = QDate::currentDate();

    // Only looking: the commands that change anything hidden.
    void setPreview(bool preview);
    // Resets the filter as at opening; the list stays empty until loaded.
    void resetFilter();

    void btnSprClick();
    void mnWorkCardClick();
    void mnOtchetClick();
    void mnDeleteClick();
    void mnNewPorClick();
    void mnClimaClick();
    void mnPrnGridClick();
    qint64 currentVisit() const; // 0 without a row

    QToolBar *toolBar;
    QAction *mnNewPor, *mnClima, *mnWorkCard, *mnOtchet, *mnDelete, *mnPrnGrid;
    QToolButton *smnNew, *btnFilt;
    QWidget *pFilt;
    QRadioButton *rb1, *rb2, *rb3, *rb4, *rb5;
    QLineEdit *date0, *date1, *date2;
    QPushButton *btnSpr;
    QLabel *Label1;
    DataGrid *grid;

private:
    void optionChanged();
    void date1Changed();
    void date2Changed();
    void setFilterOpen(bool open);
    void reload();
    void fit();
    void printOrderCard(qint64 order);
    bool readDate(QLineEdit *box, QDate *date);

    Session &session_;
    QAction *smnNewAction_ = nullptr;
    bool loaded_ = false;
};

} // namespace morlenta::clima
