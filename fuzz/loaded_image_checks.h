// SPDX-License-Identifier: MIT
#pragma once
// The promise behind LoadStatus::Loaded, checked on every image a fuzzer
// gets loaded: a download of it ends within the steps the state word can
// count and reads only bytes inside the file.

#include <cstddef>

#include "image/image_loader.h"

namespace tavrin::fuzz {

// Aborts when `load` says Loaded for an image that breaks the promise.
void CheckLoadedImage(const ImageLoad& load, std::size_t fileSize);

}  // namespace tavrin::fuzz
