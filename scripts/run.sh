#!/usr/bin/env bash
# Installs what is missing, builds the client (release) and starts it. The client keeps its
# settings and identities in ./player below the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  scripts/setup.sh
fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZVEN_TESTS=OFF > /dev/null
cmake --build build/release -j "$(nproc)" --target zVenClient

if [ -z "${DISPLAY:-}" ]; then
  echo "run: no DISPLAY set; starting the client inside a virtual X server (Xvfb)" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/release/zVenClient
fi
exec build/release/zVenClient
