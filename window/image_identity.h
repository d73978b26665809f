// SPDX-License-Identifier: MIT
#pragma once
// What tells one image from another at a glance, under its path: its size,
// its stored CRC-32 (as the records keep it), the way into the device its
// download takes and the time that download is expected to take. And the
// whole file's CRC-32, which the window remembers with the image, so that a
// file changed on disk since it was last loaded here is said to be.

#include <string>

#include "engine/download_plan.h"
#include "image/image_loader.h"

namespace tavrin {

// Two lines: "1500 bytes · CRC-32 1a2b3c4d" and "way in: boot · 0:42 expected".
std::string ImageIdentityText(const ImageLoad& load, const DownloadPlan& plan);

// The whole file's CRC-32 as the window remembers it ("1a2b3c4d"); empty
// when the load has none.
std::string FileCrcText(const ImageLoad& load);

// The status line's words for an image that is not the file last loaded
// from its path; empty when it is, or when either is not known.
std::string ImageChangedNotice(const std::string& rememberedFileCrc, const std::string& fileCrc);

}  // namespace tavrin
