// SPDX-License-Identifier: MIT
#pragma once
// The window's settings on Linux: a section of ~/.config/tavrin/tavrin.conf
// ($XDG_CONFIG_HOME when set), an INI file kept by QSettings: [window] for
// what the window remembers, [station] for how the station works. Written
// when the store goes, or on sync().

#include <QSettings>

#include "window/settings_store.h"

namespace tavrin {

class QtSettingsStore final : public SettingsStore {
public:
    explicit QtSettingsStore(QString section = QStringLiteral("window"));
    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& text) override;
    // Writes what was set now; false when the file could not be written.
    bool sync();
    // The file, for messages.
    QString fileName() const { return settings_.fileName(); }

private:
    QString KeyOf(const std::string& key) const;

    QString section_;
    QSettings settings_;
};

}  // namespace tavrin
