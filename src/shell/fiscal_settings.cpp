/*
 * Turns a printer from the Net.FP client's list into what the settings window shows and stores: a
 * one-line label, a comparison of the device's tax number with the own firm's numbers, a warning
 * text when they differ, a check of the server address and the DeviceSettings built from a chosen
 * printer. The comparison uses digits only, so separators and a "BG" prefix never count as a
 * difference.
 */
#include "shell/fiscal_settings.h"

#include "common/local_settings.h"
#include "fiscal/netfp_client.h"
#include "shell/own_firm.h"

#include <QUrl>

namespace morlenta::shell {

namespace {

// Keeps the characters QChar::isDigit accepts, in their order: "BG 123-456" gives "123456", and
// text without digits gives an empty string.
QString digitsOf(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

} // namespace

QString printerText(const fiscal::PrinterInfo &p)
{
    return QStringLiteral("%1 %2 (ЕИК %3)")
        .arg(p.model, p.serialNumber,
             p.taxIdentificationNumber.isEmpty() ? QStringLiteral("няма") : p.taxIdentificationNumber);
}

QString noDeviceText()
{
    return QStringLiteral("Без фискално устройство");
}

bool ownFirmVatRegistered(const LocalSettings &settings, const OwnFirm &own)
{
    // The stored DdsRegistration flag decides whenever the key exists, even when it is false. Only
    // without the key is the tax number looked at, trimmed and compared case-insensitively, so "
    // bg123" counts as registered.
    if (settings.contains(QLatin1String(Local::DdsRegistration)))
        return settings.flag(QLatin1String(Local::DdsRegistration));
    return own.taxNumber.trimmed().startsWith(QStringLiteral("BG"), Qt::CaseInsensitive);
}

bool taxNumberDiffers(const QString &deviceTaxNumber, const OwnFirm &own)
{
    QStringList ownNumbers;
    // Each own number is reduced to its digits, and one without digits is left out.
    for (const QString &n : {own.bulstat, own.taxNumber})
        if (const QString d = digitsOf(n); !d.isEmpty())
            ownNumbers << d;
    // With nothing to compare against there is no warning, rather than a warning for every device.
    if (ownNumbers.isEmpty())
        return false;
    // Only an exact digit match counts: device "BG123456789" matches own bulstat "123456789". A
    // device without a tax number gives "", which is never in the list, so it always differs here.
    return !ownNumbers.contains(digitsOf(deviceTaxNumber));
}

QString taxNumberWarning(const fiscal::PrinterInfo &printer, const OwnFirm &own)
{
    // The trimmed bulstat is shown when it has text, otherwise the trimmed tax number.
    const QString ownNumber =
        own.bulstat.trimmed().isEmpty() ? own.taxNumber.trimmed() : own.bulstat.trimmed();
    return QStringLiteral("Фискалното устройство %1 е регистрирано на ЕИК %2, а фирмата е с ЕИК %3.\n"
                          "Касовите бележки ще излизат с данните на устройството. Проверете дали сте "
                          "избрали правилното устройство.")
        .arg(printer.serialNumber,
             printer.taxIdentificationNumber.isEmpty() ? QStringLiteral("(няма)")
                                                       : printer.taxIdentificationNumber,
             ownNumber);
}

QString serverAddressRefusal(const QString &address)
{
    // A text without an http or https scheme, such as "localhost:8001", or one without a host is
    // refused; StrictMode rejects malformed input instead of repairing it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        return {};
    return QStringLiteral("Въведете адреса на сървъра на фискалното устройство (например "
                          "http://localhost:8001)!");
}

fiscal::DeviceSettings deviceSettingsOf(const QString &server, const fiscal::PrinterInfo &printer,
                                        int taxGroupServices, int taxGroupGoods,
                                        const std::optional<fiscal::DeviceSettings> &previous)
{
    // Starting from the previous setting keeps the fields a printer does not describe; without
    // one, they start from DeviceSettings defaults. The fields below are always overwritten.
    fiscal::DeviceSettings d = previous.value_or(fiscal::DeviceSettings{});
    d.server = server.trimmed();
    d.printerId = printer.id;
    d.serial = printer.serialNumber;
    d.model = printer.model;
    d.taxNumber = printer.taxIdentificationNumber;
    d.itemTextMax = printer.itemTextMaxLength;
    d.taxGroupServices = taxGroupServices;
    d.taxGroupGoods = taxGroupGoods;
    return d;
}

} // namespace morlenta::shell
