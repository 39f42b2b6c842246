// A run loads the libraries of what it does and no others: libcrypto only
// for the MD5 kind, libyuv, libxxhash and libspng only for compare, FFmpeg's
// only for --decode, SQLite and libpq only for a results history, since
// every library loaded costs every run start-up time (see
// docs/performance.md). Read from the dynamic loader's own account of the
// objects it maps (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

// The base names (up to ".so") of the objects the loader mapped for a run.
std::set<std::string> LoadedLibraries(const std::string &loaderLog) {
  static const std::string kMapped = "file=";
  std::set<std::string> names;
  std::istringstream lines(loaderLog);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(kMapped);
    if (at == std::string::npos || line.find("generating link map") == std::string::npos) {
      continue;
    }
    std::string path = line.substr(at + kMapped.size());
    path = path.substr(0, path.find_first_of(" \t["));
    path = path.substr(path.rfind('/') + 1);
    names.insert(path.substr(0, path.find(".so")));
  }
  return names;
}

struct LibrariesCase {
  const char *name;
  std::vector<std::string> arguments;  // after the layout's, before the input
  std::set<std::string> loaded;
  std::set<std::string> notLoaded;
};

class CliLibrariesTest : public ::testing::TestWithParam<LibrariesCase> {};

TEST_P(CliLibrariesTest, ARunLoadsTheLibrariesOfWhatItDoesOnly) {
  if (TargetCommand("x") != ShellQuote("x")) {
    GTEST_SKIP() << "the command runs under an emulator, whose loader is not the target's";
  }
  const LibrariesCase &c = GetParam();
  Layout layout;
  layout.width = 16;
  layout.height = 16;
  TempDir dir;
  const std::string frames = RandomFrames(layout, 3, 7);
  WriteFile(dir.File("tiny.yuv"), frames);
  WriteFile(dir.File("tiny.yuvs"), CrcLines(OracleCrcs(frames, layout)));
  std::vector<std::string> arguments;
  for (const std::string &argument : c.arguments) {
    arguments.push_back(argument.rfind("@", 0) == 0 ? dir.File(argument.substr(1)) : argument);
  }
  const std::string log = dir.File("loader.txt");
  const RunResult run =
      RunShell("LD_DEBUG=files LD_DEBUG_OUTPUT=" + ShellQuote(log) + " " +
               FramesigCommand(Join(Join(arguments, layout.Args()), {dir.File("tiny.yuv")})));
  ASSERT_EQ(run.status, kExitPassed) << run.out << run.err;
  // The loader writes its account to LOG.PID.
  const RunResult logs = RunShell("cat " + ShellQuote(log) + ".*");
  const std::set<std::string> loaded = LoadedLibraries(logs.out);
  ASSERT_TRUE(loaded.count("libc") == 1) << "no loader account in " << log << ": " << logs.err;
  for (const std::string &library : c.loaded) {
    EXPECT_EQ(loaded.count(library), 1u) << library << " was not loaded; " << logs.out;
  }
  for (const std::string &library : c.notLoaded) {
    EXPECT_EQ(loaded.count(library), 0u) << library << " was loaded; " << logs.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CliLibrariesTest,
    ::testing::Values(LibrariesCase{"CrcCheck",
                                    {"check", "-q", "--ref", "@tiny.yuvs"},
                                    {},
                                    {"libcrypto", "libframesig_md5", "libavcodec",
                                     "libframesig_libav", "libpq", "libframesig_postgres",
                                     "libsqlite3", "libframesig_sqlite", "libyuv", "libspng",
                                     "libxxhash", "libframesig_compare"}},
                      LibrariesCase{"Compare",
                                    {"compare", "--quiet", "@tiny.yuv"},
                                    {"libframesig_compare", "libyuv", "libspng", "libxxhash"},
                                    {"libcrypto", "libavcodec", "libsqlite3"}},
                      LibrariesCase{"Md5Record",
                                    {"record", "-q", "--kind", "md5", "-o", "@tiny.framemd5"},
                                    {"libframesig_md5", "libcrypto"},
                                    {"libavcodec", "libpq"}}),
    [](const ::testing::TestParamInfo<LibrariesCase> &run) { return run.param.name; });

}  // namespace
}  // namespace framesig_test
