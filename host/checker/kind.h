// The two kinds of reference, as the library names them, and the kind of a
// given reference path.
#ifndef FRAMESIG_HOST_KIND_H
#define FRAMESIG_HOST_KIND_H

#include <stdint.h>

#include <string>

namespace framesig::host {

// --kind, or the kind told by the reference's extension.
enum class KindChoice { kFromExtension, kCrc, kMisr };

struct KindInfo {
  uint32_t kind = 0;        // VIDEO_CRC_MODE_CRC or VIDEO_CRC_MODE_MISR
  std::string extension;    // from the library: ".yuvs" or ".misr"
  std::string kindName;     // from the library: "CrcFile" or "MisrFile"
  const char *label = "";   // how reports name the kind: "CRC" or "MISR"
  const char *option = "";  // the --kind value: "crc" or "misr"
};

// What the library says about kind (VideoCRCGetCRCFileInfo).
KindInfo DescribeKind(uint32_t kind);

// The kind whose extension (the library's, dot included) the last component
// of path ends in; false when it ends in neither. Every front end tells a
// reference's kind by it, and refuses a kind given against it.
bool KindOfExtension(const std::string &path, uint32_t *kind);

// The --kind value that names kind ("crc" or "misr"), and back: false for
// text that names no kind.
const char *KindOption(uint32_t kind);
bool KindOfOption(const std::string &option, uint32_t *kind);

// The kind of the reference at path: --kind when given, otherwise the one
// whose extension path ends in. A --kind that contradicts a known extension
// is refused. On failure returns false with a one-line *error.
bool ResolveKind(const std::string &path, KindChoice choice, uint32_t *kind, std::string *error);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_KIND_H
