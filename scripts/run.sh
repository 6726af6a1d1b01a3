#!/usr/bin/env bash
# Sets up a fresh machine, builds the normal configuration and runs the
# notepad program on a document (default: the sample document).
set -euo pipefail
cd "$(dirname "$0")/.."
doc=${1:-samples/sample.kql}

bash scripts/setup.sh
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONGOL_SANITIZE=OFF >/dev/null
cmake --build build/normal -j "$(nproc)"
if [ -x build/normal/bin/tavrel ]; then
  exec build/normal/bin/tavrel "$doc"
fi
# Until the notepad exists, the view's viewer shows the document: in a
# window when a display opens, else it writes a PNG file and prints its path.
echo "run: the notepad program (tavrel) is not part of this build yet; showing the document in the viewer." >&2
exec build/normal/bin/view_viewer "$doc"
