// SPDX-License-Identifier: MIT
// Attributes of the device tree read at most a few KiB and never waited on:
// a FIFO, a device or a folder where an attribute should be reads as none.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/sysfs_attribute.h"
#include "support/temp_folder_posix.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(SysfsAttribute, ReadsRegularFilesBoundedAndNothingElse) {
    const test::TempFolder folder;
    const fs::path dir = folder.path();
    std::ofstream(dir / "product") << "FT232R USB UART  \nsecond line\n";
    std::ofstream(dir / "large") << std::string(100000, 'a');
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink("product", dir / "link");
    fs::create_directories(dir / "folder");

    struct Case {
        const char* name;
        std::string line;
        std::size_t size;
    };
    const Case cases[] = {
        {"product", "FT232R USB UART", 30},
        {"link", "FT232R USB UART", 30},  // a link to a regular file is read
        {"large", std::string(kSysfsAttributeMaxBytes, 'a'), kSysfsAttributeMaxBytes},
        {"fifo", "", 0},
        {"zero", "", 0},
        {"folder", "", 0},
        {"missing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadSysfsAttribute(dir / c.name).size(), c.size);
        EXPECT_EQ(SysfsAttributeLine(dir / c.name), c.line);
    }
}

}  // namespace
}  // namespace tavrin
