/*
 * Edits the barcode scanner's serial settings in one combo box per setting, filled from the
 * current values, and `chosen` reads them back into a ScannerSettings. Every combo except the port
 * keeps the stored value as its item data, so the captions shown can differ from the values saved.
 * The port box lists this computer's ports and is read as typed text. OK accepts only when a port
 * name is given; otherwise it warns through the Prompt.
 */
#include "platform/com_port_dialog.h"

#include "common/prompt.h"
#include "platform/form_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace morlenta {

namespace {

// Picks the item whose data, compared as text ignoring case, equals `current`; the int 5 matches
// "5". With several matches the last one wins. With none, e.g. a stored parity of "Foo", the first
// item is shown, so saving replaces the unknown value.
void addChoices(QComboBox *box, const QList<std::pair<QString, QVariant>> &items, const QVariant &current)
{
    for (const auto &[text, value] : items)
        box->addItem(text, value);
    int at = -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString().compare(current.toString(), Qt::CaseInsensitive) == 0)
            at = i;
    box->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace

QStringList TfrmComPort::availablePorts()
{
    QStringList out;
    // `systemLocation` gives each port's full device path rather than its short name.
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        out << p.systemLocation();
    // This is a text sort, so "COM10" comes before "COM2".
    out.sort();
    return out;
}

TfrmComPort::TfrmComPort(const stock::ScannerSettings &current, Prompt &prompt, QWidget *parent)
    : QDialog(parent), prompt_(prompt)
{
    setObjectName(QStringLiteral("TfrmComPort"));
    setWindowTitle(QStringLiteral("Настройка на порта на баркод скенера"));

    cmbPort = namedComboBox(this, "cmbPort", true);
    QStringList ports = availablePorts();
    // A stored port that is absent now, such as an unplugged adapter, is put first so the saved
    // choice is still shown and saved again.
    if (!current.port.isEmpty() && !ports.contains(current.port))
        ports.prepend(current.port);
    cmbPort->addItems(ports);
    cmbPort->setCurrentText(current.port);
    cmbPort->setMinimumContentsLength(24);
    cmbPort->setToolTip(QStringLiteral("Портовете на компютъра; може да се впише и друг път до устройство"));

    cmbBaud = namedComboBox(this, "cmbBaud");
    QList<std::pair<QString, QVariant>> speeds;
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        speeds.append({QString::number(b), b});
    addChoices(cmbBaud, speeds, current.baudRate);
    // A stored speed missing from the list, e.g. 14400, leaves `addChoices` on the first entry
    // (1200); the mismatch shows here, and the stored speed is appended and selected so it is not
    // lost.
    if (cmbBaud->currentData().toInt() != current.baudRate) {
        cmbBaud->addItem(QString::number(current.baudRate), current.baudRate);
        cmbBaud->setCurrentIndex(cmbBaud->count() - 1);
    }

    cmbDataBits = namedComboBox(this, "cmbDataBits");
    addChoices(cmbDataBits,
               {{QStringLiteral("5"), 5},
                {QStringLiteral("6"), 6},
                {QStringLiteral("7"), 7},
                {QStringLiteral("8"), 8}},
               current.dataBits);
    cmbParity = namedComboBox(this, "cmbParity");
    addChoices(cmbParity,
               {{QStringLiteral("Няма"), QStringLiteral("None")},
                {QStringLiteral("Четна"), QStringLiteral("Even")},
                {QStringLiteral("Нечетна"), QStringLiteral("Odd")},
                {QStringLiteral("Интервал (0)"), QStringLiteral("Space")},
                {QStringLiteral("Маркер (1)"), QStringLiteral("Mark")}},
               current.parity);
    cmbStopBits = namedComboBox(this, "cmbStopBits");
    // The item data 3 for one and a half stop bits matches the scanner's conversion, where 3
    // selects that setting.
    addChoices(cmbStopBits, {{QStringLiteral("1"), 1}, {QStringLiteral("1,5"), 3}, {QStringLiteral("2"), 2}},
               current.stopBits);
    cmbFlow = namedComboBox(this, "cmbFlow");
    addChoices(cmbFlow,
               {{QStringLiteral("Няма"), QStringLiteral("None")},
                {QStringLiteral("Хардуерен (RTS/CTS)"), QStringLiteral("Hardware")},
                {QStringLiteral("Софтуерен (XON/XOFF)"), QStringLiteral("Software")}},
               current.flowControl);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Порт:"), cmbPort);
    form->addRow(QStringLiteral("Скорост (бода):"), cmbBaud);
    form->addRow(QStringLiteral("Брой битове:"), cmbDataBits);
    form->addRow(QStringLiteral("Контрол по четност:"), cmbParity);
    form->addRow(QStringLiteral("Стоп битове:"), cmbStopBits);
    form->addRow(QStringLiteral("Управление на потока:"), cmbFlow);

    btnOK = namedButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("Отказ"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmComPort::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    cmbPort->setFocus();
}

stock::ScannerSettings TfrmComPort::chosen() const
{
    stock::ScannerSettings s;
    // The port is trimmed text; every other field comes from item data, so parity is saved as,
    // e.g., "Even" whatever its caption says.
    s.port = cmbPort->currentText().trimmed();
    s.baudRate = cmbBaud->currentData().toInt();
    s.dataBits = cmbDataBits->currentData().toInt();
    s.parity = cmbParity->currentData().toString();
    s.stopBits = cmbStopBits->currentData().toInt();
    s.flowControl = cmbFlow->currentData().toString();
    return s;
}

void TfrmComPort::btnOKClick()
{
    // Only the port needs checking, because the other combos always have an item selected.
    if (cmbPort->currentText().trimmed().isEmpty()) {
        prompt_.warning(QStringLiteral("Изберете порта, към който е свързан скенерът!"));
        cmbPort->setFocus();
        return;
    }
    // Closes the dialog with the Accepted result; `chosen` can still be read afterwards.
    accept();
}

} // namespace morlenta
