// SPDX-License-Identifier: MIT
#include "history/adapter_text.h"

namespace tavrin::history {

// The port list's friendly name is all Windows tells without the device
// installer's queries; a record leaves it out.
std::string AdapterText(const std::string&, const std::filesystem::path&, const std::filesystem::path&) { return ""; }

}  // namespace tavrin::history
