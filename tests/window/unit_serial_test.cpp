// SPDX-License-Identifier: MIT
// A unit's serial as the Serial field gives it to a record: what a scanner
// adds is stripped, what a record cannot keep or a window cannot show is
// refused; the station's settings that say how serials are treated.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "map_settings_store.h"
#include "window/station_settings.h"
#include "window/unit_serial.h"

namespace tavrin::testing {
namespace {

// Takes typed text through CleanSerial and then SerialProblem, the cleaned text being what is
// judged. Cleaning touches only the ends, so a bad byte inside a serial survives it and is refused
// with a reason, not silently dropped. A second test reads the station's settings from an
// in-memory store and checks that each switch is off until its own key turns it on.
struct SerialCase {
    const char* name;
    std::string typed;
    std::string serial;   // as cleaned
    std::string problem;  // part of why it is refused; empty: accepted
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class SerialField : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialField, KeepsWhatARecordCanHold) {
    const SerialCase c = GetParam();
    const std::string serial = CleanSerial(c.typed);
    EXPECT_EQ(serial, c.serial);
    const std::string problem = SerialProblem(serial);
    if (c.problem.empty()) {
        EXPECT_EQ(problem, "");
    } else {
        // Only a fragment is compared, so the wording around it may change while the offending
        // byte or length must still be named.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// The bound is in bytes, not characters: 256 pass, and 257 are refused whole, not cut. The last
// literal is split after \xae because a hex escape would otherwise swallow the digits 15. The
// names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialField,
    ::testing::Values(SerialCase{"plain", "0815", "0815", ""},
                      SerialCase{"scanner_cr_lf", "0815\r\n", "0815", ""},
                      SerialCase{"scanner_cr", "0815\r", "0815", ""},
                      SerialCase{"spaces_around", "  SN-0815 \n", "SN-0815", ""},
                      SerialCase{"inner_space_kept", "A 17", "A 17", ""},
                      SerialCase{"cyrillic", "Серия-7", "Серия-7", ""},
                      SerialCase{"at_the_bound", std::string(256, '7'), std::string(256, '7'), ""},
                      SerialCase{"over_the_bound", std::string(257, '7'), std::string(257, '7'), "257 bytes"},
                      SerialCase{"inner_cr", "08\r15", "08\r15", "\\x0D"},
                      SerialCase{"tab", "08\t15", "08\t15", "do not print"},
                      SerialCase{"escape", "\x1b[2J0815", "\x1b[2J0815", "\\x1B"},
                      SerialCase{"not_utf8", "08\xff", "08\xff", "\\xFF"},
                      SerialCase{"right_to_left_override", "08\xe2\x80\xae" "15", "08\xe2\x80\xae" "15", "do not print"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StationSettings, AreOffUnlessTheStationSectionTurnsThemOn) {
    struct Case {
        std::map<std::string, std::string> values;
        bool required, scan;
    };
    // Case does not matter, and 1 and yes count as true. A word that is not understood, such as
    // maybe, leaves the switch off, and neither key affects the other.
    const Case cases[] = {
        {{}, false, false},
        {{{"serial_required", "true"}}, true, false},
        {{{"scan_starts_download", "TRUE"}}, false, true},
        {{{"serial_required", "1"}, {"scan_starts_download", "yes"}}, true, true},
        {{{"serial_required", "false"}, {"scan_starts_download", "maybe"}}, false, false},
    };
    for (const Case& c : cases) {
        MapSettingsStore store;
        store.values = c.values;
        const StationSettings settings = ReadStationSettings(store);
        EXPECT_EQ(settings.serialRequired, c.required);
        EXPECT_EQ(settings.scanStartsDownload, c.scan);
    }
}

}  // namespace
}  // namespace tavrin::testing
