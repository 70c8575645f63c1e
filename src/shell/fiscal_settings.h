#pragma once

// The fiscal device as the settings window chooses it: how a printer of the
// Net.FP server's list is shown, whether its tax number is the own firm's,
// and the device setting a choice makes.

#include "fiscal/fiscal_device.h"

#include <QString>

namespace morlenta {
class LocalSettings;
}
namespace morlenta::fiscal {
struct PrinterInfo;
}

namespace morlenta::shell {

struct OwnFirm;

// "<model> <serialNumber> (ЕИК <taxIdentificationNumber>)"
QString printerText(const fiscal::PrinterInfo &printer);
// The first entry of the device list: payments are posted without receipts.
QString noDeviceText(); // "Без фискално устройство"

// Whether the shop charges VAT: as the invoices were told on this computer,
// otherwise by the own firm's tax number (a VAT number begins with "BG").
bool ownFirmVatRegistered(const LocalSettings &settings, const OwnFirm &own);

// True when the device carries a tax number other than the own firm's
// (its ЕИК or its tax number, "BG" aside). Nothing to compare with, no difference.
bool taxNumberDiffers(const QString &deviceTaxNumber, const OwnFirm &own);
QString taxNumberWarning(const fiscal::PrinterInfo &printer, const OwnFirm &own);

// "Въведете адреса на сървъра ..." when the text is no http address; empty when it is one.
QString serverAddressRefusal(const QString &address);

// The setting of a printer chosen from the list on `server`; the waiting
// times of `previous` (this computer's device so far) are kept.
fiscal::DeviceSettings deviceSettingsOf(const QString &server, const fiscal::PrinterInfo &printer,
                                        int taxGroupServices, int taxGroupGoods,
                                        const std::optional<fiscal::DeviceSettings> &previous);

} // namespace morlenta::shell
