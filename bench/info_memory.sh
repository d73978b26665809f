#!/usr/bin/env bash
# Peak memory of `tavrin-cli info` on a 1 KiB and a 50 MiB image, measured
# with /usr/bin/time -v. The check reads the file in fixed pieces, so the two
# must lie within 1 MiB of each other; exits 1 when they do not.
# Usage: bench/info_memory.sh [path/to/tavrin-cli]   (default build/bin/tavrin-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/bin/tavrin-cli}
[ -x "$cli" ] || { echo "info_memory: no $cli; build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "info_memory: /usr/bin/time missing (Debian package time; scripts/setup installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1 KiB: header, one entry, 976 bytes of data.
head -c 976 /dev/urandom >"$work/small.bin"
"$cli" pack -o "$work/small.zpr" --product "MEM SMALL" --section 0x08010000:"$work/small.bin" >/dev/null

# 50 MiB: a 2 MiB boot section and twelve sections (a download counts at most
# 49,995 data blocks, so the boot section carries the rest).
head -c $((2 << 20)) /dev/urandom >"$work/boot.bin"
sections=()
for i in $(seq 0 11); do
  head -c $((4 << 20)) /dev/urandom >"$work/part$i.bin"
  sections+=(--section "$((0x08000000 + i * (4 << 20))):$work/part$i.bin")
done
"$cli" pack -o "$work/big.zpr" --product "MEM BIG" --boot "$work/boot.bin" "${sections[@]}" >/dev/null

peak_kib() {
  /usr/bin/time -v "$cli" info "$1" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
small=$(peak_kib "$work/small.zpr")
big=$(peak_kib "$work/big.zpr")
status=$("$cli" info --json "$work/big.zpr" | sed -n 's/.*"status": "\(.*\)".*/\1/p')
printf 'image %10s bytes  peak RSS %6s KiB\n' "$(stat -c %s "$work/small.zpr")" "$small"
printf 'image %10s bytes  peak RSS %6s KiB  (%s)\n' "$(stat -c %s "$work/big.zpr")" "$big" "$status"
diff=$((big > small ? big - small : small - big))
echo "difference: $diff KiB"
[ "$diff" -le 1024 ] || { echo "info_memory: peak memory grows with the image" >&2; exit 1; }
