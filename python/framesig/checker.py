"""A checker: records every frame's signature into a new reference, or
checks every frame against a reference recorded earlier."""

from __future__ import annotations

import os
import re
from types import TracebackType
from typing import Any, Literal, Optional, Tuple, Type, Union

from . import _framesig
from .layout import Layout
from .verdict import FrameResult, MisrSignature, Status, _verdict

Kind = Literal["crc", "misr", "md5"]
PathLike = Union[str, "os.PathLike[str]"]

_KINDS = {"crc": _framesig.KIND_CRC, "misr": _framesig.KIND_MISR, "md5": _framesig.KIND_MD5}
_KIND_NAMES = {code: name for name, code in _KINDS.items()}

# The first line of every MISR reference, as the library writes it.
_MISR_TITLE = (
    b"Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, "
    b"width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC"
)
# Longer than the title line, so that a title with more after it is noticed.
_FIRST_LINE_BYTES = 512
# The library reads CRC values as scanf's "%x" does.
_CRC_VALUE = re.compile(rb"\s*[+-]?(0[xX])?[0-9A-Fa-f]")


def _path(path: PathLike) -> str:
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"path must be a str or os.PathLike, not {type(path).__name__}")
    return os.fsdecode(os.fspath(path))


def _kind(path: str, kind: Optional[str]) -> str:
    code = _framesig.kind_of_extension(path)
    by_extension = None if code is None else _KIND_NAMES[code]
    if kind is None:
        if by_extension is None:
            raise ValueError(
                f"cannot tell the kind of {path} from its extension: name it .yuvs (CRC), "
                ".misr (MISR) or .framemd5, .md5 or .json (MD5), or give kind='crc', 'misr' or "
                "'md5'"
            )
        return by_extension
    if not isinstance(kind, str):
        raise TypeError(f"kind must be 'crc', 'misr' or 'md5', not {type(kind).__name__}")
    if kind not in _KINDS:
        raise ValueError(f"kind must be 'crc', 'misr' or 'md5', not {kind!r}")
    if by_extension is not None and by_extension != kind:
        raise ValueError(f"{path} has the extension of a {by_extension} reference, not {kind}")
    return kind


def _inspect_reference(path: str, kind: str) -> None:
    """Makes sure that the reference is of its kind: the library reads either
    kind of file as whatever it is told, and would give verdicts about
    nonsense."""
    if kind == "md5":
        return  # the host reads it, by its content, at the first frame
    with open(path, "rb") as file:
        first_line = file.readline(_FIRST_LINE_BYTES)
    if not first_line:
        raise ValueError(f"reference {path} is empty")
    has_title = first_line.rstrip(b"\r\n") == _MISR_TITLE
    if kind == "misr" and not has_title:
        raise ValueError(f"{path} does not start with the MISR title line: not a MISR reference")
    if kind == "crc" and (first_line.startswith(_MISR_TITLE) or not _CRC_VALUE.match(first_line)):
        raise ValueError(f"{path} does not start with a hexadecimal CRC value: not a CRC reference")


class Checker:
    """One stream's checker. Make one with :meth:`record` or :meth:`check`;
    use it as a context manager, or call :meth:`close`, to close its file.

    Several checkers may run on threads at once: a check releases the GIL.
    One checker's calls from several threads are taken one at a time.
    """

    def __init__(self, path: str, kind: str, *, generate: bool, search: bool,
                 skip_duplicates: bool) -> None:
        self._core = _framesig.Checker(path, _KINDS[kind], generate, search, skip_duplicates)
        self._kind = kind
        self._generate = generate

    @classmethod
    def record(cls, path: PathLike, kind: Optional[Kind] = None) -> "Checker":
        """A checker that records into path, created anew (an existing file is
        replaced when the checker is closed; until then the lines go to
        path.partial, and path is locked against other recorders). Raises
        OSError when it cannot be created, BlockingIOError when another
        recorder is recording path. The kind follows the extension, as for
        check; a name of none of them records CRCs."""
        text = _path(path)
        if kind is None and _framesig.kind_of_extension(text) is None:
            kind = "crc"
        return cls(text, _kind(text, kind), generate=True, search=False, skip_duplicates=False)

    @classmethod
    def check(cls, path: PathLike, kind: Optional[Kind] = None, search: bool = False,
              skip_duplicates: bool = False) -> "Checker":
        """A checker that checks against the reference at path. The kind
        follows the extension (.yuvs CRC, .misr MISR, .framemd5, .md5 and
        .json MD5) unless given; an MD5 reference is read at the first
        frame, whose layout every frame keeps. With
        search, every frame is looked up anywhere in the reference; with
        skip_duplicates, reference entries repeating the previous frame's
        signature are passed over. Raises OSError when the reference cannot
        be read, ValueError when it is empty or not of its kind."""
        text = _path(path)
        resolved = _kind(text, kind)
        _inspect_reference(text, resolved)
        return cls(text, resolved, generate=False, search=bool(search),
                   skip_duplicates=bool(skip_duplicates))

    # -- frames --------------------------------------------------------------

    def check_frame(self, frame: object, layout: Layout) -> FrameResult:
        """Records or checks one YUV frame: a numpy array or any contiguous
        buffer of the layout. Raises ValueError for a frame smaller than its
        layout or a layout the library refuses, TypeError for a frame that is
        not a buffer of bytes (or of uint16 samples for a 16-bit format)."""
        if not isinstance(layout, Layout):
            raise TypeError(f"layout must be a framesig.Layout, not {type(layout).__name__}")
        return _result(self._core.check_frame(frame, layout))

    def check_misr(self, payload: Union[bytes, bytearray, memoryview]) -> FrameResult:
        """Records or checks one frame's MISR signatures: the decoder's
        metadata block of at least 800 bytes (VideoMISRPayload). Raises
        ValueError for a shorter one, TypeError for one that is not a buffer."""
        return _result(self._core.check_misr(payload))

    def skip(self) -> FrameResult:
        """Passes over one frame. A CRC checker consumes its reference entry;
        a MISR checker does not (the next frame meets the skipped one's set)."""
        return _result(self._core.skip())

    # -- queries -------------------------------------------------------------

    @property
    def pending(self) -> int:
        """Reference entries from the current position on. Reads to the end:
        a sequential check after it finds no entry."""
        return int(self._core.pending())

    @property
    def total(self) -> int:
        """Entries in the whole reference; the position is kept."""
        return int(self._core.total())

    @property
    def previous(self) -> int:
        """The latest compared CRC (the duplicate count after a duplicate), or
        a MISR checker's previous first DPB luma signature."""
        return int(self._core.previous())

    @property
    def kind(self) -> str:
        return self._kind

    @property
    def path(self) -> str:
        return str(self._core.path)

    @property
    def closed(self) -> bool:
        return bool(self._core.closed)

    # -- closing -------------------------------------------------------------

    def close(self) -> None:
        """Closes the reference file. A recording goes into path.partial
        beside the reference, which close renames over it: only then is the
        recording the reference."""
        self._core.close(True)

    def __enter__(self) -> "Checker":
        return self

    def __exit__(self, exc_type: Optional[Type[BaseException]],
                 exc: Optional[BaseException], traceback: Optional[TracebackType]) -> None:
        # A recording an exception cut short leaves the reference as it was.
        self._core.close(exc_type is None)

    def __repr__(self) -> str:
        mode = "record" if self._generate else "check"
        state = "closed" if self.closed else "open"
        return f"<framesig.Checker {mode} {self._kind} {self.path!r} ({state})>"


def _result(core: Tuple[Any, ...]) -> FrameResult:
    """A frame's result as the host's frame check gave it."""
    index, status, match, verdict, signature, suspicious, key = core
    if isinstance(signature, tuple):
        signature = MisrSignature(*signature)
    return FrameResult(index, _status_of(status), bool(match), signature,  # type: ignore[arg-type]
                       _verdict(verdict), suspicious, tuple(key))  # type: ignore[arg-type]


def _status_of(code: int) -> Union[Status, int]:
    try:
        return Status(code)
    except ValueError:
        return code
