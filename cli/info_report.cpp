// SPDX-License-Identifier: MIT
#include "cli/info_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/download_plan.h"
#include "protocol/packets.h"
#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

using nlohmann::json;

// Entries the header really holds: the count, but never past the 14 the
// 256-byte copy has room for.
std::uint32_t listedSections(const ImageLoad& load) {
    return std::min<std::uint32_t>(load.header.sectionCount(), std::uint32_t(kMaxSections));
}

// Any status but CannotOpen counts, so an image refused by a later check still has its header
// fields reported.
bool headerWasRead(const ImageLoad& load) { return load.status != LoadStatus::CannotOpen; }

// Only a loaded image has a plan; for any other status both reports leave out the download
// figures.
std::optional<DownloadPlan> planOf(const ImageLoad& load) {
    if (load.status != LoadStatus::Loaded) return std::nullopt;
    return PlanDownload(load.header, load.familyMatch);
}

std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string duration(double seconds) {
    const long total = long(seconds + 0.5);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s (%ld:%02ld)", seconds, total / 60, total % 60);
    return text;
}

}  // namespace

json InfoJson(const std::string& path, const ImageLoad& load) {
    json j;
    j["path"] = path;
    j["status"] = loadStatusName(load.status);
    j["reason"] = load.reason;
    const std::vector<std::string> keys = {"file_size", "payload_length", "stored_crc", "computed_crc", "product",
                                           "product_hex", "family_match", "has_boot", "section_count", "sequence",
                                           "download_total", "block_count", "boot_block_count", "estimated_seconds"};
    // Each key starts as null, so a consumer finds the same set of keys whether the image loaded,
    // was refused or could not be opened. The blocks below overwrite what is known.
    for (const auto& key : keys) j[key] = nullptr;
    j["sections"] = json::array();
    if (headerWasRead(load)) {
        const ImageHeader& h = load.header;
        j["file_size"] = load.fileSize;
        j["payload_length"] = h.payloadLength();
        j["stored_crc"] = h.storedCrc();
        // Stays null when there is no computed value, which InfoText words as the file ending
        // first.
        if (load.computedCrc) j["computed_crc"] = *load.computedCrc;
        j["product"] = DecodedProductText(load.product);
        j["product_hex"] = HexBytes(load.product);
        j["family_match"] = load.familyMatch;
        j["has_boot"] = load.hasBoot;
        // This is the header's own count, while the list below is capped: a header claiming 20
        // sections reports 20 here but lists 14.
        j["section_count"] = h.sectionCount();
        for (std::uint32_t i = 0; i < listedSections(load); ++i) {
            const SectionEntry e = h.section(i);
            j["sections"].push_back({{"index", i}, {"file_offset", e.fileOffset}, {"address", e.address}, {"length", e.length}});
        }
    }
    if (const auto plan = planOf(load)) {
        j["sequence"] = DownloadPathName(plan->path);
        j["download_total"] = plan->downloadTotal;
        j["block_count"] = plan->blockCount;
        j["boot_block_count"] = plan->bootBlockCount;
        j["estimated_seconds"] = plan->estimatedSeconds;
    }
    return j;
}

// Builds the same facts as InfoJson for people, in growing stages: path and status for any file,
// header details once it was opened, and the plan only when it loaded.
std::string InfoText(const std::string& path, const ImageLoad& load) {
    std::string out = "image      " + ShownText(path) + "\n";
    out += "status     " + std::string(loadStatusName(load.status)) + "\n";
    if (load.status != LoadStatus::Loaded) out += "refused    " + ShownText(load.reason) + "\n";
    if (!headerWasRead(load)) return out;

    const ImageHeader& h = load.header;
    out += "product    " + ShownProductText(load.product) + "\n";
    out += "family     " + std::string(load.familyMatch ? "match" : "no match") + "\n";
    out += "boot       " + std::string(load.hasBoot ? "yes (entry 0)" : "no") + "\n";
    out += "payload    " + std::to_string(h.payloadLength()) + " bytes, CRC-32 stored " + hex32(h.storedCrc()) +
           ", computed " + (load.computedCrc ? hex32(*load.computedCrc) : std::string("none (the file ends first)")) +
           "\n";
    out += "sections   " + std::to_string(h.sectionCount()) + "\n";
    // The longest row, a boot entry with its "(to 0x...)" suffix, takes about 64 bytes, so the
    // buffer has ample room.
    char line[128];
    std::snprintf(line, sizeof line, "  %5s  %-11s  %-11s  %10s\n", "entry", "file offset", "address", "length");
    out += line;
    for (std::uint32_t i = 0; i < listedSections(load); ++i) {
        const SectionEntry e = h.section(i);
        // Entry 0 is special only when the image has a boot part. Its address column then reads
        // "boot", and the address it is loaded to follows the length.
        const bool boot = i == 0 && load.hasBoot;
        // The c_str() pointers come from temporary strings, which live until the end of this full
        // call; storing the pointers for later use would leave them dangling.
        std::snprintf(line, sizeof line, "  %5u  %-11s  %-11s  %10u%s\n", i, hex32(e.fileOffset).c_str(),
                      boot ? "boot" : hex32(e.address).c_str(), e.length,
                      boot ? ("  (to " + hex32(kBootLoadAddress) + ")").c_str() : "");
        out += line;
    }
    if (const auto plan = planOf(load)) {
        out += "sequence   " + std::string(DownloadPathName(plan->path)) + "\n";
        out += "total      " + std::to_string(plan->downloadTotal) + " bytes\n";
        out += "blocks     " + std::to_string(plan->blockCount) + " data blocks";
        // Boot blocks are mentioned only on the boot path, whereas the JSON gives the count for
        // every plan.
        if (plan->path == DownloadPath::Boot) out += ", " + std::to_string(plan->bootBlockCount) + " boot blocks";
        out += "\n";
        out += "estimated  " + duration(plan->estimatedSeconds) + "\n";
    }
    return out;
}

}  // namespace tavrin::cli
