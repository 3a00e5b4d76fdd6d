#!/usr/bin/env bash
# Takes a picture of the editor: the built plug-in in the test host under a virtual display, at
# its default size (a fresh settings folder, so no stored scale or size applies), with pink noise
# playing through it. Build first (./build.sh or ./test.sh).
#
#   tools/editor-screenshot.sh [OUTPUT.png]      (default: a new file in the temporary folder)
#   tools/editor-screenshot.sh docs/editor.png   (the README's picture)
set -euo pipefail

if [ $# -gt 0 ]; then
    out="$(realpath -m -- "$1")"
else
    out="$(mktemp --tmpdir editor-XXXXXX.png)"
fi
cd "$(dirname "$0")/.."

host=build/tools/kestrune-vsthost
plugin="build/XOVCalderwisp_artefacts/Release/VST/XOV Calderwisp.so"

for f in "$host" "$plugin"; do
    [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

settings="$(mktemp -d)"
trap 'rm -rf "$settings"' EXIT
mkdir -p "$(dirname "$out")"

XDG_CONFIG_HOME="$settings" xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$host" "$plugin" --editor-screenshot "$out" --wait 2000
