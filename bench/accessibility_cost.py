#!/usr/bin/python3
"""What the accessibility bridge costs: start-up, memory and wake-ups of the
program with no accessibility bus and with one (launcher, registry, and a
screen reader's listeners registered), on a private X server.

  build/tests/xsupport/kelvaro-xsession -- /usr/bin/python3 bench/accessibility_cost.py build/kelvaro [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "accessibility"))
import atspi_session as support  # noqa: E402


def mapped():
    out = subprocess.run(["xwininfo", "-name", "Kelvaro"], capture_output=True, text=True).stdout
    return "IsViewable" in out


def smaps(pid):
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                values[parts[0][:-1]] = int(parts[1])
    return values


def switches(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def measure(binary, session, runs, on_bus):
    starts, rss, pss, dirty, wakes, appear = [], [], [], [], [], []
    reader = support.Reader(session) if on_bus else None
    if reader:
        # A screen reader's listeners, so events would be sent if any were made.
        reader.pyatspi.Registry.registerEventListener(lambda e: None, "window:", "object:", "focus:")
    for run in range(runs):
        begin = time.monotonic()
        program = session.start(binary)
        while not mapped():
            time.sleep(0.001)
        starts.append((time.monotonic() - begin) * 1000)
        if reader:
            reader.application(10.0)
            appear.append((time.monotonic() - begin) * 1000)
        time.sleep(2.0)
        before = switches(program.pid)
        time.sleep(10.0)
        wakes.append((switches(program.pid) - before) / 10.0)
        memory = smaps(program.pid)
        rss.append(memory.get("Rss", 0))
        pss.append(memory.get("Pss", 0))
        dirty.append(memory.get("Private_Dirty", 0))
        program.terminate()
        program.wait()
        while mapped():
            time.sleep(0.01)
    median = statistics.median
    row = "exec->mapped %.1f ms, RSS %d kB, PSS %d kB, private dirty %d kB, wake-ups %.2f/s" % (
        median(starts), median(rss), median(pss), median(dirty), median(wakes))
    if appear:
        row += ", exec->on the bus %.1f ms" % median(appear)
    return row


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    quiet = support.Session(with_session_bus=False, launch=False)
    try:
        print("no bus:   " + measure(binary, quiet, runs, False))
    finally:
        quiet.close()
    bus = support.Session()
    try:
        print("with bus: " + measure(binary, bus, runs, True))
    finally:
        bus.close()


if __name__ == "__main__":
    main()
