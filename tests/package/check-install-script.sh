#!/usr/bin/env bash
# The tarball's install.sh on its own, without building a package: a package folder that lacks a
# part, or the script run from elsewhere, is refused with everything installed left as it was; a
# whole package replaces the installed version.
# Usage: check-install-script.sh <install.sh> <work dir>
set -euo pipefail
script="$1"
work="$2"
. "$(dirname "$0")/common.sh"

rm -rf "$work"
mkdir -p "$work"
export HOME="$work/home"
vst3="$HOME/.vst3/Korrand Dunmo.vst3"
lv2="$HOME/.lv2/Korrand Dunmo.lv2"
bin="$HOME/.local/bin"

# A package folder as the tarball lays it out, each file naming the version it came from.
make_package() {
    local dir="$1" version="$2"
    mkdir -p "$dir/vst3/Korrand Dunmo.vst3/Contents/x86_64-linux" "$dir/lv2/Korrand Dunmo.lv2" "$dir/bin"
    echo "$version" > "$dir/vst3/Korrand Dunmo.vst3/Contents/x86_64-linux/Korrand Dunmo.so"
    echo "$version" > "$dir/lv2/Korrand Dunmo.lv2/manifest.ttl"
    echo "$version" > "$dir/bin/korrand-dunmo"
    echo "$version" > "$dir/bin/dunmo-render"
    cp "$script" "$dir/install.sh"
}


expect_installed() {
    local version="$1" why="$2"
    for path in "$vst3/Contents/x86_64-linux/Korrand Dunmo.so" "$lv2/manifest.ttl" "$bin/korrand-dunmo" "$bin/dunmo-render"; do
        [ -f "$path" ] || fail "$why: $path is gone ($(find "$HOME" | sort))"
        [ "$(cat "$path")" = "$version" ] || fail "$why: $path holds version $(cat "$path"), not $version"
    done
    leftovers=$(find "$HOME" -name '.*.new')
    [ -z "$leftovers" ] || fail "$why: staging copies left behind: $leftovers"
}

make_package "$work/one" 1
"$work/one/install.sh" > "$work/install-one.log" 2>&1 || { cat "$work/install-one.log"; fail "installing a whole package failed"; }
expect_installed 1 "first install"

# Refused runs: the script alone in a folder, and packages that lack one part each.
mkdir -p "$work/alone"
cp "$script" "$work/alone/install.sh"
refused=("$work/alone")
for part in "vst3/Korrand Dunmo.vst3" "lv2/Korrand Dunmo.lv2" bin/korrand-dunmo bin/dunmo-render; do
    dir="$work/without-$(basename "$part" | tr ' ' '-')"
    make_package "$dir" 2
    rm -rf "${dir:?}/$part"
    refused+=("$dir")
done
for dir in "${refused[@]}"; do
    if (cd / && "$dir/install.sh") > "$work/refused.log" 2>&1; then
        cat "$work/refused.log"
        fail "install.sh from $dir succeeded without a whole package"
    fi
    expect_installed 1 "after the refused run from $dir"
    grep -q "missing" "$work/refused.log" || { cat "$work/refused.log"; fail "install.sh from $dir gave no reason"; }
done

# An upgrade replaces every part and leaves nothing of the older bundles behind.
touch "$vst3/Contents/x86_64-linux/old.so" "$lv2/old.ttl"
make_package "$work/two" 2
"$work/two/install.sh" > "$work/install-two.log" 2>&1 || { cat "$work/install-two.log"; fail "the upgrade failed"; }
expect_installed 2 "upgrade"
[ ! -e "$vst3/Contents/x86_64-linux/old.so" ] && [ ! -e "$lv2/old.ttl" ] || fail "the upgrade kept files of the older bundles"
echo "install.sh refuses incomplete packages and keeps the installed version"
