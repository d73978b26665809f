// SPDX-License-Identifier: MIT
#include "window/image_identity.h"

#include <cstdio>

#include "run/time_left.h"
#include "window/window_texts.h"

namespace tavrin {
namespace {

// As the records write an image's CRC-32.
std::string Hex32(std::uint32_t value) {
    // Eight hex digits and the terminating zero. The padding keeps the length fixed, so 0x2b reads
    // "0000002b" and equal values always give equal texts.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(value));
    return text;
}

}  // namespace

std::string ImageIdentityText(const ImageLoad& load, const DownloadPlan& plan) {
    return std::to_string(load.fileSize) + " bytes · CRC-32 " + Hex32(load.header.storedCrc()) + "\n" +
           text::kWayIn + DownloadPathName(plan.path) + " · " + MinutesAndSeconds(plan.estimatedSeconds) +
           text::kExpected;
}

// Tests whether there is a CRC, not what it is: a CRC of 0 still gives "00000000".
std::string FileCrcText(const ImageLoad& load) { return load.fileCrc ? Hex32(*load.fileCrc) : std::string(); }

std::string ImageChangedNotice(const std::string& rememberedFileCrc, const std::string& fileCrc) {
    // The two are compared as text, so the remembered one must be in FileCrcText's form; the same
    // value in capitals would count as a change.
    if (rememberedFileCrc.empty() || fileCrc.empty() || rememberedFileCrc == fileCrc) return {};
    return std::string(text::kImageChanged) + " (whole-file CRC-32 " + fileCrc + ", was " + rememberedFileCrc + ").";
}

}  // namespace tavrin
