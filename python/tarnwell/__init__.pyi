import os
from typing import Iterable, Iterator, List, NamedTuple, Optional, Union

__all__ = ["Row", "FileError", "ReadError", "Rows", "extract", "extract_files"]

class Row(NamedTuple):
    file: str
    line: int
    block: int
    text: str

class FileError(NamedTuple):
    file: str
    message: str

class ReadError(OSError): ...

class Rows(Iterator[Row]):
    """The rows of extract_files(), in input order; errors as the iteration reaches them."""
    @property
    def errors(self) -> List[FileError]: ...
    def __iter__(self) -> Rows: ...
    def __next__(self) -> Row: ...

_Path = Union[str, os.PathLike[str], os.PathLike[bytes]]
Source = Union[_Path, bytes, bytearray, memoryview]

def extract(
    source: Source,
    *,
    name: Optional[str] = ...,
    mode: int = ...,
    above: int = ...,
    below: int = ...,
    strict: bool = ...,
    raw: bool = ...,
) -> List[Row]: ...
def extract_files(
    paths: Iterable[_Path],
    *,
    threads: Optional[int] = ...,
    mode: int = ...,
    above: int = ...,
    below: int = ...,
    strict: bool = ...,
    raw: bool = ...,
    ext: str = ...,
) -> Rows: ...
