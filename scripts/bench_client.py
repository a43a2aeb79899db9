#!/usr/bin/env python3
"""Whole-process figures of the real client under an X server (run inside xvfb-run).

Start-up: wall time from launch to the last start-up line on standard output, over RUNS runs
(median, with the per-line breakdown of the median run). Menu: resident memory a few seconds
after the menu appears, and the CPU time the whole process takes over a window of seconds in the
menu, once with the window focused (as it starts) and once with the focus on the root window.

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
import time

LAST_LINE = "> Graphical Environment running"
CLK_TCK = os.sysconf("SC_CLK_TCK")


def launch(client, cwd):
    return subprocess.Popen([client], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, bufsize=1)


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


def main():
    client = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    window = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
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
    finally:
        shutil.rmtree(work, ignore_errors=True)
    json.dump(result, sys.stdout)
    print()


if __name__ == "__main__":
    main()
