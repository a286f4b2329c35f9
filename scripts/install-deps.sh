#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only those missing.
# Usage: scripts/install-deps.sh [--tests]   (--tests adds the real-host, benchmark, fuzzing and
# editor-window packages: a virtual X server, Mesa's software OpenGL, EGL, xdotool)
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config dpf-source nlohmann-json3-dev libfftw3-dev
          libgl-dev libx11-dev libxext-dev libxcursor-dev libxrandr-dev librsvg2-dev libpng-dev)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev libzita-convolver-dev ardour python3
            clang libclang-rt-14-dev xvfb xauth xdotool libgl1-mesa-dri libegl-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
