#!/usr/bin/env bash
# Builds XOV Calderwisp and the test host and installs the plug-in into ~/.vst (installing what
# the build needs). ./test.sh builds the tests.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-packages.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build -j"$(nproc)" --target XOVCalderwisp_VST kestrune-vsthost
cmake --install build
echo "Installed: $HOME/.vst/XOV Calderwisp.so"
