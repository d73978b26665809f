// SPDX-License-Identifier: MIT
#pragma once
// Where the command line's text goes: standard output and the error stream.
// Only the display's writer thread writes here, so a reader that stalls
// (a full pipe, a terminal held by Ctrl-S) holds nobody but that thread.

#include <memory>
#include <ostream>
#include <string_view>

namespace tavrin {

enum class OutputStream { Out, Err };

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Writes all of `text`, blocking as long as the reader takes; false when
    // the stream failed (a reader that went away).
    virtual bool write(OutputStream stream, std::string_view text) = 0;
};

// The process's own stdout and stderr, written to the descriptors directly:
// a write blocked on a stalled reader holds no lock of the C library that
// the program's exit would wait for.
std::shared_ptr<OutputSink> ProcessOutput();

// Two C++ streams (for tests).
class StreamOutput final : public OutputSink {
public:
    StreamOutput(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}
    bool write(OutputStream stream, std::string_view text) override {
        std::ostream& to = stream == OutputStream::Out ? out_ : errors_;
        to.write(text.data(), std::streamsize(text.size()));
        return bool(to.flush());
    }

private:
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace tavrin
