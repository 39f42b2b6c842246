/*
 * Maps reference kinds to their labels, option names and file extensions, and settles which kind a
 * reference path has. One table drives the look-ups and the lists in messages; for the library's
 * own kinds the extension and kind name are asked of the library through a short-lived handle,
 * while the MD5 kind's come from the table. ResolveKind ties these together: it takes the kind
 * from the extension or from an explicit choice, and refuses a path where the two disagree.
 */
#include "checker/kind.h"

#include "framesig.h"

namespace framesig::host {

namespace {

// Every kind, in the order messages name them. The library names its own
// kinds' extension and file kind; the MD5 kind's are here.
struct KindEntry {
  uint32_t kind;
  KindChoice choice;
  const char *label;
  const char *option;
  // Unused slots are null. The first entry is the one DescribeKind reports as the kind's
  // extension.
  const char *extensions[3];  // the MD5 kind's; the library's kinds ask it
  const char *kindName;
};

constexpr KindEntry kKinds[] = {
    {VIDEO_CRC_MODE_CRC, KindChoice::kCrc, "CRC", "crc", {}, ""},
    {VIDEO_CRC_MODE_MISR, KindChoice::kMisr, "MISR", "misr", {}, ""},
    {kMd5Kind, KindChoice::kMd5, "MD5", "md5", {".framemd5", ".md5", ".json"}, "Md5File"},
};

const KindEntry *FindKind(uint32_t kind) {
  for (const KindEntry &entry : kKinds) {
    if (entry.kind == kind) {
      return &entry;
    }
  }
  return nullptr;
}

// A failed query and a null text both become an empty string, since building a std::string from
// null is undefined.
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
  // A dot in a directory name does not count: in "out/v1.2/ref" the last dot is at 6 but the name
  // starts at 9, so there is no extension. For "ref.tar.md5" the result is ".md5".
  if (dot == std::string::npos || dot < base) {
    return std::string();
  }
  return path.substr(dot);
}

bool HasExtension(const KindEntry &entry, const std::string &extension) {
  // The library's kinds have one extension each, fetched anew on each call; the MD5 kind accepts
  // any in its table row. The comparison is case-sensitive.
  if (LibraryKind(entry.kind)) {
    return DescribeKind(entry.kind).extension == extension;
  }
  for (const char *own : entry.extensions) {
    if (own != nullptr && extension == own) {
      return true;
    }
  }
  return false;
}

// "name it .yuvs (CRC), .misr (MISR) or .framemd5, .md5 or .json (MD5)".
std::string ExtensionList() {
  std::string text;
  const size_t count = sizeof kKinds / sizeof kKinds[0];
  for (size_t i = 0; i < count; ++i) {
    const KindEntry &entry = kKinds[i];
    std::string extensions;
    if (LibraryKind(entry.kind)) {
      extensions = DescribeKind(entry.kind).extension;
    } else {
      for (const char *own : entry.extensions) {
        extensions += extensions.empty() ? own : std::string(", ") + own;
      }
    }
    text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + extensions + " (" + entry.label + ")";
  }
  return text;
}

}  // namespace

KindInfo DescribeKind(uint32_t kind) {
  KindInfo info;
  info.kind = kind;
  const KindEntry *entry = FindKind(kind);
  // A kind that is not in the table also goes to the library; if the library refuses it, extension
  // and kindName stay as KindInfo initialises them.
  if (entry != nullptr && !LibraryKind(kind)) {
    info.extension = entry->extensions[0];
    info.kindName = entry->kindName;
  } else {
    VideoCRCCheckerHandle handle;
    if (VideoCRCCheckerInit(&handle, 0, kind) == VIDEO_CRC_OK) {
      info.extension = FileInfo(&handle, VIDEO_CRC_INFO_EXTENSION);
      info.kindName = FileInfo(&handle, VIDEO_CRC_INFO_KIND_NAME);
    }
  }
  info.label = entry != nullptr ? entry->label : "CRC";
  info.option = KindOption(kind);
  return info;
}

bool LibraryKind(uint32_t kind) {
  return kind == VIDEO_CRC_MODE_CRC || kind == VIDEO_CRC_MODE_MISR;
}

bool KindOfExtension(const std::string &path, uint32_t *kind) {
  const std::string extension = Extension(path);
  if (extension.empty()) {
    return false;
  }
  // The first matching entry wins, so table order would decide if two kinds shared an extension.
  // *kind is written only on a match.
  for (const KindEntry &entry : kKinds) {
    if (HasExtension(entry, extension)) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

const char *KindOption(uint32_t kind) {
  const KindEntry *entry = FindKind(kind);
  return entry != nullptr ? entry->option : "crc";
}

bool KindOfOption(const std::string &option, uint32_t *kind) {
  for (const KindEntry &entry : kKinds) {
    if (option == entry.option) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

// The separator goes between entries except before the final one, which gets last: with ", " and "
// or " the result is "crc, misr or md5".
std::string KindOptions(const char *separator, const char *last) {
  std::string text;
  const size_t count = sizeof kKinds / sizeof kKinds[0];
  for (size_t i = 0; i < count; ++i) {
    text += std::string(i == 0 ? "" : i + 1 == count ? last : separator) + kKinds[i].option;
  }
  return text;
}

bool ResolveKind(const std::string &path, KindChoice choice, uint32_t *kind, std::string *error) {
  // The library reads and writes references as files of its own.
  if (path == "-") {
    *error = "a reference is a file: '-' (standard input or output) cannot be one";
    return false;
  }
  // This initial value is not used as an answer: byExtension is read only when known is true.
  uint32_t byExtension = VIDEO_CRC_MODE_CRC;
  const bool known = KindOfExtension(path, &byExtension);
  if (choice == KindChoice::kFromExtension) {
    if (!known) {
      *error = "cannot tell the kind of " + path + " from its extension: name it " +
               ExtensionList() + ", or give --kind " + KindOptions();
      return false;
    }
    *kind = byExtension;
    return true;
  }
  // An explicit choice is translated through the table, which has one row for each of the CRC,
  // MISR and MD5 choices.
  for (const KindEntry &entry : kKinds) {
    if (entry.choice == choice) {
      *kind = entry.kind;
    }
  }
  // Only a recognised extension can contradict the choice: "ref.txt" with the MD5 choice is
  // accepted, "ref.md5" with the CRC choice is refused. *kind already holds the chosen kind on
  // this failure, so callers must go by the return value.
  if (known && byExtension != *kind) {
    const KindInfo named = DescribeKind(byExtension);
    *error = path + " has the extension " + Extension(path) + " of a " + named.label +
             " reference (" + named.kindName + "), but --kind " + DescribeKind(*kind).option +
             " was given";
    return false;
  }
  return true;
}

}  // namespace framesig::host
