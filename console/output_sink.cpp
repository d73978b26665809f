// SPDX-License-Identifier: MIT
#include "console/output_sink.h"

#include "console/stream_write.h"

namespace tavrin {
namespace {

// Hands text to WriteSomeOf until all of it is taken, dropping the accepted prefix after each
// partial write; a result of 0 or less ends it with false.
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

}  // namespace tavrin
