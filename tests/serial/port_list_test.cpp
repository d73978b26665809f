// SPDX-License-Identifier: MIT
// The port list's items as both windows show them.

#include "serial/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin {
namespace {

std::vector<PortInfo> Named(const std::vector<std::string>& names) {
    std::vector<PortInfo> ports;
    for (const std::string& name : names) ports.push_back({name, name, "", ""});
    return ports;
}

TEST(PortListItems, ComOneToEightThenTheMachinesPortsSortedEachOnce) {
    struct Case {
        std::vector<std::string> machine;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {{}, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}},
        // A machine port named like a fixed one shows once; the sort is by
        // text, as a sorted list box has it, so COM10 comes after COM1.
        {{"COM3", "COM10"}, {"COM1", "COM10", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}},
        {{"/dev/ttyUSB0", "/dev/ttyACM0"},
         {"/dev/ttyACM0", "/dev/ttyUSB0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}},
        // Case is ignored in the order.
        {{"com9", "Com0"}, {"Com0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "com9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PortListItems(Named(c.machine)), c.items);
}

}  // namespace
}  // namespace tavrin
