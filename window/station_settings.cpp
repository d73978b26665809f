// SPDX-License-Identifier: MIT
#include "window/station_settings.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tavrin {
namespace {

// Case does not matter but spaces do: "Yes" is on, "true " is off.
bool IsOn(const SettingsStore& store, const char* key) {
    std::string text = store.value(key).value_or("");
    // tolower() is undefined for most negative values, which a plain char can hold for bytes above
    // 127; hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text == "true" || text == "1" || text == "yes" || text == "on";
}

}  // namespace

StationSettings ReadStationSettings(const SettingsStore& station) {
    return {.serialRequired = IsOn(station, kSerialRequiredKey),
            .scanStartsDownload = IsOn(station, kScanStartsDownloadKey)};
}

}  // namespace tavrin
