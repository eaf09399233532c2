"""Many files as a Dask DataFrame: ``tarnwell.dask.read_addresses``.

The files are listed on the client, as absolute paths (a worker's working folder is not
the client's), and cut into batches of ``partition_size`` files; each task reads one batch
with the engine on one thread and returns a pandas DataFrame of fixed dtypes, which
travels far cheaper than Python objects. Files that cannot be read are never dropped
without a word: by default the first one raises its ReadError (FileNotFoundError,
PermissionError, ...) from ``compute()``; with ``on_error="collect"`` they come back as the
rows of an ``errors`` frame beside the data. dask is imported only by this module.

    >>> import tarnwell.dask
    >>> frame = tarnwell.dask.read_addresses("letters/")          # Address columns
    >>> frame = tarnwell.dask.read_addresses("letters/**/*.txt", mode=3)   # Row columns
    >>> frame, errors = tarnwell.dask.read_addresses(["letters/"], on_error="collect")

Run it under ``if __name__ == "__main__":`` in a script: Dask's worker processes import
the script again.
"""

from __future__ import annotations

import glob as _glob
import os
from typing import Any, Iterable, List, NamedTuple, Optional, Sequence, Tuple, Union

import dask
import dask.dataframe as dd

import tarnwell
from tarnwell import _tarnwell

__all__ = ["ReadResult", "read_addresses", "files_of"]


class ReadResult(NamedTuple):
    """What ``read_addresses(..., on_error="collect")`` gives: the data and the files that
    could not be read, as Dask DataFrames (``errors`` has the columns file and message)."""

    frame: Any
    errors: Any


def _absolute(path: Union[str, bytes]) -> bytes:
    return os.path.abspath(os.fsencode(path))


def _listed(paths_or_glob: Any, ext: str, glob: Any,
            follow_links: Any) -> List[Tuple[bytes, bool]]:
    """files_of(), as the file system's bytes, each with whether a listing showed it to be
    a regular file (a folder's file, a glob's match) rather than given as it is."""
    if isinstance(paths_or_glob, (str, bytes)) or hasattr(paths_or_glob, "__fspath__"):
        given = [os.fspath(paths_or_glob)]
    else:
        given = [os.fspath(path) for path in paths_or_glob]
    ext, globs = tarnwell._choice(ext, glob)
    follow = tarnwell._follow(follow_links)
    files: List[Tuple[bytes, bool]] = []
    for path in given:
        path = os.fsdecode(path)
        if any(mark in path for mark in "*?["):
            files += sorted((_absolute(p), True) for p in _glob.glob(path, recursive=True)
                            if os.path.isfile(p))
        elif os.path.isdir(path):
            listed, failures = _tarnwell.list_files(_absolute(path), ext, globs, follow)
            if failures:
                folder, message = failures[0]
                raise tarnwell._read_error(os.fsdecode(folder), message)
            files += [(file, True) for file in listed]
        else:
            files.append((_absolute(path), False))
    return files


def files_of(
    paths_or_glob: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
    *,
    ext: str = "*",
    glob: Union[None, str, Sequence[str]] = None,
    follow_links: bool = False,
) -> List[str]:
    """The files a run over ``paths_or_glob`` reads, as absolute paths, in the order the
    command line reads them: a folder adds the files of its tree (``ext``, ``glob`` and
    ``follow_links`` choose among them as for extract_files()); a str with '*', '?' or
    '[' is a pattern of Python's glob ('**' for any depth), its matches in name order; any
    other path stays as it is (a missing file then fails when it is read)."""
    return [os.fsdecode(file) for file, _ in _listed(paths_or_glob, ext, glob, follow_links)]


def _pack(files: List[Tuple[bytes, bool]]) -> Tuple[bytes, bytes]:
    """A batch as one small argument for Dask to hash and send (it walks a list path by
    path): the paths joined by NUL bytes, which no path holds, and a byte per path, 1 for
    a file a listing showed."""
    return b"\0".join(file for file, _ in files), bytes(listed for _, listed in files)


def _read_batch(batch: Tuple[bytes, bytes], options: dict, collect: bool) -> Any:
    """On a worker: the frame of one batch of files (see _pack), made from the engine's
    columns, and with ``collect`` the frame of its failures beside it. A listed file goes
    to the engine as its path's bytes: read as the command line reads a folder's files,
    several small ones at a time."""
    packed, listed = batch
    inputs = [file if shown else tarnwell._path_input(file)
              for file, shown in zip(packed.split(b"\0"), listed)]
    if options["mode"] is None:
        mode, above, below, kind = 4, options["above"], 0, tarnwell.Address
    else:
        mode, above, below, kind = options["mode"], options["above"], options["below"], None
    run = _tarnwell.run(inputs, mode, above, below, options["strict"], options["raw"], 1, "*",
                        [], tarnwell.Row, tarnwell.FileError, kind)
    found = (tarnwell.Addresses if kind else tarnwell.Rows)(run)
    frame = tarnwell.to_pandas(found)
    if not collect:
        if found.errors:
            error = found.errors[0]
            raise tarnwell._read_error(error.file, error.message)
        return frame
    return frame, tarnwell.to_pandas(found.errors, kind=tarnwell.FileError)


def read_addresses(
    paths_or_glob: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
    *,
    mode: Optional[int] = None,
    strict: Optional[bool] = None,
    above: Optional[int] = None,
    below: int = 5,
    raw: bool = False,
    ext: str = "*",
    glob: Union[None, str, Sequence[str]] = None,
    follow_links: bool = False,
    partition_size: int = 1000,
    on_error: str = "raise",
) -> Any:
    """A Dask DataFrame of the addresses (or rows) of many files, one partition per batch
    of ``partition_size`` files, in the files' order (see files_of for what
    ``paths_or_glob`` may be).

    Without ``mode``: one line per address, the columns of tarnwell.Address (``strict``
    True and ``above`` 2 by default, as addresses()). With ``mode`` (1 to 10): one line per
    row, the columns of tarnwell.Row, as ``tarnwell-extract -H --format jsonl`` writes
    them (``strict`` False and ``above`` 5 by default, as extract()); ``block`` counts
    within a partition, so (file, block) names a group.

    ``on_error="raise"`` (the default): computing the frame raises the first failure of
    a batch, as the ReadError extract() raises. ``on_error="collect"``: returns
    ReadResult(frame, errors), ``errors`` a Dask DataFrame (file, message) of every file
    that could not be read. Nothing is read until the frame is computed.
    """
    if on_error not in ("raise", "collect"):
        raise ValueError(f'on_error must be "raise" or "collect", not {on_error!r}')
    partition_size = tarnwell._integer("partition_size", partition_size, 1, 2**31 - 1)
    if mode is None:
        strict = True if strict is None else strict
        above = 2 if above is None else above
        kind = tarnwell.Address
        tarnwell._options(4, above, 0, strict, raw)
    else:
        strict = False if strict is None else strict
        above = 5 if above is None else above
        kind = tarnwell.Row
        tarnwell._options(mode, above, below, strict, raw)
    options = {"mode": mode, "strict": bool(strict), "above": above, "below": below,
               "raw": bool(raw)}
    files = _listed(paths_or_glob, ext, glob, follow_links)
    collect = on_error == "collect"
    batches = [_pack(files[at:at + partition_size])
               for at in range(0, len(files), partition_size)]
    meta = tarnwell.to_pandas([], kind=kind)
    if batches and not collect:
        # One task per batch, which gives the partition itself.
        return dd.from_map(_read_batch, batches, args=(options, False), meta=meta,
                           label="read-addresses", enforce_metadata=False)
    read = dask.delayed(_read_batch, pure=True, nout=2)
    parts = [read(batch, options, True) for batch in batches]
    if not parts:
        empty = dd.from_pandas(meta, npartitions=1)
        if not collect:
            return empty
        return ReadResult(empty, dd.from_pandas(
            tarnwell.to_pandas([], kind=tarnwell.FileError), npartitions=1))
    frame = dd.from_delayed([part[0] for part in parts], meta=meta, verify_meta=False)
    errors = dd.from_delayed([part[1] for part in parts],
                             meta=tarnwell.to_pandas([], kind=tarnwell.FileError),
                             verify_meta=False)
    return ReadResult(frame, errors)
