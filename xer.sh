#!/usr/bin/env bash
# ./xer.sh demo    build in Release (build/rel) and run examples/xer-personnel
# ./xer.sh test    build and run the whole suite twice: g++ (build/dbg), then
#                  clang with AddressSanitizer and UndefinedBehaviorSanitizer
#                  (build/san); ctest's summary of the second run ends the output
# ./xer.sh bench [all|stream]
#                  build in Release (build/rel); count instructions per record
#                  under callgrind (bench/callgrind.sh), run the record
#                  benchmarks and print one table of rates and ratios; "all"
#                  runs the older micro-benchmarks after them, "stream" instead
#                  pipes a 1 GB document from the encoder to the decoder and
#                  checks the peak memory of each (bench/streaming.sh)
# ./xer.sh fuzz [SECONDS [TARGET...]]
#                  build the fuzz targets with libFuzzer, ASan and UBSan (clang,
#                  build/fuzz) and run each (or the TARGETs named) for SECONDS
#                  (default 60), XER_FUZZ_JOBS at a time (default 2), from its
#                  corpus fuzz/corpus/<target>; new inputs go to
#                  build/fuzz/corpus/<target>, findings to build/fuzz/findings
#
# Missing Debian packages are installed first; apart from that nothing outside
# this checkout is changed. Every command is echoed before it runs, and the
# script stops with a non-zero status at the first failure.
set -euo pipefail
cd "$(dirname "$0")"

run() { printf '+ %s\n' "$*" >&2; "$@"; }

jobs=$(nproc 2>/dev/null || echo 2)

sudo=()
if [ "$(id -u)" != 0 ]; then sudo=(sudo); fi
apt_updated=0
apt_update() {
  if [ "$apt_updated" = 0 ]; then
    run "${sudo[@]}" apt-get update -qq
    apt_updated=1
  fi
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# need PACKAGE...: installs those of the Debian packages that are missing.
need() {
  local missing=() p
  for p in "$@"; do
    if ! installed "$p"; then missing+=("$p"); fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  apt_update
  run "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The sanitizer run-time of the installed clang lives in a package named
# after its major version (libclang-rt-14-dev on Debian 12).
need_sanitizer_runtime() {
  local major pkg
  major=$(clang -dumpversion | cut -d. -f1)
  pkg="libclang-rt-$major-dev"
  if installed "$pkg"; then return 0; fi
  apt_update
  if apt-cache show "$pkg" >/dev/null 2>&1; then need "$pkg"; fi
}

need_tools() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "xer.sh: not a Debian system; the build tools must already be installed" >&2
    return 0
  fi
  need cmake ninja-build g++ clang pkg-config libxml2-dev libexpat1-dev \
       libgtest-dev libbenchmark-dev asn1c valgrind
  need_sanitizer_runtime
}

# configure DIR CMAKE-ARGS...: Ninja for a new build directory when available.
configure() {
  local dir=$1 gen=()
  shift
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then gen=(-G Ninja); fi
  run cmake -S . -B "$dir" "${gen[@]}" "$@"
}

# The build for demo and bench: no tests, optimised.
release() {
  configure build/rel -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DXERRT_BUILD_TESTS=OFF "$@"
}

case "${1:-}" in
  demo)
    need_tools
    release
    run cmake --build build/rel -j "$jobs" --target xer-personnel
    run build/rel/examples/xer-personnel
    ;;
  test)
    need_tools
    # The conformance test fetches its suite with npm.
    if ! command -v npm >/dev/null 2>&1 && command -v dpkg-query >/dev/null 2>&1; then need npm; fi
    configure build/dbg -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DXERRT_WERROR=ON \
        -DXERRT_REQUIRE_PEER=ON
    run cmake --build build/dbg -j "$jobs"
    run ctest --test-dir build/dbg --output-on-failure --no-tests=error -j "$jobs"
    configure build/san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DXERRT_SANITIZE=address,undefined -DXERRT_WERROR=ON -DXERRT_REQUIRE_PEER=ON
    run cmake --build build/san -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    run ctest --test-dir build/san --output-on-failure --no-tests=error -j "$jobs"
    ;;
  bench)
    # bench        the record benchmarks: instructions per record under
    #              callgrind, then the Google Benchmark runs and one table
    # bench all    the same, then the older micro-benchmarks
    # bench stream a 1 GB document through a pipe, peak memory of each side
    need_tools
    release -DXERRT_BUILD_BENCH=ON
    run cmake --build build/rel -j "$jobs"
    what=${2:-records}
    case "$what" in
      records|all)
        if [ ! -x build/rel/bench/xerrt_records_bench ]; then
          echo "xer.sh: the record benchmarks were not built (Google Benchmark missing?)" >&2
          exit 1
        fi
        cg_status=0
        run sh bench/callgrind.sh build/rel build/rel/bench/callgrind.txt || cg_status=$?
        run build/rel/bench/xerrt_records_bench --callgrind=build/rel/bench/callgrind.txt
        if [ "$what" = all ]; then
          for b in xerrt_bench xerrt_reader_bench; do
            if [ -x "build/rel/bench/$b" ]; then run "build/rel/bench/$b"; fi
          done
        fi
        if [ "$cg_status" != 0 ]; then
          echo "xer.sh: callgrind.sh failed for some cases; see above" >&2
          exit "$cg_status"
        fi
        ;;
      stream)
        run bash bench/streaming.sh build/rel
        ;;
      *)
        echo "usage: $0 bench [all|stream]" >&2
        exit 2
        ;;
    esac
    ;;
  fuzz)
    need_tools
    secs=${2:-60}
    shift $(( $# < 2 ? $# : 2 ))
    targets=("$@")
    if [ ${#targets[@]} -eq 0 ]; then
      for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
    fi
    parallel=${XER_FUZZ_JOBS:-2}
    configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DXERRT_FUZZ=ON -DXERRT_SANITIZE=address,undefined -DXERRT_WERROR=ON \
        -DXERRT_BUILD_TESTS=OFF -DXERRT_BUILD_BENCH=OFF -DXERRT_BUILD_EXAMPLES=ON \
        -DXERRT_BUILD_READERS=ON
    run cmake --build build/fuzz -j "$jobs" --target xerrt_fuzz
    export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    mkdir -p build/fuzz/findings build/fuzz/logs
    fuzz_one() {
      local t=$1
      mkdir -p "build/fuzz/corpus/$t"
      local rc=0
      local dict=()
      if [ -f "fuzz/$t.dict" ]; then dict=(-dict="fuzz/$t.dict"); fi
      echo "fuzzing $t for ${secs}s (log: build/fuzz/logs/$t.log)" >&2
      run build/fuzz/fuzz/"fuzz_$t" -max_total_time="$secs" -print_final_stats=1 "${dict[@]}" \
          -artifact_prefix="build/fuzz/findings/$t-" \
          "build/fuzz/corpus/$t" "fuzz/corpus/$t" >"build/fuzz/logs/$t.log" 2>&1 || rc=$?
      printf '%s: %s\n' "$t" "$(grep -E 'stat::number_of_executed_units' "build/fuzz/logs/$t.log" || echo 'no stats')"
      if [ "$rc" != 0 ]; then echo "$t: FAILED, see build/fuzz/logs/$t.log" >&2; fi
      return "$rc"
    }
    running=0 failed=0
    for t in "${targets[@]}"; do
      if [ "$running" -ge "$parallel" ]; then
        wait -n || failed=1
        running=$((running - 1))
      fi
      fuzz_one "$t" &
      running=$((running + 1))
    done
    while [ "$running" -gt 0 ]; do
      wait -n || failed=1
      running=$((running - 1))
    done
    exit "$failed"
    ;;
  *)
    echo "usage: $0 demo|test|bench [all|stream]|fuzz [seconds [target...]]" >&2
    exit 2
    ;;
esac
