#!/usr/bin/env bash
# Regenerates the client's art and sounds: builds the generator (tools/artgen, not part of the
# default build), writes every image and sample it owns under assets/ and a review contact sheet.
# The eight block atlases come from tools/blockart and are not touched here.
#
# Usage: bash scripts/make_art.sh [contact-sheet.png]   (default: build/contact_sheet.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/dev
contact=${1:-build/contact_sheet.png}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build"
cmake --build "$build" --target zven-artgen -j2
mkdir -p "$(dirname "$contact")" assets/artifacts assets/effects
"$build/tools/artgen/zven-artgen" --assets assets --contact "$contact"
