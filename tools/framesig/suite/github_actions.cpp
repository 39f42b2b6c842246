#include "github_actions.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "report_formats.h"

namespace framesig::suite {

namespace {

std::string Escape(const std::string &text, bool property) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The reason, the causes and where the stream first diverged, as far as
// the stream has them.
std::string CauseSummary(const StreamOutcome &stream) {
  std::string summary = stream.reason.empty() ? ResultName(stream.result) : stream.reason;
  const std::string causes = CausesText(stream.causes);
  if (causes != "-") {
    summary += "\ncauses: " + causes;
  }
  const std::string divergence = DivergenceText(stream.firstDivergence);
  if (divergence != "-") {
    summary += "\nfirst divergence: " + divergence;
  }
  return summary;
}

}  // namespace

bool InGitHubActions() {
  const char *value = getenv("GITHUB_ACTIONS");
  return value != nullptr && strcmp(value, "true") == 0;
}

std::string EscapeCommandData(const std::string &text) {
  return Escape(text, false);
}

std::string EscapeCommandProperty(const std::string &text) {
  return Escape(text, true);
}

void WriteAnnotations(const std::vector<SuiteReport> &suites, FILE *out) {
  for (const SuiteReport &suite : suites) {
    for (const StreamOutcome &stream : suite.streams) {
      if (stream.result == Result::kPass) {
        continue;
      }
      // What the run forgives (a failure the manifest expects, a flaky
      // stream) is worth a look, not a red mark.
      const bool forgiven =
          stream.result == Result::kExpectedFail || stream.result == Result::kFlaky;
      const std::string title =
          "framesig " + suite.suite + ": " + stream.name + " (" + ResultName(stream.result) + ")";
      fprintf(out, "::%s title=%s::%s\n", forgiven ? "warning" : "error",
              EscapeCommandProperty(title).c_str(),
              EscapeCommandData(CauseSummary(stream)).c_str());
    }
  }
  fflush(out);
}

bool AppendStepSummary(const std::vector<SuiteReport> &suites, std::string *error) {
  const char *path = getenv("GITHUB_STEP_SUMMARY");
  if (path == nullptr || path[0] == '\0') {
    return true;
  }
  // Made whole first: the summary goes in with one write, after what other
  // steps wrote.
  char *text = nullptr;
  size_t size = 0;
  FILE *memory = open_memstream(&text, &size);
  std::string reason;
  const bool made = memory != nullptr && MakeMarkdownWriter()->Write(suites, memory, &reason);
  if (memory != nullptr) {
    fclose(memory);
  }
  const std::string markdown = made && text != nullptr ? std::string(text, size) : std::string();
  free(text);
  const std::string failure = std::string("cannot add to the step summary ") + path + ": ";
  if (!made) {
    *error = failure + (reason.empty() ? strerror(ENOMEM) : reason);
    return false;
  }
  FILE *out = fopen(path, "a");
  if (out == nullptr) {
    *error = failure + strerror(errno);
    return false;
  }
  // A blank line after what an earlier step wrote keeps its last block apart.
  fseek(out, 0, SEEK_END);
  const std::string added = (ftell(out) > 0 ? "\n" : "") + markdown;
  const bool written = fwrite(added.data(), 1, added.size(), out) == added.size();
  const int writeErrno = errno;
  if (fclose(out) != 0 || !written) {
    *error = failure + strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

}  // namespace framesig::suite
