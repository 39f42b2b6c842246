// Reference files: a look at a reference before it is used, and binding a
// checker to its reference or output file.
#ifndef FRAMESIG_HOST_REFERENCE_H
#define FRAMESIG_HOST_REFERENCE_H

#include <stdint.h>

#include <optional>
#include <string>

#include "framesig.h"

namespace framesig::host {

struct CheckerSettings {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  bool generate = false;
  // The process's log mask from the binding on; none leaves it as it is (the
  // Python package's mask is its user's).
  std::optional<uint32_t> logMask = 0u;
  bool skipDuplicates = false;
  bool search = false;
};

// Makes sure that the reference at path can be read and is of the given
// kind: a MISR reference starts with the MISR title line, a CRC reference
// with a hexadecimal CRC value. The library reads either kind of file as
// whatever it was told, so a reference of the other kind would give
// verdicts about nonsense. On a problem returns false with a one-line
// *error that calls the reference name.
bool InspectReference(const std::string &path, const std::string &name, uint32_t kind,
                      std::string *error);
// The same, naming the reference by its path.
inline bool InspectReference(const std::string &path, uint32_t kind, std::string *error) {
  return InspectReference(path, path, kind, error);
}

// A reference the library can read more than once and seek in: a regular
// file is used where it is; a pipe, FIFO or device (--ref <(...)) is first
// copied into a private temporary file (mode 0600, in $TMPDIR or /tmp),
// which is removed when this object goes.
class ReferenceCopy {
 public:
  ReferenceCopy() = default;
  ~ReferenceCopy();
  ReferenceCopy(const ReferenceCopy &) = delete;
  ReferenceCopy &operator=(const ReferenceCopy &) = delete;

  // On failure returns false with a one-line *error.
  bool Open(const std::string &path, std::string *error);
  // Where the library reads the reference.
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool copied_ = false;
};

// Whether a checker can be bound to path (generate: as the file it
// creates): the library's handle holds names and paths of a limited length.
// On failure returns false with a one-line *error and *reason (when given)
// EISDIR (path names a directory) or ENAMETOOLONG.
bool FitsChecker(const std::string &path, bool generate, std::string *error, int *reason = nullptr);

// Initialises *handle with the settings and binds it: a generating checker
// creates path (replacing an existing file), a checking checker opens it.
// On failure returns false with a one-line *error that calls the file
// name, and *reason (when given) the errno: that of FitsChecker or of
// opening the file, 0 when the library refused the checker or the
// reference is empty. The handle is then bound to nothing.
bool BindChecker(VideoCRCCheckerHandle *handle, const std::string &path, const std::string &name,
                 const CheckerSettings &settings, std::string *error, int *reason = nullptr);
// The same, naming the file by its path.
inline bool BindChecker(VideoCRCCheckerHandle *handle, const std::string &path,
                        const CheckerSettings &settings, std::string *error) {
  return BindChecker(handle, path, path, settings, error);
}

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_REFERENCE_H
