#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A download's pace while the keeper drains an outbox of 5000 records to a
# real PostgreSQL server behind a slow relay (each chunk 20 ms late):
#   bench/forward_pace.sh BUILD_DIR
# runs download_timing_bench's RealTimeDownloadOnPty with record:0 (no
# record), record:1 (a record, no server) and record:2 (the outbox draining);
# compare late_* and seen_* across the three.
set -euo pipefail
build=$(realpath "$1")
source "$(dirname "$0")/../tests/history/postgres_server.sh"
start_relay slow 600
export TAVRIN_BENCH_HISTORY_DB="postgresql://postgres@127.0.0.1:$relay_port/postgres"
"$build/bin/download_timing_bench" --benchmark_filter='RealTimeDownloadOnPty' 2>/dev/null
echo "rows on the server: $(sql 'select count(*) from tavrin_records')"
