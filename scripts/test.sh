#!/usr/bin/env bash
# Sets up a fresh machine, builds the normal and the sanitizer configurations
# and runs the whole test suite in both.  Fails when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
status=0
for config in sanitize normal; do
  dir=build/$config
  if [ "$config" = sanitize ]; then san=ON; else san=OFF; fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONGOL_SANITIZE=$san >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $config build"
  if ! (cd "$dir" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" --timeout 600); then
    status=1
  fi
done
exit $status
