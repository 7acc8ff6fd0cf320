#!/bin/sh
# build-peer-lib.sh ASN1C CC OUTDIR SHIM_SOURCE MODULE.asn1...
# asn1c's code for the modules, generated and compiled into OUTDIR/gen just
# as for the interop tests (tests/interop/build-peer.sh, which links their
# xer-peer there too), archived with SHIM_SOURCE compiled against it into
# OUTDIR/libxerpeer.a. It stays in the build directory.
set -eu

if [ $# -lt 5 ]; then
  echo "usage: $0 ASN1C CC OUTDIR SHIM_SOURCE MODULE.asn1..." >&2
  exit 2
fi
asn1c=$1 cc=$2 out=$3 shim=$4
shift 4

interop="$(cd "$(dirname "$0")/../tests/interop" && pwd)"
sh "$interop/build-peer.sh" "$asn1c" "$cc" "$out" "$@" -- "$interop/xer-peer.c"
out=$(cd "$out" && pwd)
gen="$out/gen"
"$cc" -c -w -O2 -D_GNU_SOURCE -I"$gen" -I"$(dirname "$shim")" -o "$out/peerShim.o" "$shim"
rm -f "$out/libxerpeer.tmp.a"
ar rcs "$out/libxerpeer.tmp.a" "$out/peerShim.o" "$gen"/*.c.o
mv "$out/libxerpeer.tmp.a" "$out/libxerpeer.a"
