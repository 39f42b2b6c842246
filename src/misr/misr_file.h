// The MISR reference file: a title line, then 13-column lines.
//
// A frame's set is one line per buffer of the first field, each followed by
// the same buffer's second-field line when the set has second-field lines:
//
//   frameNum, dpbLuma, dpbChroma, opbLuma, opbChroma, width, height,
//   crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC
//
// Signatures are eight lower-case hexadecimal digits, every other column a
// signed decimal (a word of 0x80000000 or more is written negative and reads
// back as the same word). Bit depths are stored in bits (8, 9, 10, or 3 for
// any other depth). Nothing in a line names its frame, buffer or field: only
// its place in the file does.
#ifndef FRAMESIG_MISR_MISR_FILE_H
#define FRAMESIG_MISR_MISR_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "core/number_scanner.h"
#include "framesig.h"

// The column-title line that starts every MISR file: 167 characters and a
// line feed. Written as one block without its NUL.
#define VIDEO_CRC_MISR_HEADER                                                                   \
  "Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, " \
  "width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC\n"

namespace framesig {

constexpr size_t kMisrHeaderSize = sizeof(VIDEO_CRC_MISR_HEADER) - 1;
static_assert(kMisrHeaderSize == 168, "the MISR title line is 168 bytes");

// A title line is skipped with one line read of at most 255 characters.
constexpr int kTitleLineBufferSize = 256;

// Columns of a data line.
constexpr int kMisrLineColumns = 13;

// Field indices of a line's signatures.
constexpr uint32_t kFirstField = 0;
constexpr uint32_t kSecondField = 1;

// Writes the title line at the stream's position; the result is not examined.
void MisrFileWriteTitle(FILE *file);

// Reads and discards one line of at most 255 characters: the title line.
// Returns false when nothing could be read.
bool MisrFileSkipTitle(FILE *file);

// Whether a frame's set has second-field lines: bits 0 and 1 of pictureFlags
// are clear and the second field's dpbLuma[0] and dpbChroma[0] are both
// nonzero. Buffer 0 decides for every buffer of the set. The writer and the
// set read both use this one test, so a reference the library recorded is
// read back in step.
bool MisrSetHasSecondFieldLines(const VideoMISRRecord &record, uint32_t pictureFlags);

// Appends a frame's set: for every buffer below the first field's
// bufferCount (at most 8), its first-field line and, when the set has
// second-field lines, its second-field line. The record's bit depths are
// written as they stand, so the caller converts codes to bits first. Nothing
// is flushed and the results of the writes are not examined here; the
// recording call commits the frame afterwards.
void MisrFileWriteSet(FILE *file, const VideoMISRRecord &record, uint32_t pictureFlags);

// Reads a reference's lines one after another from the stream's position,
// holding the stream while it lives. Nothing else may read or move the
// stream meanwhile.
class MisrLineReader {
 public:
  explicit MisrLineReader(FILE *file) : scanner_(file) {}

  // Reads the next 13 numbers as formatted input does (white space, line
  // ends and carriage returns before each number are skipped; one character
  // after each is consumed) into the frame header of record and buffer
  // `buffer` of field `field`. Returns the number of columns converted, or
  // EOF: a result below 1 is the end of the reference. Columns the read did
  // not reach keep the values record had. A number that does not fit its
  // 32-bit column (a signature beyond 0xFFFFFFFF, a decimal outside
  // -2^31 .. 2^32-1) ends the conversion at its column like a character
  // that cannot begin a number; in the first column it ends the reference
  // for every later read, on a pipe as on a file. A buffer of 8 or more
  // reads nothing and returns 0.
  int Read(VideoMISRRecord &record, uint32_t field, uint32_t buffer);

  // Whether a read has met the end of the file (the stream's end-of-file
  // indicator between two reads).
  bool AtEnd() const { return scanner_.AtEnd(); }

  // The offset of the next line's first character, or -1 where the stream
  // cannot tell (a pipe).
  off_t Position() const { return scanner_.Position(); }

 private:
  NumberScanner scanner_;
};

// One line, as MisrLineReader::Read.
int MisrFileReadLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer);

// Whether a MisrFileReadLine result counts as a line read.
inline bool MisrLineWasRead(int converted) {
  return converted >= 1;
}

}  // namespace framesig

#endif  // FRAMESIG_MISR_MISR_FILE_H
