#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need (--windows: also those of
# the Windows cross-build).
set -euo pipefail

# lv2-dev is only a recommendation of juce-modules-source, but Debian's JUCE builds LV2 against it.
# sordi runs lv2_validate's checks; Ardour is the real host of the Ardour tests, which run it
# under gdb so that a crash says where it happened.
# dunmo-render reads and writes its files through libsndfile (Debian's is built with FLAC, Vorbis,
# Opus, LAME and mpg123) and converts sidechain rates with libsamplerate.
# xdotool drags the mouse over the editor for tools/measure-editor-drag-cpu.sh.
packages=(
    juce-modules-source cmake ninja-build g++ pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    lv2-dev xvfb xauth lilv-utils fonts-dejavu-core imagemagick xdotool
    sordi ardour gdb
    libsndfile1-dev libsamplerate0-dev
)

# The release packages (package.sh): dpkg-shlibdeps reads the Debian package's dependencies from
# the binaries, help2man makes dunmo-render's manual page from its --help, lintian checks the
# package, and man-db shows the installed page in the package tests.
packages+=(dpkg-dev help2man lintian man-db)

# The sanitizer and fuzzing builds (test-sanitizers.sh): clang, its sanitizer and libFuzzer
# runtimes, and the symbolizer that puts file names and lines into the reports.
packages+=(clang libclang-rt-14-dev llvm-14)

# --windows: the MinGW-w64 cross compiler, its zlib, Wine to run the Windows tests, what
# build-windows-deps.sh needs to fetch and unpack Debian's libpng and libjpeg-turbo sources, and
# makensis and zip for the Windows installer and zip (package-windows.sh).
if [ "${1:-}" = "--windows" ]; then
    packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev xz-utils python3 nsis zip)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# On a fresh machine another apt process (an automatic update) often holds apt's lock for a few
# minutes: apt waits for it rather than failing at once.
lock_wait=(-o DPkg::Lock::Timeout="${DUNMO_APT_LOCK_TIMEOUT:-900}")

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing ${#missing[@]} packages: ${missing[*]}"
    echo "(if another apt or dpkg process is running, this waits for it to finish)"
    "${sudo_cmd[@]}" apt-get "${lock_wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${lock_wait[@]}" install -y -qq "${missing[@]}"
fi
