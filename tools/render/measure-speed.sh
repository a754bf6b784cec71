#!/usr/bin/env bash
# Measures dunmo-render's speed: a batch of 16 stereo 60-second files at 48 kHz (24-bit noise)
# rendered with --jobs 1 and with --jobs 2, and one of those files alone. Prints the median
# wall-clock time of each over the rounds, the batch speed-up and the single file's real-time
# factor (whole process: start, reading, rendering, writing), with the machine's load average.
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

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Appends the wall-clock seconds of one run of the command to the list named first.
time_run() {
    local list=$1 start end
    shift
    rm -rf "$work/out"
    start=$(now)
    "$@" > /dev/null
    end=$(now)
    results[$list]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') "
}

echo "dunmo-render speed: $files files of $seconds s, stereo, $rate Hz, 24-bit; $rounds rounds; $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A results
for round in $(seq "$rounds"); do
    # Alternated, so a change in the machine's load touches both alike.
    time_run jobs1 "$render" -q --jobs 1 "$work/in" -o "$work/out"
    time_run jobs2 "$render" -q --jobs 2 "$work/in" -o "$work/out"
    time_run single "$render" -q "$work/in/stem01.wav" -o "$work/single.wav"
done

jobs1=$(echo ${results[jobs1]} | tr ' ' '\n' | median)
jobs2=$(echo ${results[jobs2]} | tr ' ' '\n' | median)
single=$(echo ${results[single]} | tr ' ' '\n' | median)

echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'batch --jobs 1: %6.2f s   (rounds: %s)\n' "$jobs1" "${results[jobs1]}"
printf 'batch --jobs 2: %6.2f s   (rounds: %s)\n' "$jobs2" "${results[jobs2]}"
printf 'speed-up:       %6.2fx\n' "$(awk -v a="$jobs1" -v b="$jobs2" 'BEGIN { print a / b }')"
printf 'one file:       %6.3f s = %.0fx real time   (rounds: %s)\n' "$single" "$(awk -v a="$seconds" -v b="$single" 'BEGIN { print a / b }')" "${results[single]}"
