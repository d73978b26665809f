// SPDX-License-Identifier: MIT
#pragma once
// One in-memory file for every fuzz input, reached by path as the program
// reaches an image: the loaders under test open, stat and read it for real.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::fuzz {

// Replaces the file's contents with `data` and returns its path.
const std::string& WriteImageFile(const std::uint8_t* data, std::size_t size);

}  // namespace tavrin::fuzz
