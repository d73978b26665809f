// SPDX-License-Identifier: MIT
// Feeds files to LoadImage with their payload length and CRC-32 made right
// first, so nearly every input gets past the checksum to the section table:
// counts, offsets, lengths, the boot entry and the block limit. Each image
// that loads must keep the promise behind Loaded, and the virtual device must
// be able to say what a download of it delivers.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "device/expected_firmware.h"
#include "engine/download_plan.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_image_file.h"
#include "fuzz/loaded_image_checks.h"
#include "image/image_header.h"
#include "image/image_writer.h"

namespace {

using namespace tavrin;

// What the device must receive of a loaded image is what its plan sends.
void checkExpectedFirmware(const ImageLoad& load, const std::string& path) {
    const device::ExpectedLoad expected = device::ReadExpectedFirmware(path);
    fuzz::Check(expected.ok);
    const device::ExpectedFirmware& fw = expected.firmware;
    const DownloadPlan plan = PlanDownload(load.header, load.familyMatch);
    fuzz::Check(fw.hasBoot == load.hasBoot);
    fuzz::Check(fw.boot.size() == plan.bootLength);
    fuzz::Check(fw.downloadTotal == plan.downloadTotal);
    const std::uint64_t carried =
        std::accumulate(fw.sections.begin(), fw.sections.end(), std::uint64_t(0),
                        [](std::uint64_t sum, const device::ReceivedSection& s) { return sum + s.bytes.size(); });
    fuzz::Check(carried == plan.dataBytes);
    fuzz::Check(fw.sections.size() <= plan.blockCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kFixedHeaderSize) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    SealImage(image.data(), image.size());

    const std::string& path = fuzz::WriteImageFile(image.data(), image.size());
    const ImageLoad load = LoadImage(path);
    fuzz::Check(load.status != LoadStatus::ChecksumMismatch);
    fuzz::CheckLoadedImage(load, size);
    if (load.status == LoadStatus::Loaded) checkExpectedFirmware(load, path);
    return 0;
}
