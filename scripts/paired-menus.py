#!/usr/bin/env python3
"""Whole-process timing of menus A and B, two builds side by side.

    scripts/paired-menus.py OLD_SELKO NEW_SELKO [FOLDER] [RUNS]

Copies FOLDER (default: build/stations, the catalogue) to a temporary
folder, makes Seattle (9447130.TID) its default station, and runs both
programs headless, alternating which goes first, RUNS times each (default
21): start-up, menu J to a new file OUT.TXT, the dates 2026/01/01 to
2027/04/25 (480 days), then menu A (or B) printed. Prints the medians of
wall-clock and CPU time (user + system of the child) and the ratios
new / old, and checks that both printed the same bytes.
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

KEYS = "  N\rxJ\rF\rOUT.TXT\rF\r2026/01/01\r2027/04/25\r{menu}\rY\r\rQ\r"


def run(binary, folder, keys):
    out = os.path.join(folder, "OUT.TXT")
    if os.path.exists(out):
        os.remove(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([binary, "--headless", "--today", "2026-01-01"], input=keys.encode(),
                   stdout=subprocess.DEVNULL, cwd=folder, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    with open(out, "rb") as f:
        return wall * 1000, cpu * 1000, f.read()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = (os.path.abspath(b) for b in sys.argv[1:3])
    source = sys.argv[3] if len(sys.argv) > 3 else "build/stations"
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 21
    with tempfile.TemporaryDirectory(prefix="selko-paired-") as tmp:
        folder = os.path.join(tmp, "stations")
        shutil.copytree(source, folder)
        shutil.copyfile(os.path.join(folder, "9447130.TID"), os.path.join(folder, "DEFAULT.TID"))
        files = len(os.listdir(folder))
        for menu in "AB":
            keys = KEYS.format(menu=menu)
            times = {old: ([], []), new: ([], [])}
            printed = {}
            for i in range(runs):
                for binary in (old, new) if i % 2 == 0 else (new, old):
                    wall, cpu, paper = run(binary, folder, keys)
                    times[binary][0].append(wall)
                    times[binary][1].append(cpu)
                    printed[binary] = paper
            if printed[old] != printed[new]:
                sys.exit(f"menu {menu}: the two programs printed different bytes")
            med = {b: (statistics.median(w), statistics.median(c)) for b, (w, c) in times.items()}
            print(f"menu {menu}, {files} files, medians of {runs} paired runs: "
                  f"old {med[old][0]:.1f} ms wall / {med[old][1]:.1f} ms CPU, "
                  f"new {med[new][0]:.1f} / {med[new][1]:.1f}; "
                  f"new / old: wall {med[new][0] / med[old][0]:.2f}, CPU {med[new][1] / med[old][1]:.2f}")


if __name__ == "__main__":
    main()
