#!/usr/bin/env bash
# streaming.sh BUILD_DIR [MEGABYTES [ROUNDS]]
# Streams a PersonnelRecords document of at least MEGABYTES MiB (default
# 1024) through a pipe, four times a round: xer-personnel encode
# (ASN1XERFileOutputStream) writes it to standard output, dd counts the
# bytes, and a decoder reads it from standard input, keeping one record at
# a time and freeing the context's heap after each. The decoders are
# xer-personnel decode (the generated C++ handler with its item hook) and
# personnel-stream (a C99 program over the generated
# xerDecodeStreamItems_PersonnelRecords), each over libxml2 and over the
# builtin reader, in turn. Nothing is written to disk. Prints, for each
# pass, the byte count, the records decoded, the time, the decoder's CPU
# time and the peak resident memory of the encoder and of the decoder (GNU
# time's maximum RSS), and fails when either is 32 MiB or more, or when any
# of the three fails, in any pass. After ROUNDS rounds (default 3) it
# prints, for each decoder, how many times faster it runs over builtin
# than over libxml2: the median of the rounds' ratios of the decoder's CPU
# time (user and system; the pipe's wall time is the slower of encoder and
# decoder), with the lowest and highest ratio.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: $0 BUILD_DIR [MEGABYTES [ROUNDS]]" >&2
  exit 2
fi
tool="$1/examples/xer-personnel"
ctool="$1/examples/personnel-stream"
mib=${2:-1024}
rounds=${3:-3}
case "$mib$rounds" in
  *[!0-9]*)
    echo "streaming.sh: MEGABYTES and ROUNDS are numbers" >&2
    exit 2
    ;;
esac
limit_kib=$((32 * 1024))
for t in "$tool" "$ctool"; do
  if [ ! -x "$t" ]; then
    echo "streaming.sh: $t is not built" >&2
    exit 1
  fi
done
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

status=0

# pass NAME DECODER...: one run of the pipeline into DECODER; its figures
# printed, the decoder's CPU seconds appended to $tmp/cpu/NAME, its
# failures reported and recorded in status.
mkdir "$tmp/cpu"
pass() {
  local name=$1
  shift
  rm -f "$tmp"/*.kib "$tmp"/dd.log "$tmp"/decoded.txt
  # GNU time measures the peak of the process it starts, not of this shell;
  # its last line is the figure, after a line on a failure or a signal.
  local start end stages
  start=$(date +%s.%N)
  set +e
  /usr/bin/time -f %M -o "$tmp/encoder.kib" "$tool" encode --count "$count" -o - |
    LC_ALL=C dd bs=1M iflag=fullblock 2>"$tmp/dd.log" |
    /usr/bin/time -f '%U %S %M' -o "$tmp/decoder.kib" "$@" >"$tmp/decoded.txt"
  stages=("${PIPESTATUS[@]}")
  set -e
  end=$(date +%s.%N)

  local bytes decoded enc_kib dec_kib secs dec_line cpu
  bytes=$(sed -n 's/^\([0-9][0-9]*\) bytes.*/\1/p' "$tmp/dd.log")
  decoded=$(sed -n 's/^PersonnelRecords: \([0-9][0-9]*\) records$/\1/p' "$tmp/decoded.txt")
  enc_kib=$(tail -n 1 "$tmp/encoder.kib" 2>/dev/null || true)
  dec_line=$(tail -n 1 "$tmp/decoder.kib" 2>/dev/null || true)
  dec_kib=${dec_line##* }
  cpu=$(printf '%s\n' "$dec_line" | awk 'NF == 3 { printf "%.2f", $1 + $2 }')
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  if [ -n "$cpu" ]; then printf '%s %s\n' "$cpu" "$secs" >>"$tmp/cpu/$name"; fi

  printf '%s: streamed %s bytes (%s records written, %s decoded) in %s s, decoder CPU %s s\n' \
    "$name" "$bytes" "$count" "${decoded:-?}" "$secs" "${cpu:-?}"
  printf '%s: peak RSS: encoder %s KiB, decoder %s KiB (limit %s KiB)\n' \
    "$name" "$enc_kib" "$dec_kib" "$limit_kib"

  local stage=0 side kib
  for side in encoder dd decoder; do
    if [ "${stages[$stage]}" != 0 ]; then
      echo "streaming.sh: $name: the $side exited with status ${stages[$stage]}" >&2
      status=1
    fi
    stage=$((stage + 1))
  done
  if [ "${decoded:-}" != "$count" ]; then
    echo "streaming.sh: $name: the decoder read ${decoded:-no} records of $count" >&2
    status=1
  fi
  if [ -z "$bytes" ] || [ "$bytes" -lt $((mib * 1024 * 1024)) ]; then
    echo "streaming.sh: $name: only ${bytes:-0} bytes went through the pipe" >&2
    status=1
  fi
  for side in encoder decoder; do
    kib=$enc_kib
    if [ "$side" = decoder ]; then kib=$dec_kib; fi
    if ! [[ "$kib" =~ ^[0-9]+$ ]]; then
      echo "streaming.sh: $name: no peak memory of the $side" >&2
      status=1
    elif [ "$kib" -ge "$limit_kib" ]; then
      echo "streaming.sh: $name: the $side peaked at $kib KiB, not under $limit_kib KiB" >&2
      status=1
    fi
  done
}

for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds"
  pass "C++ xer-personnel decode, libxml2" "$tool" decode --reader libxml2 -
  pass "C++ xer-personnel decode, builtin" "$tool" decode --reader builtin -
  pass "C personnel-stream, libxml2" "$ctool" --reader libxml2 -
  pass "C personnel-stream, builtin" "$ctool" --reader builtin -
done

# ratio DECODER FIELD WHAT: libxml2's time over builtin's (FIELD 1, the
# decoder's CPU time; 2, the pipe's wall time), round by round; the median,
# the lowest and the highest.
ratio() {
  local a="$tmp/cpu/$1, libxml2" b="$tmp/cpu/$1, builtin"
  if [ ! -s "$a" ] || [ ! -s "$b" ]; then
    printf '%s: no times to compare\n' "$1"
    return
  fi
  paste -d ' ' "$a" "$b" | awk -v f="$2" '$(f + 2) > 0 { print $f / $(f + 2) }' | sort -g |
    awk -v name="$1" -v what="$3" '{ r[NR] = $1 }
      END {
        if (NR == 0) { printf "%s: no times to compare\n", name; exit }
        m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
        printf "%s: builtin %.2f times as fast as libxml2 (%s; median of %d rounds, %.2f-%.2f)\n",
          name, m, what, NR, r[1], r[NR]
      }'
}
for decoder in "C++ xer-personnel decode" "C personnel-stream"; do
  ratio "$decoder" 1 "decoder CPU time"
  ratio "$decoder" 2 "wall time of the pipe"
done
exit "$status"
