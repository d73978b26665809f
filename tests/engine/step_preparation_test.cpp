// SPDX-License-Identifier: MIT
// The image bytes a step sends are read during the delay before it, so that
// opening and reading the file does not lengthen the gap on the wire. Here
// the preparation runs at the very start of each wait (a real clock runs it
// near the end), and the image's folder is taken away around it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/download_engine.h"
#include "support/engine_rig.h"
#include "support/image_folder.h"
#include "support/walk_case_image.h"

namespace tavrin::testing {
namespace {

// Virtual time that runs a wait's preparation first and lets the test act on
// either side of it.
class EarlyPreparingClock final : public Clock {
public:
    explicit EarlyPreparingClock(VirtualClock& time) : time_(time) {}
    std::function<void()> beforePreparation;
    std::function<void()> afterPreparation;
    int waits = 0;

    TimePoint now() override { return time_.now(); }
    bool waitForStop(ManualResetEvent& stop, Duration delay) override {
        ++waits;
        return time_.waitForStop(stop, delay);
    }
    bool waitForStopPreparing(ManualResetEvent& stop, Duration delay, const std::function<void()>& prepare) override {
        if (beforePreparation) beforePreparation();
        prepare();
        if (afterPreparation) afterPreparation();
        return waitForStop(stop, delay);
    }

private:
    VirtualClock& time_;
};

struct DownloadRun {
    Outcome outcome = Outcome::None;
    std::vector<WireWrite> writes;
    int waits = 0;
    std::vector<std::string> messages;
};

// The image taken away (or, last, its bytes changed) around each read ahead.
enum class ImageAway { Never, AtEachStep, WhilePreparing, ChangedWhilePreparing };

// `bytes` with every byte after the header flipped: no block reads as checked.
Bytes Changed(Bytes bytes) {
    for (std::size_t i = 256; i < bytes.size(); ++i) bytes[i] ^= 0xFF;
    return bytes;
}

void Rewrite(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

DownloadRun Download(const Bytes& imageBytes, ImageAway away) {
    const ImageInItsOwnFolder image(imageBytes);
    VirtualClock time;
    EarlyPreparingClock clock(time);
    FakeSerialPort port(&time);
    RecordingWindow window;
    DownloadEngine engine(window, port, clock);
    EXPECT_EQ(engine.LoadImageFile(image.path()).status, LoadStatus::Loaded);

    bool hidden = false;
    const auto hide = [&] { hidden = hidden || image.hide(); };
    const auto bringBack = [&] { hidden = hidden && !image.bringBack(); };
    if (away == ImageAway::AtEachStep) {
        // Only what was read ahead can be sent: a step that reads for itself
        // finds nothing and is retried after another delay.
        clock.beforePreparation = bringBack;
        clock.afterPreparation = hide;
    } else if (away == ImageAway::WhilePreparing) {
        clock.beforePreparation = hide;
        clock.afterPreparation = bringBack;
    } else if (away == ImageAway::ChangedWhilePreparing) {
        // Bytes read ahead that differ from the checked ones are never kept:
        // the step reads again and finds them as they were.
        clock.beforePreparation = [&] { Rewrite(image.path(), Changed(imageBytes)); };
        clock.afterPreparation = [&] { Rewrite(image.path(), imageBytes); };
    }
    DownloadRun run;
    EXPECT_TRUE(engine.StartDownload(window.selectedPort()).started);
    run.outcome = engine.WaitUntilIdle().outcome;
    bringBack();
    run.writes = port.writes();
    run.waits = clock.waits;
    run.messages = window.messages();
    return run;
}

struct PathCase {
    const char* name;
    TestImageSpec image;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class StepPreparation : public ::testing::TestWithParam<PathCase> {};

TEST_P(StepPreparation, SendsWhatItReadAheadAndLeavesAFailedReadToTheStep) {
    const Bytes imageBytes = BuildTestImage(GetParam().image);
    const DownloadRun reference = Download(imageBytes, ImageAway::Never);
    ASSERT_EQ(reference.outcome, Outcome::Complete);

    for (const ImageAway away : {ImageAway::AtEachStep, ImageAway::WhilePreparing, ImageAway::ChangedWhilePreparing}) {
        SCOPED_TRACE(away == ImageAway::AtEachStep       ? "image away at each step"
                     : away == ImageAway::WhilePreparing ? "image away while preparing"
                                                         : "image changed while preparing");
        const DownloadRun run = Download(imageBytes, away);
        EXPECT_EQ(run.outcome, Outcome::Complete);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(run.waits, reference.waits) << "a step was retried";
        ASSERT_EQ(run.writes.size(), reference.writes.size());
        for (std::size_t i = 0; i < run.writes.size(); ++i) {
            EXPECT_EQ(run.writes[i].bytes, reference.writes[i].bytes) << "packet " << i;
            EXPECT_EQ(run.writes[i].setting, reference.writes[i].setting) << "packet " << i;
            EXPECT_EQ(run.writes[i].time, reference.writes[i].time) << "packet " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StepPreparation,
    ::testing::Values(
        PathCase{"Plain", {"PLAIN", std::nullopt, {{0x08010000, Pattern(3000)}, {0x20000000, Pattern(3, 9)}}}},
        PathCase{"Entry", {"VORTA M1", std::nullopt, {{0x08010000, Pattern(1500)}}}},
        // An empty section gets a block of no bytes.
        PathCase{"Boot", {"VORTA M1", Pattern(1030, 5), {{0x08010000, Pattern(1500)}, {0x20000000, {}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The block walk's shapes of section table: the read ahead names the block
// the step then sends, past empty sections and block boundaries too.
std::vector<PathCase> WalkCases() {
    std::vector<PathCase> cases;
    for (const auto& walk : walkcases::WalkCases()) cases.push_back({walk.name, WalkCaseImage(walk)});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(BlockWalk, StepPreparation, ::testing::ValuesIn(WalkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::testing
