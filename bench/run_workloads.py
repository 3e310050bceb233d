#!/usr/bin/env python3
"""Runs the workloads W1..W5 on one or more built lfsim binaries, each in a scratch folder, and
prints the median wall time and the peak resident memory of a few runs.

    bench/run_workloads.py build/lfsim
    bench/run_workloads.py --runs 5 --cores 0,1 --threads 2 old/lfsim build/lfsim

With several binaries the runs alternate (old, new, old, new, ...), so that a load that comes
and goes on the machine falls on all of them alike, and the ratio of each binary's medians to
the first one's is printed.

The sequences of W3, W4 and W5 step with the exact time step, the default since --stored-step
exists; a binary from before then is given --exact-step for it. When a binary knows neither
option, every binary runs the stored step instead (--stored-step for those that have it), so
that all of them always do the same work.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None

DRIVER = "20\n8\n40\n5\n"  # the example's driver (examples/driver_parameters.txt)


def option_file(bit):
    # bit, Cp/Cv, force, duct damping, vector-sum option, sweep rate, debug level
    return f"{bit}\n1.4\n1\n1\n0\n100\n0\n"


def case_record(label, n, end):
    """A plausible enclosure with n sub-chambers: chambers of a few litres, ducts of about
    10 cm2 and 100 mm, all different so that no two masses move alike."""
    volumes = [20] + [6 + i for i in range(n)]
    areas = [10 + i % 3 for i in range(n)] + [8 + i % 4 for i in range(n)]
    lengths = [80 + 5 * i for i in range(n)] + [100 + 7 * i for i in range(n)]
    fields = [label, n] + volumes + areas + lengths + [end]
    return "\t".join(str(f) for f in fields) + "\n"


def one_subchamber_designs():
    """Twelve designs of one sub-chamber, as a designer compares them: main chambers of 15, 20,
    25 and 30 litres, each with sub-chambers of 8, 12 and 6 litres, whose two ducts are 12, 15
    and 10 cm2 by 80/120, 120/160 and 60/100 mm. The last record ends the file."""
    subs = [(8, 12, 80, 120), (12, 15, 120, 160), (6, 10, 60, 100)]
    records = []
    for main in (15, 20, 25, 30):
        for volume, area, inner, outer in subs:
            label = len(records) + 1
            fields = [label, 1, main, volume, area, area, inner, outer, 0 if label == 12 else 1]
            records.append("\t".join(str(f) for f in fields) + "\n")
    return records


WORKLOADS = {
    "W1": dict(what="band: sine 100 Hz, bit 10, 1 sub-chamber", bit=10,
               cases=[case_record(1, 1, 0)], answers="0\n100\n"),
    "W2": dict(what="heavy band: sine 380 Hz, bit 10, 12 sub-chambers", bit=10,
               cases=[case_record(1, 12, 0)], answers="0\n380\n"),
    "W3": dict(what="sequence: option 3, bit 10, 12 sub-chambers", bit=10,
               cases=[case_record(1, 12, 0)], answers="3\n"),
    "W4": dict(what="multi-case: sine 60 Hz, then 2, 6 and 12 sub-chambers, bit 9", bit=9,
               cases=[case_record(1, 1, 1), case_record(2, 2, 1), case_record(3, 6, 1),
                      case_record(4, 12, 0)], answers="0\n60\n"),
    "W5": dict(what="design comparison: 12 sequence cases of one sub-chamber, option 3, bit 10", bit=10,
               cases=one_subchamber_designs(), answers="3\n"),
}


def prepare(folder, w):
    with open(os.path.join(folder, "driver_parameters.txt"), "w") as f:
        f.write(DRIVER)
    with open(os.path.join(folder, "analysis_option.txt"), "w") as f:
        f.write(option_file(w["bit"]))
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write("".join(w["cases"]))


def step_options(binaries):
    """The option each binary needs so that all of them step their sequences alike."""
    told = {}
    for b in binaries:
        text = subprocess.run([b, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        told[b] = "stored" if "--stored-step" in text else "exact-option" if "--exact-step" in text else "none"
    if all(t != "none" for t in told.values()):
        return "exact", {b: ["--exact-step"] if t == "exact-option" else [] for b, t in told.items()}
    return "stored", {b: ["--stored-step"] if t == "stored" else [] for b, t in told.items()}


def run_once(binary, w, cores, threads, keep=None, options=()):
    """One run in a fresh folder; returns (wall seconds, peak resident KiB)."""
    folder = tempfile.mkdtemp(prefix="lfsim-bench-")
    try:
        prepare(folder, w)
        env = dict(os.environ)
        if threads:
            env["LFSIM_THREADS"] = str(threads)
        cmd = [binary] + list(options)
        if cores:
            cmd = ["taskset", "-c", cores] + cmd
        # The peak is taken by GNU time: a child forked from this script would start with the
        # script's own resident pages, and the kernel's peak carries them over the exec.
        peak_file = os.path.join(folder, "..", os.path.basename(folder) + ".peak")
        if GNU_TIME:
            cmd = [GNU_TIME, "-f", "%M", "-o", peak_file] + cmd
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=folder, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        proc.stdin.write(w["answers"].encode())
        proc.stdin.close()
        _, status, _ = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        err = proc.stderr.read().decode()
        proc.stderr.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            sys.exit(f"{binary} failed with status {proc.returncode}: {err}")
        if keep:
            shutil.copytree(folder, keep, dirs_exist_ok=True)
        peak = 0
        if GNU_TIME:
            with open(peak_file) as f:
                peak = int(f.read().split()[-1])
            os.remove(peak_file)
        return wall, peak
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("binaries", nargs="+", help="lfsim binaries; ratios are against the first")
    p.add_argument("--runs", type=int, default=5, help="runs of each workload and binary")
    p.add_argument("--workloads", default="W1,W2,W3,W4,W5", help="comma-separated subset")
    p.add_argument("--cores", default="", help="taskset core list, e.g. 0,1")
    p.add_argument("--threads", type=int, default=0, help="LFSIM_THREADS for every run")
    args = p.parse_args()

    binaries = [os.path.abspath(b) for b in args.binaries]
    step, options = step_options(binaries)
    print(f"sequences step with the {step} time step")
    header = f"{'load':4} {'binary':40} {'median s':>9} {'min s':>7} {'max s':>7} {'peak MiB':>8} {'ratio':>6}"
    print(header)
    for name in args.workloads.split(","):
        w = WORKLOADS[name]
        times = {b: [] for b in binaries}
        peaks = {b: 0 for b in binaries}
        for _ in range(args.runs):
            for b in binaries:
                wall, peak = run_once(b, w, args.cores, args.threads, options=options[b])
                times[b].append(wall)
                peaks[b] = max(peaks[b], peak)
        first = statistics.median(times[binaries[0]])
        for b in binaries:
            med = statistics.median(times[b])
            label = b if len(b) <= 40 else "..." + b[-37:]
            peak = f"{peaks[b] / 1024:8.1f}" if GNU_TIME else f"{'n/a':>8}"
            print(f"{name:4} {label:40} {med:9.3f} {min(times[b]):7.3f} {max(times[b]):7.3f} "
                  f"{peak} {first / med:6.2f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
