#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its figures as ratios against a reference measured
# in the same run (FFTW for the transforms, the convolver and the instance's floor; LSP's FIR
# equalizer and sox for whole-plug-in processing; a pass of std::log and the 0.3 ms budget for the
# display frame's curve work; LSP's equalizer editor for the open editor's CPU). FFTW, sox and LSP
# are installed for the benchmarks only.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-packages.sh
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for p in libfftw3-dev sox lsp-plugins-vst; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p"
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=ON "${launcher[@]}"
cmake --build build-bench -j"$(nproc)" --target fft_bench process_bench display_bench editor_tick_bench editor_cpu_bench
build-bench/bench/fft_bench
build-bench/bench/process_bench
build-bench/bench/display_bench
# The editor frame builds a (never shown) editor, and the editor's CPU opens real ones: both need
# a display, the second one as large as the full-screen case.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a build-bench/bench/editor_tick_bench
    xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/editor_cpu_bench
else
    build-bench/bench/editor_tick_bench
    build-bench/bench/editor_cpu_bench
fi
