#pragma once

// The air-conditioner order window: a mounting with its maintenance visits,
// or the maintenance order for one of those visits.

#include "clima/clima_orders.h"
#include "clima/field_visits.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morlenta {
struct Session;
namespace documents {
struct FilledDocument;
}
} // namespace morlenta

namespace morlenta::clima {

class TfrmClima : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClima(Session &session, QWidget *parent = nullptr);
    ~TfrmClima() override;

    // A maintenance order for `visit`, of the device mounted under `device.order`.
    void setMaintenance(const Visit &visit, const MountedDevice &device);

    // What the window calls out to; tests replace them.
    std::function<qint64(const QString &question)> askStartNumber;
    std::function<void(const documents::FilledDocument &, const QString &title)> output;
    std::function<int(const QString &preset)> chooseFirm; // the firm's id, 0 when cancelled
    std::function<void()> showSchedule;                   // null: no schedule button

    QDate today;

    // Resets the inputs for the kind; runs when the window is first shown.
    void formShow();
    void btnRecClick();
    void prnFormClick();
    void btnFirmsClick();
    void eClientNameExit();
    void eArtExit();
    void eMarkaExit();
    void eModelsExit();

    ClimaKind kind() const { return kind_; }
    qint64 savedNumber() const { return saved_; }

    QLineEdit *eNomer, *eDate, *eType, *eClientName, *eClientAdres, *eClientPhone, *eSerial, *eMore;
    QComboBox *eArt, *eMarka, *eModels, *cmbClerk, *cmbTime;
    QDateEdit *backDate;
    QGroupBox *gbMaint;
    QRadioButton *rd1, *rd2, *rd3;
    QCheckBox *chk[4];
    QDateEdit *dates[4];
    QPushButton *btnRec, *btnCancel, *btnFirms, *btnShed, *prnForm;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void recomputeDays();
    void applyTicks();
    void refillModels();
    ClimaInput collect() const;
    QList<QDate> tickedDays() const;
    void printCard(const ClimaInput &in);

    Session &session_;
    ClimaKind kind_ = ClimaKind::Mounting;
    Visit visit_;
    MountedDevice device_;
    QList<int> technicians_;
    qint64 saved_ = 0;
    bool shown_ = false;
    int brandIndexOnEnter_ = -1;
};

} // namespace morlenta::clima
