// The _framesig extension: the library's checker, its compute-only CRC, its
// log mask and its constants, for the framesig package's Python modules.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#if defined(FRAMESIG_WITH_COMPARE)
#include "compare.h"
#endif
#include "checker/kind.h"
#include "checker/misr_signature.h"
#include "checker/verdict.h"
#include "diagnosis.h"
#include "frame_layout.h"
#include "framesig.h"
#include "log_mask.h"

namespace py = pybind11;
using framesig::host::Verdict;
using framesig::python::CheckedResult;
using framesig::python::Checker;
using framesig::python::CheckerOptions;
using framesig::python::LayoutRequest;

namespace {

// A framesig.Layout (or anything with its attributes) as the C++ request.
LayoutRequest RequestFrom(py::handle layout) {
  // Each attribute is read by name, so a missing one raises AttributeError. forLibrary is not read
  // from Python: it keeps its default of true, and a caller that wants the formats outside the
  // library's own must clear it afterwards, as FrameBytes does.
  LayoutRequest request;
  request.format = layout.attr("format").cast<std::string>();
  request.width = layout.attr("width").cast<uint64_t>();
  request.height = layout.attr("height").cast<uint64_t>();
  // None becomes an empty optional, which is not the same as 0: an absent stride is filled in
  // later, while a given one, 0 included, goes to the host's layout check as it stands.
  request.stride = layout.attr("stride").cast<std::optional<uint64_t>>();
  request.planeHeight = layout.attr("plane_height").cast<std::optional<uint64_t>>();
  // The cast takes a sequence of exactly four numbers and fails on another length, so a crop is
  // never half set. CompleteRequest unpacks them as x, y, width, height.
  request.crop = layout.attr("crop").cast<std::optional<std::array<uint64_t, 4>>>();
  return request;
}

py::tuple FormatNames() {
  py::list names;
  for (const framesig::host::FrameFormat &format : framesig::host::kFrameFormats) {
    names.append(format.name);
  }
  // The tuple keeps the table's order and, unlike the list it is copied from, cannot be altered by
  // Python code that reads FORMATS.
  return py::tuple(names);
}

// Every format by framesig's name, with its other names and its layout.
py::dict FormatTable() {
  // Built once, when AddConstants runs at import. The entries are plain Python copies, so changing
  // one does not change the table that format lookups use.
  py::dict table;
  for (const framesig::host::FrameFormat &format : framesig::host::kFrameFormats) {
    py::dict entry;
    entry["pix_fmt"] = format.pixFmt;
    entry["gst_format"] = format.gstFormat;
    entry["two_planes"] = format.twoPlanes;
    entry["sample_bytes"] = format.sampleBytes;
    entry["crc"] = format.librarySigns;  // the library's kinds take it; the MD5 kind takes all
    table[format.name] = entry;
  }
  return table;
}

// Turns a refused geometry into ValueError. CheckLayoutRequest clears forLibrary on its own copy,
// so a format that only the MD5 kind takes can pass here. An open stride is tried at its
// narrowest, the row's bytes rounded up to the format's stride unit: 5 one-byte samples with a
// unit of 2 give (5 + 2 - 1) / 2 * 2 = 6.
void CheckLayout(py::handle layout) {
  std::string error;
  if (!framesig::python::CheckLayoutRequest(RequestFrom(layout), &error)) {
    throw py::value_error(error);
  }
}

// The bytes of a frame of this layout, without a buffer to take defaults from.
uint64_t FrameBytes(py::handle layout) {
  framesig::python::FrameLayout resolved;
  std::string error;
  framesig::python::LayoutRequest request = RequestFrom(layout);
  // With the default of true, the size of a frame in a format outside the library's own could not
  // be asked for, though the MD5 kind takes it.
  request.forLibrary = false;
  // The null shape means an open stride or plane height comes from the packed layout, and no
  // buffer size is compared with the result.
  if (!framesig::python::ResolveLayout(request, nullptr, &resolved, &error)) {
    throw py::value_error(error);
  }
  return resolved.frameBytes;
}

// (index, status, match, verdict, signature, suspicious, key): the signature
// a CRC (int), a MISR frame's four first-buffer signatures or None; the
// suspicion's name or None; the alignment key for diagnose.
py::tuple ResultTuple(const Checker &checker, const CheckedResult &result) {
  const framesig::host::FrameCheckResult &c = result.check;
  // Stays None when the check produced no signature, whatever the kind. The kind then picks the
  // Python type: MD5 and MISR are tested by name, and what remains is taken as a CRC, so a new
  // kind needs its own branch before the last one.
  py::object signature = py::none();
  if (c.hasSignature && checker.kind() == framesig::host::kMd5Kind) {
    signature = py::str(framesig::host::Md5Hex(c.md5));
  } else if (c.hasSignature && checker.kind() == VIDEO_CRC_MODE_MISR) {
    signature = py::make_tuple(c.misr.dpbLuma, c.misr.dpbChroma, c.misr.opbLuma, c.misr.opbChroma);
  } else if (c.hasSignature) {
    signature = py::int_(c.crc);
  }
  // An empty name means no suspicion and becomes None. Both arms are wrapped as py::object because
  // the conditional operator needs one common type.
  const char *suspicion = framesig::host::SuspicionName(c.suspicion);
  const py::object suspicious = *suspicion != '\0' ? py::object(py::str(suspicion)) : py::none();
  // Python reads these by position, so a new item changes what callers unpack. The verdict
  // converts through the enum that AddVerdicts registers; without that registration the conversion
  // fails at run time.
  return py::make_tuple(result.index, c.status, c.match, c.verdict, signature, suspicious,
                        framesig::python::KeyTuple(c.identity.key));
}

// The verdicts and their rules are the host's: the package derives none.
void AddVerdicts(py::module_ &m) {
  // Registered before the functions that take or return a Verdict, so that their generated
  // signatures show the Python name. The values are not exported to the module: they are reached
  // as Verdict.MATCH, not MATCH.
  py::enum_<Verdict>(m, "Verdict")
      .value("RECORDED", Verdict::kRecorded)
      .value("MATCH", Verdict::kMatch)
      .value("MISMATCH", Verdict::kMismatch)
      .value("REORDER", Verdict::kReorder)
      .value("DUPLICATE", Verdict::kDuplicate)
      .value("REFERENCE_ENDED", Verdict::kReferenceEnded)
      .value("SKIPPED", Verdict::kSkipped)
      .value("UNSUPPORTED", Verdict::kUnsupported)
      .value("ERROR", Verdict::kError);
  m.def("verdict_name", &framesig::host::VerdictName, py::arg("verdict"));
  m.def("verdict_fails", &framesig::host::VerdictFails, py::arg("verdict"));
  m.def("verdict_compared", &framesig::host::VerdictCompared, py::arg("verdict"));
  m.def("check_verdict", &framesig::host::CheckVerdict, py::arg("kind"), py::arg("status"),
        py::arg("match"));
  m.def("record_verdict", &framesig::host::RecordVerdict, py::arg("status"));
  m.def(
      "kind_of_extension",
      [](const std::string &path) -> std::optional<uint32_t> {
        // The host's bool and out-parameter become one value: the kind, or None for a path whose
        // extension names no kind. None keeps "unknown" apart from a kind numbered 0.
        uint32_t kind = 0;
        if (!framesig::host::KindOfExtension(path, &kind)) {
          return std::nullopt;
        }
        return kind;
      },
      py::arg("path"));
}

void AddConstants(py::module_ &m) {
  // The one version, the library's header's, which CMake reads too.
  m.attr("VERSION") = FRAMESIG_VERSION_STRING;
  m.attr("KIND_CRC") = VIDEO_CRC_MODE_CRC;
  m.attr("KIND_MISR") = VIDEO_CRC_MODE_MISR;
  m.attr("KIND_MD5") = framesig::host::kMd5Kind;
  py::dict statuses;
  statuses["OK"] = VIDEO_CRC_OK;
  statuses["BAD_PARAM"] = VIDEO_CRC_ERR_BAD_PARAM;
  statuses["REF_END"] = VIDEO_CRC_ERR_REF_END;
  statuses["EMPTY_REF"] = VIDEO_CRC_ERR_EMPTY_REF;
  statuses["REORDER"] = VIDEO_CRC_ERR_REORDER;
  statuses["DUPLICATE"] = VIDEO_CRC_ERR_DUPLICATE;
  statuses["MISR_MISMATCH"] = VIDEO_CRC_ERR_MISR_MISMATCH;
  statuses["MISR_VERSION"] = VIDEO_CRC_ERR_MISR_VERSION;
  statuses["UNSUPPORTED"] = VIDEO_CRC_ERR_UNSUPPORTED;
  m.attr("STATUSES") = statuses;
  py::dict logBits;
  logBits["INFO"] = VIDEO_CRC_LOG_INFO;
  logBits["DEBUG"] = VIDEO_CRC_LOG_DEBUG;
  logBits["MISR_DUMP"] = VIDEO_CRC_LOG_MISR_DUMP;
  m.attr("LOG_BITS") = logBits;
  m.attr("FORMATS") = FormatNames();
  m.attr("FORMAT_TABLE") = FormatTable();
  // Taken from the compiled structure, so Python code that sizes a payload follows the header. The
  // layout assertions fix the payload's field offsets but only a minimum for its size.
  m.attr("MISR_PAYLOAD_BYTES") = sizeof(VideoMISRPayload);
  m.attr("MISR_MAX_BUFFERS") = VIDEO_MISR_MAX_BUFFERS;
  m.attr("MISR_PAYLOAD_VERSION") = VIDEO_MISR_PAYLOAD_VERSION;
  m.attr("MISR_TAG_DPB") = VIDEO_MISR_TAG_DPB;
  m.attr("MISR_TAG_OPB") = VIDEO_MISR_TAG_OPB;
  m.attr("MISR_PIXEL_FORMAT_NV12") = VIDEO_MISR_PIXEL_FORMAT_NV12;
}

}  // namespace

// Runs at import. The name must match the extension's file name, since Python looks for the init
// function PyInit__framesig.
PYBIND11_MODULE(_framesig, m) {
  m.doc() = "framesig's C library: checkers, the compute-only CRC and the log mask";
  AddConstants(m);
  AddVerdicts(m);

  m.def("set_log_mask", &framesig::python::SetLogMask, py::arg("mask"));
  // The layout's attributes are read here, while the GIL is held; ComputeCrc releases it only
  // around the library's work.
  m.def(
      "crc",
      [](py::handle frame, py::handle layout) {
        return framesig::python::ComputeCrc(frame, RequestFrom(layout));
      },
      py::arg("frame"), py::arg("layout"));
  m.def("frame_bytes", &FrameBytes, py::arg("layout"));
  m.def("check_layout", &CheckLayout, py::arg("layout"));

#if defined(FRAMESIG_WITH_COMPARE)
  // Exists only in builds with FRAMESIG_WITH_COMPARE; elsewhere the module has no compare
  // attribute, and Python code must allow for that.
  m.def(
      "compare",
      [](py::handle a, py::handle b, py::handle layout, uint32_t block, bool ssim,
         std::vector<std::string> tolerance, bool averaged, size_t window) {
        framesig::python::CompareRequest request;
        request.layout = RequestFrom(layout);
        request.block = block;
        request.ssim = ssim;
        request.tolerance = std::move(tolerance);
        request.averaged = averaged;
        request.window = window;
        return framesig::python::CompareBuffers(a, b, request);
      },
      py::arg("a"), py::arg("b"), py::arg("layout"), py::arg("block"), py::arg("ssim"),
      py::arg("tolerance"), py::arg("averaged"), py::arg("window"));
#endif

  // The lists arrive as C++ copies, so they can be moved into the request and the caller's lists
  // stay untouched. The py::arg names pair with the parameters by position: reordering one side
  // alone would silently swap keywords of compatible types, such as search and skipDuplicates.
  m.def(
      "diagnose",
      [](const std::string &reference, std::vector<int> kinds, std::vector<uint64_t> crcs,
         bool search, bool skipDuplicates, bool wholeReference, std::vector<Verdict> verdicts,
         uint64_t notReached) {
        framesig::python::DiagnosisRequest request;
        request.verdicts = std::move(verdicts);
        request.notReached = notReached;
        request.reference = reference;
        request.kinds = std::move(kinds);
        request.crcs = std::move(crcs);
        request.search = search;
        request.skipDuplicates = skipDuplicates;
        request.wholeReference = wholeReference;
        return framesig::python::Diagnose(request);
      },
      py::arg("reference"), py::arg("kinds"), py::arg("crcs"), py::arg("search"),
      py::arg("skip_duplicates"), py::arg("whole_reference"), py::arg("verdicts"),
      py::arg("not_reached"));
  m.def("judge_recording", &framesig::python::JudgeRecording, py::arg("verdicts"),
        py::arg("reference"));

  py::class_<Checker>(m, "Checker")
      .def(py::init([](const std::string &path, uint32_t kind, bool generate, bool search,
                       bool skipDuplicates) {
             CheckerOptions options;
             options.kind = kind;
             options.generate = generate;
             options.search = search;
             options.skipDuplicates = skipDuplicates;
             // pybind11 takes ownership of the pointer and deletes the checker with its Python
             // object. If the constructor throws, no object is made.
             return new Checker(path, options);
           }),
           py::arg("path"), py::arg("kind"), py::arg("generate"), py::arg("search"),
           py::arg("skip_duplicates"))
      .def(
          "check_frame",
          [](Checker &checker, py::handle frame, py::handle layout) {
            // CheckedResult has no Python type of its own, so the methods that return one go
            // through ResultTuple, which also needs the checker for its kind.
            return ResultTuple(checker, checker.CheckFrame(frame, RequestFrom(layout)));
          },
          py::arg("frame"), py::arg("layout"))
      .def(
          "check_misr",
          [](Checker &checker, py::handle payload) {
            return ResultTuple(checker, checker.CheckMisr(payload));
          },
          py::arg("payload"))
      .def("skip", [](Checker &checker) { return ResultTuple(checker, checker.Skip()); })
      .def("pending", &Checker::Pending)
      .def("total", &Checker::Total)
      .def("previous", &Checker::Previous)
      .def("close", &Checker::Close, py::arg("complete") = true)
      .def_property_readonly("closed", &Checker::closed)
      .def_property_readonly("kind", &Checker::kind)
      .def_property_readonly("path", &Checker::path);
}
