#!/bin/sh
# peer-reads-ours.sh ENC CHECK DIR
# Writes the peer values with our encoders (ENC, values/enc.cpp) into DIR
# and has asn1c's decoder (CHECK, values/peer-check.c) read them back field
# by field. asn1c refuses an INTEGER beyond its long, so the documents with
# 2^64 - 1 must be refused as a whole; those without it must read back with
# every field equal.
set -eu
enc=$1 check=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
"$enc" "$dir"
status=0
for f in basic-nouint.xml canonical-nouint.xml; do
  echo "asn1c reads our $f:"
  "$check" "$dir/$f" || status=1
done
for f in basic.xml canonical.xml; do
  rc=0
  "$check" "$dir/$f" >"$dir/$f.out" 2>&1 || rc=$?
  if [ "$rc" != 1 ]; then
    echo "asn1c read our $f, which holds an INTEGER beyond its long (exit status $rc):" >&2
    cat "$dir/$f.out" >&2
    status=1
  fi
done
exit "$status"
