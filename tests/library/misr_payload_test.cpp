// The payload parse: version test, tag walk, reading rule and buffer dump.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "misr/misr_payload.h"

namespace {

using framesig_test::kDebug;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::LogTest;

constexpr uint32_t kOther = 0x12345678u;      // a tag that ends the list
constexpr uint32_t kUntouched = 0xCCCCCCCCu;  // what the client left in the arrays

// A payload whose bytes after the record are all recognisable: entry e's pair
// word p is 0x1000 * (e + 1) + p, its unread word 0xAA00 + e, and tail word i
// 0x7000 + i. The record's arrays hold kUntouched.
VideoMISRPayload Payload(std::vector<uint32_t> tags, uint32_t bufferCount) {
  VideoMISRPayload payload;
  memset(&payload, 0, sizeof payload);
  // The accepted version lets the parse go ahead; the refusal test overwrites it.
  payload.version = VIDEO_MISR_PAYLOAD_VERSION;
  for (auto &field : payload.record.fields) {
    for (uint32_t j = 0; j < VIDEO_MISR_MAX_BUFFERS; ++j) {
      field.dpbLuma[j] = field.dpbChroma[j] = field.opbLuma[j] = field.opbChroma[j] = kUntouched;
    }
  }
  payload.record.fields[0].bufferCount = bufferCount;
  // No test passes 7 as its buffer count, so a parse that wrote this word or copied the first
  // count into it would be noticed.
  payload.record.fields[1].bufferCount = 7;
  for (uint32_t e = 0; e < VIDEO_MISR_PAYLOAD_ENTRIES; ++e) {
    // The index is not checked, so callers must pass at least VIDEO_MISR_PAYLOAD_ENTRIES tags.
    // That is why short lists are padded with 0 or kOther.
    payload.entries[e].tag = tags[e];
    payload.entries[e].reserved = 0xAA00u + e;
    for (uint32_t p = 0; p < 8; ++p) {
      // Even words are luma and odd ones chroma, so buffer j uses words 2j and 2j + 1. Entry 1's
      // buffer 2 is the pair 0x2004 and 0x2005.
      payload.entries[e].pairs[p] = 0x1000u * (e + 1) + p;
    }
  }
  for (uint32_t i = 0; i < 8; ++i) {
    payload.tail[i] = 0x7000u + i;
  }
  return payload;
}

// Taking the array by reference keeps its length in the type, so only whole signature arrays are
// accepted; count must not exceed eight. Vectors let gtest print all words when a comparison
// fails.
std::vector<uint32_t> Words(const uint32_t (&array)[VIDEO_MISR_MAX_BUFFERS], uint32_t count) {
  return std::vector<uint32_t>(array, array + count);
}

class PayloadTest : public LogTest {};

TEST_F(PayloadTest, OtherVersionsAreRefusedWithoutTouchingTheRecord) {
  struct Case {
    uint32_t version;
    // The high 16 bits, a dot and the low 16 bits, both in decimal: 0x00020003 shows as 2.3.
    const char *shown;
  };
  for (const Case c : {Case{0x00010001u, "1.1"}, Case{0x00020003u, "2.3"}, Case{0, "0.0"},
                       Case{0xFFFFFFFFu, "65535.65535"}}) {
    framesig_test::ClearLog();
    // The dump, debug and info bits are all set, so missing dump and parse lines come from the
    // refusal and not from the mask.
    VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_DEBUG | VIDEO_CRC_LOG_MISR_DUMP | VIDEO_CRC_LOG_INFO);
    // Known tags and a count of 2 would change the record if the parse went ahead, which gives the
    // memcmp below something to catch.
    VideoMISRPayload payload = Payload({VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, 0, 0}, 2);
    payload.version = c.version;
    const VideoMISRPayload before = payload;
    EXPECT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_ERR_MISR_VERSION);
    EXPECT_EQ(memcmp(&payload, &before, sizeof payload), 0) << "payload unchanged";
    EXPECT_EQ(LogLines(), std::vector<LogLine>{Line(
                              kDebug, std::string("Not supported MISR version ") + c.shown + "\n")})
        << "no dump and no parse message";
  }
}

// Which entry fills each array of each field; -1: left as the client had it.
struct TagWalkCase {
  // Each index names an entry, and the position in dpb or opb names the field. With dpb {0, 2},
  // entry 0 ends up in the first field's DPB arrays and entry 2 in the second's.
  const char *name;
  std::vector<uint32_t> tags;
  uint32_t bufferCount;
  int dpb[2];
  int opb[2];
};

class TagWalkTest : public LogTest, public ::testing::WithParamInterface<TagWalkCase> {};

TEST_P(TagWalkTest, FirstEntryOfAKindFillsTheFirstFieldLaterOnesTheSecond) {
  const TagWalkCase &c = GetParam();
  VideoMISRPayload payload = Payload(c.tags, c.bufferCount);
  ASSERT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_OK);
  // An entry holds four pairs, and this check covers just those. Counts above four read past the
  // entry and have tests of their own. The same limit is applied to both fields, because the first
  // field's count governs the second as well.
  const uint32_t shown = c.bufferCount < 4 ? c.bufferCount : 4;
  for (int f = 0; f < 2; ++f) {
    const VideoMISRField &field = payload.record.fields[f];
    for (uint32_t j = 0; j < VIDEO_MISR_MAX_BUFFERS; ++j) {
      const bool copied = j < shown;
      // Base 0 stands for a slot that must still hold kUntouched, which works because real bases
      // start at 0x1000. For entry 2 the base is 0x3000, so buffer 1 expects 0x3002 and 0x3003.
      const uint32_t dpbBase = c.dpb[f] < 0 || !copied ? 0 : 0x1000u * (c.dpb[f] + 1);
      const uint32_t opbBase = c.opb[f] < 0 || !copied ? 0 : 0x1000u * (c.opb[f] + 1);
      EXPECT_EQ(field.dpbLuma[j], dpbBase ? dpbBase + 2 * j : kUntouched) << f << " " << j;
      EXPECT_EQ(field.dpbChroma[j], dpbBase ? dpbBase + 2 * j + 1 : kUntouched) << f << " " << j;
      EXPECT_EQ(field.opbLuma[j], opbBase ? opbBase + 2 * j : kUntouched) << f << " " << j;
      EXPECT_EQ(field.opbChroma[j], opbBase ? opbBase + 2 * j + 1 : kUntouched) << f << " " << j;
    }
  }
  EXPECT_EQ(payload.record.fields[1].bufferCount, 7u) << "the second count is the client's";
}

// DPB and OPB entries are counted separately, so an OPB entry in second place still fills the
// first field. In the three-DPB row, entry 1 goes to the second field and entry 2 then overwrites
// it. Tag 0 ends the walk in the unknown-tag row, so the DPB entry behind it never reaches the
// second field.
INSTANTIATE_TEST_SUITE_P(
    Tags, TagWalkTest,
    ::testing::Values(TagWalkCase{"DpbOpbDpbOpb",
                                  {VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, VIDEO_MISR_TAG_DPB,
                                   VIDEO_MISR_TAG_OPB},
                                  2,
                                  {0, 2},
                                  {1, 3}},
                      TagWalkCase{
                          "ThreeDpbTheLastWins",
                          {VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_DPB, kOther},
                          3,
                          {0, 2},
                          {-1, -1}},
                      TagWalkCase{"UnknownTagEndsTheList",
                                  {VIDEO_MISR_TAG_OPB, VIDEO_MISR_TAG_DPB, 0, VIDEO_MISR_TAG_DPB},
                                  4,
                                  {1, -1},
                                  {0, -1}},
                      TagWalkCase{"FirstTagUnknownCopiesNothing",
                                  {kOther, VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, 0},
                                  2,
                                  {-1, -1},
                                  {-1, -1}},
                      TagWalkCase{"NoBuffersCopiesNothing",
                                  {VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, VIDEO_MISR_TAG_DPB,
                                   VIDEO_MISR_TAG_OPB},
                                  0,
                                  {-1, -1},
                                  {-1, -1}}),
    [](const ::testing::TestParamInfo<TagWalkCase> &param) { return param.param.name; });

TEST_F(PayloadTest, BufferFourReadsTheNextEntrysTagAndUnreadWord) {
  // Buffer 4 needs words 8 and 9 of an entry that has pair words 0 to 7. The copy runs on into the
  // following entry, whose first two words are its tag and its unread word.
  VideoMISRPayload payload = Payload({VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, 0, 0}, 5);
  ASSERT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_OK);
  EXPECT_EQ(payload.record.fields[0].dpbLuma[4], VIDEO_MISR_TAG_OPB);
  EXPECT_EQ(payload.record.fields[0].dpbChroma[4], 0xAA01u);
  // The 0 that ends the tag list is also copied here as a signature.
  EXPECT_EQ(payload.record.fields[0].opbLuma[4], 0u) << "the third entry's tag";
  EXPECT_EQ(payload.record.fields[0].opbChroma[4], 0xAA02u);
  EXPECT_EQ(payload.record.fields[0].dpbLuma[5], kUntouched) << "only five buffers";
}

TEST_F(PayloadTest, EightBuffersReachIntoTheNextEntryAndTheTail) {
  // The tags are ordered so that the last entry is the second DPB one, which makes its copy run
  // into the tail. Eight buffers take 16 words: the entry's own eight, then eight from whatever
  // follows it.
  VideoMISRPayload payload =
      Payload({VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, VIDEO_MISR_TAG_OPB, VIDEO_MISR_TAG_DPB}, 8);
  ASSERT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_OK);
  const VideoMISRField &first = payload.record.fields[0];
  const VideoMISRField &second = payload.record.fields[1];
  using V = std::vector<uint32_t>;
  // Entry 0, then entry 1's tag and unread word, then entry 1's first pairs.
  EXPECT_EQ(Words(first.dpbLuma, 8),
            (V{0x1000, 0x1002, 0x1004, 0x1006, VIDEO_MISR_TAG_OPB, 0x2000, 0x2002, 0x2004}));
  EXPECT_EQ(Words(first.dpbChroma, 8),
            (V{0x1001, 0x1003, 0x1005, 0x1007, 0xAA01, 0x2001, 0x2003, 0x2005}));
  EXPECT_EQ(Words(first.opbLuma, 8),
            (V{0x2000, 0x2002, 0x2004, 0x2006, VIDEO_MISR_TAG_OPB, 0x3000, 0x3002, 0x3004}));
  EXPECT_EQ(Words(first.opbChroma, 8),
            (V{0x2001, 0x2003, 0x2005, 0x2007, 0xAA02, 0x3001, 0x3003, 0x3005}));
  // Entry 2 is the second OPB entry and so fills the second field, even though no second DPB entry
  // has come before it.
  EXPECT_EQ(Words(second.opbLuma, 8),
            (V{0x3000, 0x3002, 0x3004, 0x3006, VIDEO_MISR_TAG_DPB, 0x4000, 0x4002, 0x4004}));
  EXPECT_EQ(Words(second.opbChroma, 8),
            (V{0x3001, 0x3003, 0x3005, 0x3007, 0xAA03, 0x4001, 0x4003, 0x4005}));
  // Behind the last entry: payload bytes 768 to 799.
  EXPECT_EQ(Words(second.dpbLuma, 8),
            (V{0x4000, 0x4002, 0x4004, 0x4006, 0x7000, 0x7002, 0x7004, 0x7006}));
  EXPECT_EQ(Words(second.dpbChroma, 8),
            (V{0x4001, 0x4003, 0x4005, 0x4007, 0x7001, 0x7003, 0x7005, 0x7007}));
}

TEST_F(PayloadTest, ACountAboveEightCopiesAndDumpsEightBuffers) {
  // The dump bit alone is set, so the parse message doesn't add to the eight lines counted below.
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_MISR_DUMP);
  VideoMISRPayload payload = Payload({VIDEO_MISR_TAG_OPB, 0, 0, 0}, 9);
  ASSERT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_OK);
  // A ninth OPB chroma word of the first field would be the second field's count.
  EXPECT_EQ(payload.record.fields[1].bufferCount, 7u);
  // Buffer 7's chroma is word 15. Past the entry's eight pair words and the next entry's two
  // leading words, that is pair word 5 of entry 1, or 0x2000 + 5.
  EXPECT_EQ(payload.record.fields[0].opbChroma[7], 0x2005u) << "buffer 7: a pair of the next entry";
  EXPECT_EQ(LogLines().size(), 8u);
}

// The dump and the parse message, under each mask.
TEST_F(PayloadTest, DumpAndParseMessageAreGatedByTheirBits) {
  // One line per buffer of the first field, joining entry 0's DPB pair with entry 1's OPB pair.
  // Unlike the parse message, these lines carry no line break.
  const std::vector<LogLine> dump = {
      Line(kDebug, "DPB Luma: 00001000 Chroma: 00001001 OPB Luma: 00002000 Chroma: 00002001"),
      Line(kDebug, "DPB Luma: 00001002 Chroma: 00001003 OPB Luma: 00002002 Chroma: 00002003"),
  };
  const LogLine parsed = Line(kDebug, "Parsed MISR Payload\n");
  struct Case {
    uint32_t mask;
    std::vector<LogLine> expected;
  };
  // The info bit enables neither output, and dump and debug each enable their own. With 0xF both
  // appear, and the order of the list requires the dump to come before the parse message.
  for (const Case &c :
       {Case{VIDEO_CRC_LOG_INFO, {}}, Case{0, {}}, Case{VIDEO_CRC_LOG_MISR_DUMP, dump},
        Case{VIDEO_CRC_LOG_DEBUG, {parsed}}, Case{0xF, {dump[0], dump[1], parsed}}}) {
    // Each mask is checked against the complete log, so lines left from the previous round would
    // fail the comparison.
    framesig_test::ClearLog();
    VideoCRCCheckerSetLogMask(static_cast<int32_t>(c.mask));
    VideoMISRPayload payload = Payload({VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB, 0, 0}, 2);
    ASSERT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_OK);
    EXPECT_EQ(LogLines(), c.expected) << "mask " << c.mask;
  }
}

TEST_F(PayloadTest, NoBuffersDumpsNothingButStillReportsTheParse) {
  // The mask lets both outputs through, so the missing dump lines are due to the zero count.
  VideoCRCCheckerSetLogMask(0xF);
  VideoMISRPayload payload = Payload({VIDEO_MISR_TAG_DPB, 0, 0, 0}, 0);
  ASSERT_EQ(VideoMISRParsePayload(&payload), VIDEO_CRC_OK);
  EXPECT_EQ(LogLines(), std::vector<LogLine>{Line(kDebug, "Parsed MISR Payload\n")});
}

}  // namespace
