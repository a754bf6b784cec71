#!/usr/bin/env bash
# Configures and builds everything (plug-in formats, tests, benchmarks, tools) in Release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"
jobs="${DUNMO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs"
