// SPDX-License-Identifier: MIT
#pragma once
// One port's download as the command runs it, for the tests of a port's
// view: virtual time with the command's refreshes, a fake port, and the
// output kept in strings (not a terminal); then the port's run session given
// the image as the command checks it, and the view told.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/console_display.h"
#include "cli/port_view.h"
#include "engine/download_plan.h"
#include "run/run_session.h"
#include "support/fake_serial_port.h"
#include "support/ticking_clock.h"

namespace tavrin::testing {

struct OnePortCommand {
    VirtualClock time;
    TickingClock clock{time, cli::kRefreshPeriod};  // the command's refreshes
    FakeSerialPort port{&time};
    std::ostringstream out, errors;
    ConsoleDisplay display{out, false, 1, errors};
};

inline DownloadPlan CheckImageFor(cli::PortView& view, RunSession& session, TickingClock& clock,
                                  const std::string& path) {
    clock.onTick = [&session] { session.Refresh(); };
    const ImageLoad load = session.UseCheckedImage(path, LoadImage(path));
    EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
    view.imageChecked(path, load, session.plan());
    return session.plan();
}

}  // namespace tavrin::testing
