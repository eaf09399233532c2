import os
from typing import Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Union

__version__: str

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
    file: str
    line: int
    block: int
    text: str

class Address(NamedTuple):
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
    def as_dict(self) -> Dict[str, Any]: ...

class FileError(NamedTuple):
    file: str
    message: str

class NoticeWarning(UserWarning): ...
class ReadError(OSError): ...
class FileNotFoundReadError(ReadError, FileNotFoundError): ...
class PermissionReadError(ReadError, PermissionError): ...
class IsADirectoryReadError(ReadError, IsADirectoryError): ...
class NotADirectoryReadError(ReadError, NotADirectoryError): ...

class Rows(Iterator[Row]):
    """The rows of extract_files(), in input order; errors and notices as the iteration
    reaches them."""
    @property
    def errors(self) -> List[FileError]: ...
    @property
    def notices(self) -> List[FileError]: ...
    def __iter__(self) -> Rows: ...
    def __next__(self) -> Row: ...

class Addresses(Iterator[Address]):
    """The addresses of addresses_files(), in input order; errors and notices as the
    iteration reaches them."""
    @property
    def errors(self) -> List[FileError]: ...
    @property
    def notices(self) -> List[FileError]: ...
    def __iter__(self) -> Addresses: ...
    def __next__(self) -> Address: ...

_Path = Union[str, os.PathLike[str], os.PathLike[bytes]]
Source = Union[_Path, bytes, bytearray, memoryview]
_Globs = Union[None, str, Sequence[str]]

def extract(
    source: Optional[Source] = ...,
    *,
    text: Optional[str] = ...,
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
    glob: _Globs = ...,
    follow_links: bool = ...,
) -> Rows: ...
def addresses(
    source: Optional[Source] = ...,
    *,
    text: Optional[str] = ...,
    name: Optional[str] = ...,
    strict: bool = ...,
    above: int = ...,
    raw: bool = ...,
) -> List[Address]: ...
def addresses_files(
    paths: Iterable[_Path],
    *,
    threads: Optional[int] = ...,
    strict: bool = ...,
    above: int = ...,
    raw: bool = ...,
    ext: str = ...,
    glob: _Globs = ...,
    follow_links: bool = ...,
) -> Addresses: ...
def to_pandas(
    items: Iterable[Union[Row, Address, FileError]], kind: Optional[type] = ...
) -> Any: ...
