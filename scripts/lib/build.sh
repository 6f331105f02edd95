# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the scripts that build quietly.
#   quiet_build PRESET [BUILD OPTIONS...]
# configures and builds PRESET with its output kept aside; on a failure
# (a compiler warning counts: the presets treat them as errors) the end of
# that output goes to standard error and the script ends.

quiet_build() {
  local preset=$1 log status=0
  shift
  log=$(mktemp)
  { cmake --preset "$preset" && cmake --build --preset "$preset" "$@"; } >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    tail -n 60 "$log" >&2
    rm -f "$log"
    echo "scripts/$(basename "$0"): the $preset build failed (status $status)" >&2
    exit 1
  fi
  rm -f "$log"
}
