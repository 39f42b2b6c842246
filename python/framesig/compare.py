"""Two decodes of one stream compared frame by frame, without a reference,
as ``framesig compare`` does: the frames are aligned by their full-frame
hashes, so dropped, repeated, moved and extra frames get their causes, and
every aligned pair is identical, within tolerance or differs, with each
plane's PSNR, largest difference, differing samples, box and blocks."""

from __future__ import annotations

import json
import mmap
import os
from dataclasses import dataclass
from typing import Any, Dict, Iterable, List, Optional, Union

from . import _framesig
from .layout import Layout

Stream = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, Any]


@dataclass(frozen=True)
class Comparison:
    """What a comparison found, in the shape of the command's JSON report:
    ``frames`` in A's order with B's dropped frames among them (each a dict
    with ``frame``, ``b``, ``cause``, ``result`` and, for a pair that
    differs, ``planes``), ``summary`` (``identical``, ``withinTolerance``,
    ``beyond``, ``causes``, ``passed``, ``result``) and, with a tolerance,
    ``tolerance``."""

    frames: List[Dict[str, Any]]
    summary: Dict[str, Any]
    tolerance: Optional[Dict[str, Any]]

    @property
    def passed(self) -> bool:
        return bool(self.summary["passed"])

    def differing(self) -> List[Dict[str, Any]]:
        """The frames whose pair differs (within tolerance or beyond)."""
        return [f for f in self.frames if "planes" in f]


def _whole(stream: Stream) -> Any:
    if isinstance(stream, (str, os.PathLike)):
        with open(stream, "rb") as file:
            if os.fstat(file.fileno()).st_size == 0:
                return b""
            return mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
    return stream


def compare(a: Stream, b: Stream, layout: Layout, *, block: int = 16, ssim: bool = False,
            tolerance: Iterable[str] = (), averaged: bool = False,
            window: int = 256) -> Comparison:
    """Compares the frames of ``a`` with those of ``b``: each a path or a
    buffer (bytes, numpy array, ...) holding whole frames of ``layout`` one
    after another. ``tolerance`` takes the command's limits (``"maxdiff=2"``,
    ``"psnr=40"``, ``"ssim=0.98"``, ``"y:psnr=45"``); ``averaged`` holds them
    for the stream's averages instead of every frame. Raises ValueError for a
    layout or limit it refuses and for a stream that ends inside a frame."""
    if not isinstance(layout, Layout):
        raise TypeError(f"layout must be a framesig.Layout, not {type(layout).__name__}")
    if not hasattr(_framesig, "compare"):
        raise RuntimeError("framesig was built without libyuv, libxxhash and libspng: "
                           "compare is not available")
    report = json.loads(_framesig.compare(_whole(a), _whole(b), layout, int(block), bool(ssim),
                                          [str(t) for t in tolerance], bool(averaged),
                                          int(window)))
    return Comparison(report["frames"], report["summary"], report.get("tolerance"))
