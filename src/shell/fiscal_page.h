#pragma once

// The settings window's page of this computer's fiscal device: the Net.FP
// server's address, the printer chosen from its list and the tax groups.

#include "fiscal/fiscal_device.h"
#include "fiscal/netfp_client.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morlenta {
struct Session;
}

namespace morlenta::shell {

class FiscalPage : public QWidget {
    Q_OBJECT
public:
    explicit FiscalPage(Session &session, QWidget *parent = nullptr);

    // The device stored on this computer; the list holds it alone until the server is asked.
    void load();
    // Writes the choice to this computer's settings.
    void save();

    QLineEdit *eServer;
    QPushButton *btnSearch; // "Търси": the server's printers
    QComboBox *cmbDevice;   // "Без фискално устройство", then the printers
    QLabel *lblModel, *lblSerial, *lblTaxNumber;
    QComboBox *cmbGroupServices, *cmbGroupGoods; // "А", "Б", "В", "Г"

Q_SIGNALS:
    void changed();

private:
    void btnSearchClick();
    void fillDevices(const QString &chosenId);
    void showChosen();
    void deviceActivated(int index);
    std::optional<fiscal::PrinterInfo> chosen() const;

    Session &session_;
    std::optional<fiscal::DeviceSettings> stored_;
    QList<fiscal::PrinterInfo> printers_; // the entries after the first
    bool loading_ = false;
};

} // namespace morlenta::shell
