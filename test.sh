#!/usr/bin/env bash
# Builds everything and runs the whole test suite (installing what it needs):
# the unit and integration tests, then the concurrency tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-packages.sh
jobs="$(nproc)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=ON "${launcher[@]}"
cmake --build build -j"$jobs"

# The standard plug-in validator is one of the tests when PLUGINVAL names it (.ci/run sets it).
if [ -z "${PLUGINVAL:-}" ] && [ -f ../shared/tools/pluginval ]; then
    PLUGINVAL="$(cd ../shared/tools && pwd)/pluginval"
    export PLUGINVAL
fi
[ -n "${PLUGINVAL:-}" ] || echo "PLUGINVAL is not set: the pluginval test will be skipped (see README)"

# Tests that open windows run under a virtual display.
run() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    else
        "$@"
    fi
}
run ctest --test-dir build --output-on-failure -j"$jobs"

# Concurrency tests (suites named *Concurrency) once more with ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_BUILD_TESTS=ON -DKESTRUNE_TSAN=ON "${launcher[@]}"
cmake --build build-tsan -j"$jobs" --target unit_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    run build-tsan/tests/unit_tests --gtest_filter='*Concurrency*.*:FasterFFTAnalyzerProcessor*'
