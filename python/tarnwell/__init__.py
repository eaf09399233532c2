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

Or one object per address, with its parts, from a file or from text::

    >>> [a.as_dict() for a in tarnwell.addresses(text="Jane Roe\\nAlbany, NY 12210\\n")]
    [{'file': '(text)', 'line': 2, 'text': 'Jane Roe\\nAlbany, NY 12210', 'street': '',
      'city': 'Albany', 'state': 'NY', 'zip': '12210', 'zip5': '12210', 'start': 0, 'end': 25}]

extract() and addresses() read one source: a path, text (``text=``), or a document held
in memory as bytes. Files and documents may be plain text, PDF, Word (DOCX), OpenDocument
(ODT), spreadsheets and presentations, web pages, e-mail, scans (read through OCR) or
archives and compressed files (their members are named ``ARCHIVE/MEMBER``), told by
their content. extract_files() and
addresses_files() read many, on the engine's own threads, in input order. Rows are what
``tarnwell-extract -H --format jsonl`` writes, as Row named tuples. to_pandas() makes a
DataFrame of either; ``tarnwell.dask.read_addresses`` a Dask DataFrame over many files.

Modes: 1 the ZIP line; 2, 3 it and one or two lines above; 4 it and ``above`` lines
above; 5 every line above it, back to the previous ZIP line; 6 whole paragraphs whose
last word is a ZIP code; 7 it and ``below`` lines below; 8, 9 two or one lines below;
10 every line below it. ``strict=True`` counts a line only when it ends in a ZIP code
(5 digits, ZIP+4, perhaps a mark and a country such as USA) after a US state, its USPS
code or name in any case, or after a city and a comma, the ZIP code's first three digits
being a prefix of that state. ``raw=True`` reads every input as the bytes it holds.

Errors are Python's own: a missing file raises FileNotFoundError, an unreadable one
PermissionError (both also tarnwell.ReadError, an OSError with ``errno`` and
``filename``), a wrong type TypeError, a bad value ValueError. A file passed over (a
binary file) is a notice, not an error: extract() warns with NoticeWarning.
"""

from __future__ import annotations

import errno as _errno
import os
import re
import warnings
from typing import Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Union

from . import _tarnwell
from ._version import __version__

__all__ = [
    "Address",
    "Addresses",
    "FileError",
    "NoticeWarning",
    "ReadError",
    "Row",
    "Rows",
    "__version__",
    "addresses",
    "addresses_files",
    "extract",
    "extract_files",
    "to_pandas",
]


class Row(NamedTuple):
    """One row: the input's name (``ARCHIVE/MEMBER`` for a member of an archive), the row's
    line number in it (from 1), the number of its group across the run (from 1: one ZIP
    line's window, or one paragraph) and the line's text (read as UTF-8, or as
    Windows-1252 where it is not valid UTF-8)."""

    file: str
    line: int
    block: int
    text: str


class Address(NamedTuple):
    """One address: the input's name (``ARCHIVE/MEMBER`` for a member of an archive), the
    line of its ZIP code (from 1), its block of lines (the ZIP line and the lines right
    above it, joined by newlines), its parts as the block shows them (``street``, the
    delivery line as written with its unit; ``city``; ``state`` as the USPS code; ``zip``
    as written and ``zip5``, its first five digits; empty strings where the block does not
    show them) and, when the source was text, where the block is in it:
    ``text[start:end]``."""

    file: str
    line: int
    text: str
    street: str
    city: str
    state: str
    zip: str
    zip5: str
    start: Optional[int]
    end: Optional[int]

    def as_dict(self) -> Dict[str, Any]:
        """The fields as a dict, in their order."""
        return dict(zip(self._fields, self))


class FileError(NamedTuple):
    """An input that could not be read (or was passed over), and why."""

    file: str
    message: str


_tarnwell.register_types(Row, FileError, Address)
_extract_bytes = _tarnwell.extract_bytes


class NoticeWarning(UserWarning):
    """An input was passed over (a binary file, a member an archive cannot give): it adds
    no rows, and the others are read."""


class ReadError(OSError):
    """A source could not be read: ``filename`` names it, ``strerror`` says why, and
    ``errno`` is the system's error number where there is one (a missing file raises
    FileNotFoundError, which is also a ReadError)."""

    def __str__(self) -> str:
        if self.filename is not None and self.strerror is not None:
            return f"{self.filename}: {self.strerror}"
        return super().__str__()


class FileNotFoundReadError(ReadError, FileNotFoundError):
    """A missing file: FileNotFoundError and ReadError."""


class PermissionReadError(ReadError, PermissionError):
    """A file this process may not read: PermissionError and ReadError."""


class IsADirectoryReadError(ReadError, IsADirectoryError):
    """A folder where extract() wants a file: IsADirectoryError and ReadError."""


class NotADirectoryReadError(ReadError, NotADirectoryError):
    """A path through something that is no folder: NotADirectoryError and ReadError."""


_ERRORS = {
    os.strerror(number): (number, kind)
    for number, kind in (
        (_errno.ENOENT, FileNotFoundReadError),
        (_errno.EACCES, PermissionReadError),
        (_errno.EPERM, PermissionReadError),
        (_errno.EISDIR, IsADirectoryReadError),
        (_errno.ENOTDIR, NotADirectoryReadError),
        (_errno.ELOOP, ReadError),
        (_errno.ENAMETOOLONG, ReadError),
    )
}


def _read_error(file: str, message: str) -> ReadError:
    number, kind = _ERRORS.get(message, (None, ReadError))
    return kind(number, message, file)


def _generate(run: "_tarnwell.Run") -> Iterator[Any]:
    take = run.take
    while True:
        batch = take()
        if batch is None:
            return
        yield from batch


class Rows:
    """The rows of extract_files(), in input order: iterate over it once.

    ``errors`` lists a FileError(file, message) for each input that could not be read,
    and ``notices`` one for each input passed over (a binary file), as the iteration
    reaches it; the run goes on with the next input. Dropping the iterator before its end
    stops the run (between the pages of a scan at the latest).
    """

    __slots__ = ("_run", "_rows")
    _kind = Row

    def __init__(self, run: "_tarnwell.Run") -> None:
        self._run = run
        # The generator holds the run, not this object: dropping the last reference to
        # either ends the run at once, without waiting for the garbage collector.
        self._rows = _generate(run)

    @property
    def errors(self) -> List[FileError]:
        return self._run.errors

    @property
    def notices(self) -> List[FileError]:
        return self._run.notices

    def __iter__(self) -> Iterator[Any]:
        return self._rows

    def __next__(self) -> Any:
        return next(self._rows)


class Addresses(Rows):
    """The addresses of addresses_files(), in input order: iterate over it once;
    ``errors`` and ``notices`` as for Rows."""

    __slots__ = ()
    _kind = Address


_INT32_MAX = 2**31 - 1
_BYTES = (bytes, bytearray, memoryview)
Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview]
_Path = Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]


def _integer(label: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{label} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{label} must be from {low} to {high}, not {value}")
    return value


def _options(mode: Any, above: Any, below: Any, strict: bool, raw: bool) -> tuple:
    if (type(mode) is int and type(above) is int and type(below) is int
            and 1 <= mode <= 10 and 0 <= above <= _INT32_MAX and 0 <= below <= _INT32_MAX):
        return (mode, above, below, bool(strict), bool(raw))
    return (
        _integer("mode", mode, 1, 10),
        _integer("above", above, 0, _INT32_MAX),
        _integer("below", below, 0, _INT32_MAX),
        bool(strict),
        bool(raw),
    )


def _choice(ext: Any, glob: Any) -> tuple:
    """``ext`` and ``glob`` as the engine takes them: an extension without its dot ("*" for
    any) and a list of patterns."""
    if not isinstance(ext, str):
        raise TypeError(f"ext must be a str, not {type(ext).__name__}")
    if ext.startswith(".") and ext != ".":
        ext = ext[1:]
    if not ext or "/" in ext or "\0" in ext:
        raise ValueError(f"ext must be a non-empty str without '/', not {ext!r}")
    if glob is None:
        globs: List[str] = []
    elif isinstance(glob, str):
        globs = [glob]
    else:
        try:
            globs = list(glob)
        except TypeError:
            raise TypeError(
                f"glob must be a str or an iterable of str, not {type(glob).__name__}"
            ) from None
    for pattern in globs:
        if not isinstance(pattern, str):
            raise TypeError(f"a glob pattern must be a str, not {type(pattern).__name__}")
        if not pattern or pattern == "!" or "\0" in pattern:
            raise ValueError(f"a glob pattern must be a non-empty str, not {pattern!r}")
    return ext, globs


def _threads(threads: Any) -> int:
    if threads is None:
        return _tarnwell.usable_cores()
    return _integer("threads", threads, 1, 1024)


def _label(name: Any, default: str) -> str:
    if name is None:
        return default
    if not isinstance(name, str):
        raise TypeError(f"name must be a str, not {type(name).__name__}")
    if not name:
        raise ValueError("name must be a non-empty str")
    return name


def _path_input(path: Any) -> tuple:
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


def _warn_if_a_path(content: bytes) -> None:
    """Bytes are a document: bytes that name an existing file were most likely meant as
    its path, and would give no rows without a word."""
    if len(content) <= 4096 and b"\n" not in content and b"\0" not in content:
        try:
            exists = os.path.exists(content)
        except (OSError, ValueError):
            return
        if exists:
            warnings.warn(
                f"the bytes given name an existing file ({os.fsdecode(content)!r}) but are "
                "read as a document: pass a path as str or os.PathLike",
                UserWarning,
                stacklevel=4,
            )


def _source_input(source: Any, text: Any, name: Any) -> tuple:
    """The engine's input for one source: a path, bytes, or text given with ``text=``."""
    if text is not None:
        if source is not None:
            raise TypeError("give either a source or text=, not both")
        if not isinstance(text, str):
            raise TypeError(f"text must be a str, not {type(text).__name__}")
        label = _label(name, "(text)")
        return (os.fsencode(label), label, text.encode("utf-8", "surrogatepass"))
    if source is None:
        raise TypeError("a source (a path or bytes) or text= is needed")
    if isinstance(source, _BYTES):
        content = bytes(source)
        _warn_if_a_path(content)
        if name is None:
            return (b"(bytes)", "(bytes)", content)
        label = _label(name, "(bytes)")
        return (os.fsencode(label), label, content)
    given = _path_input(source)
    if name is not None:
        given = (given[0], _label(name, ""), None)
    if os.path.isdir(given[0]):
        raise IsADirectoryReadError(
            _errno.EISDIR, "a folder (extract_files reads its files)", given[1]
        )
    return given


def _checked(found: Any, stacklevel: int) -> list:
    """What extract_one gives, its failures raised and its notices warned of."""
    if type(found) is list:
        return found
    found, errors, notices = found
    if errors:
        raise _read_error(*errors[0])
    for notice in notices:
        warnings.warn(f"{notice.file}: {notice.message}", NoticeWarning, stacklevel=stacklevel)
    return found


def _run_one(given: tuple, options: tuple, address_type: Any) -> list:
    # A document in memory is read on the calling thread: no pool, no threads to count.
    threads = 1 if given[2] is not None else _tarnwell.usable_cores()
    return _checked(
        _tarnwell.extract_one(given, *options, threads, Row, FileError, address_type), 4)


def extract(
    source: Optional[Source] = None,
    *,
    text: Optional[str] = None,
    name: Optional[str] = None,
    mode: int = 1,
    above: int = 5,
    below: int = 5,
    strict: bool = False,
    raw: bool = False,
) -> List[Row]:
    """The rows of one source: a path (str or os.PathLike), a document in memory (bytes,
    bytearray or memoryview), its kind told by its content as for a file, or text given
    as ``text="..."`` (a str source is always a path).

    ``name`` is the rows' ``file`` (default: the path as given, "(bytes)" or "(text)");
    for a document in memory it also tells HTML (.htm, .html) and e-mail (.eml) apart
    where the content alone does not. An archive's rows are named ``ARCHIVE/MEMBER``.

    Raises TypeError for an option of the wrong type, ValueError for a bad value, and
    ReadError (an OSError; FileNotFoundError, PermissionError or IsADirectoryError where
    that is the cause) when the source, or a member of it, cannot be read: a missing
    file, an encrypted PDF, a document too large for memory. A source passed over (a
    binary file, a binary member of an archive) gives no rows and a NoticeWarning.
    """
    if (type(source) is bytes and text is None and name is None and type(mode) is int
            and type(above) is int and type(below) is int and 1 <= mode <= 10
            and 0 <= above <= _INT32_MAX and 0 <= below <= _INT32_MAX
            and source.find(10, 0, 4096) >= 0):
        # The common case of a document in memory, kept short: bytes with a line break
        # name no file, and the options need no more checks.
        found = _extract_bytes(source, mode, above, below, strict, raw)
        return found if type(found) is list else _checked(found, 3)
    options = _options(mode, above, below, strict, raw)
    return _run_one(_source_input(source, text, name), options, None)


def _with_offsets(found: List[Address], text: str) -> List[Address]:
    """Each address with ``start`` and ``end``, its block's place in ``text``: the lines
    end at CR LF, LF or a lone CR, as the engine reads them."""
    starts = [0]
    ends = []
    for brk in re.finditer(r"\r\n|\r|\n", text):
        ends.append(brk.start())
        starts.append(brk.end())
    ends.append(len(text))
    placed = []
    for address in found:
        last = address.line - 1
        first = last - address.text.count("\n")
        if 0 <= first and last < len(starts):
            address = address._replace(start=starts[first], end=ends[last])
        placed.append(address)
    return placed


def addresses(
    source: Optional[Source] = None,
    *,
    text: Optional[str] = None,
    name: Optional[str] = None,
    strict: bool = True,
    above: int = 2,
    raw: bool = False,
) -> List[Address]:
    """One Address per address in one source (a path, bytes, or ``text="..."``, as for
    extract()): the ZIP line and up to ``above`` lines right above it (not past a blank
    line), with the street, city, state and ZIP code read from that block. ``strict`` (the
    default here) takes only lines with a state and a ZIP code; ``strict=False`` takes
    every line whose last word is a number, as extract() does by default.

    With ``text=``, each address's ``start`` and ``end`` give its block in the text
    (``text[a.start:a.end]``); they are None for files and bytes. Raises as extract().
    """
    options = _options(4, above, 0, strict, raw)
    found = _run_one(_source_input(source, text, name), options, Address)
    return _with_offsets(found, text) if text is not None else found


def _follow(follow_links: Any) -> bool:
    if not isinstance(follow_links, bool):
        raise TypeError(f"follow_links must be a bool, not {type(follow_links).__name__}")
    return follow_links


def _files_run(
    paths: Any, options: tuple, threads: Any, ext: Any, glob: Any, follow_links: Any,
    address_type: Any
) -> "_tarnwell.Run":
    threads = _threads(threads)
    ext, globs = _choice(ext, glob)
    follow = _follow(follow_links)
    if isinstance(paths, (str, bytes)) or hasattr(paths, "__fspath__"):
        raise TypeError("paths must be an iterable of paths, not one path")
    inputs = [_path_input(path) for path in paths]
    return _tarnwell.run(inputs, *options, threads, ext, globs, Row, FileError, address_type,
                         follow)


def extract_files(
    paths: Iterable[_Path],
    *,
    threads: Optional[int] = None,
    mode: int = 1,
    above: int = 5,
    below: int = 5,
    strict: bool = False,
    raw: bool = False,
    ext: str = "*",
    glob: Union[None, str, Sequence[str]] = None,
    follow_links: bool = False,
) -> Rows:
    """The rows of many files, in input order, from the engine's pool of threads.

    A folder adds the files of its whole tree, level by level in name order, as on the
    command line: ``ext`` takes only files ending in "." + ext ("md" or ".md"; dot-files
    are skipped), ``glob`` only those a pattern takes (a str or a list, "!PATTERN" leaves
    out; a pattern with a '/' is matched against the path below the folder given; '**'
    between slashes matches any number of folders), as ``--ext`` and ``--glob`` do. Both
    choose the members of archives as well. Symbolic links inside a folder are left out;
    ``follow_links=True`` follows them, each file then read once (``--follow``). Paths
    given are read as they are, links or not. ``threads`` is the number of files scanned
    at once (default: the cores this process may use, within its cgroup CPU quota). The
    scan runs without the interpreter's lock.

    Returns an iterator of Row. A file that cannot be read does not stop the run: it is
    listed in the iterator's ``errors`` as FileError(file, message) when the iteration
    reaches it (``notices`` lists the files passed over). Raises TypeError or ValueError
    for a bad option.
    """
    options = _options(mode, above, below, strict, raw)
    return Rows(_files_run(paths, options, threads, ext, glob, follow_links, None))


def addresses_files(
    paths: Iterable[_Path],
    *,
    threads: Optional[int] = None,
    strict: bool = True,
    above: int = 2,
    raw: bool = False,
    ext: str = "*",
    glob: Union[None, str, Sequence[str]] = None,
    follow_links: bool = False,
) -> Addresses:
    """The addresses of many files (see addresses()), in input order, from the engine's
    pool of threads; paths, folders, ``ext``, ``glob``, ``follow_links``, ``threads`` and
    the iterator's ``errors`` and ``notices`` as for extract_files()."""
    options = _options(4, above, 0, strict, raw)
    return Addresses(_files_run(paths, options, threads, ext, glob, follow_links, Address))


_COLUMNS = {
    Row: (("file", "string"), ("line", "int64"), ("block", "int64"), ("text", "string")),
    Address: (
        ("file", "string"),
        ("line", "int64"),
        ("text", "string"),
        ("street", "string"),
        ("city", "string"),
        ("state", "string"),
        ("zip", "string"),
        ("zip5", "string"),
        ("start", "Int64"),
        ("end", "Int64"),
    ),
    FileError: (("file", "string"), ("message", "string")),
}


def _frame(kind: type, items: Sequence[tuple]) -> Any:
    """The frame built column by column: each column is converted once, to its dtype."""
    import pandas

    columns = _COLUMNS[kind]
    values = list(zip(*items)) if items else [()] * len(columns)
    return pandas.DataFrame(
        {name: pandas.array(list(column), dtype=dtype)
         for (name, dtype), column in zip(columns, values)}
    )


def _column_frame(kind: type, values: tuple) -> Any:
    """The frame of a run's columns (Run.take_columns: a list of str per text field, a
    bytearray of int64 numbers per number field), each made into its dtype without a
    Python object per row for the numbers; the same frame as _frame() of the items."""
    import numpy
    import pandas

    length = len(values[0])
    data = {}
    for (name, dtype), column in zip(_COLUMNS[kind], values):
        if dtype == "string":
            data[name] = pandas.arrays.StringArray(numpy.array(column, dtype=object))
        else:
            data[name] = numpy.frombuffer(column, dtype=numpy.int64)
    for name, dtype in _COLUMNS[kind][len(values):]:  # start and end: unknown for files
        data[name] = pandas.arrays.IntegerArray(
            numpy.zeros(length, dtype=numpy.int64), numpy.ones(length, dtype=bool))
    return pandas.DataFrame(data, copy=False)


def to_pandas(items: Iterable[Union[Row, Address, FileError]], kind: Optional[type] = None) -> Any:
    """A pandas DataFrame of rows, addresses or file errors (what extract(), addresses(),
    their ``_files`` forms or an iterator's ``errors`` give), one line per item, with fixed
    dtypes: text columns as pandas' "string", numbers as int64 (``start`` and ``end`` as
    the nullable Int64). ``kind`` (Row, Address or FileError) sets the columns of an empty
    input; otherwise they follow the first item. pandas is imported only here.

    Given the iterator of extract_files() or addresses_files() before its iteration, the
    frame is made from the engine's columns, without a Python object per row for its
    numbers or a named tuple per row: the fast way to a frame of many files. The run's
    failures are then in the iterator's ``errors`` (and ``notices``), as after an
    iteration."""
    if isinstance(items, Rows) and kind in (None, items._kind):
        # A run not iterated yet: its columns straight from the engine.
        values = items._run.take_columns()
        if values is not None:
            return _column_frame(items._kind, values)
    items = list(items)
    if kind is None:
        kind = type(items[0]) if items else Row
    if kind not in _COLUMNS:
        raise TypeError(f"to_pandas takes Row, Address or FileError items, not {kind.__name__}")
    for item in items:
        if type(item) is not kind:
            raise TypeError(f"to_pandas takes items of one kind: {kind.__name__} and "
                            f"{type(item).__name__}")
    return _frame(kind, items)
