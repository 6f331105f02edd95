#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a tiny armhf program under qemu-arm with the instruction counter and
# checks its counts exactly: each extra turn of a two-instruction loop adds
# two instructions to the thread and the file that ran it, and nothing to
# any other thread's count in that file.
# Usage: insn_count_test.sh PLUGIN ARM_CC QEMU_ARM
set -euo pipefail
plugin=$1 cc=$2 qemu=$3
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cc" -O1 -marm -shared -fPIC -o "$tmp/libloops.so" "$here/loops_lib.c"
"$cc" -O1 -marm -pthread -o "$tmp/loops" "$here/loops.c" -L"$tmp" -lloops -Wl,-rpath,'$ORIGIN'

# count MAIN WORKER: "MAIN_IN_PROGRAM WORKER_IN_LIBRARY MAIN_IN_LIBRARY
# WORKER_IN_PROGRAM WORKER_NAME" from one run.
count() {
  "$qemu" -plugin "$plugin,out=$tmp/counts" "$tmp/loops" "$1" "$2"
  awk -F'\t' -v prog="$tmp/loops" -v lib="$tmp/libloops.so" '
    $2 == 1 && $4 == prog { mp = $5 }  $2 == 0 && $4 == lib { wl = $5; name = $3 }
    $2 == 1 && $4 == lib  { ml = $5 }  $2 == 0 && $4 == prog { wp = $5 }
    END { printf "%d %d %d %d %s\n", mp, wl, ml, wp, name }' "$tmp/counts"
}

fail=0
expect() {  # WHAT GOT WANTED
  if [ "$2" != "$3" ]; then echo "FAIL $1: $2, expected $3"; fail=1; else echo "ok   $1: $2"; fi
}
read -r mp0 wl0 ml0 wp0 name0 < <(count 1000 2000)
read -r mp1 wl1 ml1 wp1 _ < <(count 1000 7000)
read -r mp2 wl2 ml2 wp2 _ < <(count 6000 2000)
expect "the worker thread's name" "$name0" worker
expect "5000 more worker turns, in the library on the worker" $((wl1 - wl0)) 10000
expect "5000 more worker turns, in the program on the main thread" $((mp1 - mp0)) 0
expect "5000 more main turns, in the program on the main thread" $((mp2 - mp0)) 10000
expect "5000 more main turns, in the library on the worker" $((wl2 - wl0)) 0
expect "the library's code on the main thread, whatever the turns" "$ml1 $ml2" "$ml0 $ml0"
expect "the program's code on the worker, whatever the turns" "$wp1 $wp2" "$wp0 $wp0"
exit $fail
