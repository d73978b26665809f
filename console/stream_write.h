// SPDX-License-Identifier: MIT
#pragma once
// One write to the process's stdout or stderr, below the C library's FILE
// buffers (stream_write_*.cpp).

#include <string_view>

#include "console/output_sink.h"

namespace tavrin {

// The bytes of `text` taken (at least one), or 0 or less when the stream failed.
long WriteSomeOf(OutputStream stream, std::string_view text);

}  // namespace tavrin
