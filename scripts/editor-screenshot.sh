#!/usr/bin/env bash
# Builds the plug-in and the project's host, opens the editor in a window on a virtual X
# server (Xvfb, Mesa's software OpenGL) and writes a PNG screenshot of it: the editor's look
# without a desktop or a DAW. Installs missing Debian packages first.
# Usage: scripts/editor-screenshot.sh [OUT.png] [--bundle PATH.vst3] [--frames N]
#   OUT.png   default out/velmor-editor.png
#   --bundle  another plug-in bundle (default: the one built here)
#   --frames  run-loop frames before the picture is taken (default 30, about half a second)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage="usage: $0 [OUT.png] [--bundle PATH.vst3] [--frames N]"
out="$root/out/velmor-editor.png"
bundle=""
frames=30
while [ $# -gt 0 ]; do
  case "$1" in
    --bundle) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; bundle=$2; shift 2 ;;
    --frames) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; frames=$2; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) out=$1; shift ;;
  esac
done

# The virtual X server and Mesa's drivers are among the test packages.
"$root/scripts/install-deps.sh" --tests

build="$root/build-plugin"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target Velmor-vst3 velmor-host
[ -n "$bundle" ] || bundle="$build/bin/Velmor.vst3"

mkdir -p "$(dirname "$out")"
# llvmpipe draws as it would on a machine without a GPU; the screen is larger than the editor.
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp -noreset" \
  "$build/tools/vst3host/velmor-host" --bundle "$bundle" --screenshot "$out" --frames "$frames"
echo "wrote $out"
