// SPDX-License-Identifier: MIT
#include "app/qt_settings_store.h"

#include <QStandardPaths>

namespace tavrin {
namespace {

// Named by hand: QSettings' own user-scope INI file would be tavrin.ini, and
// the other readers of this file look for tavrin.conf.
QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tavrin/tavrin.conf");
}

}  // namespace

QtSettingsStore::QtSettingsStore(QString section)
    : section_(std::move(section)), settings_(SettingsFile(), QSettings::IniFormat) {}

QString QtSettingsStore::KeyOf(const std::string& key) const {
    return section_ + QLatin1Char('/') + QString::fromStdString(key);
}

std::optional<std::string> QtSettingsStore::value(const std::string& key) const {
    const QVariant stored = settings_.value(KeyOf(key));
    if (!stored.isValid()) return std::nullopt;
    // Hand-edited, a value with a comma reads as a list: its parts with
    // the commas they were split at.
    const QString text = stored.userType() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char(','))
                                                                     : stored.toString();
    return text.toStdString();
}

void QtSettingsStore::setValue(const std::string& key, const std::string& text) {
    settings_.setValue(KeyOf(key), QString::fromStdString(text));
}

bool QtSettingsStore::sync() {
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

}  // namespace tavrin
