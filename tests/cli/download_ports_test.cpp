// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testcli::CliProcess;
using testcli::OpenVirtualDevice;
using testcli::PlainImage;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each line is one port's whole line: it starts with exactly one of the
// labels, and a failure message ends it (messages run together, or a
// progress line drawn over one, show as text after it).
void expectEachLineIsOnePorts(const std::vector<std::string>& lines, const std::vector<std::string>& labels) {
    const std::string fail = "CommPort Fail";
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const auto owners = std::count_if(labels.begin(), labels.end(),
                                          [&line](const std::string& label) { return line.rfind(label + ": ", 0) == 0; });
        EXPECT_EQ(owners, 1) << "not one port's line: " << line;
        const std::size_t at = line.find(fail);
        if (at != std::string::npos) {
            EXPECT_EQ(at + fail.size(), line.size()) << "more after the message: " << line;
        }
    }
}

// The same port named twice is two runs: the second finds it busy, and what
// each says must be told apart.
TEST(DownloadSeveralPorts, APortNamedTwiceRunsUnderTwoLabels) {
    const testimage::TempFile image(PlainImage());
    const auto device = OpenVirtualDevice();
    ASSERT_TRUE(device);
    const std::string port = device->portPath();
    CliProcess cli({"download", "--port", port, "--port", port, image.path()});
    ASSERT_TRUE(device->waitForPackets(1, seconds(5))) << cli.err();
    cli.signal(SIGTERM);
    ASSERT_EQ(cli.wait(seconds(5)), kExitCancelled) << cli.err();

    const auto errors = linesOf(cli.err());
    EXPECT_TRUE(has(errors, port + " #2: Open CommPort Fail")) << cli.err();
    EXPECT_TRUE(has(errors, port + ": cancelled")) << cli.err();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&port](const std::string& line) {
        return line.rfind(port + " #2: ", 0) == 0 && line.find("busy") != std::string::npos;
    })) << "the second run says why: " << cli.err();
    expectEachLineIsOnePorts(errors, {port + " #2", port});
    expectEachLineIsOnePorts(linesOf(cli.out()), {port + " #2", port});
}

// The run's terminal: a pseudo-terminal read as the run goes (so it never
// blocks on a full one), and what its screen shows at the end. The screen
// knows what the progress display sends: CR, LF, ESC[nF (up n lines), ESC[J
// (clear below) and ESC[2K (clear the line).
class Terminal {
public:
    Terminal() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) master_ = slave_ = -1;
        if (master_ >= 0) reader_ = std::thread([this] { read(); });
    }
    ~Terminal() {
        done_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    bool ok() const { return master_ >= 0; }
    int fd() const { return slave_; }

    bool waitFor(const std::string& text, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (bytes().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }

    std::vector<std::string> screen() const {
        std::vector<std::string> rows(1);
        std::size_t row = 0, col = 0;
        const std::string text = bytes();
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) ++end;
                if (end == text.size()) break;
                const int n = end > i + 2 ? std::stoi(text.substr(i + 2, end - i - 2)) : 0;
                switch (text[end]) {
                    case 'F': row -= std::min<std::size_t>(row, std::size_t(std::max(n, 1))), col = 0; break;
                    case 'J': rows[row].resize(std::min(col, rows[row].size())), rows.resize(row + 1); break;
                    case 'K': if (n == 2) rows[row].clear(); break;
                    default: ADD_FAILURE() << "unexpected escape sequence " << text.substr(i + 1, end - i);
                }
                i = end;
            } else if (c == '\r') {
                col = 0;
            } else if (c == '\n') {
                if (++row == rows.size()) rows.emplace_back();
            } else {
                std::string& r = rows[row];
                if (r.size() <= col) r.resize(col + 1, ' ');
                r[col++] = c;
            }
        }
        for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
        return rows;
    }
    std::string shown() const {
        std::string text;
        for (const std::string& row : screen()) text += row + "\n";
        return text;
    }

private:
    std::string bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

    void read() {
        while (!done_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            bytes_.append(chunk, std::size_t(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;  // held open so the master keeps what a run wrote before it ended
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    std::string bytes_;
    std::thread reader_;
};

// On a terminal the progress lines are redrawn in place at the bottom. A
// port's failure message printed among them is wiped by the next redraw, and
// two ports failing at once run their messages together; every message must
// stay on the screen as a whole line of its own.
TEST(DownloadSeveralPorts, OnATerminalEveryMessageStaysAWholeLine) {
    const testimage::TempFile image(PlainImage());
    Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    auto running = OpenVirtualDevice(), unplugged = OpenVirtualDevice();
    ASSERT_TRUE(running && unplugged);
    const std::string a = running->portPath(), b = unplugged->portPath(), missing = "/dev/tavrin-no-such-port";

    CliProcess cli({"download", "--port", a, "--port", b, "--port", missing, image.path()}, {terminal.fd(), terminal.fd()});
    ASSERT_TRUE(unplugged->waitForPackets(1, seconds(5)));
    ASSERT_TRUE(terminal.waitFor("elapsed", seconds(5))) << "no progress line drawn";
    unplugged.reset();  // its next packet, a second after the first, fails
    ASSERT_TRUE(terminal.waitFor(b + ": Write CommPort Fail", seconds(5))) << terminal.shown();
    std::this_thread::sleep_for(seconds(1));  // the other port's progress goes on being redrawn
    cli.signal(SIGTERM);
    ASSERT_EQ(cli.wait(seconds(5)), kExitCancelled);
    ASSERT_TRUE(terminal.waitFor(a + ": cancelled", seconds(2)));

    const std::vector<std::string> screen = terminal.screen();
    for (const std::string& line : {b + ": Write CommPort Fail", missing + ": Open CommPort Fail", a + ": cancelled"})
        EXPECT_TRUE(has(screen, line)) << "missing line: " << line << "\nscreen:\n" << terminal.shown();
    expectEachLineIsOnePorts(screen, {a, b, missing});
}

// The image is read once per command, not once per port (nor again at each
// port's start): every port sends against the one check. The ports here
// cannot be opened, so nothing but the check reads the image; the reads of
// the process show in its shell's count once it has been waited for.
TEST(DownloadSeveralPorts, TheImageIsCheckedOncePerCommand) {
    const testcli::TempDir dir;
    const std::string data = dir.file("big.bin");
    constexpr std::size_t kDataBytes = 12u << 20;
    testcli::WriteFile(data, std::vector<std::uint8_t>(kDataBytes, 0x3C));
    const std::string image = dir.file("big.zpr");
    ASSERT_EQ(testcli::RunCli({"pack", "-o", image, "--product", "PLAIN", "--section", "0x08010000:" + data}).exitCode, 0);

    const std::string script = std::string("\"") + testcli::CliPath() + "\" download --port " + dir.file("no-port-a") +
                               " --port " + dir.file("no-port-b") + " --port " + dir.file("no-port-c") + " \"" +
                               image + "\" >/dev/null 2>&1; echo exit $?; grep rchar /proc/$$/io";
    std::FILE* shell = ::popen(("sh -c '" + script + "'").c_str(), "r");
    ASSERT_TRUE(shell);
    std::string out;
    for (char buffer[256]; std::fgets(buffer, sizeof buffer, shell);) out += buffer;
    ::pclose(shell);
    ASSERT_NE(out.find("exit 3"), std::string::npos) << out;  // Open CommPort Fail
    const std::size_t at = out.find("rchar: ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::uint64_t read = std::stoull(out.substr(at + 7));
    EXPECT_GE(read, kDataBytes);
    EXPECT_LT(read, 2 * kDataBytes) << "the image was read more than once";
}

}  // namespace
}  // namespace tavrin
