#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# man_page_test.sh TAVRIN_CLI PAGE: the manual page PAGE (roff, may be
# gzipped) renders without warnings and names everything `TAVRIN_CLI --help`
# lists: each subcommand has its own subsection, and in it an entry (a term
# with its description, not only a mention in a synopsis) for every option
# and positional that `TAVRIN_CLI SUBCOMMAND --help` lists; the program's own
# options (--help, which every subcommand takes too) have theirs. A new option that the page lacks fails here.
set -euo pipefail
cli=$1
page=$2
fail=0
missing() { echo "man page: $*" >&2; fail=1; }

warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || true
[ -z "$warnings" ] || missing "renders with warnings: $warnings"

# Rendered wide, so that no word is broken over two lines.
text=$(MANWIDTH=1000 man -E UTF-8 -l "$page" 2>/dev/null | sed 's/.\x08//g')
[ -n "$text" ] || { echo "man page: $page renders to nothing" >&2; exit 1; }

# The entries of a --help section ("Options", "Subcommands", "Positionals"):
# the first column of its lines, option names split at their commas.
help_entries() {
  local heading=$1
  shift
  "$@" --help | awk -v heading="$heading:" '
    /^[^ ]/ { inside = ($0 == heading); next }
    inside && /^  [^ ]/ {
      sub(/^ +/, ""); split($0, words, " "); n = split(words[1], names, ",")
      for (i = 1; i <= n; i++) print names[i]
    }'
}

# Whether TEXT names WORD on its own (not as part of a longer option or word).
names_word() {
  local text=$1 word=$2
  grep -qE -- "(^|[^-[:alnum:]_])${word}($|[^-[:alnum:]_])" <<<"$text"
}

# The terms of the definitions in TEXT: rendered at seven spaces, with their
# description below them at eleven. Only option and positional terms: the
# lines of running text at seven spaces start otherwise.
terms() {
  grep -E '^       (-|[[:upper:]_]+$)' <<<"$1" || true
}

# A subsection of the rendered page: its heading is the name alone, indented
# three spaces; it ends at the next heading.
subsection() {
  awk -v name="   $1" '
    $0 == name { inside = 1; next }
    inside && (/^[^ ]/ || /^   [^ ]/) { exit }
    inside { print }' <<<"$text"
}

subcommands=$(help_entries Subcommands "$cli")
[ -n "$subcommands" ] || { echo "man page: $cli --help lists no subcommand" >&2; exit 1; }
program_options=$(help_entries Options "$cli")
for option in $program_options; do
  names_word "$(terms "$text")" "$option" || missing "no entry for $option"
done
for subcommand in $subcommands; do
  section=$(subsection "$subcommand")
  if [ -z "$section" ]; then
    missing "no subsection for the subcommand $subcommand"
    continue
  fi
  section_terms=$(terms "$section")
  for option in $(help_entries Options "$cli" "$subcommand"); do
    # --help is every subcommand's, and the page says so once.
    grep -qxF -- "$option" <<<"$program_options" && continue
    names_word "$section_terms" "$option" || missing "$subcommand: no entry for $option"
  done
  for positional in $(help_entries Positionals "$cli" "$subcommand"); do
    grep -qixF -- "       $positional" <<<"$section_terms" || missing "$subcommand: no entry for $positional"
  done
done
exit $fail
