#!/usr/bin/env bash
# Fuzzes the two gates with libFuzzer for a bounded time each: the client's gate for server
# datagrams (fuzz_datagram) and the server's gate for client datagrams (fuzz_client_gate).
# Separate from the test suite: it needs clang and runs for as long as it is told.
#
#   bash scripts/fuzz.sh [seconds] [datagram|client_gate|all]     (default 60 seconds, all)
#
# Builds build/fuzz/<target> with -fsanitize=fuzzer,address,undefined from the packet (and server
# gate) sources alone, keeps each corpus in build/fuzz/corpus[-client_gate] between runs, and exits
# non-zero on a crash, a sanitizer report or a broken gate promise (the crashing input is left in
# build/fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
which=${2:-all}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found (scripts/setup.sh installs clang and libclang-rt-dev)" >&2
  exit 1
fi

out=build/fuzz
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -Isrc)
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$which" = all ] || [ "$which" = datagram ]; then
  mkdir -p "$out/corpus"
  "$cxx" "${flags[@]}" tests/net/fuzz_datagram.cpp src/net/packet.cpp src/net/wire_reader.cpp \
    -lcrypto -o "$out/fuzz_datagram"
  "$out/fuzz_datagram" -max_total_time="$seconds" -max_len=1200 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus"
fi

if [ "$which" = all ] || [ "$which" = client_gate ]; then
  mkdir -p "$out/corpus-client_gate"
  "$cxx" "${flags[@]}" -Iserver tests/server/fuzz_client_gate.cpp server/client_gate.cpp \
    src/net/packet.cpp src/net/wire_reader.cpp -lcrypto -o "$out/fuzz_client_gate"
  "$out/fuzz_client_gate" -max_total_time="$seconds" -max_len=1200 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus-client_gate"
fi
