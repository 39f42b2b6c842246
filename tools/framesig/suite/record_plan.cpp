#include "record_plan.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>

#include "golden.h"

#include "checker/md5_reference.h"

namespace framesig::suite {

namespace {

std::string Folder(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Where(const Manifest &manifest, const SuiteStream &stream) {
  return manifest.path + ": $.streams[" + std::to_string(stream.index) + "]";
}

// Why a reference cannot be recorded into its folder; empty when it can.
std::string FolderProblem(const std::string &folder) {
  struct stat info = {};
  if (stat(folder.c_str(), &info) != 0) {
    return errno == ENOENT
               ? "the folder " + folder + " does not exist; --record makes references, not folders"
               : "cannot reach the folder " + folder + ": " + strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) {
    return folder + " is not a folder";
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "cannot write into the folder " + folder + ": " + strerror(errno);
  }
  return std::string();
}

// The file a reference names, however it is spelled: an existing file by its
// device and inode, a file to be made by its folder's real path.
std::string FileIdentity(const std::string &reference) {
  struct stat info = {};
  if (stat(reference.c_str(), &info) == 0) {
    return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  char *real = realpath(Folder(reference).c_str(), nullptr);
  const std::string folder = real != nullptr ? real : Folder(reference);
  free(real);
  return "path " + folder + "/" + BaseName(reference);
}

}  // namespace

bool CheckRecordings(const Manifest &manifest, const std::vector<const SuiteStream *> &streams,
                     bool force, std::string *error) {
  std::map<std::string, const SuiteStream *> recorders;
  for (const SuiteStream *stream : streams) {
    if (stream->reference.empty() || !Records(stream->reference, true, force)) {
      continue;
    }
    // The recording goes into a file of the suite's own name first, whose
    // extension tells no MD5 format: it is written as a framemd5.
    host::Md5FileFormat format = host::Md5FileFormat::kFrameMd5;
    if (stream->kind == "md5" && host::Md5FileFormatOf(stream->reference, &format) &&
        format != host::Md5FileFormat::kFrameMd5) {
      *error = Where(manifest, *stream) +
               ".reference: the suite records MD5 references as "
               ".framemd5, not as " +
               stream->reference + " (framesig record -o writes .md5 and .json ones)";
      return false;
    }
    const std::string problem = FolderProblem(Folder(stream->reference));
    if (!problem.empty()) {
      *error = Where(manifest, *stream) + ".reference: " + problem;
      return false;
    }
    const auto seen = recorders.emplace(FileIdentity(stream->reference), stream);
    if (!seen.second) {
      const SuiteStream &first = *seen.first->second;
      *error = Where(manifest, first) + " (" + nlohmann::json(first.name).dump() +
               ") and $.streams[" + std::to_string(stream->index) + "] (" +
               nlohmann::json(stream->name).dump() + ") would both record " + stream->reference +
               ": give each its own reference, or record one of them (--filter)";
      return false;
    }
  }
  return true;
}

}  // namespace framesig::suite
