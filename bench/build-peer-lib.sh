#!/bin/sh
# build-peer-lib.sh ASN1C CC OUTDIR SHIM_SOURCE MODULE.asn1...
# Generates C with asn1c for the modules into OUTDIR/gen (emptied first) and
# archives it, with SHIM_SOURCE compiled against it, into OUTDIR/libxerpeer.a.
# The generated code is the peer's: it is compiled plainly (-O2, quiet)
# without our warning or sanitizer flags, and it stays in the build directory.
set -eu

if [ $# -lt 5 ]; then
  echo "usage: $0 ASN1C CC OUTDIR SHIM_SOURCE MODULE.asn1..." >&2
  exit 2
fi
asn1c=$1 cc=$2 out=$3 shim=$4
shift 4

# Absolute paths, since asn1c runs inside the output directory.
absolute() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")"); }
mkdir -p "$out"
out=$(cd "$out" && pwd)
shim=$(absolute "$shim")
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

# At most six compilers at once: the machine is shared.
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
# -D_GNU_SOURCE: the generated time code uses timegm.
find "$gen" -name '*.c' -print |
  xargs -P "$jobs" -I{} "$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -o {}.o {}
"$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -I"$(dirname "$shim")" -o "$out/peerShim.o" "$shim"
rm -f "$out/libxerpeer.tmp.a"
ar rcs "$out/libxerpeer.tmp.a" "$out/peerShim.o" "$gen"/*.c.o
mv "$out/libxerpeer.tmp.a" "$out/libxerpeer.a"
