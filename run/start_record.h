// SPDX-License-Identifier: MIT
#pragma once
// The row a run writes as it starts, from what the front end knows then:
// where it runs, the port and the image as it was checked.

#include <cstdint>
#include <string>

#include "engine/download_plan.h"
#include "history/run_record.h"
#include "image/image_loader.h"

namespace tavrin {

// Where a front end's runs take place, the same for each of its runs.
struct RunPlace {
    std::string frontEnd;   // "window" | "cli"
    std::string station;    // empty: the host name
    std::string toolVersion;
    std::string tag;
};

// A run of `kind` ("download" | "test") on `port` (as the user named it),
// which the engine opens as `portName`. `load` and `plan` may be null (a
// test, or no image); an image that was not loaded gives its path and size
// only.
history::RunRecord StartRecord(const RunPlace& place, const std::string& kind, const std::string& port,
                               const std::string& portName, const std::string& imagePath, const ImageLoad* load,
                               const DownloadPlan* plan);

// The bytes a download sends of the image: the boot section and the sections.
std::int64_t ImageBytesSent(const DownloadPlan& plan);

}  // namespace tavrin
