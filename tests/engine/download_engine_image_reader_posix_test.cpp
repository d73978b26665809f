// SPDX-License-Identifier: MIT
// Reading image bytes when the process has no descriptor left.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "engine/download_engine_image_reader.h"
#include "support/test_image.h"

namespace tavrin::testing {
namespace {

// With no descriptor left the image cannot be opened: a step that may be
// retried (and is bounded by the engine), not a change.
TEST(ReadImageBytes, NoDescriptorLeftCanBeRetried) {
    TempImageFile file(Pattern(100));
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> used;
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
    std::uint8_t out[16];
    const ImageRead result = ReadImageBytes(file.path(), CheckedSpan{0, 16, 0}, out);
    for (int fd : used) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(result, ImageRead::CannotOpen);
}

}  // namespace
}  // namespace tavrin::testing
