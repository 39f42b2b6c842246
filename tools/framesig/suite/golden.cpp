/*
 * Decides whether a reference gets recorded, names the temporary files of that recording, and
 * moves a finished one into place or words the message when there is none. The path from
 * PartialPath ties the rest together: RecordFiles derives the companion names from it,
 * NotRecordedReason removes those names from a message, and InstallGolden renames or links it to
 * the reference. The recording lies beside the reference because rename() and link() work only
 * within one file system.
 */
#include "golden.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "checker/reference_lock.h"
#include "checker/reference_sidecar.h"

namespace framesig::suite {

namespace {

// Where `framesig record -o FILE` keeps its frames until the run succeeds.
constexpr const char kRecordPartialSuffix[] = ".partial";
constexpr const char kClauseSeparator[] = "; ";

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again.
void ReplaceAll(std::string *text, const std::string &from, const std::string &to) {
  for (size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// line without its parenthesized parts and its "; " clauses but the first
// that mention name.
std::string DropClausesNaming(const std::string &line, const std::string &name) {
  // With name "p", "bad (see p); wrote p; 3 left" loses the parenthesis first and the middle
  // clause next, leaving "bad; 3 left". The first clause stays even when it mentions name, so the
  // message keeps its headline.
  std::string kept = line;
  size_t open = 0;
  while ((open = kept.find(" (", open)) != std::string::npos) {
    const size_t close = kept.find(')', open);
    if (close != std::string::npos && kept.find(name, open) < close) {
      kept.erase(open, close + 1 - open);
    } else {
      ++open;
    }
  }
  std::string out;
  size_t start = 0;
  for (bool first = true; start <= kept.size(); first = false) {
    const size_t end = std::min(kept.find(kClauseSeparator, start), kept.size());
    const std::string clause = kept.substr(start, end - start);
    if (first || clause.find(name) == std::string::npos) {
      out += (first ? "" : kClauseSeparator) + clause;
    }
    start = end + strlen(kClauseSeparator);
  }
  return out;
}

}  // namespace

bool Exists(const std::string &path) {
  // lstat() does not follow links, so a dangling symbolic link counts as existing.
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0;
}

bool Records(const std::string &reference, bool record, bool force) {
  return record && (force || !Exists(reference));
}

// The process id keeps concurrent runs apart, and the stream's index keeps apart streams of one
// run that share a reference: stream 2 of process 41 writes a.crc.suite-41-2 for a.crc.
std::string PartialPath(const std::string &reference, size_t stream) {
  return reference + ".suite-" + std::to_string(getpid()) + "-" + std::to_string(stream);
}

std::vector<std::string> RecordFiles(const std::string &partial) {
  const std::string sidecar = host::SidecarPath(partial);
  return {partial, partial + kRecordPartialSuffix, partial + host::kLockSuffix, sidecar,
          sidecar + kRecordPartialSuffix};
}

std::string NotRecordedReason(const std::string &reason, const std::string &partial,
                              const std::string &reference) {
  // Just the first line is reworded; the lines after it are appended unchanged.
  const size_t lineEnd = std::min(reason.find('\n'), reason.size());
  std::string first = DropClausesNaming(reason.substr(0, lineEnd), partial);
  // partial last: it starts the other files' names.
  const std::vector<std::string> files = RecordFiles(partial);
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    ReplaceAll(&first, *file, "the recording of " + reference);
  }
  first += kClauseSeparator + reference + (Exists(reference) ? " is unchanged" : " was not made") +
           ", nothing recorded was kept";
  return first + reason.substr(lineEnd);
}

namespace {

// The record's sidecar follows its reference; with none, the sidecar of
// the reference it replaced goes.
bool InstallSidecar(const std::string &partial, const std::string &reference, std::string *error) {
  const std::string recorded = host::SidecarPath(partial);
  if (!Exists(recorded)) {
    host::RemoveSidecar(reference);
    return true;
  }
  if (rename(recorded.c_str(), host::SidecarPath(reference).c_str()) == 0) {
    return true;
  }
  *error = "cannot put the sidecar of " + reference + " at " + host::SidecarPath(reference) + ": " +
           strerror(errno);
  // The reference has already been replaced here, so its old sidecar would describe frames that
  // are gone; both sidecars are removed.
  unlink(recorded.c_str());
  host::RemoveSidecar(reference);
  return false;
}

}  // namespace

bool InstallGolden(const std::string &partial, const std::string &reference, bool replace,
                   std::string *error) {
  if (replace) {
    if (rename(partial.c_str(), reference.c_str()) == 0) {
      return InstallSidecar(partial, reference, error);
    }
  } else if (link(partial.c_str(), reference.c_str()) == 0) {
    // link() refuses to replace: a reference that appeared meanwhile stays.
    unlink(partial.c_str());
    return InstallSidecar(partial, reference, error);
  }
  *error = "cannot put the recorded reference at " + reference + ": " + strerror(errno);
  // The message is built before these calls because unlink() may change errno.
  unlink(partial.c_str());
  unlink(host::SidecarPath(partial).c_str());
  return false;
}

}  // namespace framesig::suite
