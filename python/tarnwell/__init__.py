"""Find US postal addresses in text files and documents.

For letters and other prose, pass ``strict=True``: a line then counts when it ends as a
US address does (a state and a ZIP code the Postal Service assigns to it). By default,
for lists and tables in which each address ends in its ZIP code, a line counts as an
address line when its last space-separated word is made only of digits and hyphens (a
ZIP code such as 62704 or 62704-1234, but also a page number); each such line anchors a
window of lines above or below it, chosen by one of ten modes, and the lines taken are
returned as rows::

    >>> import tarnwell
    >>> for row in tarnwell.extract("letter.txt", mode=3):
    ...     print(row.file, row.line, row.text)

extract() reads one file, or one document held in memory as bytes (text, PDF, Word,
OpenDocument, spreadsheets and presentations, web pages, e-mail, scans through OCR,
archives; told by its content as for a file). extract_files() reads
many, on the engine's own threads, and yields their rows in input order. Both give the
rows that ``tarnwell-extract -H --format jsonl`` writes, as Row named tuples.

Modes: 1 the ZIP line; 2, 3 it and one or two lines above; 4 it and ``above`` lines
above; 5 every line above it, back to the previous ZIP line; 6 whole paragraphs whose
last word is a ZIP code; 7 it and ``below`` lines below; 8, 9 two or one lines below;
10 every line below it. ``strict=True`` counts a line only when it ends in a ZIP code
(5 digits, ZIP+4, perhaps a mark and a country such as USA) after a US state, its USPS
code or name in any case, or after a city and a comma, the ZIP code's first three digits
being a prefix of that state. ``raw=True`` reads every input as the bytes it holds.
"""

from __future__ import annotations

import os
from typing import Iterable, Iterator, List, NamedTuple, Optional, Union

from . import _tarnwell

__all__ = ["Row", "FileError", "ReadError", "Rows", "extract", "extract_files"]


class Row(NamedTuple):
    """One row: the input's name, the row's line number in it (from 1), the number of its
    group across the run (from 1: one ZIP line's window, or one paragraph) and the line's
    text (read as UTF-8, or as Windows-1252 where it is not valid UTF-8)."""

    file: str
    line: int
    block: int
    text: str


class FileError(NamedTuple):
    """An input that could not be read, and why."""

    file: str
    message: str


class ReadError(OSError):
    """extract() could not read its source; ``filename`` names it."""

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else super().__str__()


def _read_error(file: str, message: str) -> ReadError:
    error = ReadError(f"{file}: {message}")
    error.filename = file
    return error


def _generate(run: "_tarnwell.Run") -> Iterator[Row]:
    take = run.take
    while True:
        batch = take()
        if batch is None:
            return
        yield from batch


class Rows:
    """The rows of extract_files(), in input order: iterate over it once.

    ``errors`` lists a FileError(file, message) for each input that could not be read, as
    the iteration reaches it; the run goes on with the next input. Dropping the iterator
    before its end stops the run.
    """

    __slots__ = ("_run", "_rows")

    def __init__(self, run: "_tarnwell.Run") -> None:
        self._run = run
        # The generator holds the run, not this object: dropping the last reference to
        # either ends the run at once, without waiting for the garbage collector.
        self._rows = _generate(run)

    @property
    def errors(self) -> List[FileError]:
        return self._run.errors

    def __iter__(self) -> Iterator[Row]:
        return self._rows

    def __next__(self) -> Row:
        return next(self._rows)

_INT32 = (-(2**31), 2**31 - 1)
_BYTES = (bytes, bytearray, memoryview)
Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview]


def _options(mode: int, above: int, below: int, strict: bool, raw: bool) -> tuple:
    for label, value, low, high in (
        ("mode", mode, 1, 10),
        ("above", above, *_INT32),
        ("below", below, *_INT32),
    ):
        if isinstance(value, bool) or not isinstance(value, int):
            raise ValueError(f"{label} must be an int, not {type(value).__name__}")
        if not low <= value <= high:
            raise ValueError(f"{label} must be from {low} to {high}, not {value}")
    return (mode, above, below, bool(strict), bool(raw))


def _path_input(path) -> tuple:
    if isinstance(path, _BYTES) and not isinstance(path, bytes):
        raise TypeError("a path must be str, bytes or os.PathLike")
    try:
        given = os.fspath(path)
    except TypeError:
        raise TypeError(
            f"a path must be str, bytes or os.PathLike, not {type(path).__name__}"
        ) from None
    encoded = os.fsencode(given)
    if not encoded:
        raise ValueError("an empty path")
    if b"\0" in encoded:
        raise ValueError(f"a path holds a NUL byte: {given!r}")
    # "-" is a file of that name here, never the process's standard input.
    return (b"./-" if encoded == b"-" else encoded, os.fsdecode(given), None)


def extract(
    source: Source,
    *,
    name: Optional[str] = None,
    mode: int = 1,
    above: int = 5,
    below: int = 5,
    strict: bool = False,
    raw: bool = False,
) -> List[Row]:
    """The rows of one source: a path (str or os.PathLike) or a document in memory
    (bytes, bytearray or memoryview), its kind told by its content as for a file.

    ``name`` is the rows' ``file`` (default: the path as given, or "(bytes)"); for a
    document in memory it also tells HTML (.htm, .html) and e-mail (.eml) apart where the
    content alone does not.

    Raises ValueError for a bad option and ReadError (an OSError) when the source cannot
    be read: a missing file, an encrypted PDF, a document too large for memory.
    """
    options = _options(mode, above, below, strict, raw)
    if isinstance(source, _BYTES):
        label = "(bytes)" if name is None else name
        if not isinstance(label, str) or not label:
            raise ValueError("name must be a non-empty str")
        given = (os.fsencode(label), label, bytes(source))
    else:
        given = _path_input(source)
        if name is not None:
            if not isinstance(name, str) or not name:
                raise ValueError("name must be a non-empty str")
            given = (given[0], name, None)
        if os.path.isdir(given[0]):
            raise _read_error(given[1], "a folder (extract_files reads its files)")
    run = _tarnwell.run([given], *options, _tarnwell.usable_cores(), "*", Row, FileError)
    found: List[Row] = []
    while True:
        batch = run.take()
        if batch is None:
            break
        found += batch
    if run.errors:
        error = run.errors[0]
        raise _read_error(error.file, error.message)
    return found


def extract_files(
    paths: Iterable[Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]],
    *,
    threads: Optional[int] = None,
    mode: int = 1,
    above: int = 5,
    below: int = 5,
    strict: bool = False,
    raw: bool = False,
    ext: str = "*",
) -> Rows:
    """The rows of many files, in input order, from the engine's pool of threads.

    A folder adds the files of its whole tree, level by level in name order (``ext``
    takes only files ending in "." + ext; dot-files are skipped), as on the command
    line. ``threads`` is the number of files scanned at once (default: the cores this
    process may use, within its cgroup CPU quota). The scan runs without the
    interpreter's lock.

    Returns an iterator of Row. A file that cannot be read does not stop the run: it is
    listed in the iterator's ``errors`` as FileError(file, message) when the iteration
    reaches it. Raises ValueError for a bad option.
    """
    options = _options(mode, above, below, strict, raw)
    if threads is None:
        threads = _tarnwell.usable_cores()
    if isinstance(threads, bool) or not isinstance(threads, int) or not 1 <= threads <= 1024:
        raise ValueError(f"threads must be an int from 1 to 1024, not {threads!r}")
    if not isinstance(ext, str) or not ext or "/" in ext or "\0" in ext:
        raise ValueError(f"ext must be a non-empty str without '/', not {ext!r}")
    if isinstance(paths, (str, bytes)) or hasattr(paths, "__fspath__"):
        raise TypeError("paths must be an iterable of paths, not one path")
    inputs = [_path_input(path) for path in paths]
    return Rows(_tarnwell.run(inputs, *options, threads, ext, Row, FileError))
