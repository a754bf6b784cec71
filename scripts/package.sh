#!/usr/bin/env bash
# Builds the release artefacts into dist/:
#   korrand-dunmo_<version>_amd64.deb            the Debian package (VST3, LV2, both programs)
#   korrand-dunmo-<version>-linux-x86_64.tar.gz  the same for one user, with install.sh
# and, when the Windows build is there (or with --windows), the Windows installer and zip made by
# scripts/package-windows.sh. The version is the CMake project's, read from the build.
#
# Usage: scripts/package.sh [--windows] [--linux-only | --windows-only] [--no-build]
#   --windows       also make the Windows artefacts, cross-building first if needed
#   --linux-only    only the Linux artefacts, even when a Windows build exists
#   --windows-only  only the Windows artefacts
#   --no-build      package what is built; fail if something is missing
# DUNMO_BUILD_DIR, DUNMO_WINDOWS_BUILD_DIR and DUNMO_DIST_DIR choose other folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"
windows_build_dir="${DUNMO_WINDOWS_BUILD_DIR:-$root/build-windows}"
dist="${DUNMO_DIST_DIR:-$root/dist}"
jobs="${DUNMO_JOBS:-$(nproc)}"

linux=1
windows=auto
build=1
for arg in "$@"; do
    case "$arg" in
        --windows) windows=1 ;;
        --linux-only) windows=0 ;;
        --windows-only) linux=0 windows=1 ;;
        --no-build) build=0 ;;
        *)
            sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2
            exit 2
            ;;
    esac
done

log() { echo "package: $*" >&2; }

# Everything written is readable by all and owned by root in the archives, whatever the umask.
umask 022
mkdir -p "$dist"

# The project's version as CMake configured it: one number, in CMakeLists.txt.
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# CHANGELOG.md's releases as a Debian changelog: a package whose version has no Debian revision
# carries its only changelog in that form.
debian_changelog() {
    awk '
        function flush() { if (item != "") print "  * " item; item = "" }
        function close_release() { flush(); if (release != "") printf "\n -- %s  %s\n\n", maintainer, stamp }
        /^## \[[0-9]/ {
            close_release()
            release = $2; gsub(/[][]/, "", release)
            cmd = "date -u -R -d " $4; cmd | getline stamp; close(cmd)
            printf "korrand-dunmo (%s) unstable; urgency=medium\n\n", release
            next
        }
        /^## / { close_release(); release = ""; next }
        release == "" { next }
        /^- / { flush(); item = substr($0, 3); next }
        /^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
        { flush() }
        END { close_release() }' maintainer="$maintainer" "$1" |
        # Lines of at most 80 characters, continuations under the text of their item.
        while IFS= read -r line; do
            if [[ "$line" == "  * "* ]]; then
                fold -s -w 74 <<< "${line#  * }" | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /'
            else
                printf '%s\n' "$line"
            fi
        done
}

maintainer="Korrand <dunmo@korrand.audio>"

package_linux() {
    local artefacts="$build_dir/KorrandDunmo_artefacts/Release"
    if [ "$build" -eq 1 ]; then
        if [ -f "$build_dir/CMakeCache.txt" ]; then
            # Only what ships: up to date in a second when nothing changed.
            cmake --build "$build_dir" --parallel "$jobs" \
                --target KorrandDunmo_VST3 KorrandDunmo_LV2 KorrandDunmo_Standalone dunmo-render
        else
            DUNMO_BUILD_DIR="$build_dir" "$root/scripts/build.sh"
        fi
    fi

    local vst3="$artefacts/VST3/Korrand Dunmo.vst3"
    local lv2="$artefacts/LV2/Korrand Dunmo.lv2"
    local standalone="$artefacts/Standalone/Korrand Dunmo"
    local render="$build_dir/tools/render/dunmo-render"
    local missing
    for missing in "$vst3" "$lv2" "$standalone" "$render"; do
        [ -e "$missing" ] || { log "not built: $missing (run without --no-build)"; exit 1; }
    done

    local version
    version="$(project_version "$build_dir")"
    [ -n "$version" ] || { log "no project version in $build_dir/CMakeCache.txt"; exit 1; }
    # The programs must say the version the package is named after.
    [ "$("$render" --version)" = "dunmo-render $version" ] || { log "dunmo-render is not version $version: rebuild"; exit 1; }

    # Dates inside the artefacts (manual pages, archive members) are the last commit's, so the
    # same tree packs the same way.
    export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"
    local date
    date="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)"

    local work
    work="$(mktemp -d)"
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$work'" EXIT

    local pkg=korrand-dunmo
    local stage="$work/deb"
    local doc="$stage/usr/share/doc/$pkg"
    local man="$stage/usr/share/man/man1"
    install -d "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$doc" "$man" \
        "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/256x256/apps"

    cp -R "$vst3" "$stage/usr/lib/vst3/"
    cp -R "$lv2" "$stage/usr/lib/lv2/"
    install -m 755 "$standalone" "$stage/usr/bin/korrand-dunmo"
    install -m 755 "$render" "$stage/usr/bin/dunmo-render"

    # Stripped as Debian's own packages are: no symbols, no comment or build notes.
    local elf
    while IFS= read -r -d '' elf; do
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$elf"
    done < <(find "$stage/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) -print0)

    install -m 644 "$root/packaging/linux/korrand-dunmo.desktop" "$stage/usr/share/applications/"
    # The editor's dog, squared for the icon theme.
    convert "$root/resources/dog.png" -resize 256x256 -background none -gravity center -extent 256x256 \
        -strip -define png:exclude-chunks=date,time "$stage/usr/share/icons/hicolor/256x256/apps/korrand-dunmo.png"

    install -m 644 "$root/README.md" "$doc/README.md"
    install -m 644 "$root/packaging/linux/copyright" "$doc/copyright"
    debian_changelog "$root/CHANGELOG.md" | gzip -9n > "$doc/changelog.gz"

    # The renderer's page is made from its own --help and --version, so it cannot drift from them.
    help2man --no-info --section=1 --name="render audio files through the Korrand Dunmo volume pump" \
        --source="Korrand Dunmo $version" --manual="User Commands" "$render" | gzip -9n > "$man/dunmo-render.1.gz"
    # The Standalone has no command-line help: its page is written by hand.
    sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$root/packaging/linux/korrand-dunmo.1.in" |
        gzip -9n > "$man/korrand-dunmo.1.gz"

    # The libraries the binaries link, as dpkg-shlibdeps reads them, and the X11 libraries the
    # framework opens at run time to show a window (no binary links them, so it cannot see them).
    install -d "$work/shlibs/debian"
    printf 'Source: %s\n\nPackage: %s\nArchitecture: amd64\n' "$pkg" "$pkg" > "$work/shlibs/debian/control"
    local depends
    depends="$(cd "$work/shlibs" && find "$stage/usr" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) -print0 |
        xargs -0 dpkg-shlibdeps -O 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
    [ -n "$depends" ] || { log "dpkg-shlibdeps found no dependencies"; exit 1; }
    depends="$depends, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1"

    find "$stage" -type d -exec chmod 755 {} +
    find "$stage" -type f -exec chmod 644 {} +
    chmod 755 "$stage/usr/bin/"*

    cat > "$stage/DEBIAN/control" <<EOF
Package: $pkg
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://korrand.audio
Description: volume pump audio effect (VST3, LV2, Standalone and renderer)
 Korrand Dunmo shapes the volume with a drawn pump curve, cycle after cycle,
 clocked by the host's tempo, by MIDI note-ons or by kicks detected in a
 sidechain. Depth, mix, smoothing, nudge, stereo spread, a band split,
 lookahead, delta and ten factory curves.
 .
 This package holds the VST3 and LV2 plug-ins for Linux hosts, the
 Standalone program korrand-dunmo and dunmo-render, which runs the same
 pump over audio files from the command line.
EOF
    # dpkg --verify checks the installed files against these.
    (cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
    chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

    local deb="$dist/${pkg}_${version}_amd64.deb"
    dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
    log "wrote $deb ($(du -h "$deb" | cut -f1))"

    # The tarball: the same stripped files, laid out for install.sh.
    local name="$pkg-$version-linux-x86_64"
    local tree="$work/tar/$name"
    install -d "$tree/vst3" "$tree/lv2" "$tree/bin"
    cp -R "$stage/usr/lib/vst3/Korrand Dunmo.vst3" "$tree/vst3/"
    cp -R "$stage/usr/lib/lv2/Korrand Dunmo.lv2" "$tree/lv2/"
    cp -p "$stage/usr/bin/korrand-dunmo" "$stage/usr/bin/dunmo-render" "$tree/bin/"
    install -m 644 "$root/README.md" "$root/LICENSE" "$root/CHANGELOG.md" "$tree/"
    install -m 755 "$root/packaging/linux/install.sh" "$tree/"

    local tarball="$dist/$name.tar.gz"
    tar -C "$work/tar" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" |
        gzip -n > "$tarball"
    log "wrote $tarball ($(du -h "$tarball" | cut -f1))"

    if command -v lintian > /dev/null; then
        lintian --info "$deb" >&2 || { log "lintian reports errors in $deb"; exit 1; }
    else
        log "lintian is not installed: the package was not checked (scripts/install-deps.sh installs it)"
    fi
}

package_windows() {
    local script="$root/scripts/package-windows.sh"
    if [ "$windows" = auto ] && [ ! -f "$windows_build_dir/CMakeCache.txt" ]; then
        return 0
    fi
    if [ ! -x "$script" ]; then
        log "no $script: no Windows artefacts"
        [ "$windows" = auto ] || exit 1
        return 0
    fi
    if [ "$build" -eq 1 ]; then
        DUNMO_WINDOWS_BUILD_DIR="$windows_build_dir" DUNMO_BUILD_DIR="$build_dir" "$root/scripts/build-windows.sh"
    fi
    DUNMO_DIST_DIR="$dist" "$script" "$windows_build_dir"
}

if [ "$linux" -eq 1 ]; then
    package_linux
fi
if [ "$windows" != 0 ]; then
    package_windows
fi
