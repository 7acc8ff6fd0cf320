#!/usr/bin/env bash
# readme_files.sh README DIR: writes each code block of README that follows a
# line "<!-- file: NAME -->" into DIR/NAME, so that the README's example is
# built and run as it stands. Fails when a marker has no block after it.
set -euo pipefail
mkdir -p "$2"
awk -v dir="$2" '
  /^<!-- file: [^ ]+ -->$/ { name = $3; want = 1; next }
  want == 1 && /^```/ { want = 2; out = dir "/" name; printf "" > out; next }
  want == 1 && !/^[[:space:]]*$/ { print "README: no code block after the marker of " name > "/dev/stderr"; exit 1 }
  want == 2 && /^```$/ { close(out); want = 0; n++; next }
  want == 2 { print > out }
  END { if (want != 0) { print "README: the block of " name " is not closed" > "/dev/stderr"; exit 1 }
        if (n == 0) { print "README: no file blocks" > "/dev/stderr"; exit 1 } }
' "$1"
