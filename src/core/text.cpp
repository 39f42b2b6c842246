#include "text.h"

#include <string.h>

namespace framesig {

namespace {

// Copies the first length bytes of src into dst (size bytes) as far as they
// fit, NUL-terminating when size > 0; returns length.
size_t CopyBounded(char *dst, const char *src, size_t length, size_t size) {
  if (size > 0) {
    const size_t kept = length < size ? length : size - 1;
    memcpy(dst, src, kept);
    dst[kept] = '\0';
  }
  return length;
}

}  // namespace

size_t TextCopy(char *dst, const char *src, size_t size) {
  return CopyBounded(dst, src, strlen(src), size);
}

size_t TextAppend(char *dst, const char *src, size_t size) {
  const size_t used = strnlen(dst, size);
  if (used == size) {
    // No terminator inside the buffer: nothing can be appended.
    return size + strlen(src);
  }
  return used + TextCopy(dst + used, src, size - used);
}

size_t PathBaseName(const char *path, char *out, size_t size) {
  size_t end = strlen(path);
  if (end == 0) {
    return TextCopy(out, ".", size);
  }
  while (end > 1 && path[end - 1] == '/') {
    --end;
  }
  if (end == 1 && path[0] == '/') {
    return TextCopy(out, "/", size);
  }
  size_t begin = end;
  while (begin > 0 && path[begin - 1] != '/') {
    --begin;
  }
  return CopyBounded(out, path + begin, end - begin, size);
}

}  // namespace framesig
