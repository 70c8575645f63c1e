/*
 * Keeps this computer's choice of fiscal device as named values in the local settings, and derives
 * from them the tax-group letters and the note shown when payments are not fiscalised. deviceOf
 * gives a device only when both the printer id and the server address are stored. saveDevice with
 * nothing removes the printer's identity values but keeps the server address, which serverOf then
 * offers again. Tax groups that read back outside 1..8 fall to group 2.
 */
#include "fiscal/fiscal_device.h"

#include "common/local_settings.h"

namespace morlenta::fiscal {

namespace {
// Per-computer value names.
const QString kServer = QStringLiteral("Fiscal server");
const QString kPrinterId = QStringLiteral("Fiscal printer");
const QString kSerial = QStringLiteral("Fiscal serial");
const QString kModel = QStringLiteral("Fiscal model");
const QString kTaxNumber = QStringLiteral("Fiscal tax number");
const QString kItemTextMax = QStringLiteral("Fiscal item text max");
const QString kGroupServices = QStringLiteral("Fiscal tax group services");
const QString kGroupGoods = QStringLiteral("Fiscal tax group goods");
const QString kPrintTimeout = QStringLiteral("Fiscal print timeout");
const QString kRequestTimeout = QStringLiteral("Fiscal request timeout");

// Reads a stored tax group with 2 as the default; any value outside 1..8, such as 0 or 9, also
// becomes 2.
int group(const LocalSettings &s, const QString &name)
{
    const int g = s.value(name, 2).toInt();
    return g >= 1 && g <= 8 ? g : 2;
}
} // namespace

// Maps a group to the letter at its index, so group 2 gives the second letter; any number outside
// 1..8 gives an empty string.
QString taxGroupLetter(int group)
{
    static const QString letters = QStringLiteral("АБВГДЕЖЗ");
    return group >= 1 && group <= 8 ? QString(letters[group - 1]) : QString();
}

int defaultTaxGroup(bool vatRegistered)
{
    return vatRegistered ? 2 : 1;
}

std::optional<DeviceSettings> deviceOf(const LocalSettings &s)
{
    // Without both a printer id and a server address, the computer counts as having no device.
    if (s.text(kPrinterId).isEmpty() || s.text(kServer).isEmpty())
        return std::nullopt;
    DeviceSettings d;
    d.server = s.text(kServer);
    d.printerId = s.text(kPrinterId);
    d.serial = s.text(kSerial);
    d.model = s.text(kModel);
    d.taxNumber = s.text(kTaxNumber);
    d.itemTextMax = s.value(kItemTextMax, 0).toInt();
    d.taxGroupServices = group(s, kGroupServices);
    d.taxGroupGoods = group(s, kGroupGoods);
    // A timeout is taken only when stored as a positive number; otherwise the defaults of 60000
    // and 10000 ms from DeviceSettings stay.
    if (const auto ms = s.number(kPrintTimeout); ms && *ms > 0)
        d.printTimeout = std::chrono::milliseconds(qint64(*ms));
    if (const auto ms = s.number(kRequestTimeout); ms && *ms > 0)
        d.requestTimeout = std::chrono::milliseconds(qint64(*ms));
    return d;
}

QString notFiscalisedText(const LocalSettings &s)
{
    return deviceOf(s) ? QString()
                       : QStringLiteral("Плащанията не се фискализират: няма избрано фискално устройство.");
}

QString serverOf(const LocalSettings &s)
{
    const QString server = s.text(kServer);
    // An empty stored address falls back to the default address in DeviceSettings.
    return server.isEmpty() ? DeviceSettings{}.server : server;
}

void saveDevice(LocalSettings &s, const std::optional<DeviceSettings> &device)
{
    if (!device) {
        // The tax groups and timeouts are also left in place, so a device chosen later reads them
        // back.
        for (const QString &name : {kPrinterId, kSerial, kModel, kTaxNumber, kItemTextMax})
            s.remove(name);
        return; // the server's address stays for the next time a device is chosen
    }
    s.setValue(kServer, device->server);
    s.setValue(kPrinterId, device->printerId);
    s.setValue(kSerial, device->serial);
    s.setValue(kModel, device->model);
    s.setValue(kTaxNumber, device->taxNumber);
    s.setValue(kItemTextMax, device->itemTextMax);
    s.setValue(kGroupServices, device->taxGroupServices);
    s.setValue(kGroupGoods, device->taxGroupGoods);
    s.setValue(kPrintTimeout, qint64(device->printTimeout.count()));
    s.setValue(kRequestTimeout, qint64(device->requestTimeout.count()));
}

} // namespace morlenta::fiscal
