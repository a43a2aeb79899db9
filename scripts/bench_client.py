#!/usr/bin/env python3
"""Whole-process figures of the real client under an X server (run inside xvfb-run).

Start-up: wall time from launch to the last start-up line on standard output, over RUNS runs
(median, with the per-line breakdown of the median run). Menu: resident memory a few seconds
after the menu appears, and the CPU time the whole process takes over a window of seconds in the
menu, once with the window focused (as it starts) and once with the focus on the root window.

In game (when the peer program is given): the client connects to scripts' scripted peer
(bench/ingame_peer) on a loopback address, stands on a generated land field of seed 12345 at noon
with 200 creatures in view, vsync off, in its 715 x 715 window; the frame rate is the median of
the two-second figures the client prints with ZVEN_FRAME_REPORT set, taken from 5 s to 35 s after
the creatures arrived, and the resident memory is read 60 s after they arrived. The same again for
every further scenario of CREATURES:UPDATES (creatures in view, creature updates a second) given
as the sixth argument, comma-separated (CREATURES:UPDATES:ticks sends the updates as a server
does: a burst every 20 ms tick, creatures leaving and entering the view; CREATURES:UPDATES:walk has
the player walk the whole minute, holding east and west in turn for WALK_LEG seconds each, so
he stays among the creatures); their figures go under "scenarios", with the CPU time per frame of
every thread (grouped by thread name).

Prints one JSON object on standard output.
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

LAST_LINE = "> Graphical Environment running"
CLK_TCK = os.sysconf("SC_CLK_TCK")


def launch(client, cwd, env=None):
    return subprocess.Popen([client], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, bufsize=1, env=env)


def wait_last_line(proc, started, timeout=60.0):
    """Reads start-up lines until the last one; returns [(seconds since launch, line)]."""
    lines = []
    deadline = started + timeout
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        stamp = time.monotonic() - started
        lines.append((stamp, line.rstrip("\n")))
        if line.startswith(LAST_LINE):
            return lines
    raise RuntimeError("client ended or stalled before its last start-up line: %r" % lines[-3:])


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line; fields[0] here is field 3.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def thread_cpu_seconds(pid):
    """CPU seconds of every thread of the process, summed by thread name."""
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                line = f.read()
        except OSError:
            continue
        name = line[line.index("(") + 1:line.rindex(")")]
        fields = line.rsplit(")", 1)[1].split()
        out[name] = out.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / CLK_TCK
    return out


def cores_used(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return (c1 - c0) / (t1 - t0)


def window_id(pid):
    out = subprocess.run(["xdotool", "search", "--sync", "--pid", str(pid), "--name", "zVen"],
                         capture_output=True, text=True, timeout=20).stdout.split()
    return out[0] if out else None


def root_window():
    info = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, timeout=20).stdout
    for line in info.splitlines():
        if "Window id:" in line:
            return str(int(line.split("Window id:")[1].split()[0], 16))
    raise RuntimeError("no root window id from xwininfo")


SIDE = 715  # the client's first window size


def click(wid, sx, sy):
    """Presses and releases the left button at screen units (sx, sy), -1..1, y up."""
    x, y = int((sx + 1.0) / 2.0 * SIDE), int((1.0 - sy) / 2.0 * SIDE)
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "sleep", "0.3",
                    "mousedown", "1", "sleep", "0.3", "mouseup", "1"], timeout=20)
    time.sleep(1.0)


WALK_LEG = 10.0  # seconds a walking player holds one direction before he turns round


def walk(wid, stop_event):
    """Holds "d" (east) and "a" (west) in turn, WALK_LEG seconds each, until stop_event is set;
    lets the key go at the end."""
    key = "d"
    while not stop_event.is_set():
        subprocess.run(["xdotool", "windowfocus", "--sync", wid, "keydown", key], timeout=20)
        stop_event.wait(WALK_LEG)
        subprocess.run(["xdotool", "keyup", key], timeout=20)
        key = "a" if key == "d" else "d"


def wait_line(stream, prefix, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            return False
        if line.startswith(prefix):
            return True
    return False


def in_game(client, peer, address, work, rate_from=5.0, rate_to=35.0, rss_at=60.0, shot=None,
            probe=None, creatures=200, updates=None, mode=None):
    """Frame rate and resident memory standing in a generated world with `creatures` creatures and
    `updates` creature updates a second (default: each once a second); saves a screenshot of the
    view to `shot` when given (ZVEN_BENCH_SHOT). `probe(pid)`, when given, runs once the frame
    rates are taken (a profiler, say)."""
    result = {}
    updates = creatures if updates is None else updates
    peer_args = [peer, address, work, str(int(rss_at) + 60), str(creatures), str(updates)]
    peer_proc = subprocess.Popen(peer_args + ([mode] if mode else []),
                                 stdout=subprocess.PIPE, stderr=sys.stderr, text=True, bufsize=1)
    proc = None
    walking, walker = threading.Event(), None
    try:
        if not wait_line(peer_proc.stdout, "ingame_peer: ready", 20):
            raise RuntimeError("the in-game peer did not start")
        env = dict(os.environ, ZVEN_FRAME_REPORT="1")
        started = time.monotonic()
        proc = launch(client, work, env)
        wait_last_line(proc, started)
        wid = window_id(proc.pid)
        if not wid:
            raise RuntimeError("no client window")
        rates = []  # (seconds since launch, frames per second)
        def read_rates():
            for line in proc.stdout:
                if line.startswith("> Frame rate: "):
                    rates.append((time.monotonic(), float(line.split(":")[1])))
        reader = threading.Thread(target=read_rates, daemon=True)
        reader.start()
        time.sleep(1.0)
        for _ in range(2):  # a start-up step may time out on a loaded machine: one retry
            click(wid, 0.0, 0.2)     # "Play"
            click(wid, -0.76, 0.74)  # the first server slot's connect button
            if wait_line(peer_proc.stdout, "ingame_peer: in game", 30):
                break
        else:
            raise RuntimeError("the client did not get into the game")
        arrived = time.monotonic()
        # The focused window is paced by the swap interval only (an unfocused one draws 30 a second).
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], timeout=20)
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(SIDE // 2), str(SIDE // 4)], timeout=20)
        if mode == "walk":
            walker = threading.Thread(target=walk, args=(wid, walking), daemon=True)
            walker.start()
        time.sleep(max(0.0, arrived + rate_from - time.monotonic()))
        c0, t0, th0 = cpu_seconds(proc.pid), time.monotonic(), thread_cpu_seconds(proc.pid)
        time.sleep(max(0.0, arrived + rate_to - time.monotonic()))
        c1, t1, th1 = cpu_seconds(proc.pid), time.monotonic(), thread_cpu_seconds(proc.pid)
        if shot:
            subprocess.run(["import", "-window", wid, shot], timeout=30)
        window = [r for t, r in rates if arrived + rate_from <= t <= arrived + rate_to]
        result["ingame_cores"] = (c1 - c0) / (t1 - t0)
        if window:
            result["ingame_fps"] = statistics.median(window)
            result["ingame_fps_samples"] = window
            # CPU time of all the client's threads per frame: far less sensitive to other load on
            # the machine than the frame rate itself.
            result["ingame_cpu_ms_per_frame"] = result["ingame_cores"] * 1000.0 / result["ingame_fps"]
            frames = result["ingame_fps"] * (t1 - t0)
            result["ingame_thread_ms_per_frame"] = {
                name: round((th1.get(name, 0.0) - th0.get(name, 0.0)) * 1000.0 / frames, 3) for name in th1}
        result["load_average"] = os.getloadavg()
        if probe:
            probe(proc.pid)
        time.sleep(max(0.0, arrived + rss_at - time.monotonic()))
        result["ingame_rss_mib"] = rss_mib(proc.pid)
    finally:
        walking.set()
        if walker is not None:
            walker.join(timeout=30)
        if proc is not None:
            stop(proc)
        stop(peer_proc)
    if mode == "walk":
        # The peer's line for every change of the keys: the turns and where the player was.
        turns = [line.strip() for line in peer_proc.stdout if line.startswith("ingame_peer: keys")]
        result["walk_turns"] = len(turns)
        result["walk_log"] = turns
    return result


def main():
    client = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    window = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    peer = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    address = sys.argv[5] if len(sys.argv) > 5 else "127.0.60.1"
    work = tempfile.mkdtemp(prefix="zven-bench-")
    result = {}
    try:
        totals, breakdowns = [], []
        for _ in range(runs):
            started = time.monotonic()
            proc = launch(client, work)
            try:
                lines = wait_last_line(proc, started)
            finally:
                stop(proc)
            totals.append(lines[-1][0] * 1000.0)
            breakdowns.append(lines)
        median = statistics.median(totals)
        pick = min(range(runs), key=lambda i: abs(totals[i] - median))
        result["startup_ms"] = median
        result["startup_runs_ms"] = [round(t, 1) for t in totals]
        result["startup_breakdown_ms"] = [[round(s * 1000.0, 1), l] for s, l in breakdowns[pick]]

        started = time.monotonic()
        proc = launch(client, work)
        try:
            wait_last_line(proc, started)
            time.sleep(3.0)
            result["menu_rss_mib"] = rss_mib(proc.pid)
            # The window takes the input focus when it is shown; handing the focus to the root
            # window (there is no window manager) leaves it unfocused.
            wid = window_id(proc.pid)
            if wid:
                subprocess.run(["xdotool", "windowfocus", "--sync", wid], timeout=20)
                time.sleep(1.0)
                result["menu_cores_focused"] = cores_used(proc.pid, window)
                subprocess.run(["xdotool", "windowfocus", root_window()], timeout=20)
                time.sleep(1.0)
                result["menu_cores_unfocused"] = cores_used(proc.pid, window)
            result["menu_rss_mib_end"] = rss_mib(proc.pid)
        finally:
            stop(proc)
        if peer:
            game_work = tempfile.mkdtemp(prefix="zven-bench-game-")
            try:
                result.update(in_game(client, peer, address, game_work,
                                      shot=os.environ.get("ZVEN_BENCH_SHOT")))
            finally:
                shutil.rmtree(game_work, ignore_errors=True)
            scenarios = sys.argv[6].split(",") if len(sys.argv) > 6 and sys.argv[6] else []
            result["scenarios"] = {}
            for scenario in scenarios:
                fields = scenario.split(":")
                creatures, updates = int(fields[0]), int(fields[1])
                mode = fields[2] if len(fields) > 2 else None
                game_work = tempfile.mkdtemp(prefix="zven-bench-game-")
                try:
                    result["scenarios"][scenario] = in_game(client, peer, address, game_work,
                                                            creatures=creatures, updates=updates, mode=mode)
                finally:
                    shutil.rmtree(game_work, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    json.dump(result, sys.stdout)
    print()


if __name__ == "__main__":
    main()
