#!/usr/bin/env bash
# The Debian package as a user gets it: its contents, modes and dependencies, then (as root) installed
# with apt, used, and purged. The machine is left as it was, even when a check fails.
# Usage: check-deb.sh <deb> <version> <LV2 URI> <VST3 host test> <work dir>
set -euo pipefail
deb="$1"
version="$2"
uri="$3"
host="$4"
work="$5"
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
[ -f "$deb" ] || fail "no package $deb"

# --- The archive: paths, owners, modes.
dpkg-deb -c "$deb" > "$work/contents"
vst3_so="./usr/lib/vst3/Korrand Dunmo.vst3/Contents/x86_64-linux/Korrand Dunmo.so"
lv2_so="./usr/lib/lv2/Korrand Dunmo.lv2/libKorrand Dunmo.so"
expected=(
    "-rwxr-xr-x ./usr/bin/korrand-dunmo"
    "-rwxr-xr-x ./usr/bin/dunmo-render"
    "-rw-r--r-- $vst3_so"
    "-rw-r--r-- $lv2_so"
    "-rw-r--r-- ./usr/lib/lv2/Korrand Dunmo.lv2/manifest.ttl"
    "-rw-r--r-- ./usr/share/applications/korrand-dunmo.desktop"
    "-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/korrand-dunmo.png"
    "-rw-r--r-- ./usr/share/doc/korrand-dunmo/README.md"
    "-rw-r--r-- ./usr/share/doc/korrand-dunmo/copyright"
    "-rw-r--r-- ./usr/share/doc/korrand-dunmo/changelog.gz"
    "-rw-r--r-- ./usr/share/man/man1/dunmo-render.1.gz"
    "-rw-r--r-- ./usr/share/man/man1/korrand-dunmo.1.gz"
)
# "mode owner size date time path" -> "mode path"
sed -E 's/^([^ ]+) +[^ ]+ +[0-9]+ +[0-9-]+ +[0-9:]+ +/\1 /' "$work/contents" > "$work/modes"
for entry in "${expected[@]}"; do
    grep -qxF -e "$entry" "$work/modes" || fail "the package lacks \"$entry\"; it has:$(printf '\n%s' "$(cat "$work/modes")")"
done
awk '$2 != "root/root"' "$work/contents" | grep . && fail "files not owned by root"
grep -v '^d' "$work/modes" | grep -v '^-rw-r--r-- ' | grep -v '^-rwxr-xr-x ./usr/bin/' && fail "files with other modes than 0644, or executables outside /usr/bin"
grep '^d' "$work/modes" | grep -v '^drwxr-xr-x ' && fail "folders with another mode than 0755"

# --- The control data: name, version, and the libraries the binaries need.
dpkg-deb -f "$deb" Package Version Architecture > "$work/control"
[ "$(cat "$work/control")" = "$(printf 'Package: korrand-dunmo\nVersion: %s\nArchitecture: amd64' "$version")" ] ||
    fail "control fields: $(cat "$work/control")"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libstdc++6 libfreetype6 libasound2 libsndfile1 libsamplerate0 libx11-6; do
    [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done

# --- The binaries are stripped.
dpkg-deb -x "$deb" "$work/root"
for elf in "$work/root/usr/bin/korrand-dunmo" "$work/root/usr/bin/dunmo-render" "$work/root/$vst3_so" "$work/root/$lv2_so"; do
    readelf -S "$elf" | grep -q ' \.symtab ' && fail "not stripped: $elf"
done

# --- Installed with apt on this machine, used, purged.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the package needs root (CI runs the tests as root); the archive checks passed"
    exit 77
fi
if dpkg-query -W -f='${Status}' korrand-dunmo 2>/dev/null | grep -q "ok installed"; then
    echo "SKIPPED: korrand-dunmo is already installed here; the test would replace and purge it"
    exit 77
fi

apt_options=(-y -q -o DPkg::Lock::Timeout=600)
purge() {
    DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" purge korrand-dunmo > "$work/purge.log" 2>&1
}
trap 'purge || cat "$work/purge.log"' EXIT

DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install "$(realpath "$deb")" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get could not install the package"; }

# lilv finds the LV2 where the package put it (LV2_PATH leaves out any copy in ~/.lv2).
LV2_PATH=/usr/lib/lv2 lv2info "$uri" > "$work/lv2info.log" 2>&1 || { cat "$work/lv2info.log"; fail "lv2info does not find $uri"; }
grep -q "Name: *Korrand Dunmo$" "$work/lv2info.log" || { cat "$work/lv2info.log"; fail "lv2info shows another plug-in"; }
grep -q "Bundle: *file:///usr/lib/lv2/Korrand%20Dunmo.lv2/" "$work/lv2info.log" || { cat "$work/lv2info.log"; fail "lv2info found the LV2 elsewhere"; }

dpkg --verify korrand-dunmo || fail "the installed files differ from the package's checksums"
host_test_loads "$host" "/usr/lib/vst3/Korrand Dunmo.vst3" "$work/host.log"

[ "$(/usr/bin/dunmo-render --version)" = "dunmo-render $version" ] || fail "dunmo-render --version: $(/usr/bin/dunmo-render --version)"
/usr/bin/dunmo-render --demo -q -o "$work/demo.wav" || fail "dunmo-render --demo failed"
[ "$(stat -c %s "$work/demo.wav")" -gt 1000000 ] || fail "the demo is too short"
[ "$(command -v korrand-dunmo)" = /usr/bin/korrand-dunmo ] || fail "korrand-dunmo is not on PATH"

[ "$(man -w dunmo-render)" = /usr/share/man/man1/dunmo-render.1.gz ] || fail "man does not find dunmo-render's page"
MANWIDTH=100 man -P cat dunmo-render 2> "$work/man.err" > "$work/man.txt" || { cat "$work/man.err"; fail "man dunmo-render failed"; }
if ! grep -q -- "--demo" "$work/man.txt" || ! grep -q "^Korrand Dunmo $version " "$work/man.txt"; then
    cat "$work/man.txt"
    fail "the manual page lacks the options or the version"
fi
[ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man warns about the page"; }

# Purging removes every file the package brought, and its bundle folders.
trap - EXIT
purge || { cat "$work/purge.log"; fail "apt-get could not purge the package"; }
dpkg-query -W -f='${Status}' korrand-dunmo 2>/dev/null | grep -q "ok installed" && fail "still installed after the purge"
# Every file, and the folders that are the package's own; /usr/bin and the like stay.
left=()
while IFS= read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done < <(grep -v '^d' "$work/modes" | sed -e 's/^[^ ]* \.//'
    printf '%s\n' "/usr/lib/vst3/Korrand Dunmo.vst3" "/usr/lib/lv2/Korrand Dunmo.lv2" /usr/share/doc/korrand-dunmo)
[ "${#left[@]}" -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "installed, used and purged $(basename "$deb")"
