// framesig as a process among others: a report reader that goes away, a
// full disc, a file-size or memory limit, SIGINT, SIGTERM and SIGKILL in the
// middle of a run, and a progress bar that shares the terminal with the
// library's log. None of them loses a recorded frame, cuts a report short or
// passes work not done.
#include <ctype.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <regex>

#include "cli_fixtures.h"
#include "cli_process.h"
#include "cli_run.h"
#include "page_counts.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kExitSigint = 128 + SIGINT;
constexpr int kExitSigterm = 128 + SIGTERM;

// Long streams are a block of tiny frames again and again
// (tests/support/long_stream.py), checked from a pipe.
constexpr uint32_t kTinySide = 8;
constexpr int kBlockFrames = 1000;
constexpr long kMegabyte = 1 << 20;

#define SKIP_WITHOUT_MEMORY_LIMIT()                                                    \
  do {                                                                                 \
    if (*FRAMESIG_NO_MEMORY_LIMIT != '\0') {                                           \
      GTEST_SKIP() << "no address-space limit measures the command here: "             \
                   << FRAMESIG_NO_MEMORY_LIMIT;                                        \
    }                                                                                  \
    if (!HaveProgram("prlimit")) {                                                     \
      GTEST_SKIP() << "prlimit (util-linux) is missing: no limit can be put on a run"; \
    }                                                                                  \
  } while (0)

Layout TinyLayout() {
  Layout layout;
  layout.width = kTinySide;
  layout.height = kTinySide;
  return layout;
}

// The shell words that write block (a file) times over, with other in its
// place at the repetitions given.
std::string LongStream(const std::string &block, int times, const std::string &other = "",
                       const std::vector<int> &at = {}) {
  std::string command = ShellQuote(FRAMESIG_PYTHON) + " " + ShellQuote(FRAMESIG_LONG_STREAM) + " " +
                        ShellQuote(block) + " " + std::to_string(times);
  if (!other.empty()) {
    command += " " + ShellQuote(other);
  }
  for (int repetition : at) {
    command += " " + std::to_string(repetition);
  }
  return command;
}

// A reader that has gone: the run goes on, records every frame, says once
// which report it could not write, and exits 2.
TEST(CliProcessTest, ReportReaderGoingAwayDoesNotCutTheRunShort) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const Layout layout;
  const std::string frames = RandomFrames(layout, 40, 80);
  const struct {
    std::vector<std::string> options;
    const char *message;
  } kCases[] = {
      {{}, "framesig: cannot write the report to standard output: Broken pipe"},
      {{"--json", "-"}, "framesig: cannot write report on standard output: Broken pipe"},
      {{"--junit", "-"}, "framesig: cannot write report on standard output: Broken pipe"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    WriteFile(dir.File("in.yuv"), frames);
    const std::string ref = dir.File("ref.yuvs");
    CliProcess record(
        Join(Join(Join({"record", "-o", ref}, c.options), layout.Args()), {dir.File("in.yuv")}),
        CliProcess::Output::kClosedPipe);
    const RunResult run = record.Wait();
    EXPECT_EQ(run.status, kExitError);
    EXPECT_EQ(run.ErrLines(), std::vector<std::string>{c.message});
    EXPECT_EQ(ReadFile(ref), CrcLines(OracleCrcs(frames, layout)));
  }
  // A report file on a full disc: the check goes on, the other report is
  // whole.
  TempDir dir;
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {dir.File("in.yuv")})).status,
      kExitPassed);
  const JsonRun check =
      RunWithJson(dir, Join(Join({"check", "--ref", ref, "--junit", "/dev/full"}, layout.Args()),
                            {dir.File("in.yuv")}));
  EXPECT_EQ(check.run.status, kExitError);
  EXPECT_EQ(
      check.run.ErrLines(),
      std::vector<std::string>{"framesig: cannot write report /dev/full: No space left on device"});
  EXPECT_EQ(check.verdicts, Repeat("match", 40));
  EXPECT_TRUE(check.json["summary"]["passed"].boolean);
  // Help and version that cannot be written are no success either.
  for (const char *argument : {"--help", "--version"}) {
    const RunResult full = RunShell(Framesig() + " " + argument + " > /dev/full");
    EXPECT_EQ(full.status, kExitError) << argument;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  }
}

// A million frames checked with the JSON report and the page under 256 MB:
// the page holds runs of matches as runs, so its memory follows the faults,
// not the frames.
TEST(CliProcessTest, MillionFrameCheckFitsInAMemoryLimit) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  constexpr int kBlocks = 1000;
  constexpr long kLimit = 256 * kMegabyte;
  const Layout layout = TinyLayout();
  const std::string block = RandomFrames(layout, kBlockFrames, 84);
  TempDir dir;
  WriteFile(dir.File("block.yuv"), block);
  std::vector<int> order;
  for (int i = 0; i < kBlockFrames; ++i) {
    if (i != kBlockFrames / 2) {
      order.push_back(i);
    }
  }
  WriteFile(dir.File("dropped.yuv"), Reordered(block, layout, order));
  const std::string lines = CrcLines(OracleCrcs(block, layout));
  std::string reference;
  for (int b = 0; b < kBlocks; ++b) {
    reference += lines;
  }
  WriteFile(dir.File("ref.yuvs"), reference);
  const std::string json = dir.File("r.json");
  const std::string page = dir.File("r.html");
  // Two blocks with a frame dropped: two faults in a million frames.
  const RunResult run = RunShell(
      LongStream(dir.File("block.yuv"), kBlocks, dir.File("dropped.yuv"), {250, 750}) +
      " | prlimit --as=" + std::to_string(kLimit) + " " +
      FramesigCommand(Join(
          Join({"check", "--quiet", "--ref", dir.File("ref.yuvs"), "--json", json, "--html", page},
               layout.Args()),
          {"-"})));
  EXPECT_EQ(run.status, kExitFailed) << run.err;
  const Counts inJson = PythonCounts("json", json);
  const Counts inPage = PythonCounts("dom", page);
  EXPECT_EQ(inJson.at("frame-marks"), kBlocks * kBlockFrames - 2);
  EXPECT_EQ(inJson.at("dropped"), 2);
  // Past 100,000 frames the page draws every frame but the matches.
  Counts faults = inJson;
  faults.erase("match");
  faults["frame-marks"] -= inJson.at("match");
  for (auto it = faults.begin(); it != faults.end();) {
    it = it->second == 0 ? faults.erase(it) : std::next(it);
  }
  EXPECT_EQ(inPage, faults);
  const std::string text = ReadFile(page);
  EXPECT_EQ(text.substr(text.size() - 8), "</html>\n");
}

// A report that cannot be written loses no other: each file is written
// beside its place and renamed over it once whole, so the one that fails
// leaves its file as it was, and the others are complete.
TEST(CliProcessTest, AFailedReportLeavesItsFileAndTheOthersWhole) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  if (!HaveProgram("prlimit")) {
    GTEST_SKIP() << "prlimit (util-linux) is missing: no file-size limit can be put on a run";
  }
  constexpr int kFrames = 100;
  constexpr int kFileLimit = 4096;  // the JSON report of 100 frames has 12 KB
  const Layout layout;
  const std::string frames = RandomFrames(layout, kFrames, 85);
  const std::string previous = "the report of an earlier run\n";
  const struct {
    const char *what;
    std::string limit;                 // shell words before the command
    std::vector<std::string> reports;  // option, file name; in the folder when it exists
    std::string failing;
    const char *message;
    std::string whole;  // the report written, "" when the run never started
  } kCases[] = {
      {"a folder that does not exist",
       "",
       {"--json", "r.json", "--html", "no/r.html"},
       "no/r.html",
       "cannot create report ",
       ""},
      {"a file-size limit",
       "trap '' XFSZ; prlimit --fsize=" + std::to_string(kFileLimit) + " ",
       {"--json", "r.json", "--junit", "r.xml"},
       "r.json",
       "cannot write report ",
       "r.xml"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.File("in.yuv"), frames);
    WriteFile(dir.File("ref.yuvs"), CrcLines(OracleCrcs(frames, layout)));
    std::vector<std::string> files = {"in.yuv", "ref.yuvs"};
    std::vector<std::string> options;
    for (size_t i = 0; i < c.reports.size(); i += 2) {
      const std::string &name = c.reports[i + 1];
      options.insert(options.end(), {c.reports[i], dir.File(name)});
      if (name.find('/') == std::string::npos) {
        WriteFile(dir.File(name), previous);
        files.push_back(name);
      }
    }
    const RunResult run = RunShell(
        c.limit +
        FramesigCommand(Join(
            Join(Join({"check", "--quiet", "--ref", dir.File("ref.yuvs")}, options), layout.Args()),
            {dir.File("in.yuv")})));
    EXPECT_EQ(run.status, kExitError) << run.err;
    const std::string message = c.message + dir.File(c.failing) + ": ";
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_EQ(run.ErrLines()[0].find("framesig: " + message), 0u) << run.err;
    for (size_t f = 2; f < files.size(); ++f) {
      if (files[f] != c.whole) {
        EXPECT_TRUE(ReadFile(dir.File(files[f])) == previous) << files[f] << " was replaced";
      }
    }
    if (!c.whole.empty()) {
      XmlElement xml;
      std::string error;
      ASSERT_TRUE(ParseXml(ReadFile(dir.File(c.whole)), &xml, &error)) << error;
      EXPECT_NE(xml.Find("testcase"), nullptr);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.Names(), files) << "a run left files behind";
  }
}

// A page that finds no memory fails alone: it gives its memory back, and the
// JSON report is complete.
TEST(CliProcessTest, APageOutOfMemoryLeavesTheJsonWhole) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  constexpr int kBlocks = 100;
  // The page's model of 100,000 faults fits in half of it; the page itself
  // needs twice as much.
  constexpr long kLimit = 80 * kMegabyte;
  const Layout layout = TinyLayout();
  TempDir dir;
  WriteFile(dir.File("block.yuv"), RandomFrames(layout, kBlockFrames, 86));
  // No frame shows an entry of the reference: every frame is a fault.
  const std::string lines = CrcLines(OracleCrcs(RandomFrames(layout, kBlockFrames, 87), layout));
  std::string reference;
  for (int b = 0; b < kBlocks; ++b) {
    reference += lines;
  }
  WriteFile(dir.File("ref.yuvs"), reference);
  const std::string previous = "<p>the page of an earlier run</p>\n";
  WriteFile(dir.File("r.html"), previous);
  const RunResult run = RunShell(
      LongStream(dir.File("block.yuv"), kBlocks) + " | prlimit --as=" + std::to_string(kLimit) +
      " " +
      FramesigCommand(Join(Join({"check", "--quiet", "--ref", dir.File("ref.yuvs"), "--json",
                                 dir.File("r.json"), "--html", dir.File("r.html")},
                                layout.Args()),
                           {"-"})));
  EXPECT_EQ(run.status, kExitError) << run.err;
  EXPECT_EQ(run.ErrLines(),
            std::vector<std::string>{"framesig: cannot write report " + dir.File("r.html") +
                                     ": Cannot allocate memory"});
  EXPECT_TRUE(ReadFile(dir.File("r.html")) == previous) << "the earlier page was replaced";
  EXPECT_EQ(PythonCounts("json", dir.File("r.json")).at("frame-marks"), kBlocks * kBlockFrames);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"block.yuv", "r.html", "r.json", "ref.yuvs"}))
      << "a run left files behind";
}

// SIGINT and SIGTERM end the run at a frame boundary with complete reports
// that say so; a recording leaves the old reference and REF.partial.
TEST(CliProcessTest, InterruptedRunsEndCleanly) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const Layout layout;
  const std::string frames = RandomFrames(layout, 3, 81);
  const std::vector<uint32_t> crcs = OracleCrcs(frames, layout);
  const std::string golden = "0A0B0C0D\n";
  const struct {
    int signal;
    const char *command;
    int status;
    const char *name;
  } kCases[] = {
      {SIGTERM, "record", kExitSigterm, "SIGTERM"},
      {SIGINT, "record", kExitSigint, "SIGINT"},
      {SIGTERM, "check", kExitSigterm, "SIGTERM"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.name);
    TempDir dir;
    const std::string ref = dir.File("ref.yuvs");
    const bool record = std::string(c.command) == "record";
    WriteFile(ref, record ? golden : CrcLines(crcs) + CrcLines(crcs));
    const std::string json = dir.File("r.json");
    const std::string junit = dir.File("r.xml");
    CliProcess run(
        Join(Join(Join({c.command, record ? "-o" : "--ref", ref, "--json", json, "--junit", junit},
                       record ? std::vector<std::string>{"--force"} : std::vector<std::string>{}),
                  layout.Args()),
             {"-"}));
    // Three frames and half of the fourth.
    ASSERT_TRUE(run.Write(frames + frames.substr(0, layout.FrameBytes() / 2)));
    // The text report: a title and a column header, then a line per frame.
    ASSERT_TRUE(WaitForLines(run.OutputPath(), 5));
    run.Signal(c.signal);
    const RunResult result = run.Wait();
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string expected = std::string("interrupted by ") + c.name + " after 3 frames";
    ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
    JsonValue report;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadFile(json), &report, &error)) << error;
    EXPECT_TRUE(report["interrupted"].boolean);
    EXPECT_EQ(report["frames"].items.size(), 3u);
    EXPECT_NE(report["error"].string.find(expected), std::string::npos);
    XmlElement xml;
    ASSERT_TRUE(ParseXml(ReadFile(junit), &xml, &error)) << error;
    const XmlElement *xmlError = xml.Find("error");
    ASSERT_NE(xmlError, nullptr);
    EXPECT_NE(xmlError->attributes.at("message").find(expected), std::string::npos);
    if (record) {
      EXPECT_EQ(ReadFile(ref), golden);
      EXPECT_EQ(ReadFile(ref + ".partial"), CrcLines(crcs));
      EXPECT_NE(result.err.find(ref + ".partial"), std::string::npos);
    }
  }
}

// SIGKILL gives no chance to tidy up: REF stays as it was, and REF.partial
// holds every frame the run had reported, in complete lines.
TEST(CliProcessTest, KilledRecordingKeepsTheOldReference) {
  const Layout layout;
  const std::string frames = RandomFrames(layout, 5, 82);
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  const std::string golden = "0A0B0C0D\n";
  WriteFile(ref, golden);
  CliProcess run(Join(Join({"record", "--force", "-o", ref}, layout.Args()), {"-"}));
  ASSERT_TRUE(run.Write(frames));
  ASSERT_TRUE(WaitForLines(ref + ".partial", 5));
  run.Signal(SIGKILL);
  EXPECT_EQ(run.Wait().status, 128 + SIGKILL);
  EXPECT_EQ(ReadFile(ref), golden);
  EXPECT_EQ(ReadFile(ref + ".partial"), CrcLines(OracleCrcs(frames, layout)));
}

// A second recording of a reference being recorded, by its own name or
// through a link, is refused at once; the first records all its frames and
// nothing of the second's.
TEST(CliProcessTest, SecondRecordingOfAReferenceIsRefused) {
  const Layout layout;
  const std::string frames = RandomFrames(layout, 6, 84);
  const size_t half = layout.FrameBytes() * 3;
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "by its name");
    TempDir dir;
    const std::string ref = dir.File("ref.yuvs");
    WriteFile(ref, "0A0B0C0D\n");
    const std::string second = throughLink ? dir.File("link.yuvs") : ref;
    if (throughLink) {
      ASSERT_EQ(symlink(ref.c_str(), second.c_str()), 0);
    }
    WriteFile(dir.File("other.yuv"), RandomFrames(layout, 2, 85));
    CliProcess first(Join(Join({"record", "--force", "-o", ref}, layout.Args()), {"-"}));
    ASSERT_TRUE(first.Write(frames.substr(0, half)));
    ASSERT_TRUE(WaitForLines(ref + ".partial", 3));
    const RunResult refused = RunFramesig(
        Join(Join({"record", "--force", "-o", second}, layout.Args()), {dir.File("other.yuv")}));
    EXPECT_EQ(refused.status, kExitError);
    const std::vector<std::string> lines = refused.ErrLines();
    ASSERT_EQ(lines.size(), 1u) << refused.err;
    EXPECT_EQ(
        lines[0].rfind(
            "framesig: cannot record " + second + ": another recording of it is under way (", 0),
        0u)
        << lines[0];
    ASSERT_TRUE(first.Write(frames.substr(half)));
    EXPECT_EQ(first.Wait().status, kExitPassed);
    EXPECT_EQ(ReadFile(ref), CrcLines(OracleCrcs(frames, layout)));
    EXPECT_FALSE(FileExists(ref + ".partial"));
    EXPECT_FALSE(FileExists(ref + ".lock"));
  }
}

// The bar is cleared before the library's log writes to the terminal, so no
// log line starts behind it.
TEST(CliProcessTest, ProgressBarAndLogShareTheTerminal) {
  const Layout layout;
  const std::string frames = RandomFrames(layout, 20, 83);
  TempDir dir;
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  WriteFile(ref, CrcLines(OracleCrcs(frames, layout)));
  std::string command = Framesig() + " check --verbose --quiet --ref " + ShellQuote(ref);
  for (const std::string &argument : layout.Args()) {
    command += " " + ShellQuote(argument);
  }
  // Half the frames, a pause past the bar's delay, then the rest: the bar
  // is up while the library logs the second half.
  const size_t half = layout.FrameBytes() * 10;
  const std::string input = ShellQuote(dir.File("in.yuv"));
  const RunResult run =
      RunOnTerminal("{ head -c " + std::to_string(half) + " " + input + "; sleep 1; tail -c +" +
                    std::to_string(half + 1) + " " + input + "; } | " + command + " -");
  EXPECT_EQ(run.status, kExitPassed) << run.out;
  const std::string erase = "\r\033[K";
  ASSERT_TRUE(std::regex_search(run.out, std::regex("\r\x1b\\[K[0-9]+ frames")))
      << "the bar never showed:\n"
      << run.out;
  const std::string tag = "VIDEO_CRC_CHECKER";
  size_t logLines = 0;
  for (size_t at = run.out.find(tag); at != std::string::npos; at = run.out.find(tag, at + 1)) {
    ++logLines;
    // The stand-in log library starts a line with its priority ("I/TAG: ").
    const bool priority = at >= 2 && run.out[at - 1] == '/' && isupper(run.out[at - 2]) != 0;
    const size_t line = priority ? at - 2 : at;
    const bool lineStart = line == 0 || run.out[line - 1] == '\n';
    const bool afterErase =
        line >= erase.size() && run.out.compare(line - erase.size(), erase.size(), erase) == 0;
    EXPECT_TRUE(lineStart || afterErase)
        << "a log line behind the bar: ..." << run.out.substr(at > 40 ? at - 40 : 0, 80);
  }
  EXPECT_GT(logLines, 0u) << run.out;
}

}  // namespace
}  // namespace framesig_test
