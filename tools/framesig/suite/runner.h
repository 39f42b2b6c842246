// Runs the selected streams of a manifest, up to N at a time, each in
// processes of its own: one stream's crash, hang or failure never touches
// another. Ctrl-C (or SIGTERM) stops every child and ends the run with the
// streams that finished.
#ifndef FRAMESIG_TOOLS_SUITE_RUNNER_H
#define FRAMESIG_TOOLS_SUITE_RUNNER_H

#include <string>
#include <vector>

#include "child_process.h"
#include "manifest.h"
#include "shard.h"
#include "suite_report.h"

namespace framesig::suite {

struct RunSettings {
  size_t jobs = 1;
  double defaultTimeout = 0;  // for streams the manifest gives none
  bool record = false;
  bool force = false;
  bool quiet = false;                // no line per finished stream
  std::vector<std::string> filters;  // fnmatch globs; empty: every stream
  Shard shard;
  CommandEntry entry;
  std::string remote;     // the board decoders run on ("HOST", "adb:SERIAL"); empty: here
  std::string sshConfig;  // ssh -F FILE; empty: the user's own configuration
  size_t retries = 0;     // runs more of a stream whose connection to the board was lost
  // Decodes of each stream (--repeat): a frame whose signature changes
  // between them is nondeterministic, and its stream flaky, not failed.
  size_t repeat = 1;
  std::string framesFrom;  // the decoder that records per-frame references; empty: the stream's
  std::string dumpDir;     // --dump-failed: each check dumps into DIR/STREAM; empty: none
  uint64_t dumpLimit = 0;  // --dump-limit; 0: the check's default
};

// The streams of the manifest the filters and the shard select, in order.
std::vector<const SuiteStream *> SelectStreams(const Manifest &manifest,
                                               const RunSettings &settings);

// Runs them; *report holds the outcomes in manifest order. Returns false
// with the reason when the run could not start at all.
bool RunSuite(const Manifest &manifest, const RunSettings &settings, SuiteReport *report,
              std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_RUNNER_H
