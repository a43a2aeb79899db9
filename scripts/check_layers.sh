#!/usr/bin/env bash
# Fails when a lower folder of src/ includes a header of a higher one. The layers, lowest first:
#   bridge < worldgen < world < net, render, audio < ui
# net, render and audio are side by side and include none of each other; ui may include them all.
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
[ $status -eq 0 ] && echo "check_layers: no upward includes"
exit $status
