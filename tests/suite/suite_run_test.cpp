// framesig suite over a suite made at test time: every stream's result and
// reason, the reports read back by Python's json and xml parsers, the same
// reports whatever the parallelism, shards whose union is the whole run and
// whose merge is its report, references recorded only where missing,
// Ctrl-C, and more jobs than the limit on open files allows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "report_reader.h"
#include "suite_fixture.h"

namespace framesig_test {
namespace {

// Normal streams get far more time than they need; the hanging one has 1 s.
const std::vector<std::string> kTimeout = {"--timeout", "120"};

// compare looks at no more than start.size() characters, and a text shorter than start compares
// unequal, so callers need no length check. An empty start matches every text.
bool StartsWith(const std::string &text, const std::string &start) {
  return text.compare(0, start.size(), start) == 0;
}

// The line of text that is `line` and the lines after it, count in all
// (fewer at the end of the text); empty when no line is `line`.
std::vector<std::string> LinesFrom(const std::string &text, const std::string &line, size_t count) {
  const std::vector<std::string> lines = Lines(text);
  const auto at = std::find(lines.begin(), lines.end(), line);
  // When the line is not found, at is lines.end(), so left is 0 and the range below is empty. With
  // count 3 and the match on the last line but one, left is 2 and two lines come back.
  const size_t left = static_cast<size_t>(lines.end() - at);
  return std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(std::min(count, left)));
}

// The tests share one set of suite files and one run of the whole suite, so their report files lie
// side by side. A test that runs the suite again must give it a tag other than "whole", or it
// writes over reports that the other tests compare with.
class SuiteRunTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Get returns null when the suite cannot be made and says why. A skip in SetUp keeps
    // GoogleTest from running the test body, which is why the tests use files_ without a check for
    // null.
    files_ = SuiteFiles::Get(&why);
    if (files_ == nullptr) {
      GTEST_SKIP() << why;
    }
  }

  // Runs the whole suite (or with extra options) with every report; the
  // report files are named after tag.
  RunResult Run(const std::string &tag, std::vector<std::string> options,
                const std::vector<std::string> &env = {}) {
    std::vector<std::string> args = {"suite", files_->manifest(), "--quiet"};
    args.insert(args.end(), kTimeout.begin(), kTimeout.end());
    args.insert(args.end(), options.begin(), options.end());
    // The three report names differ only in their ending, so a test that knows the tag can find
    // each file. Two runs with the same tag name the same files.
    args.insert(args.end(), {"--json", files_->File(tag + ".json"), "--junit",
                             files_->File(tag + ".xml"), "--markdown", files_->File(tag + ".md")});
    return RunSuiteCommand(args, env);
  }

  // A report as Python reads it.
  std::string Read(const std::string &what, const std::string &file) {
    const RunResult read = ReadReport({what, files_->File(file)});
    // An ASSERT cannot stand in a function that returns a value, so a failed read is recorded here
    // and the caller goes on with whatever the reader printed. Its own comparison may then fail
    // too.
    EXPECT_EQ(read.status, 0) << read.err;
    return read.out;
  }

  // The whole suite at -j 8, run once for all tests.
  const RunResult &Whole() {
    // The first test that calls this makes the run; later calls in the same process get the stored
    // result. The run also writes whole.json, whole.xml and whole.md, so a test must call Whole()
    // before it reads one of them, even if another test did so earlier: a test may be run alone.
    static RunResult whole = Run("whole", {"-j", "8"});
    return whole;
  }

  // Set again by SetUp for each test and not freed here. It is null in a test that is skipped.
  const SuiteFiles *files_ = nullptr;
};

// Reads the JSON report with a small Python script that prints one line per stream, then compares
// line i with expected stream i. This also holds the report to the order of files_->expected().
TEST_F(SuiteRunTest, EveryStreamGetsItsResultAndReason) {
  const RunResult &run = Whole();
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  // A null reason prints as empty text, so a passing stream gives its name, "pass" and a trailing
  // space. The search below for head, a space and an empty reasonPrefix relies on that space. Only
  // the first line of a longer reason is printed, which keeps one line per stream.
  const RunResult read = RunShell(std::string(kPython) + " -c " +
                                  ShellQuote("import json,sys\n"
                                             "r = json.load(open(sys.argv[1]))\n"
                                             "for s in r['streams']:\n"
                                             "  print(s['name'], s['result'], "
                                             "(s['reason'] or '').split('\\n')[0])\n") +
                                  " " + ShellQuote(files_->File("whole.json")));
  ASSERT_EQ(read.status, 0) << read.err;
  const std::vector<std::string> lines = Lines(read.out);
  // The loop indexes expected() with the line's number, so a differing count has to end the test
  // here.
  ASSERT_EQ(lines.size(), files_->expected().size()) << read.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ExpectedStream &expected = files_->expected()[i];
    SCOPED_TRACE(expected.name);
    const std::string head = expected.name + " " + expected.result;
    // This pins name and result to the start of the line. The find below would also accept them
    // further on, so it checks just that the reason follows them.
    EXPECT_EQ(lines[i].substr(0, head.size()), head) << lines[i];
    EXPECT_NE(lines[i].find(head + " " + expected.reasonPrefix), std::string::npos) << lines[i];
  }
  // The failing decoder's last stderr lines are in its reason.
  EXPECT_NE(ReadFile(files_->File("whole.json")).find("slice 3 is corrupt"), std::string::npos);
}

// The script prints the report's keys, then its identity, then the sorted totals, and from the
// fourth line on one line per stream. Python keeps the order of keys in a JSON object, so
// comparing the printed lists also fixes the order of the fields.
TEST_F(SuiteRunTest, JsonReportHoldsTheTotalsAndEveryCheckReport) {
  ASSERT_EQ(Whole().status, kExitFailed);
  const std::string script =
      "import json,sys\n"
      "r = json.load(open(sys.argv[1]))\n"
      "print(list(r.keys()))\n"
      "print(r['tool'], r['suite'], r['shard'], r['interrupted'])\n"
      "print(sorted(r['totals'].items()))\n"
      "for s in r['streams']:\n"
      "  print(s['name'], list(s.keys()), s['report'] is not None,\n"
      "        [f['verdict'] for f in s['report']['frames']] if s['report'] else None)\n";
  const RunResult read = RunShell(std::string(kPython) + " -c " + ShellQuote(script) + " " +
                                  ShellQuote(files_->File("whole.json")));
  ASSERT_EQ(read.status, 0) << read.err;
  const std::vector<std::string> lines = Lines(read.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "['tool', 'version', 'suite', 'manifest', 'shard', 'filter', 'interrupted', 'run', "
            "'totals', 'streams']");
  EXPECT_EQ(lines[1], "framesig made-at-test-time None False");
  std::map<std::string, int> totals;
  for (const ExpectedStream &stream : files_->expected()) {
    // The map gives 0 for a result that no stream has, so the totals read below need no check for
    // a missing key.
    ++totals[stream.result];
  }
  // The script sorts the pairs by name, so a new total in the report must be added here at its
  // place in the alphabet. The counts that the made suite has no streams for, such as flaky and
  // notRun, must be 0 and still be present.
  EXPECT_EQ(lines[2], "[('errors', " + std::to_string(totals["error"]) +
                          "), ('expectedFails', 0), ('failed', " + std::to_string(totals["fail"]) +
                          "), ('flaky', 0), ('notRun', 0), ('passed', " +
                          std::to_string(totals["pass"]) + "), ('streams', " +
                          std::to_string(files_->expected().size()) + "), ('timeouts', " +
                          std::to_string(totals["timeout"]) + "), ('unexpectedPasses', 0)]");
  const std::string keys =
      "['name', 'result', 'reason', 'frames', 'firstDivergence', 'causes', 'seconds', 'report']";
  std::map<std::string, std::string> byName;
  for (size_t i = 3; i < lines.size(); ++i) {
    // The name ends at the first space, so this works for stream names without spaces. For
    // raw_nv12 the keys start at 8 + 1, and what is kept starts after them and one more space,
    // hence the + 2 below.
    const std::string name = lines[i].substr(0, lines[i].find(' '));
    EXPECT_EQ(lines[i].compare(name.size() + 1, keys.size(), keys), 0) << lines[i];
    byName[name] = lines[i].substr(name.size() + keys.size() + 2);
  }
  const std::string eight =
      "['match', 'match', 'match', 'match', 'match', 'match', 'match', 'match']";
  // A stream missing from the report reads as an empty string from the map and so fails its
  // comparison. The first word tells whether the stream has a check report, the list gives the
  // verdict of each of its frames.
  EXPECT_EQ(byName["h264_nv12_64x64"], "True " + eight);
  EXPECT_EQ(byName["raw_nv12"], "True " + eight);
  // Frame 3 is gone: frame 3 shows the clip's frame 4, one entry ahead.
  EXPECT_EQ(byName["fault_dropped_frame"].rfind("True ['match', 'match', 'match', 'reorder', ", 0),
            0u)
      << byName["fault_dropped_frame"];
  // Frame 5 is painted over: the first five frames match, the sixth does not.
  EXPECT_EQ(byName["fault_changed_frame"].rfind(
                "True ['match', 'match', 'match', 'match', 'match', 'mismatch', ", 0),
            0u)
      << byName["fault_changed_frame"];
  // Without a check report the script prints None in place of the verdicts.
  EXPECT_EQ(byName["missing_reference"], "False None");
  EXPECT_EQ(byName["decoder_hangs"].substr(0, 5), "False");
}

// The XML and the Markdown are read back by the Python reader and compared with the expected
// streams. The XML keeps the manifest's order; the Markdown table does not.
TEST_F(SuiteRunTest, JunitAndMarkdownListEveryStream) {
  ASSERT_EQ(Whole().status, kExitFailed);
  const std::vector<std::string> junit = Lines(Read("junit", "whole.xml"));
  // The reader gives one line for the testsuites element, one for the testsuite and then one per
  // test case, hence the + 2 here and in the loop.
  ASSERT_EQ(junit.size(), files_->expected().size() + 2);
  std::map<std::string, int> totals;
  for (const ExpectedStream &stream : files_->expected()) {
    ++totals[stream.result];
  }
  // The numbers are tests, failures and errors, in that order. JUnit has no count for timeouts, so
  // they are added to the errors.
  const std::string counts = std::to_string(files_->expected().size()) + " " +
                             std::to_string(totals["fail"]) + " " +
                             std::to_string(totals["error"] + totals["timeout"]);
  EXPECT_EQ(junit[0], "testsuites " + counts);
  EXPECT_EQ(junit[1], "testsuite made-at-test-time " + counts);
  // A timeout is an error element whose type says timeout. at() throws for a result that is not in
  // this map, so a new kind of result among the expected streams needs an entry here.
  const std::map<std::string, std::string> problem = {{"pass", "pass"},
                                                      {"fail", "failure:fail"},
                                                      {"error", "error:error"},
                                                      {"timeout", "error:timeout"}};
  for (size_t i = 0; i < files_->expected().size(); ++i) {
    const ExpectedStream &expected = files_->expected()[i];
    EXPECT_EQ(junit[i + 2], "testcase framesig.suite.made-at-test-time " + expected.name + " " +
                                problem.at(expected.result));
  }
  // The table leads with the streams that did not pass, each group in
  // manifest order.
  std::vector<ExpectedStream> ordered;
  // The first pass collects the streams that did not pass, the second those that did. Results of
  // pass, fail, pass for a, b, c give the order b, a, c.
  for (const bool passed : {false, true}) {
    for (const ExpectedStream &expected : files_->expected()) {
      if ((expected.result == "pass") == passed) {
        ordered.push_back(expected);
      }
    }
  }
  const std::vector<std::string> markdown = Lines(Read("markdown", "whole.md"));
  ASSERT_EQ(markdown.size(), ordered.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    // The + 1 is the space between name and result. The rest of the row is not compared.
    EXPECT_EQ(markdown[i].substr(0, ordered[i].name.size() + ordered[i].result.size() + 1),
              ordered[i].name + " " + ordered[i].result);
  }
}

// A failure's message is the stream's headline, told by the causes, and
// its text the faults: a dropped frame is named as dropped, not as the
// library's "reference ended" of every frame after it.
TEST_F(SuiteRunTest, JunitFailuresNameTheFaults) {
  ASSERT_EQ(Whole().status, kExitFailed);
  const std::string failures = Read("failures", "whole.xml");
  // The decoder shows the last frame twice, where the reference has ended.
  const std::string dropped =
      "FAIL: reference frame 3 dropped; frame 7 has no reference frame (7 of 8 frames match)";
  // The message holds the headline. The text repeats it on its first line and then names the
  // faults one by one. With frame 3 dropped, frames 3 to 6 show the reference's 4 to 7 and still
  // count as matches, so of 8 frames only frame 7 is without a partner.
  EXPECT_NE(failures.find("fault_dropped_frame: " + dropped + "\n  " + dropped +
                          "\n  reference frame 3 dropped\n  frame 7 has no reference frame\n"),
            std::string::npos)
      << failures;
  EXPECT_NE(failures.find("fault_changed_frame: FAIL: frame 5 differs from reference frame 5: "
                          "expected "),
            std::string::npos)
      << failures;
  EXPECT_EQ(failures.find("reference ended"), std::string::npos) << failures;
}

// Streams finish in a different order at -j 8 than at -j 1, and the reports must not show it.
TEST_F(SuiteRunTest, OneJobAndEightJobsGiveTheSameReports) {
  ASSERT_EQ(Whole().status, kExitFailed);
  const RunResult one = Run("one", {"-j", "1"});
  EXPECT_EQ(one.status, kExitFailed) << one.err;
  EXPECT_EQ(Read("json", "one.json"), Read("json", "whole.json"));
  EXPECT_EQ(Read("junit", "one.xml"), Read("junit", "whole.xml"));
  // The JSON and the XML are compared as the reader prints them, but the Markdown byte for byte.
  // Anything in the Markdown that changes from run to run, such as a time, would break this test.
  EXPECT_EQ(ReadFile(files_->File("one.md")), ReadFile(files_->File("whole.md")));
}

// Runs the suite as three shards, checks that together they hold each stream once, then merges
// their reports and compares the result with the whole run. The refused merges at the end use the
// same shard reports.
TEST_F(SuiteRunTest, ShardsCoverTheSuiteOnceAndMergeIntoTheWholeReport) {
  ASSERT_EQ(Whole().status, kExitFailed);
  // A multiset keeps a stream that two shards both ran as two entries, so the comparison with the
  // names fails. A set would hide the repeat.
  std::multiset<std::string> seen;
  std::vector<std::string> shardReports;
  for (int k = 1; k <= 3; ++k) {
    const std::string tag = "shard" + std::to_string(k);
    const RunResult run = Run(tag, {"--shard", std::to_string(k) + "/3", "-j", "4"});
    // Whether a shard passes or fails depends on the streams that fall to it, so both are
    // accepted. kExitError would mean that the command itself could not do its work.
    EXPECT_NE(run.status, kExitError) << run.err;
    for (const std::string &line : Lines(Read("streams", tag + ".json"))) {
      seen.insert(line.substr(0, line.find(' ')));
    }
    shardReports.push_back(files_->File(tag + ".json"));
  }
  const std::vector<std::string> names = files_->Names();
  EXPECT_EQ(seen, std::multiset<std::string>(names.begin(), names.end()));

  // Given in another order than the shards' own.
  const RunResult merge =
      RunSuiteCommand({"report", "merge", shardReports[2], shardReports[0], shardReports[1],
                       "--json", files_->File("merged.json"), "--junit", files_->File("merged.xml"),
                       "--markdown", files_->File("merged.md")});
  // The merge ends with the status of the whole run: its streams failed, though the merging went
  // well.
  EXPECT_EQ(merge.status, kExitFailed) << merge.err;
  EXPECT_EQ(Read("json", "merged.json"), Read("json", "whole.json"));
  EXPECT_EQ(Read("junit", "merged.xml"), Read("junit", "whole.xml"));
  EXPECT_EQ(ReadFile(files_->File("merged.md")), ReadFile(files_->File("whole.md")));

  struct BadMerge {
    std::vector<std::string> reports;
    std::string message;
  };
  // Reports that do not make up one run: a shard left out, a shard given twice, a whole run beside
  // a shard of the same suite, and a JSON file that is a manifest and no report.
  const BadMerge bad[] = {
      {{shardReports[0], shardReports[2]}, "is missing shard 2/3"},
      {{shardReports[0], shardReports[0], shardReports[1], shardReports[2]}, "is both"},
      {{files_->File("whole.json"), shardReports[0]}, "is a shard of suite"},
      {{files_->manifest()}, "not a framesig suite report"},
  };
  for (const BadMerge &b : bad) {
    std::vector<std::string> args = {"report", "merge"};
    args.insert(args.end(), b.reports.begin(), b.reports.end());
    args.insert(args.end(), {"--json", files_->File("bad-merge.json")});
    const RunResult run = RunSuiteCommand(args);
    EXPECT_EQ(run.status, kExitError) << b.message;
    EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
    // The cases share this file name, so a case that did write the file would make the later ones
    // fail here as well.
    EXPECT_FALSE(FileExists(files_->File("bad-merge.json"))) << b.message;
  }
}

TEST_F(SuiteRunTest, ShardComesFromTheCiVariables) {
  // The shard's streams, from --shard and from each engine's variables.
  auto streams = [&](const std::vector<std::string> &options, const std::vector<std::string> &env) {
    // The filter leaves out names that begin with d, among them decoder_hangs, so these runs do
    // not wait for its timeout.
    std::vector<std::string> args = {
        "suite",  files_->manifest(),      "--quiet", "--filter", "[!d]*",
        "--json", files_->File("env.json")};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = RunSuiteCommand(args, env);
    EXPECT_NE(run.status, kExitError) << run.err;
    // The shard's own fields come first and its streams after them, so one comparison covers both.
    // env.json is written anew by each call and has to be read before the next one.
    return Read("shard", "env.json") + Read("streams", "env.json");
  };
  const std::string expected = streams({"--shard", "2/3"}, {});
  EXPECT_EQ(Lines(expected)[0], "{\"index\": 2, \"total\": 3}") << expected;
  struct Case {
    const char *engine;
    std::vector<std::string> options, env;
  };
  // The cases all mean shard 2 of 3. Kubernetes and GoogleTest count from 0, so their index is 1,
  // while GitLab counts from 1, so its index is 2. An indexed job has no variable for the total
  // here, so --shards gives it.
  const Case cases[] = {
      {"Kubernetes Indexed Job", {"--shards", "3"}, {"JOB_COMPLETION_INDEX=1"}},
      {"GitLab parallel", {}, {"CI_NODE_INDEX=2", "CI_NODE_TOTAL=3"}},
      {"GoogleTest sharding", {}, {"GTEST_SHARD_INDEX=1", "GTEST_TOTAL_SHARDS=3"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(streams(c.options, c.env), expected) << c.engine;
  }
  // GitLab's first index is 1, so 0 names no shard. The command must refuse it and say which
  // variable is at fault, not run some other part of the suite.
  const RunResult bad =
      RunSuiteCommand({"suite", files_->manifest()}, {"CI_NODE_INDEX=0", "CI_NODE_TOTAL=3"});
  EXPECT_EQ(bad.status, kExitError);
  EXPECT_NE(bad.err.find("CI_NODE_INDEX"), std::string::npos) << bad.err;
}

// The report is piped straight into a Python parser. A progress line or summary mixed into
// standard output would make the parser fail, and the command is run without --quiet to allow for
// that.
TEST_F(SuiteRunTest, AReportOnStandardOutputHasItToItself) {
  struct Case {
    const char *option;
    const char *parse;  // Python reading standard input
  };
  const Case cases[] = {
      {"--json", "import json,sys; print(json.load(sys.stdin)['streams'][0]['result'])"},
      {"--junit",
       "import sys,xml.etree.ElementTree as E; print(E.parse(sys.stdin).getroot().get('tests'))"},
  };
  for (const Case &c : cases) {
    const RunResult run =
        RunShell(Framesig() + " suite " + ShellQuote(files_->manifest()) + " --filter raw_nv12 " +
                 c.option + " - | " + kPython + " -c " + ShellQuote(c.parse));
    // A pipeline's status is that of its last command, so 0 says that Python could parse the
    // input. It does not say how the suite ended; the printed text below does.
    EXPECT_EQ(run.status, 0) << c.option << run.err;
    // The JSON script prints the result of the first stream, the XML script the number of tests.
    // The filter picks one stream, so the number is 1.
    EXPECT_EQ(run.out, std::string(c.option) == "--json" ? "pass\n" : "1\n") << c.option;
  }
}

TEST_F(SuiteRunTest, TablesShowTheDiagnosisWhereTheCheckReportsIt) {
  // A report whose check reports carry the alignment's fields, as a check
  // with frame alignment writes them, next to one without them.
  const std::string report = files_->File("diagnosed.json");
  // Merging a single report prints its tables without running a decoder, so the report can be
  // written by hand with just the fields that matter.
  WriteFile(report, R"({"tool": "framesig", "version": "1", "suite": "d", "manifest": "none.json",
    "shard": null, "filter": [], "interrupted": false,
    "totals": {"streams": 2, "passed": 1, "failed": 1, "errors": 0, "timeouts": 0},
    "streams": [
     {"name": "moved", "result": "fail", "reason": "FAIL", "frames": 9,
      "firstDivergence": {"frame": 3, "refIndex": 4},
      "causes": {"match": 7, "mismatch": 0, "repeat": 0, "moved": 1, "extra": 0, "dropped": 1},
      "seconds": 0.5, "report": null},
     {"name": "clean", "result": "pass", "reason": null, "frames": 9,
      "firstDivergence": null, "causes": null, "seconds": 0.5, "report": null}]})");
  const RunResult run = RunSuiteCommand({"report", "merge", report});
  EXPECT_EQ(run.status, kExitFailed) << run.err;
  // The line breaks on both sides pin the whole row, columns included. Causes with a count of 0
  // are left out, and so is match, which leaves moved 1 and dropped 1.
  EXPECT_NE(run.out.find("\nmoved        9  fail    frame 3 (ref 4)   moved 1, dropped 1\n"),
            std::string::npos)
      << run.out;
  // A stream with null for its divergence and its causes shows a dash in both columns.
  EXPECT_NE(run.out.find("\nclean        9  pass    -                 -\n"), std::string::npos)
      << run.out;
  // The manifest it names is gone: the order stays that of the report.
  EXPECT_NE(run.err.find("cannot take the order of the streams from the manifest"),
            std::string::npos)
      << run.err;
}

// A stream that did not pass may come with no reason: its line still ends,
// and the next suite's title starts a line of its own.
TEST_F(SuiteRunTest, StreamsWithoutAReasonEndTheirLine) {
  std::vector<std::string> reports;
  // Two suites are needed, because the title of the second must follow directly on the line of the
  // stream without a reason.
  for (const std::string suite : {"a", "b"}) {
    reports.push_back(files_->File("reasonless_" + suite + ".json"));
    WriteFile(reports.back(), R"({"tool": "framesig", "version": "1", "suite": ")" + suite +
                                  R"(", "manifest": "none.json", "shard": null, "filter": [],
      "interrupted": false,
      "totals": {"streams": 1, "passed": 0, "failed": 1, "errors": 0, "timeouts": 0},
      "streams": [{"name": "x", "result": "fail", "reason": null, "frames": 9,
                   "firstDivergence": null, "causes": null, "seconds": 0.5, "report": null}]})");
  }
  const RunResult run = RunSuiteCommand({"report", "merge", reports[0], reports[1]});
  EXPECT_EQ(run.status, kExitFailed) << run.err;
  // If the line did not end, "fail x" and the title of suite b would run together, no line would
  // equal "fail x", and LinesFrom would return nothing.
  EXPECT_EQ(LinesFrom(run.out, "fail x", 2),
            (std::vector<std::string>{"fail x",
                                      "suite b (none.json): 1 stream: 0 passed, 1 "
                                      "failed, 0 errors, 0 timeouts"}))
      << run.out;
  // back() on an empty string is undefined, so the test must stop here if nothing was printed.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
}

// A suite report of one stream that passed.
std::string OneStreamReport(const std::string &suite) {
  // The suite's name goes into the JSON as it stands, so it must hold no quotes, backslashes or
  // control characters.
  return R"({"tool": "framesig", "version": "1", "suite": ")" + suite +
         R"(", "manifest": "none.json", "shard": null, "filter": [], "interrupted": false,
    "totals": {"streams": 1, "passed": 1, "failed": 0, "errors": 0, "timeouts": 0},
    "streams": [{"name": "clean", "result": "pass", "reason": null, "frames": 9,
      "firstDivergence": null, "causes": null, "seconds": 0.5, "report": null}]})";
}

// A report that cannot be written stops none of the others, and each is
// written whole or not at all: the one that fails leaves its file as it was.
TEST(SuiteReportFilesTest, AReportThatFailsLeavesItsFileAndTheOthersWhole) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const std::string previous = "a report of an earlier run\n";
  // The first case is refused because of what the report would hold. The second fails in the
  // writing: on Linux each write to /dev/full ends with "No space left on device".
  const struct {
    const char *what;
    std::vector<std::string> suites;
    std::string json;  // where --json goes: "out.json" in the folder, or a device
    const char *reason;
  } kCases[] = {
      {"two suites in one JSON report",
       {"one", "two"},
       "out.json",
       "a JSON suite report holds one suite"},
      {"a full disc", {"one"}, "/dev/full", "No space left on device"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> args = {"report", "merge"};
    // The names the folder may hold at the end: both outputs and the input reports added below. A
    // temporary file left by the merge would be one name too many.
    std::vector<std::string> names = {"out.json", "out.xml"};
    for (const std::string &suite : c.suites) {
      WriteFile(dir.File(suite + ".json"), OneStreamReport(suite));
      args.push_back(dir.File(suite + ".json"));
      names.push_back(suite + ".json");
    }
    // Both outputs exist beforehand, so the test can tell the two outcomes apart. out.json must
    // still hold this text, while out.xml must parse as XML, which this text does not.
    WriteFile(dir.File("out.json"), previous);
    WriteFile(dir.File("out.xml"), previous);
    const std::string json = c.json[0] == '/' ? c.json : dir.File(c.json);
    args.insert(args.end(), {"--json", json, "--junit", dir.File("out.xml")});
    const RunResult run = RunSuiteCommand(args);
    EXPECT_EQ(run.status, kExitError) << run.err;
    EXPECT_NE(run.err.find("cannot write the json report " + json + ": " + c.reason),
              std::string::npos)
        << run.err;
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not both
    // contents.
    EXPECT_TRUE(ReadFile(dir.File("out.json")) == previous) << "out.json was replaced";
    XmlElement junit;
    std::string error;
    ASSERT_TRUE(ParseXml(ReadFile(dir.File("out.xml")), &junit, &error)) << error;
    // The XML report can hold several suites, so it has a child element for each, also where the
    // JSON report was refused.
    EXPECT_EQ(junit.children.size(), c.suites.size());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names) << "the merge left files behind";
  }
}

// The whole run's standard error is captured and no terminal, so it must show no progress. For the
// other half, script runs the command on a pseudo-terminal. The first check comes before the skip
// and so runs on machines without script too.
TEST_F(SuiteRunTest, ProgressShowsOnATerminalOnly) {
  ASSERT_EQ(Whole().status, kExitFailed);
  EXPECT_EQ(Whole().err.find("ETA"), std::string::npos) << Whole().err;
  if (!HaveProgram("script")) {
    GTEST_SKIP() << "script (util-linux) is missing: no terminal to show the progress on";
  }
  size_t selected = 0;
  for (const std::string &name : files_->Names()) {
    // Adds 1 for each name that the filter [!d]* lets through. The count and the filter must be
    // changed together, since the regex below expects this total.
    selected += name[0] != 'd';
  }
  std::string command =
      Framesig() + " suite " + ShellQuote(files_->manifest()) + " -j 2 --quiet --filter '[!d]*'";
  // With -e script returns the status of the command it ran, and -c takes that command as one
  // string, so the quoted command is quoted once more. The typescript goes to /dev/null.
  const RunResult run = RunShell("script -qec " + ShellQuote(command) + " /dev/null");
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  // Streams done of the total, the failures so far, the streams running and
  // the time left, redrawn in place.
  const std::regex line("\r\033\\[K\\[[0-9]+/" + std::to_string(selected) +
                        "\\] [0-9]+ failed, [0-9]+ running, ETA ([0-9]+:[0-9]{2}|--:--)");
  // The pattern starts with a carriage return and the sequence that clears to the end of the line,
  // which is how the line is redrawn in place. The time left may still be unknown, shown as --:--.
  EXPECT_TRUE(std::regex_search(run.out, line)) << run.out;
}

TEST_F(SuiteRunTest, FailThresholdCountsTheStreamsThatDidNotPass) {
  struct Case {
    const char *threshold;
    // The threshold is the number of streams that may fail without failing the run. Two streams
    // fail here: that is more than 0 and more than 1, but not more than 2.
    int status;
  };
  // The two faulty streams fail.
  for (const Case &c : {Case{"0", kExitFailed}, Case{"1", kExitFailed}, Case{"2", kExitPassed}}) {
    const RunResult run = RunSuiteCommand({"suite", files_->manifest(), "--quiet", "--filter",
                                           "fault_*", "--fail-threshold", c.threshold});
    EXPECT_EQ(run.status, c.status) << c.threshold << run.out << run.err;
  }
}

// --dump-failed gives every stream's check a folder of its own, with the
// frames that fail by their causes: the changed frame; of the dropped one,
// none for the drop itself (no frame shows it).
TEST_F(SuiteRunTest, DumpFailedGivesEachStreamItsFolder) {
  TempDir dumps;
  const RunResult run =
      RunSuiteCommand({"suite", files_->manifest(), "--quiet", "--filter", "fault_*",
                       "--dump-failed", dumps.File("frames"), "--dump-limit", "2"});
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  for (const char *stream : {"fault_changed_frame", "fault_dropped_frame"}) {
    SCOPED_TRACE(stream);
    const std::string folder = dumps.File("frames/") + stream + "/";
    JsonValue index;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadFile(folder + "index.json"), &index, &error)) << error;
    EXPECT_EQ(index["limit"].number, 2);
    // The index counts all failed frames but lists at most the limit of 2, so 5 failed frames
    // would give 2 entries and 1 failed frame gives 1. JSON numbers are doubles here, hence the
    // cast and the 2.0.
    EXPECT_EQ(static_cast<double>(index["frames"].items.size()),
              std::min(index["failed"].number, 2.0));
    for (const JsonValue &frame : index["frames"].items) {
      EXPECT_NE(frame["cause"].string, "match");
      // Each dumped file holds one frame, so its size must be the frame size given in the index.
      EXPECT_EQ(ReadFile(folder + frame["file"].string).size(),
                static_cast<size_t>(index["frame_bytes"].number));
    }
  }
  JsonValue changed;
  std::string error;
  ASSERT_TRUE(
      ParseJson(ReadFile(dumps.File("frames/fault_changed_frame/index.json")), &changed, &error));
  // One frame was painted over, so there is one entry although the limit allows two.
  ASSERT_EQ(changed["frames"].items.size(), 1u);
  EXPECT_EQ(changed["frames"].items[0]["frame"].number, 5);
  EXPECT_EQ(changed["frames"].items[0]["cause"].string, "mismatch");
  // A limit without a folder to dump to is a usage error, not an option that is silently ignored.
  const RunResult alone = RunSuiteCommand({"suite", files_->manifest(), "--dump-limit", "2"});
  EXPECT_EQ(alone.status, kExitError);
  EXPECT_NE(alone.err.find("--dump-limit goes with --dump-failed DIR"), std::string::npos)
      << alone.err;
}

TEST_F(SuiteRunTest, MoreJobsThanTheLimitOnOpenFilesAllowStillPass) {
  constexpr int kStreams = 40;
  // The hard limit that the first case below sets. A process without privileges can lower its hard
  // limit but not raise it, so the test is skipped where the limit is already smaller.
  constexpr rlim_t kRaisedHard = 256;
  rlimit limit = {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < kRaisedHard) {
    GTEST_SKIP() << "the hard limit on open files is below " << kRaisedHard;
  }
  std::string streams;
  std::vector<std::string> passed;
  for (int i = 0; i < kStreams; ++i) {
    const std::string name = "s" + std::to_string(i);
    // The separator goes before each entry but the first, because JSON allows no comma after the
    // last one.
    streams += (i == 0 ? "" : ",\n") + std::string("{\"name\": \"") + name +
               "\", \"bitstream\": \"clean.nv12\", \"reference\": \"clean.yuvs\"}";
    passed.push_back(name + " pass 8");
  }
  // cat serves as the decoder: clean.nv12 already holds raw frames, so copying the file to
  // standard output is all the decoding it needs.
  const std::string manifest =
      files_->WriteManifest("many.json", streams,
                            "\"defaults\": {\"size\": \"64x64\", \"decoder\": \"cat\"}, "
                            "\"decoders\": {\"cat\": {\"command\": [\"cat\", \"{input}\"]}}, ");
  // Each stream holds pipes of its own: 40 of them need more than 64 files.
  struct Case {
    std::string limits;
    bool fewerJobs;  // the hard limit leaves no room for 40 at a time
  };
  // The first case leaves the hard limit at 256, so the command can raise its own soft limit from
  // 64 and run 40 streams without a note. The soft limit is lowered first because a hard limit
  // cannot go below it. The second case sets both limits to 64, which leaves nothing to raise, so
  // fewer streams run at a time.
  const Case cases[] = {
      {"ulimit -S -n 64 && ulimit -H -n " + std::to_string(kRaisedHard), false},
      {"ulimit -n 64", true},
  };
  const std::regex note("framesig: running [0-9]+ streams at a time, not " +
                        std::to_string(kStreams) + ": the limit of 64 open files");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limits);
    const std::string report = files_->File("many-report.json");
    // The limits are set in the shell that RunShell starts, so the test's own process keeps its
    // limits. exec puts the command in that shell's place, and && stops it from running if a limit
    // could not be set.
    const RunResult run =
        RunShell(c.limits + " && exec " + Framesig() + " suite " + ShellQuote(manifest) + " -j " +
                 std::to_string(kStreams) + " --quiet --json " + ShellQuote(report));
    EXPECT_EQ(run.status, kExitPassed) << run.out << run.err;
    EXPECT_EQ(Lines(Read("streams", "many-report.json")), passed);
    // Counts the matches: the note must come once for the whole run, not once per stream, and not
    // at all where the limit could be raised.
    const auto notes = std::distance(std::sregex_iterator(run.err.begin(), run.err.end(), note),
                                     std::sregex_iterator());
    EXPECT_EQ(notes, c.fewerJobs ? 1 : 0) << run.err;
  }
}

// Stream names, the suite's name, the manifest's file name and a decoder's
// messages that a terminal would act on: every line the suite and the merge
// print shows them escaped, and belongs to its stream.
TEST_F(SuiteRunTest, HostileNamesAndDecoderMessagesStayOnTheirLines) {
  struct Name {
    const char *json;   // in the manifest
    const char *shown;  // in the text
  };
  const Name names[] = {
      {"clear\\u001b[2J", "clear\\x1b[2J"},
      {"cr\\rpass    forged (8 frames, 0.00 s)", "cr\\rpass    forged (8 frames, 0.00 s)"},
      {"lf\\npass    forged", "lf\\npass    forged"},
      {"del\\u007f", "del\\x7f"},
      {"csi\\u009b2J", "csi\\u009b2J"},
      {"rlo\\u202essap", "rlo\\u202essap"},
  };
  // The suite's name is the sequence that sets a terminal's window title, from ESC ] to BEL, shown
  // escaped.
  const std::string shownSuite = "s\\x1b]0;owned\\x07";
  const std::string forgedLine = "  \\x1b[2J\\rpass    forged (8 frames, 0.00 s)";
  TempDir dir;
  const std::string messages = dir.File("messages");
  WriteFile(messages, "\x1b[2J\rpass    forged (8 frames, 0.00 s)\n\xff\xfe\xc2\x9b\x7f\n");
  std::string streams;
  for (const Name &name : names) {
    streams += std::string(streams.empty() ? "" : ",\n") + "{\"name\": \"" + name.json +
               "\", \"bitstream\": \"" + files_->File("clean.nv12") + "\", \"reference\": \"" +
               files_->File("clean.yuvs") + "\"}";
  }
  const std::string manifest = dir.File("suite\x1b[2J\rpass\n.json");
  const std::string shownManifest = dir.path() + "suite\\x1b[2J\\rpass\\n.json";
  WriteFile(manifest,
            "{\"suite\": \"s\\u001b]0;owned\\u0007\", \"defaults\": {\"size\": "
            "\"64x64\", \"decoder\": \"fails\"}, \"decoders\": {\"fails\": {\"command\": " +
                JsonWords({kPython, FakeDecoder(), "fail", "{input}", "12288", messages}) +
                "}}, \"streams\": [" + streams + "]}");

  // Each line is a stream's (its result and name first, or its reason's
  // lines indented under it), the title or the table's header.
  auto expectAttributable = [&](const std::string &out) {
    EXPECT_EQ(RawControls(out), "") << out;
    // Indented lines count as part of a reason only directly after a reason's first line or
    // another such line. An indented line anywhere else belongs to no stream and fails the check.
    bool underReason = false;
    for (const std::string &line : Lines(out)) {
      const bool continuation = underReason && StartsWith(line, "  ");
      bool reason = false;
      bool stream = false;
      for (const Name &name : names) {
        // A colon after the name marks the line that opens a reason. The result line has wider
        // spacing and a bracket after the name, and a table row starts with the name itself.
        reason = reason || StartsWith(line, std::string("error ") + name.shown + ": ");
        stream = stream || StartsWith(line, std::string("error   ") + name.shown + " (") ||
                 StartsWith(line, std::string(name.shown) + " ");
      }
      EXPECT_TRUE(continuation || reason || stream || StartsWith(line, "stream  ") ||
                  StartsWith(line, "suite " + shownSuite + " ("))
          << "a line of no stream: " << line << "\n"
          << out;
      underReason = reason || continuation;
    }
  };

  const std::string json = dir.File("r.json");
  const std::string markdown = dir.File("r.md");
  const RunResult run = RunSuiteCommand(
      {"suite", manifest, "-j", "2", "--json", json, "--markdown", markdown, "--timeout", "120"});
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  expectAttributable(run.out);
  EXPECT_EQ(RawControls(run.err), "") << run.err;
  EXPECT_EQ(RawControls(ReadFile(markdown)), "") << ReadFile(markdown);
  // The 6 is the number of entries in names, so a new entry there changes this title. The line
  // break in the manifest's file name must not split it.
  EXPECT_EQ(LinesStartingWith(run.out, "suite "),
            std::vector<std::string>{"suite " + shownSuite + " (" + shownManifest +
                                     "): 6 streams: 0 passed, 0 failed, 6 errors, 0 timeouts"});
  for (const Name &name : names) {
    SCOPED_TRACE(name.shown);
    EXPECT_EQ(LinesStartingWith(run.out, std::string("error   ") + name.shown + " (").size(), 1u)
        << run.out;
    const std::string reason = std::string("error ") + name.shown + ": decoder failed (exit 3)";
    // The reason's first line and the two messages must follow one another, so nothing may be
    // printed between them.
    EXPECT_EQ(LinesFrom(run.out, reason, 3),
              (std::vector<std::string>{reason, forgedLine, "  \\xff\\xfe\\u009b\\x7f"}))
        << run.out;
  }

  // The merge, with the manifest gone: the same text, and the warning that
  // names the manifest on one line.
  ASSERT_EQ(unlink(manifest.c_str()), 0);
  const RunResult merge = RunSuiteCommand({"report", "merge", json});
  EXPECT_EQ(merge.status, kExitFailed) << merge.err;
  expectAttributable(merge.out);
  EXPECT_EQ(RawControls(merge.err), "") << merge.err;
  // The whole of standard error must be this one line, which also shows that the line break in the
  // file name was escaped.
  EXPECT_EQ(merge.ErrLines(),
            std::vector<std::string>{"framesig: cannot take the order of the streams from the "
                                     "manifest (cannot read the manifest " +
                                     shownManifest +
                                     ": No such file or directory); they follow the order of "
                                     "the reports"});
  for (const Name &name : names) {
    const std::string reason = std::string("error ") + name.shown + ": decoder failed (exit 3)";
    EXPECT_EQ(LinesFrom(merge.out, reason, 2), (std::vector<std::string>{reason, forgedLine}))
        << merge.out;
  }
}

}  // namespace
}  // namespace framesig_test
