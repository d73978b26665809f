#pragma once
// The port list read from a sysfs tree and a /dev given by their roots, so the
// scan can be tried on trees built for the purpose. ListPorts() scans "/sys"
// and "/dev".

#include <filesystem>
#include <vector>

#include "serial/port_list.h"

namespace tavrin {

std::vector<PortInfo> ListPortsUnder(const std::filesystem::path& sysRoot,
                                     const std::filesystem::path& devRoot = "/dev");

}  // namespace tavrin
