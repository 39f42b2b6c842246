/*
 * Runs a decode that records per-frame MD5 references into a temporary directory and points the
 * manifest's streams at them. Record must come before whatever reads those references, and the
 * object must outlive that reader, because its destructor deletes the directory.
 */
#include "frames_from.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "checker/kind.h"

namespace framesig::suite {

namespace {

constexpr mode_t kFolderMode = 0777;

// "refs/a.md5" gives "refs", and a bare "a.md5" gives the current directory.
std::string Folder(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

FramesFromRun::~FramesFromRun() {
  if (dir_.empty()) {
    return;
  }
  if (DIR *dir = opendir(dir_.c_str())) {
    while (const dirent *entry = readdir(dir)) {
      // rmdir removes only an empty directory, so the files go first.
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
        unlink((dir_ + "/" + entry->d_name).c_str());
      }
    }
    closedir(dir);
  }
  rmdir(dir_.c_str());
}

bool FramesFromRun::Record(Manifest *manifest, const RunSettings &settings, std::string *error) {
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                        "/framesig-frames-from-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    *error = "cannot make a temporary directory " + pattern + ": " + strerror(errno);
    return false;
  }
  // mkdtemp has replaced the X's in place. dir_ is set only after it succeeds, so the destructor
  // never touches a directory that was not made here.
  dir_ = pattern;
  Manifest trusted = *manifest;
  trusted.streams.clear();
  for (SuiteStream &stream : manifest->streams) {
    if (stream.streamMd5.empty() || stream.bitstream.empty()) {
      continue;
    }
    // stream refers into the caller's manifest, so the path is set there first and the copy below
    // records to the same file. Stream 7 gets "7" plus the MD5 extension.
    stream.reference =
        dir_ + "/" + std::to_string(stream.index) + host::DescribeKind(host::kMd5Kind).extension;
    stream.referenceOptional = true;
    trusted.streams.push_back(stream);
    // Recorded as it is: no expectation turns the trusted decode's result.
    trusted.streams.back().expectFail = false;
    trusted.streams.back().flaky = false;
  }
  if (trusted.streams.empty()) {
    return true;
  }
  RunSettings record = settings;
  record.record = true;
  record.force = false;
  record.quiet = true;
  SuiteReport ignored;
  return RunSuite(trusted, record, &ignored, error);
}

bool MakeReferenceFolders(const Manifest &manifest, std::string *error) {
  for (const SuiteStream &stream : manifest.streams) {
    if (stream.reference.empty()) {
      continue;
    }
    const std::string folder = Folder(stream.reference);
    // An existing folder is fine, as several references can share one. Only the last level is
    // made, so its parent must exist.
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      *error = "cannot make " + folder + " for the per-frame references: " + strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace framesig::suite
