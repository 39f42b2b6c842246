// What framesig check says caused each frame: the variant of the sample clip,
// real decodes whose faults ffmpeg's filters make (NV12 and I420), and MISR
// dumps. The reports are read with Python's json and xml parsers; the
// expected causes come from which clean frame each decoded frame is, found
// by comparing bytes.
#include <gtest/gtest.h>

#include <set>

#include "cli_fixtures.h"
#include "cli_process.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 24;

Layout Qcif(const char *format) {
  Layout layout;
  layout.format = format;
  layout.width = 176;
  layout.height = 144;
  return layout;
}

// The sample clip with frame 9 dropped and frame 16 shown twice, made as
// the quick start makes it.
std::string Variant(const TempDir &dir) {
  const std::string variant = dir.File("clip_nv12_variant.yuv");
  const RunResult made =
      RunShell("bash " + ShellQuote(SamplesDir() + "make_variant.sh") + " " +
               ShellQuote(SamplesDir() + "clip_nv12.yuv") + " " + ShellQuote(variant));
  EXPECT_EQ(made.status, 0) << made.err;
  return variant;
}

std::vector<std::string> Causes(const JsonValue &json) {
  std::vector<std::string> causes;
  for (const JsonValue &frame : json["frames"].items) {
    causes.push_back(frame["cause"].type == JsonValue::Type::kNull ? "null"
                                                                   : frame["cause"].string);
  }
  return causes;
}

std::vector<double> Numbers(const JsonValue &list) {
  std::vector<double> numbers;
  for (const JsonValue &item : list.items) {
    numbers.push_back(item.number);
  }
  return numbers;
}

// What the reports must say of a stream that shows clean frames in order,
// some left out and some shown again: composition[i] is the clean frame
// that frame i shows.
struct Expectation {
  std::vector<std::string> causes;
  std::vector<double> refIndex;  // -1: null
  std::vector<double> dropped;
};

Expectation FromComposition(const std::vector<int> &composition, int entries) {
  Expectation e;
  std::set<int> shown(composition.begin(), composition.end());
  for (size_t i = 0; i < composition.size(); ++i) {
    const bool repeat = i > 0 && composition[i] == composition[i - 1];
    e.causes.push_back(repeat ? "repeat" : "match");
    e.refIndex.push_back(repeat ? -1 : composition[i]);
  }
  for (int entry = 0; entry < entries; ++entry) {
    if (shown.count(entry) == 0) {
      e.dropped.push_back(entry);
    }
  }
  return e;
}

void ExpectCauses(const JsonRun &check, const Expectation &expected) {
  ASSERT_TRUE(check.jsonError.empty()) << check.jsonError;
  EXPECT_EQ(Causes(check.json), expected.causes);
  std::vector<double> refIndex;
  for (const JsonValue &frame : check.json["frames"].items) {
    refIndex.push_back(frame["refIndex"].type == JsonValue::Type::kNull ? -1
                                                                        : frame["refIndex"].number);
    EXPECT_EQ(frame["displacement"].type, JsonValue::Type::kNull);
  }
  EXPECT_EQ(refIndex, expected.refIndex);
  EXPECT_EQ(Numbers(check.json["dropped"]), expected.dropped);
  const JsonValue &causes = check.json["summary"]["causes"];
  size_t repeats = 0;
  for (const std::string &cause : expected.causes) {
    repeats += cause == "repeat" ? 1 : 0;
  }
  EXPECT_EQ(causes["repeat"].number, static_cast<double>(repeats));
  EXPECT_EQ(causes["match"].number, static_cast<double>(expected.causes.size() - repeats));
  EXPECT_EQ(causes["dropped"].number, static_cast<double>(expected.dropped.size()));
  EXPECT_EQ(causes["mismatch"].number + causes["moved"].number + causes["extra"].number, 0);
}

// The variant of the sample clip: clip frame 9 never shown, clip frame 16 shown as
// frames 15 and 16 of the variant. Indices are 0-based everywhere: the
// reference's entries and the input's frames.
TEST(CliDiagnosisTest, VariantSampleIsOneDropAndOneRepeat) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const std::string junit = dir.File("report.xml");
  const JsonRun check = RunWithJson(
      dir, Join(Join({"check", "--ref", SamplesDir() + "clip_nv12.yuvs", "--junit", junit},
                     Qcif("nv12").Args()),
                {Variant(dir)}));
  EXPECT_EQ(check.run.status, kExitFailed);
  std::vector<int> composition;
  for (int i = 0; i < kFrames; ++i) {
    if (i != 9) {
      composition.push_back(i);
    }
    if (i == 16) {
      composition.push_back(i);
    }
  }
  ExpectCauses(check, FromComposition(composition, kFrames));
  EXPECT_EQ(check.json["frames"].items[16]["cause"].string, "repeat");
  const JsonValue &first = check.json["firstDivergence"];
  EXPECT_EQ(first["frame"].type, JsonValue::Type::kNull);
  EXPECT_EQ(first["refIndex"].number, 9);
  EXPECT_EQ(check.json["repeated"].items.size(), 0u);
  EXPECT_EQ(check.json["summary"]["diagnosis"].string,
            "reference frame 9 was never shown (dropped); frame 16 repeats frame 15");
  // The library's own verdicts stay as they are.
  EXPECT_EQ(check.verdicts,
            Join(Join(Repeat("match", 9), {"reorder"}), Repeat("reference ended", 14)));

  XmlElement xml;
  std::string error;
  ASSERT_TRUE(ParseXml(ReadFile(junit), &xml, &error)) << error;
  const XmlElement *failure = xml.Find("failure");
  ASSERT_NE(failure, nullptr);
  const std::string headline =
      "FAIL: reference frame 9 dropped; frame 16 repeats frame 15 (23 of 24 frames match)";
  EXPECT_EQ(failure->attributes.at("message"), headline);
  EXPECT_EQ(failure->text, "reference frame 9 dropped\nframe 16 repeats frame 15\n");
  // Every count is the causes': one frame of 24 fails, 23 match; the
  // library's 15 failed frames are its statuses, apart.
  EXPECT_EQ(check.json["result"].string, headline);
  const JsonValue &summary = check.json["summary"];
  EXPECT_EQ(summary["matched"].number, 23);
  EXPECT_EQ(summary["failed"].number, 1);
  EXPECT_EQ(summary["libraryStatuses"]["failed"].number, 15);
  EXPECT_EQ(summary["libraryStatuses"]["referenceEnded"].number, 14);

  // The text report: the dropped entry's line stands between frames 8 and 9.
  const std::vector<std::string> lines = LinesStartingWith(check.run.out, "   ");
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[9].substr(0, 10), "       8  ");
  EXPECT_NE(lines[10].find("dropped ref 9"), std::string::npos) << lines[10];
  EXPECT_EQ(lines[11].substr(0, 10), "       9  ");
  EXPECT_EQ(
      LinesStartingWith(check.run.out, "diagnosis: "),
      std::vector<std::string>{
          "diagnosis: reference frame 9 was never shown (dropped); frame 16 repeats frame 15"});
  EXPECT_EQ(LinesStartingWith(check.run.out, "first divergence: "),
            std::vector<std::string>{"first divergence: reference frame 9 (dropped)"});
  EXPECT_EQ(SummaryCount(check.run.out, "repeat"), 1) << check.run.out;
  EXPECT_EQ(SummaryCount(check.run.out, "dropped"), 1);
}

TEST(CliDiagnosisTest, SearchListsEntriesNeverFoundAndFoundTwice) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const JsonRun search =
      RunWithJson(dir, Join(Join({"check", "--search", "--ref", SamplesDir() + "clip_nv12.yuvs"},
                                 Qcif("nv12").Args()),
                            {Variant(dir)}));
  EXPECT_EQ(search.run.status, kExitPassed);
  EXPECT_EQ(search.verdicts, Repeat("match", kFrames));
  EXPECT_EQ(Causes(search.json), Repeat("null", kFrames));
  EXPECT_EQ(Numbers(search.json["dropped"]), std::vector<double>{9});
  EXPECT_EQ(Numbers(search.json["repeated"]), std::vector<double>{16});
  EXPECT_EQ(search.json["summary"]["causes"].type, JsonValue::Type::kNull);
  EXPECT_EQ(search.json["summary"]["diagnosis"].string,
            "reference frame 9 was never found (dropped); reference frame 16 was found by more "
            "than one frame (repeated)");
}

TEST(CliDiagnosisTest, WindowIsANumberOfFrames) {
  TempDir dir;
  for (const char *bad : {"0", "-1", "x", "99999999999"}) {
    const RunResult run =
        RunFramesig(Join(Join({"check", "--ref", SamplesDir() + "clip_nv12.yuvs", "--window", bad},
                              Qcif("nv12").Args()),
                         {Variant(dir)}));
    EXPECT_EQ(run.status, kExitError) << bad;
    EXPECT_NE(run.err.find("--window"), std::string::npos) << run.err;
  }
  // A window of a single frame still tells the drop and the repeat apart.
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const JsonRun narrow = RunWithJson(
      dir, Join(Join({"check", "--window", "1", "--ref", SamplesDir() + "clip_nv12.yuvs"},
                     Qcif("nv12").Args()),
                {Variant(dir)}));
  EXPECT_EQ(narrow.json["summary"]["diagnosis"].string,
            "reference frame 9 was never shown (dropped); frame 16 repeats frame 15");
}

// MISR dumps: a set left out, a frame given twice and a corrupted frame.
TEST(CliDiagnosisTest, MisrFramesGetTheirCauses) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  auto set = [](int n) {
    MisrFrame frame;
    frame.base = 0x1000u * static_cast<uint32_t>(n + 1);
    frame.buffers = 2;
    return frame;
  };
  std::string reference;
  for (int n = 0; n < 8; ++n) {
    reference += MisrBlock(set(n));
  }
  WriteFile(dir.File("ref.bin"), reference);
  const std::string ref = dir.File("ref.misr");
  ASSERT_EQ(RunFramesig({"record", "-o", ref, dir.File("ref.bin")}).status, kExitPassed);
  WriteFile(dir.File("in.bin"), MisrBlock(set(0)) + MisrBlock(set(1)) + MisrBlock(set(3)) +
                                    MisrBlock(set(3)) + MisrBlock(set(40)) + MisrBlock(set(5)) +
                                    MisrBlock(set(6)) + MisrBlock(set(7)));
  const JsonRun check = RunWithJson(dir, {"check", "--ref", ref, dir.File("in.bin")});
  EXPECT_EQ(check.run.status, kExitFailed);
  EXPECT_EQ(Causes(check.json), (std::vector<std::string>{"match", "match", "match", "repeat",
                                                          "mismatch", "match", "match", "match"}));
  EXPECT_EQ(Numbers(check.json["dropped"]), std::vector<double>{2});
  EXPECT_EQ(check.json["frames"].items[4]["refIndex"].number, 4);
  EXPECT_EQ(check.json["firstDivergence"]["refIndex"].number, 2);
  EXPECT_EQ(check.json["summary"]["diagnosis"].string,
            "reference frame 2 was never shown (dropped); frame 3 repeats frame 2; frame 4 "
            "differs from reference frame 4 (mismatch)");

  // A skipped MISR frame takes no set and has no cause; the frames after it
  // keep their own numbers.
  WriteFile(dir.File("skipped.bin"), MisrBlock(set(0)) + MisrBlock(set(1)) + MisrBlock(set(50)) +
                                         MisrBlock(set(2)) + MisrBlock(set(2)) + MisrBlock(set(3)));
  const JsonRun skipped =
      RunWithJson(dir, {"check", "--ref", ref, "--skip", "2", dir.File("skipped.bin")});
  EXPECT_EQ(Causes(skipped.json),
            (std::vector<std::string>{"match", "match", "null", "match", "repeat", "match"}));
  EXPECT_EQ(Numbers(skipped.json["dropped"]), (std::vector<double>{4, 5, 6, 7}));
  EXPECT_EQ(skipped.json["summary"]["diagnosis"].string,
            "frame 4 repeats frame 3; reference frames 4-7 were never shown (dropped)");
}

class CliDiagnosisDecodeTest : public EncodedClipTest {
 protected:
  static std::string Decode(const std::string &name, const char *pixFmt,
                            const std::string &filter) {
    const std::string out = Dir().File(name);
    std::string command = Ffmpeg() + " -i " + ShellQuote(Clip());
    if (!filter.empty()) {
      command += " -vf " + ShellQuote(filter);
    }
    const RunResult run = RunShell(command + " -fps_mode passthrough -f rawvideo -pix_fmt " +
                                   pixFmt + " " + ShellQuote(out));
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }

  // Which clean frame each decoded frame is (-1: none), by its bytes.
  static std::vector<int> Composition(const std::string &decoded, const std::string &clean,
                                      const Layout &layout) {
    const std::string a = ReadFile(decoded);
    const std::string b = ReadFile(clean);
    std::vector<int> order;
    for (size_t at = 0; at + layout.FrameBytes() <= a.size(); at += layout.FrameBytes()) {
      int found = -1;
      for (int i = 0; i < kEncodedClipFrames && found < 0; ++i) {
        found = a.compare(at, layout.FrameBytes(), FrameAt(b, layout, i)) == 0 ? i : -1;
      }
      order.push_back(found);
    }
    return order;
  }
};

struct Fault {
  const char *name;
  const char *filter;  // ffmpeg's -vf
};

// Drops by select (setpts closes the gap), repeats by loop and by a faster
// output frame rate.
constexpr Fault kFaults[] = {
    {"one drop", "select='not(eq(n\\,9))',setpts=N/FRAME_RATE/TB"},
    {"burst of drops", "select='not(between(n\\,5\\,8))',setpts=N/FRAME_RATE/TB"},
    {"burst of repeats", "loop=loop=3:size=1:start=12"},
    {"repeats by frame rate", "fps=30"},
    {"drops and repeats",
     "select='not(eq(n\\,3)+eq(n\\,17))',setpts=N/FRAME_RATE/TB,loop=loop=1:size=1:start=10"},
    {"missing at the end", "select='lt(n\\,20)'"},
};

TEST_F(CliDiagnosisDecodeTest, FiltersFaultsAreFound) {
  for (const char *pixFmt : {"nv12", "yuv420p"}) {
    const Layout layout = Qcif(std::string(pixFmt) == "nv12" ? "nv12" : "i420");
    const std::string clean = Decode(std::string("clean_") + pixFmt + ".yuv", pixFmt, "");
    const std::string ref = Dir().File(std::string("clean_") + pixFmt + ".yuvs");
    ASSERT_EQ(RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {clean})).status,
              kExitPassed);
    const std::vector<uint32_t> crcs = OracleCrcs(ReadFile(clean), layout);
    ASSERT_EQ(std::set<uint32_t>(crcs.begin(), crcs.end()).size(),
              static_cast<size_t>(kEncodedClipFrames))
        << "every clean frame needs a CRC of its own";
    for (const Fault &fault : kFaults) {
      SCOPED_TRACE(std::string(pixFmt) + ", " + fault.name);
      const std::string faulty = Decode("faulty.yuv", pixFmt, fault.filter);
      const std::vector<int> composition = Composition(faulty, clean, layout);
      ASSERT_EQ(std::count(composition.begin(), composition.end(), -1), 0);
      const JsonRun check =
          RunWithJson(Dir(), Join(Join({"check", "--ref", ref}, layout.Args()), {faulty}));
      EXPECT_EQ(check.run.status, kExitFailed);
      ExpectCauses(check, FromComposition(composition, kEncodedClipFrames));
    }
  }
}

// The frame lines' part of the text report: the lines under the header,
// up to the summary, without a terminal's carriage returns.
std::vector<std::string> FrameLines(const std::string &out) {
  std::string text;
  for (char c : out) {
    if (c != '\r') {
      text += c;
    }
  }
  std::vector<std::string> lines = LinesStartingWith(text, " ");
  std::vector<std::string> frames;
  for (const std::string &line : lines) {
    if (line.rfind("   frame  ", 0) != 0 && line.rfind("  ", 0) == 0 && line.size() > 10 &&
        line[2] == ' ') {
      frames.push_back(line);
    }
  }
  return frames;
}

// A run of faults is one line: three dropped entries, and on a terminal
// three extra frames. A terminal shows only the faults unless --all-frames
// asks for every frame; a pipe always gets every frame, for scripts.
TEST(CliDiagnosisTest, RunsOfFaultsAreOneLineAndATerminalShowsTheFaults) {
  TempDir dir;
  Layout layout;
  const std::string clean = RandomFrames(layout, 10, 7);
  const std::string ref = dir.File("ref.yuvs");
  WriteFile(dir.File("clean.yuv"), clean);
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {dir.File("clean.yuv")})).status,
      kExitPassed);
  std::string shown;
  for (int i : {0, 1, 2, 6, 7, 8, 9}) {
    shown += FrameAt(clean, layout, i);
  }
  shown += RandomFrames(layout, 3, 99);
  const std::string input = dir.File("in.yuv");
  WriteFile(input, shown);
  std::string command = Framesig() + " check --ref " + ShellQuote(ref);
  for (const std::string &arg : layout.Args()) {
    command += " " + ShellQuote(arg);
  }
  command += " " + ShellQuote(input) + " 2>/dev/null";
  const std::string headline =
      "result: FAIL: reference frames 3-5 dropped; frames 7-9 have no reference frame (7 of 10 "
      "frames match)";

  const RunResult piped = RunShell(command);
  EXPECT_EQ(piped.status, kExitFailed);
  const std::vector<std::string> every = FrameLines(piped.out);
  ASSERT_EQ(every.size(), 11u) << piped.out;  // ten frames and one line of drops
  EXPECT_NE(every[3].find("dropped refs 3-5"), std::string::npos) << every[3];
  EXPECT_NE(piped.out.find(headline + "\n"), std::string::npos) << piped.out;

  const RunResult terminal = RunOnTerminal(command);
  EXPECT_EQ(terminal.status, kExitFailed);
  const std::vector<std::string> faults = FrameLines(terminal.out);
  ASSERT_EQ(faults.size(), 2u) << terminal.out;
  EXPECT_NE(faults[0].find("dropped refs 3-5"), std::string::npos) << faults[0];
  EXPECT_EQ(faults[1].substr(0, 10), "     7-9  ") << faults[1];
  EXPECT_NE(faults[1].find("extra"), std::string::npos) << faults[1];
  EXPECT_NE(terminal.out.find(headline + "\r\n"), std::string::npos) << terminal.out;

  const RunResult all = RunOnTerminal(command + " --all-frames");
  EXPECT_EQ(FrameLines(all.out), every) << all.out;
}

}  // namespace
}  // namespace framesig_test
