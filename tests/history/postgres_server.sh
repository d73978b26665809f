# SPDX-License-Identifier: MIT
# Sourced by the PostgreSQL tests: a real server of the test's own (initdb
# and pg_ctl in a temporary folder, as the postgres user when run as root, on
# a free localhost port), stopped at the end, also on failure, with any relay
# the test started. Gives: $work, $port, $pgbin, start_server, stop_server,
# sql [DB] QUERY, fail MESSAGE, start_relay MODE LIFETIME (sets $relay_port).
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
work=$(mktemp -d /tmp/tavrin-postgres.XXXXXX)
chmod 755 "$work"
relay_pids=()
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_server() {
  as_postgres "$pgbin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  for pid in "${relay_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_server EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/socket/server.log" ] && tail -20 "$work/socket/server.log" >&2; exit 1; }

# A port nobody listens on.
for _ in $(seq 50); do
  port=$((20000 + RANDOM % 20000))
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
done
mkdir "$work/data" "$work/socket"
[ "$(id -u)" -eq 0 ] && chown postgres "$work/data" "$work/socket"
as_postgres "$pgbin/initdb" -D "$work/data" -U postgres -A trust >/dev/null
start_server() {
  as_postgres "$pgbin/pg_ctl" -D "$work/data" -l "$work/socket/server.log" -w \
    -o "-p $port -k $work/socket -c listen_addresses=127.0.0.1" start >/dev/null
}
start_server
sql() {
  local db=postgres
  [ $# -gt 1 ] && { db=$1; shift; }
  "$pgbin/psql" -X -q -t -A -v ON_ERROR_STOP=1 -d "postgresql://postgres@127.0.0.1:$port/$db" -c "$1"
}

# A misbehaving server in front of the real one (pg_relay.py), gone by
# itself after LIFETIME seconds.
start_relay() {
  local file="$work/relay-$RANDOM"
  python3 "$(dirname "${BASH_SOURCE[0]}")/pg_relay.py" "$1" "$2" "$port" >"$file" &
  relay_pids+=($!)
  for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.05; done
  relay_port=$(head -1 "$file")
  [ -n "$relay_port" ] || fail "the relay did not start"
}
