#!/usr/bin/env bash
# Sets up a fresh machine, builds the normal configuration and runs the
# notepad program on a document (default: the sample document).
set -euo pipefail
cd "$(dirname "$0")/.."
doc=${1:-samples/sample.kql}

bash scripts/setup.sh
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONGOL_SANITIZE=OFF >/dev/null
cmake --build build/normal -j "$(nproc)"

# The notepad reaches the editor control by its class id through the
# registry: the control's library registers itself first.  tavrel shows its
# window when a display opens, else it writes tavrel-window.png (or
# $TAVREL_PNG) and prints its path.
build/normal/bin/platform_regsvr build/normal/lib/libKesmo.so
exec build/normal/bin/tavrel "$doc"
