// The _framesig extension: the library's checker, its compute-only CRC, its
// log mask and its constants, for the framesig package's Python modules.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "frame_layout.h"
#include "framesig.h"
#include "log_mask.h"

#include "diagnosis.h"

namespace py = pybind11;
using framesig::python::Checker;
using framesig::python::CheckerOptions;
using framesig::python::LayoutRequest;

namespace {

// A framesig.Layout (or anything with its attributes) as the C++ request.
LayoutRequest RequestFrom(py::handle layout) {
  LayoutRequest request;
  request.format = layout.attr("format").cast<std::string>();
  request.width = layout.attr("width").cast<uint64_t>();
  request.height = layout.attr("height").cast<uint64_t>();
  request.stride = layout.attr("stride").cast<std::optional<uint64_t>>();
  request.planeHeight = layout.attr("plane_height").cast<std::optional<uint64_t>>();
  request.crop = layout.attr("crop").cast<std::optional<std::array<uint64_t, 4>>>();
  return request;
}

py::tuple FormatNames() {
  py::list names;
  for (const framesig::host::FrameFormat &format : framesig::host::kFrameFormats) {
    names.append(format.name);
  }
  return py::tuple(names);
}

// Every format by framesig's name, with its other names and its layout.
py::dict FormatTable() {
  py::dict table;
  for (const framesig::host::FrameFormat &format : framesig::host::kFrameFormats) {
    py::dict entry;
    entry["pix_fmt"] = format.pixFmt;
    entry["gst_format"] = format.gstFormat;
    entry["two_planes"] = format.twoPlanes;
    entry["sample_bytes"] = format.sampleBytes;
    table[format.name] = entry;
  }
  return table;
}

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
  if (!framesig::python::ResolveLayout(RequestFrom(layout), nullptr, &resolved, &error)) {
    throw py::value_error(error);
  }
  return resolved.frameBytes;
}

void AddConstants(py::module_ &m) {
  m.attr("KIND_CRC") = VIDEO_CRC_MODE_CRC;
  m.attr("KIND_MISR") = VIDEO_CRC_MODE_MISR;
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
  m.attr("MISR_PAYLOAD_BYTES") = sizeof(VideoMISRPayload);
  m.attr("MISR_MAX_BUFFERS") = VIDEO_MISR_MAX_BUFFERS;
  m.attr("MISR_PAYLOAD_VERSION") = VIDEO_MISR_PAYLOAD_VERSION;
  m.attr("MISR_TAG_DPB") = VIDEO_MISR_TAG_DPB;
  m.attr("MISR_TAG_OPB") = VIDEO_MISR_TAG_OPB;
  m.attr("MISR_PIXEL_FORMAT_NV12") = VIDEO_MISR_PIXEL_FORMAT_NV12;
}

}  // namespace

PYBIND11_MODULE(_framesig, m) {
  m.doc() = "framesig's C library: checkers, the compute-only CRC and the log mask";
  AddConstants(m);

  m.def("set_log_mask", &framesig::python::SetLogMask, py::arg("mask"));
  m.def(
      "crc",
      [](py::handle frame, py::handle layout) {
        return framesig::python::ComputeCrc(frame, RequestFrom(layout));
      },
      py::arg("frame"), py::arg("layout"));
  m.def("frame_bytes", &FrameBytes, py::arg("layout"));
  m.def("check_layout", &CheckLayout, py::arg("layout"));

  m.def(
      "diagnose",
      [](const std::string &reference, std::vector<int> kinds, std::vector<uint32_t> crcs,
         bool search, bool skipDuplicates, bool wholeReference) {
        framesig::python::DiagnosisRequest request;
        request.reference = reference;
        request.kinds = std::move(kinds);
        request.crcs = std::move(crcs);
        request.search = search;
        request.skipDuplicates = skipDuplicates;
        request.wholeReference = wholeReference;
        return framesig::python::Diagnose(request);
      },
      py::arg("reference"), py::arg("kinds"), py::arg("crcs"), py::arg("search"),
      py::arg("skip_duplicates"), py::arg("whole_reference"));

  py::class_<Checker>(m, "Checker")
      .def(py::init([](const std::string &path, uint32_t kind, bool generate, bool search,
                       bool skipDuplicates) {
             CheckerOptions options;
             options.kind = kind;
             options.generate = generate;
             options.search = search;
             options.skipDuplicates = skipDuplicates;
             return new Checker(path, options);
           }),
           py::arg("path"), py::arg("kind"), py::arg("generate"), py::arg("search"),
           py::arg("skip_duplicates"))
      .def(
          "check_frame",
          [](Checker &checker, py::handle frame, py::handle layout) {
            const framesig::python::FrameResult r = checker.CheckFrame(frame, RequestFrom(layout));
            const py::object recorded =
                r.recorded ? py::object(py::int_(r.recordedCrc)) : py::object(py::none());
            return py::make_tuple(r.index, r.status, r.match, r.previous, recorded);
          },
          py::arg("frame"), py::arg("layout"))
      .def(
          "check_misr",
          [](Checker &checker, py::handle payload) {
            const framesig::python::MisrResult r = checker.CheckMisr(payload);
            return py::make_tuple(r.index, r.status, r.match, py::cast(r.signature));
          },
          py::arg("payload"))
      .def("skip", &Checker::Skip)
      .def("pending", &Checker::Pending)
      .def("total", &Checker::Total)
      .def("previous", &Checker::Previous)
      .def("close", &Checker::Close, py::arg("complete") = true)
      .def_property_readonly("closed", &Checker::closed)
      .def_property_readonly("kind", &Checker::kind)
      .def_property_readonly("path", &Checker::path);
}
