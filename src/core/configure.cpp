// Binding a handle to its reference or output file.
#include <string.h>
#include <sys/stat.h>

#include "core/kind.h"
#include "core/log.h"
#include "core/output.h"
#include "core/text.h"
#include "framesig.h"

namespace framesig {

namespace {

// Size of the composed path, NUL included.
constexpr size_t kPathSize = 600;
constexpr size_t kFileNameSize = sizeof(VideoCRCCheckerHandle::fileName);

// Composes prefix + name into path. Returns false when the whole path does
// not fit: a shortened name could open the wrong reference or truncate an
// unrelated file, so it is never used.
bool ComposePath(char (&path)[kPathSize], const char *prefix, const char *name) {
  return TextCopy(path, prefix, kPathSize) < kPathSize &&
         TextAppend(path, name, kPathSize) < kPathSize;
}

// The name fields are client memory: at most 299 characters of each are
// read, so a field without its NUL cannot lead a copy past the handle.
void CopyNameField(char (&dst)[kFileNameSize], const char (&src)[kFileNameSize]) {
  const size_t length = strnlen(src, kFileNameSize - 1);
  memcpy(dst, src, length);
  dst[length] = '\0';
}

int32_t BindOutputFile(VideoCRCCheckerHandle *handle, char (&path)[kPathSize]) {
  char fileName[kFileNameSize];
  char outputDir[kFileNameSize];
  char base[kFileNameSize];
  CopyNameField(fileName, handle->fileName);
  CopyNameField(outputDir, handle->outputDir);
  PathBaseName(fileName, base, sizeof base);
  if (!ComposePath(path, outputDir, base)) {
    LOG_WARN("Unable to open CRC file %s", path);
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  LOG_WARN("generated MISR CRC file: %s", path);
  // A stream that a previous Configure left bound is closed, so that its
  // buffered lines reach its file and the stream does not leak.
  CloseHandleFile(handle);
  handle->file = fopen(path, "w");
  if (handle->file == nullptr) {
    LOG_WARN("Unable to open CRC file %s", path);
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  const KindHooks &kind = KindHooksOf(handle->kind);
  if (kind.outputOpened != nullptr) {
    kind.outputOpened(handle->file, path);
  }
  return VIDEO_CRC_OK;
}

// Opens a reference for reading. A directory opens with "r" on Linux but every
// read of it fails, which would look like an empty or exhausted reference: it
// is refused as a file that cannot be opened. Devices and pipes stay usable.
FILE *OpenReference(const char *path) {
  FILE *file = fopen(path, "r");
  if (file == nullptr) {
    return nullptr;
  }
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    fclose(file);
    return nullptr;
  }
  return file;
}

int32_t BindReferenceFile(VideoCRCCheckerHandle *handle, const char *refDir,
                          char (&path)[kPathSize]) {
  if (handle->skipCheck != 0) {
    return VIDEO_CRC_OK;
  }
  char fileName[kFileNameSize];
  CopyNameField(fileName, handle->fileName);
  if (!ComposePath(path, refDir, fileName)) {
    LOG_WARN("Unable to open ref CRC file %s (%s) (%s)", path, refDir, fileName);
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  // A stream that a previous Configure left bound is closed, so that its
  // buffered lines reach its file and the stream does not leak.
  CloseHandleFile(handle);
  handle->file = OpenReference(path);
  if (handle->file == nullptr) {
    LOG_WARN("Unable to open ref CRC file %s (%s) (%s)", path, refDir, fileName);
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  return KindHooksOf(handle->kind).referenceOpened(handle->file);
}

}  // namespace

}  // namespace framesig

extern "C" FRAMESIG_API int32_t VideoCRCCheckerConfigure(VideoCRCCheckerHandle *handle,
                                                         const char *refDir) {
  char path[framesig::kPathSize] = {};
  if (refDir == nullptr) {
    LOG_WARN("Unable to open CRC file %s", path);
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  if (handle->generate != 0) {
    return framesig::BindOutputFile(handle, path);
  }
  return framesig::BindReferenceFile(handle, refDir, path);
}
