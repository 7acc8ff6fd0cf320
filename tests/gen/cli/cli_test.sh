#!/usr/bin/env bash
# cli_test.sh TOOL SRC WORK VERSION: runs xerrt-gen (TOOL) on the modules of
# SRC, in scratch directories under WORK, and checks its exit statuses, its
# diagnostics and the files it leaves. VERSION is what --version must print.
# Each failed check is reported; the script exits 1 when any failed.
set -uo pipefail
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") src=$2 work=$3 version=$4
failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
files=(good.asn1 two-errors.asn1 syntax.asn1 syntax-2.asn1 warning.asn1 again.asn1)
# Each case runs in a fresh directory holding the modules, so that messages
# name them as given and whatever the tool writes can be listed.
fresh() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  for f in "${files[@]}"; do cp "$src/$f" "$work/run/"; done
}
# gen ARGS...: runs the tool in $work/run; sets rc, out and err.
gen() {
  (cd "$work/run" && "$tool" "$@" >"$work/stdout" 2>"$work/stderr")
  rc=$?
  out=$(cat "$work/stdout")
  err=$(cat "$work/stderr")
}
# listing DIR: every entry of DIR, dot files too, sorted, on one line.
listing() { (cd "$1" 2>/dev/null && ls -A | sort | tr '\n' ' '); }
# stamps DIR: each file's name, modification time and checksum.
stamps() { (cd "$1" && for f in $(ls -A | sort); do printf '%s %s %s\n' "$f" "$(stat -c %Y "$f")" "$(cksum <"$f")"; done); }
good_files="Cli_Good.h Cli_GoodCDec.cpp Cli_GoodDec.cpp Cli_GoodDec.hpp Cli_GoodEnc.c Cli_GoodUtil.c "
fixtures="$(printf '%s\n' "${files[@]}" | sort | tr '\n' ' ')"

# --help and --version: standard output, status 0.
fresh
gen --help
[ "$rc" = 0 ] || fail "--help exited with $rc"
[[ "$out" == "usage: xerrt-gen [-o DIR] [--prefix P] [--converter] FILE.asn1..."* ]] || fail "--help printed: $out"
[[ "$out" == *"--prefix P"* && "$out" == *"-o DIR"* ]] || fail "--help does not describe the options"
[ -z "$err" ] || fail "--help wrote to standard error: $err"
gen --version
[ "$rc" = 0 ] && [ "$out" = "xerrt-gen $version" ] && [ -z "$err" ] ||
  fail "--version exited with $rc and printed '$out' '$err', not 'xerrt-gen $version'"

# Usage errors: status 2, the usage on standard error, nothing written.
usage_rows=(
  ""
  "good.asn1 -x"
  "good.asn1 -o"
  "--prefix"
  "--prefix 1a good.asn1"
  "--prefix a-b good.asn1"
)
for row in "${usage_rows[@]}"; do
  fresh
  read -r -a args <<<"$row"
  gen ${args[@]+"${args[@]}"}
  [ "$rc" = 2 ] || fail "'$row' exited with $rc, not 2"
  [[ "$err" == *"usage: xerrt-gen"* ]] || fail "'$row' printed no usage: $err"
  [ -z "$out" ] || fail "'$row' wrote to standard output: $out"
  [ "$(listing "$work/run")" = "$fixtures" ] || fail "'$row' wrote files: $(listing "$work/run")"
done

# A good module: status 0, nothing said, its five files in the directory
# given, which is created with its parents; without -o, the current one.
fresh
gen -o out/a/b good.asn1
[ "$rc" = 0 ] && [ -z "$err" ] || fail "good.asn1 exited with $rc: $err"
[ "$(listing "$work/run/out/a/b")" = "$good_files" ] || fail "-o out/a/b holds: $(listing "$work/run/out/a/b")"
mkdir "$work/run/here"
(cd "$work/run/here" && "$tool" ../good.asn1 >/dev/null 2>&1) || fail "good.asn1 into the current directory failed"
[ "$(listing "$work/run/here")" = "$good_files" ] || fail "the current directory holds: $(listing "$work/run/here")"
# --prefix goes before every type name, and so every function's.
gen -o pre --prefix Geo_ good.asn1
[ "$rc" = 0 ] || fail "--prefix Geo_ exited with $rc: $err"
grep -q 'xerEnc_Geo_Point' "$work/run/pre/Cli_Good.h" || fail "--prefix Geo_: no xerEnc_Geo_Point in the header"
grep -Eq '[ }]Geo_Point;' "$work/run/pre/Cli_Good.h" || fail "--prefix Geo_: no type Geo_Point in the header"
if grep -Eqw 'xer(Enc|Equal|Print)_Point' "$work/run/pre/Cli_Good.h"; then fail "--prefix Geo_: the header still has functions of Point"; fi

# Errors: status 1, every error as FILE:LINE:COL (or FILE: for a file that
# cannot be read), and no file written. Each row: the files, then the
# lines (extended regular expressions) that standard error must hold.
error_rows=(
  "two-errors.asn1|^two-errors.asn1:2:20: error: .*Missing-One|^two-errors.asn1:3:14: error: .*Missing-Two"
  "syntax.asn1 syntax-2.asn1|^syntax.asn1:2:18: error: |^syntax-2.asn1:3:13: error: "
  "missing.asn1 good.asn1|^missing.asn1: error: cannot read"
  "good.asn1 dir|^dir: error: cannot read"
  "good.asn1 again.asn1|^again.asn1:1:1: error: .*Cli-Good.* defined twice"
)
for row in "${error_rows[@]}"; do
  IFS='|' read -r -a parts <<<"$row"
  read -r -a args <<<"${parts[0]}"
  fresh
  mkdir "$work/run/dir"
  gen -o out "${args[@]}"
  [ "$rc" = 1 ] || fail "${parts[0]}: exited with $rc, not 1"
  [ -z "$out" ] || fail "${parts[0]}: wrote to standard output: $out"
  for re in "${parts[@]:1}"; do
    grep -Eq "$re" <<<"$err" || fail "${parts[0]}: no line /$re/ in: $err"
  done
  while IFS= read -r line; do
    [[ "$line" =~ ^[^:]+(:[0-9]+:[0-9]+)?:\ (error|warning):\  ]] || fail "${parts[0]}: a line not FILE:LINE:COL: '$line'"
  done <<<"$err"
  [ -z "$(listing "$work/run/out")" ] || fail "${parts[0]}: files written: $(listing "$work/run/out")"
done
errors=$(grep -c ': error: ' <<<"$(fresh; gen two-errors.asn1; printf '%s' "$err")")
[ "$errors" = 2 ] || fail "two-errors.asn1 gave $errors errors, not 2"

# Warnings do not fail the run.
fresh
gen -o out warning.asn1
[ "$rc" = 0 ] || fail "warning.asn1 exited with $rc: $err"
grep -Eq '^warning.asn1:2:[0-9]+: warning: ' <<<"$err" || fail "warning.asn1: no warning at line 2: $err"
if grep -q ': error: ' <<<"$err"; then fail "warning.asn1 gave an error: $err"; fi
[ -n "$(listing "$work/run/out")" ] || fail "warning.asn1: nothing written"

# A run that fails leaves the files of an earlier run as they were (a
# module before the one in error included); a run that changes nothing
# rewrites nothing, and one that changes a module rewrites what changed.
fresh
gen -o keep good.asn1
touch -d '2001-01-01 00:00' "$work/run/keep"/*
before=$(stamps "$work/run/keep")
gen -o keep good.asn1 two-errors.asn1
[ "$rc" = 1 ] || fail "good.asn1 two-errors.asn1 exited with $rc"
[ "$(stamps "$work/run/keep")" = "$before" ] || fail "an error run changed the earlier files: $(stamps "$work/run/keep")"
gen -o keep good.asn1
[ "$rc" = 0 ] && [ "$(stamps "$work/run/keep")" = "$before" ] || fail "a run with nothing changed rewrote: $(stamps "$work/run/keep")"
sed -i 's/^END$/Extra ::= BOOLEAN\nEND/' "$work/run/good.asn1"
gen -o keep good.asn1
[ "$rc" = 0 ] || fail "good.asn1 with a type added exited with $rc: $err"
grep -q 'xerEnc_Extra' "$work/run/keep/Cli_Good.h" || fail "the header of the changed module was not rewritten"
[ "$(listing "$work/run/keep")" = "$good_files" ] || fail "after rewriting, the directory holds: $(listing "$work/run/keep")"

# A write that fails (no room for a byte: the file size limit, its signal
# ignored) is an error, removes its temporary files and leaves the earlier
# files as they were.
fresh
gen -o full good.asn1
touch -d '2001-01-01 00:00' "$work/run/full"/*
before=$(stamps "$work/run/full")
sed -i 's/^END$/Extra ::= BOOLEAN\nEND/' "$work/run/good.asn1"
# The limit holds for regular files only: the message comes through a pipe.
err=$(cd "$work/run" && ulimit -f 0 && trap '' XFSZ && exec "$tool" -o full good.asn1 2>&1 >/dev/null)
rc=$?
[ "$rc" = 1 ] || fail "a failed write exited with $rc: $err"
[[ "$err" == *"full/Cli_Good"*"cannot write"* ]] || fail "a failed write was reported as: $err"
[ "$(stamps "$work/run/full")" = "$before" ] || fail "a failed write left: $(stamps "$work/run/full")"
err=$(cd "$work/run" && ulimit -f 0 && trap '' XFSZ && exec "$tool" -o none good.asn1 2>&1 >/dev/null)
[ "$?" = 1 ] && [ -z "$(listing "$work/run/none")" ] || fail "a failed write into a new directory left: $(listing "$work/run/none") ($err)"

# An output directory that cannot be made.
fresh
touch "$work/run/plain"
gen -o plain/sub good.asn1
[ "$rc" = 1 ] && [[ "$err" == "plain/sub: error: "* ]] || fail "-o under a file exited with $rc: $err"

if [ "$failures" != 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all checks passed"
