"""The Python module against the command line: the same rows, in the same order."""

import _thread
import errno
import io
import os
import pathlib
import pickle
import pydoc
import re
import shutil
import subprocess
import sys
import tarfile
import threading
import time
import warnings

import pytest

import tarnwell
from conftest import FOLDER_CHOICES, cli_rows, linked_tree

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


# The libraries behind documents, archives and scans: none is linked into the module, each
# is mapped only once a document of its kind comes.
DOCUMENT_LIBRARIES = ("libpoppler", "libzip", "libpugixml", "libgumbo", "libgmime", "libarchive",
                      "libtesseract", "liblept", "libpng", "libjpeg")

LOADED = """
import sys, tarnwell
def mapped():
    with open("/proc/self/maps") as maps:
        return {l.split()[5] for l in maps if len(l.split()) > 5 and ".so" in l.split()[5]}
print(len(mapped()))
print(" ".join(sorted(mapped())))
tarnwell.extract(sys.argv[1])
print(" ".join(sorted(mapped())))
"""


def test_import_maps_few_libraries_and_a_document_loads_its_converters(fixtures):
    pdf = os.path.join(fixtures, "documents", "letter.pdf")
    done = subprocess.run([sys.executable, "-c", LOADED, pdf], capture_output=True, text=True,
                          check=True)
    count, imported, after_pdf = done.stdout.splitlines()
    assert int(count) <= 20, imported
    assert not [n for n in imported.split() if os.path.basename(n).startswith(DOCUMENT_LIBRARIES)]
    loaded = [os.path.basename(n) for n in after_pdf.split()]
    assert any(n.startswith("libtarnwell-pdf.so") for n in loaded)
    assert any(n.startswith("libpoppler") for n in loaded)
    assert not any(n.startswith(("libtarnwell-office", "libgumbo")) for n in loaded)
    # Nor does the module link them (poppler is GPL; the module is not).
    linked = subprocess.run(["ldd", tarnwell._tarnwell.__file__], capture_output=True, text=True,
                            check=True).stdout
    names = [line.split()[0] for line in linked.splitlines() if line.strip()]
    assert names and not [n for n in names if n.startswith(DOCUMENT_LIBRARIES)], linked


@pytest.mark.parametrize("options, arguments", FOLDER_CHOICES)
def test_folders_add_the_files_the_command_line_adds(tmp_path, options, arguments):
    tree = linked_tree(tmp_path)
    expected, status = cli_rows(*arguments, tree)
    assert status == 0 and expected
    rows = tarnwell.extract_files([tree], **options)
    assert list(rows) == expected and rows.errors == []
    files = {row.file for row in tarnwell.addresses_files([tree], **options)}
    assert files == {row[0] for row in expected}


def test_links_in_folders_are_left_out_unless_followed_and_then_read_once(tmp_path):
    tree = linked_tree(tmp_path)
    names = {os.path.relpath(r.file, tree) for r in tarnwell.extract_files([tree])}
    assert names == {"a.txt", "b.md", "sub/c.txt", "sub/deep/d.txt", "drafts/e.txt"}
    followed = [os.path.relpath(r.file, tree)
                for r in tarnwell.extract_files([tree], follow_links=True)]
    # The links outside are read; sub/again.txt (a.txt) and linked/f.txt (link.txt, met
    # first) are files read already.
    assert sorted(followed) == sorted(["a.txt", "b.md", "link.txt", "sub/c.txt",
                                       "sub/deep/d.txt", "drafts/e.txt", "linked/g.md"])
    with pytest.raises(TypeError, match="follow_links"):
        tarnwell.extract_files([tree], follow_links="yes")


def test_rows_not_valid_utf8_are_read_as_windows_1252(tmp_path):
    path = tmp_path / "caf\u00e9.txt"
    path.write_bytes(b"Caf\xe9 \x93Le Coin\x94, Dayton, OH 45402\n")
    [row] = tarnwell.extract(path)
    assert row == (str(path), 1, 1, "Caf\u00e9 \u201cLe Coin\u201d, Dayton, OH 45402")


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda p: tarnwell.extract(p, mode=0), ValueError),
        (lambda p: tarnwell.extract(p, mode=11), ValueError),
        (lambda p: tarnwell.extract(p, mode=4, above=2**31), ValueError),
        (lambda p: tarnwell.extract(p, mode=4, above=-3), ValueError),
        (lambda p: tarnwell.extract(p, mode=7, below=-1), ValueError),
        (lambda p: tarnwell.extract(b"x 12345\n", name=""), ValueError),
        (lambda p: tarnwell.extract(""), ValueError),
        (lambda p: tarnwell.extract("a\0b"), ValueError),
        (lambda p: tarnwell.extract_files([p], threads=0), ValueError),
        (lambda p: tarnwell.extract_files([p], ext=""), ValueError),
        (lambda p: tarnwell.extract_files([p], glob=[""]), ValueError),
        (lambda p: tarnwell.extract(p, mode="3"), TypeError),
        (lambda p: tarnwell.extract(p, mode=True), TypeError),
        (lambda p: tarnwell.extract(p, below=1.5), TypeError),
        (lambda p: tarnwell.extract(p, above="x"), TypeError),
        (lambda p: tarnwell.extract(b"x 12345\n", name=b"n"), TypeError),
        (lambda p: tarnwell.extract(12), TypeError),
        (lambda p: tarnwell.extract(), TypeError),
        (lambda p: tarnwell.extract(p, text="Albany, NY 12210"), TypeError),
        (lambda p: tarnwell.extract(text=b"Albany, NY 12210"), TypeError),
        (lambda p: tarnwell.extract_files("letter.txt"), TypeError),
        (lambda p: tarnwell.extract_files([p], threads="2"), TypeError),
        (lambda p: tarnwell.extract_files([p], glob=[3]), TypeError),
    ],
)
def test_bad_options_raise_value_or_type_error(fixtures, call, error):
    with pytest.raises(error):
        call(os.path.join(fixtures, "letter.txt"))


def test_unreadable_sources_raise_the_standard_exceptions(fixtures, tmp_path):
    unreadable = tmp_path / "locked.txt"
    unreadable.write_text("Albany, NY 12210\n")
    unreadable.chmod(0)
    cases = [
        ("/nonexistent/a.txt", "No such file or directory", FileNotFoundError, errno.ENOENT),
        (os.path.join(fixtures, "documents", "encrypted.pdf"), "encrypted PDF", None, None),
        (fixtures, "a folder", IsADirectoryError, errno.EISDIR),
    ]
    if os.geteuid() != 0:  # root reads every file
        cases.append((str(unreadable), "Permission denied", PermissionError, errno.EACCES))
    for path, message, kind, number in cases:
        with pytest.raises(tarnwell.ReadError) as raised:
            tarnwell.extract(path)
        error = raised.value
        assert isinstance(error, OSError) and isinstance(error, kind or OSError)
        assert (error.errno, error.filename) == (number, path)
        assert str(error).startswith(path + ": " + message)
        # As Dask ships it from a worker: the same error, with its file.
        copy = pickle.loads(pickle.dumps(error))
        assert type(copy) is type(error)
        assert (copy.errno, copy.filename, str(copy)) == (error.errno, path, str(error))


def test_bytes_that_fail_or_are_passed_over_raise_or_warn_as_a_file_does(fixtures):
    with open(os.path.join(fixtures, "documents", "encrypted.pdf"), "rb") as f:
        encrypted = f.read()
    assert b"\n" in encrypted[:4096]
    with pytest.raises(tarnwell.ReadError) as raised:
        tarnwell.extract(encrypted)
    assert (raised.value.filename, raised.value.strerror) == ("(bytes)", "encrypted PDF")
    binary = b"\x00\x01\x02\x03\n" * 400
    for call in (lambda: tarnwell.extract(binary), lambda: tarnwell.extract(binary, mode=3),
                 lambda: tarnwell.addresses(binary)):
        with pytest.warns(tarnwell.NoticeWarning, match=r"^\(bytes\): binary file skipped") as w:
            assert call() == []
        assert w[0].filename == __file__  # the caller's line
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert tarnwell.extract(b"Albany, NY 12210\n") == [
            ("(bytes)", 1, 1, "Albany, NY 12210")]


def test_text_is_given_by_keyword_and_a_str_is_always_a_path():
    text = "Jane Roe\r\n1 Elm St\r\nAlbany, NY 12210\r\n"
    assert tarnwell.extract(text=text, mode=3) == [
        ("(text)", 1, 1, "Jane Roe"), ("(text)", 2, 1, "1 Elm St"), ("(text)", 3, 1, "Albany, NY 12210")
    ]
    assert tarnwell.extract(text="Caf\u00e9 du Parc, Dayton, OH 45402", name="menu")[0] == (
        "menu", 1, 1, "Caf\u00e9 du Parc, Dayton, OH 45402")
    with pytest.raises(FileNotFoundError):
        tarnwell.extract("Albany, NY 12210\n")


def test_bytes_naming_an_existing_file_warn_that_they_are_read_as_a_document(fixtures):
    path = os.path.join(fixtures, "letter.txt")
    with pytest.warns(UserWarning, match="pass a path as str"):
        assert tarnwell.extract(os.fsencode(path)) == []
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tarnwell.extract(b"/no/such/file.txt")
        tarnwell.extract(b"Albany, NY 12210\n")


def test_version_is_the_command_lines():
    assert re.fullmatch(r"\d+\.\d+\.\d+", tarnwell.__version__)
    version = subprocess.run([os.environ["TARNWELL_EXTRACT"], "--version"],
                             capture_output=True, text=True, check=True).stdout
    assert tarnwell.__version__ in version


def _archive(tmp_path):
    """letters.tar.gz: two letters, a binary member, and a letter in a sub-folder."""
    members = {
        "one.txt": b"Jane Roe\n1 Elm St\nAlbany, NY 12210\n",
        "two.md": b"Bob\nDayton, OH 45402\n",
        "sub/three.txt": b"Ann\nSalem, OR 97301\n",
        "tool.bin": bytes(range(256)) * 20,
    }
    path = tmp_path / "letters.tar.gz"
    with tarfile.open(path, "w:gz") as archive:
        for name, content in members.items():
            info = tarfile.TarInfo(name)
            info.size = len(content)
            archive.addfile(info, io.BytesIO(content))
    return str(path)


def test_archive_members_are_named_and_chosen_as_on_the_command_line(tmp_path):
    path = _archive(tmp_path)
    for options, arguments in [
        ({}, []),
        ({"ext": "md"}, ["--ext", "md"]),
        ({"ext": ".txt"}, ["--ext", "txt"]),
        ({"glob": "sub/*"}, ["--glob", "sub/*"]),
        ({"glob": ["*.txt", "!three.txt"]}, ["--glob", "*.txt", "--glob", "!three.txt"]),
    ]:
        expected, _ = cli_rows("--mode", "2", *arguments, path)
        assert expected and all(row[0].startswith(path + "/") for row in expected)
        rows = tarnwell.extract_files([path], mode=2, **options)
        assert list(rows) == expected, options
        assert rows.errors == []
    # One binary member is a notice: the other members' rows stay.
    with pytest.warns(tarnwell.NoticeWarning, match="tool.bin: binary file skipped"):
        rows = tarnwell.extract(path, mode=2)
    assert rows == cli_rows("--mode", "2", path)[0]
    with open(path, "rb") as f:
        content = f.read()
    with pytest.warns(tarnwell.NoticeWarning):
        in_memory = tarnwell.extract(content, name="mail.tar.gz")
    assert [r.file for r in in_memory] == ["mail.tar.gz/one.txt", "mail.tar.gz/two.md",
                                           "mail.tar.gz/sub/three.txt"]
    files = tarnwell.extract_files([path])
    list(files)
    assert files.notices == [(path + "/tool.bin", "binary file skipped")]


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
                 "threads", "Windows-1252", "addresses(source", "class Address", "to_pandas",
                 "FileNotFoundError", "NoticeWarning"):
        assert word in text, word
    stubs = pathlib.Path(tarnwell.__file__).with_name("__init__.pyi")
    for stub in ("def extract_files(", "def addresses(", "class Address(", "def to_pandas(",
                 "__version__"):
        assert stub in stubs.read_text(), stub
    assert pathlib.Path(tarnwell.__file__).with_name("py.typed").exists()


@pytest.fixture(scope="module")
def scan(tmp_path_factory):
    """A letter scanned at 300 dpi, one page, and the same page six times in one TIFF."""
    font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
    if not shutil.which("convert") or not os.path.exists(font):
        pytest.skip("ImageMagick's convert or the Liberation fonts are missing")
    folder = tmp_path_factory.mktemp("scan")
    page, pages = folder / "page.tif", folder / "pages.tif"
    subprocess.run(
        ["convert", "-size", "2550x3300", "xc:white", "-font", font, "-pointsize", "48",
         "-fill", "black",
         "-annotate", "+200+400", "Jane Roe", "-annotate", "+200+470", "1 Elm Street",
         "-annotate", "+200+540", "Albany, NY 12210", "-density", "300", "-units",
         "PixelsPerInch", "-compress", "Group4", str(page)], check=True)
    subprocess.run(["convert", *[str(page)] * 6, "-compress", "Group4", str(pages)], check=True)
    return str(page), str(pages)


def test_ctrl_c_and_a_dropped_iterator_stop_a_scan_between_pages(scan):
    page, pages = scan
    started = time.monotonic()
    assert [r.text for r in tarnwell.extract(page)] == ["Albany, NY 12210"]
    one_page = time.monotonic() - started
    with open(pages, "rb") as f:
        content = f.read()
    # Six pages take six times one page; stopped during the first, the call returns after
    # at most the page being read.
    for source in (pages, content):
        timer = threading.Timer(0.2 * one_page, _thread.interrupt_main)
        started = time.monotonic()
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            tarnwell.extract(source)
        assert time.monotonic() - started < 3 * one_page
        timer.join()
    rows = tarnwell.extract_files([pages, pages], threads=2)
    time.sleep(0.2 * one_page)
    started = time.monotonic()
    del rows
    assert time.monotonic() - started < 2 * one_page
