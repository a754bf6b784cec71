#!/usr/bin/env bash
# Installs the build dependencies, builds everything and runs the whole test suite: the Linux
# tests, the sanitizer and fuzzing runs, then the cross-built Windows tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"
windows_build_dir="${DUNMO_WINDOWS_BUILD_DIR:-$root/build-windows}"

"$root/scripts/install-deps.sh" --windows
"$root/scripts/build.sh"

# The Linux host tests write the output that the Windows host tests compare theirs with. This run
# also makes the Linux release packages in dist/ (the PackageBuild fixture) and tests them.
(cd "$build_dir" && ctest --output-on-failure --no-tests=error --timeout 600)

# The core, editor and curve hand-over tests and the state fuzzer under clang's sanitizers.
"$root/scripts/test-sanitizers.sh"

"$root/scripts/build-windows.sh"
(cd "$windows_build_dir" && ctest --output-on-failure --no-tests=error --timeout 600)
