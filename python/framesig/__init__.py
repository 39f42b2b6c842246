"""framesig: frame-by-frame verification of a video decoder's output.

A :class:`Checker` records a signature of every frame into a reference file,
or checks every frame against a reference recorded earlier: a sampled CRC-32
of the decoded YUV frame (``.yuvs``) or the decoder's own MISR signatures
(``.misr``). Everything is computed by the C library libframesig.

``framesig.av`` decodes media files with PyAV and checks every frame; it is
imported on its own, so that framesig works without PyAV.
"""

from __future__ import annotations

from typing import Union

from . import _framesig
from .checker import Checker, Kind
from .compare import Comparison, compare
from .layout import CRC_FORMATS, FORMATS, Crop, Format, Layout
from .verdict import FrameResult, LogMask, MisrSignature, Signature, Status, Verdict

__all__ = [
    "__version__",
    "Checker",
    "Comparison",
    "Crop",
    "FORMATS",
    "CRC_FORMATS",
    "Format",
    "FrameResult",
    "Kind",
    "Layout",
    "LogMask",
    "MISR_PAYLOAD_BYTES",
    "MisrSignature",
    "Signature",
    "Status",
    "Verdict",
    "compare",
    "crc",
    "set_log_mask",
]

#: The version of framesig, the library's own (include/framesig.h).
__version__: str = _framesig.VERSION

#: Bytes of a MISR payload the library reads (VideoMISRPayload).
MISR_PAYLOAD_BYTES: int = _framesig.MISR_PAYLOAD_BYTES


def set_log_mask(mask: Union[LogMask, int]) -> None:
    """Sets the library's process-wide log mask (LogMask bits). The library's
    messages go to the Android log, or to standard error on a Linux host."""
    if isinstance(mask, bool) or not isinstance(mask, int):
        raise TypeError(f"mask must be an int, not {type(mask).__name__}")
    if not 0 <= mask <= 0x7FFFFFFF:
        raise ValueError(f"mask must be a 31-bit value, not {mask}")
    _framesig.set_log_mask(int(mask))


def crc(frame: object, layout: Layout) -> int:
    """The frame's sampled CRC-32 as the library computes it, with no
    reference of the caller's. Raises as :meth:`Checker.check_frame` does.

    The library keeps a CRC only after comparing it, so this is a search of
    an empty reference (/dev/null, bound once per thread): with the
    library's log on, it logs as one ("Zero length CRC file", a failed
    search)."""
    if not isinstance(layout, Layout):
        raise TypeError(f"layout must be a framesig.Layout, not {type(layout).__name__}")
    return int(_framesig.crc(frame, layout))


# Like the framesig command, the library stays silent unless asked.
set_log_mask(LogMask.NONE)
