// The reference readers written with formatted input (fscanf), as the
// library read references before it scanned numbers itself. They define the
// conversion rules the library's readers must keep, so the differential
// tests, the differential fuzz target and the reader benchmark compare the
// library's readers with them.
#ifndef FRAMESIG_TESTS_FORMATTED_REFERENCE_H
#define FRAMESIG_TESTS_FORMATTED_REFERENCE_H

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "framesig.h"

namespace framesig_test {

// The same bytes opened twice: ours for the library's readers, oracle for
// the formatted ones. Both are closed with the object; a stream that did not
// open is null.
class StreamPair {
 public:
  StreamPair() = default;
  ~StreamPair();
  StreamPair(const StreamPair &) = delete;
  StreamPair &operator=(const StreamPair &) = delete;

  // A regular file, which the library's readers read ahead in blocks.
  void OpenFile(const std::string &path);
  // Memory, which they read one character at a time, as they read a pipe
  // (and which, unlike a pipe, tells its position).
  void OpenMemory(std::string &bytes);

  FILE *ours() const { return ours_; }
  FILE *oracle() const { return oracle_; }

 private:
  FILE *ours_ = nullptr;
  FILE *oracle_ = nullptr;
};

// One CRC reference value with " %llx": false (value untouched) at the end,
// at a token that is no hexadecimal number, and at a number beyond 32 bits,
// which is put back (or ends a pipe).
bool FormattedReadCrc(FILE *file, uint32_t *value);

// The CRC search as the library's SearchReference runs it, over
// FormattedReadCrc: rewinds, reads until a value equals crc or reading
// stops. *last is the last value read (untouched when none was).
bool FormattedSearchCrc(FILE *file, uint32_t crc, uint32_t *last);

// One 13-column MISR line with " %lld" and then
// "%*c %llx%*c %llx%*c %llx%*c %llx%*c %lld%*c ... %lld%*c", as
// MisrLineReader::Read documents it.
int FormattedReadMisrLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer);

// The MISR set search as the library ran it over FormattedReadMisrLine:
// rewinds, skips the title line, and takes candidates of `count` lines
// (fgetpos before each) until one has fwRecord's first-field DPB signatures;
// returns to the found set's start. Returns VIDEO_CRC_OK or
// VIDEO_CRC_ERR_REF_END.
int32_t FormattedFindMisrSet(FILE *file, const VideoMISRRecord &fwRecord, uint32_t count);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_FORMATTED_REFERENCE_H
