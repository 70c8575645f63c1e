/*
 * Keeps a serial-port barcode reader open only while a registered window is the active window and
 * the scanner setting is on, and passes each finished code to that window's handler. Each
 * registered window gets this object as an event filter, which turns window activation into
 * `activated` (opening the port) and deactivation or hiding into `deactivated` (closing it). Bytes
 * from `readyRead` go through the assembler, and each completed code is delivered later by a
 * queued call: first to the active window's handler, then as `codeScanned`. When `open` fails it
 * stores a reason in `failure_`, which `openReporting` shows through a Prompt.
 */
#include "platform/barcode_scanner.h"

#include "common/local_settings.h"
#include "common/prompt.h"

#include <QEvent>
#include <QSerialPort>
#include <QWidget>

namespace morlenta {

namespace {

// Matches the stored parity name ignoring case; any other text, an empty one included, gives no
// parity, so an unknown setting still lets the port open.
QSerialPort::Parity parityOf(const QString &name)
{
    if (name.compare(QLatin1String("Even"), Qt::CaseInsensitive) == 0)
        return QSerialPort::EvenParity;
    if (name.compare(QLatin1String("Odd"), Qt::CaseInsensitive) == 0)
        return QSerialPort::OddParity;
    if (name.compare(QLatin1String("Space"), Qt::CaseInsensitive) == 0)
        return QSerialPort::SpaceParity;
    if (name.compare(QLatin1String("Mark"), Qt::CaseInsensitive) == 0)
        return QSerialPort::MarkParity;
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl flowOf(const QString &name)
{
    if (name.compare(QLatin1String("Hardware"), Qt::CaseInsensitive) == 0)
        return QSerialPort::HardwareControl;
    if (name.compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

// The stored value 3 stands for one and a half stop bits, as in the settings dialog's choices; 2
// gives two, and any other value, e.g. 0 or 5, gives one.
QSerialPort::StopBits stopBitsOf(int n)
{
    return n == 2 ? QSerialPort::TwoStop : n == 3 ? QSerialPort::OneAndHalfStop : QSerialPort::OneStop;
}

// Qt's DataBits values equal their bit counts, so 5 to 8 convert directly; any other value, e.g.
// 9, gives 8.
QSerialPort::DataBits dataBitsOf(int n)
{
    return n >= 5 && n <= 8 ? QSerialPort::DataBits(n) : QSerialPort::Data8;
}

} // namespace

BarcodeScanner::BarcodeScanner(LocalSettings &settings, QObject *parent)
    : QObject(parent), settings_(settings), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &BarcodeScanner::readPort);
    // A pulled cable or a vanished device: the port is closed; the next activation tries again.
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only a resource error on an open port closes it here; other errors leave the port as it
        // is and do not set `failure_`.
        if (e == QSerialPort::ResourceError && port_->isOpen())
            port_->close();
    });
}

// Windows destroyed earlier have already left the hash through their `destroyed` handler, so every
// key here is still a live widget.
BarcodeScanner::~BarcodeScanner()
{
    for (QWidget *w : handlers_.keys())
        w->removeEventFilter(this);
}

void BarcodeScanner::registerWindow(QWidget *window, ScanHandler *handler)
{
    // Registering the same window again replaces its handler.
    handlers_.insert(window, handler);
    window->installEventFilter(this);
    // If no window is active when this window goes, the port is closed and any half-read code is
    // dropped.
    connect(window, &QObject::destroyed, this, [this, window] {
        handlers_.remove(window);
        if (!active_)
            close();
    });
    // A window that is already active gets no WindowActivate event, so it is activated here at
    // once.
    if (window->isActiveWindow())
        activated(window);
}

void BarcodeScanner::unregisterWindow(QWidget *window)
{
    if (!handlers_.remove(window))
        return;
    window->removeEventFilter(this);
    // Only the active window's leaving closes the port; unregistering any other window leaves it
    // open.
    if (active_ == window)
        deactivated(window);
}

bool BarcodeScanner::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && handlers_.contains(w)) {
        if (event->type() == QEvent::WindowActivate)
            activated(w);
        else if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)
            deactivated(w);
    }
    // The event is never consumed, so the window still sees its own activation and hide events.
    return QObject::eventFilter(watched, event);
}

void BarcodeScanner::activated(QWidget *window)
{
    active_ = window;
    // A half-read code from the window before is dropped, so the next window's bytes cannot
    // complete it.
    assembler_.clear();
    // With the setting off, the window still becomes active, but no bytes arrive because the port
    // stays closed.
    if (stock::scannerEnabled(settings_))
        open();
}

void BarcodeScanner::deactivated(QWidget *window)
{
    // A late deactivation of a window that is no longer the active one is ignored.
    if (active_ != window)
        return;
    active_ = nullptr;
    close();
}

bool BarcodeScanner::open()
{
    // Closing first lets `open` be called on an open port to apply changed settings, and
    // `failure_` then reflects only this attempt.
    close();
    failure_.clear();
    const stock::ScannerSettings s = stock::ScannerSettings::load(settings_);
    port_->setPortName(s.port);
    if (!port_->open(QIODevice::ReadOnly)) {
        switch (port_->error()) {
        case QSerialPort::DeviceNotFoundError:
            failure_ = QStringLiteral("Портът \"%1\" не съществува!\n\nИзберете порта, към който е свързан "
                                      "скенерът, в настройката на порта.")
                           .arg(s.port);
            break;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
            failure_ = QStringLiteral("Този COM-порт се използва от друга програма!");
            break;
        default:
            failure_ = QStringLiteral("Портът \"%1\" не може да бъде отворен:\n%2")
                           .arg(s.port, port_->errorString());
            break;
        }
        return false;
    }
    // The `&&` chain stops at the first setter that fails, so `errorString` describes that one;
    // the port is closed again so it is never left half configured.
    const bool configured = port_->setBaudRate(s.baudRate) && port_->setDataBits(dataBitsOf(s.dataBits)) &&
                            port_->setStopBits(stopBitsOf(s.stopBits)) &&
                            port_->setParity(parityOf(s.parity)) &&
                            port_->setFlowControl(flowOf(s.flowControl));
    if (!configured) {
        failure_ = QStringLiteral("Портът \"%1\" не приема зададените настройки:\n%2")
                       .arg(s.port, port_->errorString());
        port_->close();
        return false;
    }
    // Bytes that were buffered before configuration are discarded, along with any partial code.
    port_->clear(QSerialPort::Input);
    assembler_.clear();
    return true;
}

bool BarcodeScanner::openReporting(Prompt &prompt)
{
    if (open())
        return true;
    prompt.warning(failure_);
    return false;
}

void BarcodeScanner::close()
{
    if (port_->isOpen())
        port_->close();
    assembler_.clear();
}

bool BarcodeScanner::isOpen() const
{
    return port_->isOpen();
}

QString BarcodeScanner::portName() const
{
    return port_->portName();
}

void BarcodeScanner::readPort()
{
    // A single read may hold part of a code, one code or several; the assembler keeps the
    // unfinished rest for the next read.
    const QStringList codes = assembler_.feed(port_->readAll());
    // The handler may ask a question (a modal window that closes the port):
    // it runs after the port's own signal has returned.
    for (const QString &code : codes)
        QMetaObject::invokeMethod(
            this, [this, code] { deliver(code); }, Qt::QueuedConnection);
}

void BarcodeScanner::deliver(const QString &code)
{
    // The check runs when the queued call executes, so a code is dropped if its window stopped
    // being active in the meantime.
    if (!active_)
        return;
    // A window that is no longer registered yields a null handler, but the signal is still
    // emitted.
    if (ScanHandler *h = handlers_.value(active_.data()))
        h->barcodeScanned(code);
    Q_EMIT codeScanned(code);
}

} // namespace morlenta
