#!/usr/bin/env bash
# Installs the build dependencies, builds in Release, installs the plug-in where Linux hosts look
# and the dunmo-render program, and renders the demo so there is something to hear at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DUNMO_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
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
