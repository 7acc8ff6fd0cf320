#!/usr/bin/env bash
# streaming.sh BUILD_DIR [MEGABYTES]
# Streams a PersonnelRecords document of at least MEGABYTES MiB (default
# 1024) through a pipe: xer-personnel encode (ASN1XERFileOutputStream) writes
# it to standard output, dd counts the bytes, and xer-personnel decode reads
# it from standard input, keeping one record at a time and freeing the
# context's heap after each. Nothing is written to disk. Prints the byte
# count, the records decoded and the peak resident memory of the encoder
# and of the decoder (GNU time's maximum RSS), and fails when either is
# 32 MiB or more, or when any of the three fails.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [MEGABYTES]" >&2
  exit 2
fi
tool="$1/examples/xer-personnel"
mib=${2:-1024}
limit_kib=$((32 * 1024))
if [ ! -x "$tool" ]; then
  echo "streaming.sh: $tool is not built" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "streaming.sh: GNU time (/usr/bin/time) is needed to measure peak memory" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Records enough for the size, from the length of 1000 of them.
sample=$("$tool" encode --count 1000 -o - | wc -c)
count=$(( (mib * 1024 * 1024 * 1000 + sample - 1) / sample + 1 ))

# GNU time measures the peak of the process it starts, not of this shell;
# its last line is the figure, after a line on a failure or a signal.
start=$(date +%s.%N)
set +e
/usr/bin/time -f %M -o "$tmp/encoder.kib" "$tool" encode --count "$count" -o - |
  LC_ALL=C dd bs=1M iflag=fullblock 2>"$tmp/dd.log" |
  /usr/bin/time -f %M -o "$tmp/decoder.kib" "$tool" decode - >"$tmp/decoded.txt"
stages=("${PIPESTATUS[@]}")
set -e
end=$(date +%s.%N)

bytes=$(sed -n 's/^\([0-9][0-9]*\) bytes.*/\1/p' "$tmp/dd.log")
decoded=$(sed -n 's/^PersonnelRecords: \([0-9][0-9]*\) records$/\1/p' "$tmp/decoded.txt")
enc_kib=$(tail -n 1 "$tmp/encoder.kib" 2>/dev/null || true)
dec_kib=$(tail -n 1 "$tmp/decoder.kib" 2>/dev/null || true)
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')

printf 'streamed %s bytes (%s records written, %s decoded) in %s s\n' \
  "$bytes" "$count" "${decoded:-?}" "$secs"
printf 'peak RSS: encoder %s KiB, decoder %s KiB (limit %s KiB)\n' "$enc_kib" "$dec_kib" "$limit_kib"

status=0
stage=0
for name in encoder dd decoder; do
  if [ "${stages[$stage]}" != 0 ]; then
    echo "streaming.sh: the $name exited with status ${stages[$stage]}" >&2
    status=1
  fi
  stage=$((stage + 1))
done
if [ "${decoded:-}" != "$count" ]; then
  echo "streaming.sh: the decoder read ${decoded:-no} records of $count" >&2
  status=1
fi
if [ -z "$bytes" ] || [ "$bytes" -lt $((mib * 1024 * 1024)) ]; then
  echo "streaming.sh: only ${bytes:-0} bytes went through the pipe" >&2
  status=1
fi
for side in encoder decoder; do
  kib=$enc_kib
  if [ "$side" = decoder ]; then kib=$dec_kib; fi
  if ! [[ "$kib" =~ ^[0-9]+$ ]]; then
    echo "streaming.sh: no peak memory of the $side" >&2
    status=1
  elif [ "$kib" -ge "$limit_kib" ]; then
    echo "streaming.sh: the $side peaked at $kib KiB, not under $limit_kib KiB" >&2
    status=1
  fi
done
exit "$status"
