// SPDX-License-Identifier: MIT
#pragma once
// A temporary folder of a test's own, removed with everything in it.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tavrin::history::testing {

// Creates a randomly numbered folder under the system's temporary directory for as long as the
// object lives; copying is barred because two owners would remove the same folder.
class HistoryFolder {
public:
    HistoryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("tavrin-history-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~HistoryFolder() {
        // With an error code remove_all reports failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    HistoryFolder(const HistoryFolder&) = delete;
    HistoryFolder& operator=(const HistoryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file() const { return path_ / "history.sqlite"; }

private:
    std::filesystem::path path_;
};

}  // namespace tavrin::history::testing
