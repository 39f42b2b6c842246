// The library's reference readers against the formatted-input readers they
// replace, over the same arbitrary bytes: every call must give the same
// result and values and leave the stream at the same position with the same
// end-of-file indicator, read one value per call, through one reader held
// over many, in a search and in a count.
//
// Input: the reference file's bytes, read both as a CRC and as a MISR
// reference.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "crc/crc_lookup.h"
#include "crc/crc_reference.h"
#include "formatted_reference.h"
#include "fuzz_support.h"
#include "misr/misr_file.h"

namespace {

using framesig_fuzz::Require;

// Calls beyond the first failure, to see that the end stays the end.
constexpr int kCallsAfterTheEnd = 2;
// Bounds the work on a long input; what follows the last call is not compared in that loop.
constexpr int kMaxCalls = 4096;
// A reference may hold this value by chance. That does no harm, since the search is judged against
// the oracle and not by an expected miss.
constexpr uint32_t kAbsentCrc = 0x5EED5EEDu;

// The reference opened twice (StreamPair), from its file or from memory.
class TwoStreams {
 public:
  explicit TwoStreams(const std::string &path) {
    pair_.OpenFile(path);
    Require(ours() != nullptr && oracle() != nullptr, "the reference opens");
  }
  explicit TwoStreams(std::string &bytes) {
    pair_.OpenMemory(bytes);
    Require(ours() != nullptr && oracle() != nullptr, "the memory stream opens");
  }

  FILE *ours() { return pair_.ours(); }
  FILE *oracle() { return pair_.oracle(); }

  // feof promises only nonzero at the end, so both results are reduced to a bool before they are
  // compared.
  void RequireSameState(const char *what) {
    Require(ftello(ours()) == ftello(oracle()), what);
    Require((feof(ours()) != 0) == (feof(oracle()) != 0), what);
  }

 private:
  framesig_test::StreamPair pair_;
};

// Starts where the streams stand, so they must be at the beginning. Failures are counted in total,
// not in a row: the loop stops after the third.
void CrcSingleReads(TwoStreams &streams) {
  for (int call = 0, failures = 0; failures <= kCallsAfterTheEnd && call < kMaxCalls; ++call) {
    uint32_t ours = 0;
    uint32_t oracle = 0;
    const bool read = framesig::ReadReferenceValue(streams.ours(), &ours);
    Require(read == framesig_test::FormattedReadCrc(streams.oracle(), &oracle), "CRC read result");
    // The values are compared only after a successful read; a failed one may leave them different.
    Require(!read || ours == oracle, "CRC value");
    streams.RequireSameState("CRC position after a read");
    failures += read ? 0 : 1;
  }
}

// Compares one long-lived reader with repeated oracle reads. While the reader lives, its own AtEnd
// is asked; the stream beneath it is compared only once the inner scope has ended the reader.
void CrcHeldReader(TwoStreams &streams) {
  fseeko(streams.ours(), 0, SEEK_SET);
  fseeko(streams.oracle(), 0, SEEK_SET);
  {
    framesig::ReferenceReader reader(streams.ours());
    for (int call = 0; call < kMaxCalls; ++call) {
      Require(reader.AtEnd() == (feof(streams.oracle()) != 0), "CRC end between reads");
      uint32_t ours = 0;
      uint32_t oracle = 0;
      const bool read = reader.Read(&ours);
      Require(read == framesig_test::FormattedReadCrc(streams.oracle(), &oracle),
              "held CRC read result");
      Require(!read || ours == oracle, "held CRC value");
      if (!read) {
        break;
      }
    }
  }
  streams.RequireSameState("CRC position after a held reader");
}

// ReadBoth calls this with the two streams at different positions, so the results can agree only
// if neither search depends on where its stream stood.
void CrcSearch(TwoStreams &streams, uint32_t crc) {
  framesig::ReferenceEntry entry;
  // Remains the oracle's answer when it reads no value; entry.value has to show the same then.
  uint32_t last = framesig::kUnreadReference;
  const bool found = framesig::SearchReference(streams.ours(), crc, &entry);
  Require(found == framesig_test::FormattedSearchCrc(streams.oracle(), crc, &last),
          "CRC search result");
  Require(entry.value == last, "CRC search value");
  streams.RequireSameState("CRC position after a search");
}

// The fill pattern makes untouched fields comparable: a reader that writes a field the other
// leaves alone shows up in the memcmp of the whole record.
VideoMISRRecord Untouched() {
  VideoMISRRecord record;
  memset(&record, 0xA5, sizeof record);
  return record;
}

void MisrSingleReads(TwoStreams &streams) {
  for (int call = 0, failures = 0; failures <= kCallsAfterTheEnd && call < kMaxCalls; ++call) {
    // Fields and buffers cycle through every value, the refused ones too.
    const uint32_t field = static_cast<uint32_t>(call / 3 % 3);
    // The field changes every three calls and the buffer at each: call 7 has field 7 / 3 % 3 = 2
    // and buffer 7. The periods 9 and 10 share no factor, so 90 calls reach every pair.
    const uint32_t buffer = static_cast<uint32_t>(call % (VIDEO_MISR_MAX_BUFFERS + 2));
    VideoMISRRecord ours = Untouched();
    VideoMISRRecord oracle = Untouched();
    const int converted = framesig::MisrFileReadLine(streams.ours(), ours, field, buffer);
    Require(
        converted == framesig_test::FormattedReadMisrLine(streams.oracle(), oracle, field, buffer),
        "MISR line result");
    Require(memcmp(&ours, &oracle, sizeof ours) == 0, "MISR line values");
    streams.RequireSameState("MISR position after a line");
    // A refused field or buffer says nothing about the end of the file, so it is not counted.
    // Otherwise calls 6 to 8, all with field 2, could end the loop on a file with lines left.
    const bool refused = buffer >= VIDEO_MISR_MAX_BUFFERS || field > 1;
    failures += converted >= 1 || refused ? 0 : 1;
  }
}

// Keeps to field 0 and buffer 0, since MisrSingleReads varies them, and also compares the position
// the reader reports between lines.
void MisrHeldReader(TwoStreams &streams) {
  fseeko(streams.ours(), 0, SEEK_SET);
  fseeko(streams.oracle(), 0, SEEK_SET);
  {
    framesig::MisrLineReader reader(streams.ours());
    for (int call = 0; call < kMaxCalls; ++call) {
      Require(reader.AtEnd() == (feof(streams.oracle()) != 0), "MISR end between lines");
      Require(reader.Position() == ftello(streams.oracle()), "MISR position between lines");
      VideoMISRRecord ours = Untouched();
      VideoMISRRecord oracle = Untouched();
      const int converted = reader.Read(ours, 0, 0);
      Require(converted == framesig_test::FormattedReadMisrLine(streams.oracle(), oracle, 0, 0),
              "held MISR line result");
      Require(memcmp(&ours, &oracle, sizeof ours) == 0, "held MISR line values");
      // Stops at the first line that converts nothing, be it malformed or the end.
      if (converted < 1) {
        break;
      }
    }
  }
  streams.RequireSameState("MISR position after a held reader");
}

void WriteSeeds(const char *dir) {
  using framesig_fuzz::WriteSeed;
  // Mixes letter case, line ends, signs, prefixes, a bare 0x, a nine-digit value and text that is
  // no number.
  WriteSeed(dir, "crc-values", "AC338620\n0000abcd\r\n0x1F -1 +7 0x 100000000\nzz\n");
  // Holds values too wide for 32 bits, negative ones and short lines, the last without a line end.
  WriteSeed(dir, "misr-lines",
            std::string(VIDEO_CRC_MISR_HEADER) +
                "12, 0000005b, 0000001c, 0000006b, 0000002c, 352, 288, 352, 288, 0, 0, 8, 8\r\n"
                "13, 1ffffffff, 1c, 6b, 2c, -1, 4294967296, 0, 0, 0, 0, 10, 3\n"
                "99999999999, 5b\n-1, -FFFFFFFFFFFFFFFF, 1c");
}

void ReadBoth(TwoStreams &streams) {
  CrcSingleReads(streams);
  CrcHeldReader(streams);
  uint32_t first = 0;
  // The oracle picks the value to search for, so the choice does not rest on the reader under
  // test.
  fseeko(streams.oracle(), 0, SEEK_SET);
  const bool hasFirst = framesig_test::FormattedReadCrc(streams.oracle(), &first);
  CrcSearch(streams, kAbsentCrc);
  if (hasFirst) {
    CrcSearch(streams, first);
  }

  // CrcSearch leaves the streams wherever it stopped, and MisrSingleReads does not rewind by
  // itself.
  fseeko(streams.ours(), 0, SEEK_SET);
  fseeko(streams.oracle(), 0, SEEK_SET);
  MisrSingleReads(streams);
  MisrHeldReader(streams);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return framesig_fuzz::WriteSeedsWhenAsked(WriteSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static framesig_fuzz::ReferenceFile reference(".ref");
  reference.Write(data, size);
  {
    // The scope destroys this pair before the same bytes are read from memory.
    TwoStreams files(reference.path());
    ReadBoth(files);
  }
  // Declared before memory, so it outlives the streams opened over it.
  std::string bytes(reinterpret_cast<const char *>(data), size);
  TwoStreams memory(bytes);
  ReadBoth(memory);
  return 0;
}
