#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 and its tests with MinGW-w64 (run install-deps.sh --windows first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_WINDOWS_BUILD_DIR:-$root/build-windows}"
linux_build_dir="${DUNMO_BUILD_DIR:-$root/build}"
jobs="${DUNMO_JOBS:-$(nproc)}"

deps_prefix="$("$root/scripts/build-windows-deps.sh")"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DDUNMO_MINGW_DEPS_PREFIX="$deps_prefix" \
    -DDUNMO_LINUX_REFERENCE_DIR="$linux_build_dir/tests/host/reference" \
    -DDUNMO_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --parallel "$jobs"
