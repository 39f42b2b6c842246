// Strict numbers and skip sets, as every front end reads them from its user.
#include <stdint.h>

#include <string>
#include <vector>

#include "frame/frame_set.h"
#include "frame/number.h"
#include "gtest/gtest.h"

namespace framesig_test {
namespace {

using framesig::host::FrameSet;
using framesig::host::ParseDecimal;
using framesig::host::ParseDecimalOrHex;

// One table row: the text, which parser reads it and the highest value allowed, then what must
// come back. The value is compared only for accepted rows, so the 0 in refused ones is filler.
struct NumberCase {
  const char *text;
  bool hex;  // ParseDecimalOrHex rather than ParseDecimal
  uint64_t max;
  bool accepted;
  uint64_t value;
};

TEST(HostNumbers, OnlyWholeUnsignedNumbersWithinTheirMaximumAreTaken) {
  // Rows sit on both sides of a limit: 10 passes with a maximum of 10 and 11 does not, and one
  // more than UINT64_MAX must be refused, not wrapped to 0.
  const NumberCase cases[] = {
      {"0", false, 10, true, 0},
      {"10", false, 10, true, 10},
      {"11", false, 10, false, 0},
      {"18446744073709551615", false, UINT64_MAX, true, UINT64_MAX},
      {"18446744073709551616", false, UINT64_MAX, false, 0},
      {"", false, 10, false, 0},
      {"-1", false, 10, false, 0},
      {"+1", false, 10, false, 0},
      {" 1", false, 10, false, 0},
      {"1 ", false, 10, false, 0},
      {"1x", false, 10, false, 0},
      {"0x10", false, 100, false, 0},
      {"0x10", true, 100, true, 16},
      {"0XfF", true, 255, true, 255},
      {"0x100", true, 255, false, 0},
      {"0x", true, 255, false, 0},
      {"0x-1", true, 255, false, 0},
  };
  for (const NumberCase &c : cases) {
    uint64_t value = 0;
    const bool accepted =
        c.hex ? ParseDecimalOrHex(c.text, c.max, &value) : ParseDecimal(c.text, c.max, &value);
    EXPECT_EQ(accepted, c.accepted) << '"' << c.text << '"';
    if (accepted && c.accepted) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(HostFrameSet, NamesExactlyTheListedFramesAndRanges) {
  FrameSet set;
  std::string error;
  ASSERT_TRUE(set.Parse("0,5,10-12", &error)) << error;
  std::vector<uint64_t> named;
  // Probing up to 19 passes the last listed frame, 12, so a range end off by one or a frame taken
  // from a gap shows in the list.
  for (uint64_t frame = 0; frame < 20; ++frame) {
    if (set.Contains(frame)) {
      named.push_back(frame);
    }
  }
  EXPECT_EQ(named, (std::vector<uint64_t>{0, 5, 10, 11, 12}));
  // Parses into the same set again: an empty text is valid and must replace the five earlier
  // frames, not add to them.
  ASSERT_TRUE(set.Parse("", &error));
  EXPECT_TRUE(set.Empty());
  for (const char *bad : {"1,", ",1", "3-1", "1-", "a", "1--2", "-1"}) {
    EXPECT_FALSE(set.Parse(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace framesig_test
