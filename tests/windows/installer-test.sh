#!/usr/bin/env bash
# Installs, upgrades and uninstalls the Windows installer silently under Wine, the way a user or a
# deployment tool does, in a fresh Wine prefix of its own (the one prefix for every step), and
# checks the zip beside it.
# Usage: installer-test.sh <wine64> <package dir> <version> <built bundle> <host tests .exe> <work dir>
set -euo pipefail
wine64="$1"
package_dir="$2"
version="$3"
built_bundle="$(cd "$4" && pwd)"
host_tests="$5"
work="$6"

setup="$package_dir/KorrandDunmo-$version-win64-setup.exe"
archive="$package_dir/KorrandDunmo-$version-win64-vst3.zip"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorrandDunmo'
bundle_name="Korrand Dunmo.vst3"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "--- $* ($SECONDS s)"; }

export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# Without a display, Wine must not offer to install its .NET and HTML add-ons.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver="$(dirname "$(command -v "$wine64")")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver
trap '"$wineserver" -k 2> /dev/null || true' EXIT

drive_c="$WINEPREFIX/drive_c"
vst3_dir="$drive_c/Program Files/Common Files/VST3"
installed="$vst3_dir/$bundle_name"
uninstaller_dir="$drive_c/Program Files/Korrand Dunmo"

# Every file of the prefix's drive C: except Wine's and the programs' scratch folders.
files_of_drive_c() {
    (cd "$drive_c" && find . -type f ! -path './windows/*' ! -ipath '*/temp/*' | LC_ALL=C sort)
}
# Reads the uninstall key from the 64-bit registry view; reg_value then picks one of its values.
read_key() { "$wine64" reg query "$key" /reg:64 2> /dev/null | tr -d '\r' > "$work/key"; }
reg_value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" "$work/key"; }

step "the zip holds the built bundle, under its own folder"
[ -f "$archive" ] || fail "no $archive"
diff <(python3 -c 'import sys, zipfile; print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$archive") \
    <(cd "$(dirname "$built_bundle")" && find "$bundle_name" -type f | LC_ALL=C sort) ||
    fail "the zip's files differ from the bundle's"

step "a fresh Wine prefix"
rm -rf "$WINEPREFIX"
mkdir -p "$work"
"$wine64" wineboot --init
"$wineserver" -w
files_of_drive_c > "$work/files-before"

step "silent install"
[ -f "$setup" ] || fail "no $setup"
"$wine64" "$setup" /S || fail "the installer exited with $?"
[ -d "$installed" ] || fail "nothing at C:\\Program Files\\Common Files\\VST3\\$bundle_name"
diff -r "$built_bundle" "$installed" || fail "the installed bundle differs from the built one"
[ -f "$uninstaller_dir/Uninstall.exe" ] || fail "no uninstaller in $uninstaller_dir"

step "the uninstall entry, in the 64-bit registry view"
check_entry() {
    local name value
    read_key || fail "no uninstall entry"
    for name in DisplayName DisplayVersion Publisher UninstallString QuietUninstallString InstallLocation; do
        value="$(reg_value "$name")"
        echo "$name = $value"
        case "$name" in
            DisplayName) [ "$value" = "Korrand Dunmo" ] ;;
            DisplayVersion) [ "$value" = "$version" ] ;;
            Publisher) [ "$value" = "Korrand" ] ;;
            UninstallString) [ "$value" = '"C:\Program Files\Korrand Dunmo\Uninstall.exe"' ] ;;
            QuietUninstallString) [ "$value" = '"C:\Program Files\Korrand Dunmo\Uninstall.exe" /S' ] ;;
            InstallLocation) [ "$value" = 'C:\Program Files\Korrand Dunmo' ] ;;
        esac || fail "unexpected $name"
    done
}
check_entry

step "a host loads the installed module"
# The tests that load the bundle and play it; the comparison with the Linux build's output is
# the host tests' own business. The framework's Windows hosting opens the module file inside the
# bundle (not the bundle's folder), as the host tests do with the built bundle.
DUNMO_VST3_BUNDLE="C:\\Program Files\\Common Files\\VST3\\$bundle_name\\Contents\\x86_64-win\\$bundle_name" \
    "$wine64" "$host_tests" \
    --gtest_filter='HostedPlugin.Identity:HostedPlugin.StateMovesBetweenInstances:HostedLookahead.*' ||
    fail "the host tests failed on the installed bundle"

step "an upgrade over an older install"
# An older version's file that this one no longer ships: the upgrade must not leave it behind.
touch "$installed/Contents/x86_64-win/from-an-older-version.dll"
"$wine64" "$setup" /S || fail "the installer exited with $? over an earlier install"
[ "$(ls "$vst3_dir")" = "$bundle_name" ] || fail "the VST3 folder holds: $(ls "$vst3_dir")"
diff -r "$built_bundle" "$installed" || fail "the upgraded bundle differs from the built one"
check_entry

step "silent uninstall through the registered command"
quiet="$(reg_value QuietUninstallString)"
program="${quiet#\"}"
program="${program%%\"*}"
# The uninstaller copies itself to the temporary folder and runs from there, so that it can
# delete itself: wait for every program of the prefix to end.
read -r -a arguments <<< "${quiet##*\"}"
"$wine64" "$program" "${arguments[@]}" || fail "the uninstaller exited with $?"
"$wineserver" -w
[ ! -e "$installed" ] || fail "the bundle is still installed"
[ ! -e "$uninstaller_dir" ] || fail "$uninstaller_dir is still there: $(ls -A "$uninstaller_dir")"
read_key && fail "the uninstall key is still there: $(cat "$work/key")"
diff "$work/files-before" <(files_of_drive_c) || fail "files were left on drive C:"

step "passed"
rm -rf "$WINEPREFIX"
