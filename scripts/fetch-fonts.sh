#!/usr/bin/env bash
# Re-fetches the three embedded fonts from their npm packages and checks them against the committed
# SHA-256 sums, so a changed upstream file cannot slip into the build unnoticed.
# Usage: scripts/fetch-fonts.sh           fetch, verify and copy into resources/
#        scripts/fetch-fonts.sh --check   only verify the files already in resources/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
resources="$root/resources"

version="0.4.1"

# destination file, package, file inside the package, SHA-256
fonts=(
    "ChakraPetch-Regular.ttf @expo-google-fonts/chakra-petch 400Regular/ChakraPetch_400Regular.ttf 75a36533799a5354f59fe4263fdb5c4077d80c0284d9c68ca9d518a6a4cf0333"
    "ChakraPetch-Bold.ttf @expo-google-fonts/chakra-petch 700Bold/ChakraPetch_700Bold.ttf fb428d38d46b0a9ccb72165157d320c784d9c2e3e84148a06fd5eee325ba1798"
    "VT323-Regular.ttf @expo-google-fonts/vt323 400Regular/VT323_400Regular.ttf cee34b1d391e4b77b07b514f2c9c98fb2f60b49d4936fde107d212cceac5e012"
)

verify()
{
    local file="$1" expected="$2"
    local actual
    actual="$(sha256sum "$file" | cut -d' ' -f1)"
    if [ "$actual" != "$expected" ]; then
        echo "SHA-256 mismatch for $file: expected $expected, got $actual" >&2
        return 1
    fi
}

if [ "${1:-}" = "--check" ]; then
    for entry in "${fonts[@]}"; do
        read -r dest _ _ sum <<<"$entry"
        verify "$resources/$dest" "$sum"
    done
    echo "fonts OK"
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A unpacked=()
for entry in "${fonts[@]}"; do
    read -r dest package inner sum <<<"$entry"
    if [ -z "${unpacked[$package]:-}" ]; then
        dir="$work/${package//[@\/]/_}"
        mkdir -p "$dir"
        tarball="$(cd "$dir" && npm pack --silent "$package@$version" | tail -n 1)"
        tar -xzf "$dir/$tarball" -C "$dir"
        unpacked[$package]="$dir/package"
    fi
    src="${unpacked[$package]}/$inner"
    verify "$src" "$sum"
    cp "$src" "$resources/$dest"
    echo "$dest <- $package@$version/$inner"
done
