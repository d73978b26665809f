#pragma once
// The port list read from a sysfs tree given by its root, so the scan can be
// tried on a tree built for the purpose. ListPorts() scans "/sys".

#include <filesystem>
#include <vector>

#include "serial/port_list.h"

namespace tavrin {

std::vector<PortInfo> ListPortsUnder(const std::filesystem::path& sysRoot);

}  // namespace tavrin
