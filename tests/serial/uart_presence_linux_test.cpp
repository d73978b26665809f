// SPDX-License-Identifier: MIT
// Whether a UART answers behind a node, told by the kernel's entry for the
// node's device number (<sys>/dev/char/MAJOR:MINOR), built here beside a
// pseudo-terminal that stands for the node.

#include "serial/uart_presence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/pty_pair.h"
#include "support/temp_folder_posix.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(NoUartBehind, TheKernelsEntryForTheNodeDecides) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    struct stat st {};
    ASSERT_EQ(::stat(pty.slaveName().c_str(), &st), 0);
    const std::string number = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    // entry(TYPE) makes the entry for the pty's number, with a UART type unless TYPE is empty.
    struct Case {
        const char* what;
        std::function<void(const fs::path& sys)> make;
        std::string path;  // the node asked about; the pty's when empty
        bool noUart;
    };
    const auto entry = [&number](const std::string& type) {
        return [&number, type](const fs::path& sys) {
            const fs::path dir = sys / "dev/char" / number;
            fs::create_directories(dir);
            fs::create_directory_symlink(sys, dir / "device");
            if (!type.empty()) std::ofstream(dir / "type") << type << "\n";
        };
    };
    const Case cases[] = {
        {"UART type 0, unknown", entry("0"), "", true},
        {"a 16550A (type 4)", entry("4"), "", false},
        {"a tty without a UART type (a USB adapter)", entry(""), "", false},
        {"no entry for the number", [](const fs::path&) {}, "", false},
        {"a node that does not exist", entry("0"), "/dev/tavrin-no-such-port", false},
        {"no device node (a regular file)", entry("0"), "/proc/self/status", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder sys;
        c.make(sys.path());
        EXPECT_EQ(NoUartBehind(c.path.empty() ? pty.slaveName() : c.path, sys.path()), c.noUart);
    }
}

}  // namespace
}  // namespace tavrin
