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
# so that both compilers see every line (scripts/configure.sh).
for config in sanitize normal; do
  dir=build/$config
  step=$SECONDS
  bash scripts/configure.sh "$config"
  cmake --build "$dir" -j "$jobs"
  echo "== build: $config: $((SECONDS - step)) s"
  step=$SECONDS
  echo "== tests: $config build"
  if ! (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" --timeout 600); then
    status=1
  fi
  echo "== tests: $config: $((SECONDS - step)) s"
done
echo "== all: $((SECONDS - started)) s"
exit $status
