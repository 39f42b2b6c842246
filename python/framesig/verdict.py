"""What became of one frame: the library's status, the match flag, the
signature and the outcome the framesig command reports for them."""

from __future__ import annotations

import enum
from dataclasses import dataclass
from typing import NamedTuple, Optional, Union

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


class Outcome(str, enum.Enum):
    """A frame's verdict, named as the framesig command names it."""

    RECORDED = "recorded"
    MATCH = "match"
    MISMATCH = "mismatch"
    REORDER = "reorder"
    DUPLICATE = "duplicate"
    REFERENCE_ENDED = "reference ended"
    SKIPPED = "skipped"
    UNSUPPORTED = "unsupported"
    ERROR = "error"

    @property
    def failed(self) -> bool:
        """Whether a frame with this outcome fails a run."""
        return self not in (Outcome.RECORDED, Outcome.MATCH, Outcome.SKIPPED)

    def __str__(self) -> str:
        return self.value


class MisrSignature(NamedTuple):
    """The four MISR signatures of a frame's first buffer."""

    dpb_luma: int
    dpb_chroma: int
    opb_luma: int
    opb_chroma: int


Signature = Union[int, MisrSignature]


@dataclass(frozen=True)
class Verdict:
    """The result of one frame.

    ``signature`` is the CRC the checker keeps after comparing (None after a
    duplicate, where the library keeps the duplicate count, and for a frame
    it does not support), the CRC line that reached the reference when
    recording, or the first buffer's MISR signatures.
    """

    frame_index: int
    status: Status
    match: bool
    signature: Optional[Signature]
    outcome: Outcome

    @property
    def failed(self) -> bool:
        return self.outcome.failed


def check_outcome(kind: int, status: int, match: bool) -> Outcome:
    """The outcome of a checking checker's frame check."""
    if status == Status.OK:
        # A CRC mismatch is status 0 with the match flag 0.
        return Outcome.MATCH if match else Outcome.MISMATCH
    if status == Status.BAD_PARAM:
        # The MISR check refuses a payload whose record names no buffer, or
        # more than a field holds.
        return Outcome.UNSUPPORTED if kind == _framesig.KIND_MISR else Outcome.ERROR
    return _CHECK_OUTCOMES.get(status, Outcome.ERROR)


def record_outcome(status: int) -> Outcome:
    """The outcome of a recording checker's frame check that wrote its lines."""
    if status == Status.OK:
        return Outcome.RECORDED
    if status in (Status.UNSUPPORTED, Status.MISR_VERSION, Status.BAD_PARAM):
        return Outcome.UNSUPPORTED
    return Outcome.ERROR


_CHECK_OUTCOMES = {
    Status.MISR_MISMATCH: Outcome.MISMATCH,
    Status.REORDER: Outcome.REORDER,
    Status.DUPLICATE: Outcome.DUPLICATE,
    Status.REF_END: Outcome.REFERENCE_ENDED,
    Status.UNSUPPORTED: Outcome.UNSUPPORTED,
    Status.MISR_VERSION: Outcome.UNSUPPORTED,
}
