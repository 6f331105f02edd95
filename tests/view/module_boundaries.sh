#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The virtual board's folders keep to their arrows, and its modules show
# their entry points only:
#   - the board module defines no dynamic symbol but its entry points, and
#     each live module (window and sound; recordings) none but its own,
#     importing nothing of sim;
#   - no code of sim is built into two modules: none of the functions that
#     sim's libraries define out of line (composition, PNG writing, the
#     models) is in a live module and in another module too, and no live
#     module is linked to the board's capture libraries (libpng,
#     libsndfile); the window's module is not linked to libav*, the
#     recordings' not to SDL or X;
#   - each of sim's static libraries uses no sim symbol of a library above
#     it (models < capture < board; models < view < board; capture <
#     control < board);
#   - no file of sim/view or sim/control includes sim/board, and no file of
#     sim/board or sim/control includes anything of sim/view but the face
#     (board_face.h and board_controls.h).
# Usage: module_boundaries.sh SOURCE_DIR BOARD_MODULE LIVE_MODULE|- RECORD_MODULE|- MODELS CAPTURE
#                             VIEW CONTROL BOARD
set -u
if [ $# -ne 9 ]; then
  echo "usage: $0 SOURCE_DIR BOARD_MODULE LIVE_MODULE|- RECORD_MODULE|- MODELS.a CAPTURE.a VIEW.a CONTROL.a BOARD.a" >&2
  exit 2
fi
src=$1 board_module=$2 live_module=$3 record_module=$4
models=$5 capture=$6 view=$7 control=$8 board=$9
failed=0
fail() { echo "FAIL $*"; failed=1; }

# The dynamic symbols a module defines, one a line.
exports() { nm -D --defined-only "$1" | awk '{print $NF}' | sort; }
want=$(printf '%s\n' float_virtual_board_abi float_virtual_board_help float_virtual_board_start)
got=$(exports "$board_module")
[ "$got" = "$want" ] || fail "the board module exports more than its entry points:" $'\n'"$got"
echo "board module: $(wc -l <<<"$got") dynamic symbols defined"

# Functions defined out of line (T: not an inline or template copy, which
# every user of a header has) by sim's libraries.
out_of_line=$(nm --defined-only "$models" "$capture" "$view" "$board" 2>/dev/null |
  awk '$2 == "T" {print $3}' | sort -u)
in_module() { nm --defined-only "$1" | awk '{print $NF}' | sort -u; }
# Usage: live NAME MODULE ENTRY LIBRARIES-IT-MUST-NOT-LINK OTHER-MODULES...
live() {
  local name=$1 module=$2 entry=$3 banned=$4
  shift 4
  [ "$module" != - ] || return 0
  local got imported other twice linked
  got=$(exports "$module")
  [ "$got" = "$entry" ] || fail "the $name exports more than its entry point:" $'\n'"$got"
  imported=$(nm -DC --undefined-only "$module" | grep 'sim::')
  [ -z "$imported" ] || fail "the $name imports sim symbols:"$'\n'"$imported"
  echo "$name: $(wc -l <<<"$got") dynamic symbols defined, $(grep -c . <<<"$imported") sim symbols imported"
  for other in "$@"; do
    [ "$other" != - ] || continue
    twice=$(comm -12 <(comm -12 <(in_module "$other") <(in_module "$module")) <(echo "$out_of_line"))
    [ -z "$twice" ] || fail "sim code built into the $name and $other:"$'\n'"$(c++filt <<<"$twice")"
    echo "the $name and $(basename "$other"): $(grep -c . <<<"$twice") of sim's $(grep -c . <<<"$out_of_line") functions"
  done
  linked=$(readelf -d "$module" | grep NEEDED | grep -E "libpng|libsndfile|$banned")
  [ -z "$linked" ] || fail "the $name is linked to libraries not its own:"$'\n'"$linked"
}
live "live module" "$live_module" float_live_module 'libav|libsw' "$board_module" "$record_module"
live "recording module" "$record_module" float_record_module 'libSDL|libX11' "$board_module"

# The sim symbols (mangled _ZN3sim...) an archive defines, or uses.
defined() { nm --defined-only "$@" 2>/dev/null | awk '$2 ~ /[TWDBRVu]/ {print $3}' | grep '^_ZN3sim' | sort -u; }
used() { nm --undefined-only "$1" 2>/dev/null | awk '{print $2}' | grep '^_ZN3sim' | sort -u; }
# Usage: layer NAME ARCHIVE ARCHIVES-IT-MAY-USE...
layer() {
  local name=$1 archive=$2
  shift 2
  local beyond
  beyond=$(comm -23 <(used "$archive") <(defined "$archive" "$@"))
  [ -z "$beyond" ] || fail "$name uses what no library below it has:"$'\n'"$(c++filt <<<"$beyond")"
}
layer sim_models "$models"
layer sim_capture "$capture" "$models"
layer sim_view "$view" "$models"
layer sim_control "$control" "$capture" "$models"
layer sim_board "$board" "$capture" "$view" "$control" "$models"

# The include rule.
into_board=$(grep -l '#include "sim/board/' "$src"/sim/view/* "$src"/sim/control/* 2>/dev/null)
[ -z "$into_board" ] || fail "sim/view or sim/control includes sim/board:" $into_board
into_view=$(grep -H '#include "sim/view/' "$src"/sim/board/* "$src"/sim/control/* |
  grep -vE '"sim/view/board_(face|controls).h"')
[ -z "$into_view" ] || fail "sim/board or sim/control includes sim/view beyond the face:"$'\n'"$into_view"
for lower in models capture; do
  up=$(grep -lE '#include "sim/(board|view)/' "$src"/sim/$lower/* 2>/dev/null)
  [ -z "$up" ] || fail "sim/$lower includes sim/board or sim/view:" $up
done
up=$(grep -l '#include "sim/capture/' "$src"/sim/models/* 2>/dev/null)
[ -z "$up" ] || fail "sim/models includes sim/capture:" $up

[ $failed = 0 ] && echo "sim keeps to its arrows"
exit $failed
