#!/usr/bin/env bash
# Measures what the open editor costs while the transport plays (Sync, 1/4 at 120 BPM): the process
# CPU time (user + system) of the editor host with and without the editor, alternating, under Xvfb.
# CPU time rather than wall clock, because the machine's cores are shared.
# Usage: tools/measure-editor-cpu.sh [rounds] [seconds]     (defaults: 3 rounds of 30 s each)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"
rounds="${1:-3}"
seconds="${2:-30}"
host="$build_dir/tools/DunmoEditorHost_artefacts/Release/DunmoEditorHost"
bundle="$build_dir/KorrandDunmo_artefacts/Release/VST3/Korrand Dunmo.vst3"

# The host is built on demand, not with the rest of the tree.
cmake --build "$build_dir" --target DunmoEditorHost > /dev/null

# The editor reads and may write its settings file: keep it away from the user's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

percent()
{
    HOME="$home" xvfb-run -a -s "-screen 0 1100x640x24" "$host" "$bundle" --seconds "$seconds" "$@" \
        | sed -n 's/.*= \([0-9.]*\) % of one core/\1/p'
}

without=()
with=()
for ((i = 1; i <= rounds; ++i)); do
    without+=("$(percent --no-editor)")
    with+=("$(percent)")
    echo "round $i: without editor ${without[-1]} %, with editor ${with[-1]} % of one core"
done

median()
{
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

m_without="$(median "${without[@]}")"
m_with="$(median "${with[@]}")"
echo "median: without editor $m_without %, with editor $m_with %, editor $(awk -v a="$m_with" -v b="$m_without" 'BEGIN { printf "%.1f", a - b }') % of one core"
