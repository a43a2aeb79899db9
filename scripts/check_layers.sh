#!/usr/bin/env bash
# Fails when a lower folder of src/ includes a header of a higher one. The layers, lowest first:
#   bridge < worldgen < world < net, render, audio < ui
# net, render and audio are side by side and include none of each other; ui may include them all.
# The game server has an order of its own files (below), and nothing anywhere includes by "../".
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A forbidden=(
  [bridge]="worldgen|world|net|render|audio|ui"
  [worldgen]="world|net|render|audio|ui"
  [world]="net|render|audio|ui"
  [net]="render|audio|ui"
  [render]="net|audio|ui"
  [audio]="net|render|ui"
)

status=0
for low in "${!forbidden[@]}"; do
  [ -d "src/$low" ] || continue
  if hits=$(grep -rn -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${forbidden[$low]})/" "src/$low"); then
    echo "check_layers: src/$low includes a higher folder:"
    echo "$hits"
    status=1
  fi
done
# The game server may use the shared data, the generator and the packet code, never client code.
if [ -d server ]; then
  if hits=$(grep -rn -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](world|render|audio|ui)/|^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]net/" server \
      | grep -v -E "[<\"]net/(packet|wire_reader|wire_writer)\.h[>\"]"); then
    echo "check_layers: server/ includes client code:"
    echo "$hits"
    status=1
  fi
fi

# server/'s own order, lowest first; a file includes server headers of lower ranks and of its own,
# except the parts of the game, which stand side by side and talk through game_link.h. A file not
# listed counts as the engine's (the top), so whatever it is, nothing below may include it.
#   0 base:   pure rules and tools that know no session
#   1 world:  the world, its cache and the store's writer
#   2 bodies: the records of the world's entities and the sessions
#   3 shared: what every part works with (send path, visibility, the link) and the handshake
#   4 parts:  creatures, projectiles, effect timers, block timers, usage rules (side by side)
#   5 engine: server.h and main.cpp
declare -A rank=(
  [log]=0 [geometry]=0 [options]=0 [tick_stats]=0 [identity_registry]=0 [client_gate]=0 [server_wire]=0
  [world_store]=0 [rules]=0 [effects]=0 [block_behaviour]=0 [rate_limit]=0 [challenge_budget]=0 [replay_guard]=0
  [save_alarm]=0 [store_check]=0
  [world]=1 [store_writer]=1 [store_backup]=1
  [body]=2 [combat]=2 [creatures]=2 [session]=2
  [outbox]=3 [game_link]=3 [visibility]=3 [handshake]=3
  [creature_table]=4 [projectiles]=4 [effect_timers]=4 [block_timers]=4 [usage_rules]=4
  [server]=5 [main]=5 [hosting]=5 [admin_commands]=5
)
side_by_side=4
top=5
if [ -d server ]; then
  for file in server/*.h server/*.cpp; do
    base=$(basename "${file%.*}")
    own=${rank[$base]:-$top}
    while IFS= read -r header; do
      target=$(basename "${header%.h}")
      [ -f "server/$header" ] || continue
      theirs=${rank[$target]:-$top}
      if [ "$target" != "$base" ] && { [ "$theirs" -gt "$own" ] || { [ "$theirs" -eq "$own" ] && [ "$own" -eq $side_by_side ]; }; }; then
        echo "check_layers: $file (rank $own) includes $header (rank $theirs)"
        status=1
      fi
    done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+\.h)".*/\1/p' "$file")
  done
fi

# Includes by relative path climb out of a folder and past this check.
if hits=$(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\.\./' src server tests tools bench 2> /dev/null); then
  echo "check_layers: includes by a relative path:"
  echo "$hits"
  status=1
fi

[ $status -eq 0 ] && echo "check_layers: no upward includes"
exit $status
