#!/usr/bin/env bash
# Sets up a fresh machine, builds the normal and the sanitizer configurations
# and runs the whole test suite in both.  Fails when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The set-up installed HarfBuzz, Noto Sans Mongolian and the Unicode data:
# the tests that compare with them fail, not skip, when one is missing.
export MONGOL_REFERENCES_REQUIRED=1

jobs=$(nproc)
status=0
# The sanitizer configuration builds with gcc and the normal one with clang,
# so that both compilers see every line; warnings are errors in both.
for config in sanitize normal; do
  dir=build/$config
  if [ "$config" = sanitize ]; then
    san=ON cc=gcc cxx=g++
  else
    san=OFF cc=clang cxx=clang++
  fi
  # A build folder made with another compiler is made anew.
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONGOL_SANITIZE=$san \
    -DMONGOL_WERROR=ON -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $config build ($cxx)"
  if ! (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" --timeout 600); then
    status=1
  fi
done
exit $status
