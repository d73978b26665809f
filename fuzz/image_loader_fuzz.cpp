// SPDX-License-Identifier: MIT
// Feeds arbitrary files to LoadImage: the checksum pass and everything before
// it. Besides crashes and undefined behaviour it checks the promise behind
// Loaded (loaded_image_checks.h).

#include <cstdint>

#include "fuzz/fuzz_image_file.h"
#include "fuzz/loaded_image_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavrin::ImageLoad load = tavrin::LoadImage(tavrin::fuzz::WriteImageFile(data, size));
    tavrin::fuzz::CheckLoadedImage(load, size);
    return 0;
}
