#!/usr/bin/env bash
# Measures what the editor costs while the mouse drags over the curve, the transport playing (Sync,
# 1/4 at 120 BPM): the editor host's process CPU time (user + system) under Xvfb, with xdotool
# pressing and moving the mouse as a user would, against the same host without its editor.
# Usage: tools/measure-editor-drag-cpu.sh <point|selection|paint> [rounds] [seconds]
#   point      a point of the default curve dragged up and down
#   selection  22 points added by double-clicks, all selected (Ctrl+A) and dragged as one
#   paint      the paint tool on a 1/64 grid, dragged back and forth across every cell
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"
mode="${1:-point}"
rounds="${2:-3}"
seconds="${3:-20}"
host="$build_dir/tools/DunmoEditorHost_artefacts/Release/DunmoEditorHost"
bundle="$build_dir/KorrandDunmo_artefacts/Release/VST3/Korrand Dunmo.vst3"

case "$mode" in point | selection | paint) ;; *) echo "unknown mode: $mode" >&2; exit 2 ;; esac
command -v xdotool > /dev/null || { echo "xdotool is missing: run scripts/install-deps.sh" >&2; exit 2; }
cmake --build "$build_dir" --target DunmoEditorHost > /dev/null

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# The plot at the default size (1100 x 640, the window at the screen's corner): the curve editor at
# (32, 216), its plot 18 px in and 16 px down, 500 x 338.
plot_x() { awk -v p="$1" 'BEGIN { printf "%d", 32 + 18 + 500 * p }'; }
plot_y() { awk -v l="$1" 'BEGIN { printf "%d", 216 + 16 + 338 * (1 - l) }'; }

# The setup and the gesture, as one xdotool command line each: the chained form runs in one process.
setup=()
gesture=()
steps=$((seconds * 60))
case "$mode" in
    point)
        # The default curve's second point sits at phase 0.55, level 1.
        setup=(mousemove "$(plot_x 0.55)" "$(plot_y 1.0)" mousedown 1)
        for ((i = 0; i < steps; ++i)); do
            gesture+=(mousemove "$(plot_x 0.55)" "$(plot_y "$(awk -v i="$i" 'BEGIN { printf "%.3f", 0.5 + 0.45 * sin (i / 20) }')")" sleep 0.016)
        done
        ;;
    selection)
        setup=(mousemove "$(plot_x 0.5)" "$(plot_y 0.05)" click 1)
        for ((i = 1; i <= 22; ++i)); do
            setup+=(mousemove "$(plot_x "$(awk -v i="$i" 'BEGIN { printf "%.4f", i / 23 }')")" "$(plot_y 0.02)" click --repeat 2 --delay 80 1 sleep 0.1)
        done
        setup+=(key ctrl+a mousemove "$(plot_x 0.55)" "$(plot_y 1.0)" mousedown 1)
        for ((i = 0; i < steps; ++i)); do
            gesture+=(mousemove "$(plot_x "$(awk -v i="$i" 'BEGIN { printf "%.3f", 0.55 + 0.02 * sin (i / 15) }')")" "$(plot_y "$(awk -v i="$i" 'BEGIN { printf "%.3f", 0.6 + 0.35 * sin (i / 20) }')")" sleep 0.016)
        done
        ;;
    paint)
        setup=(mousemove "$(plot_x 0.5)" "$(plot_y 0.05)" click 1 key b)
        for ((i = 0; i < 4; ++i)); do setup+=(click 4 sleep 0.05); done
        setup+=(mousemove "$(plot_x 0.0)" "$(plot_y 0.3)" mousedown 1)
        for ((i = 0; i < steps; ++i)); do
            gesture+=(mousemove "$(plot_x "$(awk -v i="$i" 'BEGIN { t = (i % 240) / 120; if (t > 1) t = 2 - t; printf "%.4f", t }')")" "$(plot_y "$(awk -v i="$i" 'BEGIN { printf "%.3f", 0.3 + 0.2 * sin (i / 30) }')")" sleep 0.016)
        done
        ;;
esac

percent()
{
    HOME="$home" xvfb-run -a -s "-screen 0 1100x640x24" bash -c '
        "$@" > "$HOME/host.log" 2>&1 &
        host=$!
        if [ -n "$SETUP" ]; then
            sleep 1.5
            xdotool $SETUP
            xdotool $GESTURE mouseup 1 &
        fi
        wait $host
        sed -n "s/.*= \([0-9.]*\) % of one core/\1/p" "$HOME/host.log"' _ "$host" "$bundle" --seconds "$seconds" "$@"
}

without=()
dragging=()
for ((i = 1; i <= rounds; ++i)); do
    without+=("$(SETUP="" GESTURE="" percent --no-editor)")
    dragging+=("$(SETUP="${setup[*]}" GESTURE="${gesture[*]}" percent)")
    echo "round $i: without editor ${without[-1]} %, editor open and $mode drag ${dragging[-1]} % of one core"
done

median()
{
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

m_without="$(median "${without[@]}")"
m_dragging="$(median "${dragging[@]}")"
echo "median: without editor $m_without %, $mode drag $m_dragging %, editor while dragging $(awk -v a="$m_dragging" -v b="$m_without" 'BEGIN { printf "%.1f", a - b }') % of one core"
