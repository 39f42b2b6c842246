// Band signatures: each plane of a frame cut into bands of rows (N luma
// rows, and the chroma rows under them), each band signed with the
// library's own sampled CRC as a frame of its own. Recorded beside a golden
// (REF.bands), they let a check name the rows of a mismatched frame that
// differ, without the raw reference: "frame 17: Y rows 320-383 and UV rows
// 160-191 differ". The golden itself is unchanged.
#ifndef FRAMESIG_HOST_COMPARE_BAND_SIGNATURE_H
#define FRAMESIG_HOST_COMPARE_BAND_SIGNATURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "compare/frame_planes.h"
#include "framesig.h"

namespace framesig::host {

struct Band {
  size_t plane;  // index into the frame's planes
  uint32_t firstRow;
  uint32_t rows;
};

// The bands of the planes: bandRows luma rows each, and as many chroma rows
// as lie under them (half for 4:2:0).
std::vector<Band> FrameBands(const std::vector<PlaneRegion> &planes, uint32_t bandRows);

// Signs bands with the library's sampled CRC through framesig.h: each band's
// rows are copied into a small frame of their own (its chroma zero) and
// checked by a handle bound to an empty reference, which keeps the CRC.
class BandSigner {
 public:
  BandSigner();
  ~BandSigner();
  BandSigner(const BandSigner &) = delete;
  BandSigner &operator=(const BandSigner &) = delete;

  // False with *error when the library refuses a band.
  bool Sign(const std::vector<PlaneRegion> &planes, const std::vector<Band> &bands,
            const uint8_t *frame, std::vector<uint32_t> *signatures, std::string *error);

 private:
  VideoCRCCheckerHandle handle_ = {};
  bool bound_ = false;
  std::vector<uint8_t> scratch_;
};

// REF.bands beside the golden REF.
std::string BandsPath(const std::string &reference);

// The file: a title naming the band height, then one line per frame of its
// bands' signatures (%08X, separated by spaces).
std::string BandsTitle(uint32_t bandRows);
std::string BandsLine(const std::vector<uint32_t> &signatures);

struct BandTable {
  uint32_t bandRows = 0;
  std::vector<std::vector<uint32_t>> frames;
};

// Reads a bands file. False with a one-line *error naming the path and the
// line.
bool ReadBands(const std::string &path, BandTable *table, std::string *error);

// "Y rows 320-383 and UV rows 160-191": the bands whose signatures differ,
// runs of a plane's bands joined; "" when none does (or the counts differ).
std::string DifferingBands(const std::vector<PlaneRegion> &planes, const std::vector<Band> &bands,
                           const std::vector<uint32_t> &frame,
                           const std::vector<uint32_t> &recorded);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_BAND_SIGNATURE_H
