#!/usr/bin/env bash
# Measures dunmo-render's speed: a batch of 16 stereo 60-second files at 48 kHz (24-bit noise)
# rendered with --jobs 1 and with --jobs 2, and one of those files alone. Prints the median and
# the best wall-clock time of each over the rounds, the batch speed-up and the single file's
# real-time factor (whole process: start, reading, rendering, writing), the CPU time, and the
# machine's load average. CPU time near the wall-clock time of --jobs 1 shows the machine was free.
#
#   tools/render/measure-speed.sh [build-dir] [rounds]     (defaults: build, 5)
set -euo pipefail

build_dir="${1:-build}"
rounds="${2:-5}"
render="$build_dir/tools/render/dunmo-render"
[ -x "$render" ] || { echo "no $render: build it first (cmake --build $build_dir --target dunmo-render)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/dunmo-speed.XXXXXX")"
trap 'rm -rf "$work"' EXIT

files=16 seconds=60 rate=48000 channels=2 bytes_per_sample=3
data_bytes=$((seconds * rate * channels * bytes_per_sample))

le32() { printf "$(printf '\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"; }
le16() { printf "$(printf '\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)))"; }

# A plain PCM WAV header, then random bytes: every 24-bit pattern is a valid sample.
mkdir "$work/in"
{
    printf 'RIFF'; le32 $((36 + data_bytes)); printf 'WAVEfmt '; le32 16; le16 1; le16 $channels; le32 $rate
    le32 $((rate * channels * bytes_per_sample)); le16 $((channels * bytes_per_sample)); le16 $((bytes_per_sample * 8))
    printf 'data'; le32 $data_bytes
    head -c $data_bytes /dev/urandom
} > "$work/in/stem01.wav"
for i in $(seq -w 2 $files); do cp "$work/in/stem01.wav" "$work/in/stem$i.wav"; done
# The copies' write-back to disk would otherwise run in the kernel during the first rounds; one
# untimed batch brings the program and its libraries into memory.
sync
"$render" -q --jobs 2 "$work/in" -o "$work/out"
sync

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Appends the wall-clock seconds of one run of the command to the list named first, and its CPU
# seconds (user + system) to the list named "<first>_cpu".
declare -A results
time_run() {
    local list=$1 times
    shift
    rm -rf "$work/out"
    times=$( { TIMEFORMAT='%R %U %S'; time "$@" > /dev/null; } 2>&1 | tail -n 1)
    read -r real user sys <<< "$times"
    results[$list]+="$real "
    results[${list}_cpu]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }') "
}

echo "dunmo-render speed: $files files of $seconds s, stereo, $rate Hz, 24-bit; $rounds rounds; $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

for round in $(seq "$rounds"); do
    # Alternated, so a change in the machine's load touches both alike.
    time_run jobs1 "$render" -q --jobs 1 "$work/in" -o "$work/out"
    time_run jobs2 "$render" -q --jobs 2 "$work/in" -o "$work/out"
    time_run single "$render" -q "$work/in/stem01.wav" -o "$work/single.wav"
done

echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
# The median, and the best run: on a shared machine the best is the one other work disturbed least.
best() { tr ' ' '\n' | grep . | sort -n | head -n 1; }
for run in jobs1 jobs2 single; do
    printf '%-7s wall: median %6.3f s, best %6.3f s; CPU (user + system): median %6.3f s  (runs: %s)\n' "$run" \
        "$(median <<< "${results[$run]}")" "$(best <<< "${results[$run]}")" "$(median <<< "${results[${run}_cpu]}")" "${results[$run]}"
done
for pick in median best; do
    awk -v a="$($pick <<< "${results[jobs1]}")" -v b="$($pick <<< "${results[jobs2]}")" -v s="$($pick <<< "${results[single]}")" \
        -v len="$seconds" -v pick="$pick" \
        'BEGIN { printf "%-6s: batch speed-up with --jobs 2: %.2fx; one file: %.0fx real time\n", pick, a / b, len / s }'
done
