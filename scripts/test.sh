#!/usr/bin/env bash
# Sets up a fresh machine, builds the normal and the sanitizer configurations
# and runs the whole test suite in both.  Fails when any build or test fails.
# Prints how long each build and each test run took.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The set-up installed HarfBuzz, Noto Sans Mongolian and the Unicode data:
# the tests that compare with them fail, not skip, when one is missing.
export MONGOL_REFERENCES_REQUIRED=1
# The set-up installed ccache, which the build uses: paths under the checkout
# are hashed relative to it, so that another clone of the same tree reuses
# what an earlier build compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

jobs=$(nproc)
status=0
started=$SECONDS
# The sanitizer configuration builds with gcc and the normal one with clang,
# so that both compilers see every line; warnings are errors in both.  The
# fuzz programs (which need clang) and the benchmarks are built once, in the
# normal configuration.
for config in sanitize normal; do
  dir=build/$config
  if [ "$config" = sanitize ]; then
    san=ON cc=gcc cxx=g++ once=OFF
  else
    san=OFF cc=clang cxx=clang++ once=ON
  fi
  # A build folder made with another compiler is made anew.
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  step=$SECONDS
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONGOL_SANITIZE=$san \
    -DMONGOL_WERROR=ON -DMONGOL_FUZZ=$once -DMONGOL_BUILD_BENCH=$once \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== build: $config ($cxx): $((SECONDS - step)) s"
  step=$SECONDS
  echo "== tests: $config build ($cxx)"
  if ! (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" --timeout 600); then
    status=1
  fi
  echo "== tests: $config: $((SECONDS - step)) s"
done
echo "== all: $((SECONDS - started)) s"
exit $status
