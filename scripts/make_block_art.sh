#!/usr/bin/env bash
# Regenerates the block atlases assets/blocks/{floor,wall}{0..3}.png with the generator in
# tools/blockart and writes a contact sheet of every block for review.
#
#   bash scripts/make_block_art.sh [contact-sheet.png]     (default: build/block_sheet.png)
#
# Uses the build directory build/dev (or $ZVEN_BUILD_DIR), configuring it when it does not exist.
# The generator is deterministic: running it on unchanged sources rewrites identical files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZVEN_BUILD_DIR:-$root/build/dev}"
sheet="${1:-$root/build/block_sheet.png}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build"
cmake --build "$build" -j2 --target zven-blockart
mkdir -p "$(dirname "$sheet")"
"$build/tools/blockart/zven-blockart" "$root/assets/blocks" "$sheet"
