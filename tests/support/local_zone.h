// SPDX-License-Identifier: MIT
#pragma once
// A test's own local time zone, as a POSIX TZ string ("CST-8": eight hours
// ahead of UTC, no time-zone database needed), put back as it was after.

#include <optional>
#include <string>

namespace tavrin::testing {

class LocalZone {
public:
    explicit LocalZone(const std::string& tz);
    ~LocalZone();
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace tavrin::testing
