// SPDX-License-Identifier: MIT
#include "support/cli_process.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the program at TAVRIN_CLI_PATH as a child process and lets a test signal it, wait for it
// and read its output. The constructor spawns it with its output going to two files under /tmp,
// unless the test gave descriptors instead. Waiting for the exit or a first line is done by
// polling every 10 ms until a deadline. Once the child has been reaped its pid is not used for
// signals, and the destructor kills and reaps a child still outstanding before removing the files.
extern char** environ;

namespace tavrin::testcli {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, CliStreams streams) {
    char pattern[] = "/tmp/tavrin-cli-XXXXXX";
    // Only the name is wanted: the file is closed and removed, and its path becomes the stem of
    // the two output files.
    const int fd = mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    std::remove(pattern);
    outPath_ = std::string(pattern) + ".out";
    errPath_ = std::string(pattern) + ".err";

    std::vector<std::string> argv = {TAVRIN_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers lead into the strings of argv, so argv must stay unchanged until the spawn.
    // The list has to end with a null pointer.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const auto output = [&actions](int target, int given, const std::string& path) {
        if (given >= 0) posix_spawn_file_actions_adddup2(&actions, given, target);
        else posix_spawn_file_actions_addopen(&actions, target, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    };
    output(1, streams.out, outPath_);
    output(2, streams.err, errPath_);
    // The run meets these signals as a user's shell would give them, whatever
    // the test runner ignores or blocks (nohup, a runner without SIGPIPE).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int s : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns an error number, not -1. On failure pid_ stays -1, so started() is false
    // and wait() returns nullopt at once.
    if (posix_spawn(&pid, raw[0], &actions, &attributes, raw.data(), environ) == 0) pid_ = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

CliProcess::~CliProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

void CliProcess::signal(int number) {
    // After reaping, the system may give the pid to another process, which must not get the
    // signal.
    if (pid_ > 0 && !reaped_) ::kill(pid_, number);
}

std::optional<int> CliProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            // A run ended by a signal has no exit code and gives nullopt, just as a timeout does.
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<std::string> CliProcess::firstLine(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string text = out();
        const auto end = text.find('\n');
        // A line still without its newline is not returned, so the test never sees half a line.
        if (end != std::string::npos) return text.substr(0, end);
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string CliProcess::out() const { return readAll(outPath_); }
std::string CliProcess::err() const { return readAll(errPath_); }

TempDir::TempDir() {
    char pattern[] = "/tmp/tavrin-cli-dir-XXXXXX";
    // On failure path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern)) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code keeps remove_all from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tavrin::testcli
