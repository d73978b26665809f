// SPDX-License-Identifier: MIT
#pragma once
// Whether a command may write its output file over what is there.

#include <optional>
#include <string>
#include <vector>

namespace tavrin::cli {

// Why `output` must not be replaced, or nullopt when it may: what
// tavrin::OutputRefusal refuses (anything but a missing output or a regular
// file), and one of the `inputs` themselves, which the command still reads.
std::optional<std::string> OutputRefusal(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace tavrin::cli
