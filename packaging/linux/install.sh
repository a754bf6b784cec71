#!/bin/sh
# Installs Korrand Dunmo for the current user, where Linux hosts look: the VST3 into ~/.vst3, the LV2
# into ~/.lv2, and the Standalone program korrand-dunmo and the renderer dunmo-render into
# ~/.local/bin. Run again to upgrade. --uninstall removes exactly these and nothing else.
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
: "${HOME:?HOME is not set}"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
vst3="Korrand Dunmo.vst3"
lv2="Korrand Dunmo.lv2"

uninstall=0
for arg in "$@"; do
    case "$arg" in
        --uninstall) uninstall=1 ;;
        -h | --help)
            echo "usage: $0 [--uninstall]"
            exit 0
            ;;
        *)
            echo "usage: $0 [--uninstall]" >&2
            exit 2
            ;;
    esac
done

if [ "$uninstall" -eq 1 ]; then
    rm -rf "$vst3_dir/$vst3" "$lv2_dir/$lv2"
    rm -f "$bin_dir/korrand-dunmo" "$bin_dir/dunmo-render"
    echo "Removed Korrand Dunmo from $vst3_dir, $lv2_dir and $bin_dir"
    exit 0
fi

# Everything is checked and copied beside its destination before anything installed is touched:
# run from the wrong folder, or out of space half-way, the installed version stays as it was.
for source in "vst3/$vst3" "lv2/$lv2" bin/korrand-dunmo bin/dunmo-render; do
    if [ ! -e "$here/$source" ]; then
        echo "$0: $here/$source is missing; run install.sh from the unpacked package. Nothing was changed." >&2
        exit 1
    fi
done

mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir"
staged_vst3="$vst3_dir/.$vst3.new"
staged_lv2="$lv2_dir/.$lv2.new"
cleanup() {
    rm -rf "$staged_vst3" "$staged_lv2" "$bin_dir/.korrand-dunmo.new" "$bin_dir/.dunmo-render.new"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
cleanup
cp -R "$here/vst3/$vst3" "$staged_vst3"
cp -R "$here/lv2/$lv2" "$staged_lv2"
for program in korrand-dunmo dunmo-render; do
    cp "$here/bin/$program" "$bin_dir/.$program.new"
    chmod 755 "$bin_dir/.$program.new"
done

# An older bundle is removed, not merged into: a file it has and this one does not would stay behind.
rm -rf "$vst3_dir/$vst3" "$lv2_dir/$lv2"
mv "$staged_vst3" "$vst3_dir/$vst3"
mv "$staged_lv2" "$lv2_dir/$lv2"
# A program is renamed over the old one, so a running copy is not overwritten.
for program in korrand-dunmo dunmo-render; do
    mv -f "$bin_dir/.$program.new" "$bin_dir/$program"
done

echo "VST3:       $vst3_dir/$vst3"
echo "LV2:        $lv2_dir/$lv2"
echo "Standalone: $bin_dir/korrand-dunmo"
echo "Renderer:   $bin_dir/dunmo-render"
case ":${PATH:-}:" in
    *":$bin_dir:"*) ;;
    *) echo "Add $bin_dir to PATH to run the programs by name." ;;
esac
