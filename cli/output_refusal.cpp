// SPDX-License-Identifier: MIT
#include "cli/output_refusal.h"

#include "console/output_file.h"
#include "image/regular_file.h"

namespace tavrin::cli {

// Compares files by device and inode, not by path, so an input reached by another spelling or a
// hard link is still recognised as the output.
std::optional<std::string> OutputRefusal(const std::string& output, const std::vector<std::string>& inputs) {
    if (auto refusal = tavrin::OutputRefusal(output)) return refusal;
    const std::optional<FileIdentity> out = IdentifyFile(output);
    if (!out) return std::nullopt;  // missing: nothing of an input's is lost
    for (const std::string& input : inputs) {
        const std::optional<FileIdentity> in = IdentifyFile(input);
        // An input that cannot be identified is passed over here, not refused.
        if (in && in->device == out->device && in->inode == out->inode)
            return output + " is the input " + input + "; write the image somewhere else";
    }
    return std::nullopt;
}

}  // namespace tavrin::cli
