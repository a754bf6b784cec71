#!/usr/bin/env bash
# Cross-builds static libpng and libjpeg-turbo for 64-bit Windows (MinGW-w64) from Debian's own
# source packages, and prints the install prefix on stdout (everything else goes to stderr).
#
# Debian's JUCE has its bundled image libraries removed, yet juce_graphics always compiles the PNG
# and JPEG loaders, and no MinGW builds of those two libraries are packaged. The prefix is cached
# outside the tree, keyed by the source and compiler versions, so repeated CI runs reuse it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
log() { echo "build-windows-deps: $*" >&2; }

candidate() { apt-cache policy "$1" | sed -n 's/^ *Candidate: *//p'; }

# The binary packages name the source versions apt-get source will fetch.
png_version="$(candidate libpng16-16)"
jpeg_version="$(candidate libjpeg62-turbo)"
gcc_version="$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)"
if [ -z "$png_version" ] || [ "$png_version" = "(none)" ] || [ -z "$jpeg_version" ] || [ "$jpeg_version" = "(none)" ]; then
    log "apt knows no candidate for libpng16-16 or libjpeg62-turbo; run apt-get update"
    exit 1
fi
key="png-${png_version}_jpeg-${jpeg_version}_gcc-${gcc_version}"
key="${key//[^A-Za-z0-9._+-]/_}"

if [ -n "${DUNMO_MINGW_DEPS_CACHE:-}" ]; then
    cache_root="$DUNMO_MINGW_DEPS_CACHE"
elif mkdir -p /var/cache/korrand-dunmo 2>/dev/null && [ -w /var/cache/korrand-dunmo ]; then
    cache_root=/var/cache/korrand-dunmo
else
    cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/korrand-dunmo"
fi
prefix="$cache_root/mingw-deps-$key"

if [ -f "$prefix/.complete" ]; then
    log "reusing $prefix"
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache_root"
work="$(mktemp -d "$cache_root/.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A private apt configuration that knows only deb-src twins of the machine's own Debian entries,
# so nothing outside the scratch folder is touched and no archive address is written down here.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc/preferences.d"
: > "$apt_dir/sources.list"

if [ -f /etc/apt/sources.list ]; then
    files=(/etc/apt/sources.list)
else
    files=()
fi
shopt -s nullglob
files+=(/etc/apt/sources.list.d/*.list)
for f in "${files[@]}"; do
    # One-line entries: "deb [options] uri suite components...".
    awk -v codename="$codename" '
        $1 == "deb" {
            i = 2
            if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            suite = $(i + 1)
            if (codename == "" || index(suite, codename) == 1) { $1 = "deb-src"; print }
        }' "$f" >> "$apt_dir/sources.list"
done
n=0
for f in /etc/apt/sources.list.d/*.sources; do
    # deb822 stanzas: keep enabled Debian-suite stanzas and turn them into source entries.
    awk -v codename="$codename" '
        function flush() {
            if (stanza != "" && types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && suiteok)
                printf "%s\n", stanza
            stanza = ""; types = ""; enabled = ""; suiteok = 0
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        {
            line = $0
            if (tolower($1) == "types:") { types = $0; sub(/^[^:]*:/, "", types); line = "Types: deb-src" }
            else if (tolower($1) == "enabled:") { enabled = tolower($2) }
            else if (tolower($1) == "suites:") {
                for (i = 2; i <= NF; i++) if (codename == "" || index($i, codename) == 1) suiteok = 1
            }
            stanza = stanza line "\n"
        }
        END { flush() }' "$f" > "$apt_dir/sources.list.d/$n.sources"
    n=$((n + 1))
done
shopt -u nullglob

apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::Etc::Preferences=$apt_dir/etc/preferences"
    -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
    -o "Acquire::Languages=none"
)
if ! grep -qs . "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.sources; then
    log "no Debian apt entries found to derive deb-src lines from"
    exit 1
fi

log "fetching libpng1.6 $png_version and libjpeg-turbo $jpeg_version sources"
# Entries of other origins may have no source indices; a failed fetch below is the real test.
apt-get "${apt_opts[@]}" -qq update >&2 || log "apt-get update reported errors (continuing)"
src="$work/src"
mkdir -p "$src"
# Mirrors do not always carry the source of the newest security upload: fall back to the newest
# source version they do serve; the prefix records what it was built from.
fetch_source() {
    local package="$1" wanted="$2" version
    for version in "$wanted" $(apt-cache "${apt_opts[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V | grep -vxF "$wanted"); do
        if (cd "$src" && apt-get "${apt_opts[@]}" -qq source --only-source "$package=$version") >&2 2>"$work/fetch.log"; then
            echo "$version"
            return 0
        fi
        log "could not fetch $package $version: $(grep -m 1 -o '[0-9]\{3\} .*' "$work/fetch.log" || true)"
    done
    return 1
}
png_built="$(fetch_source libpng1.6 "$png_version")"
jpeg_built="$(fetch_source libjpeg-turbo "$jpeg_version")"

png_src="$(find "$src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)"
jpeg_src="$(find "$src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)"
[ -d "$png_src" ] && [ -d "$jpeg_src" ] || { log "source packages did not unpack"; exit 1; }

stage="$work/prefix"
jobs="${DUNMO_JOBS:-$(nproc)}"
mingw_root=/usr/x86_64-w64-mingw32
cross=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=AMD64
    -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres
    "-DCMAKE_FIND_ROOT_PATH=$mingw_root;$stage"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    "-DCMAKE_INSTALL_PREFIX=$stage"
)

log "building libjpeg-turbo"
cmake -S "$jpeg_src" -B "$work/build-jpeg" "${cross[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF >&2
cmake --build "$work/build-jpeg" --parallel "$jobs" --target jpeg-static >&2
install -d "$stage/include" "$stage/lib"
install -m 644 "$work/build-jpeg/libjpeg.a" "$stage/lib/"
install -m 644 "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$work/build-jpeg/jconfig.h" "$stage/include/"
# JUCE's loader defines JPEG_INTERNALS, so jpeglib.h pulls in the internal header as well.
install -m 644 "$jpeg_src/jpegint.h" "$stage/include/"
# Once <windows.h> is in, rpcndr.h defines boolean at global scope and the guard drops the
# library's own typedef, but JUCE includes jpeglib.h inside a namespace and names that typedef.
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$stage/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$stage/include/jconfig.h" || { log "jconfig.h lost its boolean typedef"; exit 1; }

log "building libpng"
cmake -S "$png_src" -B "$work/build-png" "${cross[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    "-DZLIB_INCLUDE_DIR=$mingw_root/include" "-DZLIB_LIBRARY=$mingw_root/lib/libz.a" >&2
cmake --build "$work/build-png" --parallel "$jobs" >&2
cmake --install "$work/build-png" >&2

rm -rf "$stage/bin" "$stage/share" "$stage/lib/libpng" "$stage/lib/pkgconfig"
printf 'libpng1.6 %s\nlibjpeg-turbo %s\ngcc-mingw-w64-x86-64-posix %s\n' "$png_built" "$jpeg_built" "$gcc_version" > "$stage/.complete"

# Publish atomically: a concurrent or interrupted run never leaves a half-built prefix in place.
rm -rf "$prefix"
mv "$stage" "$prefix"
log "built $prefix"
echo "$prefix"
