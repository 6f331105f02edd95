# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the shell scripts. A script's usage is its header comment (the
# comment lines after the #! line, without the licence line), so what -h
# prints and what the file says are one text.
#   usage_args "$@"         -h or --help anywhere: the header comment, exit 0
#   usage_error MESSAGE     MESSAGE and the header's Usage: line on standard
#                           error, exit 2
#   usage_count N "$@"      usage_error unless there are at most N arguments
#   usage_number WHAT VALUE usage_error unless VALUE is a whole number > 0

usage_text() {
  awk 'NR == 1 { next }
       /^#/ { if ($0 ~ /SPDX-License-Identifier/) next; sub(/^# ?/, ""); print; next }
       { exit }' "$0"
}

usage_args() {
  local a
  for a in "$@"; do
    case $a in
      -h | --help) usage_text; exit 0 ;;
    esac
  done
}

usage_error() {
  {
    echo "scripts/$(basename "$0"): $1"
    usage_text | grep -E '^ *Usage:' | sed -E 's/^ *//'
    echo "(scripts/$(basename "$0") --help says more)"
  } >&2
  exit 2
}

usage_count() {
  local most=$1
  shift
  if [ $# -gt "$most" ]; then
    shift "$most"
    usage_error "unexpected argument '$1'"
  fi
}

usage_number() {
  [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || usage_error "$1 must be a whole number above 0, not '$2'"
}
