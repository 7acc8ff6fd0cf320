#!/bin/sh
# build-peer.sh ASN1C CC OUTDIR PEER_SOURCE MODULE.asn1...
# Generates C with asn1c for the modules into OUTDIR/gen (emptied first) and
# links PEER_SOURCE with it into OUTDIR/xer-peer. The generated code is the
# peer's: it is compiled quietly (-w) and without our warning or sanitizer
# flags, and it stays in the build directory.
set -eu

if [ $# -lt 5 ]; then
  echo "usage: $0 ASN1C CC OUTDIR PEER_SOURCE MODULE.asn1..." >&2
  exit 2
fi
asn1c=$1 cc=$2 out=$3 peer=$4
shift 4

# Absolute paths, since asn1c runs inside the output directory.
absolute() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")"); }
mkdir -p "$out"
out=$(cd "$out" && pwd)
peer=$(absolute "$peer")
for m; do
  shift
  set -- "$@" "$(absolute "$m")"
done

gen="$out/gen"
rm -rf "$gen"
mkdir -p "$gen"
if ! (cd "$gen" && "$asn1c" -fwide-types -fcompound-names "$@" >asn1c.log 2>&1); then
  cat "$gen/asn1c.log" >&2
  exit 1
fi
# The sample converter has a main() of its own.
rm -f "$gen/converter-sample.c"

jobs=$(nproc 2>/dev/null || echo 2)
# -D_GNU_SOURCE: the generated time code uses timegm.
find "$gen" -name '*.c' -print |
  xargs -P "$jobs" -I{} "$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -o {}.o {}
"$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -o "$out/xer-peer.o" "$peer"
"$cc" -o "$out/xer-peer.tmp" "$out/xer-peer.o" "$gen"/*.c.o -lm
mv "$out/xer-peer.tmp" "$out/xer-peer"
