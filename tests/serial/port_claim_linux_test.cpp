// SPDX-License-Identifier: MIT
// A download holds its port from start to end across every reopen: other
// programs are refused in between, a name that comes to lead elsewhere is
// refused, a port that hung up is refused, and the system console is refused
// unless asked for. Real pseudo-terminals play the devices.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "protocol/protocol_settings.h"
#include "serial/open_error_text.h"
#include "serial/port_holder.h"
#include "serial/linux_serial_port.h"
#include "serial/system_console.h"
#include "serial/tty_modes.h"
#include "serial/uucp_lock.h"
#include "support/pty_pair.h"
#include "support/temp_folder_posix.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::PtyPair;
using test::TempFolder;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A process id that no process has now: a child's, once it has been reaped.
pid_t DeadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// "process 1234 (serial_tests)", as a person would write it from ps.
std::string ProcessAsPsShowsIt(pid_t pid) {
    std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return "process " + std::to_string(pid) + " (" + name + ")";
}

class ClaimedPort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    LinuxPortOptions options() const {
        LinuxPortOptions o;
        o.lockDirectory = locks.path();
        return o;
    }
    fs::path lockFile() const { return locks.path() / LockFileName(pty.slaveName()); }

    PtyPair pty;
    TempFolder locks;
};

TEST_F(ClaimedPort, OtherProgramsAreRefusedBetweenSessionsUntilTheRelease) {
    LinuxSerialPort port(options());
    LinuxSerialPort other(options());
    ASSERT_TRUE(port.claim(pty.slaveName()).ok());
    for (const LineSetting& setting : {S100E, S115O, S250N}) {
        ASSERT_TRUE(port.open(pty.slaveName(), setting).ok());
        const std::uint8_t byte = 0x55;
        ASSERT_EQ(port.write(&byte, 1), 1u);
        port.close();
        // The gap between a close and the next reopen.
        const PortResult refused = other.open(pty.slaveName(), S115O);
        EXPECT_EQ(refused.cause, PortCause::Busy) << refused.reason;
        EXPECT_FALSE(other.isOpen());
    }
    EXPECT_EQ(pty.readFromPort(4, std::chrono::milliseconds(200)).size(), 3u);

    port.release();
    EXPECT_TRUE(other.open(pty.slaveName(), S115O).ok());
}

TEST_F(ClaimedPort, LeavesALockFileNamingItsProcessForTheWholeClaim) {
    LinuxSerialPort port(options());
    ASSERT_TRUE(port.claim(pty.slaveName()).ok());
    ASSERT_TRUE(port.open(pty.slaveName(), S115O).ok());
    port.close();
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
    EXPECT_EQ(ReadFile(lockFile()), expected);
    port.release();
    EXPECT_FALSE(fs::exists(lockFile()));

    // A session of its own takes and drops the lock with it.
    ASSERT_TRUE(port.open(pty.slaveName(), S115O).ok());
    EXPECT_TRUE(fs::exists(lockFile()));
    port.close();
    EXPECT_FALSE(fs::exists(lockFile()));
}

TEST_F(ClaimedPort, HonoursTheLockFilesOfOtherProgramsAndTakesOverStaleOnes) {
    struct Case {
        const char* name;
        std::string content;
        bool refused;
    };
    const Case cases[] = {
        {"a live process (init)", "         1\n", true},
        {"a process that has gone", std::to_string(DeadProcessId()) + "\n", false},
        {"no process id at all", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(lockFile()) << c.content;
        LinuxSerialPort port(options());
        const PortResult result = port.claim(pty.slaveName());
        EXPECT_EQ(!result.ok(), c.refused) << result.reason;
        if (c.refused) {
            EXPECT_EQ(result.cause, PortCause::Busy);
            EXPECT_EQ(result.systemCode, SystemCode::none()) << "no system call failed";
            EXPECT_EQ(result.reason, pty.slaveName() + ": Device or resource busy: in use by " + ProcessAsPsShowsIt(1) +
                                         ", named by its lock file " + lockFile().string());
            EXPECT_EQ(ReadFile(lockFile()), c.content) << "another program's lock was touched";
        }
        port.release();
        fs::remove(lockFile());
    }
}

// A second program after a held port is told who holds it: the process the
// lock file names, or without a lock file the one holding the advisory lock.
TEST_F(ClaimedPort, ABusyPortNamesItsHolder) {
    struct Case {
        const char* what;
        fs::path lockDirectory;
        std::string holder;
    };
    const std::string self = ProcessAsPsShowsIt(::getpid());
    const Case cases[] = {
        {"named by the lock file", locks.path(), self + ", named by its lock file " + lockFile().string()},
        {"no lock file: the advisory lock's holder", locks.path() / "no-such-folder", self + ", which holds a lock on it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinuxPortOptions o = options();
        o.lockDirectory = c.lockDirectory;
        LinuxSerialPort holder(o);
        ASSERT_TRUE(holder.claim(pty.slaveName()).ok());
        LinuxSerialPort other(o);
        const PortResult refused = other.open(pty.slaveName(), S115O);
        EXPECT_EQ(refused.cause, PortCause::Busy);
        EXPECT_EQ(refused.reason, pty.slaveName() + ": Device or resource busy: in use by " + c.holder);
    }
}

// A program that only has the port open (no lock of any kind) is found
// through its descriptors.
TEST(ProcessesWithDeviceOpen, FindsEachProcessThatHasThePortOpen) {
    PtyPair pty, another;
    ASSERT_TRUE(pty.ok() && another.ok());
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(pty.slaveName().c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0 && ::dup2(fd, 0) == 0) ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    for (int i = 0; i < 200 && ProcessAsPsShowsIt(child).find("(sleep)") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string self = ProcessAsPsShowsIt(::getpid());
    const std::string sleeper = ProcessAsPsShowsIt(child);
    EXPECT_EQ(sleeper, "process " + std::to_string(child) + " (sleep)");

    // This process holds the slave too (the pair keeps it open).
    EXPECT_EQ(ProcessesWithDeviceOpen(pty.slaveName()), (std::vector<pid_t>{::getpid(), child}));
    EXPECT_EQ(ProcessesWithDeviceOpen(another.slaveName()), std::vector<pid_t>{::getpid()});
    EXPECT_EQ(ProcessText(child), sleeper);
    EXPECT_EQ(BusyHolderText(pty.slaveName(), "/nonexistent"), "in use by " + self + ", " + sleeper + ", which has it open");

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// A /dev/serial/by-id link re-pointed by udev, or another adapter taking the
// freed name: the rest of the download must not go into that device.
TEST_F(ClaimedPort, ANameThatNowLeadsToAnotherDeviceIsRefused) {
    PtyPair another;
    ASSERT_TRUE(another.ok());
    const fs::path link = locks.path() / "by-id-adapter";
    fs::create_symlink(pty.slaveName(), link);

    LinuxSerialPort port(options());
    ASSERT_TRUE(port.claim(link).ok());
    ASSERT_TRUE(port.open(link, S115O).ok());
    port.close();
    fs::remove(link);
    fs::create_symlink(another.slaveName(), link);

    const PortResult refused = port.open(link, S115O);
    EXPECT_EQ(refused.cause, PortCause::Other);
    EXPECT_NE(refused.reason.find("another device"), std::string::npos) << refused.reason;
    EXPECT_FALSE(port.isOpen());
    const std::uint8_t byte = 0x55;
    EXPECT_EQ(port.write(&byte, 1), 0u);
    EXPECT_TRUE(another.drain().empty());
}

TEST_F(ClaimedPort, APortThatHungUpIsNotReopened) {
    LinuxSerialPort port(options());
    ASSERT_TRUE(port.claim(pty.slaveName()).ok());
    ASSERT_TRUE(port.open(pty.slaveName(), S115O).ok());
    port.close();
    pty.closeMaster();  // the adapter is pulled between two sessions
    const PortResult refused = port.open(pty.slaveName(), S115O);
    EXPECT_EQ(refused.cause, PortCause::NotFound) << refused.reason;
    EXPECT_NE(refused.reason.find("hung up"), std::string::npos) << refused.reason;
}

// On many machines COM1 (/dev/ttyS0) is the kernel console. Here a sysfs and
// a /dev of the test's own make a pseudo-terminal the console.
TEST_F(ClaimedPort, TheSystemConsoleIsRefusedUnlessAskedFor) {
    TempFolder sys, dev;
    fs::create_directories(sys.path() / "class/tty/console");
    std::ofstream(sys.path() / "class/tty/console/active") << "tty0 ttyS9\n";
    fs::create_symlink(pty.slaveName(), dev.path() / "ttyS9");
    EXPECT_EQ(ConsoleBehind(pty.slaveName(), sys.path(), dev.path()), "ttyS9");
    PtyPair notTheConsole;
    EXPECT_EQ(ConsoleBehind(notTheConsole.slaveName(), sys.path(), dev.path()), "");

    LinuxPortOptions o = options();
    o.sysRoot = sys.path();
    o.devRoot = dev.path();
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "asked for" : "not asked for");
        o.allowSystemConsole = allowed;
        LinuxSerialPort port(o);
        const PortResult result = port.open(pty.slaveName(), S115O);
        EXPECT_EQ(result.ok(), allowed) << result.reason;
        if (!allowed) {
            EXPECT_EQ(result.cause, PortCause::Console);
            EXPECT_NE(result.reason.find("system console (ttyS9)"), std::string::npos) << result.reason;
            TtyModes untouched;
            ASSERT_TRUE(ReadTtyModes(pty.master(), untouched));
            EXPECT_NE(untouched.outputSpeed, 115200u) << "the console's line setting was changed";
        }
    }
}

TEST(ConsoleTtyNames, ReadsTheKernelsListAndNothingWhenThereIsNone) {
    TempFolder sys;
    EXPECT_TRUE(ConsoleTtyNames(sys.path()).empty());
    fs::create_directories(sys.path() / "class/tty/console");
    std::ofstream(sys.path() / "class/tty/console/active") << "tty0 ttyS0 ttyAMA0\n";
    EXPECT_EQ(ConsoleTtyNames(sys.path()), (std::vector<std::string>{"tty0", "ttyS0", "ttyAMA0"}));
}

TEST(LockFileName, FollowsTheConventionForNestedDevices) {
    EXPECT_EQ(LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(LockFileName("/dev/pts/3"), "LCK..pts_3");
    EXPECT_EQ(LockFileName("/dev/serial/by-id/usb-x"), "LCK..serial_by-id_usb-x");
}

TEST(OpenErrorText, SaysWhichGroupToJoinWhenPermissionIsDenied) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    struct stat st {};
    ASSERT_EQ(::stat(pty.slaveName().c_str(), &st), 0);
    const std::string text = OpenErrorText(pty.slaveName(), EACCES);
    EXPECT_EQ(text.rfind("Permission denied: the port belongs to group ", 0), 0u) << text;
    EXPECT_NE(text.find("usermod -aG"), std::string::npos) << text;
    // Nothing there: the operator hears that there is no such port, not of a file.
    for (const int nothingThere : {ENOENT, ENODEV, ENXIO}) {
        EXPECT_EQ(OpenErrorText("/dev/ttyS1", nothingThere), "no such port") << nothingThere;
    }
}

}  // namespace
}  // namespace tavrin
