#!/usr/bin/env bash
# Installs the build dependencies, builds in Release, installs the plug-in where Linux hosts look
# and the dunmo-render program, and renders the demo so there is something to hear at once.
# --windows also cross-builds the Windows x64 bundle, "Korrand Dunmo.vst3", to copy to a Windows
# machine's VST3 folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"

windows=0
for arg in "$@"; do
    case "$arg" in
        --windows) windows=1 ;;
        *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
    esac
done

if [ "$windows" -eq 1 ]; then
    "$root/scripts/install-deps.sh" --windows
else
    "$root/scripts/install-deps.sh"
fi
"$root/scripts/build.sh"

artefacts="$build_dir/KorrandDunmo_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir"

rm -rf "$vst3_dir/Korrand Dunmo.vst3" "$lv2_dir/Korrand Dunmo.lv2"
cp -R "$artefacts/VST3/Korrand Dunmo.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Korrand Dunmo.lv2" "$lv2_dir/"
install -m 755 "$artefacts/Standalone/Korrand Dunmo" "$bin_dir/korrand-dunmo"
install -m 755 "$build_dir/tools/render/dunmo-render" "$bin_dir/dunmo-render"

demo_dir="$build_dir/demo"
mkdir -p "$demo_dir"
"$bin_dir/dunmo-render" --demo --quiet -o "$demo_dir/dunmo-demo.wav" --png "$demo_dir/dunmo-demo.png"

echo "VST3:       $vst3_dir/Korrand Dunmo.vst3"
echo "LV2:        $lv2_dir/Korrand Dunmo.lv2"
echo "Standalone: $bin_dir/korrand-dunmo"
echo "Renderer:   $bin_dir/dunmo-render"
echo "Demo:       $demo_dir/dunmo-demo.wav (listen to it)"
echo "Gain plot:  $demo_dir/dunmo-demo.png (what the pump did)"

if [ "$windows" -eq 1 ]; then
    "$root/scripts/build-windows.sh"
    windows_build_dir="${DUNMO_WINDOWS_BUILD_DIR:-$root/build-windows}"
    echo "Windows:    $windows_build_dir/KorrandDunmo_artefacts/Release/VST3/Korrand Dunmo.vst3"
fi
