// Ending a reference at a number that fits no 32-bit word, on any stream.
#ifndef FRAMESIG_CORE_REFERENCE_END_H
#define FRAMESIG_CORE_REFERENCE_END_H

#include <stdio.h>
#include <sys/types.h>

namespace framesig {

// The number just read, `length` characters before the stream's position,
// ends the reference for every later read. A seekable stream is moved back
// to its first character, so that every read meets it again as it meets a
// token that is no number. A stream that cannot seek back (a pipe) is read
// to its end instead: putting the number back is impossible there, and
// without it the next read would take the value after it.
void EndReferenceAtNumber(FILE *file, off_t length);

}  // namespace framesig

#endif  // FRAMESIG_CORE_REFERENCE_END_H
