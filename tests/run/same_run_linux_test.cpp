// SPDX-License-Identifier: MIT
// One run, started by the window's Download button (the controller on its
// fake view) and by the download command's path for a port: a recording
// observer hears the same reports, and the station keeps the same record but
// for what tells the two apart (its id, times, front end, host and user).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_display.h"
#include "cli/console_window.h"
#include "cli/port_run.h"
#include "fake_window_view.h"
#include "history/history_store.h"
#include "run/run_records.h"
#include "support/fake_serial_port.h"
#include "support/test_image.h"
#include "support/ticking_clock.h"
#include "tavrin_version.h"
#include "window/window_controller.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// Drives one test case through two callers, each with its own fake port, virtual time and history
// file, and gathers what came out in a Heard. The observer joins the session before the run
// starts, so it hears the first report, and the stored record is read only after the block that
// owns the RunRecords has ended. Each Heard is first checked alone for its shape; then the two are
// compared line by line and field by field.
const char* CauseName(ProgressCause cause) {
    switch (cause) {
        case ProgressCause::Bytes: return "bytes";
        case ProgressCause::Time: return "time";
        case ProgressCause::End: break;
    }
    return "end";
}

// Every report, in order. What time alone moves (the front end's refreshes
// differ: the window's timer, the command's loop) is kept apart from the lines.
class RecordingObserver final : public RunObserver {
public:
    void started(const RunStart& start) override {
        std::string line = std::string("started ") + (start.kind == RunKind::Download ? "download " : "test ") + start.port;
        if (start.plan) line += std::string(" ") + DownloadPathName(start.plan->path);
        add(line);
    }
    void statusText(const std::string& text) override { add("status " + text); }
    void progress(const RunProgress& p) override {
        std::lock_guard lock(mutex_);
        // Kept before the return below, so reports caused by time still take part in the check
        // that progress never goes back, though they add no line.
        progress_.push_back(p);
        if (p.cause == ProgressCause::Time) return;
        std::string line = std::string("progress ") + CauseName(p.cause) + " " + (p.phase == ProgressPhase::Boot ? "boot " : "main ") +
                           std::to_string(p.phaseSent) + "/" + std::to_string(p.phaseTotal) + " image " +
                           std::to_string(p.imageSent) + "/" + std::to_string(p.imageTotal);
        if (p.cause == ProgressCause::End) line += " " + p.text();
        // Pushed directly rather than through add(), which would lock mutex_ a second time on the
        // same thread; a std::mutex does not allow that.
        lines_.push_back(line);
    }
    void ended(const RunEnd& end) override {
        add(std::string("ended ") + OutcomeName(end.outcome) + " " + end.message + " (" + end.reason + ") exit " +
            std::to_string(end.exitCode) + " bytes " + std::to_string(end.bytesSent));
    }

    // Returns a copy made under the lock, so the caller can walk it while reports still arrive.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<RunProgress> progress() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }

private:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<RunProgress> progress_;
};

struct Folder {
    // The random number keeps test processes running side by side out of each other's folder.
    fs::path path = fs::temp_directory_path() / ("tavrin-same-run-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        // The error_code overload reports a failed removal instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Uses EXPECT and explicit returns because ASSERT works only in functions returning void. A store
// that does not open, or holds no row, fails the test and yields an empty record; with several
// rows the test fails too, and the first is returned.
history::RunRecord OnlyRecordIn(const fs::path& file) {
    std::string error, warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    EXPECT_TRUE(store) << error;
    if (!store) return {};
    const std::vector<history::RunRecord> rows = store->Find({}, error);
    EXPECT_EQ(rows.size(), 1u) << error;
    return rows.empty() ? history::RunRecord{} : rows.front();
}

struct SameRunCase {
    const char* name;
    TestImageSpec image;
    int failingWrite;  // 0: none
    Outcome outcome;
};
// GoogleTest finds this by its name and prints the case's name instead of the bytes of the struct.
void PrintTo(const SameRunCase& c, std::ostream* os) { *os << c.name; }

struct Heard {
    std::vector<std::string> lines;
    std::vector<RunProgress> progress;
    history::RunRecord record;
};

// The window: Open, then Download on COM1 (the fake view's port), served
// until the window is idle again.
Heard ByTheWindow(const SameRunCase& c, const std::string& image, const fs::path& history) {
    RecordingObserver observer;
    VirtualClock time;
    FakeSerialPort port{&time};
    if (c.failingWrite) port.failWrite(c.failingWrite);
    {
        // Declared before the controller that points to it, so it is destroyed after it. The
        // station is "bench" on both paths because that field is not among those the comparison
        // skips.
        RunRecords records({.frontEnd = "window", .station = "bench", .toolVersion = kVersion, .tag = ""},
                           {.enabled = true, .file = history, .station = "", .db = ""}, nullptr);
        FakeWindowView view;
        WindowController controller{view, port, time, &records};
        controller.session().AddObserver(observer);
        controller.Start({});
        view.user.chooseFiles({image});
        controller.OnBnClickedOpen();
        controller.OnBnClickedDownload();
        // Both the window's state and the session must be at rest, since either one alone could
        // leave work going on when Shutdown is called.
        EXPECT_TRUE(view.pumpUntil([&] { return controller.state() == WindowState::Idle && !controller.session().IsBusy(); }));
        controller.Shutdown();
    }
    return {observer.lines(), observer.progress(), OnlyRecordIn(history)};
}

// `download`'s path for one port: the image checked once, the port's run
// started, the command's loop refreshing it (at each tick of its period, in
// virtual time), then finished.
Heard ByTheDownloadCommand(const SameRunCase& c, const std::string& image, const fs::path& history) {
    RecordingObserver observer;
    VirtualClock time;
    TickingClock clock{time, cli::kRefreshPeriod};
    auto port = std::make_unique<FakeSerialPort>(&time);
    // Set before the port is moved into the PortRun, as the pointer here is empty afterwards.
    if (c.failingWrite) port->failWrite(c.failingWrite);
    std::ostringstream out, errors;
    ConsoleDisplay display{out, false, 1, errors};
    {
        cli::HistoryOptions options;
        options.station = "bench";
        options.file = history.string();
        RunRecords records = cli::CommandRecords(options, display);
        // The port has the name the window's run uses, because the "started" line contains it and
        // the lines must match exactly.
        cli::DownloadTarget target{.label = "COM1", .portName = "COM1", .given = "COM1", .device = nullptr};
        cli::PortRun run(RunKind::Download, std::make_unique<cli::ConsoleWindow>(display, clock, 0, "", "COM1"),
                         std::move(port), clock, &records);
        run.session().AddObserver(observer);
        // The callback holds a reference to run, while the clock outlives run; it is therefore
        // cleared before the block ends.
        clock.onTick = [&run] { run.Following(false); };
        EXPECT_EQ(run.TakeImage(image, LoadImage(image)).status, LoadStatus::Loaded);
        run.Start(target, false);
        run.Finish(target, image, false);
        clock.onTick = nullptr;
    }
    display.close();
    return {observer.lines(), observer.progress(), OnlyRecordIn(history)};
}

void ExpectOneWellFormedRun(const Heard& heard) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The size is checked
    // first because front() and back() need a line to look at.
    ASSERT_GE(heard.lines.size(), 2u);
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with".
    EXPECT_EQ(heard.lines.front().rfind("started ", 0), 0u);
    EXPECT_EQ(heard.lines.back().rfind("ended ", 0), 0u);
    int starts = 0, ends = 0;
    for (const std::string& line : heard.lines) {
        starts += line.rfind("started ", 0) == 0;
        ends += line.rfind("ended ", 0) == 0;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    const auto count = [&](const std::string& start) {
        return std::count_if(heard.lines.begin(), heard.lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_GE(count("status "), 3) << "the steps' status texts";
    EXPECT_GE(count("progress bytes "), 2) << "a report at each block";
    // The progress never goes back, and the end's report is its last.
    ASSERT_FALSE(heard.progress.empty());
    for (std::size_t i = 1; i < heard.progress.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(heard.progress[i].fraction, heard.progress[i - 1].fraction);
        EXPECT_GE(heard.progress[i].imageSent, heard.progress[i - 1].imageSent);
        // Looks at the earlier report of each pair. With three reports, indexes 0 and 1 must not
        // be End, and the check after the loop requires that index 2 is, so End comes exactly
        // once.
        EXPECT_NE(heard.progress[i - 1].cause, ProgressCause::End);
    }
    EXPECT_EQ(heard.progress.back().cause, ProgressCause::End);
}

class SameRun : public ::testing::TestWithParam<SameRunCase> {};

TEST_P(SameRun, TheWindowAndTheDownloadCommandHearAndRecordTheSame) {
    const SameRunCase& c = GetParam();
    Folder folder;
    TempImageFile image(BuildTestImage(c.image));
    // Each path gets its own file, because OnlyRecordIn expects a single row.
    const Heard window = ByTheWindow(c, image.path(), folder.path / "window.sqlite");
    const Heard command = ByTheDownloadCommand(c, image.path(), folder.path / "cli.sqlite");

    {
        SCOPED_TRACE("window");
        ExpectOneWellFormedRun(window);
    }
    {
        SCOPED_TRACE("download");
        ExpectOneWellFormedRun(command);
    }
    // Only the lines are compared, not the progress lists, whose time reports depend on how often
    // each front end refreshes.
    EXPECT_EQ(window.lines, command.lines);
    // The space after the outcome's name makes the whole word match, not just the beginning of a
    // longer one.
    EXPECT_EQ(window.lines.back().rfind(std::string("ended ") + OutcomeName(c.outcome) + " ", 0), 0u)
        << window.lines.back();

    EXPECT_EQ(window.record.front_end, "window");
    EXPECT_EQ(command.record.front_end, "cli");
    // Goes through the store's own list of names, so a field added there is compared without a
    // change here; one that rightly differs between the two paths must join the exceptions below.
    for (const std::string& field : history::RecordFieldNames()) {
        if (field == "id" || field == "started_at" || field == "ended_at" || field == "front_end" || field == "host" ||
            field == "user")
            continue;
        SCOPED_TRACE(field);
        const history::FieldValue ofWindow = history::RecordField(window.record, field);
        const history::FieldValue ofCommand = history::RecordField(command.record, field);
        EXPECT_EQ(ofWindow.text, ofCommand.text);
    }
    EXPECT_EQ(window.record.outcome, OutcomeName(c.outcome));
    // Holds for the failing case as well: a run cut short by a write error still records a byte
    // count.
    EXPECT_TRUE(window.record.bytes_sent.has_value());
}

// The first and last cases share one image and differ only in the failing write: 0 leaves the port
// alone, 7 is passed to failWrite. The names become part of the test names, where GoogleTest takes
// only letters, digits and underscores, and they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameRun,
    ::testing::Values(
        SameRunCase{"plain_complete", {"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}}, 0, Outcome::Complete},
        SameRunCase{"boot_complete",
                    {"VORTA M1", Pattern(3000), {{0x08010000, Pattern(2500)}, {0x20000000, Pattern(3)}}},
                    0,
                    Outcome::Complete},
        SameRunCase{"write_fails_in_the_blocks", {"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}}, 7,
                    Outcome::WriteFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::testing
