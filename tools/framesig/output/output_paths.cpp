/*
 * Compares every file a run would write with every file it reads, and with the other outputs,
 * before any is opened. CheckOutputPaths gathers the two lists from the options, tests them pair
 * by pair and then asks whether an existing reference may be replaced. Nothing is created or
 * changed here; the first conflict found sets the error and ends the check.
 */
#include "output/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "checker/recording_target.h"
#include "output/report.h"

namespace framesig::cli {

namespace {

bool SameInode(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// stat follows symbolic links, so two names of one file compare equal. A path that does not exist
// yet gives false, which is why the callers compare the names as well.
bool SameFile(const std::string &a, const std::string &b) {
  struct stat first = {};
  struct stat second = {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && SameInode(first, second);
}

// Whether path is the regular file that standard input reads: "- < X"
// with X as an output would empty X before it is read.
bool IsStandardInput(const std::string &path) {
  struct stat input = {};
  struct stat output = {};
  return fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode) &&
         stat(path.c_str(), &output) == 0 && SameInode(input, output);
}

// A reference is replaced only when asked: a second record of a clip into
// the same name would otherwise lose the first without a word.
bool CheckReplacement(const Options &options, std::string *error) {
  // Only a non-empty regular file counts as a reference worth keeping. An empty file or a device
  // such as /dev/null is accepted without --force.
  struct stat info = {};
  if (options.command != Command::kRecord || options.force ||
      stat(options.reference.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return true;
  }
  *error = options.reference + " already holds a reference; give --force to replace it";
  return false;
}

}  // namespace

bool CheckOutputPaths(const Options &options, std::string *error) {
  const bool record = options.command == Command::kRecord;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  if (options.input != "-") {
    inputs.push_back(options.input);
  }
  if (record) {
    outputs.push_back(options.reference);
    const host::RecordingTarget target(options.reference);
    // The recording may be written to a second path first. That path is an output too, and must
    // not hit an input or a report.
    if (target.partial()) {
      outputs.push_back(target.path());
    }
  } else {
    inputs.push_back(options.reference);
  }
  // Two reports on one stream would mix their text. With both --json and --html on standard output
  // the count is 2 and the run is refused.
  int onStdout = 0;
  for (const std::string *report : {&options.jsonPath, &options.junitPath, &options.htmlPath}) {
    onStdout += *report == kStdoutPath ? 1 : 0;
  }
  if (onStdout > 1) {
    *error = "only one of --json, --junit and --html can go to standard output";
    return false;
  }
  for (const std::string *report : {&options.jsonPath, &options.junitPath, &options.htmlPath}) {
    if (!report->empty() && *report != kStdoutPath) {
      outputs.push_back(*report);
    }
  }
  for (size_t o = 0; o < outputs.size(); ++o) {
    if (options.input == "-" && IsStandardInput(outputs[o])) {
      *error = "writing " + outputs[o] + " would overwrite standard input, which reads it";
      return false;
    }
    for (const std::string &input : inputs) {
      if (outputs[o] == input || SameFile(outputs[o], input)) {
        *error = "writing " + outputs[o] + " would overwrite the input " + input;
        return false;
      }
    }
    // Starting at o + 1 tests each pair once: three outputs give 0-1, 0-2 and 1-2.
    for (size_t other = o + 1; other < outputs.size(); ++other) {
      if (outputs[o] == outputs[other] || SameFile(outputs[o], outputs[other])) {
        *error = outputs[o] + " is named as two outputs";
        return false;
      }
    }
  }
  // Comes last, so --force lifts only this refusal and never the overlaps tested above.
  return CheckReplacement(options, error);
}

}  // namespace framesig::cli
