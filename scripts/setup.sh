#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that the build, the tests and
# the benchmarks need and that is missing.  Does nothing when all are there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev ccache
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  unicode-data fonts-noto-core python3-fonttools
  libharfbuzz-dev libharfbuzz-bin
  # The X11 display, and a virtual X server with a screenshot tool for its tests.
  libx11-dev libxtst-dev xvfb x11-apps
  # A small window manager, for the test that uses the notepad as a person does,
  # the keyboard layouts it switches between, and zlib for its pictures.
  twm x11-xkb-utils xkb-data zlib1g-dev
  # real fonts: FreeType and fontconfig, and the fonts of the face table
  fonts-liberation2 fonts-noto-cjk libfreetype-dev libfontconfig-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; fetch them once before installing.
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
