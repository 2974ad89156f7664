#!/usr/bin/env python3
"""Times convert_bench on synthetic journals against two yardsticks: the I/O floor of six safe
round trips of the file (copy beside it, sync, rename over it) and the same conversion in
Python; reports peak resident memory and how time grows with size."""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FLOOR = 'for i in 1 2 3 4 5 6; do cp "$1" "$1.tmp" && sync "$1.tmp" && mv "$1.tmp" "$1"; done'


def run(command):
    """Wall seconds and peak resident KiB of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, usage.ru_maxrss


def best(command, runs):
    results = [run(command) for _ in range(runs)]
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="64,256", help="journal sizes in MiB")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--folder", default=os.path.join(HERE, "out"))
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    convert_bench = os.path.join(args.build, "bench", "convert_bench")
    make_journal = os.path.join(args.build, "bench", "make_journal")

    times = {}
    for mib in (int(s) for s in args.sizes.split(",")):
        journal = os.path.join(args.folder, f"journal-{mib}.txt")
        if not os.path.exists(journal):
            subprocess.run([make_journal, journal, str(mib)], check=True)
        size = os.path.getsize(journal)
        ours, rss = best([convert_bench, journal], args.runs)
        work = os.path.join(args.folder, "floor.txt")
        shutil.copyfile(journal, work)
        floor, _ = best(["bash", "-c", FLOOR, "floor", work], args.runs)
        os.remove(work)
        python, python_rss = best(
            [sys.executable, os.path.join(HERE, "python_passes.py"), journal], args.runs)
        times[mib] = ours
        rss_limit = 1.1 * size / 1024 + 16 * 1024
        print(f"{mib} MiB journal ({size} bytes), best of {args.runs}:")
        print(f"  convert_bench  {ours:7.2f} s  peak {rss / 1024:7.1f} MiB"
              f"  (limit {rss_limit / 1024:.1f} MiB: {'ok' if rss < rss_limit else 'OVER'})")
        print(f"  I/O floor      {floor:7.2f} s  ratio {ours / floor:.2f} (target <= 1.20)")
        print(f"  Python         {python:7.2f} s  peak {python_rss / 1024:7.1f} MiB"
              f"  ratio {ours / python:.2f} (target <= 0.50)")
    sizes = sorted(times)
    if len(sizes) >= 2:
        small, large = sizes[0], sizes[-1]
        growth = (times[large] / times[small]) / (large / small)
        print(f"time per MiB, {large} MiB against {small} MiB: {growth:.2f} (1.00 is linear)")


main()
