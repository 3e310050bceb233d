#!/usr/bin/env python3
"""Designs per second through the Python module against the same designs without it, the
scaling of Python threads, and the overhead of the Dask example per design.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/module_speed.py build/lfsim [--designs N]
        [--threads 1,2,4,8] [--workers 2]

The designs are those of a sweep of examples/vented.toml: its volume and its port's length over
a seeded sample of N points, each solved at lfsim response's 256 frequencies (48 per octave from
10 to 400 Hz) and summarised. Reported, never asserted: the figures depend on the machine and
on what else runs on it.
"""
import argparse
import concurrent.futures
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import lfsim

HERE = pathlib.Path(__file__).resolve()
EXAMPLES = HERE.parents[2] / "examples"


def best_of(repeats, call):
    """The shortest of repeats timings of call, s: the least disturbed by other work."""
    times = []
    for _ in range(repeats):
        began = time.perf_counter()
        call()
        times.append(time.perf_counter() - began)
    return min(times)


def sweep_file(folder, points):
    (folder / "vented.toml").write_text((EXAMPLES / "vented.toml").read_text())
    path = folder / "sweep_bench.toml"
    path.write_text('design = "vented.toml"\n[[vary]]\nvalue = "box.volume"\nfrom = 20.0\nto = 60.0\n'
                    '[[vary]]\nvalue = "port.length"\nfrom = 120.0\nto = 320.0\n'
                    f"[sample]\npoints = {points}\nseed = 1\n")
    return path


def row(name, seconds, designs, against=None):
    rate = designs / seconds
    per = seconds / designs * 1e6
    extra = f"  ({against / seconds:.2f} of it)" if against else ""
    print(f"  {name:<58} {rate:10.0f} designs/s  {per:8.1f} us/design{extra}")
    return rate


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("lfsim", help="the lfsim program of the same build")
    parser.add_argument("--designs", type=int, default=3000)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--workers", type=int, default=2, help="workers of the Dask local cluster")
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    n = args.designs
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        path = sweep_file(folder, n)
        sweep = lfsim.Sweep.load(str(path))
        design = lfsim.Design.load(str(folder / "vented.toml"))
        points = [sweep.point(k) for k in range(n)]
        print(f"{n} designs of a vented box at {len(sweep.frequencies)} frequencies, best of {args.repeats}")

        print("one thread:")
        env = dict(os.environ, LFSIM_THREADS="1")
        command = best_of(args.repeats, lambda: subprocess.run([args.lfsim, "-q", "sweep", str(path)], env=env,
                                                               check=True, capture_output=True))
        row("lfsim sweep (the program, start and file included)", command, n)
        direct = best_of(args.repeats, lambda: sweep.rows(0, n))
        row("Sweep.rows(0, N): every row in one call", direct, n, direct)
        row("Sweep.row(k) called for each design", best_of(args.repeats, lambda: [sweep.row(k) for k in range(n)]), n,
            direct)

        def by_name():
            for p in points:
                for name, value in p.items():
                    design[name] = value
                design.summary()

        row("Design: values set by name, then summary()", best_of(args.repeats, by_name), n, direct)
        row("Design.response() of one design, arrays made", best_of(args.repeats, lambda: [design.response() for _ in
                                                                                           range(n)]), n, direct)

        print("Python threads, each a share of Sweep.rows (rows interleaved):")
        one = None
        for t in [int(x) for x in args.threads.split(",")]:
            with concurrent.futures.ThreadPoolExecutor(max_workers=t) as pool:
                took = best_of(args.repeats, lambda: list(pool.map(lambda i: sweep.rows(i, n, t), range(t))))
            one = one or took * t
            rate = row(f"{t} thread(s)", took, n)
            print(f"  {'':<58} scaling {one / took:5.2f} on {t}, {one / took / t:4.2f} per thread")

        print(f"Dask: a local cluster of {args.workers} worker processes, chunks of 100 designs:")
        from dask.distributed import Client, LocalCluster

        began = time.perf_counter()
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
        client = Client(cluster)
        print(f"  cluster started in {time.perf_counter() - began:.2f} s")
        sys.path.insert(0, str(EXAMPLES))
        import cloudpickle
        import sweep_dask
        from sweep_dask import chunk_rows, chunks

        # The example's task travels by value, as it does from the example's own __main__.
        cloudpickle.register_pickle_by_value(sweep_dask)

        shared = client.scatter(sweep, broadcast=True)
        parts = chunks(n, 100)

        def on_dask():
            futures = [client.submit(chunk_rows, shared, a, b, pure=False) for a, b in parts]
            return "".join(f.result() for f in futures)

        on_dask()  # the workers import the module once
        dask = best_of(args.repeats, on_dask)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.workers) as pool:
            local = best_of(args.repeats, lambda: "".join(pool.map(lambda ab: sweep.rows(*ab), parts)))
        row(f"the module on {args.workers} threads of this process, same chunks", local, n)
        row(f"the Dask example's tasks on {args.workers} workers", dask, n, local)
        print(f"  overhead of Dask per design: {(dask - local) / n * 1e6:.1f} us "
              f"({(dask - local) / len(parts) * 1e3:.2f} ms per task of 100)")
        client.close()
        cluster.close()


if __name__ == "__main__":
    main()
