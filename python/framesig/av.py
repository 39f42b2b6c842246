"""Decode a media file with PyAV and record or check every frame.

PyAV (Debian's python3-av) is needed by this module only; ``import
framesig`` works without it.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Collection, Dict, Iterator, List, Optional, Tuple

try:
    import av as _av
    import numpy as _np
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError(f"framesig.av needs PyAV and numpy (python3-av): {error}") from error

from . import _framesig
from .checker import Checker, PathLike
from .layout import FORMATS, Crop, Format, Layout
from .verdict import FrameResult

# FFmpeg has no yv12: it is decoded as yuv420p, its chroma planes swapped.
_YV12_DECODE = ("yuv420p", (0, 2, 1))


@dataclass(frozen=True)
class FrameCause:
    """What explains one frame, from aligning the stream's CRCs with the
    reference: ``cause`` is "match", "mismatch", "repeat", "moved" or
    "extra" (None for a skipped frame, and in search mode); ``ref_index``
    the aligned reference entry (None for repeat and extra);
    ``displacement`` for a moved frame, ``ref_index`` minus the frame's
    aligned position; ``repeat_of`` the earlier frame a repeat shows again."""

    frame_index: int
    cause: Optional[str]
    ref_index: Optional[int]
    displacement: Optional[int]
    repeat_of: Optional[int]


@dataclass(frozen=True)
class Diagnosis:
    """The causes of a checked file: one per frame, the reference entries no
    frame shows (``dropped``), in search mode the entries more frames found
    than the reference holds (``repeated``), the faults in plain words
    (``text``, "" when nothing is wrong), the count per cause (None in
    search mode) and where the stream first diverged: ``first_divergence``
    is (frame, reference entry), either None where it does not apply, both
    None when everything matched.

    ``headline`` is what the check came to, as the framesig command, its
    reports and the GStreamer element say it ("FAIL: reference frame 9
    dropped; frame 16 repeats frame 15 (23 of 24 frames match)"); ``faults``
    its faults, a run of them to a line, and ``more_faults`` how many came
    after those; ``matched`` and ``failed`` count the frames that match and
    that have a fault, by their causes."""

    causes: List[FrameCause]
    dropped: List[int]
    repeated: List[int]
    text: str
    counts: Optional[Dict[str, int]]
    first_divergence: Tuple[Optional[int], Optional[int]]
    headline: str = ""
    faults: List[str] = field(default_factory=list)
    more_faults: int = 0
    passed: bool = False
    matched: int = 0
    failed: int = 0


@dataclass(frozen=True)
class FileResult:
    """Every frame's result of a decoded file.

    ``not_reached`` counts reference entries a sequential check never reached
    (None when recording, searching or stopping after ``frames``).
    ``diagnosis`` holds the causes of a check where framesig is built with
    its frame alignment (None when recording, or without it). ``headline``
    is what the run came to, as the framesig command says it: for a check
    told by the causes (None without the frame alignment), for a recording
    "PASS (24 frames recorded into REF)".
    """

    media: str
    reference: str
    layout: Layout
    frames: List[FrameResult]
    not_reached: Optional[int]
    diagnosis: Optional[Diagnosis] = None
    headline: Optional[str] = None

    @property
    def passed(self) -> bool:
        """No frame failed by its library status and, when known, no
        reference entry was left over (a check also compared some frame)."""
        if self.diagnosis is not None:
            return bool(self.frames) and self.diagnosis.passed
        return bool(self.frames) and not any(f.failed for f in self.frames) and \
            not self.not_reached



def _decode_format(format: str) -> Tuple[str, Tuple[int, ...]]:
    """The decoder output the format is converted from, and its planes in the
    order the format lays them out."""
    if format not in _framesig.FORMAT_TABLE:
        raise ValueError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")
    if format == "yv12":
        return _YV12_DECODE
    entry = _framesig.FORMAT_TABLE[format]
    return entry["pix_fmt"], (0, 1) if entry["two_planes"] else (0, 1, 2)


def _row_bytes(format: str, plane: int, width: int) -> int:
    """Bytes of one row of a plane of the packed layout."""
    entry = _framesig.FORMAT_TABLE[format]
    sample_bytes = entry["sample_bytes"]
    if plane == 0:
        return width * sample_bytes
    chroma_samples = (width + 1) // 2
    return chroma_samples * sample_bytes * (2 if entry["two_planes"] else 1)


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
         frames: Optional[int], skip: Collection[int]) -> Tuple[Layout, List[FrameResult]]:
    layout: Optional[Layout] = None
    results: List[FrameResult] = []
    for index, (frame, data) in enumerate(_frames(media_path, format)):
        if frames is not None and index >= frames:
            break
        if layout is None:
            layout = Layout(format, frame.width, frame.height, crop=crop)  # type: ignore[arg-type]
        if index in skip:
            results.append(checker.skip())
        else:
            results.append(checker.check_frame(data, layout))
    if layout is None:
        raise ValueError(f"{media_path} holds no video frames")
    return layout, results


def check_file(media_path: PathLike, reference: PathLike, format: Format = "nv12", *,
               search: bool = False, skip_duplicates: bool = False,
               crop: Optional[Crop] = None, frames: Optional[int] = None,
               skip: Collection[int] = ()) -> FileResult:
    """Decodes media_path with PyAV, converts every frame to format and checks
    it against reference. ``frames`` stops after that many frames; ``skip``
    holds 0-based frame numbers not to compare."""
    media = str(media_path)
    with Checker.check(reference, "crc", search=search, skip_duplicates=skip_duplicates) as checker:
        layout, results = _run(checker, media, format, crop, frames, skip)
        sequential = not search and frames is None
        not_reached = checker.pending if sequential else None
    diagnosis = _diagnose(checker.path, results, search, skip_duplicates, frames is None,
                          not_reached or 0)
    headline = diagnosis.headline if diagnosis is not None else None
    return FileResult(media, checker.path, layout, results, not_reached, diagnosis, headline)


def record_file(media_path: PathLike, reference: PathLike, format: Format = "nv12", *,
                crop: Optional[Crop] = None, frames: Optional[int] = None) -> FileResult:
    """Decodes media_path with PyAV, converts every frame to format and
    records its CRC into the new reference (an existing file is replaced)."""
    media = str(media_path)
    with Checker.record(reference, "crc") as checker:
        layout, results = _run(checker, media, format, crop, frames, ())
    verdicts = [getattr(_framesig.Verdict, result.verdict.name) for result in results]
    judged = _framesig.judge_recording(verdicts, checker.path)
    return FileResult(media, checker.path, layout, results, None, None, str(judged["headline"]))


def _diagnose(reference: str, results: List[FrameResult], search: bool, skip_duplicates: bool,
              whole: bool, not_reached: int) -> Optional[Diagnosis]:
    """The frame alignment's causes, where the extension is built with it,
    from the alignment keys the host's frame check gave the frames."""
    diagnose = getattr(_framesig, "diagnose", None)
    if diagnose is None:
        return None
    keys = [result._key for result in results]
    verdicts = [getattr(_framesig.Verdict, result.verdict.name) for result in results]
    found = diagnose(reference, [kind for kind, _ in keys], [value for _, value in keys],
                     search, skip_duplicates, whole, verdicts, not_reached)
    causes = [FrameCause(index, f["cause"], f["refIndex"], f["displacement"], f["repeatOf"])
              for index, f in enumerate(found["frames"])]
    return Diagnosis(causes, list(found["dropped"]), list(found["repeated"]),
                     str(found["diagnosis"]), found["causes"],
                     (found["firstFrame"], found["firstRefIndex"]), str(found["headline"]),
                     list(found["faults"]), int(found["moreFaults"]), bool(found["passed"]),
                     int(found["matched"]), int(found["failed"]))
