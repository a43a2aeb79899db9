#!/usr/bin/env bash
# Load and soak run on loopback: one zven-server (Release) on 127.0.64.1 and 64 headless players
# (tests/soak/soak_driver.cpp, one loopback address each from 127.0.65.1; with more than 64 players,
# from 127.0.100.1 on into 127.0.101.x) walking, mining, placing walls and chatting for the given
# minutes (default 5): the even ones are newcomers who mine, the
# odd ones builders who come back to a world prepared for them (zEnergy and criteria that unlock a
# wall to place) and choose it with message 8. Then SIGTERM, a restart, SIGTERM again, and a check
# that every block change the players saw (placed and mined) is in the store. Not part of the test
# command.
#
#   bash scripts/soak.sh [minutes] [players]   figures on standard output; work files in build/soak-run
#                                              (players 1 to 500, default 64)
#
# Reports the server's tick time over every tick (its own log: a line each minute and one at the
# stop; the budget is 20000 µs) and as the players see it (the value it sends each second, one
# tick a second), its resident memory every 10 s and its growth after the first minute, lost
# sessions, and the edits (placed and mined) found after the restart. Exits non-zero when a
# session was lost, an edit is missing, the tick time over every tick went over budget at the 99th
# percentile, or memory stayed, through the whole last minute, more than 10 % or 4 MiB (whichever
# is more) above its size after minute one: the store's two SQLite connections (the loop's reader
# and the writer thread) each keep a page cache of up to 2 MiB that fills as the world file grows,
# and on a server of about 10 MiB that alone is more than 10 %; a leak keeps growing past it. The
# lowest sample of the last minute is what counts, not the peak: packets waiting for the sender
# thread (bounded, 16 MiB) rise and fall with the load of the machine, and the memory a backlog
# used goes back to the system once it has been sent. The peak is reported all the same.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-5}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ] || [ "$minutes" -gt 600 ]; then
  echo "soak: minutes must be 1..600" >&2
  exit 2
fi
bots=${2:-64}
if ! [[ "$bots" =~ ^[0-9]+$ ]] || [ "$bots" -lt 1 ] || [ "$bots" -gt 500 ]; then
  echo "soak: players must be 1..500" >&2
  exit 2
fi
server_address=127.0.64.1
first_bot=127.0.65.1
# Past 64 players the addresses would run into 127.0.66.x, which the creature tests use.
if [ "$bots" -gt 64 ]; then first_bot=127.0.100.1; fi
seed=20261215
build=build/soak
work=build/soak-run

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZVEN_TESTS=ON -DZVEN_TEST_DIRS="" > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target zven-server zven-soak > "$build.log" 2>&1 || { tail -n 30 "$build.log"; exit 1; }
server_bin=$build/server/zven-server
soak_bin=$build/tests/soak/zven-soak

rm -rf "$work"
mkdir -p "$work"
"$soak_bin" prepare "$work/identities" "$work/world" "$seed" "$bots"

server_pid=""
start_server() {
  "$server_bin" --bind "$server_address" --port 38652 --world "$work/world" --identities "$work/identities" \
    --seed "$seed" --max-players "$bots" >> "$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 150); do
    if grep -qF '[zven-server] start:' <(tail -n 5 "$work/server.log"); then return 0; fi
    if ! kill -0 "$server_pid" 2> /dev/null; then break; fi
    sleep 0.1
  done
  echo "soak: the server did not start" >&2
  tail -n 5 "$work/server.log" >&2
  exit 1
}
stop_server() {
  kill -TERM "$server_pid"
  local status=0
  wait "$server_pid" || status=$?
  server_pid=""
  return $status
}
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2> /dev/null; then kill -TERM "$server_pid"; wait "$server_pid" || true; fi
  if [ -n "${sampler_pid:-}" ]; then kill "$sampler_pid" 2> /dev/null || true; fi
}
trap cleanup EXIT

start_server
# Resident memory of the server every 10 s: "seconds kB".
(
  t=0
  while [ "$t" -le $((minutes * 60 + 60)) ] && kill -0 "$server_pid" 2> /dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status" 2> /dev/null || echo 0)
    echo "$t $rss" >> "$work/rss.txt"
    sleep 10
    t=$((t + 10))
  done
) &
sampler_pid=$!

run_status=0
"$soak_bin" run "$server_address" "$first_bot" "$work/identities" "$bots" $((minutes * 60)) "$work/edits.txt" \
  | tee "$work/driver.log" || run_status=$?
kill "$sampler_pid" 2> /dev/null || true
wait "$sampler_pid" 2> /dev/null || true
sampler_pid=""

stop_status=0
stop_server || stop_status=$?
start_server
sleep 2
restart_stop_status=0
stop_server || restart_stop_status=$?
verify_status=0
"$soak_bin" verify "$work/world" "$work/edits.txt" | tee "$work/verify.log" || verify_status=$?
# With its send queue full the server drops messages and later sends each player his view again,
# and his client fetches its fields anew; the driver reads only the block changes themselves, so a
# change whose message was dropped for every viewer is missing from its record, and the store's
# newer value shows as a missing edit. Say so next to the result rather than hide it.
resent=$(grep -c 'his view again' "$work/server.log" || true)
if [ "$verify_status" -ne 0 ] && [ "${resent:-0}" -gt 0 ]; then
  echo "soak: note: the server sent $resent views again after dropping messages with its send queue full" \
    "($(grep -o 'send queue of the server full: [0-9]* messages' "$work/server.log" | awk '{s += $7} END {print s + 0}') dropped);" \
    "a block change nobody received can show above as missing" >&2
fi

echo "=== soak: $bots bots, $minutes min"
grep '^total:' "$work/driver.log" || true
echo "server stop: status $stop_status; after restart: status $restart_stop_status"
echo "server leave lines: $(grep -c 'leave "' "$work/server.log" || true) (reasons: $(grep -o 'leave "[^"]*" ([^)]*)' "$work/server.log" | sed 's/.*(\(.*\))/\1/' | sort | uniq -c | tr '\n' ';'))"
echo "RSS kB every 10 s: $(awk '{printf "%s ", $2}' "$work/rss.txt")"
rss_status=0
read -r rss_minute rss_peak rss_last rss_floor < <(awk '{t[NR] = $1; v[NR] = $2}
  END {first = 0; peak = 0; floor = -1
       for (i = 1; i <= NR; ++i) {
         if (t[i] >= 60 && first == 0) first = v[i]
         if (t[i] >= 60 && v[i] > peak) peak = v[i]
         if (t[i] > 60 && t[i] > t[NR] - 60 && (floor < 0 || v[i] < floor)) floor = v[i]
       }
       print first, peak, (NR ? v[NR] : 0), (floor < 0 ? 0 : floor)}' "$work/rss.txt")
echo "RSS after the first minute: $rss_minute kB; peak later: $rss_peak kB; lowest in the last minute: $rss_floor kB; last: $rss_last kB"
rss_allowance=$((rss_minute / 10 > 4096 ? rss_minute / 10 : 4096))
if [ "$rss_minute" -gt 0 ] && [ "$rss_floor" -gt $((rss_minute + rss_allowance)) ]; then
  echo "soak: memory stayed more than $rss_allowance kB above the first minute's for the whole last minute" >&2
  rss_status=1
fi
echo "server ticks each minute (every tick, saving included):"
grep -o 'ticks in the last minute: .*' "$work/server.log" | sed 's/^/  /' || true
# The first stop line with the tick figures is the soak's own run; the second one the short run
# after the restart. (A stop may log other lines first, such as goodbyes that were late.)
run_ticks=$(grep -o 'stop: .*ticks median.*' "$work/server.log" | head -n 1)
echo "server ticks over the run: ${run_ticks#*; }"
tick_status=0
p99=$(sed -n 's/.*ticks median [0-9]* us, p99 \([0-9]*\) us.*/\1/p' <<< "$run_ticks")
if [ -z "$p99" ] || [ "$p99" -gt 20000 ]; then
  echo "soak: tick time p99 ${p99:-unknown} µs is over the 20000 µs budget" >&2
  tick_status=1
fi
if [ "$run_status" -ne 0 ] || [ "$verify_status" -ne 0 ] || [ "$stop_status" -ne 0 ] || [ "$restart_stop_status" -ne 0 ] \
  || [ "$rss_status" -ne 0 ] || [ "$tick_status" -ne 0 ]; then
  echo "soak: FAILED" >&2
  exit 1
fi
echo "soak: passed"
