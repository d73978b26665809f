// SPDX-License-Identifier: MIT
// How closely a real download keeps the protocol's timing, what it costs in
// CPU, and whether its memory stays flat as the image grows.
//
// RealTimeDownloadOnPty: a whole download (plain path, a few KiB) by the
// engine in a child process, into the virtual device on a pseudo-terminal in
// this one. Counters: lateness of every gap against the protocol's least gap
// (the previous packet's wire time plus the delay), in ms, median, max and min
// (min < 0 would be early): late_* by the moments the sender's writes began,
// seen_* by the moments the device saw the bytes (these carry the kernel's pty
// delivery jitter as well). Then the span from the first packet to End over
// the protocol's minimum for it, the child's CPU time over its wall time, and
// its peak memory. With the argument 1 the child keeps a record of the
// download as the command line does (begun before the start, ended after, in
// a history file of its own, written by the keeper's thread while the
// download runs): the packet times must not change. With the argument 2 the
// file also holds an outbox of 5000 records not yet forwarded, which the
// keeper sends to the PostgreSQL server named by TAVRIN_BENCH_HISTORY_DB
// (bench/forward_pace.sh gives it a real server behind a slow relay) while
// the download runs: the packet times must not change either; the counter
// `forwarded` says how many went meanwhile.
//
// PeakMemoryVirtualTime/<KiB>: the engine downloads an image of that size in
// virtual time into a port that discards everything, in a child process; the
// counter is the child's peak resident memory. The large case is the largest
// image the block-step limit lets the loader take (49,995 full blocks, about
// 48.8 MiB): a 50 MiB image would be refused as Invalid.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "device/virtual_device.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "history/history_keeper.h"
#include "history/history_store.h"
#include "history/record_identity.h"
#include "protocol/download_states.h"
#include "run/start_record.h"
#include "image/image_writer.h"
#include "serial/system_serial_port.h"

namespace tavrin {
namespace {

class SilentWindow final : public EngineReports {
public:
    void statusText(const std::string&) override {}
    void progress(const ProgressReport&) override {}
    void waiting(const WorkerWait&) override {}
    void ended(const RunEnd&) override {}
};

// A port that takes every byte at once and keeps none.
class DiscardingPort final : public SerialPort {
public:
    // Nobody else can take a port that is not there.
    PortResult claim(const std::string&) override { return PortResult::success(); }
    void release() override {}
    PortResult open(const std::string&, const LineSetting&) override {
        std::lock_guard lock(mutex_);
        open_ = true;
        woken_ = false;
        return PortResult::success();
    }
    std::size_t write(const std::uint8_t*, std::size_t count) override { return count; }
    // A write never waits here, so there is nothing to cut short or fail.
    PortResult writeFailure() const override { return PortResult::success(); }
    void abortWrite() override {}
    bool hungUp() override { return false; }
    void close() override {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    bool isOpen() const override {
        std::lock_guard lock(mutex_);
        return open_;
    }
    std::size_t bytesWaiting() override { return 0; }
    InputWait waitForInput() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return woken_; });
        woken_ = false;
        return InputWait::Woken;
    }
    void wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool woken_ = false;
};

// The system port, with the moment each write began: the engine's own
// pacing, free of the pty's delivery jitter that the device's times carry.
class RecordingPort final : public SerialPort {
public:
    explicit RecordingPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}
    PortResult claim(const std::string& name) override { return inner_->claim(name); }
    void release() override { inner_->release(); }
    PortResult open(const std::string& name, const LineSetting& setting) override { return inner_->open(name, setting); }
    std::size_t write(const std::uint8_t* bytes, std::size_t count) override {
        const auto began = std::chrono::steady_clock::now();
        const std::size_t written = inner_->write(bytes, count);
        std::lock_guard lock(mutex_);
        starts_.push_back(began.time_since_epoch().count());
        return written;
    }
    PortResult writeFailure() const override { return inner_->writeFailure(); }
    void abortWrite() override { inner_->abortWrite(); }
    bool hungUp() override { return inner_->hungUp(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    std::size_t bytesWaiting() override { return inner_->bytesWaiting(); }
    InputWait waitForInput() override { return inner_->waitForInput(); }
    void wake() override { inner_->wake(); }

    std::vector<std::int64_t> starts() {
        std::lock_guard lock(mutex_);
        return starts_;
    }

private:
    std::unique_ptr<SerialPort> inner_;
    std::mutex mutex_;
    std::vector<std::int64_t> starts_;  // steady-clock nanoseconds, the same clock in every process
};

// An image with one section of `length` bytes, written piece by piece so the
// bench itself never holds it.
std::string writeImage(const std::string& path, std::uint32_t length) {
    std::string error;
    std::optional<ImageWriter> image = ImageWriter::Plan("BENCH-1", {{0x08010000, length}}, error, kHeaderSize);
    if (!image) throw std::runtime_error(error);
    std::vector<std::uint8_t> chunk(64 * 1024);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image->head().data()), std::streamsize(image->head().size()));
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(chunk.size()), length - done);
        for (std::uint32_t i = 0; i < n; ++i) chunk[i] = std::uint8_t((done + i) * 31 + 7);
        image->add(chunk.data(), n);
        out.write(reinterpret_cast<const char*>(chunk.data()), n);
        done += n;
    }
    const std::array<std::uint8_t, 8> first = image->seal();
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(first.data()), std::streamsize(first.size()));
    return path;
}

// Loads and downloads `image` through `port` on `clock`; true when complete.
bool downloadWithEngine(const std::string& image, const std::string& portName, SerialPort& port, Clock& clock) {
    SilentWindow window;
    DownloadEngine engine(window, port, clock);
    if (engine.LoadImageFile(image).status != LoadStatus::Loaded) return false;
    if (!engine.StartDownload(portName).started) return false;
    return engine.WaitUntilIdle().outcome == Outcome::Complete;
}

struct ChildRun {
    bool ok = false;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Runs `work` in a forked child (this process is single-threaded here) and
// reads back its exit, CPU time and peak memory.
template <typename Work>
ChildRun inChild(Work work) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return run;
}

constexpr const char* kWriteTimes = "/tmp/tavrin_bench_write_times.bin";

double millis(Clock::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr const char* kHistoryFile = "/tmp/tavrin_bench_history.sqlite";

constexpr int kOutbox = 5000;

// The outbox: ended records the server does not have yet, in one transaction.
bool fillOutbox(std::string& error) {
    std::string warning;
    auto store = history::HistoryStore::Open(kHistoryFile, history::HistoryStore::Mode::Write, error, warning);
    if (!store || !store->Execute("BEGIN", error)) return false;
    for (int i = 0; i < kOutbox; ++i) {
        history::RunRecord r;
        r.id = history::NewRecordId();
        r.kind = "download";
        r.started_at = "2026-12-01T08:00:00.000";
        r.outcome = "complete";
        r.tag = "outbox-" + std::to_string(i);
        if (!store->Insert(r, error)) return false;
    }
    return store->Execute("COMMIT", error);
}

std::size_t unforwarded() {
    std::string error;
    std::string warning;
    auto store = history::HistoryStore::Open(kHistoryFile, history::HistoryStore::Mode::Read, error, warning);
    return store ? store->Unforwarded(kOutbox + 10, error).size() : 0;
}

void RealTimeDownloadOnPty(benchmark::State& state) {
    const bool withRecord = state.range(0) >= 1;
    const char* server = std::getenv("TAVRIN_BENCH_HISTORY_DB");
    const bool withOutbox = state.range(0) == 2;
    if (withOutbox && !server) {
        state.SkipWithError("no server: set TAVRIN_BENCH_HISTORY_DB (bench/forward_pace.sh does)");
        return;
    }
    const std::string image = writeImage("/tmp/tavrin_bench_small.zpr", 6000);
    for (auto _ : state) {
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((std::string(kHistoryFile) + suffix).c_str());
        if (std::string error; withOutbox && !fillOutbox(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The child is forked before the device starts its thread, and learns
        // the port through a pipe.
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(pipeFds[1]);
            char path[256] = {};
            const ssize_t n = ::read(pipeFds[0], path, sizeof path - 1);
            if (n <= 0) _exit(2);
            RecordingPort port(CreateSystemSerialPort());
            SteadyClock clock;
            std::optional<history::HistoryKeeper> keeper;
            std::string recordId;
            if (withRecord) {
                keeper.emplace(history::KeeperSettings{kHistoryFile, withOutbox ? server : "", nullptr});
                history::RunRecord record = StartRecord({.frontEnd = "cli", .station = "bench", .toolVersion = "", .tag = ""}, "download", "pty", path,
                                                            image, nullptr, nullptr);
                recordId = record.id;
                keeper->Begin(std::move(record));
            }
            const bool complete = downloadWithEngine(image, path, port, clock);
            if (keeper) {
                keeper->End(recordId, {complete ? "complete" : "write_failed", "", "", 0, 6000});
                keeper->Close();
            }
            const auto starts = port.starts();
            std::FILE* f = std::fopen(kWriteTimes, "wb");
            if (f) {
                std::fwrite(starts.data(), sizeof starts[0], starts.size(), f);
                std::fclose(f);
            }
            _exit(complete ? 0 : 1);
        }
        ::close(pipeFds[0]);
        std::string error;
        device::VirtualDevice::Options options;
        options.gapTolerance = std::chrono::milliseconds(20);  // judged here by the sender's own times
        auto device = device::VirtualDevice::Open(error, {}, options);
        if (!device) {
            state.SkipWithError(error.c_str());
            return;
        }
        [[maybe_unused]] const ssize_t sent = ::write(pipeFds[1], device->portPath().c_str(), device->portPath().size());
        ::close(pipeFds[1]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        device->stop();

        const auto records = device->records();
        const auto verdict = device->verdict();
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || !verdict.allValid() || !verdict.endReceived) {
            static std::string why;
            why = "the download did not complete cleanly: exit status " + std::to_string(status) + "\n" +
                  device::DescribeVerdict(verdict, nullptr);
            state.SkipWithError(why.c_str());
            return;
        }
        // The sender's write times, one per packet, in the device's order.
        std::vector<std::int64_t> starts;
        if (std::FILE* f = std::fopen(kWriteTimes, "rb")) {
            std::int64_t t = 0;
            while (std::fread(&t, sizeof t, 1, f) == 1) starts.push_back(t);
            std::fclose(f);
        }
        std::remove(kWriteTimes);
        if (starts.size() != records.size()) {
            state.SkipWithError("the sender's writes and the device's packets differ in number");
            return;
        }
        std::vector<double> sender;  // lateness by the sender's clock
        std::vector<double> seen;    // lateness as the device saw it
        Clock::Duration minimum{};
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto& r = records[i];
            if (!r.gap) continue;
            sender.push_back(double(starts[i] - starts[i - 1]) / 1e6 - millis(*r.requiredGap));
            seen.push_back(millis(*r.gap - *r.requiredGap));
            std::fprintf(stderr, "gap before %-22s least %10.3f ms  late %7.3f ms (sender)  %7.3f ms (device)\n",
                         device::packetKindName(r.kind), millis(*r.requiredGap), sender.back(), seen.back());
            minimum += *r.requiredGap;
        }
        std::sort(sender.begin(), sender.end());
        std::sort(seen.begin(), seen.end());
        const double span = double(starts.back() - starts.front()) / 1e6;
        const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.counters["gaps"] = double(sender.size());
        state.counters["late_median_ms"] = sender[sender.size() / 2];
        state.counters["late_max_ms"] = sender.back();
        state.counters["late_min_ms"] = sender.front();
        state.counters["seen_median_ms"] = seen[seen.size() / 2];
        state.counters["seen_max_ms"] = seen.back();
        state.counters["seen_min_ms"] = seen.front();
        state.counters["whole_over_min"] = span / millis(minimum);
        state.counters["cpu_over_wall"] = cpu / wall;
        state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
        if (withOutbox) state.counters["forwarded"] = double(kOutbox + 1 - unforwarded());
        state.SetIterationTime(wall);
    }
    std::remove(image.c_str());
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((std::string(kHistoryFile) + suffix).c_str());
}
BENCHMARK(RealTimeDownloadOnPty)->ArgName("record")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void PeakMemoryVirtualTime(benchmark::State& state) {
    const auto length = std::uint32_t(state.range(0)) * 1024u;
    const std::string image = writeImage("/tmp/tavrin_bench_memory.zpr", length);
    for (auto _ : state) {
        const ChildRun run = inChild([&] {
            DiscardingPort port;
            VirtualClock clock;
            return downloadWithEngine(image, "discard", port, clock);
        });
        if (!run.ok) {
            state.SkipWithError("the download did not complete");
            break;
        }
        state.counters["image_MiB"] = double(length) / (1024.0 * 1024.0);
        state.counters["peak_MiB"] = run.peakMiB;
        state.counters["cpu_s"] = run.cpuSeconds;
    }
    std::remove(image.c_str());
}
// 6 KiB, and 49,995 full blocks: the most the block-step limit allows.
BENCHMARK(PeakMemoryVirtualTime)->Arg(6)->Arg(std::int64_t(state::kMaxBlockSteps) - 1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
