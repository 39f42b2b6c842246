// The frame geometries the CRC check refuses, with the warning each one
// gets: one table for every test of refused frames.
#ifndef FRAMESIG_TESTS_REFUSED_GEOMETRIES_H
#define FRAMESIG_TESTS_REFUSED_GEOMETRIES_H

#include <ostream>
#include <vector>

#include "framesig.h"

namespace framesig_test {

struct RefusedGeometry {
  const char *name;
  bool semiPlanar;
  VideoCRCFrameInfo
      info;  // width, height, cropWidth, cropHeight, planeHeight, stride, cropX, cropY
  const char *warning;
};

const std::vector<RefusedGeometry> &RefusedGeometries();
// The entry called name; aborts the test program when there is none.
const RefusedGeometry &RefusedGeometryNamed(const char *name);

void PrintTo(const RefusedGeometry &geometry, std::ostream *os);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_REFUSED_GEOMETRIES_H
