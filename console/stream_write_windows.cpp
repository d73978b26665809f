// SPDX-License-Identifier: MIT
#include <io.h>

#include <climits>

#include "console/stream_write.h"

namespace tavrin {

// The C runtime's descriptors: in text mode they end lines as a Windows
// program's output does (CR LF in a file or a pipe).
long WriteSomeOf(OutputStream stream, std::string_view text) {
    const unsigned chunk = text.size() > INT_MAX ? unsigned(INT_MAX) : unsigned(text.size());
    return ::_write(stream == OutputStream::Out ? 1 : 2, text.data(), chunk);
}

}  // namespace tavrin
