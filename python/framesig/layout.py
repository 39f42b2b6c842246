"""How one YUV frame lies in memory."""

from __future__ import annotations

import operator
from dataclasses import dataclass
from typing import Literal, Optional, Tuple

from . import _framesig

Format = Literal["nv12", "nv21", "i420", "yv12", "p010", "i420p10", "i422", "i444", "i422p10",
                 "i444p10", "i420p12"]

#: Every pixel format a Layout takes.
FORMATS: Tuple[str, ...] = tuple(_framesig.FORMATS)
# The formats the library's CRC and MISR kinds take; the MD5 kind takes all.
CRC_FORMATS: Tuple[str, ...] = tuple(f for f in FORMATS if _framesig.FORMAT_TABLE[f]["crc"])

Crop = Tuple[int, int, int, int]


def _count(name: str, value: object, *, minimum: int) -> int:
    try:
        number = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None
    if number < minimum:
        raise ValueError(f"{name} must be at least {minimum}, not {number}")
    return number


@dataclass(frozen=True)
class Layout:
    """The layout of a frame: its format, picture size, stride, plane height
    and crop.

    ``format`` is ``nv12`` or ``nv21`` (a luma plane, then rows of
    interleaved chroma), ``i420`` or ``yv12`` (a luma plane, then two chroma
    planes of half the stride), or their 16-bit little-endian forms ``p010``
    (two planes, value in the high 10 bits) and ``i420p10`` (three planes,
    value in the low 10 bits, as ffmpeg's yuv420p10le). A 16-bit frame is
    signed as an 8-bit frame of twice the width. An MD5 checker also takes
    ``i422``, ``i444`` (8-bit), ``i422p10``, ``i444p10`` and ``i420p12``
    (16-bit samples), three planes each (``CRC_FORMATS`` are the others).

    ``width``, ``height`` and ``crop`` ``(x, y, w, h)`` are in pixels;
    ``stride`` is in bytes from one luma row to the next; ``plane_height`` is
    the number of rows of the luma plane. Left as None, the stride and the
    plane height come from the frame: a 2-D array's rows (its luma rows, then
    half as many chroma rows), else the packed layout: rows of the width
    and a luma plane of the height. A 16-bit stride is a whole number of
    samples, and a p010 stride a multiple of 4 bytes: its chroma rows hold
    whole sample pairs, so a p010 frame of an odd width needs a padded
    stride. The crop defaults to the whole picture.
    """

    format: Format
    width: int
    height: int
    stride: Optional[int] = None
    plane_height: Optional[int] = None
    crop: Optional[Crop] = None

    def __init__(
        self,
        format: Format,
        width: int,
        height: int,
        *,
        stride: Optional[int] = None,
        plane_height: Optional[int] = None,
        crop: Optional[Crop] = None,
    ) -> None:
        if not isinstance(format, str):
            raise TypeError(f"format must be a str, not {type(format).__name__}")
        if format not in FORMATS:
            raise ValueError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")
        set_field = object.__setattr__
        set_field(self, "format", format)
        set_field(self, "width", _count("width", width, minimum=1))
        set_field(self, "height", _count("height", height, minimum=1))
        if stride is not None:
            stride = _count("stride", stride, minimum=1)
        if plane_height is not None:
            plane_height = _count("plane_height", plane_height, minimum=1)
        set_field(self, "stride", stride)
        set_field(self, "plane_height", plane_height)
        set_field(self, "crop", None if crop is None else self._crop(crop))
        # Geometry that no buffer could fix is refused here, not at the first frame.
        _framesig.check_layout(self)

    @staticmethod
    def _crop(crop: object) -> Crop:
        try:
            values = tuple(crop)  # type: ignore[call-overload]
        except TypeError:
            raise TypeError(f"crop must be (x, y, w, h), not {type(crop).__name__}") from None
        if len(values) != 4:
            raise ValueError(f"crop must be (x, y, w, h), not {len(values)} values")
        x, y, w, h = (_count(f"crop {name}", value, minimum=0) for name, value in zip("xywh", values))
        return (x, y, w, h)

    @property
    def frame_bytes(self) -> int:
        """Bytes of one frame with this stride and plane height (packed where
        they are None). Raises ValueError where the packed layout does not
        exist (p010 of an odd width)."""
        return int(_framesig.frame_bytes(self))
