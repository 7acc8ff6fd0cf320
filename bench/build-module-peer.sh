#!/bin/sh
# build-module-peer.sh ASN1C CC OUTDIR NAME PDU PROGRAM.c MODULE.asn1...
# asn1c's code for the modules, generated and compiled into OUTDIR/gen as
# for the interop tests (tests/interop/build-peer.sh, which links their
# PROGRAM there too), and bench/modulePeerShim.c compiled for the PDU with
# the prefix NAME; both are linked into one relocatable object in which
# only the shim's functions stay global, archived as OUTDIR/libNAMEpeer.a.
# Two such archives can be linked into one program although both hold
# asn1c's run-time. It stays in the build directory.
set -eu

if [ $# -lt 7 ]; then
  echo "usage: $0 ASN1C CC OUTDIR NAME PDU PROGRAM.c MODULE.asn1..." >&2
  exit 2
fi
asn1c=$1 cc=$2 out=$3 name=$4 pdu=$5 program=$6
shift 6

here="$(cd "$(dirname "$0")" && pwd)"
sh "$here/../tests/interop/build-peer.sh" "$asn1c" "$cc" "$out" "$@" -- "$program"
out=$(cd "$out" && pwd)
gen="$out/gen"
"$cc" -c -w -O2 -D_GNU_SOURCE -DPEER_PDU="$pdu" -DPEER_NAME="$name" -I"$gen" -I"$here" \
  -o "$out/shim.o" "$here/modulePeerShim.c"
ld -r -o "$out/peer.o" "$out/shim.o" "$gen"/*.c.o
objcopy --keep-global-symbol="${name}PeerDecode" --keep-global-symbol="${name}PeerFree" \
  --keep-global-symbol="${name}PeerEncode" --keep-global-symbol="${name}PeerDerSize" \
  "$out/peer.o" "$out/peer-local.o"
rm -f "$out/lib${name}peer.tmp.a"
ar rcs "$out/lib${name}peer.tmp.a" "$out/peer-local.o"
mv "$out/lib${name}peer.tmp.a" "$out/lib${name}peer.a"
