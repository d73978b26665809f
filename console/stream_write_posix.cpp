// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>

#include "console/stream_write.h"

namespace tavrin {

// Makes one write to the chosen descriptor, repeated only when a signal interrupts it; a short
// count is left to the caller.
long WriteSomeOf(OutputStream stream, std::string_view text) {
    const int fd = stream == OutputStream::Out ? STDOUT_FILENO : STDERR_FILENO;
    for (;;) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        return long(n);
    }
}

}  // namespace tavrin
