#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/check_layers on small trees, each a copy of the real table
# (cmake/layers.txt) and one file that keeps or breaks a rule: what it
# refuses and what it lets by, a room added by one line of the table, and a
# table that is not one.
#   tests/scripts/check_layers_test.sh
# Prints one line per case and "N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
source_tree=$(realpath "$(dirname "$0")/../..")
check=$source_tree/scripts/check_layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# case NAME EXIT EXPECTED-OUTPUT(grep -E, or "" for none) FILE CONTENT [FILE CONTENT...]
# A file named cmake/layers.txt.append adds its content to the table.
case_() {
  local name=$1 want_exit=$2 want_out=$3
  shift 3
  local tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/cmake"
  cp "$source_tree/cmake/layers.txt" "$tree/cmake/"
  while (($#)); do
    if [ "$1" = cmake/layers.txt.append ]; then
      printf '%s\n' "$2" >>"$tree/cmake/layers.txt"
    else
      mkdir -p "$(dirname "$tree/$1")"
      printf '%s\n' "$2" >"$tree/$1"
    fi
    shift 2
  done
  local out code
  out=$("$check" "$tree" 2>&1)
  code=$?
  if [ "$code" = "$want_exit" ] && { [ -z "$want_out" ] && [ -z "$out" ] || [ -n "$want_out" ] && grep -qE "$want_out" <<<"$out"; }; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: exit $code (want $want_exit), output: ${out:-nothing} (want ${want_out:-nothing})"
    failed=$((failed + 1))
  fi
}

# The console: on text/ only, below cli/.
case_ "console/ may include text/" 0 "" \
  console/a.h '#include "text/shown_text.h"'
case_ "console/ may not include engine/" 1 'console/a\.cpp:1:#include "engine/clock\.h": console/ may not include engine/' \
  console/a.cpp '#include "engine/clock.h"'
case_ "console/ may not include protocol/" 1 'console/ may not include protocol/' \
  console/a.cpp '#include "protocol/packets.h"'
case_ "console/ may not include cli/" 1 'console/ may not include cli/' \
  console/a.h '#include "cli/commands.h"'
case_ "cli/ may include console/" 0 "" \
  cli/a.cpp '#include "console/console_display.h"'
case_ "text/ may not include console/" 1 'text/ may not include console/' \
  text/a.h '#include "console/terminal.h"'
case_ "window/ may not include console/" 1 'window/ may not include console/' \
  window/a.cpp '#include "console/terminal.h"'

# The rules that were there before the table.
case_ "a room reaches what its rooms reach: app/ includes protocol/" 0 "" \
  app/a.cpp '#include "protocol/packets.h"'
case_ "device/ may not include engine/ (beside it)" 1 'device/ may not include engine/' \
  device/a.cpp '#include "engine/clock.h"'
case_ "history/ may not include window/ (above it)" 1 'history/ may not include window/' \
  history/a.cpp '#include "window/window_controller.h"'
case_ "window/ may not include cli/" 1 'window/ may not include cli/' \
  window/a.cpp '#include "cli/commands.h"'
case_ "Qt in app/" 0 "" \
  app/a.cpp '#include <QWidget>'
case_ "Qt outside app/" 1 'window/: Qt belongs to app/ only' \
  window/a.cpp '#include <QString>'
case_ "an engine report that returns a value" 1 'engine/engine_reports\.h: a report may not return anything' \
  engine/engine_reports.h $'class W {\npublic:\n    virtual ~W() = default;\n    virtual bool progress(int) = 0;\n};'
case_ "a run's report that returns a value" 1 'run/run_observer\.h: a report may not return anything' \
  run/run_observer.h $'class O {\npublic:\n    virtual ~O() = default;\n    virtual void started() = 0;\n    virtual int ended() = 0;\n};'
case_ "a report sent to another thread's window" 1 'post it instead' \
  winapp/a.cpp 'SendMessageW(window, kRunEnded, 0, 0);'

# CMake links the rooms from the same table: none linked by hand.
case_ "a room's CMakeLists links a room by hand" 1 'console/CMakeLists\.txt: links tavrin_engine by hand' \
  console/CMakeLists.txt $'add_library(tavrin_console STATIC a.cpp)\ntarget_link_libraries(tavrin_console PUBLIC Threads::Threads\n  tavrin_engine)'
case_ "a room's CMakeLists links what is not a room" 0 "" \
  cli/CMakeLists.txt $'target_link_libraries(tavrin_cli PUBLIC tavrin_version CLI11::CLI11)\ntarget_link_libraries(tavrin-cli PRIVATE tavrin_cli)'

# A new room is one line of the table.
case_ "a room added by a line may include what it names" 0 "" \
  cmake/layers.txt.append 'station: run' station/a.cpp '#include "history/run_record.h"'
case_ "a room added by a line may not include above it" 1 'station/ may not include cli/' \
  cmake/layers.txt.append 'station: run' station/a.cpp '#include "cli/commands.h"'

# A run: on the engine and the records, below the front ends; the records know no engine.
case_ "run/ may include engine/ and history/" 0 "" \
  run/a.cpp $'#include "engine/download_engine.h"\n#include "history/history_keeper.h"'
case_ "history/ may not include engine/" 1 'history/ may not include engine/' \
  history/a.cpp '#include "engine/run_end.h"'
case_ "run/ may not include window/" 1 'run/ may not include window/' \
  run/a.cpp '#include "window/window_controller.h"'
case_ "cli/ and window/ may include run/" 0 "" \
  cli/a.cpp '#include "run/run_session.h"' window/a.cpp '#include "run/run_session.h"'
case_ "a room may not build on one from a later line" 2 'x builds on y, which is not a room on a line before it' \
  cmake/layers.txt.append $'x: y\ny: text'
case_ "a room named on two lines" 2 'cli is named on two lines' \
  cmake/layers.txt.append 'cli: console device history window'
case_ "a table line that is not a room" 2 'not a room and what it builds on' \
  cmake/layers.txt.append 'run engine'

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
