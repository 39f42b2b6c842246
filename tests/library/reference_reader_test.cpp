// The library's reference readers against the formatted-input readers they
// replace: over the same bytes, every call gives the same result, the same
// values, and leaves the stream at the same position with the same
// end-of-file indicator, whether values are read one per call or through
// one reader held over many.
#include <stdio.h>
#include <string.h>

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "crc/crc_lookup.h"
#include "crc/crc_reference.h"
#include "formatted_reference.h"
#include "framesig.h"
#include "misr/misr_file.h"
#include "temp_dir.h"

namespace {

using framesig_test::FormattedReadCrc;
using framesig_test::FormattedReadMisrLine;
using framesig_test::FormattedSearchCrc;
using framesig_test::TempDir;
using framesig_test::WriteFile;

// Calls beyond the first failure, to see that the end stays the end.
constexpr int kCallsAfterTheEnd = 2;
// A byte pattern for filling records before a read; a column that still holds it was not written.
constexpr uint8_t kUntouched = 0xA5;

// One input text. The name goes into the test's name, so it has to be unique within its suite and
// made of characters that googletest allows there.
struct ReaderCase {
  const char *name;
  std::string text;
};

// googletest finds this by argument lookup and prints the name in place of the text, which may
// hold control characters or a NUL.
void PrintTo(const ReaderCase &c, std::ostream *os) {
  *os << c.name;
}

// Where the bytes come from: a regular file, which the library's readers
// read ahead in blocks, or a memory stream, which they read one character
// at a time as they read a pipe (and which, unlike a pipe, tells its
// position, so that it can be compared).
enum class Source { kFile, kMemory };

using ReaderParam = std::tuple<ReaderCase, Source>;

// Joins the case's name and its source, for example RecordedInAFile, so the same text gets two
// distinct test names.
std::string ParamName(const ::testing::TestParamInfo<ReaderParam> &param) {
  return std::string(std::get<0>(param.param).name) +
         (std::get<1>(param.param) == Source::kFile ? "InAFile" : "InMemory");
}

// The case's bytes as the source says, opened twice (StreamPair).
class TwoStreams {
 public:
  explicit TwoStreams(const ReaderParam &param) : text_(std::get<0>(param).text) {
    if (std::get<1>(param) == Source::kFile) {
      WriteFile(dir_.File("reference"), text_);
      pair_.OpenFile(dir_.File("reference"));
    } else {
      pair_.OpenMemory(text_);
    }
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_NE(ours(), nullptr);
    EXPECT_NE(oracle(), nullptr);
  }

  FILE *ours() { return pair_.ours(); }
  FILE *oracle() { return pair_.oracle(); }

  // Compares the position and the end-of-file indicator of both streams. feof may return any
  // nonzero value, so each side is reduced to a bool first.
  void ExpectSameState(const std::string &where) {
    EXPECT_EQ(ftello(ours()), ftello(oracle())) << where;
    EXPECT_EQ(feof(ours()) != 0, feof(oracle()) != 0) << where;
  }

 private:
  // Members are destroyed in reverse order, so the streams in pair_ go before the text and the
  // directory they were opened on. Keep this order.
  TempDir dir_;
  std::string text_;
  framesig_test::StreamPair pair_;
};

class CrcReaderTest : public ::testing::TestWithParam<ReaderParam> {};

TEST_P(CrcReaderTest, EveryReadAgreesWithFormattedInput) {
  TwoStreams streams(GetParam());
  // Runs until the third failed read: the first failure and kCallsAfterTheEnd more. A failure in
  // the middle of the text counts too, so the loop also shows what repeated calls do at a token
  // that cannot be read.
  for (int call = 0, failures = 0; failures <= kCallsAfterTheEnd; ++call) {
    const std::string where = "call " + std::to_string(call);
    // Both start with the same pattern, so a failed read passes only if it treats its output as
    // the other reader does, whether that is writing it or leaving it alone.
    uint32_t ours = 0x5A5A5A5A;
    uint32_t oracle = 0x5A5A5A5A;
    const bool read = framesig::ReadReferenceValue(streams.ours(), &ours);
    // Fatal, because once the results differ the two streams are no longer in step and later
    // comparisons would say nothing.
    ASSERT_EQ(read, FormattedReadCrc(streams.oracle(), &oracle)) << where;
    EXPECT_EQ(ours, oracle) << where;
    streams.ExpectSameState(where);
    failures += read ? 0 : 1;
  }
}

TEST_P(CrcReaderTest, AHeldReaderAgreesWithFormattedInput) {
  TwoStreams streams(GetParam());
  {
    // The inner block ends the reader's life before the streams are compared. While the reader is
    // held, the stream's own position is not checked; it has to be right once the reader is gone.
    framesig::ReferenceReader reader(streams.ours());
    // The loop normally ends at the first failed read. The limit only keeps a reader that never
    // fails from running on without end.
    for (int call = 0; call < 1000; ++call) {
      const std::string where = "call " + std::to_string(call);
      // The reader is asked, not its stream: AtEnd has to give at each step what feof gives for a
      // stream read value by value.
      ASSERT_EQ(reader.AtEnd(), feof(streams.oracle()) != 0) << where;
      uint32_t ours = 0;
      uint32_t oracle = 0;
      const bool read = reader.Read(&ours);
      ASSERT_EQ(read, FormattedReadCrc(streams.oracle(), &oracle)) << where;
      EXPECT_EQ(ours, oracle) << where;
      if (!read) {
        break;
      }
    }
  }
  streams.ExpectSameState("after the reader");
}

// A search for each value the file holds, and for one it does not.
TEST_P(CrcReaderTest, SearchesAgreeWithFormattedInput) {
  TwoStreams streams(GetParam());
  // The first target is the one that none of the texts holds, so each text also gets a search that
  // runs to its end.
  std::vector<uint32_t> targets = {0x12345678u};
  // Collecting the values moves only the oracle stream. The first search thus starts with the two
  // streams at different places, and the results agree only if a search does not depend on where
  // its stream stands.
  for (uint32_t value = 0; FormattedReadCrc(streams.oracle(), &value);) {
    targets.push_back(value);
  }
  for (uint32_t target : targets) {
    const std::string where = "searching " + std::to_string(target);
    framesig::ReferenceEntry entry;
    // Begins as the marker for nothing read, so that a search through a text without values, such
    // as Empty, can still be compared with what the entry holds.
    uint32_t last = framesig::kUnreadReference;
    const bool found = framesig::SearchReference(streams.ours(), target, &entry);
    ASSERT_EQ(found, FormattedSearchCrc(streams.oracle(), target, &last)) << where;
    EXPECT_EQ(entry.value, last) << where;
    streams.ExpectSameState(where);
  }
}

TEST_P(CrcReaderTest, CountsAgreeWithFormattedInput) {
  TwoStreams streams(GetParam());
  const uint32_t count = framesig::CountRemainingValues(streams.ours(), false, 0);
  uint32_t oracle = 0;
  // The end is tested before each read. In NoLineEndAtTheEnd, reading the second value already
  // reaches the end of the file, so the loop stops at 2 without a third read.
  for (uint32_t value = 0;
       feof(streams.oracle()) == 0 && FormattedReadCrc(streams.oracle(), &value);) {
    ++oracle;
  }
  EXPECT_EQ(count, oracle);
  streams.ExpectSameState("after the count");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, CrcReaderTest,
    ::testing::Combine(::testing::Values(
        ReaderCase{"Recorded", "AC338620\n0000ABCD\nFFFFFFFF\n00000000\n"},
        ReaderCase{"HandWritten", "ac338620\r\n  abcd\t0x12 0X1f\n\v\f7\n"},
        ReaderCase{"NoLineEndAtTheEnd", "AC338620\n0000ABCD"},
        ReaderCase{"Signs", "+1 -0 +0x5 -0x0 -1 2\n"},
        ReaderCase{"NegativeWrapsIntoRange", "-FFFFFFFFFFFFFFFF\n-FFFFFFFF00000001\n3\n"},
        ReaderCase{"PrefixWithoutDigits", "0x 0xg 5\n"},
        ReaderCase{"PrefixAtTheEnd", "1 0x"},
        ReaderCase{"Over32Bits", "1\n100000000\n2\n"},
        ReaderCase{"LongOver32Bits", "1\n" + std::string(40, 'f') + "\n2\n"},
        ReaderCase{"LeadingZeros", std::string(300, '0') + "1\n2\n"},
        ReaderCase{"NonHexToken", "1\nzz\n2\n"},
        ReaderCase{"LoneSign", "1\n-\n2\n"},
        ReaderCase{"SignAtTheEnd", "1 +"},
        ReaderCase{"SignThenText", "1 -x 2\n"},
        ReaderCase{"Empty", ""},
        ReaderCase{"OnlyBlanks", " \t\r\n\v\f "},
        ReaderCase{"NonAsciiBytes", std::string("1\n\xa0" "2\n\x85" "3\n")},
        ReaderCase{"Nul", std::string("1\n\0" "2\n", 5)},
        ReaderCase{"DigitsRunIntoText", "12g4\n5\n"}),
    ::testing::Values(Source::kFile, Source::kMemory)),
    ParamName);
// clang-format on

// A record with every byte set, so that columns a read leaves alone show.
VideoMISRRecord UntouchedRecord() {
  VideoMISRRecord record;
  // Sets the bytes of the whole object, padding included, so that two records can later be
  // compared with memcmp.
  memset(&record, kUntouched, sizeof record);
  return record;
}

class MisrReaderTest : public ::testing::TestWithParam<ReaderParam> {};

// Fields and buffers cycle through every value, the refused ones included.
TEST_P(MisrReaderTest, EveryReadAgreesWithFormattedInput) {
  TwoStreams streams(GetParam());
  // Ends after three failed reads, as in the CRC test, but calls refused for their field or buffer
  // are not counted.
  for (int call = 0, failures = 0; failures <= kCallsAfterTheEnd; ++call) {
    const std::string where = "call " + std::to_string(call);
    // Changes every third call: calls 0 to 2 use field 0, calls 3 to 5 field 1, and calls 6 to 8
    // field 2, which is refused.
    const uint32_t field = static_cast<uint32_t>(call / 3 % 3);
    // Runs two past the last valid buffer, so both the first refused index and the one after it
    // come up.
    const uint32_t buffer = static_cast<uint32_t>(call % (VIDEO_MISR_MAX_BUFFERS + 2));
    VideoMISRRecord ours = UntouchedRecord();
    VideoMISRRecord oracle = UntouchedRecord();
    const int converted = framesig::MisrFileReadLine(streams.ours(), ours, field, buffer);
    ASSERT_EQ(converted, FormattedReadMisrLine(streams.oracle(), oracle, field, buffer)) << where;
    // Whole records are compared, so a value written to the wrong field, buffer or column shows as
    // well as a wrong value.
    EXPECT_EQ(memcmp(&ours, &oracle, sizeof ours), 0) << where;
    streams.ExpectSameState(where);
    const bool refused = buffer >= VIDEO_MISR_MAX_BUFFERS || field > 1;
    // The condition is the whole of the part before the question mark. Without the test for
    // refusal, bad arguments could end the loop before the text has been read through.
    failures += converted >= 1 || refused ? 0 : 1;
  }
}

TEST_P(MisrReaderTest, AHeldReaderAgreesWithFormattedInput) {
  TwoStreams streams(GetParam());
  {
    framesig::MisrLineReader reader(streams.ours());
    for (int call = 0; call < 1000; ++call) {
      const std::string where = "call " + std::to_string(call);
      ASSERT_EQ(reader.AtEnd(), feof(streams.oracle()) != 0) << where;
      VideoMISRRecord ours = UntouchedRecord();
      VideoMISRRecord oracle = UntouchedRecord();
      // Field and buffer stay at 0, since this test is about the reader going from line to line
      // and not about where the values land.
      const int converted = reader.Read(ours, 0, 0);
      ASSERT_EQ(converted, FormattedReadMisrLine(streams.oracle(), oracle, 0, 0)) << where;
      EXPECT_EQ(memcmp(&ours, &oracle, sizeof ours), 0) << where;
      // Both 0 and a negative result mean that no column was read, and both end the loop.
      if (converted < 1) {
        break;
      }
    }
  }
  streams.ExpectSameState("after the reader");
}

// A complete line of 13 columns: frame number, four signatures and eight header values. Placed
// after a malformed line, it shows where reading goes on from there.
const std::string kLine =
    "12, 0000005b, 0000001c, 0000006b, 0000002c, 352, 288, 352, 288, 0, 0, 8, 8\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, MisrReaderTest,
    ::testing::Combine(::testing::Values(
        ReaderCase{"Recorded", kLine + kLine + "-1, ffffffff, 80000000, 00000000, 00000001, -1, -2147483648, 0, 0, 0, 0, 10, 3\n"},
        ReaderCase{"CrLf", "12, 5b, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\r\n13, 5b, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\r\n"},
        ReaderCase{"HandWritten", "12,0x5B,+1C,-0,0X2c,\t352,288,352,288,0,0,8,8\n13 5b 1c 6b 2c 1 2 3 4 5 6 7 8\n"},
        ReaderCase{"DecimalLimits", "4294967295, 1, 2, 3, 4, 4294967295, -2147483648, 4294967296, -2147483649, 0, 0, 8, 8\n" + kLine},
        ReaderCase{"SignatureOver32Bits", "12, 1ffffffff, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\n" + kLine},
        ReaderCase{"NegativeSignatureWraps", "12, -FFFFFFFFFFFFFFFF, -1, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\n" + kLine},
        ReaderCase{"FirstColumnOver32Bits", kLine + "99999999999, 5b, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\n" + kLine},
        ReaderCase{"FirstColumnOver64Bits", kLine + "-99999999999999999999999, 5b\n" + kLine},
        ReaderCase{"FirstColumnAtInt64Limits", "9223372036854775807, 1\n-9223372036854775808, 1\n"},
        ReaderCase{"ShortLines", "12, 5b, 1c\n13\n14,\n" + kLine},
        ReaderCase{"TextInAColumn", "12, 5b, zz, 6b\n" + kLine},
        ReaderCase{"HexPrefixInADecimal", "0x5, 5b, 1c, 6b, 2c, 0x10, 288, 352, 288, 0, 0, 8, 8\n" + kLine},
        ReaderCase{"NoLineEndAtTheEnd", kLine + "12, 5b, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8"},
        ReaderCase{"EndsAfterAColumn", kLine + "12, 5b,"},
        ReaderCase{"EndsInBlanks", kLine + "12, 5b,   \n  "},
        ReaderCase{"LoneSign", "-\n" + kLine},
        ReaderCase{"SignAtTheEnd", kLine + "+"},
        ReaderCase{"NonAsciiBytes", std::string("12\xa0 5b\x85 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\n") + kLine},
        ReaderCase{"Empty", ""},
        ReaderCase{"Title", "Displaying Order Frame No, DPB Luma Misr\n" + kLine}),
    ::testing::Values(Source::kFile, Source::kMemory)),
    ParamName);
// clang-format on

}  // namespace
