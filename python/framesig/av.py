"""Decode a media file with PyAV and record or check every frame.

PyAV (Debian's python3-av) is needed by this module only; ``import
framesig`` works without it.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, Collection, Iterator, List, Optional, Tuple

try:
    import av as _av
    import numpy as _np
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError(f"framesig.av needs PyAV and numpy (python3-av): {error}") from error

from .checker import Checker, PathLike
from .layout import Crop, Format, Layout
from .verdict import Verdict

# The decoder output each format is converted to, and the planes in the
# order the format lays them out (yv12 is i420 with the chroma planes swapped).
_DECODE_FORMATS = {
    "nv12": ("nv12", (0, 1)),
    "nv21": ("nv21", (0, 1)),
    "i420": ("yuv420p", (0, 1, 2)),
    "yv12": ("yuv420p", (0, 2, 1)),
    "p010": ("p010le", (0, 1)),
    "i420p10": ("yuv420p10le", (0, 1, 2)),
}


@dataclass(frozen=True)
class FileResult:
    """Every frame's verdict of a decoded file.

    ``not_reached`` counts reference entries a sequential check never reached
    (None when recording, searching or stopping after ``frames``). ``causes``
    is the per-frame cause ("match", "mismatch", "repeat", "moved", "extra")
    once framesig is built with its frame alignment; None until then.
    """

    media: str
    reference: str
    layout: Layout
    verdicts: List[Verdict]
    not_reached: Optional[int]
    causes: Optional[List[Optional[str]]] = None

    @property
    def passed(self) -> bool:
        """No frame failed and, when known, no reference entry was left over."""
        return bool(self.verdicts) and not any(v.failed for v in self.verdicts) and \
            not self.not_reached


def _decode_format(format: str) -> Tuple[str, Tuple[int, ...]]:
    if format not in _DECODE_FORMATS:
        raise ValueError(f"format must be one of {', '.join(_DECODE_FORMATS)}, not {format!r}")
    return _DECODE_FORMATS[format]


def _row_bytes(format: str, plane: int, width: int) -> int:
    """Bytes of one row of a plane of the packed layout."""
    sample_bytes = 2 if format in ("p010", "i420p10") else 1
    if plane == 0:
        return width * sample_bytes
    chroma_samples = (width + 1) // 2
    two_planes = format in ("nv12", "nv21", "p010")
    return chroma_samples * sample_bytes * (2 if two_planes else 1)


def _packed(frame: Any, format: str, planes: Tuple[int, ...]) -> "_np.ndarray[Any, Any]":
    """The frame's planes one after the other without padding, as ffmpeg's
    rawvideo output lays them out."""
    parts = []
    for position, index in enumerate(planes):
        plane = frame.planes[index]
        rows = _np.frombuffer(plane, _np.uint8).reshape(-1, plane.line_size)
        parts.append(rows[: plane.height, : _row_bytes(format, position, frame.width)].ravel())
    return _np.concatenate(parts)


def _frames(media_path: str, format: str) -> Iterator[Tuple[Any, "_np.ndarray[Any, Any]"]]:
    decode_format, planes = _decode_format(format)
    with _av.open(media_path) as container:
        stream = container.streams.video[0]
        for frame in container.decode(stream):
            if frame.format.name != decode_format:
                frame = frame.reformat(format=decode_format)
            yield frame, _packed(frame, format, planes)


def _run(checker: Checker, media_path: str, format: str, crop: Optional[Crop],
         frames: Optional[int], skip: Collection[int]) -> Tuple[Layout, List[Verdict]]:
    layout: Optional[Layout] = None
    verdicts: List[Verdict] = []
    for index, (frame, data) in enumerate(_frames(media_path, format)):
        if frames is not None and index >= frames:
            break
        if layout is None:
            layout = Layout(format, frame.width, frame.height, crop=crop)  # type: ignore[arg-type]
        if index in skip:
            verdicts.append(checker.skip())
        else:
            verdicts.append(checker.check_frame(data, layout))
    if layout is None:
        raise ValueError(f"{media_path} holds no video frames")
    return layout, verdicts


def check_file(media_path: PathLike, reference: PathLike, format: Format = "nv12", *,
               search: bool = False, skip_duplicates: bool = False,
               crop: Optional[Crop] = None, frames: Optional[int] = None,
               skip: Collection[int] = ()) -> FileResult:
    """Decodes media_path with PyAV, converts every frame to format and checks
    it against reference. ``frames`` stops after that many frames; ``skip``
    holds 0-based frame numbers not to compare."""
    media = str(media_path)
    with Checker.check(reference, "crc", search=search, skip_duplicates=skip_duplicates) as checker:
        layout, verdicts = _run(checker, media, format, crop, frames, skip)
        sequential = not search and frames is None
        not_reached = checker.pending if sequential else None
    return FileResult(media, checker.path, layout, verdicts, not_reached, _causes(verdicts))


def record_file(media_path: PathLike, reference: PathLike, format: Format = "nv12", *,
                crop: Optional[Crop] = None, frames: Optional[int] = None) -> FileResult:
    """Decodes media_path with PyAV, converts every frame to format and
    records its CRC into the new reference (an existing file is replaced)."""
    media = str(media_path)
    with Checker.record(reference, "crc") as checker:
        layout, verdicts = _run(checker, media, format, crop, frames, ())
    return FileResult(media, checker.path, layout, verdicts, None)


def _causes(verdicts: List[Verdict]) -> Optional[List[Optional[str]]]:
    """Where the frame alignment will name each frame's cause; it is not part
    of this build yet."""
    return None
