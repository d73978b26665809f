// SPDX-License-Identifier: MIT
#pragma once
// What `tavrin-cli ports` shows of the port list: a table for people, or JSON.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "serial/port_list.h"

namespace tavrin::cli {

// NAME, DEVICE and DESCRIPTION columns; text from the system escaped; the
// description ends in "(system console)" and "(no device)" where they hold.
std::string PortsTable(const std::vector<PortInfo>& ports);
// One object per port: `name`, `device`, `description` (invalid UTF-8
// replaced when printed), `description_hex` (its bytes), `system_console`
// and `no_device`.
nlohmann::ordered_json PortsJson(const std::vector<PortInfo>& ports);

}  // namespace tavrin::cli
