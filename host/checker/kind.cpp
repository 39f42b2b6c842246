#include "checker/kind.h"

#include "framesig.h"

namespace framesig::host {

namespace {

constexpr uint32_t kKinds[] = {VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR};

std::string FileInfo(VideoCRCCheckerHandle *handle, int32_t which) {
  const char *text = nullptr;
  if (VideoCRCGetCRCFileInfo(handle, &text, which) != VIDEO_CRC_OK || text == nullptr) {
    return std::string();
  }
  return text;
}

// The extension of the last path component, dot included; empty if none.
std::string Extension(const std::string &path) {
  const size_t slash = path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < base) {
    return std::string();
  }
  return path.substr(dot);
}

}  // namespace

KindInfo DescribeKind(uint32_t kind) {
  KindInfo info;
  info.kind = kind;
  VideoCRCCheckerHandle handle;
  if (VideoCRCCheckerInit(&handle, 0, kind) == VIDEO_CRC_OK) {
    info.extension = FileInfo(&handle, VIDEO_CRC_INFO_EXTENSION);
    info.kindName = FileInfo(&handle, VIDEO_CRC_INFO_KIND_NAME);
  }
  const bool misr = kind == VIDEO_CRC_MODE_MISR;
  info.label = misr ? "MISR" : "CRC";
  info.option = KindOption(kind);
  return info;
}

bool KindOfExtension(const std::string &path, uint32_t *kind) {
  const std::string extension = Extension(path);
  if (extension.empty()) {
    return false;
  }
  for (uint32_t candidate : kKinds) {
    if (DescribeKind(candidate).extension == extension) {
      *kind = candidate;
      return true;
    }
  }
  return false;
}

const char *KindOption(uint32_t kind) {
  return kind == VIDEO_CRC_MODE_MISR ? "misr" : "crc";
}

bool KindOfOption(const std::string &option, uint32_t *kind) {
  for (uint32_t candidate : kKinds) {
    if (option == KindOption(candidate)) {
      *kind = candidate;
      return true;
    }
  }
  return false;
}

bool ResolveKind(const std::string &path, KindChoice choice, uint32_t *kind, std::string *error) {
  // The library reads and writes references as files of its own.
  if (path == "-") {
    *error = "a reference is a file: '-' (standard input or output) cannot be one";
    return false;
  }
  uint32_t byExtension = VIDEO_CRC_MODE_CRC;
  const bool known = KindOfExtension(path, &byExtension);
  if (choice == KindChoice::kFromExtension) {
    if (!known) {
      const KindInfo crc = DescribeKind(VIDEO_CRC_MODE_CRC);
      const KindInfo misr = DescribeKind(VIDEO_CRC_MODE_MISR);
      *error = "cannot tell the kind of " + path + " from its extension: name it " + crc.extension +
               " (" + crc.label + ") or " + misr.extension + " (" + misr.label +
               "), or give --kind crc|misr";
      return false;
    }
    *kind = byExtension;
    return true;
  }
  *kind = choice == KindChoice::kMisr ? VIDEO_CRC_MODE_MISR : VIDEO_CRC_MODE_CRC;
  if (known && byExtension != *kind) {
    const KindInfo named = DescribeKind(byExtension);
    *error = path + " has the extension " + named.extension + " of a " + named.label +
             " reference (" + named.kindName + "), but --kind " + DescribeKind(*kind).option +
             " was given";
    return false;
  }
  return true;
}

}  // namespace framesig::host
