/*
 * Gathers the facts of one run from the system and folds the facts of several runs into one
 * record. CollectRunFacts reads the host name, uname and two system files through ValueOf; what
 * cannot be read stays empty. It leaves the duration to its caller, since the run has only begun.
 * AddRunFacts joins differing texts through AddValue and keeps the decoders sorted, so their order
 * does not depend on the order of the merge.
 */
#include "run_facts.h"

#include <limits.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "program/program.h"

namespace framesig::suite {

namespace {

// The value of the first line of file that starts with key, up to the end
// of the line; empty when none does.
std::string ValueOf(const char *file, const std::string &key, char separator) {
  // A file that cannot be opened yields no lines, so the result is empty, as for a missing key.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) {
      continue;
    }
    // The search starts behind the key, so blanks between the two are skipped: "model name : X"
    // gives " X", trimmed below to "X".
    const size_t at = line.find(separator, key.size());
    if (at == std::string::npos) {
      continue;
    }
    std::string value = line.substr(at + 1);
    // For a value of blanks alone the search returns npos, and erase then clears the whole string.
    value.erase(0, value.find_first_not_of(" \t\""));
    while (!value.empty() && (value.back() == '"' || value.back() == ' ')) {
      value.pop_back();
    }
    return value;
  }
  return std::string();
}

std::string WithDetail(const std::string &text, const std::string &detail) {
  return detail.empty() ? text : text + " (" + detail + ")";
}

void AddValue(const std::string &value, std::string *merged) {
  if (value.empty()) {
    return;
  }
  size_t at = 0;
  // Compares whole entries, so "host" is still added to "host-a, host-b". There the entries are at
  // 0 to 6 and 8 to 14; the next start, 16, is past the end and stops the loop.
  while (at <= merged->size()) {
    const size_t end = std::min(merged->find(", ", at), merged->size());
    if (merged->compare(at, end - at, value) == 0 && end - at == value.size()) {
      return;
    }
    at = end + 2;
  }
  *merged += (merged->empty() ? "" : ", ") + value;
}

}  // namespace

void AddRunFacts(const RunFacts &run, RunFacts *merged) {
  // An empty start time marks facts that were never collected, so nothing is merged from them.
  if (run.started.empty()) {
    return;
  }
  AddValue(run.version, &merged->version);
  AddValue(run.host, &merged->host);
  AddValue(run.os, &merged->os);
  AddValue(run.cpu, &merged->cpu);
  AddValue(run.remote, &merged->remote);
  std::set<std::string> decoders(merged->decoders.begin(), merged->decoders.end());
  decoders.insert(run.decoders.begin(), run.decoders.end());
  merged->decoders.assign(decoders.begin(), decoders.end());
  // The times have one fixed layout from year down to second, so comparing them as text orders
  // them by time.
  if (merged->started.empty() || run.started < merged->started) {
    merged->started = run.started;
  }
  merged->seconds = std::max(merged->seconds, run.seconds);
}

std::string UtcTime(double secondsSinceEpoch) {
  const time_t seconds = static_cast<time_t>(secondsSinceEpoch);
  struct tm utc = {};
  gmtime_r(&seconds, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

RunFacts CollectRunFacts(const std::vector<const SuiteStream *> &streams,
                         const std::string &remote) {
  RunFacts facts;
  facts.version = cli::kProgramVersion;
  // Zeroed and offered one byte short, so the name is terminated even if it was cut.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    facts.host = host;
  }
  struct utsname system = {};
  if (uname(&system) == 0) {
    facts.os = WithDetail(std::string(system.sysname) + " " + system.release,
                          ValueOf("/etc/os-release", "PRETTY_NAME", '='));
    // x86 names its model; Arm boards their hardware, where anything.
    std::string model = ValueOf("/proc/cpuinfo", "model name", ':');
    if (model.empty()) {
      model = ValueOf("/proc/cpuinfo", "Hardware", ':');
    }
    facts.cpu = WithDetail(system.machine, model);
  }
  facts.remote = remote;
  // Sorted: the facts of shards add up to those of the whole run.
  std::set<std::string> decoders;
  for (const SuiteStream *stream : streams) {
    // A stream without a bitstream adds no decoder to the list.
    if (!stream->bitstream.empty()) {
      decoders.insert(stream->decoder);
    }
  }
  facts.decoders.assign(decoders.begin(), decoders.end());
  facts.started = UtcTime(static_cast<double>(time(nullptr)));
  return facts;
}

}  // namespace framesig::suite
