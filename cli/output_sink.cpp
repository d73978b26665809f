// SPDX-License-Identifier: MIT
#include "cli/output_sink.h"

#include "cli/stream_write.h"

namespace tavrin::cli {
namespace {

// Writes a text in as many partial writes as it takes, cutting what went out from its front; on
// false, part of it may already be written.
class DescriptorOutput final : public OutputSink {
public:
    bool write(OutputStream stream, std::string_view text) override {
        while (!text.empty()) {
            const long n = WriteSomeOf(stream, text);
            if (n <= 0) return false;
            text.remove_prefix(std::size_t(n));
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<OutputSink> ProcessOutput() { return std::make_shared<DescriptorOutput>(); }

}  // namespace tavrin::cli
