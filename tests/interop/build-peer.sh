#!/bin/sh
# build-peer.sh ASN1C CC OUTDIR MODULE.asn1... -- PROGRAM.c...
# Generates C with asn1c for the modules into OUTDIR/gen (emptied first) and
# links each PROGRAM.c with it into OUTDIR/PROGRAM. The generated code is
# the peer's: it is compiled quietly (-w) and without our warning or
# sanitizer flags, and it stays in the build directory. A program finds
# headers of its own directory beside asn1c's.
set -eu

usage() {
  echo "usage: $0 ASN1C CC OUTDIR MODULE.asn1... -- PROGRAM.c..." >&2
  exit 2
}
[ $# -ge 6 ] || usage
asn1c=$1 cc=$2 out=$3
shift 3

# Absolute paths, since asn1c runs inside the output directory.
absolute() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")"); }
mkdir -p "$out"
out=$(cd "$out" && pwd)
modules="" programs="" seen=0
for a; do
  if [ "$a" = -- ]; then
    seen=1
  elif [ "$seen" = 0 ]; then
    modules="$modules $(absolute "$a")"
  else
    programs="$programs $(absolute "$a")"
  fi
done
if [ -z "$modules" ] || [ -z "$programs" ]; then usage; fi

gen="$out/gen"
rm -rf "$gen"
mkdir -p "$gen"
# The module paths hold no white space (they are the checkout's).
# shellcheck disable=SC2086
if ! (cd "$gen" && "$asn1c" -fwide-types -fcompound-names $modules >asn1c.log 2>&1); then
  cat "$gen/asn1c.log" >&2
  exit 1
fi
# The sample converter has a main() of its own.
rm -f "$gen/converter-sample.c"

jobs=$(nproc 2>/dev/null || echo 2)
# -D_GNU_SOURCE: the generated time code uses timegm.
find "$gen" -name '*.c' -print |
  xargs -P "$jobs" -I{} "$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -o {}.o {}
for p in $programs; do
  name=$(basename "$p" .c)
  "$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -I"$(dirname "$p")" -o "$out/$name.o" "$p"
  "$cc" -o "$out/$name.tmp" "$out/$name.o" "$gen"/*.c.o -lm
  mv "$out/$name.tmp" "$out/$name"
done
