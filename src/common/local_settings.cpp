/*
 * Wraps one QSettings store, either the user's native settings or an INI file at a given path. It
 * reads values as text, flags, numbers and dates, giving a fallback or nothing when an entry is
 * missing or does not parse. Every change (setValue, remove) and every sync writes the store to
 * disk at once. It then narrows the file's permissions to its owner.
 */
#include "common/local_settings.h"

#include <QDate>
#include <QFile>
#include <QSettings>

namespace morlenta {

namespace {

// The file may hold a server address with its password: its owner reads it only.
// Written at once, so that no lazy write leaves it open to others; later writes
// keep the permissions of the file they replace.
void writeOwnerOnly(QSettings &settings)
{
    // Flushing first makes the file exist on disk before its permissions are narrowed. When no
    // file exists under that name, the permissions are left alone.
    settings.sync();
    if (QFile::exists(settings.fileName()))
        QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

LocalSettings::LocalSettings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Dravik"), QStringLiteral("Morlenta")))
{
}

LocalSettings::LocalSettings(const QString &path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

LocalSettings::~LocalSettings() = default;

bool LocalSettings::contains(const QString &name) const
{
    return settings_->contains(name);
}

QVariant LocalSettings::value(const QString &name, const QVariant &fallback) const
{
    return settings_->value(name, fallback);
}

void LocalSettings::setValue(const QString &name, const QVariant &value)
{
    settings_->setValue(name, value);
    writeOwnerOnly(*settings_);
}

void LocalSettings::remove(const QString &name)
{
    settings_->remove(name);
    writeOwnerOnly(*settings_);
}

QString LocalSettings::text(const QString &name, const QString &fallback) const
{
    return settings_->value(name, fallback).toString();
}

bool LocalSettings::flag(const QString &name, bool fallback) const
{
    // An absent entry gives the fallback. So does any text other than true, false, 1 or 0, which
    // are compared without case and without surrounding blanks.
    const QVariant v = settings_->value(name);
    if (!v.isValid())
        return fallback;
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    return fallback;
}

std::optional<double> LocalSettings::number(const QString &name) const
{
    const QVariant v = settings_->value(name);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    // A decimal comma is read as a point, so "12,5" gives 12.5. Text that still fails to parse
    // gives nothing rather than zero.
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QDate> LocalSettings::date(const QString &name) const
{
    const QVariant v = settings_->value(name);
    if (!v.isValid())
        return std::nullopt;
    const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

void LocalSettings::sync()
{
    writeOwnerOnly(*settings_);
}

QString LocalSettings::fileName() const
{
    return settings_->fileName();
}

} // namespace morlenta
