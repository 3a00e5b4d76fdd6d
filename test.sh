#!/usr/bin/env bash
# Builds everything and runs the whole test suite (installing what it needs).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-packages.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=ON "${launcher[@]}"
cmake --build build -j"$(nproc)"
# Tests that open windows run under a virtual display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
exec ctest --test-dir build --output-on-failure -j"$(nproc)"
