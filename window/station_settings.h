// SPDX-License-Identifier: MIT
#pragma once
// How this station treats the unit's serial: the [station] section of the
// settings file the window keeps its own [window] section in. A key that is
// missing or says anything but true (or 1, yes, on) is off.
//   serial_required       Download refuses to start with no serial
//   scan_starts_download  Enter in the Serial field (a scanner's CR) starts
//                         the download, when the port and the image are
//                         ready and the serial has no complete run yet

#include "window/settings_store.h"

namespace tavrin {

struct StationSettings {
    bool serialRequired = false;
    bool scanStartsDownload = false;
};

inline constexpr const char* kSerialRequiredKey = "serial_required";
inline constexpr const char* kScanStartsDownloadKey = "scan_starts_download";

// `station`: a store of the [station] section.
StationSettings ReadStationSettings(const SettingsStore& station);

}  // namespace tavrin
