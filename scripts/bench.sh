#!/usr/bin/env bash
# One command for every speed figure of the project: builds Release with the benchmarks, runs each
# benchmark program pinned to one core (the GL ones under Xvfb with Mesa's software renderer),
# measures the real client as a whole process under Xvfb, and prints one table: figure, goal, met.
#
#   bash scripts/bench.sh     (ZVEN_BENCH_RUNS=10 start-ups, ZVEN_BENCH_CORE=last core,
#                             ZVEN_BENCH_BUILD=build/bench build folder)
#
# Each benchmark runs ZVEN_BENCH_REPS (default 5) repetitions; the table shows the median. The raw
# JSON of every program stays in build/bench/results/. Not part of the test command: the figures
# depend on the machine and its load.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  scripts/setup.sh
fi

build=${ZVEN_BENCH_BUILD:-build/bench}
results=$build/results
reps=${ZVEN_BENCH_REPS:-5}
runs=${ZVEN_BENCH_RUNS:-10}
core=${ZVEN_BENCH_CORE:-$(($(nproc) - 1))}
programs=(worldgen_bench lighting_bench net_bench packet_bench world_step_bench server_bench combat_bench effects_bench render_bench)

# Build output goes to standard error: standard output is the table.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZVEN_BENCH=ON -DZVEN_TESTS=OFF >&2
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}" zVenClient ingame_peer bare_window >&2
mkdir -p "$results"

xvfb() { LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

for p in "${programs[@]}"; do
  echo "bench: $p" >&2
  # The server sends from a thread of its own, meant for the second core: its benchmark keeps
  # every core, the others run on one.
  cores=$core
  [ "$p" = server_bench ] && cores=0-$(($(nproc) - 1))
  cmd=(taskset -c "$cores" "$build/bench/$p" --benchmark_repetitions="$reps"
       --benchmark_report_aggregates_only=true --benchmark_format=json
       --benchmark_out="$results/$p.json" --benchmark_out_format=json)
  if [ "$p" = render_bench ]; then
    xvfb "${cmd[@]}" > /dev/null
  else
    "${cmd[@]}" > /dev/null
  fi
done

# In game the client talks to bench/ingame_peer on this loopback address.
peer_address=${ZVEN_BENCH_PEER_ADDRESS:-127.0.60.1}
echo "bench: client under Xvfb ($runs start-ups, menu memory and CPU, a minute in game)" >&2
# Besides the default 200 creatures: 50 and 1000 in view, 200 under 1000 creature updates a second,
# 1000 updates a second as a server sends them (a burst every 20 ms tick, creatures leaving and
# entering the view), and 50 with the player walking east and west the whole minute.
scenarios=${ZVEN_BENCH_SCENARIOS:-50:50,1000:1000,200:1000,1000:1000:ticks,50:50:walk}
xvfb python3 scripts/bench_client.py "$build/zVenClient" "$runs" 10 "$build/bench/ingame_peer" \
  "$peer_address" "$scenarios" > "$results/client.json"
echo "bench: a bare GLFW window under Xvfb, the floor of the client's figures" >&2
xvfb python3 scripts/bench_client.py "$build/bench/bare_window" "$runs" 1 > "$results/bare_window.json"

python3 - "$results" <<'PY'
import json, os, sys

results = sys.argv[1]

def load(program):
    with open(os.path.join(results, program + ".json")) as f:
        return json.load(f)["benchmarks"]

# CPU time of the measuring thread: on a shared machine the wall time also counts the time other
# processes hold the core. The connect benchmark times itself (wall clock, several threads).
def median(program, name, field="cpu_time"):
    # A benchmark with arguments reports "NAME/arg/...": the first such run stands for NAME.
    runs = load(program)
    medians = [b for b in runs if b.get("aggregate_name") == "median"]
    if not medians:  # a single repetition reports no aggregates
        medians = [b for b in runs if b.get("run_type") == "iteration" and not b.get("error_occurred")]
    exact = [b for b in medians if b.get("run_name") == name]
    for b in exact or [b for b in medians if b.get("run_name", "").startswith(name + "/")]:
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            value = b[field]
            return value * scale if field in ("real_time", "cpu_time") else value
    return None

# Land field CPU times of the scalar noise (median of 5 repetitions, Release, one core of the
# 2-core development machine, December 2026): the goal is half of them. Another machine needs its
# own figures, given through these variables.
LAND_FIELD_BEFORE_MS = float(os.environ.get("ZVEN_LAND_FIELD_BEFORE_MS", "3.80"))
LAND_WINDOW_BEFORE_MS = float(os.environ.get("ZVEN_LAND_WINDOW_BEFORE_MS", "31.3"))

rows = []
def row(label, value, unit, goal=None, fmt="%.3f", at_least=False):
    shown = "not measured" if value is None else (fmt % value) + " " + unit
    if goal is None or goal <= 0:
        rows.append((label, shown, "-", "-"))
    else:
        ok = value is not None and (value >= goal if at_least else value <= goal)
        met = "-" if value is None else ("met" if ok else "NOT met")
        rows.append((label, shown, (">= " if at_least else "<= ") + (fmt % goal) + " " + unit, met))

row("noise2, one evaluation (ns)", None if median("worldgen_bench", "BM_noise2") is None
    else median("worldgen_bench", "BM_noise2") * 1e6, "ns", fmt="%.1f")
# The lane benchmarks time 4096 points per iteration; a path the processor lacks is not measured.
for name, path in (("scalar", "scalar"), ("AVX2", "avx2"), ("AVX-512", "avx512")):
    ms = median("worldgen_bench", "BM_noise2Batch_" + path)
    row("noise per point, %s batch (ns)" % name, None if ms is None else ms * 1e6 / 4096, "ns", fmt="%.1f")
row("land field (9,-5)", median("worldgen_bench", "BM_landField"), "ms", LAND_FIELD_BEFORE_MS * 0.5)
row("land window 3x3 around (9,-5)", median("worldgen_bench", "BM_landWindow3x3"), "ms",
    LAND_WINDOW_BEFORE_MS * 0.5)
row("spawn field (-1,-1)", median("worldgen_bench", "BM_spawnField"), "ms")
row("ocean field (6,7)", median("worldgen_bench", "BM_oceanField"), "ms")
row("overworld window 3x3 (6,7)", median("worldgen_bench", "BM_overworldWindow3x3"), "ms")
row("spawn window 3x3", median("worldgen_bench", "BM_overworldSpawnWindow3x3"), "ms")
row("cavern field (6,7)", median("worldgen_bench", "BM_cavernField"), "ms")
row("cavern window 3x3 (6,7)", median("worldgen_bench", "BM_cavernWindow3x3"), "ms", 30.0)
row("light map, cavern window", median("lighting_bench", "BM_fillLightMap_cavern"), "ms", 1.5)
row("light map, overworld noon", median("lighting_bench", "BM_fillLightMap_overworldNoon"), "ms")
row("light map, dense lamps", median("lighting_bench", "BM_fillLightMap_denseLamps"), "ms", 1.5)
row("connect to lit window (wall, 20 per repetition)", median("net_bench", "BM_connectToLitWindow", "real_time"),
    "ms", 150.0, "%.1f")
row("whole mesh rebuild", median("render_bench", "BM_WholeMeshRebuild"), "ms", 0.5)
row("whole mesh rebuild into released pages", median("render_bench", "BM_WholeMeshRebuildReleased"), "ms", 0.5)
row("world passes, CPU, 500 entities", median("render_bench", "BM_WorldPassesNoDraw", "cpu_time"), "ms", 1.0)
row("world passes with draw, 500 entities (wall)", median("render_bench", "BM_WorldPasses", "real_time"), "ms")
row("world passes with draw, walking, 500 entities (wall)", median("render_bench", "BM_WorldPassesWalking", "real_time"), "ms")
row("  the same in a cavern (wall)", median("render_bench", "BM_WorldPassesWalkingCavern", "real_time"), "ms")
row("  walking frame, GPU drained, process CPU (rasteriser included)",
    median("render_bench", "BM_WorldPassesWalkingFrame", "cpu_time"), "ms")
row("  the same in a cavern", median("render_bench", "BM_WorldPassesWalkingCavernFrame", "cpu_time"), "ms")
for arg in ("1", "100"):
    row("world step, %s entities" % arg, median("world_step_bench", "BM_worldStep/" + arg), "ms", fmt="%.4f")
for n in sorted({b.get("run_name", "") for b in load("world_step_bench")}):
    if n.startswith("BM_worldStep/") and n not in ("BM_worldStep/1", "BM_worldStep/100"):
        row("world step, %s entities" % n.split("/")[1], median("world_step_bench", n), "ms", fmt="%.4f")
row("world step with events", median("world_step_bench", "BM_worldStepWithEvents"), "ms", fmt="%.4f")
def ms(program, name, field):
    value = median(program, name, field)
    return None if value is None else value / 1000.0

tick = median("server_bench", "BM_tickWalking/64", "median_us")  # wall, per tick
row("server tick, 64 walking bots (median)", None if tick is None else tick / 1000.0, "ms", 2.0)
row("server peak RSS", median("server_bench", "BM_tickWalking/64", "rss_MB"), "MB", 200.0, "%.1f")
tick = median("server_bench", "BM_tickMiningAmongCreatures/64", "median_us")
row("server tick, 64 mining bots among 1000 creatures (median, wall)", None if tick is None else tick / 1000.0, "ms", 5.0)
tick = median("server_bench", "BM_tickMiningAmongCreatures/64", "median_cpu_us")
row("  the same, tick thread CPU (median)", None if tick is None else tick / 1000.0, "ms", 5.0)
# The tail: the 99th percentile and the longest tick (wall), and the tick thread's CPU at the 99th.
for name, label, p99_goal, max_goal in (("BM_tickMiningAmongCreatures/64", "64 mining bots among 1000 creatures", 5.0, 20.0),
                                        ("BM_tickMining/64", "64 mining bots", 5.0, 20.0),
                                        ("BM_tickMining/128", "128 mining bots", None, None),
                                        ("BM_tickMining/256", "256 mining bots", None, None),
                                        ("BM_tickWalking/64", "64 walking bots", None, None),
                                        ("BM_tickWalking/128", "128 walking bots", None, None),
                                        ("BM_tickWalking/256", "256 walking bots", 5.0, None)):
    row("server tick, %s (p99, wall)" % label, ms("server_bench", name, "p99_us"), "ms", p99_goal)
    row("  the same, longest tick (wall)", ms("server_bench", name, "max_us"), "ms", max_goal)
    row("  the same, tick thread CPU (p99)", ms("server_bench", name, "p99_cpu_us"), "ms")
    row("  the same, peak RSS", median("server_bench", name, "rss_MB"), "MB", fmt="%.1f")
row("server tick in which 1000 creatures first reach 64 bots (64 000 entity messages)",
    ms("server_bench", "BM_tickMiningAmongCreatures/64", "arrival_us"), "ms")
tick = median("combat_bench", "BM_tick1000Projectiles", "median_us")
row("server tick, 1000 projectiles among 64 bots (median)", None if tick is None else tick / 1000.0, "ms")
row("effect timers, one tick, 1064 entities", median("effects_bench", "BM_stepTimers/1064"), "ms", fmt="%.4f")
row("seal one datagram", median("packet_bench", "BM_sealGeneric"), "ms", fmt="%.5f")
row("open one datagram", median("packet_bench", "BM_openGeneric"), "ms", fmt="%.5f")

with open(os.path.join(results, "client.json")) as f:
    client = json.load(f)
with open(os.path.join(results, "bare_window.json")) as f:
    bare = json.load(f)
row("client start-up, last line (median)", client.get("startup_ms"), "ms", 300.0, "%.0f")
row("  bare GLFW window start-up (floor)", bare.get("startup_ms"), "ms", fmt="%.0f")
row("client RSS in the menu", client.get("menu_rss_mib"), "MiB", 150.0, "%.1f")
row("  bare GLFW window RSS (floor)", bare.get("menu_rss_mib"), "MiB", fmt="%.1f")
row("menu CPU, unfocused", client.get("menu_cores_unfocused"), "cores", fmt="%.2f")
row("menu CPU, focused", client.get("menu_cores_focused"), "cores", fmt="%.2f")
row("client RSS after a minute in game, 200 creatures", client.get("ingame_rss_mib"), "MiB", 160.0, "%.1f")
row("in-game frame rate, 200 creatures (median)", client.get("ingame_fps"), "fps", 60.0, "%.1f", at_least=True)
row("in-game CPU", client.get("ingame_cores"), "cores", fmt="%.2f")
row("in-game CPU per frame, all threads, 200 creatures", client.get("ingame_cpu_ms_per_frame"), "ms", fmt="%.1f")
scen = client.get("scenarios", {})
def scenario(key, field):
    return scen.get(key, {}).get(field)
row("in-game frame rate, 50 creatures", scenario("50:50", "ingame_fps"), "fps", fmt="%.1f")
row("in-game CPU per frame, all threads, 50 creatures", scenario("50:50", "ingame_cpu_ms_per_frame"), "ms", 9.0, "%.1f")
row("in-game frame rate, 1000 creatures", scenario("1000:1000", "ingame_fps"), "fps", fmt="%.1f")
row("in-game CPU per frame, all threads, 1000 creatures", scenario("1000:1000", "ingame_cpu_ms_per_frame"), "ms", 12.0,
    "%.1f")
row("client RSS after a minute in game, 1000 creatures", scenario("1000:1000", "ingame_rss_mib"), "MiB", 170.0, "%.1f")
row("in-game frame rate, 200 creatures, 1000 updates/s", scenario("200:1000", "ingame_fps"), "fps", 60.0, "%.1f",
    at_least=True)
row("in-game frame rate, 1000 updates/s in 20 ms ticks, creatures coming and going",
    scenario("1000:1000:ticks", "ingame_fps"), "fps", 60.0, "%.1f", at_least=True)
row("  the same, CPU per frame, all threads", scenario("1000:1000:ticks", "ingame_cpu_ms_per_frame"), "ms", fmt="%.1f")
row("in-game CPU per frame, all threads, walking, 50 creatures", scenario("50:50:walk", "ingame_cpu_ms_per_frame"), "ms",
    fmt="%.1f")
row("  the same, frame rate", scenario("50:50:walk", "ingame_fps"), "fps", fmt="%.1f")

w = [max(len(r[i]) for r in rows + [("benchmark", "figure", "goal", "met")]) for i in range(4)]
line = "  ".join("%-*s" % (w[i], h) for i, h in enumerate(("benchmark", "figure", "goal", "met")))
print(line)
print("-" * len(line))
for r in rows:
    print("  ".join("%-*s" % (w[i], r[i]) for i in range(4)))
print()
print("start-up runs (ms):", client.get("startup_runs_ms"))
print("in-game frame rates, every 2 s (fps):", client.get("ingame_fps_samples"))
print("in-game CPU per frame by thread, 200 creatures (ms):", client.get("ingame_thread_ms_per_frame"))
for key, figures in sorted(scen.items()):
    print("scenario %s (creatures:updates a second): CPU per frame by thread (ms): %s; load average %s"
          % (key, figures.get("ingame_thread_ms_per_frame"), figures.get("load_average")))
print("start-up breakdown of the median run (ms since launch):")
for stamp, text in client.get("startup_breakdown_ms", []):
    print("  %8.1f  %s" % (stamp, text))
PY
