// SPDX-License-Identifier: MIT
#pragma once
// One attribute of the kernel's device tree (/sys/...), read as the port
// scan and the records read them: the tree may be a copy (a scan root given
// for tests, a container's), and a FIFO there would block a plain read for
// ever, a device such as /dev/zero never end. Linux only.

#include <cstddef>
#include <filesystem>
#include <string>

namespace tavrin {

// The most an attribute read takes; the attributes read (product names,
// USB ids, serial numbers, the console list) are far shorter.
inline constexpr std::size_t kSysfsAttributeMaxBytes = 4096;

// The attribute's text up to kSysfsAttributeMaxBytes, read without waiting;
// empty when it is missing, unreadable or no regular file (a FIFO, a device,
// a folder).
std::string ReadSysfsAttribute(const std::filesystem::path& file);

// Its first line, without the line break and trailing white space.
std::string SysfsAttributeLine(const std::filesystem::path& file);

}  // namespace tavrin
