// The MISR reference file: a title line, then 13-column lines.
#ifndef FRAMESIG_MISR_MISR_FILE_H
#define FRAMESIG_MISR_MISR_FILE_H

#include <stddef.h>
#include <stdio.h>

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

// Writes the title line at the stream's position; the result is not examined.
void MisrFileWriteTitle(FILE *file);

// Reads and discards one line of at most 255 characters: the title line.
// Returns false when nothing could be read.
bool MisrFileSkipTitle(FILE *file);

}  // namespace framesig

#endif  // FRAMESIG_MISR_MISR_FILE_H
