/*
 * Prepares reference files for the library's checker and binds the checker to them. For a check,
 * ReferenceCopy supplies a path that can be read repeatedly, InspectReference looks at the start
 * of that file to confirm its kind, and BindChecker splits the path into the handle's fields and
 * has the library open it. Because the path read may be a temporary copy, InspectReference and
 * BindChecker also take the name that their messages show. Length limits are tested before a name
 * is copied into the handle.
 */
#include "checker/reference.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framesig::host {

namespace {

// The first line of every MISR reference, as the library writes it.
constexpr const char kMisrTitle[] =
    "Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, "
    "width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC";
// sizeof counts the terminating NUL, which must not take part in the prefix comparison.
constexpr size_t kMisrTitleLength = sizeof kMisrTitle - 1;

// Longer than the title line, so a title with more after it is noticed.
constexpr size_t kFirstLineSize = 512;

// The handle's name fields hold 299 characters; the library composes paths
// of at most 599 and refuses longer ones.
constexpr size_t kMaxNameLength = sizeof(VideoCRCCheckerHandle::fileName) - 1;
constexpr size_t kMaxPathLength = 599;

// The title has to be the whole line: a line feed, a CR LF or the end of the text may follow it,
// but a further column makes the line something else.
bool StartsWithMisrTitle(const char *line) {
  if (strncmp(line, kMisrTitle, kMisrTitleLength) != 0) {
    return false;
  }
  const char *rest = line + kMisrTitleLength;
  return *rest == '\0' || strcmp(rest, "\n") == 0 || strcmp(rest, "\r\n") == 0;
}

bool InspectMisr(const std::string &path, const char *firstLine, std::string *error) {
  if (!StartsWithMisrTitle(firstLine)) {
    *error = path + " does not start with the MISR title line, so it is not a MISR reference";
    return false;
  }
  return true;
}

bool InspectCrc(FILE *file, const std::string &path, const char *firstLine, std::string *error) {
  // This test has to come before the number is read: the title begins with D, a hexadecimal digit,
  // so "%x" would accept it as the value 13. Comparing just the prefix also catches a title with
  // more text after it.
  if (strncmp(firstLine, kMisrTitle, kMisrTitleLength) == 0) {
    *error = path + " starts with the MISR title line: it is a MISR reference, not a CRC reference";
    return false;
  }
  // The library reads CRC values with "%x"; the first one must be there.
  rewind(file);
  // The first line was already consumed by the caller, hence the rewind above. The space in the
  // format skips leading blanks and empty lines.
  unsigned value = 0;
  if (fscanf(file, " %x", &value) != 1) {
    *error = path + " does not start with a hexadecimal CRC value, so it is not a CRC reference";
    return false;
  }
  return true;
}

// Splits path into the directory part, with its trailing '/', and the name.
void SplitPath(const std::string &path, std::string *dir, std::string *name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

// Tells whether the split path fits the handle. The directory's own length matters just for a
// generating checker, where it is copied into outputDir; a checking one gets it as an argument of
// configure.
bool FitsHandle(const std::string &path, const std::string &dir, const std::string &name,
                bool generate, std::string *error, int *reason) {
  // A path such as "refs/" splits into the directory "refs/" and an empty name.
  if (name.empty()) {
    *error = path + " names a directory, not a reference file";
    *reason = EISDIR;
    return false;
  }
  if (name.size() > kMaxNameLength || (generate && dir.size() > kMaxNameLength) ||
      path.size() > kMaxPathLength) {
    *error = "the path " + path + " is too long: the library takes names of at most " +
             std::to_string(kMaxNameLength) + " characters and paths of at most " +
             std::to_string(kMaxPathLength);
    *reason = ENAMETOOLONG;
    return false;
  }
  return true;
}

// The text must have passed FitsHandle, as nothing here checks its length. The copy includes the
// NUL, so a name of kMaxNameLength characters fills the field exactly.
void CopyName(char (&field)[sizeof(VideoCRCCheckerHandle::fileName)], const std::string &text) {
  memcpy(field, text.c_str(), text.size() + 1);
}

constexpr size_t kCopyBufferSize = 64 * 1024;
constexpr const char kDefaultTempDir[] = "/tmp";

// The extension of path, with its dot ("" when there is none), so that the
// copy reads as the same kind.
std::string Extension(const std::string &path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "a.b/ref" has no extension, while
  // "a.b/ref.crc" has ".crc".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string();
  }
  return path.substr(dot);
}

// Copies everything from in to out. Returns 0, or the errno of the failure.
int CopyAll(int in, int out) {
  char buffer[kCopyBufferSize];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) {
      return 0;
    }
    if (got < 0) {
      // A signal that interrupts the read has cost no data, so the read is simply repeated.
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      // write may take less than it was offered: if 4096 of 65536 bytes go out, the next round
      // offers the remaining 61440. An interrupted write adds nothing to done and is tried again.
      const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno != EINTR) {
        return errno;
      }
      done += put > 0 ? put : 0;
    }
  }
}

std::string Reason(int error) {
  return error != 0 ? std::string(": ") + strerror(error) : std::string();
}

}  // namespace

// Opens readPath but names path in each message. ok stays false unless one of the two content
// checks accepts the first line, and the file is closed on every way out after a successful open.
bool InspectReference(const std::string &readPath, const std::string &path, uint32_t kind,
                      std::string *error) {
  FILE *file = fopen(readPath.c_str(), "r");
  if (file == nullptr) {
    *error = "cannot open reference " + path + ": " + strerror(errno);
    return false;
  }
  struct stat info = {};
  bool ok = false;
  char firstLine[kFirstLineSize] = {};
  // The order of these tests matters: a directory can be opened for reading on some systems, so it
  // is recognised before fgets would fail on it with a less helpful message.
  if (fstat(fileno(file), &info) != 0) {
    *error = "cannot inspect reference " + path + ": " + strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    *error = "reference " + path + " is a directory";
  } else if (fgets(firstLine, sizeof firstLine, file) == nullptr) {
    *error = ferror(file) ? "cannot read reference " + path + ": " + strerror(errno)
                          : "reference " + path + " is empty";
  } else if (kind == VIDEO_CRC_MODE_MISR) {
    ok = InspectMisr(path, firstLine, error);
  } else {
    ok = InspectCrc(file, path, firstLine, error);
  }
  fclose(file);
  return ok;
}

// copied_ is set only once path_ names the temporary file, so the user's own reference is not
// removed here.
ReferenceCopy::~ReferenceCopy() {
  if (copied_) {
    unlink(path_.c_str());
  }
}

bool ReferenceCopy::Open(const std::string &path, std::string *error) {
  path_ = path;
  struct stat info = {};
  // A missing file or a directory is named by InspectReference.
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    // path_ already names the original, which is used where it is. A path that stat cannot find
    // also succeeds here and fails later, when it is opened.
    return true;
  }
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = "cannot open reference " + path + ": " + strerror(errno);
    return false;
  }
  const char *tmp = getenv("TMPDIR");
  const std::string extension = Extension(path);
  // The six X must stand directly before the extension, whose length mkstemps is told; it replaces
  // them in name itself. For /dev/fd/63, which has no extension, the name ends in the replaced
  // characters.
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : kDefaultTempDir) +
                     "/framesig-reference-XXXXXX" + extension;
  // mkstemps creates the file with mode 0600.
  const int out = mkstemps(&name[0], static_cast<int>(extension.size()));
  if (out < 0) {
    *error = "cannot copy reference " + path + " (it cannot be read twice): cannot create " + name +
             ": " + strerror(errno);
    close(in);
    return false;
  }
  path_ = name;
  // Set before the copying starts, so that the destructor also removes a copy that stopped
  // halfway.
  copied_ = true;
  const int failure = CopyAll(in, out);
  close(in);
  // A write error can surface as late as close, so its result counts too. When the copying failed
  // as well, the message gives that earlier error.
  const bool closed = close(out) == 0;
  if (failure != 0 || !closed) {
    *error = "cannot copy reference " + path + " into " + name + ": " +
             strerror(failure != 0 ? failure : errno);
    return false;
  }
  return true;
}

bool FitsChecker(const std::string &path, bool generate, std::string *error, int *reason) {
  std::string dir;
  std::string name;
  SplitPath(path, &dir, &name);
  int ignored = 0;
  return FitsHandle(path, dir, name, generate, error, reason != nullptr ? reason : &ignored);
}

// Runs in a fixed order: check the lengths, initialise the handle, fill in names and modes, then
// configure. Once initialisation has succeeded, a failure destroys the handle before returning, so
// the caller has nothing to release.
bool BindChecker(VideoCRCCheckerHandle *handle, const std::string &path, const std::string &shown,
                 const CheckerSettings &settings, std::string *error, int *reason) {
  int ignored = 0;
  int &why = reason != nullptr ? *reason : ignored;
  why = 0;
  std::string dir;
  std::string name;
  SplitPath(path, &dir, &name);
  if (!FitsHandle(path, dir, name, settings.generate, error, &why)) {
    return false;
  }
  if (VideoCRCCheckerInit(handle, settings.generate ? 1 : 0, settings.kind) != VIDEO_CRC_OK) {
    *error = "the library refused to set up a checker";
    return false;
  }
  // Tests whether a mask is present, not its value: a mask of 0 is set like any other. It is set
  // before configure, so it already applies while the file is opened.
  if (settings.logMask) {
    handle->ops.setLogMask(static_cast<int32_t>(*settings.logMask));
  }
  CopyName(handle->fileName, name);
  if (settings.generate) {
    CopyName(handle->outputDir, dir);
  }
  handle->skipDuplicates = settings.skipDuplicates ? 1 : 0;
  handle->ops.setCheckMode(handle,
                           settings.search ? VIDEO_CRC_CHECK_SEARCH : VIDEO_CRC_CHECK_SEQUENTIAL);
  // Cleared first, so that an error left by some earlier call is not reported as the reason for
  // this one.
  errno = 0;
  const int32_t status = handle->ops.configure(handle, settings.generate ? "" : dir.c_str());
  // Saved at once, because destroy below may change errno.
  const int openError = errno;
  if (status == VIDEO_CRC_OK) {
    return true;
  }
  handle->ops.destroy(handle);
  // An empty reference is no system error, so why keeps the 0 it was given at the start.
  if (status == VIDEO_CRC_ERR_EMPTY_REF) {
    *error = "reference " + shown + " is empty";
    return false;
  }
  // A failure that left no errno still gives the caller a nonzero reason, EIO; the message then
  // ends without one, since Reason(0) is empty.
  why = openError != 0 ? openError : EIO;
  if (settings.generate) {
    *error = "cannot create " + shown + Reason(openError);
  } else {
    *error = "cannot open reference " + shown + Reason(openError);
  }
  return false;
}

}  // namespace framesig::host
