// SPDX-License-Identifier: MIT
// The Windows port's names, line states and refusals (run under wine).

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "protocol/protocol_settings.h"
#include "serial/comm_state_windows.h"
#include "serial/port_list.h"
#include "serial/windows_serial_port.h"

namespace tavrin {
namespace {

// Checks the Windows port from its name to its refusals, mostly without a real device. Names are
// turned into numbers and device paths, and the port list is compared with what the registry says
// about drivers. Line settings are turned into a DCB with CommStateForLineSetting, and
// CommStateMismatch then compares such a DCB with a changed copy, so those tests open no port.
// Only the last test calls open, with names that must fail. One test writes a value under
// SERIALCOMM and has to delete it again before its last check.
TEST(WindowsPortNames, ComNamesReachTheDeviceNamespace) {
    struct Case {
        const char* name;
        int number;
        std::string path;
    };
    // A number from 1 to 256 without a leading zero makes a COM name, in either case: "com12"
    // gives 12 and a path in capitals. Number 0 means the text is no COM name, and the path is
    // then the text unchanged.
    for (const Case& c : {Case{"COM1", 1, "\\\\.\\COM1"}, Case{"com12", 12, "\\\\.\\COM12"},
                          Case{"COM256", 256, "\\\\.\\COM256"},
                          // Anything else is passed on as it stands, and fails to open or is no port.
                          Case{"COM257", 0, "COM257"}, Case{"COM0", 0, "COM0"}, Case{"COM01", 0, "COM01"},
                          Case{"COM", 0, "COM"}, Case{"COM3x", 0, "COM3x"}, Case{"LPT1", 0, "LPT1"},
                          Case{"\\\\.\\COM7", 0, "\\\\.\\COM7"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComPortNumber(c.name), c.number);
        EXPECT_EQ(DevicePathForPortName(c.name), c.path);
    }
}

// The order is by number, not by text, so COM10 belongs after COM9 and not after COM1.
TEST(WindowsPortNames, TheListStartsWithComOneToEightInOrder) {
    const std::vector<PortInfo> ports = ListPorts();
    ASSERT_GE(ports.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ports[i].name, "COM" + std::to_string(i + 1));
        EXPECT_EQ(ports[i].devicePath, "\\\\.\\COM" + std::to_string(i + 1));
    }
    for (std::size_t i = 1; i < ports.size(); ++i) {
        const int previous = ComPortNumber(ports[i - 1].name), number = ComPortNumber(ports[i].name);
        // A name that is no COM name has number 0 and no place in the order, so pairs with one are
        // passed over. Being strictly less also rules out the same port listed twice in a row.
        if (previous != 0 && number != 0) {
            EXPECT_LT(previous, number);
        }
    }
}

// COM1 ... COM8 are listed whether or not a device is behind them; one that
// no driver registered (drivers list their present ports under SERIALCOMM)
// is marked, until a driver registers it.
TEST(WindowsPortNames, AComNameNoDriverRegisteredHasNoDevice) {
    std::string free;
    // The first port marked as having no device is borrowed for the rest of the test.
    for (const PortInfo& port : ListPorts()) {
        if (port.noDevice) {
            free = port.name;
            break;
        }
    }
    // Without such a name there is nothing to register, so the test is skipped rather than failed.
    if (free.empty()) GTEST_SKIP() << "every COM name listed here has a device";
    // Lists the ports anew at each call, so it sees the registry as it is at that moment. A name
    // that has vanished from the list is a failure of its own, whatever value is returned.
    const auto listedWithoutDevice = [&free] {
        for (const PortInfo& port : ListPorts()) {
            if (port.name == free) return port.noDevice;
        }
        ADD_FAILURE() << free << " is not listed";
        return false;
    };
    EXPECT_TRUE(ComPortWithoutDevice(free));
    EXPECT_TRUE(ComPortWithoutDevice("COM250")) << "a COM name not listed at all";
    EXPECT_FALSE(ComPortWithoutDevice("NUL")) << "no COM name";

    HKEY key = nullptr;
    // Opens the key when it exists and creates it otherwise; a volatile key is not kept over a
    // restart. The access asked for includes writing under HKEY_LOCAL_MACHINE, and without it the
    // test stops here.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value's name is the driver's device and its data is the COM name, so the name being
    // borrowed goes into the data.
    const char* const value = "\\Device\\TavrinPortListTest";
    // The size of a REG_SZ value counts the closing null: "COM3" takes 5 bytes.
    ASSERT_EQ(::RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(free.c_str()),
                               static_cast<DWORD>(free.size() + 1)),
              ERROR_SUCCESS);
    // EXPECT rather than ASSERT, because a failure here must still reach the lines that delete the
    // value and close the key.
    EXPECT_FALSE(listedWithoutDevice()) << free << " registered";
    EXPECT_FALSE(ComPortWithoutDevice(free));
    ::RegDeleteValueA(key, value);
    ::RegCloseKey(key);
    EXPECT_TRUE(listedWithoutDevice()) << free << " no longer registered";
}

// Starts from a state in which the driver has flow control on and some options of its own, and
// checks for each setting that the former is switched off and the latter come through.
TEST(WindowsCommState, EachLineSettingChangesOnlyWhatThePortNeeds) {
    DCB driver{};
    driver.DCBlength = sizeof driver;
    driver.BaudRate = 9600;
    driver.ByteSize = 7;
    // These five fields and ErrorChar are the driver's own and must come out as they went in.
    driver.fDtrControl = DTR_CONTROL_ENABLE;
    driver.fDsrSensitivity = TRUE;
    driver.fTXContinueOnXoff = TRUE;
    driver.fErrorChar = TRUE;
    driver.fAbortOnError = TRUE;
    // From here to the RTS handshake the fields hold what the port cannot use, so each must be
    // changed by the conversion.
    driver.fOutxCtsFlow = TRUE;
    driver.fOutX = TRUE;
    driver.fInX = TRUE;
    driver.fNull = TRUE;
    driver.fRtsControl = RTS_CONTROL_HANDSHAKE;
    driver.ErrorChar = '?';

    struct Case {
        LineSetting setting;
        BYTE parity;
        BYTE stopBits;
    };
    for (const Case& c : {Case{S20O, ODDPARITY, ONESTOPBIT}, Case{S100E, EVENPARITY, ONESTOPBIT},
                          Case{S115O, ODDPARITY, ONESTOPBIT}, Case{S250O, ODDPARITY, ONESTOPBIT},
                          Case{S250N, NOPARITY, TWOSTOPBITS}, Case{{140000, Parity::None}, NOPARITY, ONESTOPBIT}}) {
        SCOPED_TRACE(c.setting.baud);
        const DCB state = CommStateForLineSetting(driver, c.setting);
        EXPECT_EQ(state.BaudRate, c.setting.baud);
        EXPECT_EQ(state.ByteSize, 8);
        EXPECT_EQ(state.Parity, c.parity);
        EXPECT_EQ(state.StopBits, c.stopBits);
        EXPECT_TRUE(state.fBinary);
        // Expected for the settings without parity too; which parity is used is told by the Parity
        // field alone.
        EXPECT_TRUE(state.fParity);
        EXPECT_FALSE(state.fOutxCtsFlow);
        EXPECT_FALSE(state.fOutxDsrFlow);
        EXPECT_FALSE(state.fOutX);
        EXPECT_FALSE(state.fInX);
        // With fNull on, received zero bytes would be thrown away.
        EXPECT_FALSE(state.fNull);
        EXPECT_EQ(state.fRtsControl, DWORD(RTS_CONTROL_DISABLE));
        EXPECT_EQ(state.XonLim, 1);
        EXPECT_EQ(state.XoffLim, 1);
        // The driver's state has zero in both characters. They are set although XON/XOFF is off,
        // because SetCommState refuses a state in which the two are equal.
        EXPECT_EQ(state.XonChar, 0x11);
        EXPECT_EQ(state.XoffChar, 0x13);
        // The driver's own.
        EXPECT_EQ(state.fDtrControl, DWORD(DTR_CONTROL_ENABLE));
        EXPECT_TRUE(state.fDsrSensitivity);
        EXPECT_TRUE(state.fTXContinueOnXoff);
        EXPECT_TRUE(state.fErrorChar);
        EXPECT_TRUE(state.fAbortOnError);
        EXPECT_EQ(state.ErrorChar, '?');
    }
}

// The state read back after SetCommState, with one field differing at a time.
TEST(WindowsCommState, NamesEachPartTheDriverDidNotTake) {
    DCB driver{};
    driver.DCBlength = sizeof driver;
    driver.BaudRate = 9600;
    struct Case {
        const char* what;
        LineSetting setting;
        std::function<void(DCB&)> change;
        std::string mismatch;
    };
    // An empty text means the state is accepted. The baud may be off by about 3 %, as 102900 for
    // 100000. A report of 38400 passes for 250000, which has no CBR_ constant, but not for 115200,
    // which has one.
    const Case cases[] = {
        {"as asked", S115O, [](DCB&) {}, ""},
        {"baud 2.9 % off", S100E, [](DCB& s) { s.BaudRate = 102900; }, ""},
        {"baud 3.1 % off", S100E, [](DCB& s) { s.BaudRate = 103100; },
         "the driver cannot set 100000 baud (it chose 103100)"},
        {"a standard rate reported as 38400", S115O, [](DCB& s) { s.BaudRate = 38400; },
         "the driver cannot set 115200 baud (it chose 38400)"},
        // wine reports every rate without a CBR_ constant as 38400.
        {"a custom rate reported as 38400", S250O, [](DCB& s) { s.BaudRate = 38400; }, ""},
        {"a custom rate reported as another", S250O, [](DCB& s) { s.BaudRate = 9600; },
         "the driver cannot set 250000 baud (it chose 9600)"},
        {"seven data bits", S115O, [](DCB& s) { s.ByteSize = 7; }, "the port did not take 8 data bits"},
        {"parity dropped", S115O, [](DCB& s) { s.Parity = NOPARITY; }, "the port did not take odd parity"},
        {"odd became even", S115O, [](DCB& s) { s.Parity = EVENPARITY; }, "the port did not take odd parity"},
        {"even became mark", S100E, [](DCB& s) { s.Parity = MARKPARITY; }, "the port did not take even parity"},
        {"parity where none was asked", S250N, [](DCB& s) { s.Parity = SPACEPARITY; }, "the port did not take no parity"},
        {"second stop bit dropped", S250N, [](DCB& s) { s.StopBits = ONESTOPBIT; }, "the port did not take 2 stop bits"},
        {"one and a half stop bits", S115O, [](DCB& s) { s.StopBits = ONE5STOPBITS; }, "the port did not take 1 stop bit"},
        {"binary mode off", S115O, [](DCB& s) { s.fBinary = FALSE; }, "the port did not take binary mode"},
        {"CTS flow control kept", S115O, [](DCB& s) { s.fOutxCtsFlow = TRUE; }, "the port kept CTS/DSR flow control"},
        {"DSR flow control kept", S115O, [](DCB& s) { s.fOutxDsrFlow = TRUE; }, "the port kept CTS/DSR flow control"},
        {"XON/XOFF out kept", S115O, [](DCB& s) { s.fOutX = TRUE; }, "the port kept XON/XOFF flow control"},
        {"XON/XOFF in kept", S115O, [](DCB& s) { s.fInX = TRUE; }, "the port kept XON/XOFF flow control"},
        {"RTS handshake kept", S115O, [](DCB& s) { s.fRtsControl = RTS_CONTROL_HANDSHAKE; }, "the port kept RTS flow control"},
        {"RTS toggling kept", S115O, [](DCB& s) { s.fRtsControl = RTS_CONTROL_TOGGLE; }, "the port kept RTS flow control"},
        {"RTS reported on", S115O, [](DCB& s) { s.fRtsControl = RTS_CONTROL_ENABLE; }, ""},
        {"two parts at once", S115O,
         [](DCB& s) {
             // Parity is named before flow control, so the order of the parts is checked along
             // with their texts.
             s.Parity = NOPARITY;
             s.fOutX = TRUE;
         },
         "the port did not take odd parity; the port kept XON/XOFF flow control"},
    };
    for (const Case& c : cases) {
        const DCB wanted = CommStateForLineSetting(driver, c.setting);
        // The copy differs from the wanted state only by the case's change, so nothing else can be
        // the cause of a message.
        DCB applied = wanted;
        c.change(applied);
        EXPECT_EQ(CommStateMismatch(wanted, applied), c.mismatch) << c.what;
    }
}

// One port object serves both cases, so a failed open must also leave it fit for the next attempt.
TEST(WindowsSerialPort, APortThatCannotBeOpenedSaysWhyAndStaysClosed) {
    WindowsSerialPort port;
    struct Case {
        const char* name;
        const char* reason;
        PortCause cause;
    };
    for (const Case& c : {Case{"COM250", "COM250: no such port", PortCause::NotFound},
                          // Opens, but has no line state.
                          Case{"NUL", "NUL: not a serial port", PortCause::NotASerialLine}}) {
        SCOPED_TRACE(c.name);
        const PortResult opened = port.open(c.name, S115O);
        EXPECT_FALSE(opened);
        EXPECT_EQ(opened.reason, c.reason);
        EXPECT_EQ(opened.cause, c.cause) << PortCauseName(opened.cause);
        // Both failures must carry a Windows error code that is not zero, also for NUL, where
        // opening succeeds and it is the line state that cannot be had.
        EXPECT_EQ(opened.systemCode.kind, SystemCode::Kind::WindowsError);
        EXPECT_NE(opened.systemCode.value, 0u);
        EXPECT_FALSE(port.isOpen());
        // On a port that stayed closed a write takes no bytes and waiting for input reports
        // failure, so a caller that missed the failed open still gets an answer.
        EXPECT_EQ(port.write(reinterpret_cast<const std::uint8_t*>("x"), 1), 0u);
        EXPECT_EQ(port.waitForInput(), InputWait::Failed);
    }
}

}  // namespace
}  // namespace tavrin
