// SPDX-License-Identifier: MIT
// The port list's model: what its items show, which one is selected as
// adapters come and go, and which port a typed text names.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "window/port_choices.h"

namespace tavrin {
namespace {

const PortInfo kFtdi{"/dev/ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "", "/dev/serial/by-id/usb-FTDI_A1-if00-port0"};
const PortInfo kPico{"/dev/ttyACM0", "/dev/ttyACM0", "Pico", "", ""};
// COM1 is the kernel's console, as on many servers and virtual machines.
const PortInfo kConsole{"COM1", "/dev/ttyS0", "", "ttyS0", ""};

// A machine whose /dev/serial paths exist (as typed paths are checked).
PortChoices Choices(std::set<std::string> existing = {}) {
    return PortChoices([existing](const std::string& path) { return existing.count(path) > 0; });
}

std::string SelectedName(const PortChoices& choices) {
    return choices.selected() ? choices.items()[*choices.selected()].port.name : "(none)";
}

// The list in the order an operator counts: COM2 before COM10 (a list
// sorted as text puts COM10, COM12 between COM1 and COM2), case ignored.
TEST(PortChoices, ItemsAreInNaturalOrder) {
    auto named = [](std::vector<std::string> names) {
        std::vector<PortInfo> ports;
        for (const std::string& name : names) ports.push_back({name, name, "", "", ""});
        return ports;
    };
    PortChoices choices = Choices();
    choices.update(named({"COM12", "COM10", "com9", "COM03", "/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0"}));
    std::vector<std::string> names;
    for (const PortChoice& item : choices.items()) names.push_back(item.port.name);
    EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "COM1", "COM2", "COM03",
                                               "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "com9", "COM10", "COM12"}));
}

TEST(PortChoices, ItemsShowNamePathProductAndTheConsole) {
    PortChoices choices = Choices();
    choices.update({kConsole, kFtdi, kPico, {"COM5", "\\\\.\\COM5", "USB Serial Port (COM5)", "", ""}});
    std::vector<std::string> labels;
    for (const PortChoice& item : choices.items()) labels.push_back(item.label);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0], "/dev/ttyACM0 \u2014 Pico");
    EXPECT_EQ(labels[1], "/dev/ttyUSB0 \u2014 FT232R USB UART");
    EXPECT_EQ(labels[2], "COM1 (/dev/ttyS0) \u2014 system console");
    EXPECT_EQ(labels[3].rfind("COM2", 0), 0u);  // the COM names the machine lacks, with their paths on Linux
    EXPECT_EQ(labels[6], "COM5 \u2014 USB Serial Port (COM5)");  // Windows: "\\.\COM5" says nothing more
    EXPECT_FALSE(choices.items()[2].pickable());
    // A port with nothing behind it says so, after what else is known of it.
    PortInfo missing{"COM2", "/dev/ttyS1", "", ""};
    missing.noDevice = true;
    EXPECT_EQ(PortChoiceLabel(missing), "COM2 (/dev/ttyS1) \u2014 no device");
    // An adapter's strings reach the list escaped.
    EXPECT_EQ(PortChoiceLabel({"/dev/ttyUSB9", "/dev/ttyUSB9", "FT\x1b]0;x\x07", "", ""}),
              "/dev/ttyUSB9 \u2014 FT\\x1B]0;x\\x07");
}

TEST(PortChoices, TheConsoleIsNeverSelected) {
    PortChoices choices = Choices();
    choices.update({kConsole});
    EXPECT_EQ(SelectedName(choices), "COM2");  // the first that may be picked, not COM1
    EXPECT_FALSE(choices.select(0));           // COM1, the console
    EXPECT_EQ(SelectedName(choices), "COM2");
    EXPECT_FALSE(choices.select(99));
    choices.preferRemembered("COM1");
    EXPECT_EQ(SelectedName(choices), "COM2");
}

TEST(PortChoices, AdaptersComeFirstWhenNothingIsRemembered) {
    PortChoices choices = Choices();
    choices.update({kConsole, kFtdi});
    EXPECT_EQ(SelectedName(choices), "/dev/ttyUSB0");
}

TEST(PortChoices, TheRememberedAdapterIsFoundByItsIdentityEvenWhenItComesLater) {
    PortChoices choices = Choices();
    choices.update({kConsole, kPico});
    choices.preferRemembered(kFtdi.byIdPath);
    EXPECT_EQ(SelectedName(choices), "/dev/ttyACM0");
    // Plugged in after start, as another tty than last time.
    PortInfo ftdiAgain = kFtdi;
    ftdiAgain.name = ftdiAgain.devicePath = "/dev/ttyUSB1";
    EXPECT_TRUE(choices.update({kConsole, kPico, ftdiAgain}));
    EXPECT_EQ(SelectedName(choices), "/dev/ttyUSB1");
    EXPECT_EQ(choices.identity(), kFtdi.byIdPath);
    // A port without a by-id link is remembered by its name.
    ASSERT_TRUE(choices.select(0));
    EXPECT_EQ(choices.identity(), "/dev/ttyACM0");
}

TEST(PortChoices, TheOperatorsChoiceStaysWhileItsPortExists) {
    PortChoices choices = Choices();
    choices.update({kConsole, kFtdi});
    choices.preferRemembered(kFtdi.byIdPath);
    ASSERT_TRUE(choices.select(4));  // COM4
    EXPECT_TRUE(choices.update({kConsole, kFtdi, kPico}));
    EXPECT_EQ(SelectedName(choices), "COM4");  // neither the new adapter nor the remembered one takes over
    EXPECT_FALSE(choices.update({kConsole, kFtdi, kPico}));

    ASSERT_TRUE(choices.select(1));  // the FTDI adapter; pulled out, then back
    choices.update({kConsole, kPico});
    // No other adapter takes its place: a Download meant for its unit must not reach another.
    EXPECT_EQ(SelectedName(choices), "(none)");
    EXPECT_EQ(choices.identity(), "");
    choices.update({kConsole, kPico, kFtdi});
    EXPECT_EQ(SelectedName(choices), "/dev/ttyUSB0");
}

TEST(PortChoices, TheOperatorsAdapterComesBackSelectedAfterAReplug) {
    PortChoices choices = Choices();
    choices.update({kConsole, kFtdi, kPico});
    choices.preferRemembered(kFtdi.byIdPath);
    ASSERT_TRUE(choices.select(0));  // the Pico, which nothing remembered
    choices.update({kConsole, kFtdi});
    EXPECT_EQ(SelectedName(choices), "(none)");  // not the remembered FTDI either: the pick came after it
    choices.update({kConsole, kFtdi, kPico});
    EXPECT_EQ(SelectedName(choices), "/dev/ttyACM0");
    EXPECT_EQ(choices.identity(), "/dev/ttyACM0");

    // Gone again, and the operator picks another port meanwhile: that pick stays.
    choices.update({kConsole, kFtdi});
    EXPECT_EQ(SelectedName(choices), "(none)");
    ASSERT_TRUE(choices.select(4));  // COM4
    choices.update({kConsole, kFtdi, kPico});
    EXPECT_EQ(SelectedName(choices), "COM4");
}

TEST(PortChoices, ADownloadHoldsTheListStill) {
    PortChoices choices = Choices();
    choices.update({kFtdi});
    choices.hold();
    EXPECT_FALSE(choices.update({}));  // pulled out while the download runs
    EXPECT_FALSE(choices.update({kFtdi, kPico}));
    EXPECT_EQ(choices.items().size(), 9u);
    EXPECT_EQ(SelectedName(choices), "/dev/ttyUSB0");
    EXPECT_TRUE(choices.release());  // the latest list
    EXPECT_EQ(choices.items().size(), 10u);
    EXPECT_FALSE(choices.release());
}

TEST(PortChoices, TypedTextNamesAPort) {
    PortChoices choices = Choices({"/dev/ttyUSB7", "/dev/serial/by-id/usb-other"});
    PortInfo windowsPort{"COM8", "\\\\.\\COM8", "USB Serial Port (COM8)", "", ""};
    // A name with a control byte, as a driver may register it: the field shows it escaped.
    PortInfo oddName{"/dev/ttyX\x1b", "/dev/ttyX\x1b", "", "", ""};
    choices.update({kConsole, kFtdi, kPico, windowsPort, oddName});
    struct Case {
        const char* typed;
        std::optional<std::string> port;
    };
    const Case cases[] = {
        {"COM8", "COM8"},
        {"com8", "COM8"},  // any case
        {"  Com8 ", "COM8"},
        {"COM8 \u2014 USB Serial Port (COM8)", "COM8"},  // an item's label, as the field shows it
        {"com8 \u2014 usb serial port (com8)", "COM8"},
        {"\\\\.\\COM8", "COM8"},
        {"COM9", std::nullopt},  // no item
        {"COM", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "/dev/ttyUSB0"},  // an item's stable name
        {"/dev/ttyUSB7", "/dev/ttyUSB7"},  // not listed, but there
        {"/dev/serial/by-id/usb-other", "/dev/serial/by-id/usb-other"},
        {"/dev/ttyUSB8", std::nullopt},  // not there
        {"ttyUSB7", std::nullopt},       // a relative path is no device
        {"COM1", "COM1"},                // the console: the engine refuses it and says why
        {"/dev/ttyX\\x1B", "/dev/ttyX\x1b"},  // as the field shows it
    };
    for (const Case& c : cases) EXPECT_EQ(choices.portFor(c.typed), c.port) << c.typed;
}

// Names that read alike once escaped (a byte that is no UTF-8 and the text
// of its escape), or differ in case only: each item reads as its own, each
// label names its own port, and a text that could name several names none
// instead of the first of them.
TEST(PortChoices, NamesThatReadAlikeAreToldApartAndNeverTakenForEachOther) {
    PortChoices choices = Choices();
    const PortInfo rawByte{"/dev/ttyX\xff", "/dev/ttyX\xff", "FT232R USB UART", "", ""};
    const PortInfo escapeText{"/dev/ttyX\\xFF", "/dev/ttyX\\xFF", "FT232R USB UART", "", ""};
    const PortInfo upper{"/dev/ttyA", "/dev/ttyA", "", "", ""};
    const PortInfo lower{"/dev/ttya", "/dev/ttya", "", "", ""};
    choices.update({rawByte, escapeText, upper, lower, kPico});
    std::set<std::string> labels;
    for (const PortChoice& item : choices.items()) {
        EXPECT_TRUE(labels.insert(item.label).second) << "two items read " << item.label;
        EXPECT_EQ(choices.portFor(item.label), item.port.name) << item.label;
    }
    const auto labelOf = [&](const std::string& name) {
        for (const PortChoice& item : choices.items()) {
            if (item.port.name == name) return item.label;
        }
        return std::string("(missing)");
    };
    EXPECT_EQ(labelOf(rawByte.name), "/dev/ttyX\\xFF (bytes 2f6465762f74747958ff) \u2014 FT232R USB UART");
    EXPECT_EQ(labelOf(escapeText.name), "/dev/ttyX\\xFF (bytes 2f6465762f747479585c784646) \u2014 FT232R USB UART");
    EXPECT_EQ(labelOf(upper.name), "/dev/ttyA (bytes 2f6465762f74747941)");
    EXPECT_EQ(labelOf(kPico.name), "/dev/ttyACM0 \u2014 Pico");  // unique: as before

    struct Case {
        std::string typed;
        std::optional<std::string> port;
    };
    const Case cases[] = {
        {"/dev/ttyA", "/dev/ttyA"},  // as it stands first
        {"/dev/ttya", "/dev/ttya"},
        {"/dev/TTYA", std::nullopt},           // either of two: neither
        {"/dev/ttyX\\xFF", "/dev/ttyX\\xFF"},  // the path as it stands
        {"/dev/ttyX\\xff", "/dev/ttyX\\xFF"},  // the other now shows its bytes too
        {"/dev/ttyX\\xFF (bytes 2f6465762f74747958ff)", "/dev/ttyX\xff"},
        {"/dev/ttyacm0", "/dev/ttyACM0"},  // a unique name in any case, as before
    };
    for (const Case& c : cases) EXPECT_EQ(choices.portFor(c.typed), c.port) << c.typed;
}

}  // namespace
}  // namespace tavrin
