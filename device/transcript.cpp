// SPDX-License-Identifier: MIT
#include "device/transcript.h"

#include <nlohmann/json.hpp>

#include "protocol/protocol_settings.h"

namespace tavrin::device {
namespace {

double millis(DeviceTime::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

std::string TranscriptLine(const PacketRecord& record, DeviceTime::TimePoint origin) {
    nlohmann::ordered_json line;
    line["index"] = record.index;
    line["time_ms"] = millis(record.at - origin);
    if (record.setting) {
        line["setting"] = lineSettingName(*record.setting);
        line["baud"] = record.setting->baud;
        line["parity"] = parityName(record.setting->parity);
    } else {
        line["setting"] = nullptr;
    }
    line["kind"] = packetKindName(record.kind);
    line["length"] = record.length;
    if (record.gap) line["gap_ms"] = millis(*record.gap);
    if (record.requiredGap) line["min_gap_ms"] = millis(*record.requiredGap);
    line["verdict"] = record.accepted() ? "ok" : record.rejection;
    // Its texts are the device's own; should one ever carry bytes it read, the
    // line must stay JSON.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavrin::device
