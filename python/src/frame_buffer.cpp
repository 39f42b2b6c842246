/*
 * Holds a Python object's memory through the buffer protocol and describes it to the layout code.
 * The constructor accepts a C-contiguous block of at most two dimensions and the destructor gives
 * it back; RequireSamples and Shape interpret the view in between.
 */
#include "frame_buffer.h"

#include <string.h>

#include <string>

namespace py = pybind11;

namespace framesig::python {

namespace {

constexpr int kMaxDimensions = 2;

// The element code of a buffer format string without its byte-order mark:
// "B", "H", ...; empty for a big-endian or network-order format.
std::string ElementCode(const char *format) {
  // For example "<H" gives "H", while ">H" gives an empty code that RequireSamples matches with
  // nothing.
  if (format == nullptr) {
    return "B";  // the buffer protocol's default: unsigned bytes
  }
  std::string code = format;
  if (!code.empty() && (code[0] == '>' || code[0] == '!')) {
    return std::string();
  }
  if (!code.empty() && (code[0] == '@' || code[0] == '=' || code[0] == '<')) {
    code.erase(0, 1);
  }
  return code;
}

}  // namespace

// A throwing constructor does not run the destructor, so the later checks release the view
// themselves. Strided views are requested too, so that they reach the contiguity check and its
// more helpful message.
FrameBuffer::FrameBuffer(py::handle object, const char *what) {
  if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_RECORDS_RO) != 0) {
    // The pending Python error is cleared because the type_error below replaces it.
    PyErr_Clear();
    view_ = {};
    throw py::type_error(std::string(what) + " must be a buffer (a numpy array, bytes, ...), not " +
                         std::string(py::str(py::type::handle_of(object).attr("__name__"))));
  }
  if (view_.ndim > kMaxDimensions) {
    PyBuffer_Release(&view_);
    throw py::value_error(std::string(what) + " must have one or two dimensions, not " +
                          std::to_string(view_.ndim));
  }
  if (!PyBuffer_IsContiguous(&view_, 'C')) {
    PyBuffer_Release(&view_);
    throw py::value_error(std::string(what) +
                          " must be one C-contiguous block: pass the whole padded buffer and its "
                          "stride, not a view of part of it");
  }
}

FrameBuffer::~FrameBuffer() {
  PyBuffer_Release(&view_);
}

void FrameBuffer::RequireSamples(const host::FrameFormat &format) const {
  const std::string code = ElementCode(view_.format);
  // Plain bytes suit any format, 16-bit ones included; uint16 elements need a format with 2-byte
  // samples.
  const bool bytes = view_.itemsize == 1 && code == "B";
  const bool samples16 = view_.itemsize == 2 && code == "H";
  if (bytes || (samples16 && format.sampleBytes == 2)) {
    return;
  }
  const std::string expected =
      format.sampleBytes == 2 ? "uint8 bytes or little-endian uint16 samples" : "uint8 bytes";
  throw py::type_error(std::string("a ") + format.name + " frame must be " + expected +
                       ", not elements of format '" +
                       (view_.format != nullptr ? view_.format : "B") + "'");
}

BufferShape FrameBuffer::Shape() const {
  BufferShape shape;
  shape.bytes = bytes();
  if (view_.ndim == kMaxDimensions) {
    shape.twoDimensional = true;
    // A uint16 array of shape (720, 1280) gives 720 rows and a row stride of 2560 bytes. A
    // one-dimensional buffer reports its byte count alone.
    shape.rows = static_cast<uint64_t>(view_.shape[0]);
    // A C-contiguous block's rows follow each other; its reported stride of
    // a one-row array may be anything.
    shape.rowStride = static_cast<uint64_t>(view_.shape[1]) * static_cast<uint64_t>(view_.itemsize);
  }
  return shape;
}

}  // namespace framesig::python
