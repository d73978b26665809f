// SPDX-License-Identifier: MIT
#pragma once
// The built tavrin-cli running beside the test: started, signalled, waited
// for, its output read back from files (a pipe could block a chatty run).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavrin::testcli {

// Descriptors of the test's own (a pipe, a terminal) to give the run as its
// stdout and stderr; -1 keeps the file that out() and err() read.
struct CliStreams {
    int out = -1;
    int err = -1;
};

class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args, CliStreams streams = {});
    ~CliProcess();  // kills a run that is still going
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number);
    // The exit code, or nullopt when it did not exit normally within `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // The first whole line it printed, once there is one.
    std::optional<std::string> firstLine(std::chrono::milliseconds timeout) const;

    std::string out() const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string outPath_;
    std::string errPath_;
};

// A directory of its own under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);

}  // namespace tavrin::testcli
