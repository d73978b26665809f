// SPDX-License-Identifier: MIT
#pragma once
// One port's download as the command runs it, for the tests of a port's
// view: virtual time with the command's refreshes, a fake port, and the
// output kept in strings (not a terminal); then the engine started up, the
// image loaded and checked, and the view told.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/console_display.h"
#include "cli/port_view.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "support/fake_serial_port.h"
#include "support/ticking_clock.h"

namespace tavrin::testing {

struct OnePortCommand {
    VirtualClock time;
    TickingClock clock{time, cli::kRefreshPeriod};  // the command's refreshes
    FakeSerialPort port{&time};
    std::ostringstream out, errors;
    cli::ConsoleDisplay display{out, false, 1, errors};
};

inline DownloadPlan CheckImageFor(cli::PortView& view, DownloadEngine& engine, TickingClock& clock,
                                  const std::string& path) {
    clock.onTick = [&view] { view.refresh(); };
    const ImageLoad load = engine.LoadImageFile(path);
    EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
    const DownloadPlan plan = PlanDownload(load.header, load.familyMatch);
    view.imageChecked(path, load, plan, engine);
    return plan;
}

}  // namespace tavrin::testing
