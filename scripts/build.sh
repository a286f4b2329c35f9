#!/usr/bin/env bash
# Builds the VST3 plug-in, installs the bundle into ~/.vst3 and renders a short WAV through
# it with the project's own test host. Installs missing Debian packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"

build="$root/build-plugin"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target Velmor-vst3 velmor-host

bundle="$build/bin/Velmor.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Velmor.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Velmor.vst3"

mkdir -p "$root/out"
"$build/tools/vst3host/velmor-host" --bundle "$HOME/.vst3/Velmor.vst3" \
    --rate 48000 --block 512 --seconds 2 --out "$root/out/velmor-render.wav"
echo "rendered $root/out/velmor-render.wav (mono test signal in, 8 channels out)"
