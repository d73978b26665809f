// SPDX-License-Identifier: MIT
// `download --json`'s events in virtual time: a whole download of each path
// with the command's refreshes every 250 ms, so the once-a-second promise and
// the time left can be checked to the millisecond.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "one_port_command.h"
#include "console/console_display.h"
#include "cli/json_event_window.h"
#include "run/run_session.h"
#include "engine/download_plan.h"
#include "support/fake_serial_port.h"
#include "support/json_events.h"
#include "support/test_image.h"
#include "support/ticking_clock.h"

namespace tavrin::testing {
namespace {

using testcli::Event;
using testcli::OfKind;

// One port's download as the command runs it, its events written to a string.
struct JsonRig : OnePortCommand {
    cli::JsonEventWindow window{display, clock, "COM3", "COM3"};
    RunSession session{window, port, clock};
    TempImageFile image;
    DownloadPlan plan;

    explicit JsonRig(const TestImageSpec& layout) : image(BuildTestImage(layout)) {
        plan = CheckImageFor(window, session, clock, image.path());
    }

    std::vector<Event> Run() {
        EXPECT_TRUE(session.StartDownload("COM3", "COM3").started);
        window.finished(session.Wait());
        display.close();  // its writer has written every event
        return testcli::ParseEventLines(out.str());
    }
};

struct PathCase {
    const char* name;
    const char* product;
    bool boot;
    const char* sequence;
};

class JsonEventsInVirtualTime : public ::testing::TestWithParam<PathCase> {};

TEST_P(JsonEventsInVirtualTime, ACompleteDownloadReportsEveryBlockAndCountsDownEverySecond) {
    const PathCase& c = GetParam();
    const Bytes a = Pattern(2500, 3), b = Pattern(3, 9), boot = Pattern(1030, 5);
    TestImageSpec layout{c.product, std::nullopt, {{0x08010000, a}, {0x20000000, b}}};
    if (c.boot) layout.boot = boot;
    JsonRig rig(layout);
    const std::vector<Event> events = rig.Run();
    ASSERT_NO_FATAL_FAILURE(testcli::ExpectSoundSequence(events, 1.0));
    for (const Event& e : events) EXPECT_EQ(e["port"], "COM3") << e;

    const Event& start = events.front();
    const std::uint64_t total = (c.boot ? boot.size() : 0) + a.size() + b.size();
    EXPECT_EQ(start["sequence"], c.sequence);
    EXPECT_EQ(start["product"], c.product);
    EXPECT_EQ(start["image"], rig.image.path());
    EXPECT_EQ(start["total_bytes"], total);

    const Event& end = events.back();
    EXPECT_EQ(end["outcome"], "complete");
    EXPECT_EQ(end["message"], "Download Complete!");
    EXPECT_TRUE(end["reason"].is_null());
    EXPECT_EQ(end["exit_code"], 0);
    const std::vector<Event> statuses = OfKind(events, "status");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back()["text"], "Download Complete!");

    // One event for each block as it goes out, the boot blocks included:
    // 2 boot blocks (1024 + 6), then 3 + 1 data blocks.
    std::vector<std::uint64_t> steps;
    const std::vector<Event> progress = OfKind(events, "progress");
    for (const Event& p : progress) {
        const auto sent = p["sent_bytes"].get<std::uint64_t>();
        if (sent != 0 && (steps.empty() || steps.back() != sent)) steps.push_back(sent);
    }
    std::vector<std::uint64_t> expected;
    std::uint64_t before = 0;
    if (c.boot) expected = {1024, 1030}, before = 1030;
    for (const std::uint64_t s : {1024, 2048, 2500, 2503}) expected.push_back(before + s);
    EXPECT_EQ(steps, expected);

    // The time left and the time gone add up to the estimate all along: the
    // count-down moves during the delays and ends near zero. (A block's event
    // comes as its write returns, with that write's time on the wire, up to
    // 0.1 s, still counted.)
    const double estimate = start["estimated_seconds"].get<double>();
    for (const Event& p : progress) {
        EXPECT_NEAR(p["elapsed_seconds"].get<double>() + p["remaining_seconds"].get<double>(), estimate, 0.2) << p;
    }
    EXPECT_NEAR(progress.back()["remaining_seconds"].get<double>(), 0, 1.0);

    // The percent is the share of the estimate behind, as the time left says.
    for (const Event& p : progress) {
        const double behind = (estimate - p["remaining_seconds"].get<double>()) / estimate * 100;
        if (p["percent"] != 100) {
            EXPECT_NEAR(p["percent"].get<int>(), behind, 1.0) << p;
        }
    }
    EXPECT_EQ(progress.front()["phase"], c.boot ? "boot" : "main");
    EXPECT_EQ(progress.back()["phase"], "main");
}

INSTANTIATE_TEST_SUITE_P(Paths, JsonEventsInVirtualTime,
                         ::testing::Values(PathCase{"Plain", "PLAIN", false, "plain"},
                                           PathCase{"Entry", "VORTA M1", false, "entry"},
                                           PathCase{"Boot", "VORTA M1", true, "boot"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure's message box becomes the end event's message and reason, and
// nothing follows the end.
TEST(JsonEventsFailure, AFailedWriteEndsWithItsMessageAndNoMoreProgress) {
    JsonRig rig({"PLAIN", std::nullopt, {{0x08010000, Pattern(3000)}}});
    rig.port.failWrite(7);  // signature, its block, identify, size, start, a block: the next
    const std::vector<Event> events = rig.Run();
    ASSERT_NO_FATAL_FAILURE(testcli::ExpectSoundSequence(events, 1.0));
    const Event& end = events.back();
    EXPECT_EQ(end["outcome"], "write_failed");
    EXPECT_EQ(end["message"], "Write CommPort Fail");
    EXPECT_EQ(end["exit_code"], 5);
    EXPECT_EQ(OfKind(events, "progress").back()["sent_bytes"], 1024);
}

}  // namespace
}  // namespace tavrin::testing
