"""What the Python tests share: the command line to compare with, and the fixtures."""

import json
import os
import subprocess

import pytest

EXTRACT = os.environ.get("TARNWELL_EXTRACT", "")
FIXTURES = os.environ.get("TARNWELL_FIXTURES", "")


@pytest.fixture(scope="session")
def fixtures():
    if not FIXTURES:
        pytest.fail("TARNWELL_FIXTURES is not set: run the tests through ctest")
    return FIXTURES


def cli_rows(*arguments):
    """The rows of `tarnwell-extract -H --format jsonl ARGUMENTS` as (file, line, block,
    text) tuples, and its exit status."""
    if not EXTRACT:
        pytest.fail("TARNWELL_EXTRACT is not set: run the tests through ctest")
    done = subprocess.run(
        [EXTRACT, "-H", "--format", "jsonl", *arguments],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        check=False,
    )
    rows = []
    for line in done.stdout.decode("utf-8").splitlines():
        row = json.loads(line)
        rows.append((row["file"], row["line"], row["block"], row["text"]))
    return rows, done.returncode
