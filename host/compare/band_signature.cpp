/*
 * Signs horizontal bands of a frame's planes, stores the signatures as text, and names the row
 * ranges where two sets of them differ. FrameBands fixes the order of the bands; signatures, file
 * lines and DifferingBands rely on that order by index, so both sides must use the same planes and
 * band height. Signing goes through one library handle bound in the constructor and a scratch
 * buffer reused from band to band, so a signer carries state between calls.
 */
#include "compare/band_signature.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace framesig::host {

namespace {

constexpr char kEmptyReferenceDir[] = "/dev/";
constexpr char kEmptyReferenceName[] = "null";
constexpr char kTitle[] = "framesig bands ";
constexpr int kHexDigits = 8;
// The library's sampled CRC reads every 7th row of a region, from its first.
constexpr uint32_t kLibraryRowStep = 7;

std::string Upper(const char *text) {
  std::string upper(text);
  for (char &c : upper) {
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

}  // namespace

// At least one row per band keeps the loop advancing when the shift would give zero. The last band
// takes what is left: with bandRows 64, a plane of 1080 rows and shiftY 0 gives 16 bands of 64 and
// one of 56, while shiftY 1 gives bands of 32.
std::vector<Band> FrameBands(const std::vector<PlaneRegion> &planes, uint32_t bandRows) {
  std::vector<Band> bands;
  for (size_t p = 0; p < planes.size(); ++p) {
    const uint32_t rows = std::max<uint32_t>(1, bandRows >> planes[p].shiftY);
    for (uint32_t y = 0; y < planes[p].height; y += rows) {
      bands.push_back({p, y, std::min(rows, planes[p].height - y)});
    }
  }
  return bands;
}

// The name and search mode are set before configure, which is passed only the directory. A failed
// bind is remembered in bound_, and Sign reports it, since a constructor has no error to return.
BandSigner::BandSigner() {
  VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC);
  memcpy(handle_.fileName, kEmptyReferenceName, sizeof kEmptyReferenceName);
  handle_.ops.setCheckMode(&handle_, VIDEO_CRC_CHECK_SEARCH);
  // An empty reference stays bound: the check finds nothing, writes nothing
  // and keeps the CRC it computed.
  bound_ = handle_.ops.configure(&handle_, kEmptyReferenceDir) == VIDEO_CRC_ERR_EMPTY_REF &&
           handle_.file != nullptr;
}

BandSigner::~BandSigner() {
  handle_.ops.destroy(&handle_);
}

bool BandSigner::Sign(const std::vector<PlaneRegion> &planes, const std::vector<Band> &bands,
                      const uint8_t *frame, std::vector<uint32_t> *signatures, std::string *error) {
  if (!bound_) {
    *error = "cannot bind /dev/null as an empty reference for the band signatures";
    return false;
  }
  signatures->clear();
  for (const Band &band : bands) {
    const PlaneRegion &plane = planes[band.plane];
    const uint64_t rowBytes = uint64_t{plane.width} * plane.sampleBytes;
    const uint64_t lumaBytes = rowBytes * band.rows;
    const uint64_t chromaBytes = ChromaRowBytes(rowBytes) * ChromaRows(band.rows);
    scratch_.resize(lumaBytes + chromaBytes);
    // The buffer keeps bytes of earlier bands, so the chroma is cleared each time; otherwise a
    // signature could depend on what was signed before.
    memset(&scratch_[lumaBytes], 0, chromaBytes);
    // Only the rows the library samples are read, so only they are copied:
    // the band costs the memory traffic of its sampled rows, as the frame's
    // own check does. The others keep whatever they held.
    for (uint32_t y = 0; y < band.rows; y += kLibraryRowStep) {
      memcpy(&scratch_[rowBytes * y], frame + plane.offset + plane.stride * (band.firstRow + y),
             rowBytes);
    }
    const uint32_t width = static_cast<uint32_t>(rowBytes);
    // Rows are packed, so stride equals width, and width counts bytes: a plane 1920 wide with 2
    // bytes a sample is signed as 3840 wide.
    VideoCRCFrameInfo info = {width, band.rows, width, band.rows, band.rows, width, 0, 0};
    int32_t match = 0;
    const int32_t status = handle_.ops.checkFrame(&handle_, scratch_.data(), &info, 1, &match);
    // With nothing to match, these statuses are expected and match is ignored; the CRC itself is
    // fetched with getPrev. Any other status ends the call, leaving only the earlier bands in
    // signatures.
    if (status != VIDEO_CRC_OK && status != VIDEO_CRC_ERR_REORDER &&
        status != VIDEO_CRC_ERR_REF_END && status != VIDEO_CRC_ERR_EMPTY_REF) {
      *error = "the library refused a band of plane " + std::string(plane.name) + " (status " +
               std::to_string(status) + ")";
      return false;
    }
    signatures->push_back(handle_.ops.getPrev(&handle_));
  }
  return true;
}

std::string BandsPath(const std::string &reference) {
  return reference + ".bands";
}

std::string BandsTitle(uint32_t bandRows) {
  return std::string(kTitle) + std::to_string(bandRows) + "\n";
}

std::string BandsLine(const std::vector<uint32_t> &signatures) {
  std::string line;
  // Room for a separating space, eight digits and the terminating null.
  char hex[kHexDigits + 2];
  for (uint32_t signature : signatures) {
    snprintf(hex, sizeof hex, "%s%08X", line.empty() ? "" : " ", signature);
    line += hex;
  }
  return line + "\n";
}

// Frame n, counted from 0, is on line n + 2. A blank line still adds an empty entry, so later
// frames keep their index. On failure the table may already hold the frames read before the bad
// line.
bool ReadBands(const std::string &path, BandTable *table, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path + ": " + strerror(errno);
    return false;
  }
  std::string line;
  unsigned long rows = 0;
  char extra = 0;
  // The %c catches anything after the number: "64" converts one item and is accepted, "64x"
  // converts two and is refused.
  if (!std::getline(in, line) || line.compare(0, strlen(kTitle), kTitle) != 0 ||
      sscanf(line.c_str() + strlen(kTitle), "%lu%c", &rows, &extra) != 1 || rows == 0 ||
      rows > UINT32_MAX) {
    *error = path + ": line 1 is not \"" + kTitle + "ROWS\"";
    return false;
  }
  table->bandRows = static_cast<uint32_t>(rows);
  table->frames.clear();
  for (uint64_t number = 2; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string word;
    std::vector<uint32_t> signatures;
    while (words >> word) {
      char *end = nullptr;
      const unsigned long value = strtoul(word.c_str(), &end, 16);
      if (word.size() != kHexDigits || *end != '\0') {
        *error = path + ": line " + std::to_string(number) + " holds '" + word +
                 "', not an 8-digit hexadecimal signature";
        return false;
      }
      signatures.push_back(static_cast<uint32_t>(value));
    }
    table->frames.push_back(signatures);
  }
  return true;
}

std::string DifferingBands(const std::vector<PlaneRegion> &planes, const std::vector<Band> &bands,
                           const std::vector<uint32_t> &frame,
                           const std::vector<uint32_t> &recorded) {
  if (frame.size() != bands.size() || recorded.size() != bands.size()) {
    return std::string();
  }
  std::vector<std::string> parts;
  for (size_t i = 0; i < bands.size();) {
    if (frame[i] == recorded[i]) {
      ++i;
      continue;
    }
    size_t last = i;
    // A run stops at a change of plane, because row numbers start again at 0 there. Differing
    // bands of 64 rows starting at 320 and 384 become one range, 320-447.
    while (last + 1 < bands.size() && bands[last + 1].plane == bands[i].plane &&
           frame[last + 1] != recorded[last + 1]) {
      ++last;
    }
    const Band &end = bands[last];
    parts.push_back(Upper(planes[bands[i].plane].name) + " rows " +
                    std::to_string(bands[i].firstRow) + "-" +
                    std::to_string(end.firstRow + end.rows - 1));
    i = last + 1;
  }
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Three parts read "a, b and c", two read "a and b".
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

}  // namespace framesig::host
