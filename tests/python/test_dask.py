"""The README's Dask recipe on a local cluster of two worker processes: the rows of one
direct run."""

import os

import pytest

dask_bag = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")

import tarnwell  # noqa: E402


def rows_of(paths):
    """What each task returns: plain tuples, which pickle small."""
    return [tuple(row) for row in tarnwell.extract_files(paths, mode=2, threads=1)]


def test_bag_on_a_local_cluster_gives_the_rows_of_one_run(tmp_path):
    paths = []
    for i in range(3000):
        folder = tmp_path / str(i % 10)
        folder.mkdir(exist_ok=True)
        path = folder / f"letter{i:04}.txt"
        path.write_text(f"Dear customer {i},\n{100 + i} Elm St\nSalem, OR 973{i % 90 + 10}\n\nPage 1\n")
        paths.append(str(path))
    direct = sorted((r.file, r.line, r.text) for r in tarnwell.extract_files([str(tmp_path)], mode=2))
    assert len(direct) == 4 * 3000  # the address and the line above it, "Page 1" and a blank

    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        bag = dask_bag.from_sequence(paths, npartitions=12).map_partitions(rows_of)
        try:
            import pandas  # noqa: F401
        except ImportError:
            rows = bag.compute()
        else:
            frame = bag.to_dataframe(columns=["file", "line", "block", "text"])
            rows = list(frame.itertuples(index=False, name=None))
        assert len(client.scheduler_info()["workers"]) == 2
    # Blocks count per task; files and lines are those of the direct run.
    assert sorted((f, n, t) for f, n, _, t in rows) == direct
