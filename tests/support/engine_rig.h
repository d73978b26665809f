// SPDX-License-Identifier: MIT
#pragma once
// One engine on a fake port and a recording window, in virtual time, with a
// loaded image: what most engine tests start from.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "support/fake_serial_port.h"
#include "support/gated_clock.h"
#include "support/recording_window.h"
#include "support/test_image.h"

namespace tavrin::testing {

struct EngineRig {
    VirtualClock time;
    GatedClock clock{time};
    FakeSerialPort port{&time};
    RecordingWindow window;
    std::unique_ptr<TempImageFile> image;
    DownloadEngine engine{window, port, clock};

    explicit EngineRig(const TestImageSpec& layout) : EngineRig(BuildTestImage(layout)) {}
    explicit EngineRig(const Bytes& imageBytes) : image(std::make_unique<TempImageFile>(imageBytes)) {
        const ImageLoad load = engine.LoadImageFile(image->path());
        EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
        plan = PlanDownload(load.header, load.familyMatch);
    }
    // The download of the loaded image, as planned before it runs.
    DownloadPlan plan;

    // A download or test on the window's selected port.
    StartResult Start() { return engine.StartDownload(window.selectedPort()); }
    StartResult StartTest() { return engine.StartTest(window.selectedPort()); }

    // Holds the worker at its waits and lets it go until it waits before
    // `state`'s step; false when the download ends first.
    bool RunUntilWaitBefore(std::int32_t state) {
        for (int i = 0; i < 100000; ++i) {
            if (!clock.awaitHeldWait(std::chrono::seconds(5))) return false;
            if (window.lastWait()->state == state) return true;
            clock.release();
        }
        return false;
    }

    // Milliseconds of virtual time since the clock started.
    static double Ms(Clock::TimePoint t) {
        return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
    }
};

// Time a write occupies the wire.
inline Clock::Duration WireTime(const WireWrite& w) {
    const auto bits = std::uint64_t(w.bytes.size()) * std::uint64_t(w.setting.bitsPerCharacter());
    return std::chrono::nanoseconds(bits * 1'000'000'000ULL / w.setting.baud);
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace tavrin::testing
