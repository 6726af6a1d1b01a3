#!/usr/bin/env bash
# Configures one build folder, build/<config>, as the test command builds
# it: "sanitize" with gcc under AddressSanitizer and UndefinedBehaviorSanitizer,
# "normal" with clang together with the fuzz programs and the benchmarks;
# warnings are errors in both.  The run command configures "normal" the same
# way, so that a run and a test run share one build.  Quiet unless it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
config=$1
dir=build/$config
case "$config" in
  # The sanitizer configuration compiles at -O1 with line tables only: what
  # the sanitizers' reports need (a stack of files and lines), at half the
  # compile time of -O2 with full debug information.
  sanitize) san=ON cc=gcc cxx=g++ once=OFF flags="-O1 -g1 -DNDEBUG" ;;
  normal) san=OFF cc=clang cxx=clang++ once=ON flags="-O2 -g -DNDEBUG" ;;
  *) echo "configure: no configuration '$config' (sanitize or normal)" >&2; exit 2 ;;
esac
# A build folder made with another compiler is made anew.
if [ -f "$dir/CMakeCache.txt" ] &&
   ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")\$" "$dir/CMakeCache.txt"; then
  rm -rf "$dir"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONGOL_SANITIZE=$san \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DMONGOL_WERROR=ON -DMONGOL_FUZZ=$once -DMONGOL_BUILD_BENCH=$once \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
