"""The Python module against the command line: the same rows, in the same order."""

import os
import pathlib
import pydoc
import threading

import pytest

import tarnwell
from conftest import cli_rows

DOCUMENTS = ["letter.docx", "letter.odt", "letter.pdf", "mail.eml", "page.html", "unicode.txt"]


@pytest.mark.parametrize("name", ["letter.txt", "list-crlf.txt", *("documents/" + d for d in DOCUMENTS)])
def test_paths_and_bytes_of_each_kind_give_the_rows_of_the_command_line(fixtures, name):
    path = os.path.join(fixtures, name)
    expected, status = cli_rows("--mode", "3", path)
    assert status == 0 and expected
    assert tarnwell.extract(path, mode=3) == expected
    assert tarnwell.extract(pathlib.Path(path), mode=3) == expected
    # In memory, named after the file: the kind is told by the content (and the name, for
    # HTML and e-mail, as for a file).
    with open(path, "rb") as f:
        content = f.read()
    assert tarnwell.extract(content, name=path, mode=3) == expected
    assert tarnwell.extract(memoryview(content), name=path, mode=3) == expected
    row = tarnwell.extract(content, mode=3)[0]
    assert isinstance(row, tarnwell.Row) and row.file == "(bytes)"
    assert (row.file, row.line, row.block, row.text) == row


@pytest.mark.parametrize(
    "options, arguments",
    [
        ({}, []),
        ({"mode": 4, "above": 1}, ["--mode", "4", "--above", "1"]),
        ({"mode": 7, "below": 2}, ["--mode", "7", "--below", "2"]),
        ({"mode": 6}, ["--mode", "6"]),
        ({"mode": 10}, ["--mode", "10"]),
        ({"mode": 2, "strict": True}, ["--mode", "2", "--strict"]),
        ({"raw": True}, ["--raw"]),
    ],
)
def test_options_match_the_command_line(fixtures, options, arguments):
    paths = [os.path.join(fixtures, n) for n in ("offices.txt", "letter.txt", "documents/letter.pdf")]
    expected, _ = cli_rows(*arguments, *paths)
    assert list(tarnwell.extract_files(paths, **options)) == expected
    assert tarnwell.extract(paths[0], **options) == [r for r in expected if r[0] == paths[0]]


def test_extract_files_is_the_command_line_over_a_folder_in_order(fixtures):
    inputs = [fixtures, os.path.join(fixtures, "letter.txt"), "/nonexistent/a.txt"]
    expected, status = cli_rows("--mode", "2", *inputs)
    assert status == 2  # the encrypted PDF and the missing file
    for threads in (1, 2, 4):
        rows = tarnwell.extract_files(inputs, mode=2, threads=threads)
        assert list(rows) == expected
        assert rows.errors == [
            (os.path.join(fixtures, "documents", "encrypted.pdf"), "encrypted PDF"),
            ("/nonexistent/a.txt", "No such file or directory"),
        ]
    only_txt, _ = cli_rows("--mode", "2", "--ext", "txt", fixtures)
    assert list(tarnwell.extract_files([fixtures], mode=2, ext="txt")) == only_txt


def test_rows_not_valid_utf8_are_read_as_windows_1252(tmp_path):
    path = tmp_path / "caf\u00e9.txt"
    path.write_bytes(b"Caf\xe9 \x93Le Coin\x94, Dayton, OH 45402\n")
    [row] = tarnwell.extract(path)
    assert row == (str(path), 1, 1, "Caf\u00e9 \u201cLe Coin\u201d, Dayton, OH 45402")


@pytest.mark.parametrize(
    "call",
    [
        lambda p: tarnwell.extract(p, mode=0),
        lambda p: tarnwell.extract(p, mode=11),
        lambda p: tarnwell.extract(p, mode="3"),
        lambda p: tarnwell.extract(p, mode=True),
        lambda p: tarnwell.extract(p, mode=4, above=2**31),
        lambda p: tarnwell.extract(p, below=1.5),
        lambda p: tarnwell.extract(b"x 12345\n", name=""),
        lambda p: tarnwell.extract(""),
        lambda p: tarnwell.extract("a\0b"),
        lambda p: tarnwell.extract_files([p], threads=0),
        lambda p: tarnwell.extract_files([p], ext=""),
    ],
)
def test_bad_options_raise_value_error(fixtures, call):
    with pytest.raises(ValueError):
        call(os.path.join(fixtures, "letter.txt"))


def test_unreadable_sources_raise_for_the_whole_call(fixtures):
    cases = [
        ("/nonexistent/a.txt", "No such file or directory"),
        (os.path.join(fixtures, "documents", "encrypted.pdf"), "encrypted PDF"),
        (fixtures, "a folder"),
    ]
    for path, message in cases:
        with pytest.raises(tarnwell.ReadError) as raised:
            tarnwell.extract(path)
        assert isinstance(raised.value, OSError)
        assert raised.value.filename == path
        assert str(raised.value).startswith(path + ": " + message)
    with pytest.raises(TypeError):
        tarnwell.extract(12)
    with pytest.raises(TypeError):
        tarnwell.extract_files("letter.txt")


def test_a_run_dropped_early_ends_and_others_go_on(fixtures):
    paths = [os.path.join(fixtures, "letter.txt")] * 20000
    list(tarnwell.extract_files(paths[:10], threads=2))  # threads a runtime keeps, made
    threads_before = len(os.listdir("/proc/self/task"))
    rows = tarnwell.extract_files(paths, threads=2)
    assert next(rows).file == paths[0]
    assert len(os.listdir("/proc/self/task")) > threads_before
    del rows  # the run stops at once, its threads joined
    assert len(os.listdir("/proc/self/task")) == threads_before
    # Runs on several Python threads at once, the lock released while they scan.
    results = [None] * 4

    def one(i):
        results[i] = list(tarnwell.extract_files(paths[:500], threads=2))

    threads = [threading.Thread(target=one, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == results[0] and len(r) == 1000 for r in results)


def test_help_reads_well():
    text = pydoc.render_doc(tarnwell, renderer=pydoc.plaintext)
    for word in ("extract(source", "extract_files(paths", "class Row", "FileError", "ReadError",
                 "threads", "Windows-1252"):
        assert word in text, word
    stubs = pathlib.Path(tarnwell.__file__).with_name("__init__.pyi")
    assert "def extract_files(" in stubs.read_text()
    assert pathlib.Path(tarnwell.__file__).with_name("py.typed").exists()
