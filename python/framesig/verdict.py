"""What became of one frame: the library's status, the match flag, the
signature and the verdict framesig's host library gives them, as the
framesig command and the GStreamer element report it."""

from __future__ import annotations

import enum
from dataclasses import dataclass, field
from typing import NamedTuple, Optional, Tuple, Union

from . import _framesig

class Status(enum.IntEnum):
    """A status code of the library (VIDEO_CRC_OK, VIDEO_CRC_ERR_*)."""

    OK = _framesig.STATUSES["OK"]
    BAD_PARAM = _framesig.STATUSES["BAD_PARAM"]
    REF_END = _framesig.STATUSES["REF_END"]
    EMPTY_REF = _framesig.STATUSES["EMPTY_REF"]
    REORDER = _framesig.STATUSES["REORDER"]
    DUPLICATE = _framesig.STATUSES["DUPLICATE"]
    MISR_MISMATCH = _framesig.STATUSES["MISR_MISMATCH"]
    MISR_VERSION = _framesig.STATUSES["MISR_VERSION"]
    UNSUPPORTED = _framesig.STATUSES["UNSUPPORTED"]


class LogMask(enum.IntFlag):
    """Bits of the library's process-wide log mask."""

    NONE = 0
    INFO = _framesig.LOG_BITS["INFO"]
    DEBUG = _framesig.LOG_BITS["DEBUG"]
    MISR_DUMP = _framesig.LOG_BITS["MISR_DUMP"]


def _host_name(name: str) -> str:
    return _framesig.verdict_name(getattr(_framesig.Verdict, name))


class Verdict(str, enum.Enum):
    """A frame's verdict, named and judged by framesig's host library, as the
    framesig command and the GStreamer element name and judge it."""

    RECORDED = _host_name("RECORDED")
    MATCH = _host_name("MATCH")
    MISMATCH = _host_name("MISMATCH")
    REORDER = _host_name("REORDER")
    DUPLICATE = _host_name("DUPLICATE")
    REFERENCE_ENDED = _host_name("REFERENCE_ENDED")
    SKIPPED = _host_name("SKIPPED")
    UNSUPPORTED = _host_name("UNSUPPORTED")
    ERROR = _host_name("ERROR")

    @property
    def failed(self) -> bool:
        """Whether a frame with this verdict fails a run."""
        return bool(_framesig.verdict_fails(_host(self)))

    @property
    def compared(self) -> bool:
        """Whether a frame with this verdict was compared with a reference
        entry."""
        return bool(_framesig.verdict_compared(_host(self)))

    def __str__(self) -> str:
        return self.value


def _host(verdict: Verdict) -> object:
    return getattr(_framesig.Verdict, verdict.name)


def _verdict(host: object) -> Verdict:
    return Verdict[host.name]  # type: ignore[attr-defined]


class MisrSignature(NamedTuple):
    """The four MISR signatures of a frame's first buffer."""

    dpb_luma: int
    dpb_chroma: int
    opb_luma: int
    opb_chroma: int


Signature = Union[int, str, MisrSignature]

# What the frame alignment knows of a frame: (kind, value), kind 0 a
# signature, 1 a skipped frame, 2 none.
_NO_KEY = (2, 0)


@dataclass(frozen=True)
class FrameResult:
    """The result of one frame.

    ``signature`` is the CRC the checker keeps after comparing (None after a
    duplicate, where the library keeps the duplicate count, and for a frame
    it does not support), the CRC line that reached the reference when
    recording, the first buffer's MISR signatures, or an MD5 checker's MD5
    of the frame (32 hexadecimal digits). ``suspicious`` is
    "all zeros" or "all ones" for a MISR frame with a signature register
    that reads so (a block powered down or not clocked), else None.
    """

    frame_index: int
    status: Status
    match: bool
    signature: Optional[Signature]
    verdict: Verdict
    suspicious: Optional[str] = None
    _key: Tuple[int, int] = field(default=_NO_KEY, repr=False, compare=False)

    @property
    def failed(self) -> bool:
        return self.verdict.failed


def check_verdict(kind: int, status: int, match: bool) -> Verdict:
    """The verdict of a checking checker's frame check."""
    return _verdict(_framesig.check_verdict(kind, status, 1 if match else 0))


def record_verdict(status: int) -> Verdict:
    """The verdict of a recording checker's frame check that wrote its lines."""
    return _verdict(_framesig.record_verdict(status))
