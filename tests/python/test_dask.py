"""Dask on a local cluster of two worker processes: tarnwell.dask.read_addresses and the
README's recipe script give the rows of the command line, failing files included; the
bag form gives the rows of one direct run."""

import csv
import io
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

dask_bag = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")

import tarnwell  # noqa: E402
from conftest import FOLDER_CHOICES, cli_files, cli_rows, linked_tree  # noqa: E402

RECIPE = pathlib.Path(__file__).resolve().parents[2] / "python" / "examples" / "dask_addresses.py"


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


@pytest.fixture(scope="module")
def letters(tmp_path_factory, fixtures):
    """A folder of 1,200 letters in 12 sub-folders, one encrypted PDF among them."""
    root = tmp_path_factory.mktemp("letters")
    for i in range(1200):
        folder = root / f"{i % 12:02}"
        folder.mkdir(exist_ok=True)
        (folder / f"letter{i:04}.txt").write_text(
            f"Dear customer {i},\nJane Roe\n{100 + i} Elm St\nSalem, OR 973{i % 90 + 10}\n\nPage 1\n")
    shutil.copy(os.path.join(fixtures, "documents", "encrypted.pdf"), root / "05" / "locked.pdf")
    return str(root)


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        yield client


def test_read_addresses_gives_the_command_lines_rows_and_collects_failures(letters, cluster):
    pytest.importorskip("pandas")
    import dask

    import tarnwell.dask

    missing = os.path.join(letters, "gone.txt")
    expected, status = cli_rows("--mode", "2", letters, missing)
    assert status == 2 and len(expected) == 4 * 1200
    os.chdir(letters)  # relative paths are made absolute on the client
    frame, errors = tarnwell.dask.read_addresses(
        [".", "gone.txt"], mode=2, partition_size=100, on_error="collect")
    assert frame.npartitions == 13
    frame, errors = dask.compute(frame, errors)
    assert list(zip(frame["file"], frame["line"], frame["text"])) == [
        (f, n, t) for f, n, _, t in expected]
    assert errors.values.tolist() == [
        [os.path.join(letters, "05", "locked.pdf"), "encrypted PDF"],
        [missing, "No such file or directory"]]
    assert dict(frame.dtypes.astype(str)) == {
        "file": "string", "line": "int64", "block": "int64", "text": "string"}
    # Raised, not dropped: the worker's FileNotFoundError, with its file.
    with pytest.raises(FileNotFoundError) as raised:
        tarnwell.dask.read_addresses([missing], mode=2).compute()
    assert raised.value.filename == missing
    # Addresses by default; a glob is listed on the client.
    addresses = tarnwell.dask.read_addresses(os.path.join(letters, "0[0-4]", "*.txt")).compute()
    assert len(addresses) == 500
    assert set(addresses["city"]) == {"Salem"} and set(addresses["state"]) == {"OR"}
    assert addresses["text"].iloc[0] == "Jane Roe\n100 Elm St\nSalem, OR 97310"


def test_the_readme_recipe_runs_as_a_script_on_a_local_cluster_and_a_scheduler(letters, cluster):
    pytest.importorskip("pandas")
    expected, _ = cli_rows("--mode", "2", letters)
    for extra in ([], ["--scheduler", cluster.scheduler.address]):
        done = subprocess.run(
            [sys.executable, str(RECIPE), letters, "--mode", "2", "--partition-size", "200",
             *extra],
            capture_output=True, text=True, timeout=240, check=False)
        assert done.returncode == 2, done.stderr
        # Among Dask's own log lines.
        assert os.path.join(letters, "05", "locked.pdf") + ": encrypted PDF" in (
            done.stderr.splitlines())
        records = list(csv.reader(io.StringIO(done.stdout)))
        assert records[0] == ["file", "line", "block", "text"]
        assert [(f, int(n), t) for f, n, _, t in records[1:]] == [
            (f, n, t) for f, n, _, t in expected]


def test_the_readme_shows_the_recipe_script_as_it_is():
    readme = (RECIPE.parents[2] / "README.md").read_text(encoding="utf-8")
    assert "```python\n" + RECIPE.read_text(encoding="utf-8") + "```\n" in readme


@pytest.mark.parametrize("options, arguments", FOLDER_CHOICES)
def test_files_of_a_folder_are_those_the_command_line_lists(tmp_path, options, arguments):
    tree = linked_tree(tmp_path)
    assert tarnwell.dask.files_of(tree, **options) == cli_files(*arguments, tree)
