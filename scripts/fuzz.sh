#!/usr/bin/env bash
# Fuzzes the packet layer's gate ("decrypt and read any datagram") with libFuzzer for a bounded
# time. Separate from the test suite: it needs clang and runs for as long as it is told.
#
#   bash scripts/fuzz.sh [seconds]     (default 60)
#
# Builds build/fuzz/fuzz_datagram with -fsanitize=fuzzer,address,undefined from the packet sources
# alone, keeps its corpus in build/fuzz/corpus between runs, and exits non-zero on a crash, a
# sanitizer report or a broken gate promise (the crashing input is left in build/fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found (scripts/setup.sh installs clang and libclang-rt-dev)" >&2
  exit 1
fi

out=build/fuzz
mkdir -p "$out/corpus"
"$cxx" -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc tests/net/fuzz_datagram.cpp src/net/packet.cpp src/net/wire_reader.cpp \
  -lcrypto -o "$out/fuzz_datagram"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$out/fuzz_datagram" -max_total_time="$seconds" -max_len=1200 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus"
