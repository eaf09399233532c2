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


# Keyword arguments of extract_files() and the command line's options that choose the
# same files of a folder.
FOLDER_CHOICES = [
    ({}, []),
    ({"ext": ".md"}, ["--ext", "md"]),
    ({"glob": "*.txt"}, ["--glob", "*.txt"]),
    ({"glob": "**/deep/*"}, ["--glob", "**/deep/*"]),
    ({"glob": ["*.txt", "!drafts", "!sub/deep"]},
     ["--glob", "*.txt", "--glob", "!drafts", "--glob", "!sub/deep"]),
    ({"follow_links": True}, ["--follow"]),
    ({"follow_links": True, "glob": "!linked"}, ["--follow", "--glob", "!linked"]),
]


def linked_tree(root):
    """A folder of letters as --ext, --glob and --follow choose among them: files at three
    depths and in a folder to leave out, a link to a letter outside, a link to a folder
    outside, and a link to a letter of the tree itself (read once when links are followed)."""
    letter = "Jane Roe\n1 Elm St\nAlbany, NY 122{:02}\n"
    tree = root / "tree"
    outside = root / "outside"
    for number, name in enumerate(["a.txt", "b.md", "sub/c.txt", "sub/deep/d.txt",
                                   "drafts/e.txt", "../outside/f.txt", "../outside/g.md"]):
        path = tree / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(letter.format(number))
    (tree / "link.txt").symlink_to(outside / "f.txt")
    (tree / "linked").symlink_to(outside, target_is_directory=True)
    (tree / "sub" / "again.txt").symlink_to(tree / "a.txt")
    return str(tree)


def cli_files(*arguments):
    """The files `tarnwell-extract --list-files ARGUMENTS` names, one per line."""
    done = subprocess.run([EXTRACT, "--list-files", *arguments], stdin=subprocess.DEVNULL,
                          capture_output=True, check=True)
    return done.stdout.decode("utf-8").splitlines()
