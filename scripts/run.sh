#!/usr/bin/env bash
# One command to play: builds the client and the game server (release), starts zven-server in the
# background on the loopback addresses only (a local game opens no port to the network) with its
# world in data/world and its identity registry pointed at the client's player/identity, then starts
# the client here, where its player/ folder (settings and identities) persists between runs. When no
# settings file exists yet, the first server slot is pre-filled with "localhost", so a newcomer
# clicks Play and that slot's button. The server is stopped (it saves) when the client closes.
#
#   bash scripts/run.sh            server log: data/server.log
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  scripts/setup.sh
fi
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZVEN_TESTS=OFF > /dev/null
cmake --build build/release -j "$(nproc)" --target zVenClient zven-server zven-settings-init

mkdir -p player/identity data
build/release/tools/settings_init/zven-settings-init player/settings.dat localhost

log_start=$(stat -c %s data/server.log 2> /dev/null || echo 0)
binds=(--bind 127.0.0.1)
if [ -r /proc/net/if_inet6 ] && grep -q ' lo$' /proc/net/if_inet6; then
  binds+=(--bind ::1)
fi
build/release/server/zven-server "${binds[@]}" --world data/world --identities player/identity \
  >> data/server.log 2>&1 &
server_pid=$!

stop_server() {
  if kill -0 "$server_pid" 2> /dev/null; then
    kill -TERM "$server_pid"
    wait "$server_pid" || true
  fi
}
trap stop_server EXIT

# Wait (at most 15 s) for the server's start line; show its log if it gave up.
started=0
for _ in $(seq 1 150); do
  if ! kill -0 "$server_pid" 2> /dev/null; then break; fi
  if tail -c +"$((log_start + 1))" data/server.log | grep -qF '[zven-server] start:'; then started=1; break; fi
  sleep 0.1
done
if [ "$started" -ne 1 ]; then
  echo "run: the server did not start; the end of data/server.log:" >&2
  tail -c +"$((log_start + 1))" data/server.log | tail -n 5 >&2
  exit 1
fi

status=0
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no DISPLAY set; starting the client inside a virtual X server (Xvfb)" >&2
  xvfb-run -a -s "-screen 0 1280x1024x24" build/release/zVenClient || status=$?
else
  build/release/zVenClient || status=$?
fi
exit "$status"
