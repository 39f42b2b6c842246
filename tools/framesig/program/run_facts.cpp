/*
 * Keeps one process-wide record of the run, filled in by NoteRun and handed out by reference
 * through ThisRun. A date or host name the system cannot give becomes "unknown" instead of
 * stopping the run.
 */
#include "run_facts.h"

#include <time.h>
#include <unistd.h>

#include <vector>

#include "program.h"
#include "shell_words.h"

namespace framesig::cli {

namespace {

// HOST_NAME_MAX is 64 on Linux; a longer name is cut, not lost.
constexpr size_t kHostNameBytes = 256;

RunFacts &Facts() {
  // Built on first use, so the version is there even before NoteRun.
  static RunFacts facts{"", kProgramVersion, "", ""};
  return facts;
}

std::string UtcNow() {
  const time_t now = time(nullptr);
  struct tm utc;
  char text[32];
  if (gmtime_r(&now, &utc) == nullptr ||
      strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
    return "unknown";
  }
  return text;
}

std::string HostName() {
  char name[kHostNameBytes] = {};
  // The last byte is held back and stays zero, so a name that was cut still ends.
  if (gethostname(name, sizeof name - 1) != 0) {
    return "unknown";
  }
  return name;
}

}  // namespace

void NoteRun(int argc, char **argv) {
  RunFacts &facts = Facts();
  facts.date = UtcNow();
  facts.host = HostName();
  std::vector<std::string> words(argv, argv + argc);
  facts.command = ReadableCommand(words);
}

const RunFacts &ThisRun() {
  return Facts();
}

}  // namespace framesig::cli
