// The check report's writer and reader: what the command writes reads back
// to the same model and the same bytes, and a report that is not one is
// refused with the JSON path of its first fault.
#include <stdio.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "report/check_report.h"
#include "report/check_report_reader.h"
#include "report/check_report_writer.h"

namespace framesig_test {
namespace {

using framesig::host::Cause;
using framesig::host::CheckReport;
using framesig::host::CheckReportWriter;
using framesig::host::ParseCheckReport;
using framesig::host::Suspicion;
using framesig::host::Verdict;

// Reports as the command writes them, byte for byte: a sequential CRC check
// with every kind of cause, and an interrupted MISR search that stopped on
// an error.
const char kCrcReport[] = R"json({
  "tool": "framesig",
  "version": "1.0.0",
  "command": "check",
  "kind": "crc",
  "referenceKind": "CrcFile",
  "reference": "clip.yuvs",
  "input": "clip.yuv",
  "layout": "nv12 176x144",
  "mode": "sequential",
  "frames": [
    {"frame":0,"verdict":"match","status":0,"crc":"08049039","cause":"match","refIndex":0,"displacement":null,"expected":null},
    {"frame":1,"verdict":"mismatch","status":0,"crc":"78FB1878","cause":"repeat","refIndex":null,"displacement":null,"expected":null},
    {"frame":2,"verdict":"reorder","status":-7,"crc":"43EC70DF","cause":"moved","refIndex":4,"displacement":-2,"expected":null},
    {"frame":3,"verdict":"skipped","status":0,"crc":null,"cause":null,"refIndex":null,"displacement":null,"expected":null},
    {"frame":4,"verdict":"reference ended","status":-3,"crc":"0000ABCD","cause":"mismatch","refIndex":5,"displacement":null,"expected":"1A2B3C4D"}
  ],
  "interrupted": false,
  "dropped": [1,3],
  "repeated": [],
  "firstDivergence": {"frame":1,"refIndex":null},
  "faults": ["reference frame 1 dropped","frame 1 repeats frame 0","frame 2 shows reference frame 4 (moved -2)","reference frame 3 dropped","frame 4 differs from reference frame 5: expected 1A2B3C4D, got 0000ABCD"],
  "moreFaults": 0,
  "summary": {"frames":5,"matched":1,"failed":3,"suspicious":0,"compared":3,"notReached":2,"passed":false,"seconds":0.125,"causes":{"match":1,"mismatch":1,"repeat":1,"moved":1,"extra":0,"dropped":2},"diagnosis":"dropped ref 1; frame 1 repeat of 0","libraryStatuses":{"recorded":0,"match":1,"mismatch":1,"reorder":1,"duplicate":0,"referenceEnded":1,"skipped":1,"unsupported":0,"error":0,"failed":3}},
  "result": "FAIL: reference frame 1 dropped; frame 1 repeats frame 0; frame 2 shows reference frame 4 (moved -2); 2 more faults (1 of 5 frames match, 1 skipped)",
  "error": null
}
)json";

const char kMisrReport[] = R"json({
  "tool": "framesig",
  "version": "1.0.0",
  "command": "check",
  "kind": "misr",
  "referenceKind": "MisrFile",
  "reference": "ref.misr",
  "input": "-",
  "layout": "800-byte MISR payloads",
  "mode": "search",
  "frames": [
    {"frame":0,"verdict":"match","status":0,"misr":{"dpbLuma":"00000000","dpbChroma":"00001100","opbLuma":"00001200","opbChroma":"ffffffff"},"suspicious":"all zeros","cause":null,"refIndex":null,"displacement":null,"expectedMisr":null},
    {"frame":1,"verdict":"unsupported","status":3,"misr":null,"suspicious":null,"cause":"mismatch","refIndex":1,"displacement":null,"expectedMisr":{"dpbLuma":"00002000","dpbChroma":"00002100","opbLuma":"00002200","opbChroma":"00002300"}}
  ],
  "interrupted": true,
  "dropped": [],
  "repeated": [0],
  "firstDivergence": {"frame":null,"refIndex":null},
  "faults": ["frame 1 unsupported"],
  "moreFaults": 25,
  "summary": {"frames":2,"matched":1,"failed":1,"suspicious":1,"compared":1,"notReached":null,"passed":false,"seconds":0.0,"causes":null,"diagnosis":"","libraryStatuses":{"recorded":0,"match":1,"mismatch":0,"reorder":0,"duplicate":0,"referenceEnded":0,"skipped":0,"unsupported":1,"error":0,"failed":1}},
  "result": "ERROR (interrupted by SIGTERM after 2 frames)",
  "error": "interrupted by SIGTERM after 2 frames"
}
)json";

// What CheckReportWriter writes of report.
std::string Written(const CheckReport &report) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  CheckReportWriter writer(out);
  writer.Begin(report.run);
  for (const CheckReport::Frame &frame : report.frames) {
    writer.Frame(frame);
  }
  writer.End(report.end);
  fclose(out);
  std::string written(text, size);
  free(text);
  return written;
}

TEST(CheckReportTest, ReadsTheCommandsReportsAndWritesThemBackByteForByte) {
  for (const char *text : {kCrcReport, kMisrReport}) {
    CheckReport report;
    std::string error;
    ASSERT_TRUE(ParseCheckReport(text, &report, &error)) << error;
    EXPECT_EQ(Written(report), text);
    // The suite embeds the report whole: the same JSON as the stream.
    EXPECT_EQ(framesig::host::CheckReportJson(report), nlohmann::ordered_json::parse(text));
  }
}

TEST(CheckReportTest, ReadsTheValuesTheReportNames) {
  CheckReport crc;
  CheckReport misr;
  std::string error;
  ASSERT_TRUE(ParseCheckReport(kCrcReport, &crc, &error)) << error;
  ASSERT_TRUE(ParseCheckReport(kMisrReport, &misr, &error)) << error;

  ASSERT_EQ(crc.frames.size(), 5u);
  const CheckReport::Frame &moved = crc.frames[2];
  EXPECT_EQ(moved.verdict, Verdict::kReorder);
  EXPECT_EQ(moved.status, -7);
  EXPECT_EQ(moved.crc, 0x43EC70DFu);
  EXPECT_EQ(moved.cause, Cause::kMoved);
  EXPECT_EQ(moved.refIndex, 4u);
  EXPECT_EQ(moved.displacement, -2);
  EXPECT_EQ(crc.frames[1].cause, Cause::kRepeat);
  EXPECT_FALSE(crc.frames[3].crc.has_value());
  EXPECT_FALSE(crc.frames[3].cause.has_value());
  EXPECT_FALSE(crc.frames[2].expected.has_value());
  EXPECT_EQ(crc.frames[4].expected, 0x1A2B3C4Du);
  EXPECT_EQ(crc.end.dropped, (std::vector<uint64_t>{1, 3}));
  ASSERT_TRUE(crc.end.firstDivergence.has_value());
  EXPECT_EQ(crc.end.firstDivergence->frame, 1u);
  EXPECT_FALSE(crc.end.firstDivergence->refIndex.has_value());
  EXPECT_EQ(crc.end.summary.counts[static_cast<int>(Verdict::kSkipped)], 1u);
  EXPECT_EQ(crc.end.summary.counts[static_cast<int>(Verdict::kReferenceEnded)], 1u);
  EXPECT_EQ(crc.end.summary.libraryFailed, 3u);
  EXPECT_EQ(crc.end.summary.matched, 1u);
  EXPECT_EQ(crc.end.faults.size(), 5u);
  EXPECT_EQ(crc.end.faults[0], "reference frame 1 dropped");
  EXPECT_EQ(crc.end.summary.notReached, 2u);
  EXPECT_EQ(crc.end.summary.seconds, 0.125);
  ASSERT_TRUE(crc.end.summary.causes.has_value());
  EXPECT_EQ((*crc.end.summary.causes)[static_cast<int>(Cause::kDropped)], 2u);
  EXPECT_FALSE(crc.end.error.has_value());

  EXPECT_EQ(misr.run.kind, static_cast<uint32_t>(VIDEO_CRC_MODE_MISR));
  ASSERT_EQ(misr.frames.size(), 2u);
  ASSERT_TRUE(misr.frames[0].misr.has_value());
  EXPECT_EQ(misr.frames[0].misr->dpbChroma, 0x1100u);
  EXPECT_EQ(misr.frames[0].misr->opbChroma, 0xFFFFFFFFu);
  EXPECT_EQ(misr.frames[0].suspicion, Suspicion::kAllZeros);
  EXPECT_FALSE(misr.frames[1].misr.has_value());
  EXPECT_EQ(misr.frames[1].verdict, Verdict::kUnsupported);
  ASSERT_TRUE(misr.frames[1].expectedMisr.has_value());
  EXPECT_EQ(misr.frames[1].expectedMisr->opbLuma, 0x2200u);
  EXPECT_FALSE(misr.frames[0].expectedMisr.has_value());
  EXPECT_TRUE(misr.end.interrupted);
  EXPECT_EQ(misr.end.repeated, std::vector<uint64_t>{0});
  EXPECT_FALSE(misr.end.summary.notReached.has_value());
  EXPECT_FALSE(misr.end.summary.causes.has_value());
  EXPECT_EQ(misr.end.moreFaults, 25u);
  EXPECT_EQ(misr.end.error, "interrupted by SIGTERM after 2 frames");
}

// Every field of a model, one to a line, for comparing two models.
std::string Describe(const CheckReport &r) {
  std::ostringstream out;
  auto opt = [](const auto &value) {
    std::ostringstream text;
    if (value) {
      text << *value;
    } else {
      text << "none";
    }
    return text.str();
  };
  out << r.run.tool << '|' << r.run.version << '|' << r.run.command << '|' << r.run.kind << '|'
      << r.run.referenceKind << '|' << r.run.reference << '|' << r.run.input << '|' << r.run.layout
      << '|' << r.run.mode << '\n';
  for (const CheckReport::Frame &f : r.frames) {
    out << f.frame << ' ' << static_cast<int>(f.verdict) << ' ' << f.status << ' ' << opt(f.crc);
    if (f.misr) {
      out << " misr " << f.misr->dpbLuma << '/' << f.misr->dpbChroma << '/' << f.misr->opbLuma
          << '/' << f.misr->opbChroma;
    }
    out << ' ' << static_cast<int>(f.suspicion) << ' '
        << (f.cause ? static_cast<int>(*f.cause) : -1) << ' ' << opt(f.refIndex) << ' '
        << opt(f.displacement) << ' ' << opt(f.expected);
    if (f.expectedMisr) {
      out << " expected misr " << f.expectedMisr->dpbLuma << '/' << f.expectedMisr->dpbChroma << '/'
          << f.expectedMisr->opbLuma << '/' << f.expectedMisr->opbChroma;
    }
    out << '\n';
  }
  const CheckReport::End &e = r.end;
  out << e.interrupted << " dropped";
  for (uint64_t d : e.dropped) {
    out << ' ' << d;
  }
  out << " repeated";
  for (uint64_t d : e.repeated) {
    out << ' ' << d;
  }
  out << " faults";
  for (const std::string &fault : e.faults) {
    out << ' ' << fault << ';';
  }
  out << ' ' << e.moreFaults;
  out << " first " << (e.firstDivergence ? opt(e.firstDivergence->frame) : "-") << '/'
      << (e.firstDivergence ? opt(e.firstDivergence->refIndex) : "-") << '\n';
  const CheckReport::Summary &s = e.summary;
  out << s.frames << " counts";
  for (uint64_t count : s.counts) {
    out << ' ' << count;
  }
  out << ' ' << s.libraryFailed << ' ' << s.matched << ' ' << s.suspicious << ' ' << s.compared
      << ' ' << opt(s.notReached) << ' ' << s.failed << ' ' << s.passed << ' ' << s.seconds
      << " causes";
  if (s.causes) {
    for (uint64_t count : *s.causes) {
      out << ' ' << count;
    }
  }
  out << '|' << s.diagnosis << '\n' << e.result << '|' << opt(e.error) << '\n';
  return out.str();
}

TEST(CheckReportTest, AModelWrittenAndReadBackIsTheSameModel) {
  for (const uint32_t kind : {VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR}) {
    SCOPED_TRACE(kind);
    CheckReport model;
    model.run = {"tool",           "9.9",     "record", kind,  "Kind",
                 "ref \"quoted\"", "in\\put", "layout", "mode"};
    for (uint64_t n = 0; n < 3; ++n) {
      CheckReport::Frame frame;
      frame.frame = 10 + n;
      frame.verdict = static_cast<Verdict>(n + 2);
      frame.status = -static_cast<int32_t>(n) - 100;
      if (n != 1) {
        if (kind == VIDEO_CRC_MODE_MISR) {
          frame.misr = framesig::host::MisrSignature{1u + static_cast<uint32_t>(n), 0xABCDEF01u,
                                                     0xFFFFFFFFu, 0};
          frame.suspicion = n == 0 ? Suspicion::kAllOnes : Suspicion::kNone;
        } else {
          frame.crc = 0x89ABCDEFu + static_cast<uint32_t>(n);
        }
        frame.cause = static_cast<Cause>(n + 1);
        frame.refIndex = 20 + n;
        frame.displacement = INT64_MIN + static_cast<int64_t>(n);
        if (kind == VIDEO_CRC_MODE_CRC) {
          frame.expected = 0xFEDCBA98u - static_cast<uint32_t>(n);
        } else {
          frame.expectedMisr = framesig::host::MisrSignature{7, 8, 9, 0xFFFFFFF0u};
        }
      }
      model.frames.push_back(frame);
    }
    model.end.interrupted = true;
    model.end.dropped = {5, 7};
    model.end.repeated = {UINT64_MAX};
    model.end.firstDivergence = framesig::host::ReportedDivergence{std::nullopt, 5};
    model.end.faults = {"reference frame 5 dropped", "a \"quoted\" fault"};
    model.end.moreFaults = UINT64_MAX;
    CheckReport::Summary &summary = model.end.summary;
    summary.frames = 3;
    for (size_t v = 0; v < summary.counts.size(); ++v) {
      summary.counts[v] = 100 + v;
    }
    summary.libraryFailed = 7;
    summary.matched = 1;
    summary.suspicious = 1;
    summary.compared = 2;
    summary.notReached = 0;
    summary.failed = 3;
    summary.passed = true;
    summary.seconds = 12.345;
    summary.causes = framesig::host::CauseCounts{6, 5, 4, 3, 2, 1};
    summary.diagnosis = "line one\nline two";
    model.end.result = "FAIL";
    model.end.error = "";

    CheckReport read;
    std::string error;
    ASSERT_TRUE(ParseCheckReport(Written(model), &read, &error)) << error;
    EXPECT_EQ(Describe(read), Describe(model));
  }
}

// text with each of the edits made: every `from` must be in it.
std::string Edited(const std::string &text,
                   const std::vector<std::pair<std::string, std::string>> &edits) {
  std::string edited = text;
  for (const auto &[from, to] : edits) {
    const size_t at = edited.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
      edited.replace(at, from.size(), to);
    }
  }
  return edited;
}

// Whether text is pattern, each "..." of which stands for any text.
bool Matches(const std::string &text, const std::string &pattern) {
  const size_t dots = pattern.find("...");
  if (dots == std::string::npos) {
    return text == pattern;
  }
  if (text.compare(0, dots, pattern, 0, dots) != 0) {
    return false;
  }
  for (size_t at = dots; at <= text.size(); ++at) {
    if (Matches(text.substr(at), pattern.substr(dots + 3))) {
      return true;
    }
  }
  return false;
}

struct MalformedCase {
  const char *what;
  std::vector<std::pair<std::string, std::string>> edits;  // of kCrcReport
  std::string message;                                     // "..." stands for any text
};

TEST(CheckReportReaderTest, RefusesAReportThatIsNotOneWithTheJsonPathOfItsFault) {
  const std::string crc = kCrcReport;
  const std::string cutShort = crc.substr(crc.find("order\",\"status\":-7"));
  const std::string deep = std::string(80, '[') + std::string(80, ']');
  std::string deepPath = "$.dropped";
  for (int level = 1; level < framesig::host::kMaxJsonDepth; ++level) {
    deepPath += "[0]";
  }
  const MalformedCase cases[] = {
      {"not an object", {{crc, "[]"}}, "$: expected an object"},
      {"a status that is text",
       {{"\"status\":-7", "\"status\":\"-7\""}},
       "$.frames[2].status: expected an integer"},
      {"a status beyond 32 bits",
       {{"\"status\":-7", "\"status\":-2147483649"}},
       "$.frames[2].status: expected a 32-bit integer"},
      {"a frame number below 0",
       {{"\"frame\":2,", "\"frame\":-2,"}},
       "$.frames[2].frame: expected a count"},
      {"an unknown verdict",
       {{"\"reorder\",\"status\"", "\"reordered\",\"status\""}},
       "$.frames[2].verdict: expected recorded, match, mismatch, reorder, duplicate, "
       "reference ended, skipped, unsupported or error"},
      {"an unknown cause",
       {{"\"cause\":\"moved\"", "\"cause\":\"shifted\""}},
       "$.frames[2].cause: expected match, mismatch, repeat, moved, extra or dropped"},
      {"a CRC of seven digits",
       {{"\"43EC70DF\"", "\"43EC70D\""}},
       "$.frames[2].crc: expected 8 hexadecimal digits"},
      {"a CRC that is a number",
       {{"\"43EC70DF\"", "1139568863"}},
       "$.frames[2].crc: expected a string or null"},
      {"an unknown kind",
       {{"\"kind\": \"crc\"", "\"kind\": \"yuv\""}},
       "$.kind: expected crc, misr or md5"},
      {"a dropped entry below 0", {{"[1,3]", "[1,-3]"}}, "$.dropped[1]: expected a count"},
      {"a divergence that is a list",
       {{"{\"frame\":1,\"refIndex\":null}", "[1]"}},
       "$.firstDivergence: expected an object or null"},
      {"a frame without its cause",
       {{"\"08049039\",\"cause\":\"match\",", "\"08049039\","}},
       "$.frames[0].cause: missing (expected a string or null)"},
      {"a library status count missing",
       {{"\"referenceEnded\":1,", ""}},
       "$.summary.libraryStatuses.referenceEnded: missing (expected a count)"},
      {"an expected CRC of nine digits",
       {{"\"1A2B3C4D\"", "\"1A2B3C4D0\""}},
       "$.frames[4].expected: expected 8 hexadecimal digits"},
      {"a fault that is not text",
       {{"[\"reference frame 1 dropped\",", "[1,"}},
       "$.faults[0]: expected a string"},
      // A report written before the counts were the causes' counted the
      // library's verdicts in the summary itself.
      {"a report of an earlier framesig",
       {{"\"summary\": {\"frames\":5,\"matched\":1,\"failed\":3,",
         "\"summary\": {\"frames\":5,\"match\":1,\"referenceEnded\":1,\"failed\":3,"},
        {",\"libraryStatuses\":{", ",\"libraryCounts\":{"}},
       "$.summary: expected the causes' counts and libraryStatuses, which a report of an "
       "earlier framesig lacks: check the stream again"},
      {"a cause count missing",
       {{"\"extra\":0,", ""}},
       "$.summary.causes.extra: missing (expected a count)"},
      {"no summary", {{"\"summary\":", "\"summery\":"}}, "$.summary: missing (expected an object)"},
      {"a member of the wrong type after one missing",
       {{"\"tool\": \"framesig\",\n", ""}, {"\"interrupted\": false", "\"interrupted\": 0"}},
       "$.interrupted: expected true or false"},
      {"nested too deep", {{"[1,3]", deep}}, deepPath + ": nested deeper than 64 levels"},
      {"cut short in a frame",
       {{cutShort, ""}},
       "not valid JSON: parse error at line 14, column ... (in $.frames[2].verdict)"},
      {"not UTF-8",
       {{"\"clip.yuv\"", "\"clip\xff.yuv\""}},
       "not valid JSON: parse error at line 8, column ...ill-formed UTF-8 byte... (in $.input)"},
  };
  for (const MalformedCase &c : cases) {
    SCOPED_TRACE(c.what);
    CheckReport report;
    report.run.tool = "untouched";
    std::string error;
    EXPECT_FALSE(ParseCheckReport(Edited(crc, c.edits), &report, &error));
    EXPECT_TRUE(Matches(error, c.message)) << error;
    // A refused report leaves what it was to fill as it was.
    EXPECT_EQ(report.run.tool, "untouched");
    EXPECT_TRUE(report.frames.empty());
  }
}

}  // namespace
}  // namespace framesig_test
