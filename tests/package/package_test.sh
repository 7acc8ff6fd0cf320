#!/usr/bin/env bash
# Installs xerrt into a scratch prefix, moves the prefix (the installed tree
# must not depend on where it was installed), then builds the C consumer
# against it twice, through find_package(xerrt) and through pkg-config, runs
# both and compares their output with expected.txt. When the XML readers are
# installed, a C++ consumer of both is built the same two ways and its
# output compared with expected-readers.txt. With the readers, the README's
# example of xerrt-gen is built as it stands, through xerrt_generate in a
# C-only project and through pkg-config and the installed tool, and its
# output compared with the output the README gives; the CMake build is then
# changed in three ways that must rebuild what they change and no more.
#
#   package_test.sh --work DIR --source DIR --kind static|shared
#                   (--install-from BUILD_DIR | --rebuild) [options]
#
# --install-from installs an existing build tree, whose library is of the
# given kind; --rebuild first configures and builds the project in
# DIR/build with BUILD_SHARED_LIBS set for the kind, without tests, examples
# and benchmarks. Options: --config NAME, --libdir DIR (relative to the
# prefix), --cmake PATH, --cc PATH, --cxx PATH, --generator NAME,
# --werror ON|OFF, --pkg-config PATH (empty: that half is skipped and the
# test exits 77 after the CMake half has passed), --mix-with BUILD_DIR (a
# build of the other kind, installed last over a copy of the prefix: that
# install must warn that the prefix now holds both kinds).
#
# Nothing runs with LD_LIBRARY_PATH: a consumer of the shared library finds
# it through its run path, which CMake sets and a pkg-config build gives
# with -Wl,-rpath from the package's libdir variable.
set -euo pipefail

run() { printf '+ %s\n' "$*" >&2; "$@"; }
die() { printf 'package test: %s\n' "$*" >&2; exit 1; }

work='' src='' kind='' from='' rebuild=0 config=Release libdir=lib
cmake=cmake cc=cc cxx=c++ generator='' werror=OFF pkgconfig=pkg-config mixwith=''
unset LD_LIBRARY_PATH
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2; shift 2 ;;
    --source) src=$2; shift 2 ;;
    --kind) kind=$2; shift 2 ;;
    --install-from) from=$2; shift 2 ;;
    --rebuild) rebuild=1; shift ;;
    --config) config=$2; shift 2 ;;
    --libdir) libdir=$2; shift 2 ;;
    --cmake) cmake=$2; shift 2 ;;
    --cc) cc=$2; shift 2 ;;
    --cxx) cxx=$2; shift 2 ;;
    --generator) generator=$2; shift 2 ;;
    --werror) werror=$2; shift 2 ;;
    --pkg-config) pkgconfig=$2; shift 2 ;;
    --mix-with) mixwith=$2; shift 2 ;;
    *) die "unknown argument $1" ;;
  esac
done
[ -n "$work" ] || die "--work is required"
[ -n "$src" ] || die "--source is required"
case "$kind" in
  static) shared=OFF ;;
  shared) shared=ON ;;
  *) die "--kind must be static or shared" ;;
esac
if [ "$rebuild" = 0 ] && [ -z "$from" ]; then die "--install-from or --rebuild is required"; fi

gen=()
if [ -n "$generator" ]; then gen=(-G "$generator"); fi
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
work=$(cd "$work" && pwd)
# The scratch build of --rebuild is kept between runs so that a rerun is
# incremental; everything installed or built from the prefix starts afresh.
rm -rf "$work/stage" "$work/prefix" "$work/consumer-cmake" "$work/consumer-pc" \
       "$work/readers-cmake" "$work/readers-pc" "$work/mixed" "$work/readme"

if [ "$rebuild" = 1 ]; then
  from="$work/build"
  # Other compilers make CMake drop the cache, and with it the -D options
  # given: the build starts afresh instead.
  if [ "$(cat "$work/build.compilers" 2>/dev/null)" != "$cc $cxx" ]; then rm -rf "$from"; fi
  mkdir -p "$from"
  printf '%s\n' "$cc $cxx" >"$work/build.compilers"
  cfg=()
  if [ ! -f "$from/CMakeCache.txt" ]; then cfg=("${gen[@]}"); fi
  run "$cmake" -S "$src" -B "$from" "${cfg[@]}" \
      -DCMAKE_BUILD_TYPE="$config" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DBUILD_SHARED_LIBS="$shared" -DXERRT_WERROR="$werror" \
      -DXERRT_BUILD_TESTS=OFF -DXERRT_BUILD_EXAMPLES=OFF -DXERRT_BUILD_BENCH=OFF
  run "$cmake" --build "$from" --config "$config"
fi

out=$(run "$cmake" --install "$from" --config "$config" --prefix "$work/stage" 2>&1) || die "install failed: $out"
printf '%s\n' "$out" >&2
# CMake wraps the lines of a warning.
warned() { tr -s ' \n' '  ' <<<"$1" | grep -q 'is installed already'; }
if warned "$out"; then die "an install into an empty prefix warns"; fi
run mv "$work/stage" "$work/prefix"
prefix="$work/prefix"
lib="$prefix/$libdir"

# The prefix must hold the library of the kind under test and no other, so
# that each consumer below can only link that one.
case "$kind" in
  static) [ -f "$lib/libxerrt.a" ] || die "no $lib/libxerrt.a"
          ! ls "$lib"/libxerrt.so* >/dev/null 2>&1 || die "a shared library in a static install" ;;
  shared) ls "$lib"/libxerrt.so.* >/dev/null 2>&1 || die "no $lib/libxerrt.so.*"
          [ ! -f "$lib/libxerrt.a" ] || die "a static library in a shared install" ;;
esac

# check PROGRAM EXPECTED: runs it, compares its output with the file
# EXPECTED, and checks that it depends on the shared library exactly when
# the kind is shared.
check() {
  local prog=$1 expected=$2 out
  if ! out=$(run "$prog"); then die "$prog failed"; fi
  if [ "$out" != "$(cat "$expected")" ]; then
    printf 'unexpected output of %s:\n%s\n--- expected:\n%s\n' "$prog" "$out" "$(cat "$expected")" >&2
    exit 1
  fi
  if command -v readelf >/dev/null 2>&1; then
    local needed=no
    if readelf -d "$prog" | grep -q 'NEEDED.*libxerrt\.so'; then needed=yes; fi
    case "$kind:$needed" in
      static:yes) die "$prog depends on libxerrt.so" ;;
      shared:no) die "$prog does not depend on libxerrt.so" ;;
    esac
  fi
  printf '%s: output as expected\n' "$prog" >&2
}

# 1. CMake: a C-only project; its RPATH finds the shared library.
run "$cmake" -S "$here/consumer" -B "$work/consumer-cmake" "${gen[@]}" \
    -DCMAKE_BUILD_TYPE="$config" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
found=$(sed -n 's/^xerrt_DIR:PATH=//p' "$work/consumer-cmake/CMakeCache.txt")
[ "$found" = "$lib/cmake/xerrt" ] || die "find_package found xerrt in '$found', not in $lib/cmake/xerrt"
run "$cmake" --build "$work/consumer-cmake" --config "$config"
prog=$(find "$work/consumer-cmake" -type f -name consumer -perm -u+x | head -n 1)
[ -n "$prog" ] || die "the CMake consumer was not built"
check "$prog" "$here/expected.txt"  # the RPATH must find the library

# The readers, when installed, through the components of the same package.
readers=0
if [ -f "$lib/cmake/xerrt/xerrt-libxml2Targets.cmake" ] && [ -f "$lib/cmake/xerrt/xerrt-expatTargets.cmake" ]; then
  readers=1
  case "$kind" in
    static) [ -f "$lib/libxerrt_libxml2.a" ] && [ -f "$lib/libxerrt_expat.a" ] || die "no static readers in $lib" ;;
    shared) ls "$lib"/libxerrt_libxml2.so.* "$lib"/libxerrt_expat.so.* >/dev/null 2>&1 || die "no shared readers in $lib" ;;
  esac
  run "$cmake" -S "$here/readers" -B "$work/readers-cmake" "${gen[@]}" \
      -DCMAKE_BUILD_TYPE="$config" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  run "$cmake" --build "$work/readers-cmake" --config "$config"
  prog=$(find "$work/readers-cmake" -type f -name reader_consumer -perm -u+x | head -n 1)
  [ -n "$prog" ] || die "the CMake reader consumer was not built"
  check "$prog" "$here/expected-readers.txt"
else
  echo "the readers are not installed: their consumers are skipped" >&2
fi

# The README's example of xerrt-gen, which decodes through libxml2: its
# files are taken from the README, and its CMake project names only C.
example=0
if [ "$readers" = 1 ] && [ -x "$prefix/bin/xerrt-gen" ]; then
  example=1
  ex="$work/readme"
  run bash "$here/readme_files.sh" "$src/README.md" "$ex/files"
  run cp -a "$ex/files" "$ex/cmake-src"
  run "$cmake" -S "$ex/cmake-src" -B "$ex/cmake" "${gen[@]}" \
      -DCMAKE_BUILD_TYPE="$config" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  run "$cmake" --build "$ex/cmake" --config "$config"
  prog=$(find "$ex/cmake" -type f -name point -perm -u+x | head -n 1)
  [ -n "$prog" ] || die "the README's CMake example was not built"
  check "$prog" "$ex/files/point-output.txt"
  gendir="$ex/cmake/xerrt-gen/point"
  [ -f "$gendir/Geometry.h" ] || die "xerrt_generate wrote no $gendir/Geometry.h"

  # build WHAT: builds the example again after a change, keeping the log.
  build() {
    out=$(run "$cmake" --build "$ex/cmake" --config "$config" 2>&1) || die "$1: the build failed: $out"
    printf '%s\n' "$out" >&2
  }
  # A module touched but not changed compiles nothing again.
  sleep 1
  touch "$ex/cmake-src/Geometry.asn1"
  build "a touched module"
  if grep -q 'Building' <<<"$out"; then die "a module touched but unchanged was compiled again"; fi
  # A type added to the module is generated.
  sleep 1
  sed -i 's/^END$/Flag ::= BOOLEAN\nEND/' "$ex/cmake-src/Geometry.asn1"
  build "a type added"
  grep -q 'xerEnc_Flag' "$gendir/Geometry.h" || die "the type added to the module was not generated"
  # A renamed module configures again: new file names, the old files gone.
  sleep 1
  sed -i 's/^Geometry DEFINITIONS/Plane-Geometry DEFINITIONS/' "$ex/cmake-src/Geometry.asn1"
  sed -i 's/"Geometry\(Dec\.hpp\|\.h\)"/"Plane_Geometry\1"/' "$ex/cmake-src/point.c" "$ex/cmake-src/decode.cpp"
  build "a module renamed"
  [ -f "$gendir/Plane_Geometry.h" ] || die "the renamed module's files were not generated"
  [ ! -e "$gendir/Geometry.h" ] || die "the files of the module's old name were left in $gendir"
  check "$prog" "$ex/files/point-output.txt"

  # READER expat and PREFIX: the program decodes through libexpat, which it
  # links only through xerrt_generate, and its C names carry the prefix.
  run cp -a "$ex/files" "$ex/variant-src"
  sed -i 's/^xerrt_generate(point FILES Geometry.asn1 READER libxml2)$/xerrt_generate(point FILES Geometry.asn1 READER expat PREFIX Geo_)/' \
      "$ex/variant-src/CMakeLists.txt"
  grep -q 'READER expat' "$ex/variant-src/CMakeLists.txt" || die "the README's xerrt_generate line is not as expected"
  sed -i 's/OSXMLLibxml2Reader/OSXMLExpatReader/g' "$ex/variant-src/decode.cpp"
  sed -i 's/Point/Geo_Point/g' "$ex/variant-src/decode.cpp" "$ex/variant-src/point.c"
  run "$cmake" -S "$ex/variant-src" -B "$ex/variant" "${gen[@]}" \
      -DCMAKE_BUILD_TYPE="$config" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  run "$cmake" --build "$ex/variant" --config "$config"
  prog=$(find "$ex/variant" -type f -name point -perm -u+x | head -n 1)
  out=$(run "$prog") || die "the expat variant of the README's example failed"
  # The element names are the ASN.1 names; only a printed C name may differ.
  [ "${out//Geo_Point/Point}" = "$(cat "$ex/files/point-output.txt")" ] ||
      die "unexpected output of the expat variant: $out"
  echo "READER expat with PREFIX Geo_: output as expected" >&2

  # READER builtin: the program decodes through the library's own reader.
  run cp -a "$ex/files" "$ex/builtin-src"
  sed -i 's/^xerrt_generate(point FILES Geometry.asn1 READER libxml2)$/xerrt_generate(point FILES Geometry.asn1 READER builtin)/' \
      "$ex/builtin-src/CMakeLists.txt"
  grep -q 'READER builtin' "$ex/builtin-src/CMakeLists.txt" || die "the README's xerrt_generate line is not as expected"
  sed -i 's/OSXMLLibxml2Reader/OSXMLBuiltinReader/g' "$ex/builtin-src/decode.cpp"
  run "$cmake" -S "$ex/builtin-src" -B "$ex/builtin" "${gen[@]}" \
      -DCMAKE_BUILD_TYPE="$config" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  run "$cmake" --build "$ex/builtin" --config "$config"
  prog=$(find "$ex/builtin" -type f -name point -perm -u+x | head -n 1)
  check "$prog" "$ex/files/point-output.txt"
  echo "READER builtin: output as expected" >&2
else
  echo "xerrt-gen or the readers are not installed: the README's example is skipped" >&2
fi

# 2. pkg-config, with the strictest C flags; --static brings in the C++
# run-time libraries that a static library needs, and a shared library is
# found at run time through the run path given here.
if [ -z "$pkgconfig" ] || ! command -v "$pkgconfig" >/dev/null 2>&1; then
  echo "pkg-config is not installed: the pkg-config consumer is skipped" >&2
  exit 77
fi
export PKG_CONFIG_PATH="$lib/pkgconfig"
static=() rpath=()
if [ "$kind" = static ]; then static=(--static); fi
if [ "$kind" = shared ]; then rpath=("-Wl,-rpath,$(run "$pkgconfig" --variable=libdir xerrt)"); fi
read -r -a cflags <<<"$(run "$pkgconfig" --cflags xerrt)"
read -r -a libs <<<"$(run "$pkgconfig" --libs "${static[@]}" xerrt)"
mkdir -p "$work/consumer-pc"
run "$cc" -std=c99 -pedantic-errors -Wall -Wextra -Werror "${cflags[@]}" \
    "$here/consumer.c" -o "$work/consumer-pc/consumer" "${libs[@]}" ${rpath[@]+"${rpath[@]}"}
check "$work/consumer-pc/consumer" "$here/expected.txt"

if [ "$readers" = 1 ]; then
  read -r -a cflags <<<"$(run "$pkgconfig" --cflags xerrt-libxml2 xerrt-expat)"
  read -r -a libs <<<"$(run "$pkgconfig" --libs "${static[@]}" xerrt-libxml2 xerrt-expat)"
  mkdir -p "$work/readers-pc"
  run "$cxx" -std=c++17 -Wall -Wextra -Werror "${cflags[@]}" \
      "$here/reader_consumer.cpp" -o "$work/readers-pc/reader_consumer" "${libs[@]}" \
      ${rpath[@]+"${rpath[@]}"}
  check "$work/readers-pc/reader_consumer" "$here/expected-readers.txt"
fi

if [ "$example" = 1 ]; then
  # The README's commands, run as they stand with the installed tool on the
  # path; cc and c++ are this build's compilers, with warnings as errors.
  mkdir -p "$ex/bin" "$ex/pc"
  realcc=$(command -v "$cc") && realcxx=$(command -v "$cxx") || die "no compiler $cc or $cxx"
  printf '#!/bin/sh\nexec "%s" -pedantic-errors -Wall -Wextra -Werror "$@"\n' "$realcc" >"$ex/bin/cc"
  printf '#!/bin/sh\nexec "%s" -Wall -Wextra -Werror "$@"\n' "$realcxx" >"$ex/bin/c++"
  chmod +x "$ex/bin/cc" "$ex/bin/c++"
  run cp "$ex/files/Geometry.asn1" "$ex/files/point.c" "$ex/files/decode.cpp" "$ex/pc/"
  if ! out=$(cd "$ex/pc" && PATH="$prefix/bin:$ex/bin:$PATH" run bash -e "$ex/files/build.sh"); then
    die "the README's pkg-config commands failed"
  fi
  if [ "$out" != "$(cat "$ex/files/point-output.txt")" ]; then
    printf 'unexpected output of the README'"'"'s commands:\n%s\n--- expected:\n%s\n' "$out" \
        "$(cat "$ex/files/point-output.txt")" >&2
    exit 1
  fi
  echo "the README's pkg-config commands: output as expected" >&2
  check "$ex/pc/point" "$ex/files/point-output.txt"
  # The README's C program over the generated C entry points, both readers.
  mkdir -p "$ex/pc-c"
  run cp "$ex/files/Geometry.asn1" "$ex/files/point_c.c" "$ex/files/point.xml" "$ex/pc-c/"
  if ! out=$(cd "$ex/pc-c" && PATH="$prefix/bin:$ex/bin:$PATH" run bash -e "$ex/files/build-c.sh"); then
    die "the README's pkg-config commands of the C program failed"
  fi
  if [ "$out" != "$(cat "$ex/files/point_c-output.txt")" ]; then
    printf 'unexpected output of the README'"'"'s C program:\n%s\n--- expected:\n%s\n' "$out" \
        "$(cat "$ex/files/point_c-output.txt")" >&2
    exit 1
  fi
  echo "the README's C program through pkg-config: output as expected" >&2
fi

# 3. Both kinds in one prefix: the second install warns.
if [ -n "$mixwith" ]; then
  run cp -a "$prefix" "$work/mixed"
  out=$(run "$cmake" --install "$mixwith" --config "$config" --prefix "$work/mixed" 2>&1) \
      || die "install over the prefix failed: $out"
  printf '%s\n' "$out" >&2
  warned "$out" || die "installing both kinds into one prefix gave no warning"
  echo "installing the other kind over the prefix warns" >&2
fi
