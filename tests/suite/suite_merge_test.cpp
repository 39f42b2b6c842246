// framesig report merge of runs that are partial, damaged or hostile: every
// stream the manifest lists is accounted for, a stream that never ran is
// never a pass, and a report the merge cannot read is refused with its file
// and JSON path before anything is written. The reports are read back with
// Python's json, xml and html parsers.
#include <gtest/gtest.h>

#include "suite_fixture.h"

namespace framesig_test {
namespace {

// A merge that hangs or loops is stopped long before the test's own timeout.
constexpr const char kMergeGuard[] = "timeout 60 ";

// Python, reading a suite report JSON: its filter, totals and streams.
constexpr const char kJsonSummary[] =
    "import json,sys\n"
    "r = json.load(open(sys.argv[1]))\n"
    "print(r['filter'], r['interrupted'], sorted(r['totals'].items()))\n"
    "for s in r['streams']:\n"
    "  print(s['name'], s['result'], s['reason'], s['report'] is None)\n";

class SuiteMergeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    files_ = SuiteFiles::Get(&why);
    if (files_ == nullptr) {
      GTEST_SKIP() << why;
    }
  }

  const SuiteFiles *files_ = nullptr;
};

// A report as one of suite_reports.py's commands prints it.
std::string Read(const std::string &what, const std::string &path) {
  const RunResult read = ReadReport({what, path});
  EXPECT_EQ(read.status, 0) << read.err;
  return read.out;
}

RunResult Merge(const std::vector<std::string> &arguments) {
  std::string command = kMergeGuard + Framesig() + " report merge";
  for (const std::string &argument : arguments) {
    command += " " + ShellQuote(argument);
  }
  return RunShell(command);
}

TEST_F(SuiteMergeTest, StreamsThatNeverRanAreRefusedOrMergedAsNotRunAndNeverPass) {
  // Four raw streams, the second failing: a filter that leaves it out gives
  // a run that passes.
  const std::string manifest =
      files_->WriteManifest("partial.json",
                            R"({"name": "good_a", "input": "clean.nv12", "reference": "clean.yuvs"},
         {"name": "bad", "input": "clean.nv12", "reference": "h264.yuvs"},
         {"name": "good_b", "input": "clean.nv12", "reference": "clean.yuvs"},
         {"name": "good_c", "input": "clean.nv12", "reference": "clean.yuvs"})",
                            "\"defaults\": {\"size\": \"64x64\"}, ");
  const std::string filtered = files_->File("partial-filtered.json");
  const RunResult run =
      RunSuiteCommand({"suite", manifest, "--quiet", "--filter", "good_*", "--json", filtered});
  ASSERT_EQ(run.status, kExitPassed) << run.out << run.err;
  const std::string whole = files_->File("partial-whole.json");
  ASSERT_EQ(RunSuiteCommand({"suite", manifest, "--quiet", "--json", whole}).status, kExitFailed);
  // The whole run's report with the failing stream taken out by hand.
  const std::string stripped = files_->File("partial-stripped.json");
  ASSERT_EQ(RunShell(std::string(kPython) + " -c " +
                     ShellQuote("import json,sys\n"
                                "r = json.load(open(sys.argv[1]))\n"
                                "r['streams'] = [s for s in r['streams'] if s['name'] != 'bad']\n"
                                "json.dump(r, open(sys.argv[2], 'w'))\n") +
                     " " + ShellQuote(whole) + " " + ShellQuote(stripped))
                .status,
            0);

  const std::string out = files_->File("partial-merged");
  struct Refused {
    const char *what;
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
  };
  const Refused refused[] = {
      {"a filtered run",
       {filtered},
       {filtered + " ran with --filter good_*", "bad", "--allow-partial"}},
      {"a stream gone from the report", {stripped}, {"no report holds", "bad", "--allow-partial"}},
      {"a filtered run whose manifest is unknown",
       {filtered, "--allow-partial", "--manifest", files_->File("no-such-manifest.json")},
       {"cannot name the streams", "no-such-manifest.json"}},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> arguments = r.arguments;
    arguments.insert(arguments.end(), {"--json", out + ".json", "--junit", out + ".xml"});
    const RunResult merge = Merge(arguments);
    EXPECT_EQ(merge.status, kExitError) << merge.out << merge.err;
    for (const std::string &message : r.messages) {
      EXPECT_NE(merge.err.find(message), std::string::npos) << merge.err;
    }
    EXPECT_FALSE(FileExists(out + ".json"));
    EXPECT_FALSE(FileExists(out + ".xml"));
  }

  // Told --allow-partial, the merge lists the stream left out as not run,
  // in manifest order, in every report; no threshold lets it pass.
  const RunResult merge =
      Merge({filtered, "--allow-partial", "--fail-threshold", "9", "--json", out + ".json",
             "--junit", out + ".xml", "--markdown", out + ".md", "--html", out + ".html"});
  EXPECT_EQ(merge.status, kExitFailed) << merge.out << merge.err;
  const RunResult json = RunShell(std::string(kPython) + " -c " + ShellQuote(kJsonSummary) + " " +
                                  ShellQuote(out + ".json"));
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "['good_*'] False [('errors', 0), ('expectedFails', 0), ('failed', 0), ('flaky', 0), "
            "('notRun', 1), ('passed', 3), ('streams', 4), ('timeouts', 0), "
            "('unexpectedPasses', 0)]\n"
            "good_a pass None False\n"
            "bad not run in none of the merged reports True\n"
            "good_b pass None False\n"
            "good_c pass None False\n");
  EXPECT_EQ(Read("skipped", out + ".xml"),
            "testsuites 1\ntestsuite made-at-test-time 1\n"
            "skipped bad not run: in none of the merged reports\n");
  // The table leads with the stream that did not run.
  EXPECT_EQ(Read("markdown", out + ".md"),
            "bad not run 0\ngood_a pass 8\ngood_b pass 8\ngood_c pass 8\n");
  const std::vector<std::string> page = Lines(Read("html", out + ".html"));
  ASSERT_EQ(page.size(), 5u);
  EXPECT_NE(page[0].find("1 not run"), std::string::npos) << page[0];
  EXPECT_EQ(page[1], "bad|not run");  // with the failures, first
  EXPECT_NE(merge.out.find("4 streams: 3 passed, 0 failed, 0 errors, 0 timeouts, 1 not run"),
            std::string::npos)
      << merge.out;
  EXPECT_NE(merge.out.find("\nbad          0  not run"), std::string::npos) << merge.out;

  // The merged report is itself partial: merged again, it needs the option
  // again and keeps the stream as not run.
  const RunResult again = Merge({out + ".json", "--json", out + "-again.json"});
  EXPECT_EQ(again.status, kExitError) << again.err;
  EXPECT_NE(again.err.find("ran with --filter good_*"), std::string::npos) << again.err;
}

TEST(SuiteMergeInputTest, DamagedReportsAreRefusedWithTheirFileAndJsonPath) {
  // A valid report of one stream, with room for a shard, a stream result
  // and a check report.
  auto report = [](const std::string &shard, const std::string &result,
                   const std::string &checkReport) {
    return R"({"tool": "framesig", "version": "1", "suite": "s", "manifest": "none.json",
      "shard": )" +
           shard + R"(, "filter": [], "interrupted": false, "totals": {},
      "streams": [{"name": "a", "result": ")" +
           result + R"(", "reason": "FAIL", "frames": 1, "firstDivergence": null,
      "causes": null, "seconds": 0.5, "report": )" +
           checkReport + "}]}";
  };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char *what;
    std::string text;
    std::string message;  // after "<file>: "
    bool namesFile;
  };
  const Case cases[] = {
      {"nested 100000 deep", report("null", "pass", deep),
       "$.streams[0].report[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]",
       true},
      {"a flag that is a string",
       report("null", "pass", R"({"frames": [], "summary": {"passed": "yes"}})"),
       "$.streams[0].report.summary.passed: expected true or false", true},
      {"a verdict that is a number",
       report("null", "fail", R"({"frames": [{"frame": 0, "verdict": 3}]})"),
       "$.streams[0].report.frames[0].verdict: expected a string", true},
      {"a frame that is a string",
       report("null", "fail", R"({"frames": [{"frame": "x", "verdict": "mismatch"}]})"),
       "$.streams[0].report.frames[0].frame: expected a count", true},
      {"frames that are not a list", report("null", "fail", R"({"frames": {}, "dropped": [1]})"),
       "$.streams[0].report.frames: expected an array", true},
      // Stored before the counts were the causes': its summary counts the
      // library's verdicts, which contradict the causes.
      {"a check report of an earlier framesig",
       report("null", "fail",
              R"({"frames": [], "summary": {"frames": 1, "match": 0, "referenceEnded": 1}})"),
       "$.streams[0].report.summary: expected the causes' counts and libraryStatuses, which a "
       "report of an earlier framesig lacks: check the stream again",
       true},
      {"a shard total beyond the bound",
       report(R"({"index": 1, "total": 999999999999999999})", "pass", "null"),
       "$.shard.total: expected at most 100000 shards", true},
      {"one shard of the most there can be",
       report(R"({"index": 3, "total": 100000})", "pass", "null"),
       "suite s is missing 99999 shards: 1/100000, 2/100000, 4/100000", false},
      {"cut short", report("null", "pass", "null").substr(0, 100), "not valid JSON: parse error",
       true},
  };
  TempDir dir;
  const std::string out = dir.File("merged");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("damaged.json");
    WriteFile(path, c.text);
    const RunResult merge = Merge({path, "--json", out + ".json", "--junit", out + ".xml",
                                   "--markdown", out + ".md", "--html", out + ".html"});
    EXPECT_EQ(merge.status, kExitError) << merge.err.substr(0, 1000);
    EXPECT_NE(merge.err.find((c.namesFile ? path + ": " : "") + c.message), std::string::npos)
        << merge.err.substr(0, 1000);
    // A message to read, whatever the input's size.
    EXPECT_LT(merge.err.size(), 600u) << merge.err.substr(0, 1000);
    for (const char *ext : {".json", ".xml", ".md", ".html"}) {
      EXPECT_FALSE(FileExists(out + ext)) << ext;
    }
  }
}

}  // namespace
}  // namespace framesig_test
