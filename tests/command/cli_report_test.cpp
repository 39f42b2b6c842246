// The JSON and JUnit reports are well-formed whatever the paths hold, and
// say what the text report says.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "report_reader.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

// A file name with every character the two formats escape, a control
// character, and a byte that is not UTF-8.
const std::string kAwkwardName = "a&b<c>\"d'e\\f\tg\x01h\xff.yuv";
// JSON can escape the control character, so \x01 survives here and the one change is the byte
// 0xff, which is not UTF-8 and comes back as U+FFFD (EF BF BD).
const std::string kAwkwardNameAsUtf8 = "a&b<c>\"d'e\\f\tg\x01h\xEF\xBF\xBD.yuv";
// XML 1.0 has no way to write U+0001, not even as a character reference, so here \x01 becomes
// U+FFFD as well as 0xff. The tab is allowed and stays.
const std::string kAwkwardNameInXml = "a&b<c>\"d'e\\f\tg\xEF\xBF\xBDh\xEF\xBF\xBD.yuv";

struct Reports {
  RunResult run;
  JsonValue json;
  XmlElement xml;
};

// Runs framesig with both reports and parses them.
Reports RunWithReports(const TempDir &dir, std::vector<std::string> arguments) {
  const std::string json = dir.File("report.json");
  const std::string xml = dir.File("report.xml");
  // The report options go in right after the subcommand, so the list must hold at least that one
  // element: {"check", "--ref", ...} becomes {"check", "--json", json, "--junit", xml, "--ref",
  // ...}.
  arguments.insert(arguments.begin() + 1, {"--json", json, "--junit", xml});
  Reports reports;
  reports.run = RunFramesig(arguments);
  std::string error;
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value. After a failed parse the caller still goes on with whatever the reader left in the
  // result.
  EXPECT_TRUE(ParseJson(ReadFile(json), &reports.json, &error)) << error << "\n" << ReadFile(json);
  EXPECT_TRUE(ParseXml(ReadFile(xml), &reports.xml, &error)) << error << "\n" << ReadFile(xml);
  return reports;
}

// Reads one attribute of the element that Find returns for this name; the tests also ask for
// "testsuites", the root itself. A missing element or attribute gives "(none)", so a comparison
// fails with a readable value instead of dereferencing null or throwing.
std::string Attribute(const XmlElement &root, const std::string &element, const std::string &name) {
  const XmlElement *found = root.Find(element);
  if (found == nullptr || found->attributes.count(name) == 0) {
    return "(none)";
  }
  return found->attributes.at(name);
}

// SetUp records four random frames, so each test starts with a fresh reference of four entries (0
// to 3) and an input that matches it. The tests then vary the input or the options and compare
// what the two reports and the text say.
class CliReportTest : public testing::Test {
 protected:
  void SetUp() override {
    FRAMESIG_REQUIRE_REPORT_PARSERS();
    frames_ = RandomFrames(layout_, 4, 70);
    input_ = dir_.File(kAwkwardName);
    ref_ = dir_.File("ref.yuvs");
    WriteFile(input_, frames_);
    // The recording reads input_, so the file has to be written before this. A fatal failure in
    // SetUp keeps gtest from running the test body, so no test checks against a reference that was
    // not recorded.
    ASSERT_EQ(RunFramesig(Join(Join({"record", "-o", ref_}, layout_.Args()), {input_})).status,
              kExitPassed);
  }

  // Builds the command line with the options between the reference and the layout and the input
  // last: Check({"--skip", "0-3"}, input) gives check --ref REF --skip 0-3, the layout's
  // arguments, then the input.
  std::vector<std::string> Check(const std::vector<std::string> &options,
                                 const std::string &input) const {
    return Join(Join(Join({"check", "--ref", ref_}, options), layout_.Args()), {input});
  }

  TempDir dir_;
  Layout layout_;
  // Kept in memory as well as on disk: the tests cut single frames from it to build other inputs
  // and compute the expected CRCs from it.
  std::string frames_;
  std::string input_;
  std::string ref_;
};

TEST_F(CliReportTest, PassingRun) {
  const Reports reports = RunWithReports(dir_, Check({}, input_));
  EXPECT_EQ(reports.run.status, kExitPassed);
  const JsonValue &json = reports.json;
  EXPECT_EQ(json["tool"].string, "framesig");
  EXPECT_EQ(json["command"].string, "check");
  EXPECT_EQ(json["kind"].string, "crc");
  EXPECT_EQ(json["referenceKind"].string, "CrcFile");
  EXPECT_EQ(json["mode"].string, "sequential");
  EXPECT_EQ(json["layout"].string, "nv12 64x48");
  EXPECT_EQ(json["input"].string, dir_.path() + kAwkwardNameAsUtf8);
  EXPECT_EQ(json["reference"].string, ref_);
  // Fatal on a wrong count, because the loop below indexes items by frame number.
  ASSERT_EQ(json["frames"].items.size(), 4u);
  // The expected CRCs are computed from the frame bytes, not read from the reference file, so a
  // wrong CRC that was both recorded and reported would still show up.
  const std::vector<uint32_t> crcs = OracleCrcs(frames_, layout_);
  for (size_t i = 0; i < crcs.size(); ++i) {
    const JsonValue &frame = json["frames"].items[i];
    EXPECT_EQ(frame["frame"].number, static_cast<double>(i));
    EXPECT_EQ(frame["crc"].string, Hex8(crcs[i]));
    EXPECT_EQ(frame["status"].number, 0);
  }
  const JsonValue &summary = json["summary"];
  EXPECT_EQ(summary["frames"].number, 4);
  EXPECT_EQ(summary["matched"].number, 4);
  // The library's own tally stands beside the summary's "matched". The two agree when all frames
  // match and part once the reference ends early, as the failing run shows.
  EXPECT_EQ(summary["libraryStatuses"]["match"].number, 4);
  EXPECT_EQ(summary["failed"].number, 0);
  EXPECT_EQ(summary["notReached"].number, 0);
  EXPECT_EQ(summary["compared"].number, 4);
  EXPECT_TRUE(summary["passed"].boolean);
  // The type is checked before the value, so that the false below is a boolean the report really
  // holds and not a missing or null entry.
  EXPECT_EQ(json["interrupted"].type, JsonValue::Type::kBool);
  EXPECT_FALSE(json["interrupted"].boolean);
  EXPECT_EQ(json["result"].string, "PASS (all 4 frames passed)");
  EXPECT_EQ(json["error"].type, JsonValue::Type::kNull);

  const XmlElement &xml = reports.xml;
  EXPECT_EQ(xml.name, "testsuites");
  EXPECT_EQ(Attribute(xml, "testsuites", "tests"), "1");
  EXPECT_EQ(Attribute(xml, "testsuites", "failures"), "0");
  EXPECT_EQ(Attribute(xml, "testsuite", "errors"), "0");
  EXPECT_EQ(Attribute(xml, "testcase", "classname"), "framesig.check.crc");
  // A conforming XML parser turns a literal tab in an attribute into a space, so the tab in this
  // name comes back only if it was written as a character reference.
  EXPECT_EQ(Attribute(xml, "testcase", "name"), dir_.path() + kAwkwardNameInXml);
  EXPECT_EQ(xml.Find("failure"), nullptr);
  EXPECT_EQ(xml.Find("error"), nullptr);

  // "-" puts a report on standard output, in place of the text.
  const RunResult piped = RunFramesig(Check({"--json", "-"}, input_));
  EXPECT_EQ(piped.status, kExitPassed);
  JsonValue onStdout;
  std::string error;
  // The whole of standard output is parsed as one JSON document, which would fail if lines of the
  // text report were mixed in.
  ASSERT_TRUE(ParseJson(piped.out, &onStdout, &error)) << error << "\n" << piped.out;
  EXPECT_EQ(onStdout["frames"].items.size(), 4u);
  // The page goes there too, as the suite's does.
  const RunResult page = RunFramesig(Check({"--html", "-"}, input_));
  EXPECT_EQ(page.status, kExitPassed) << page.err;
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u) << page.out.substr(0, 200);
  EXPECT_NE(page.out.find("</html>"), std::string::npos);
  for (const std::vector<std::string> &two :
       {std::vector<std::string>{"--json", "-", "--junit", "-"},
        std::vector<std::string>{"--junit", "-", "--html", "-"}}) {
    const RunResult both = RunFramesig(Check(two, input_));
    // A contradictory command line ends in the error status, which is distinct from the failed
    // status of a check that ran and did not pass.
    EXPECT_EQ(both.status, kExitError);
    EXPECT_EQ(both.err,
              "framesig: only one of --json, --junit and --html can go to standard output\n");
  }
}

TEST_F(CliReportTest, FailingRunListsTheFailingFrames) {
  // Frame 1 is foreign: a mismatch, after which the reference has ended.
  const std::string input = dir_.File("in.yuv");
  WriteFile(input, FrameAt(frames_, layout_, 0) + RandomFrames(layout_, 1, 71) +
                       FrameAt(frames_, layout_, 2) + FrameAt(frames_, layout_, 3));
  const Reports reports = RunWithReports(dir_, Check({}, input));
  EXPECT_EQ(reports.run.status, kExitFailed);
  // The causes count one foreign frame; the library's statuses, which end
  // the reference after it, are counted apart.
  const JsonValue &summary = reports.json["summary"];
  // Frames 0, 2 and 3 count as matched by cause, although the library compared neither 2 nor 3: 3
  // matched + 1 failed = 4 frames. The library's view of the same run is 1 match + 1 mismatch + 2
  // reference ended, so 3 failed.
  EXPECT_EQ(summary["matched"].number, 3);
  EXPECT_EQ(summary["failed"].number, 1);
  EXPECT_FALSE(summary["passed"].boolean);
  const JsonValue &library = summary["libraryStatuses"];
  EXPECT_EQ(library["match"].number, 1);
  EXPECT_EQ(library["mismatch"].number, 1);
  EXPECT_EQ(library["referenceEnded"].number, 2);
  EXPECT_EQ(library["failed"].number, 3);
  // The mismatch names the CRC the reference holds and the frame's own.
  const std::vector<uint32_t> crcs = OracleCrcs(frames_, layout_);
  // The same arguments give the same frame as the one written into the input, so foreign[0] is the
  // CRC of input frame 1.
  const std::vector<uint32_t> foreign = OracleCrcs(RandomFrames(layout_, 1, 71), layout_);
  const std::string fault = "frame 1 differs from reference frame 1: expected " + Hex8(crcs[1]) +
                            ", got " + Hex8(foreign[0]);
  const std::string headline = "FAIL: " + fault + " (3 of 4 frames match)";
  EXPECT_EQ(reports.json["result"].string, headline);
  // One fault, not three: the two frames after the reference ended are a consequence of the
  // mismatch and are not listed as faults of their own.
  EXPECT_EQ(reports.json["faults"].items.size(), 1u);
  EXPECT_EQ(reports.json["frames"].items[1]["expected"].string, Hex8(crcs[1]));
  EXPECT_EQ(reports.json["frames"].items[1]["crc"].string, Hex8(foreign[0]));
  // Frame 2 came after the library's reference had ended, so there is no expected CRC to name and
  // the field is null.
  EXPECT_EQ(reports.json["frames"].items[2]["expected"].type, JsonValue::Type::kNull);

  // JUnit counts test cases, and the whole run is a single one, so this is 1 however many frames
  // fail.
  EXPECT_EQ(Attribute(reports.xml, "testsuites", "failures"), "1");
  EXPECT_EQ(Attribute(reports.xml, "testsuite", "failures"), "1");
  const XmlElement *failure = reports.xml.Find("failure");
  ASSERT_NE(failure, nullptr);
  // The message is the headline; the body lists the faults a run to a line.
  EXPECT_EQ(failure->attributes.at("message"), headline);
  EXPECT_EQ(failure->text, fault + "\n");
  // The text report agrees, and its frame line names the expected CRC.
  EXPECT_NE(reports.run.out.find("result: " + headline), std::string::npos) << reports.run.out;
  EXPECT_NE(reports.run.out.find("mismatch ref 1 (expected " + Hex8(crcs[1]) + ")"),
            std::string::npos);
  // The text summary counts by the library's statuses, like libraryStatuses in the JSON: two
  // frames ended and one mismatch.
  EXPECT_EQ(SummaryCount(reports.run.out, "reference ended"), 2) << reports.run.out;
  EXPECT_EQ(SummaryCount(reports.run.out, "mismatch"), 1);
}

TEST_F(CliReportTest, EntriesNotReachedFailTheRun) {
  const std::string input = dir_.File("in.yuv");
  WriteFile(input, FrameAt(frames_, layout_, 0));
  const Reports reports = RunWithReports(dir_, Check({}, input));
  EXPECT_EQ(reports.run.status, kExitFailed);
  // The reference holds 4 entries and the input supplies frame 0 alone, which leaves entries 1, 2
  // and 3.
  EXPECT_EQ(reports.json["summary"]["notReached"].number, 3);
  // The entries the input never reached are dropped, one run of them.
  EXPECT_EQ(reports.json["result"].string,
            "FAIL: reference frames 1-3 dropped (1 of 1 frames match)");
  const XmlElement *failure = reports.xml.Find("failure");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->text, "reference frames 1-3 dropped\n");
  const std::vector<std::string> dropped = LinesStartingWith(reports.run.out, "        ");
  // Exactly one indented line means the three entries are reported as the run 1-3 and not one by
  // one. It also guards dropped[0] below.
  ASSERT_EQ(dropped.size(), 1u) << reports.run.out;
  EXPECT_NE(dropped[0].find("dropped refs 1-3"), std::string::npos) << dropped[0];
  // A search looks frames up anywhere: nothing is left behind.
  const Reports search = RunWithReports(dir_, Check({"--search"}, input));
  EXPECT_EQ(search.run.status, kExitPassed);
  // Null rather than 0: in a search the count has no meaning, so the report does not claim that
  // all entries were reached.
  EXPECT_EQ(search.json["summary"]["notReached"].type, JsonValue::Type::kNull);
  EXPECT_EQ(search.json["mode"].string, "search");
}

// Skipping every frame checks nothing, which is no pass.
TEST_F(CliReportTest, NoFrameComparedFails) {
  // The range includes both ends, so 0-3 covers all four frames, while 0-2 further down leaves
  // frame 3 to be compared.
  const Reports reports = RunWithReports(dir_, Check({"--skip", "0-3"}, input_));
  EXPECT_EQ(reports.run.status, kExitFailed);
  const JsonValue &summary = reports.json["summary"];
  EXPECT_EQ(summary["libraryStatuses"]["skipped"].number, 4);
  EXPECT_EQ(summary["compared"].number, 0);
  // No frame failed and yet the run does not pass, so the verdict cannot be derived from failed ==
  // 0 alone; compared must also be above zero.
  EXPECT_EQ(summary["failed"].number, 0);
  EXPECT_FALSE(summary["passed"].boolean);
  EXPECT_EQ(reports.json["result"].string, "FAIL (no frame was compared)");
  const XmlElement *failure = reports.xml.Find("failure");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->attributes.at("message"), "FAIL (no frame was compared)");
  EXPECT_EQ(failure->text, "no frame was compared\n");
  EXPECT_NE(reports.run.out.find("result: FAIL (no frame was compared)"), std::string::npos);
  // One compared frame is enough.
  const Reports one = RunWithReports(dir_, Check({"--skip", "0-2"}, input_));
  EXPECT_EQ(one.run.status, kExitPassed);
  EXPECT_EQ(one.json["summary"]["compared"].number, 1);
}

TEST_F(CliReportTest, ErrorRun) {
  const std::string input = dir_.File("in.yuv");
  WriteFile(input, frames_);
  const Reports missing = RunWithReports(dir_, Check({}, dir_.File("missing.yuv")));
  EXPECT_EQ(missing.run.status, kExitError);
  EXPECT_EQ(missing.run.out, "");  // the error line on stderr says it all
  EXPECT_NE(missing.json["error"].string.find("cannot open input"), std::string::npos);
  // Both reports are written even when the input cannot be opened. The frame list is then empty
  // and "error" holds the message in place of null.
  EXPECT_EQ(missing.json["frames"].items.size(), 0u);
  EXPECT_FALSE(missing.json["summary"]["passed"].boolean);
  // JUnit keeps a check that could not run (error) apart from one that ran and did not pass
  // (failure), so one counter is 1 and the other stays 0.
  EXPECT_EQ(Attribute(missing.xml, "testsuites", "errors"), "1");
  EXPECT_EQ(Attribute(missing.xml, "testsuites", "failures"), "0");
  const XmlElement *error = missing.xml.Find("error");
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->attributes.at("message").find("cannot open input"), std::string::npos);
}

// A name that a terminal would act on: how the text outputs show it, and
// what the JUnit report holds.
struct HostileName {
  const char *what;
  std::string raw;
  // The form expected in text output and messages, with the characters a terminal would act on
  // written as visible backslash escapes.
  std::string shown;
  // The name as it reads after the XML is parsed: tab and line feed are kept, the other awkward
  // characters become U+FFFD.
  std::string inXml;
};

const std::string kFffd = "\xEF\xBF\xBD";

const std::vector<HostileName> &HostileNames() {
  static const std::vector<HostileName> names = {
      {"escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb", "a" + kFffd + "[2Jb"},
      {"carriage return and a forged line", "a\rresult: PASS", "a\\rresult: PASS",
       "a" + kFffd + "result: PASS"},
      {"line feed and a forged line", "a\nresult: PASS", "a\\nresult: PASS", "a\nresult: PASS"},
      {"tab", "a\tb", "a\\tb", "a\tb"},
      {"DEL", "a\x7f", "a\\x7f", "a" + kFffd},
      {"C1 control sequence introducer",
       "a\xc2\x9b"
       "2J",
       "a\\u009b2J", "a" + kFffd + "2J"},
      {"right-to-left override",
       "a\xe2\x80\xae"
       "ssap",
       "a\\u202essap", "a" + kFffd + "ssap"},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       "a\\u2028b", "a" + kFffd + "b"},
      {"bytes that are not UTF-8", "a\xff\xfe", "a\\xff\\xfe", "a" + kFffd + kFffd},
  };
  return names;
}

// Every line of the text report and every message stays one line that
// shows what the names hold, whatever they hold; the JUnit report replaces
// the same characters.
TEST_F(CliReportTest, HostileNamesStayOnTheirLine) {
  for (const HostileName &name : HostileNames()) {
    SCOPED_TRACE(name.what);
    // A directory for each name keeps the files of one case from being found by the next.
    TempDir dir;
    // POSIX file names may hold any byte except the slash and NUL, so all of these names can be
    // created.
    const std::string input = dir.File(name.raw + ".yuv");
    const std::string ref = dir.File(name.raw + ".yuvs");
    const std::string shownInput = dir.path() + name.shown + ".yuv";
    const std::string shownRef = dir.path() + name.shown + ".yuvs";
    WriteFile(input, frames_);
    const RunResult record =
        RunFramesig(Join(Join({"record", "-o", ref}, layout_.Args()), {input}));
    EXPECT_EQ(record.status, kExitPassed) << record.err;
    EXPECT_EQ(RawControls(record.out), "") << record.out;
    EXPECT_EQ(LinesStartingWith(record.out, "framesig record: "),
              std::vector<std::string>{"framesig record: CRC reference " + shownRef + " from " +
                                       shownInput + " (nv12 64x48)"});
    // The whole list is compared, so a name that broke the line and forged a second "result: "
    // line would make it differ.
    EXPECT_EQ(LinesStartingWith(record.out, "result: "),
              std::vector<std::string>{"result: PASS (4 frames recorded into " + shownRef + ")"});

    // Frame 1 foreign: the run fails, and says so on its one result line.
    WriteFile(input, FrameAt(frames_, layout_, 0) + RandomFrames(layout_, 1, 71) +
                         FrameAt(frames_, layout_, 2) + FrameAt(frames_, layout_, 3));
    const std::string xml = dir.File("report.xml");
    const RunResult check =
        RunFramesig(Join(Join({"check", "--ref", ref, "--junit", xml}, layout_.Args()), {input}));
    EXPECT_EQ(check.status, kExitFailed) << check.err;
    EXPECT_EQ(RawControls(check.out), "") << check.out;
    EXPECT_EQ(LinesStartingWith(check.out, "framesig check: "),
              std::vector<std::string>{"framesig check: CRC reference " + shownRef + ", input " +
                                       shownInput + " (nv12 64x48), sequential"});
    const std::vector<std::string> result = LinesStartingWith(check.out, "result: ");
    // With the name "a\nresult: PASS" written raw, a forged result line would appear beside the
    // real one and the count would be 2. The check also guards result[0].
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].rfind("result: FAIL: frame 1 differs from reference frame 1: ", 0), 0u)
        << result[0];
    XmlElement report;
    std::string error;
    ASSERT_TRUE(ParseXml(ReadFile(xml), &report, &error)) << error;
    EXPECT_EQ(Attribute(report, "testcase", "name"), dir.path() + name.inXml + ".yuv");

    // The missing reference's path is built from the same name, so the error message has to escape
    // it too. The layout is given in full, which leaves the reference as the thing to complain
    // about.
    const RunResult missing =
        RunFramesig(Join(Join({"check", "--ref", ref + ".gone.yuvs"}, layout_.Args()), {input}));
    EXPECT_EQ(missing.status, kExitError);
    EXPECT_EQ(RawControls(missing.err), "") << missing.err;
    EXPECT_EQ(missing.ErrLines(),
              std::vector<std::string>{"framesig: cannot open reference " + shownRef +
                                       ".gone.yuvs: No such file or directory"});
  }
}

}  // namespace
}  // namespace framesig_test
