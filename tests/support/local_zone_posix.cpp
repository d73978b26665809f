// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <ctime>

#include "support/local_zone.h"

namespace tavrin::testing {

// Swaps the process-wide TZ for this object's lifetime, with tzset applying each change.
LocalZone::LocalZone(const std::string& tz) {
    if (const char* now = std::getenv("TZ")) before_ = now;
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

LocalZone::~LocalZone() {
    // No saved value means TZ was unset, not empty.
    if (before_) {
        ::setenv("TZ", before_->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace tavrin::testing
