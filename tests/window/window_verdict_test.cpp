// SPDX-License-Identifier: MIT
// A download's verdict tied to its unit, on the fake view: the verdict line
// says when and for which serial, the status line keeps the program's exact
// words; once the port changes, the adapter goes or another serial is
// entered, the verdict is the previous unit's (heading, greyed, bar
// emptied); the next start (or a refused one) leaves no verdict of the unit
// before beside it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "controller_rig.h"
#include "window/bar_mark_word.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

PortInfo Adapter(const std::string& tty) { return {"/dev/" + tty, "/dev/" + tty, "FT232R USB UART", ""}; }

StationSetup At1432() {
    StationSetup setup;
    setup.lookup = [](const std::string&) { return SerialCheck::New(); };
    setup.timeOfDay = [] { return std::string("14:32:05"); };
    return setup;
}

struct VerdictRig : ControllerRig {
    VerdictRig() : ControllerRig({Adapter("ttyUSB0"), Adapter("ttyUSB1")}, At1432()) {
        pick("/dev/ttyUSB0");
        open(file(ImageOf("PLAIN")));
    }
    void pick(const std::string& port) {
        for (std::size_t i = 0; i < view.portLabels().size(); ++i) {
            if (view.portLabels()[i].rfind(port, 0) == 0) {
                view.pickItem(i);
                controller.OnPortPicked(i);
                return;
            }
        }
        ADD_FAILURE() << "no item " << port;
    }
};

struct EndCase {
    const char* name;
    std::string serial;
    void (*end)(VerdictRig& rig);
    std::string line;
    std::string status;  // its start
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class VerdictLine : public ::testing::TestWithParam<EndCase> {};

TEST_P(VerdictLine, SaysWhenAndForWhichSerial) {
    const EndCase c = GetParam();
    VerdictRig rig;
    rig.view.typeSerial(c.serial, rig.controller);
    c.end(rig);
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.view.verdict().line, c.line);
    EXPECT_EQ(rig.view.verdict().heading, "");
    EXPECT_FALSE(rig.view.verdict().greyed);
    EXPECT_EQ(rig.view.status().rfind(c.status, 0), 0u) << rig.view.status();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictLine,
    ::testing::Values(
        EndCase{"complete", "0815", [](VerdictRig& rig) { rig.controller.OnBnClickedDownload(); },
                "Download Complete! 14:32:05 · SN 0815", "Download Complete!"},
        EndCase{"complete_without_serial", "", [](VerdictRig& rig) { rig.controller.OnBnClickedDownload(); },
                "Download Complete! 14:32:05", "Download Complete!"},
        EndCase{"write_fails", "0815",
                [](VerdictRig& rig) {
                    rig.port.failWrite(3);
                    rig.controller.OnBnClickedDownload();
                },
                "Write CommPort Fail 14:32:05 · SN 0815", "Write CommPort Fail: "},
        EndCase{"cancelled", "0815",
                [](VerdictRig& rig) {
                    rig.clock.hold(true);
                    rig.controller.OnBnClickedDownload();
                    ASSERT_TRUE(rig.heldWait());
                    rig.controller.OnBnClickedDownload();  // "STOP?" answered Ok
                    rig.clock.hold(false);
                    rig.clock.release();
                },
                "Download Cancelled 14:32:05 · SN 0815", "Download Cancelled"}),
    [](const auto& info) { return std::string(info.param.name); });

// The status line keeps the program's words as they are: the time and the
// serial are on the verdict's line only.
TEST(VerdictLine, LeavesTheStatusLineExact) {
    VerdictRig rig;
    rig.view.typeSerial("0815", rig.controller);
    rig.download();
    EXPECT_EQ(rig.view.status(), "Download Complete!");
}

struct SwapCase {
    const char* name;
    void (*after)(VerdictRig& rig);
    bool previous;
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class AfterTheUnit : public ::testing::TestWithParam<SwapCase> {};

TEST_P(AfterTheUnit, TheVerdictIsThePreviousUnitsOnceTheUnitCanHaveChanged) {
    const SwapCase c = GetParam();
    VerdictRig rig;
    rig.view.typeSerial("0815", rig.controller);
    rig.download();
    ASSERT_EQ(rig.view.barText(), "100%");
    c.after(rig);

    const UnitVerdict& verdict = rig.view.verdict();
    EXPECT_EQ(verdict.line, "Download Complete! 14:32:05 · SN 0815");
    EXPECT_EQ(rig.view.status(), "Download Complete!") << "the status line keeps its words";
    EXPECT_EQ(verdict.heading, c.previous ? "Previous unit:" : "");
    EXPECT_EQ(verdict.greyed, c.previous);
    EXPECT_EQ(rig.view.barText(), c.previous ? "" : "100%");
    EXPECT_EQ(rig.view.barPosition(), c.previous ? 0 : rig.view.barRange());
    EXPECT_EQ(rig.view.barMark(), c.previous ? BarMark::None : BarMark::Complete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterTheUnit,
    ::testing::Values(
        SwapCase{"new_serial", [](VerdictRig& rig) { rig.view.typeSerial("0816", rig.controller); }, true},
        SwapCase{"new_serial_scanned_char_by_char",
                 [](VerdictRig& rig) {
                     rig.view.typeSerial("0", rig.controller);
                     rig.view.typeSerial("08", rig.controller);
                 },
                 true},
        SwapCase{"other_port_picked", [](VerdictRig& rig) { rig.pick("/dev/ttyUSB1"); }, true},
        SwapCase{"adapter_pulled",
                 [](VerdictRig& rig) { rig.controller.OnPortsChanged({Adapter("ttyUSB1")}); }, true},
        SwapCase{"same_serial_again", [](VerdictRig& rig) { rig.view.typeSerial("0815\r\n", rig.controller); }, false},
        SwapCase{"field_emptied", [](VerdictRig& rig) { rig.view.typeSerial("", rig.controller); }, false},
        SwapCase{"same_port_picked", [](VerdictRig& rig) { rig.pick("/dev/ttyUSB0"); }, false},
        SwapCase{"another_adapter_plugged_in",
                 [](VerdictRig& rig) {
                     rig.controller.OnPortsChanged({Adapter("ttyUSB0"), Adapter("ttyUSB1"), Adapter("ttyUSB2")});
                 },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The next unit's run takes the window: no verdict while it runs; a start
// that is refused shows its own, on an empty bar.
TEST(VerdictLine, GoesAtTheNextStartAndARefusedStartShowsItsOwn) {
    VerdictRig rig;
    rig.view.typeSerial("0815", rig.controller);
    rig.download();
    rig.view.typeSerial("0816", rig.controller);
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.heldWait());
    EXPECT_EQ(rig.view.verdict().line, "");
    EXPECT_FALSE(rig.view.verdict().greyed);
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.view.verdict().line, "Download Complete! 14:32:05 · SN 0816");

    rig.view.typeSerial("0817", rig.controller);
    rig.port.failClaim("held by process 42");
    rig.controller.OnBnClickedDownload();
    EXPECT_EQ(rig.view.verdict().line, "Open CommPort Fail 14:32:05 · SN 0817");
    EXPECT_FALSE(rig.view.verdict().greyed);
    EXPECT_EQ(rig.view.barText(), "");
    EXPECT_EQ(rig.view.barPosition(), 0);
}

// The word beside the bar reads the verdict without its colour: each end
// its own word, none while no run has ended.
TEST(BarMarkWord, EachEndHasItsOwnWordAndNoEndNone) {
    EXPECT_STREQ(BarMarkWord(BarMark::None), "");
    const std::vector<std::string> words{BarMarkWord(BarMark::Complete), BarMarkWord(BarMark::Failed),
                                         BarMarkWord(BarMark::Cancelled)};
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_FALSE(words[i].empty()) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(words[i], words[j]);
    }
}

}  // namespace
}  // namespace tavrin::testing
