#!/usr/bin/env bash
# The tarball as a user gets it: unpacked, installed with its install.sh into a home of its own,
# found and loaded by hosts, upgraded in place, and uninstalled without touching anything else.
# Usage: check-tarball.sh <tar.gz> <version> <LV2 URI> <VST3 host test> <work dir>
set -euo pipefail
tarball="$1"
version="$2"
uri="$3"
host="$4"
work="$5"
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work/unpacked" "$work/home"
[ -f "$tarball" ] || fail "no tarball $tarball"
tar -xzf "$tarball" -C "$work/unpacked"
top="$work/unpacked/korrand-dunmo-$version-linux-x86_64"
for file in install.sh README.md LICENSE CHANGELOG.md bin/korrand-dunmo bin/dunmo-render \
    "vst3/Korrand Dunmo.vst3/Contents/x86_64-linux/Korrand Dunmo.so" "lv2/Korrand Dunmo.lv2/manifest.ttl"; do
    [ -e "$top/$file" ] || fail "the tarball lacks $file: $(cd "$work/unpacked" && find . | sort)"
done
[ "$(ls "$work/unpacked")" = "korrand-dunmo-$version-linux-x86_64" ] || fail "the tarball has more than one top folder"

export HOME="$work/home"
vst3="$HOME/.vst3/Korrand Dunmo.vst3"
lv2="$HOME/.lv2/Korrand Dunmo.lv2"
programs=("$HOME/.local/bin/korrand-dunmo" "$HOME/.local/bin/dunmo-render")
# Another plug-in already installed: an upgrade and an uninstall leave it alone.
mkdir -p "$HOME/.vst3/Other.vst3" "$HOME/.lv2/Other.lv2" "$HOME/.local/bin"
touch "$HOME/.local/bin/other"

# Installed twice: the second run upgrades the first, whose bundles hold files the new ones lack
# (a stale module or description would confuse hosts).
install_run() {
    (cd / && "$top/install.sh") > "$work/install-$1.log" 2>&1 || { cat "$work/install-$1.log"; fail "install.sh failed ($1 run)"; }
}
install_run first
stale=("$vst3/Contents/x86_64-linux/old.so" "$lv2/old.ttl")
touch "${stale[@]}"
install_run second
for path in "${stale[@]}"; do
    [ ! -e "$path" ] || fail "the upgrade left $path from the older bundle"
done
for path in "$vst3/Contents/x86_64-linux/Korrand Dunmo.so" "$lv2/manifest.ttl" "${programs[@]}"; do
    [ -e "$path" ] || fail "install.sh did not install $path"
done
for path in "${programs[@]}"; do
    [ -x "$path" ] || fail "not executable: $path"
done

LV2_PATH="$HOME/.lv2" lv2ls > "$work/lv2ls.log" 2>&1 || { cat "$work/lv2ls.log"; fail "lv2ls failed"; }
grep -qxF "$uri" "$work/lv2ls.log" || { cat "$work/lv2ls.log"; fail "lv2ls does not find $uri in ~/.lv2"; }

host_test_loads "$host" "$vst3" "$work/host.log"

[ "$("$HOME/.local/bin/dunmo-render" --version)" = "dunmo-render $version" ] || fail "dunmo-render --version: $("$HOME/.local/bin/dunmo-render" --version)"

"$top/install.sh" --uninstall > "$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "install.sh --uninstall failed"; }
for path in "$vst3" "$lv2" "${programs[@]}"; do
    [ ! -e "$path" ] || fail "install.sh --uninstall left $path"
done
for path in "$HOME/.vst3/Other.vst3" "$HOME/.lv2/Other.lv2" "$HOME/.local/bin/other"; do
    [ -e "$path" ] || fail "install.sh --uninstall removed $path, which is not its own"
done
echo "installed, upgraded, used and uninstalled $(basename "$tarball")"
