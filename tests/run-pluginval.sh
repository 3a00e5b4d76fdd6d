#!/usr/bin/env bash
# Runs the standard plug-in validator at its strictest on the built plug-in, when $PLUGINVAL
# names the validator; reports "skipped" (exit 77) when it does not.
#   run-pluginval.sh PLUGIN.so OUTPUT_FOLDER
# $PLUGINVAL_EXTRA_ARGS adds validator options for a local run (e.g. --skip-gui-tests).
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PLUGIN.so OUTPUT_FOLDER" >&2
    exit 2
fi
plugin="$1"
out="$2"

if [ -z "${PLUGINVAL:-}" ]; then
    echo "PLUGINVAL is not set: the validator is skipped. To run it, set PLUGINVAL to a pluginval"
    echo "binary (Tracktion's plug-in validator, https://github.com/Tracktion/pluginval)."
    exit 77
fi
if [ ! -f "$PLUGINVAL" ] || [ ! -x "$PLUGINVAL" ]; then
    echo "PLUGINVAL=$PLUGINVAL is not an executable" >&2
    exit 1
fi
if [ ! -f "$plugin" ]; then
    echo "no plug-in at $plugin" >&2
    exit 1
fi

mkdir -p "$out"
config="$(mktemp -d "$out/config-XXXXXX")"
trap 'rm -rf "$config"' EXIT
log="$out/pluginval.log"

extra=()
if [ -n "${PLUGINVAL_EXTRA_ARGS:-}" ]; then
    read -r -a extra <<< "$PLUGINVAL_EXTRA_ARGS"
fi

# The validator opens the editor: it needs a display.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi

XDG_CONFIG_HOME="$config" "${display[@]}" "$PLUGINVAL" --strictness-level 10 --validate-in-process \
    --output-dir "$out" "${extra[@]}" --validate "$plugin" > "$log" 2>&1
status=$?
cat "$log"

last="$(tr -d '\r' < "$log" | grep -v '^[[:space:]]*$' | tail -n 1 | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')"
if [ "$status" -ne 0 ] || [ "$last" != "SUCCESS" ]; then
    echo "pluginval failed: exit status $status, last line \"$last\"" >&2
    exit 1
fi
echo "pluginval passed"
