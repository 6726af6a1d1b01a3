#!/usr/bin/env bash
# Sets up a fresh machine, builds the notepad program and what it loads in
# the normal configuration (configured as the test command configures it,
# so that the two share one build), and runs it on a document (default: the
# sample document).  The build prints its progress in steps of a tenth and
# any error; its whole output is in build/normal/run-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."
doc=${1:-samples/sample.kql}

bash scripts/setup.sh
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/configure.sh normal
log=build/normal/run-build.log
# The program, the registration tool and the libraries loaded by name.
targets=(tavrel platform_regsvr Kesmo Quorvik Zentor Halvex ostrel)
echo "building ${targets[*]} (the whole output goes to $log)"
set +e
NINJA_STATUS='[%p] ' cmake --build build/normal -j "$(nproc)" --target "${targets[@]}" 2>&1 | tee "$log" |
  awk '/^\[ *[0-9]+%\]/ {
         n = substr($0, 2, index($0, "%") - 2) + 0
         if (int(n / 10) * 10 > last) { last = int(n / 10) * 10; print "  " last "%"; fflush() }
         next
       }
       /error|FAILED/ { print; fflush() }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "run: the build failed; its whole output is in $log" >&2
  exit 1
fi

# The notepad reaches the editor control by its class id through the
# registry: the control's library registers itself first.  tavrel shows its
# window when a display opens, else it writes tavrel-window.png (or
# $TAVREL_PNG) and prints its path.
build/normal/bin/platform_regsvr build/normal/lib/libKesmo.so
exec build/normal/bin/tavrel "$doc"
