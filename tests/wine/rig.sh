# The rig that puts the Windows programs, under wine, in front of the Linux
# virtual device, as a user meets them; sourced by the scripts beside it.
#
# COM ports of the wine prefix are mapped (HKLM\Software\Wine\Ports) to links
# in the rig's work folder; each link is pointed at the pseudo-terminal of a
# virtual device (tavrin-cli simulate) when one is started, so a port can
# be handed from one device to the next while wine runs: the link is
# followed each time the port is opened.
#
# wine cannot set 20000, 100000 or 250000 baud on a pseudo-terminal (it tries
# the old custom-divisor way, which a pty refuses, and stays at 38400). The
# shim (pty_baud_shim.c, preloaded into wine as $rig_shim) sets them.
#
#   rig_start BUILD_WINDOWS_DIR LINUX_TAVRIN_CLI PORT_NUMBER...
# sets rig_prefix, rig_work, rig_run (cmake/wine-run), rig_cli, rig_shim,
# exports WINEPREFIX and WINEDEBUG; rig_stop ends the devices and wine's
# server and removes the work folder (unless rig_keep_work is set).

rig_here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
declare -A rig_device_pid=()
rig_passed=0
rig_failed=0

rig_start() {
    local build=$1 n
    rig_cli=$(realpath "$2")
    shift 2
    rig_build=$(realpath "$build")
    rig_prefix="$rig_build/wine-prefix"
    rig_run="$rig_here/../../cmake/wine-run"
    rig_work=$(mktemp -d)
    export WINEPREFIX="$rig_prefix" WINEDEBUG=-all
    for n in "$@"; do
        "$rig_run" "$rig_prefix" reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$rig_work/com$n" /f >/dev/null 2>&1
    done
    wineserver -k 2>/dev/null  # the port map is read when wine starts
    rig_shim="$rig_work/shim.so"
    cc -shared -fPIC -O2 -o "$rig_shim" "$rig_here/pty_baud_shim.c" -ldl
}

rig_stop() {
    local pid
    for pid in "${rig_device_pid[@]}"; do kill "$pid" 2>/dev/null; done
    wineserver -k 2>/dev/null
    [ -n "${rig_keep_work:-}" ] || rm -rf "$rig_work"
}

# rig_device PORT SECONDS [SIMULATE-OPTIONS...]: a virtual device behind
# COM$PORT until End, Ctrl-C (rig_device_end) or SECONDS; its output, pty
# first and verdict last, lands in $rig_work/device$PORT.out.
rig_device() {
    local n=$1 seconds=$2
    shift 2
    : >"$rig_work/device$n.out"
    timeout "$seconds" "$rig_cli" simulate "$@" >"$rig_work/device$n.out" 2>&1 &
    rig_device_pid[$n]=$!
    for _ in $(seq 50); do [ -s "$rig_work/device$n.out" ] && break; sleep 0.1; done
    ln -sfn "$(head -1 "$rig_work/device$n.out")" "$rig_work/com$n"
}

# rig_device_end PORT: the device behind COM$PORT ends now (as on Ctrl-C)
# and says its verdict.
rig_device_end() {
    kill -INT "${rig_device_pid[$1]}" 2>/dev/null
    rig_device_wait "$1"
}

# rig_device_wait PORT: until the device behind COM$PORT has ended (its
# timeout bounds this) and said its verdict.
rig_device_wait() {
    wait "${rig_device_pid[$1]}" 2>/dev/null
    unset 'rig_device_pid[$1]'
}

# rig_match PORT: the device judged every packet valid and got exactly the image it expected.
rig_match() {
    grep -q '^verdict: match' "$rig_work/device$1.out"
}

# rig_check NAME CONDITION-TEXT RESULT: one line per case; RESULT 0 passes.
rig_check() {
    if [ "$3" = 0 ]; then
        rig_passed=$((rig_passed + 1))
        echo "ok    $1"
    else
        rig_failed=$((rig_failed + 1))
        echo "FAIL  $1: $2"
    fi
}
