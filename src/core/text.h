// Bounded text helpers for the fixed-size buffers of the handle and the path.
#ifndef FRAMESIG_CORE_TEXT_H
#define FRAMESIG_CORE_TEXT_H

#include <stddef.h>

namespace framesig {

// Copies src into dst (size bytes), always NUL-terminating when size > 0.
// Returns strlen(src): a result >= size means the text was shortened.
// The semantics of BSD strlcpy, which glibc 2.36 lacks.
size_t TextCopy(char *dst, const char *src, size_t size);

// Appends src to the NUL-terminated text in dst (size bytes in all), always
// NUL-terminating. Returns the length the whole text would have had: a result
// >= size means it was shortened. The semantics of BSD strlcat.
size_t TextAppend(char *dst, const char *src, size_t size);

// Writes the last component of path into out (size bytes) with the meaning of
// POSIX basename(): trailing slashes are ignored, "" gives ".", a path of
// slashes gives "/". path itself is not changed. Returns the component's
// length, which is >= size when it was shortened.
size_t PathBaseName(const char *path, char *out, size_t size);

}  // namespace framesig

#endif  // FRAMESIG_CORE_TEXT_H
