#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# completion_test.sh TAVRIN_CLI COMPLETION: the bash completion COMPLETION,
# loaded into bash with bash-completion as an interactive shell has it,
# completes tavrin-cli's command lines as the table below says. The command
# lines name TAVRIN_CLI itself, as a user would type the program's path; the
# completion runs it for its subcommands, options and ports. The words are
# split as bash splits them (a colon is a word of its own).
set -euo pipefail
cli=$(realpath "$1")
completion=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files"
mkdir firmware "old images"
touch app.zpr boot.bin notes.txt firmware/b.zpr "old images/c.zpr"

# What the shell offers for the line typed so far (the cursor at its end),
# sorted, joined by ";". A folder is offered by its name (the shell adds the
# "/"); after ADDRESS: only what follows the colon, which the shell took as
# a word of its own.
cat >"$work/complete.sh" <<'SCRIPT'
source /usr/share/bash-completion/bash_completion
source "$COMPLETION"
complete_line() {
  local line=$1 word="" i char
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    char=${line:i:1}
    case $char in
      " ") [ -z "$word" ] || COMP_WORDS+=("$word"); word="" ;;
      ":") [ -z "$word" ] || COMP_WORDS+=("$word"); COMP_WORDS+=(":"); word="" ;;
      *) word+=$char ;;
    esac
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  local function
  function=$(complete -p tavrin-cli | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function" tavrin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd';'
}
SCRIPT

fail=0
# typed | offered (exactly; ";..." at the end: these first, then more)
while IFS='|' read -r typed expected; do
  typed=${typed%% }
  expected=${expected# }
  got=$(COMPLETION="$completion" CLI="$cli" bash -c 'source "$0"; complete_line "$1"' \
    "$work/complete.sh" "$cli $typed")
  case $expected in
    *";...") ok=$([[ "$got;" == "${expected%...}"* ]] && echo yes || echo no) ;;
    *) ok=$([[ "$got" == "$expected" ]] && echo yes || echo no) ;;
  esac
  if [ "$ok" != yes ]; then
    echo "completion of '$typed': offered '$got', expected '$expected'" >&2
    fail=1
  fi
done <<'CASES'
 | download;history;info;pack;ports;simulate;test
do | download
--v | --version
download -- | --allow-console;--help;--history;--history-db;--json;--no-history;--port;--station;--tag
download --port  | /dev/ttyS0;/dev/ttyS1;...
download --port CO | COM1;COM2;COM3;COM4;COM5;COM6;COM7;COM8
download --port vir | virtual
download --port COM5 app.zpr --j | --json
info  | app.zpr;firmware;old images
info fi | firmware
info old | old images
download --port COM5  | app.zpr;firmware;old images
simulate --expect  | app.zpr;firmware;old images
simulate --out  | firmware;old images
pack --product  | 
pack -o app.zpr --section 0x08010000:bo | boot.bin
pack --section 0x08010000: | app.zpr;boot.bin;firmware;notes.txt;old images
pack --boot no | notes.txt
test -- | --allow-console;--help;--history;--history-db;--no-history;--port;--station;--tag
history --outcome c | cancelled;complete
history --tag  | 
history --f | --forward
ports --j | --json
CASES
exit $fail
