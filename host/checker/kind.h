// The kinds of reference: the library's two (CRC and MISR) and the host's
// per-frame MD5, and the kind of a given reference path.
#ifndef FRAMESIG_HOST_KIND_H
#define FRAMESIG_HOST_KIND_H

#include <stdint.h>

#include <string>

namespace framesig::host {

// The MD5 kind is the host's own: the library never sees it, so its number
// lies far outside the library's VIDEO_CRC_MODE_* numbers.
constexpr uint32_t kMd5Kind = 0x100u;

// --kind, or the kind told by the reference's extension.
enum class KindChoice { kFromExtension, kCrc, kMisr, kMd5 };

struct KindInfo {
  uint32_t kind = 0;        // VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR or kMd5Kind
  std::string extension;    // from the library: ".yuvs" or ".misr"; ".framemd5" for MD5
  std::string kindName;     // from the library: "CrcFile" or "MisrFile"; "Md5File"
  const char *label = "";   // how reports name the kind: "CRC", "MISR" or "MD5"
  const char *option = "";  // the --kind value: "crc", "misr" or "md5"
};

// What the library says about kind (VideoCRCGetCRCFileInfo); what the host
// says of the MD5 kind.
KindInfo DescribeKind(uint32_t kind);

// Whether the library's checker signs frames of this kind.
bool LibraryKind(uint32_t kind);

// The kind whose extension (the library's, dot included; for MD5 each of
// .framemd5, .md5 and .json) the last component of path ends in; false when
// it ends in none. Every front end tells a reference's kind by it, and
// refuses a kind given against it.
bool KindOfExtension(const std::string &path, uint32_t *kind);

// The --kind value that names kind ("crc", "misr" or "md5"), and back: false
// for text that names no kind.
const char *KindOption(uint32_t kind);
bool KindOfOption(const std::string &option, uint32_t *kind);

// Every --kind value, in table order: separator between them, last before
// the last one ("|" and "|": "crc|misr|md5"; ", " and " or ").
std::string KindOptions(const char *separator = "|", const char *last = "|");

// The kind of the reference at path: --kind when given, otherwise the one
// whose extension path ends in. A --kind that contradicts a known extension
// is refused. On failure returns false with a one-line *error.
bool ResolveKind(const std::string &path, KindChoice choice, uint32_t *kind, std::string *error);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_KIND_H
