#!/usr/bin/env bash
# The main job: builds the plug-in and shows the bundles it made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"
artefacts="$build/plugin/Corvane_artefacts/Release"
echo
echo "Corvane plug-in bundles:"
for bundle in "$artefacts/VST3/Corvane.vst3" "$artefacts/LV2/Corvane.lv2" "$artefacts/Standalone/Corvane"; do
    echo "  $bundle"
    if [ -d "$bundle" ]; then
        (cd "$bundle" && find . -type f | sort | sed 's/^\./    /')
    fi
done
