// SPDX-License-Identifier: MIT
// Each way a port can be refused on Linux, met for real (missing nodes,
// files, pseudo-terminals held, locked or made the console), and the cause a
// script reads from it beside the system's own code and the words a person
// reads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "protocol/protocol_settings.h"
#include "serial/linux_serial_port.h"
#include "serial/port_cause_posix.h"
#include "serial/tty_modes.h"
#include "serial/uucp_lock.h"
#include "support/file_override_linux.h"
#include "support/line_lock.h"
#include "support/pty_pair.h"
#include "support/temp_folder_posix.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using test::PtyPair;
using test::TempFolder;

int OpenDescriptorCount() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// What a case may set up: a device on a pseudo-terminal, lock files, and a
// sysfs and /dev of its own (to make the device the console).
struct Scene {
    Scene() {
        options.lockDirectory = locks.path();
        options.sysRoot = sys.path();
        options.devRoot = dev.path();
    }
    PtyPair pty;
    TempFolder locks, sys, dev;
    LinuxPortOptions options;
    std::string path;  // the device tried
};

struct CauseCase {
    const char* what;
    // Makes the failure happen and returns it; nullopt when this machine
    // cannot make it (the reason is printed).
    std::function<std::optional<PortResult>(Scene&)> attempt;
    PortCause cause;
    SystemCode systemCode;
    std::string reasonAfterPath;  // the reason starts with the device path, ": " and this
};

PortResult Open(Scene& s, const std::string& path, const LineSetting& setting = S115O) {
    s.path = path;
    return LinuxSerialPort(s.options).open(path, setting);
}
PortResult OpenSlave(Scene& s) { return Open(s, s.pty.slaveName()); }

std::optional<PortResult> Skipped(const char* what, const std::string& why) {
    std::printf("[   INFO   ] not tried here: %s: %s\n", what, why.c_str());
    return std::nullopt;
}

const char* const kPtyMaster =
    "the master side of a pseudo-terminal, not a serial port (each open makes a new terminal with no device behind it)";

TEST(PortCause, EachRealRefusalOnLinuxHasItsCause) {
    const std::string regularFile = ::testing::TempDir() + "tavrin-not-a-port.zpr";
    std::ofstream(regularFile) << "image";
    auto openPath = [](std::string path) {
        return [path](Scene& s) -> std::optional<PortResult> { return Open(s, path); };
    };
    const CauseCase cases[] = {
        {"no such node", openPath("/dev/tavrin-no-such-port"), PortCause::NotFound, SystemCode::fromErrno(ENOENT),
         "no such port"},
        // The kernel's entry for the node's device number says no UART
        // answers there (UART type 0): the node is not opened at all.
        {"a serial port with no UART behind it",
         [](Scene& s) -> std::optional<PortResult> {
             struct stat st {};
             EXPECT_EQ(::stat(s.pty.slaveName().c_str(), &st), 0);
             const fs::path entry =
                 s.sys.path() / "dev/char" / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
             fs::create_directories(entry);
             fs::create_directory_symlink(s.sys.path(), entry / "device");
             std::ofstream(entry / "type") << "0\n";
             return OpenSlave(s);
         },
         PortCause::NotFound, SystemCode::none(), "no such port (no UART behind it)"},
        {"a regular file", openPath(regularFile), PortCause::NotASerialLine, SystemCode::fromErrno(ENOTTY),
         "not a serial port"},
        {"a device that is no tty", openPath("/dev/null"), PortCause::NotASerialLine, SystemCode::fromErrno(ENOTTY),
         "not a serial port"},
        {"the master side of a pseudo-terminal", openPath("/dev/ptmx"), PortCause::NotASerialLine, SystemCode::none(),
         kPtyMaster},
        {"held by another program",
         [](Scene& s) -> std::optional<PortResult> {
             LinuxSerialPort holder(s.options);
             EXPECT_TRUE(holder.claim(s.pty.slaveName()).ok());
             return OpenSlave(s);
         },
         PortCause::Busy, SystemCode::fromErrno(EWOULDBLOCK), "Device or resource busy: in use by process"},
        {"a live process's lock file",
         [](Scene& s) -> std::optional<PortResult> {
             std::ofstream(s.locks.path() / LockFileName(s.pty.slaveName())) << "         1\n";
             return OpenSlave(s);
         },
         PortCause::Busy, SystemCode::none(), "Device or resource busy: in use by process 1"},
        {"a line that keeps its parity",
         [](Scene& s) -> std::optional<PortResult> {
             TtyModes even;
             EXPECT_TRUE(ReadTtyModes(s.pty.master(), even));
             EXPECT_TRUE(WriteTtyModes(s.pty.master(), ModesForLineSetting(even, S100E)));
             if (const std::string why = test::LockLine(s.pty.slaveName(), {0, 0, PARENB | PARODD}); !why.empty()) {
                 return Skipped("a line that keeps its parity", why);
             }
             return OpenSlave(s);
         },
         PortCause::SettingRefused, SystemCode::none(), "the port did not take odd parity"},
        {"the system console",
         [](Scene& s) -> std::optional<PortResult> {
             fs::create_directories(s.sys.path() / "class/tty/console");
             std::ofstream(s.sys.path() / "class/tty/console/active") << "ttyS9\n";
             fs::create_symlink(s.pty.slaveName(), s.dev.path() / "ttyS9");
             return OpenSlave(s);
         },
         PortCause::Console, SystemCode::none(), "this is the system console (ttyS9)"},
        // Root opens any file whatever its mode: the open runs in a thread
        // that has given that power up.
        {"a node this user may not open",
         [](Scene& s) -> std::optional<PortResult> {
             if (::chmod(s.pty.slaveName().c_str(), 0) != 0)
                 return Skipped("a node this user may not open", "chmod failed");
             std::optional<PortResult> result;
             std::thread([&] {
                 const test::WithoutFileOverride asAUser;
                 result = OpenSlave(s);
             }).join();
             return result;
         },
         PortCause::Permission, SystemCode::fromErrno(EACCES), "Permission denied: the port belongs to group "},
    };
    const int descriptorsBefore = OpenDescriptorCount();
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        ASSERT_TRUE(scene.pty.ok());
        const std::optional<PortResult> result = c.attempt(scene);
        if (!result) continue;
        EXPECT_EQ(result->cause, c.cause) << PortCauseName(result->cause) << ": " << result->reason;
        EXPECT_EQ(result->systemCode, c.systemCode) << result->systemCode.value;
        EXPECT_EQ(result->reason.rfind(scene.path + ": " + c.reasonAfterPath, 0), 0u) << result->reason;
        EXPECT_FALSE(result->ok());
        test::UnlockLine(scene.pty.slaveName());
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    std::remove(regularFile.c_str());
}

TEST(PortCause, OfErrno) {
    struct Case {
        int error;
        PortCause cause;
    };
    for (const Case& c :
         {Case{ENOENT, PortCause::NotFound}, Case{ENODEV, PortCause::NotFound}, Case{ENXIO, PortCause::NotFound},
          Case{EBUSY, PortCause::Busy}, Case{EWOULDBLOCK, PortCause::Busy}, Case{EACCES, PortCause::Permission},
          Case{EPERM, PortCause::Permission}, Case{ENOTTY, PortCause::NotASerialLine}, Case{EIO, PortCause::IoError},
          Case{EINVAL, PortCause::Other}, Case{0, PortCause::Other}}) {
        EXPECT_EQ(PortCauseOfErrno(c.error), c.cause) << c.error;
    }
    // A failure always has a cause, even from an errno of 0.
    EXPECT_FALSE(ErrnoFailure(0, "x").ok());
}

}  // namespace
}  // namespace tavrin
