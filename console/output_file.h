// SPDX-License-Identifier: MIT
#pragma once
// Files the program writes: a temporary file beside the output, renamed over
// it only once it is complete and on disk, so the output is never
// half-written; and a file that grows while it is read.

#include <cstdio>
#include <optional>
#include <string>

namespace tavrin {

// Why `output` must not be replaced, or nullopt when it may. The rename would
// put the file in place of whatever `output` is: a device node or FIFO (as
// root, -o /dev/null would replace /dev/null) or a symlink (the file it
// points to being left alone while the link goes). Only a missing output or
// a regular file may be replaced.
std::optional<std::string> OutputRefusal(const std::string& output);

// A file that is read while it grows (a transcript a user follows with
// `tail -f`), so it cannot be renamed into place at the end: it is opened
// under its own name, never through a symlink, and kept only when it is a
// regular file (created when missing, emptied when not). A FIFO or a device
// planted after OutputRefusal looked is not written either. Nothing, and why
// in `error`, otherwise.
std::FILE* OpenGrowingFile(const std::string& path, std::string& error);

class OutputFile {
public:
    // Nothing, and why in `error`, when the temporary file cannot be made.
    static std::optional<OutputFile> Create(const std::string& output, std::string& error);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(OutputFile&& other) noexcept
        : stream_(other.stream_), temp_(std::move(other.temp_)), output_(std::move(other.output_)) {
        other.stream_ = nullptr;
        other.temp_.clear();
    }
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    // Flushes to disk, closes and renames over the output; false and why in `error`.
    bool commit(std::string& error);

private:
    OutputFile(std::FILE* stream, std::string temp, std::string output)
        : stream_(stream), temp_(std::move(temp)), output_(std::move(output)) {}
    std::FILE* stream_;
    std::string temp_;
    std::string output_;
};

}  // namespace tavrin
