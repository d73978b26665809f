// SPDX-License-Identifier: MIT
#pragma once
// A window controller on the fake view, a fake port and virtual time (held
// at each wait while the test says so), with the machine's ports and the
// station's serial setup the test gives.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fake_window_view.h"
#include "support/fake_serial_port.h"
#include "support/gated_clock.h"
#include "support/test_image.h"
#include "window/window_controller.h"

namespace tavrin::testing {

inline Bytes ImageOf(const std::string& product, std::uint8_t seed = 1) {
    return BuildTestImage({product, std::nullopt, {{0x08010000, Pattern(1500, seed)}}});
}

struct ControllerRig {
    VirtualClock time;
    GatedClock clock{time};
    FakeSerialPort port{&time};
    FakeWindowView view;
    WindowController controller;
    std::vector<std::unique_ptr<TempImageFile>> files;

    // `records`: the station's records of each run (none: none kept);
    // `settings`: what the window remembers (none: nothing).
    explicit ControllerRig(const std::vector<PortInfo>& machinePorts = {}, std::optional<StationSetup> station = {},
                           RunRecords* records = nullptr, std::unique_ptr<SettingsStore> settings = nullptr)
        : controller(view, port, clock, records, std::move(settings)) {
        if (station) controller.UseStation(std::move(*station));
        controller.Start(machinePorts);
    }
    ~ControllerRig() {
        clock.hold(false);
        controller.Shutdown();
    }

    std::string file(const Bytes& content) {
        files.push_back(std::make_unique<TempImageFile>(content));
        return files.back()->path();
    }
    void open(const std::string& path) {
        view.user.chooseFiles({path});
        controller.OnBnClickedOpen();
    }
    bool idleAgain() {
        return view.pumpUntil([&] {
            return !controller.engine().IsBusy() && controller.state() == WindowState::Idle && view.idle();
        });
    }
    bool heldWait() {
        return view.pumpUntil([&] { return clock.awaitHeldWait(std::chrono::milliseconds(0)); });
    }
    // Lets a held download run until it waits before `state`'s step.
    bool runUntilWaitBefore(std::int32_t state) {
        for (int i = 0; i < 10000; ++i) {
            if (!clock.awaitHeldWait(std::chrono::seconds(5))) return false;
            if (controller.session().CurrentWait()->state == state) return true;
            clock.release();
        }
        return false;
    }
    // A whole download, in virtual time.
    void download() {
        controller.OnBnClickedDownload();
        ASSERT_TRUE(idleAgain());
        ASSERT_EQ(controller.engine().CurrentOutcome(), Outcome::Complete);
    }
};

}  // namespace tavrin::testing
