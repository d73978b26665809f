#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Records forwarded to a real PostgreSQL server, one started here
# (postgres_server.sh) and stopped at the end, also on failure.
#   postgres_test.sh TAVRIN_CLI
# Rows go to the server; with the server stopped a download takes no longer
# and exits 0, keeping its record; once it is back, `history --forward`
# sends what is missing, and again sends nothing: no duplicates.
set -euo pipefail
cli=$(realpath "$1")
source "$(dirname "$0")/postgres_server.sh"

# The password is one the server does not need (trust): it must show nowhere.
url="postgresql://postgres:sekret-pw@127.0.0.1:$port/postgres"
file="$work/history.sqlite"
export XDG_CONFIG_HOME="$work/config"   # no settings of the user's
unset TAVRIN_HISTORY_DB

head -c 2048 /dev/urandom >"$work/app.bin"
"$cli" pack -o "$work/app.zpr" --product "VORTA M2" --section "0x08010000:$work/app.bin" >/dev/null

echo "== rows forwarded"
"$cli" test --port virtual --history "$file" --history-db "$url" --tag first >"$work/out" 2>"$work/err" || fail "test run: $(cat "$work/err")"
TAVRIN_HISTORY_DB="$url" "$cli" download --port /dev/tavrin-no-such-port --history "$file" "$work/app.zpr" >/dev/null 2>"$work/err" && fail "missing port exited 0"
[ "$(sql 'select count(*) from tavrin_records')" = 2 ] || fail "the server has $(sql 'select count(*) from tavrin_records') rows, not 2"
[ "$(sql "select outcome from tavrin_records where tag = 'first'")" = complete ] || fail "the test's row is not complete on the server"
[ "$(sql "select message from tavrin_records where outcome = 'open_failed'")" = "Open CommPort Fail" ] || fail "open_failed row"
grep -q history "$work/err" && fail "a warning with the server up: $(cat "$work/err")"
grep -Eq "NOTICE|already exists" "$work/err" && fail "the server's notices reached the terminal: $(cat "$work/err")"

echo "== server stopped: the runs are not delayed, exit 0, and keep their records"
as_postgres "$pgbin/pg_ctl" -D "$work/data" -m fast stop >/dev/null
start=$(date +%s%N)
"$cli" test --port virtual --history "$file" --history-db "$url" --tag down >/dev/null 2>"$work/err" || fail "test run with the server down"
took=$((($(date +%s%N) - start) / 1000000))
echo "test run with the server down: $took ms"
[ "$took" -lt 1500 ] || fail "the test run took $took ms with the server down"
grep -q "records not sent" "$work/err" || fail "no warning: $(cat "$work/err")"
grep -q sekret "$work/err" && fail "the password was shown: $(cat "$work/err")"
[ "$(grep -c . "$work/err")" -le 3 ] || fail "more than one warning: $(cat "$work/err")"
estimate=$("$cli" info --json "$work/app.zpr" | sed -n 's/.*"estimated_seconds": *\([0-9.]*\).*/\1/p')
start=$(date +%s%N)
"$cli" download --port virtual --history "$file" --history-db "$url" --tag down "$work/app.zpr" >/dev/null 2>"$work/err" || fail "download with the server down: $(cat "$work/err")"
took=$((($(date +%s%N) - start) / 1000000))
echo "download with the server down: $took ms (estimate ${estimate} s)"
awk -v t="$took" -v e="$estimate" 'BEGIN { exit !(t / 1000 < e + 3) }' || fail "the download took $took ms against $estimate s"
grep -q sekret "$work/err" && fail "the password was shown"
[ "$("$cli" history --history "$file" --tag down --outcome complete --json | grep -c .)" = 2 ] || fail "local rows missing"

echo "== server back: history --forward sends the missing rows once"
start_server
[ "$(sql 'select count(*) from tavrin_records')" = 2 ] || fail "rows reached a stopped server?"
"$cli" history --history "$file" --history-db "$url" --forward >"$work/out" 2>"$work/err" || fail "forward: $(cat "$work/err")"
grep -q "^2 records sent" "$work/out" || fail "forward said: $(cat "$work/out")"
grep -q sekret "$work/out" "$work/err" && fail "the password was shown by --forward"
"$cli" history --history "$file" --history-db "$url" --forward >"$work/out" 2>"$work/err" || fail "second forward"
grep -q "^0 records sent" "$work/out" || fail "second forward said: $(cat "$work/out")"
[ "$(sql 'select count(*) from tavrin_records')" = 4 ] || fail "server has $(sql 'select count(*) from tavrin_records') rows, not 4"
[ "$(sql 'select count(distinct id) from tavrin_records')" = 4 ] || fail "duplicates on the server"
# A run with the server up also sends what an earlier run left behind.
local_rows=$("$cli" history --history "$file" --json | grep -c .)
[ "$local_rows" = 4 ] || fail "$local_rows local rows"
echo "PASS"
