#!/usr/bin/env bash
# Makes the Windows release artefacts from a Windows build (scripts/build-windows.sh):
#   KorrandDunmo-<version>-win64-setup.exe  the installer (NSIS, 64-bit)
#   KorrandDunmo-<version>-win64-vst3.zip   the bundle, for copying by hand
# Usage: package-windows.sh [build dir, default build-windows] [output dir, default $DUNMO_DIST_DIR
# or dist]. It prints the two paths.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build-windows}"
out_dir="${2:-${DUNMO_DIST_DIR:-$root/dist}}"
log() { echo "package-windows: $*" >&2; }

cache="$build_dir/CMakeCache.txt"
[ -f "$cache" ] || { log "no CMakeCache.txt in $build_dir: run scripts/build-windows.sh first"; exit 1; }
build_dir="$(cd "$build_dir" && pwd)"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }

# The version is the CMake project's, as this build configured it.
version="$(cached CMAKE_PROJECT_VERSION)"
[ -n "$version" ] || { log "the build's cache names no project version"; exit 1; }
# The setup program's own version resource wants four numbers.
vi_version=""
for part in MAJOR MINOR PATCH TWEAK; do
    number="$(cached "CMAKE_PROJECT_VERSION_$part")"
    vi_version="$vi_version${vi_version:+.}${number:-0}"
done

bundle="$build_dir/KorrandDunmo_artefacts/Release/VST3/Korrand Dunmo.vst3"
[ -f "$bundle/Contents/x86_64-win/Korrand Dunmo.vst3" ] || { log "no Windows VST3 bundle at $bundle"; exit 1; }
command -v makensis > /dev/null || { log "makensis is missing: run scripts/install-deps.sh --windows"; exit 1; }
command -v zip > /dev/null || { log "zip is missing: run scripts/install-deps.sh --windows"; exit 1; }

mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
setup="$out_dir/KorrandDunmo-$version-win64-setup.exe"
archive="$out_dir/KorrandDunmo-$version-win64-vst3.zip"

makensis -V2 -NOCD \
    "-DVERSION=$version" \
    "-DVI_VERSION=$vi_version" \
    "-DBUNDLE_DIR=$bundle" \
    "-DLICENSE=$root/LICENSE" \
    "-DOUT_FILE=$setup" \
    "$root/packaging/windows/KorrandDunmo.nsi" >&2

# The zip holds the bundle folder itself, so unpacking it into the VST3 folder is the install.
rm -f "$archive"
(cd "$(dirname "$bundle")" && zip -q -r -X "$archive" "$(basename "$bundle")")

echo "$setup"
echo "$archive"
