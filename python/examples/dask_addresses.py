"""The addresses of many files with Dask, on a local cluster or on a scheduler's.

    python3 dask_addresses.py letters/ > addresses.csv
    python3 dask_addresses.py letters/ --scheduler tcp://scheduler.example:8786 > addresses.csv
    python3 dask_addresses.py 'letters/**/*.txt' --mode 3 > rows.csv

Writes one CSV record per address (or per row, with --mode) on standard output and names
each file that could not be read on standard error; exits 2 when there was one.
"""

import argparse
import sys

import dask
from dask.distributed import Client, LocalCluster

import tarnwell.dask


def main():
    parser = argparse.ArgumentParser(description="Find US postal addresses with Dask.")
    parser.add_argument("paths", nargs="+", help="files, folders or glob patterns")
    parser.add_argument("--scheduler", help="a scheduler's address (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=2, help="workers of the local cluster")
    parser.add_argument("--mode", type=int, help="rows of this mode instead of addresses")
    parser.add_argument("--partition-size", type=int, default=1000, help="files per task")
    options = parser.parse_args()

    if options.scheduler:
        client = Client(options.scheduler)
    else:
        # One thread per worker process: each task runs the engine on one core.
        cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1,
                               dashboard_address=None)
        client = Client(cluster)
    with client:
        frame, errors = tarnwell.dask.read_addresses(
            options.paths, mode=options.mode, partition_size=options.partition_size,
            on_error="collect")
        frame, errors = dask.compute(frame, errors)  # one pass over the files for both
    frame.to_csv(sys.stdout, index=False)
    for file, message in errors.itertuples(index=False):
        print(f"{file}: {message}", file=sys.stderr)
    return 2 if len(errors) else 0


# Dask's worker processes import this script again: only the main process runs it.
if __name__ == "__main__":
    sys.exit(main())
