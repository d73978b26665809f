// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <ctime>

#include "support/local_zone.h"

namespace tavrin::testing {

LocalZone::LocalZone(const std::string& tz) {
    if (const char* now = std::getenv("TZ")) before_ = now;
    ::_putenv_s("TZ", tz.c_str());
    ::_tzset();
}

LocalZone::~LocalZone() {
    // An empty value removes the variable.
    ::_putenv_s("TZ", before_ ? before_->c_str() : "");
    ::_tzset();
}

}  // namespace tavrin::testing
