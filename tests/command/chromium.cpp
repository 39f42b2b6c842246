/*
 * Runs headless Chromium through the shell under a time limit, with a TempDir as profile for each
 * run, to get a local page's DOM as text or its picture as a PNG.
 */
#include "chromium.h"

#include <stdlib.h>
#include <unistd.h>

#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {

namespace {

// Passed to timeout, which exits with 124 when it expires, so a hung browser counts as a failed
// run.
constexpr int kBrowserSeconds = 120;

// A fresh profile, no network chatter, and no sandbox only where it cannot
// work: Chromium refuses to start its sandbox as root.
std::string Flags(const std::string &profile) {
  // Begins with a space because callers append it directly to the quoted program name.
  std::string flags =
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=" +
      ShellQuote(profile);
  if (geteuid() == 0) {
    flags += " --no-sandbox";
  }
  return flags;
}

std::string FileUrl(const std::string &path) {
  return "file://" + path;
}

}  // namespace

std::string FindChromium() {
  const char *chosen = getenv("FRAMESIG_CHROMIUM");
  // A nonempty override wins without the HaveProgram test; an empty one counts as unset.
  if (chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  for (const char *name : {"chromium", "chromium-browser"}) {
    if (HaveProgram(name)) {
      return name;
    }
  }
  return "";
}

std::string DumpDom(const std::string &chromium, const std::string &page) {
  TempDir profile;
  const RunResult run =
      RunShell("timeout " + std::to_string(kBrowserSeconds) + " " + ShellQuote(chromium) +
               Flags(profile.path()) + " --dump-dom " + ShellQuote(FileUrl(page)));
  // A failed run's partial output is dropped.
  return run.status == 0 ? run.out : std::string();
}

bool Screenshot(const std::string &chromium, const std::string &page, const std::string &png,
                int width, int height) {
  TempDir profile;
  const RunResult run =
      RunShell("timeout " + std::to_string(kBrowserSeconds) + " " + ShellQuote(chromium) +
               Flags(profile.path()) + " --window-size=" + std::to_string(width) + "," +
               std::to_string(height) + " --screenshot=" + ShellQuote(png) + " " +
               ShellQuote(FileUrl(page)));
  return run.status == 0 && FileExists(png);
}

}  // namespace framesig_test
