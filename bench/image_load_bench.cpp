// SPDX-License-Identifier: MIT
// How long the image check takes on a 50 MiB image, next to zlib's crc32 over
// the same bytes: once from memory (the CRC alone) and once read from the file
// in 1 KiB pieces. The loader's one pass over the payload also takes the
// blocks' fingerprints: BM_PayloadPass runs it from memory with them (1) and
// without (0), so their cost shows apart from the reads. Prints the ratios at
// the end.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "image/crc32.h"
#include "image/image_header.h"
#include "image/image_loader.h"
#include "image/image_writer.h"
#include "image/payload_pass.h"

namespace {

constexpr std::size_t kImageBytes = 50u << 20;

// A valid image of exactly 50 MiB: a 2 MiB boot section and twelve sections
// filling the rest (the main phase can count at most 49,995 blocks, so the
// boot section carries the part beyond 48 MiB).
struct BenchImage {
    std::string path;
    std::vector<std::uint8_t> bytes;

    BenchImage() {
        const std::uint32_t entries = 13;
        const std::uint32_t tableEnd = std::uint32_t(tavrin::kFixedHeaderSize + tavrin::kSectionEntrySize * entries);
        const std::uint32_t boot = 2u << 20;
        const std::uint32_t rest = std::uint32_t(kImageBytes) - tableEnd - boot;
        std::vector<tavrin::SectionBytes> sections;
        std::uint32_t offset = tableEnd;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint32_t length = i == 0 ? boot : i < 12 ? rest / 12 : rest - 11 * (rest / 12);
            tavrin::SectionBytes section{i == 0 ? tavrin::kBootMarker : 0x08000000 + offset, {}};
            section.bytes.resize(length);
            for (std::uint32_t k = 0; k < length; ++k) {
                const std::size_t at = std::size_t(offset) + k;
                section.bytes[k] = std::uint8_t(at * 31 + (at >> 11));
            }
            sections.push_back(std::move(section));
            offset += length;
        }
        std::string error;
        std::optional<std::vector<std::uint8_t>> written = tavrin::WriteImage("BENCH", sections, error);
        if (!written) std::abort();
        bytes = std::move(*written);

        char name[] = "/tmp/tavrin-bench-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        close(fd);
    }
    ~BenchImage() { std::remove(path.c_str()); }
};

BenchImage& image() {
    static BenchImage instance;
    return instance;
}

void BM_LoadImage(benchmark::State& state) {
    const std::string& path = image().path;
    for (auto _ : state) {
        const tavrin::ImageLoad load = tavrin::LoadImage(path);
        if (load.status != tavrin::LoadStatus::Loaded) state.SkipWithError(load.reason.c_str());
        benchmark::DoNotOptimize(load.computedCrc.value_or(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

void BM_PayloadPass(benchmark::State& state) {
    const auto& bytes = image().bytes;
    tavrin::ImageHeader header;
    std::copy_n(bytes.begin(), header.bytes.size(), header.bytes.begin());
    for (auto _ : state) {
        tavrin::PayloadPass pass(header, state.range(0) != 0);
        // In the loader's read size.
        for (std::size_t at = 32; at < bytes.size(); at += 64 * 1024)
            pass.feed(bytes.data() + at, std::min<std::size_t>(64 * 1024, bytes.size() - at));
        if (pass.crc() != tavrin::readLe32(&bytes[4])) state.SkipWithError("wrong CRC");
        benchmark::DoNotOptimize(pass.fingerprints().blockCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

void BM_Crc32InMemory(benchmark::State& state) {
    const auto& bytes = image().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(tavrin::Crc32(0, bytes.data() + 32, bytes.size() - 32));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

void BM_ZlibCrc32InMemory(benchmark::State& state) {
    const auto& bytes = image().bytes;
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, bytes.data() + 32, uInt(bytes.size() - 32)));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

void BM_ZlibCrc32FromFile(benchmark::State& state) {
    const std::string& path = image().path;
    std::array<std::uint8_t, 1024> buffer;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 32, SEEK_SET);
        uLong crc = 0;
        while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f)) crc = crc32(crc, buffer.data(), uInt(got));
        std::fclose(f);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kImageBytes));
}

BENCHMARK(BM_LoadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayloadPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32FromFile)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0) seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    image();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& s = reporter.seconds;
    const auto ratio = [&](const char* a, const char* b) {
        if (s.count(a) && s.count(b) && s.at(b) > 0) std::printf("%-22s / %-22s = %.2f\n", a, b, s.at(a) / s.at(b));
    };
    std::printf("\nratios of time per 50 MiB check:\n");
    ratio("BM_LoadImage", "BM_ZlibCrc32FromFile");
    ratio("BM_LoadImage", "BM_ZlibCrc32InMemory");
    ratio("BM_Crc32InMemory", "BM_ZlibCrc32InMemory");
    ratio("BM_PayloadPass/1", "BM_PayloadPass/0");
    benchmark::Shutdown();
    return 0;
}
