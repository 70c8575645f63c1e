#pragma once

// The barcode scanner's serial-port setup: port, speed, data bits, parity,
// stop bits and flow control. The ports the computer has are offered; any
// other device path may be typed.

#include "stock/barcode_reader.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace morlenta {

class Prompt;

class TfrmComPort : public QDialog {
    Q_OBJECT
public:
    TfrmComPort(const stock::ScannerSettings &current, Prompt &prompt, QWidget *parent = nullptr);

    stock::ScannerSettings chosen() const;
    // The serial ports of this computer, as device paths.
    static QStringList availablePorts();

    QComboBox *cmbPort;
    QComboBox *cmbBaud;
    QComboBox *cmbDataBits;
    QComboBox *cmbParity;
    QComboBox *cmbStopBits;
    QComboBox *cmbFlow;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void btnOKClick();
    Prompt &prompt_;
};

} // namespace morlenta
