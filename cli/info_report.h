// SPDX-License-Identifier: MIT
#pragma once
// What `tavrin-cli info` shows of an image: one JSON object, or text for a
// technician.

#include <string>

#include <nlohmann/json.hpp>

#include "image/image_loader.h"

namespace tavrin::cli {

nlohmann::json InfoJson(const std::string& path, const ImageLoad& load);
std::string InfoText(const std::string& path, const ImageLoad& load);

}  // namespace tavrin::cli
