// SPDX-License-Identifier: MIT
#include "run/start_record.h"

#include <cstdio>

#include "history/local_system.h"
#include "history/record_identity.h"
#include "serial/port_list.h"
#include "text/shown_text.h"

namespace tavrin {

// Fills in the record a run starts with, from the place, the image, the plan and what the system
// says of itself. The image's fields come in stages: the size when it is known, the CRC and
// product only for a loaded image, the sequence and byte total only when that image also has a
// plan.
std::int64_t ImageBytesSent(const DownloadPlan& plan) { return std::int64_t(plan.bootLength) + std::int64_t(plan.dataBytes); }

history::RunRecord StartRecord(const RunPlace& place, const std::string& kind, const std::string& port,
                               const std::string& portName, const std::string& imagePath, const ImageLoad* load,
                               const DownloadPlan* plan) {
    using namespace history;
    RunRecord r;
    r.id = NewRecordId();
    r.kind = kind;
    r.started_at = IsoTimeNow();
    r.host = HostName();
    r.user = UserName();
    // Relies on r.host being filled in above.
    r.station = place.station.empty() ? r.host : place.station;
    r.front_end = place.frontEnd;
    r.tool_version = place.toolVersion;
    r.port = port;
    r.device_path = portName.empty() ? "" : ResolvedDevicePath(portName);
    r.image_path = imagePath;
    r.tag = place.tag;
    r.pid = ProcessId();
    if (load) {
        if (load->fileSize) r.image_size = static_cast<std::int64_t>(load->fileSize);
        if (load->status == LoadStatus::Loaded) {
            // Eight hex digits and the terminator: 0x1a2b becomes 00001a2b.
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08x", unsigned(load->header.storedCrc()));
            r.image_crc32 = crc;
            r.product = load->product;
            r.product_hex = HexBytes(load->product);
        }
    }
    // A refused image may still come with a plan, but no bytes are promised for it.
    if (plan && load && load->status == LoadStatus::Loaded) {
        r.sequence = DownloadPathName(plan->path);
        r.bytes_total = ImageBytesSent(*plan);
    }
    return r;
}

}  // namespace tavrin
