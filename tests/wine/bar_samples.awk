# SPDX-License-Identifier: MIT
# Judges a progress bar sampled all along one download, both windows' cases:
# one line per sample, tab-separated: position, low, high, and 1 once the
# status line says "Download Complete!" (else 0). Prints nothing for a bar
# that never went back, stayed below full until the end and was full at it;
# else what was wrong, each kind once with where it was first seen.
function fault(kind, text) { if (!(kind in seen)) { seen[kind] = 1; bad = bad text "; " } }
$3 <= $2 { fault("range", sprintf("sample %d: no range (%s..%s)", NR, $2, $3)); next }
{ p = ($1 - $2) * 100 / ($3 - $2) }
n && p < last { fault("back", sprintf("sample %d: back from %.1f%% to %.1f%%", NR, last, p)) }
!$4 && p >= 100 { fault("early", sprintf("sample %d: 100%% before Download Complete!", NR)) }
$4 { done = 1; if (p < 100) fault("short", sprintf("at Download Complete! only %.1f%%", p)) }
{ last = p; n++ }
END {
    if (!done) fault("end", "never Download Complete!")
    if (n < 10) fault("few", "only " n " samples, too few to see the bar move")
    if (bad != "") printf "%s(%d samples) ", bad, NR
}
