"""The MISR path with decoder payloads built in Python: recorded references
equal the framesig command's for the same payloads, and checks give the
command's verdicts, statuses and signatures."""

from __future__ import annotations

import struct

import pytest

import framesig
from framesig import _framesig

PAYLOAD_BYTES = 800
WIDTH, HEIGHT = 352, 288
BITDEPTH_8 = 0
ENTRY_PAIRS = 4  # (luma, chroma) pairs an entry carries itself


def payload(buffers, *, second=(), version=_framesig.MISR_PAYLOAD_VERSION, buffer_count=None,
            pixel_format=_framesig.MISR_PIXEL_FORMAT_NV12, picture_flags=0):
    """A decoder metadata block: buffers are (dpb luma, dpb chroma, opb luma,
    opb chroma) tuples of the first field, second those of the second."""
    data = bytearray(PAYLOAD_BYTES)
    struct.pack_into("<II", data, 32, pixel_format, picture_flags)
    record = (0, WIDTH, HEIGHT, WIDTH, HEIGHT, 0, 0, BITDEPTH_8, BITDEPTH_8)
    struct.pack_into("<9I", data, 40, *record)
    field_bytes = 33 * 4
    count = len(buffers) if buffer_count is None else buffer_count
    struct.pack_into("<I", data, 76, count)
    struct.pack_into("<I", data, 76 + field_bytes, len(second))
    struct.pack_into("<I", data, 604, version)
    entries = [(_framesig.MISR_TAG_DPB, buffers, 0), (_framesig.MISR_TAG_OPB, buffers, 2)]
    if second:
        entries += [(_framesig.MISR_TAG_DPB, second, 0), (_framesig.MISR_TAG_OPB, second, 2)]
    for index, (tag, field, first) in enumerate(entries):
        offset = 608 + 40 * index
        pairs = [value for buffer in field[:ENTRY_PAIRS] for value in buffer[first:first + 2]]
        struct.pack_into("<II", data, offset, tag, 0)
        struct.pack_into(f"<{len(pairs)}I", data, offset + 8, *pairs)
    return bytes(data)


def frame(n):
    return [(0x1000 + n, 0x2000 + n, 0x3000 + n, 0x4000 + n)]


CLIP = [payload(frame(n)) for n in range(6)]
CLIP[3] = payload(frame(3) + [(0x51, 0x52, 0x53, 0x54)])  # a frame of two buffers
CLIP[4] = payload(frame(4), second=[(0x61, 0x62, 0x63, 0x64)])  # and one of two fields


def command_record(command, tmp_path, payloads):
    dump = tmp_path / "payloads.bin"
    dump.write_bytes(b"".join(payloads))
    reference = tmp_path / "command.misr"
    command.run(["record", "--quiet", "-o", str(reference), str(dump)])
    return reference


def as_report_frame(verdict):
    hex8 = "%08x"
    names = ("dpbLuma", "dpbChroma", "opbLuma", "opbChroma")
    return {"frame": verdict.frame_index, "verdict": verdict.verdict.value,
            "status": int(verdict.status),
            "misr": {name: hex8 % value for name, value in zip(names, verdict.signature)}}


def test_recording_equals_the_command(command, tmp_path):
    expected = command_record(command, tmp_path, CLIP).read_bytes()
    reference = tmp_path / "python.misr"
    with framesig.Checker.record(reference, "misr") as recorder:
        verdicts = [recorder.check_misr(block) for block in CLIP]
    assert {v.verdict for v in verdicts} == {framesig.Verdict.RECORDED}
    assert verdicts[0].signature == framesig.MisrSignature(*frame(0)[0])
    assert reference.read_bytes() == expected


# name, payloads shown to a check of CLIP's reference, checker options, command options
CHECKS = [
    ("same", CLIP, {}, []),
    ("mismatch", CLIP[:2] + [payload([(1, 2, 3, 4)])] + CLIP[3:], {}, []),
    ("swapped", [CLIP[0], CLIP[2], CLIP[1]] + CLIP[3:], {}, []),
    ("search", [CLIP[5], CLIP[0], payload([(9, 9, 9, 9)])], {"search": True}, ["--search"]),
    ("version", [CLIP[0], payload(frame(1), version=0x00020000)], {}, []),
    ("too_many_buffers", [CLIP[0], payload(frame(1), buffer_count=9)], {}, []),
]


@pytest.mark.parametrize("name, shown, options, command_options", CHECKS,
                         ids=[case[0] for case in CHECKS])
def test_check_verdicts_equal_the_command(command, tmp_path, name, shown, options,
                                          command_options):
    reference = command_record(command, tmp_path, CLIP)
    dump = tmp_path / "shown.bin"
    dump.write_bytes(b"".join(shown))
    report = command.check_json(["--ref", str(reference), *command_options, str(dump)], tmp_path)

    with framesig.Checker.check(reference, search=options.get("search", False)) as checker:
        verdicts = [checker.check_misr(block) for block in shown]
    expected = [{key: entry[key] for key in ("frame", "verdict", "status", "misr")}
                for entry in report["frames"]]
    assert [as_report_frame(v) for v in verdicts] == expected


def test_payload_bytes_are_left_as_they_were(tmp_path):
    block = bytearray(CLIP[0])
    with framesig.Checker.record(tmp_path / "out.misr", "misr") as recorder:
        recorder.check_misr(block)
    assert bytes(block) == CLIP[0]


def test_longer_payloads_are_read_to_their_first_800_bytes(tmp_path):
    with framesig.Checker.record(tmp_path / "ref.misr", "misr") as recorder:
        recorder.check_misr(CLIP[0])
    with framesig.Checker.check(tmp_path / "ref.misr") as checker:
        assert checker.check_misr(CLIP[0] + b"\xff" * 200).match


def test_a_skipped_misr_frame_does_not_consume_its_set(tmp_path):
    with framesig.Checker.record(tmp_path / "ref.misr", "misr") as recorder:
        for block in CLIP[:3]:
            recorder.check_misr(block)
    with framesig.Checker.check(tmp_path / "ref.misr") as checker:
        skipped = checker.skip()
        assert skipped.verdict is framesig.Verdict.SKIPPED
        assert checker.check_misr(CLIP[0]).match
        assert checker.total == 3


# A register reading all zeros or all ones, in the first and in a later buffer.
DEAD_REGISTERS = [
    payload([(0, 0x2001, 0x3001, 0x4001)]),
    payload(frame(2) + [(0x5002, 0xFFFFFFFF, 0x5004, 0x5005)]),
    CLIP[1],
]


def test_a_dead_register_is_flagged_as_the_command_flags_it(command, tmp_path):
    reference = command_record(command, tmp_path, DEAD_REGISTERS)
    dump = tmp_path / "shown.bin"
    dump.write_bytes(b"".join(DEAD_REGISTERS))
    report = command.check_json(["--ref", str(reference), str(dump)], tmp_path)

    with framesig.Checker.check(reference) as checker:
        results = [checker.check_misr(block) for block in DEAD_REGISTERS]
    assert [(r.verdict.value, r.suspicious) for r in results] == \
        [(f["verdict"], f["suspicious"]) for f in report["frames"]]
    assert [r.suspicious for r in results] == ["all zeros", "all ones", None]
    # Flagged, not failed.
    assert not any(r.failed for r in results) and report["summary"]["passed"]
