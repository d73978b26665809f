// SPDX-License-Identifier: MIT
// The window keeps a record of every run it starts, as the engine ended it:
// a complete download, a start the port refused, a test.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fake_window_view.h"
#include "history/history_store.h"
#include "support/fake_serial_port.h"
#include "support/gated_clock.h"
#include "support/test_image.h"
#include "window/window_controller.h"
#include "run/run_records.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// Presses the window's buttons for three runs, a download, a start refused by the port and a test,
// then reads the history file back and checks one row for each. The controller hands its runs to
// RunRecords, which writes them to the file; the rows are read only after Shutdown and the end of
// the inner block, when the writer is gone. Rows are told apart by kind and outcome, so the test
// does not depend on their order.
TEST(WindowControllerRecords, EachRunTheWindowStartsIsKeptAsItEnded) {
    // The random suffix keeps runs going on at the same time from sharing a history file.
    const fs::path folder = fs::temp_directory_path() / ("tavrin-controller-records-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const fs::path file = folder / "history.sqlite";
    TempImageFile image(BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(1500)}}}));
    std::vector<std::string> warnings;
    {
        RunRecords records({.frontEnd = "window", .station = "", .toolVersion = "1.2.0", .tag = ""},
                           {.enabled = true, .file = file, .station = "bench-1", .db = ""},
                           [&](const std::string& w) { warnings.push_back(w); });
        // The clock and the port point at time, and the controller at all of them and at records,
        // so this order lets each outlive its users.
        VirtualClock time;
        GatedClock clock{time};
        FakeSerialPort port{&time};
        FakeWindowView view;
        WindowController controller{view, port, clock, &records};
        controller.Start({});
        auto idle = [&] { return view.pumpUntil([&] { return controller.state() == WindowState::Idle && view.idle(); }); };

        view.user.chooseFiles({image.path()});
        controller.OnBnClickedOpen();
        controller.OnBnClickedDownload();
        ASSERT_TRUE(idle());
        // The fault hits the download below and not the test after it, whose row has to be
        // complete. A refusal shows its box within the press, so nothing is pumped before time
        // moves on.
        port.failClaim("held by process 42");
        controller.OnBnClickedDownload();
        time.advance(kPressGuard);  // past the box's guard
        controller.OnBnClickedTest();
        // A test leaves the buttons alone, so view.idle() would not show that it is still going
        // on; the engine is asked instead.
        ASSERT_TRUE(view.pumpUntil([&] { return controller.state() == WindowState::Idle && !controller.engine().IsBusy(); }));
        controller.Shutdown();
    }
    EXPECT_TRUE(warnings.empty());

    std::string error, warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    ASSERT_TRUE(store) << error;
    std::vector<history::RunRecord> rows = store->Find({}, error);
    ASSERT_EQ(rows.size(), 3u) << error;
    int complete = 0, refused = 0, tests = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.front_end, "window");
        EXPECT_EQ(row.station, "bench-1");
        // Kind is looked at before outcome because a test also ends as complete and would be
        // counted as a download.
        if (row.kind == "test") {
            ++tests;
            EXPECT_EQ(row.outcome, "complete");
            EXPECT_EQ(row.message, "Send Test Code !");
            // Stays 0 although a test does write to the port.
            EXPECT_EQ(row.bytes_sent, 0);
        } else if (row.outcome == "complete") {
            ++complete;
            EXPECT_EQ(row.message, "Download Complete!");
            EXPECT_EQ(row.exit_code, 0);
            EXPECT_EQ(row.image_path, image.path());
            EXPECT_EQ(row.bytes_sent, row.bytes_total);
        } else {
            // Whatever is neither a test nor complete lands here, so a row with an unexpected
            // outcome fails the checks below.
            ++refused;
            EXPECT_EQ(row.outcome, "open_failed");
            EXPECT_EQ(row.reason, "COM1: held by process 42");
            EXPECT_EQ(row.exit_code, 3);
            EXPECT_EQ(row.bytes_sent, 0);
        }
    }
    // Three rows alone could be one run kept twice and another lost; the separate counts rule that
    // out.
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(tests, 1);
    // With an error code, remove_all reports a failed cleanup there and does not throw it into the
    // test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace tavrin::testing
