#pragma once

// This computer's fiscal device: the Net.FP server and the printer chosen
// from its list, kept in the per-computer settings. Nothing stored means
// "Без фискално устройство": payments are posted without receipts.

#include <QString>

#include <chrono>
#include <optional>

namespace morlenta {
class LocalSettings;
}

namespace morlenta::fiscal {

// Tax groups as the devices number them: 1 is "А", 2 is "Б" (20 %), ...
QString taxGroupLetter(int group);

struct DeviceSettings {
    QString server = QStringLiteral("http://localhost:8001");
    QString printerId;   // the server's id
    QString serial;      // the device's serial number (8 characters)
    QString model;       // shown in the settings
    QString taxNumber;   // the owner's on the device
    int itemTextMax = 0; // 0: not known, no cut
    int taxGroupServices = 2;
    int taxGroupGoods = 2;
    // How long a print may take before "Няма връзка с фискалното устройство".
    std::chrono::milliseconds printTimeout{60000};
    std::chrono::milliseconds requestTimeout{10000};
};

std::optional<DeviceSettings> deviceOf(const LocalSettings &settings);
// The server's address last typed on this computer, or the default one.
QString serverOf(const LocalSettings &settings);
// Nothing: "Без фискално устройство".
void saveDevice(LocalSettings &settings, const std::optional<DeviceSettings> &device);

// "Плащанията не се фискализират: няма избрано фискално устройство." when
// this computer has no device; empty when it has one.
QString notFiscalisedText(const LocalSettings &settings);

// The tax group a new device setting proposes: "Б" (20 %) for a shop
// registered for VAT, "А" for one that is not.
int defaultTaxGroup(bool vatRegistered);

} // namespace morlenta::fiscal
