#!/usr/bin/env python3
"""Times convert_bench on synthetic journals against two yardsticks: the I/O floor of six safe
round trips of the file (copy beside it, sync, rename over it) and the same conversion in
Python; reports peak resident memory and how time grows with size. The runs are paired (one of
each in turn, so that the disk's mood touches all alike) and compared by their medians."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FLOOR = 'for i in 1 2 3 4 5 6; do cp "$1" "$1.tmp" && sync "$1.tmp" && mv "$1.tmp" "$1"; done'
# The most convert_bench may take against the floor, by journal size in KiB: a short journal's
# conversion is mostly waiting for the disk to flush, which the floor's copies wait for as well.
FLOOR_TARGETS = {64: 0.50, 1 << 10: 0.75, 8 << 10: 0.90, 64 << 10: 0.90, 256 << 10: 0.95}


def kib_of(size):
    """A journal size as written on the command line ("64K", "8M" or "8", in MiB) in KiB."""
    if size[-1] in "Kk":
        return int(size[:-1])
    return int(size.rstrip("Mm")) << 10


def label(kib):
    return f"{kib} KiB" if kib < 1024 else f"{kib >> 10} MiB"


def busy_ms(device):
    """Milliseconds the disk holding the journals has spent busy so far, or None where the
    system does not tell."""
    try:
        with open("/proc/diskstats") as stats:
            for line in stats:
                fields = line.split()
                if (int(fields[0]), int(fields[1])) == device:
                    return int(fields[12])
    except OSError:
        pass
    return None


def run(command, device):
    """Wall seconds, peak resident KiB and the disk's busy seconds of one child process. The
    peak is the one convert_bench tells of itself where it does: a child's rusage counts from
    this Python's size, which it was forked from."""
    busy_before = busy_ms(device)
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    errors = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    busy_after = busy_ms(device)
    peak = usage.ru_maxrss
    for line in errors.decode(errors="replace").splitlines():
        if line.startswith("peak memory:") and line.endswith(" kB"):
            peak = int(line[len("peak memory:"):-len(" kB")])
        else:
            print(line, file=sys.stderr)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    busy = None if busy_before is None else (busy_after - busy_before) / 1000
    return elapsed, peak, busy


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="64K,1M,8M,64M,256M",
                        help="journal sizes in MiB, or in KiB with K (64K)")
    parser.add_argument("--runs", type=int, default=5, help="paired runs of each large journal")
    parser.add_argument("--small-runs", type=int, default=21,
                        help="paired runs of each journal under 64 MiB, where the disk's mood"
                             " weighs more")
    parser.add_argument("--folder", default=os.path.join(HERE, "out"))
    parser.add_argument("--against", help="another convert_bench to pair with, for comparison")
    parser.add_argument("--no-python", action="store_true", help="leave the Python yardstick out")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    convert_bench = os.path.join(args.build, "bench", "convert_bench")
    make_journal = os.path.join(args.build, "bench", "make_journal")

    folder_device = os.stat(args.folder).st_dev
    device = (os.major(folder_device), os.minor(folder_device))
    medians = {}
    for kib in (kib_of(s) for s in args.sizes.split(",")):
        name = f"{kib}K" if kib < 1024 else f"{kib >> 10}"
        journal = os.path.join(args.folder, f"journal-{name}.txt")
        if not os.path.exists(journal):
            subprocess.run([make_journal, journal, name], check=True)
            # Dated back, as a journal saved well before its conversion: one just written is
            # first waited for, until it has held still.
            os.utime(journal, (os.path.getmtime(journal) - 3600,) * 2)
        runs = args.runs if kib >= 64 << 10 else args.small_runs
        size = os.path.getsize(journal)
        work = os.path.join(args.folder, "floor.txt")
        commands = {"ours": [convert_bench, journal], "floor": ["bash", "-c", FLOOR, "floor", work]}
        if not args.no_python:
            commands["python"] = [sys.executable, os.path.join(HERE, "python_passes.py"), journal]
        if args.against:
            commands["against"] = [args.against, journal]
        times = {name: [] for name in commands}
        busy = {name: [] for name in commands}
        rss = {name: 0 for name in commands}
        order = list(commands.items())
        for turn in range(runs):
            # Every other turn runs backwards: what ran just before a command (the floor's
            # deletions, another conversion's) moved its time by 5% at 256 MiB.
            for name, command in order if turn % 2 == 0 else order[::-1]:
                if name == "floor":
                    shutil.copyfile(journal, work)
                # What another command left for the disk to write is not this one's to wait for.
                os.sync()
                elapsed, peak, disk = run(command, device)
                times[name].append(elapsed)
                if disk is not None:
                    busy[name].append(disk)
                rss[name] = max(rss[name], peak)
        os.remove(work)
        median = {name: statistics.median(values) for name, values in times.items()}
        medians[kib] = median["ours"]
        rss_limit = 64 * 1024
        print(f"{label(kib)} journal ({size} bytes), medians of {runs} paired runs:")
        print(f"  convert_bench  {median['ours']:7.3f} s  peak {rss['ours'] / 1024:7.1f} MiB"
              f"  (target <= {rss_limit / 1024:.0f} MiB: "
              f"{'ok' if rss['ours'] <= rss_limit else 'OVER'})")
        target = FLOOR_TARGETS.get(kib)
        print(f"  I/O floor      {median['floor']:7.3f} s  ratio {median['ours'] / median['floor']:.2f}"
              + (f" (target <= {target:.2f})" if target else ""))
        if busy["ours"] and busy["floor"]:
            # The disk busy all the time is as fast as the conversion can go on it.
            ours_busy, floor_busy = (statistics.median(busy[n]) for n in ("ours", "floor"))
            print(f"  disk busy      {ours_busy:7.2f} s  ({ours_busy / median['ours']:.0%} of"
                  f" convert_bench's time; the floor's disk {floor_busy:.2f} s,"
                  f" {floor_busy / median['floor']:.0%} of its time)")
        if "python" in median:
            print(f"  Python         {median['python']:7.2f} s  peak {rss['python'] / 1024:7.1f} MiB"
                  f"  ratio {median['ours'] / median['python']:.2f} (target <= 0.30)")
        if "against" in median:
            print(f"  against        {median['against']:7.2f} s  peak {rss['against'] / 1024:7.1f} MiB"
                  f"  ratio {median['ours'] / median['against']:.2f}"
                  f"  (its ratio to the floor {median['against'] / median['floor']:.2f})")
    # How time grows, where the fixed costs of a run no longer count: the two largest journals.
    sizes = sorted(medians)
    if len(sizes) >= 2:
        small, large = sizes[-2], sizes[-1]
        ratio = medians[large] / medians[small]
        print(f"time at {label(large)} against {label(small)}: {ratio:.2f}"
              f" (linear is {large / small:.2f}; target {0.85 * large / small:.1f} to "
              f"{1.15 * large / small:.1f})")


main()
