// SPDX-License-Identifier: MIT
// `tavrin-cli history --limit 100` on a station's file of a million records:
// the newest 100 come from the index on started_at, whatever the file's size.
// The goal is under 100 ms. The file is built once, in the setup, in one
// transaction (about half a minute), then read as the command reads it.
//
// HistoryNewest100: HistoryStore::Open (read) and Find with a limit of 100,
// as the command does, each iteration.
// HistoryNewest100ByPort: the same for one port's records (the filter
// walks the index until it has 100).
// HistoryCommandNewest100: the built tavrin-cli itself, `history --limit 100
// --json`, process start and output included.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_store.h"

namespace tavrin {
namespace {

constexpr const char* kFile = "/tmp/tavrin_bench_history_1m.sqlite";
constexpr int kRows = 1000000;

// A million rows over a year, ten ports, the outcomes a line sees.
bool buildFile() {
    static bool built = false;
    if (built) return true;
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((std::string(kFile) + suffix).c_str());
    std::string error;
    std::string warning;
    auto store = history::HistoryStore::Open(kFile, history::HistoryStore::Mode::Write, error, warning);
    if (!store) return false;
    const std::string fill =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows - 1) + ")"
        " INSERT INTO records (id, kind, started_at, ended_at, host, user, station, front_end, tool_version, port,"
        " device_path, image_path, image_size, image_crc32, product, product_hex, sequence, bytes_sent, bytes_total,"
        " outcome, message, exit_code, tag, pid)"
        " SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'download',"
        " strftime('%Y-%m-%dT%H:%M:%f', '2025-12-16', '+' || (i * 31) || ' seconds') || 'Z',"
        " strftime('%Y-%m-%dT%H:%M:%f', '2025-12-16', '+' || (i * 31 + 42) || ' seconds') || 'Z',"
        " 'station-host', 'line', 'line-1', 'cli', '1.2.0', 'COM' || (i % 10 + 1), '/dev/ttyUSB' || (i % 10),"
        " '/srv/images/app.zpr', 30016, '0badf00d', 'VORTA M2', '564f525441204d32', 'entry', 30000, 30000,"
        " CASE WHEN i % 50 = 0 THEN 'cancelled' ELSE 'complete' END, 'Download Complete!', 0, 'SN-' || i, 1"
        " FROM n;"
        "COMMIT;";
    built = store->Execute(fill, error);
    return built;
}

void query(benchmark::State& state, const history::RecordFilter& filter) {
    if (!buildFile()) {
        state.SkipWithError("could not build the file");
        return;
    }
    for (auto _ : state) {
        std::string error;
        std::string warning;
        auto store = history::HistoryStore::Open(kFile, history::HistoryStore::Mode::Read, error, warning);
        const auto rows = store ? store->Find(filter, error) : std::vector<history::RunRecord>{};
        if (rows.size() != 100) {
            state.SkipWithError(("not 100 rows: " + error).c_str());
            return;
        }
        benchmark::DoNotOptimize(rows.data());
    }
}

void HistoryNewest100(benchmark::State& state) {
    history::RecordFilter filter;
    filter.limit = 100;
    query(state, filter);
}
BENCHMARK(HistoryNewest100)->Unit(benchmark::kMillisecond);

void HistoryNewest100ByPort(benchmark::State& state) {
    history::RecordFilter filter;
    filter.limit = 100;
    filter.port = "COM3";
    query(state, filter);
}
BENCHMARK(HistoryNewest100ByPort)->Unit(benchmark::kMillisecond);

void HistoryCommandNewest100(benchmark::State& state) {
    if (!buildFile()) {
        state.SkipWithError("could not build the file");
        return;
    }
    const std::string command = std::string(TAVRIN_CLI) + " history --history " + kFile + " --limit 100 --json >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tavrin-cli history failed");
            return;
        }
    }
}
BENCHMARK(HistoryCommandNewest100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
