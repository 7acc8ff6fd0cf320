#!/bin/sh
# callgrind.sh BUILD_DIR [OUT]
# Instructions per record of the record benchmarks' cases, counted by
# valgrind's callgrind on xerrt_records_workload (built in BUILD_DIR, which
# this script does not build), and of the module benchmarks' cases on
# xerrt_modules_workload when it is built: each case runs once with one pass over its
# data and once with two, so that setup and start-up cancel out, and
# (Ir(2 passes) - Ir(1 pass)) / records is written as "CASE VALUE" a line to
# OUT (default BUILD_DIR/bench/callgrind.txt), which xerrt_records_bench
# reads (--callgrind=OUT). Callgrind counts instructions, which a busy
# machine does not change. The cases run XERRT_CALLGRIND_JOBS at a time
# (default 4, at most 6). Exit status 1 when a case fails; the others are
# written all the same.
set -eu

if [ "${1:-}" = --one ]; then
  # --one WORKLOAD CASE DIR: one case, into DIR/CASE.ir (with / as _).
  wl=$2 name=$3 dir=$4
  base="$dir/$(printf '%s' "$name" | tr '/' '_')"
  # The instructions of PASSES passes: callgrind's total, from its log; a
  # run that fails prints its log and gives nothing.
  ir() {
    if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null "$wl" "$name" "$1" \
        >/dev/null 2>"$base.$1.log"; then
      echo "callgrind.sh: $name with $1 passes failed:" >&2
      cat "$base.$1.log" >&2
      return 1
    fi
    sed -n 's/^==[0-9]*== Collected : \([0-9][0-9]*\)$/\1/p' "$base.$1.log"
  }
  records=$("$wl" --records "$name") || { echo "callgrind.sh: $name cannot run" >&2; exit 1; }
  one=$(ir 1) || exit 1
  two=$(ir 2) || exit 1
  for n in "$one" "$two" "$records"; do
    case "$n" in
      "" | *[!0-9]*)
        echo "callgrind.sh: $name: no instruction count in callgrind's output" >&2
        exit 1
        ;;
    esac
  done
  if [ "$records" -eq 0 ] || [ "$two" -le "$one" ]; then
    echo "callgrind.sh: $name: two passes cost no more than one ($two, $one)" >&2
    exit 1
  fi
  printf '%s %s\n' "$name" "$(( (two - one) / records ))" >"$base.ir"
  exit 0
fi

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [OUT]" >&2
  exit 2
fi
build=$1
out=${2:-$build/bench/callgrind.txt}
wl="$build/bench/xerrt_records_workload"
if [ ! -x "$wl" ]; then
  echo "callgrind.sh: $wl is not built" >&2
  exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "callgrind.sh: valgrind is not installed" >&2
  exit 1
fi
jobs=${XERRT_CALLGRIND_JOBS:-4}
if [ "$jobs" -gt 6 ]; then jobs=6; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Our reader with an empty handler is for diagnosis only; no column shows it.
status=0
"$wl" --list | grep -v -- '-adapter$' |
  xargs -P "$jobs" -I{} sh "$0" --one "$wl" {} "$tmp" || status=1
# The module benchmarks' cases, when they are built.
mwl="$build/bench/xerrt_modules_workload"
if [ -x "$mwl" ]; then
  "$mwl" --list | xargs -P "$jobs" -I{} sh "$0" --one "$mwl" {} "$tmp" || status=1
fi
cat "$tmp"/*.ir 2>/dev/null | sort >"$out.tmp" || true
mv "$out.tmp" "$out"
echo "callgrind.sh: instructions per record of $(wc -l <"$out") cases in $out" >&2
exit "$status"
