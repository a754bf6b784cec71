#!/usr/bin/env bash
# Runs one of the outside validators (pluginval, Steinberg's VST3 validator) on a built bundle and
# judges its output. Skips (exit 77) when the validators are not beside the project: a clone on its
# own has none.
# Usage: run-validator.sh <validators dir> <log> <pluginval|vst3> <script> [args...]
set -uo pipefail
dir="$1"
log="$2"
kind="$3"
script="$4"
shift 4

if [ ! -x "$dir/$script" ]; then
    echo "no $dir/$script: skipped"
    exit 77
fi

# A module's path (what the build knows) names its bundle, which is what the validators load.
args=()
for arg in "$@"; do
    case "$arg" in
        *.vst3/Contents/*) arg="${arg%%.vst3/Contents/*}.vst3" ;;
    esac
    args+=("$arg")
done

mkdir -p "$(dirname "$log")"
"$dir/$script" "${args[@]}" > "$log" 2>&1
rc=$?

case "$kind" in
    pluginval)
        # pluginval prints one "!!! Test" line per failed check and no verdict of its own.
        failed=$(grep -E '^!!! Test|\*\*\* FAILED' "$log")
        ran=$(grep -c '^Starting tests in: ' "$log")
        ;;
    vst3)
        failed=$(grep -F '[Failed]' "$log")
        ran=$(grep -cE 'Result: [0-9]+ tests passed, 0 tests failed' "$log")
        ;;
esac

if [ "$rc" -ne 0 ] || [ -n "$failed" ] || [ "$ran" -eq 0 ]; then
    # The failures first, then the end of the log, where a crash shows.
    [ -n "$failed" ] && echo "$failed"
    tail -n 60 "$log"
    echo "FAIL: $script ${args[*]} (exit $rc); full log: $log"
    exit 1
fi
echo "passed: $script ${args[*]}"
