// SPDX-License-Identifier: MIT
// The cause's spelling is what scripts read from the JSON output: it must not
// change, nor depend on the system.

#include <gtest/gtest.h>

#include <string>

#include "serial/port_result.h"

namespace tavrin {
namespace {

TEST(PortCauseName, SpellsEachCauseAsScriptsReadIt) {
    struct Case {
        PortCause cause;
        std::string name;
    };
    for (const Case& c :
         {Case{PortCause::NotFound, "not_found"}, Case{PortCause::Busy, "busy"},
          Case{PortCause::Permission, "permission"}, Case{PortCause::NotASerialLine, "not_a_serial_line"},
          Case{PortCause::Console, "console"}, Case{PortCause::SettingRefused, "setting_refused"},
          Case{PortCause::IoError, "io_error"}, Case{PortCause::Other, "other"}, Case{PortCause::None, ""}}) {
        EXPECT_EQ(PortCauseName(c.cause), c.name);
    }
}

TEST(PortResult, AFailureWithoutACauseIsStillAFailure) {
    const PortResult failure = PortResult::failure(PortCause::None, SystemCode::none(), "why");
    EXPECT_FALSE(failure.ok());
    EXPECT_EQ(failure.cause, PortCause::Other);
    EXPECT_TRUE(PortResult::success().ok());
}

}  // namespace
}  // namespace tavrin
