#!/usr/bin/env python3
"""A sweep of lfsim designs on a dask.distributed cluster, through the lfsim Python module.

    sweep_dask.py SWEEP.toml [--scheduler ADDRESS] [--workers N] [--threads] [--chunk N] [--output FILE]

The sweep file and the design it names are read here, once; the sweep travels to the workers
as its two texts (lfsim.Sweep pickles so), so that they need none of its files, only the module
on their PYTHONPATH. The points are cut into chunks of consecutive points, each chunk's rows
solved on a worker (without the interpreter's lock, so a worker's threads run side by side) and
written in the order of their points under the table's head row: the file lfsim sweep writes,
byte for byte, by default in the same place (sweep_NAME.csv beside the sweep file).

Without --scheduler, a local cluster of --workers worker processes (two by default; with
--threads, threads of this process instead) runs on this machine, its dashboard off. With
--scheduler tcp://HOST:8786, the workers of that scheduler run it (dask-scheduler on one host,
dask-worker tcp://HOST:8786 on each of the others, every one with lfsim importable).
"""
import argparse
import os
import sys
import time

import lfsim


def chunk_rows(sweep, start, stop):
    """The rows of points start..stop-1, on a worker."""
    return sweep.rows(start, stop)


def chunks(count, size):
    return [(start, min(start + size, count)) for start in range(0, count, size)]


def main(argv=None):
    parser = argparse.ArgumentParser(description="A sweep of lfsim designs on dask.distributed.")
    parser.add_argument("sweep", help="the sweep file (as lfsim sweep takes it)")
    parser.add_argument("--scheduler", help="the address of a running scheduler; without it, a local cluster")
    parser.add_argument("--workers", type=int, default=2, help="worker processes of the local cluster (2)")
    parser.add_argument("--threads", action="store_true", help="the local cluster's workers as threads of this process")
    parser.add_argument("--chunk", type=int, default=100, help="consecutive points solved in one task (100)")
    parser.add_argument("--output", help="the table to write (default: sweep_NAME.csv beside the sweep file)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no closing line")
    args = parser.parse_args(argv)
    if args.workers < 1 or args.chunk < 1:
        parser.error("--workers and --chunk take a whole number from 1")

    try:
        sweep = lfsim.Sweep.load(args.sweep)
    except lfsim.Error as e:
        print(f"sweep_dask.py: {e}", file=sys.stderr)
        return 1
    output = args.output or os.path.join(os.path.dirname(args.sweep), sweep.table_name)

    # Imported here so that --help and a wrong sweep file need no cluster.
    from dask.distributed import Client, LocalCluster

    began = time.perf_counter()
    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=not args.threads,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        shared = client.scatter(sweep, broadcast=True)
        parts = chunks(len(sweep), args.chunk)
        futures = [client.submit(chunk_rows, shared, start, stop, pure=False) for start, stop in parts]
        # Through a temporary beside the table, moved into place once every row is in it.
        temporary = output + ".part"
        with open(temporary, "w", newline="") as table:
            table.write(sweep.header())
            for future in futures:
                table.write(future.result())
        os.replace(temporary, output)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    if not args.quiet:
        print(f"{len(sweep)} designs in {len(parts)} tasks on {'the scheduler ' + args.scheduler if args.scheduler else 'a local cluster of %d workers' % args.workers} "
              f"in {time.perf_counter() - began:.2f} s written to {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
