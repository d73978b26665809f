// SPDX-License-Identifier: MIT
#pragma once
// Whether a unit's serial was flashed before: a complete download with that
// serial as its tag among the station's local records. A check that cannot
// be made (no records kept, a file that cannot be read) says why; the window
// then lets the start go and says so.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "history/history_settings.h"

namespace tavrin {

struct SerialCheck {
    enum class Result { New, FlashedBefore, NotChecked };
    Result result = Result::NotChecked;
    // FlashedBefore: the newest complete download's end, local time
    // ("2026-12-18 14:32"), and its station, both as shown.
    std::string when;
    std::string station;
    // NotChecked: why.
    std::string why;

    static SerialCheck New() { return {Result::New, {}, {}, {}}; }
    static SerialCheck Flashed(std::string when, std::string station) {
        return {Result::FlashedBefore, std::move(when), std::move(station), {}};
    }
    static SerialCheck NotMade(std::string why) { return {Result::NotChecked, {}, {}, std::move(why)}; }
};

using SerialLookup = std::function<SerialCheck(const std::string& serial)>;

// The check over the records file `file`; none there yet: the serial is new.
SerialCheck CheckSerialInRecords(const std::filesystem::path& file, const std::string& serial);

// The check over the records a window keeps as `choice` says: one that is
// never made when the records are off.
SerialLookup LocalRecordsLookup(const history::HistoryChoice& choice);

}  // namespace tavrin
