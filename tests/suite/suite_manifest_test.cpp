// Manifests: each kind of mistake is refused with the file, the JSON path and
// the reason, exit status 2 and nothing run; the JSON Schema in the repo
// accepts the good manifests and refuses what it can express; decoder
// templates reach the decoder word for word, never through a shell; paths
// resolve against the manifest's folder and are never taken for options, and
// any file name reaches the built-in decoders as that file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "suite_fixture.h"

namespace framesig_test {
namespace {

std::string Schema() {
  return std::string(FRAMESIG_SUITE_SCHEMA);
}

// SetUp skips the test when the suite could not be made, and a skip there keeps the test body from
// running, so the bodies use files_ without a null check. All tests in the program share one
// folder, so names written into it must not clash with the suite's own files or another test's.
class SuiteManifestTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    files_ = SuiteFiles::Get(&why);
    if (files_ == nullptr) {
      GTEST_SKIP() << why;
    }
  }

  // The tests read status 0 as accepted and 1 as refused.
  RunResult SchemaCheck(const std::string &manifest) {
    return ReadReport({"schema", Schema(), manifest});
  }

  const SuiteFiles *files_ = nullptr;
};

// The test suite includes streams that are meant to fail, such as one whose reference does not
// exist. They still have to satisfy the schema, because their faults show up when they run and not
// in the manifest's form.
TEST_F(SuiteManifestTest, SchemaAcceptsTheTestSuite) {
  const RunResult check = SchemaCheck(files_->manifest());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

struct BadManifest {
  const char *what;
  // The whole manifest, or with "STREAM" the variant stream placed after a
  // good one.
  std::string text;
  // Matched as a prefix of what follows the file name, so it may stop before the end of the real
  // message.
  std::string message;  // after "<file>: "
  bool schemaRefuses;   // false where the mistake needs more than a schema
};

TEST_F(SuiteManifestTest, BadManifestsAreRefusedBeforeAnythingRuns) {
  // The good stream's decoder writes this file when it runs, so its presence shows that a stream
  // was started.
  const std::string marker = files_->File("marker-ran");
  // This stream stands first and the faulty one second, which is why the expected paths say
  // $.streams[1]. If framesig ran streams before it had checked the whole manifest, this one would
  // leave the marker.
  const std::string good =
      "{\"name\": \"good\", \"bitstream\": \"clean.nv12\", \"reference\": "
      "\"clean.yuvs\", \"decoder\": \"marker\"}";
  // Ends with a comma and a space because it is placed directly before "streams".
  const std::string decoders =
      "\"decoders\": {\"marker\": {\"command\": [\"" + std::string(kPython) +
      "\", \"" FRAMESIG_SUITE_TEST_DIR "/suite_fake_decoder.py\", \"argv\", \"" + marker +
      "\", \"{input}\"]}}, \"defaults\": {\"size\": \"64x64\"}, ";
  // schemaRefuses is false for text that is not JSON at all and for mistakes that depend on
  // comparing values: a name used twice, a decoder that is not defined, a range such as "5-2" that
  // runs backwards, or a kind that disagrees with the file extension.
  const BadManifest cases[] = {
      {"not JSON", "{\"suite\": \"x\", \"streams\": [", "not valid JSON: parse error at line 1",
       false},
      {"not an object", "[]", "$: expected an object", true},
      {"unknown top-level key", "{\"suite\": \"x\", \"stream\": []}", "$.stream: unknown key",
       true},
      {"no suite name", "{\"streams\": [" + good + "]}",
       "$: \"suite\" (the suite's name) is missing", true},
      {"no streams", "{\"suite\": \"x\", \"streams\": []}", "$.streams: expected a non-empty array",
       true},
      {"unknown stream key", "{\"name\": \"b\", \"bitstream\": \"a\", \"refrence\": \"a.yuvs\"}",
       "$.streams[1].refrence: unknown key", true},
      {"size of the wrong type",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"size\": 64}",
       "$.streams[1].size: expected a non-empty string", true},
      {"malformed size",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"size\": \"64by64\"}",
       "$.streams[1].size: expected the picture size as \"WIDTHxHEIGHT\"", true},
      {"unknown format",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"format\": \"rgb\"}",
       "$.streams[1].format: expected one of nv12, nv21, i420, yv12", true},
      {"timeout not above 0",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"timeout\": -1}",
       "$.streams[1].timeout: expected a number of seconds above 0", true},
      {"fractional frame count",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"frames\": 2.5}",
       "$.streams[1].frames: expected a whole number of at least 1", true},
      {"skip range backwards",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"skip\": [1, \"5-2\"]}",
       "$.streams[1].skip[1]: expected a 0-based frame number or a range", false},
      {"input and bitstream",
       "{\"name\": \"b\", \"input\": \"a\", \"bitstream\": \"a\", \"reference\": \"a.yuvs\"}",
       "$.streams[1]: has both \"input\" and \"bitstream\"", true},
      {"neither input nor bitstream", "{\"name\": \"b\", \"reference\": \"a.yuvs\"}",
       "$.streams[1]: needs \"input\" (a raw file) or \"bitstream\"", true},
      {"a raw input with a decoder",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"decoder\": \"marker\"}",
       "$.streams[1].decoder: a raw \"input\" is read as it is", true},
      {"duplicate name", "{\"name\": \"good\", \"input\": \"a\", \"reference\": \"a.yuvs\"}",
       "$.streams[1].name: \"good\" is also the name of $.streams[0]", false},
      {"unknown decoder",
       "{\"name\": \"b\", \"bitstream\": \"a\", \"reference\": \"a.yuvs\", \"decoder\": \"vlc\"}",
       "$.streams[1].decoder: no decoder named \"vlc\"", false},
      {"decoder the built-in ffmpeg cannot write",
       "{\"name\": \"b\", \"bitstream\": \"a\", \"reference\": \"a.yuvs\", \"decoder\": "
       "\"ffmpeg\", "
       "\"format\": \"yv12\"}",
       "$.streams[1].decoder: decoder ffmpeg uses {pix_fmt}, which format yv12 does not have",
       false},
      {"MISR stream with a picture size",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.misr\", \"size\": \"64x64\"}",
       "$.streams[1].size: describes raw YUV input; this is a MISR stream", false},
      {"kind against the extension",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.yuvs\", \"kind\": \"misr\"}",
       "$.streams[1].kind: \"misr\" contradicts the reference's extension", false},
      {"reference of no known kind",
       "{\"name\": \"b\", \"input\": \"a\", \"reference\": \"a.txt\"}",
       "$.streams[1].reference: ends in neither .yuvs nor .misr: give \"kind\"", false},
  };
  for (const BadManifest &c : cases) {
    SCOPED_TRACE(c.what);
    // Text counts as a whole manifest when it starts with a bracket or has a quoted "suite" or
    // "streams" key. "[]" qualifies by the first test and the case without a suite name by the
    // last. A faulty stream that used either key would be written without the wrapper.
    const bool whole = c.text[0] == '[' || c.text.find("\"suite\"") != std::string::npos ||
                       c.text.find("\"streams\"") != std::string::npos;
    const std::string path = files_->File("bad.json");
    WriteFile(path, whole ? c.text
                          : "{\"suite\": \"bad\", " + decoders + "\"streams\": [" + good + ", " +
                                c.text + "]}");
    const RunResult run =
        RunSuiteCommand({"suite", path, "--json", files_->File("bad-report.json")});
    EXPECT_EQ(run.status, kExitError);
    // rfind with position 0 can match only at the start, so the message has to open standard error
    // and not merely occur in it.
    EXPECT_EQ(run.err.rfind("framesig: " + path + ": " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(FileExists(marker)) << "a stream ran";
    // A refused manifest must not leave a report either, or a later step could take it for a
    // result.
    EXPECT_FALSE(FileExists(files_->File("bad-report.json")));
    // The check goes one way: cases marked false are not required to pass the schema.
    if (c.schemaRefuses) {
      EXPECT_EQ(SchemaCheck(path).status, 1) << "the schema accepts it";
    }
  }
  // The same good stream alone runs (and so would have left the marker).
  const std::string path = files_->File("good.json");
  WriteFile(path, "{\"suite\": \"good\", " + decoders + "\"streams\": [" + good + "]}");
  EXPECT_EQ(SchemaCheck(path).status, 0);
  // This run proves the checks above mean something: with the same decoder and a valid manifest
  // the marker does appear, so its absence earlier was due to the refusal.
  const RunResult run = RunSuiteCommand({"suite", path, "--quiet"});
  EXPECT_EQ(run.status, kExitPassed) << run.out << run.err;
  EXPECT_TRUE(FileExists(marker));
}

TEST_F(SuiteManifestTest, PathsResolveAgainstTheManifestsFolderAndNeverAsOptions) {
  // Files named like options, in the manifest's folder.
  TempDir top;
  const std::string folder = top.File("suite");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // "--help" looks like an option and "-" is the usual name for standard input. Both hold the
  // clean frames, so a correct run passes and reads 8 frames from each.
  for (const char *raw : {"--help", "-"}) {
    WriteFile(folder + "/" + raw, ReadFile(files_->File("clean.nv12")));
  }
  WriteFile(folder + "/--ref=clean.yuvs", ReadFile(files_->File("clean.yuvs")));
  WriteFile(folder + "/m.json",
            "{\"suite\": \"options\", \"defaults\": {\"size\": \"64x64\"}, \"streams\": [\n"
            "  {\"name\": \"help\", \"input\": \"--help\", \"reference\": \"--ref=clean.yuvs\"},\n"
            "  {\"name\": \"dash\", \"input\": \"-\", \"reference\": \"--ref=clean.yuvs\"}]}\n");
  struct Case {
    std::string dir;       // where the suite runs
    std::string manifest;  // the manifest as named there
  };
  // The same manifest named four ways: a bare name with no folder part, one with "./", one through
  // a subfolder, and one by its path from "/". The streams' files must be found beside the
  // manifest in all four, whatever the working folder is.
  const Case cases[] = {
      {folder, "m.json"},
      {folder, "./m.json"},
      {top.path(), "suite/m.json"},
      {"/", folder + "/m.json"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.manifest);
    // The report goes outside the manifest's folder. It is written again in each round, and the
    // exit status is checked before it is read.
    const std::string report = top.File("report.json");
    const RunResult run =
        RunSuiteCommand({"suite", c.manifest, "--quiet", "--json", report}, {}, c.dir);
    // A failure here is not fatal, so the remaining ways of naming the manifest are still tried.
    EXPECT_EQ(run.status, kExitPassed) << run.out << run.err;
    // Every frame of each file was compared: neither was taken for an option.
    EXPECT_EQ(Lines(ReadReport({"streams", report}).out),
              (std::vector<std::string>{"help pass 8", "dash pass 8"}));
  }
}

TEST_F(SuiteManifestTest, OptionValuesOutOfRangeAreRefusedBeforeAnythingRuns) {
  const std::string report = files_->File("options-report.json");
  struct Case {
    std::vector<std::string> options;
    const char *message;
  };
  // The cases sit at the edges of the ranges: 0 where counting starts at 1, -1 where 0 is allowed,
  // and 100001 just past the limit of 100000. The 18-digit shard count fits in 64 bits but not in
  // 32, and must still give the message about the limit. "-1" is a separate word and must be read
  // as the option's value.
  const Case cases[] = {
      {{"-j", "0"}, "--jobs takes a number of streams, 1 or more"},
      {{"--timeout", "0"}, "--timeout takes a number of seconds above 0"},
      {{"--fail-threshold", "-1"}, "--fail-threshold takes a number of streams, 0 or more"},
      {{"--shards", "0"}, "--shards takes a number of shards, 1 or more"},
      {{"--shard", "0/3"}, "--shard: \"0\" of \"3\" is not a shard"},
      {{"--shard", "2"}, "--shard 2: expected K/N"},
      {{"--shard", "1/999999999999999999"}, "--shard: at most 100000 shards"},
      {{"--shards", "100001"}, "--shards: at most 100000 shards"},
      {{"--force"}, "--force goes with --record"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"suite", files_->manifest(), "--json", report};
    // The options are added to a command that is otherwise valid, so the refusal can come only
    // from them.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = RunSuiteCommand(args);
    EXPECT_EQ(run.status, kExitError) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // All cases name the same report, so if one of them wrote it the later ones would fail here
    // too.
    EXPECT_FALSE(FileExists(report)) << c.message;
  }
}

TEST_F(SuiteManifestTest, ReportsNeverOverwriteTheirInputsOrEachOther) {
  const std::string manifest =
      files_->WriteManifest("outputs.json",
                            "{\"name\": \"raw\", \"input\": \"clean.nv12\", \"reference\": "
                            "\"clean.yuvs\", \"size\": \"64x64\"}");
  // Taken before the first run, so the comparison at the end covers all the commands in between.
  const std::string before = ReadFile(manifest);
  const std::string report = files_->File("outputs-report.json");
  // A real report is needed for the merge case: it gives that command a valid input, and content
  // that would be lost if the output replaced it. ASSERT is used because the rest has no meaning
  // without it.
  ASSERT_EQ(RunSuiteCommand({"suite", manifest, "--quiet", "--json", report}).status, kExitPassed);
  const std::string reportBefore = ReadFile(report);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The clashes covered are an output that is also the manifest, two reports in one file, two
  // reports on standard output, and a merge that would write over the report it reads.
  const Case cases[] = {
      {{"suite", manifest, "--json", manifest}, "would overwrite the input " + manifest},
      {{"suite", manifest, "--junit", files_->File("x.xml"), "--markdown", files_->File("x.xml")},
       "is named as two reports"},
      {{"suite", manifest, "--json", "-", "--junit", "-"},
       "only one report can go to standard output"},
      {{"report", "merge", report, "--json", report}, "would overwrite the input " + report},
  };
  for (const Case &c : cases) {
    const RunResult run = RunSuiteCommand(c.args);
    EXPECT_EQ(run.status, kExitError) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // Comparing the contents catches a file that was truncated or rewritten even though the command
  // ended with the right error.
  EXPECT_EQ(ReadFile(manifest), before);
  EXPECT_EQ(ReadFile(report), reportBefore);
  // x.xml did not exist before, so the clash must be found before either report is opened for
  // writing.
  EXPECT_FALSE(FileExists(files_->File("x.xml")));
}

TEST_F(SuiteManifestTest, ShellMetacharactersReachTheDecoderLiterally) {
  const std::string argvFile = files_->File("argv.json");
  // The file name holds a semicolon, spaces, $(id) and backquotes. A shell would split it and run
  // the touch, while the decoder should receive it as one word.
  const std::string bitstream = "raw; touch pwned-by-name $(id) `id`.nv12";
  WriteFile(files_->File(bitstream), ReadFile(files_->File("clean.nv12")));
  // Each part would show if a shell ran it: touch leaves pwned, the redirection leaves home.txt,
  // and $HOME, * and the id substitutions would arrive expanded.
  const std::string tail = "; touch " + files_->File("pwned") + " && echo $HOME > " +
                           files_->File("home.txt") + " | cat * `id` $(id) 'quoted words'";
  // The command is one string here and not a list of words, so framesig has to split it itself.
  const std::string command = std::string(kPython) +
                              " " FRAMESIG_SUITE_TEST_DIR "/suite_fake_decoder.py argv " +
                              argvFile + " {input} " + tail;
  std::string escaped;
  for (char c : command) {
    // The quote and the backslash are the characters escaped, so that the command can stand inside
    // a JSON string.
    escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  }
  const std::string manifest = files_->WriteManifest(
      "literal.json",
      "{\"name\": \"literal\", \"bitstream\": \"" + bitstream +
          "\", \"reference\": \"clean.yuvs\", \"size\": \"64x64\", \"decoder\": \"literal\"}",
      "\"decoders\": {\"literal\": {\"command\": \"" + escaped + "\"}}, ");
  const RunResult run = RunSuiteCommand({"suite", manifest, "--quiet"});
  EXPECT_EQ(run.status, kExitPassed) << run.out << run.err;
  // Prints the recorded words one to a line, which works because none of them contains a newline.
  // This shell belongs to the test, so the path is quoted.
  const RunResult words =
      RunShell(std::string(kPython) +
               " -c 'import json,sys; print(\"\\n\".join(json.load(open(sys.argv[1]))))' " +
               ShellQuote(argvFile));
  ASSERT_EQ(words.status, 0) << words.err;
  // {input} has to arrive as a single word although the file name contains spaces, so it must be
  // filled in after the template is split.
  std::vector<std::string> expected = {"argv", argvFile, files_->File(bitstream)};
  std::string word;
  // The added space flushes the last word. Quotes are ordinary characters to this splitter, so
  // 'quoted words' is expected as two words, 'quoted and words', with the quotes still attached.
  for (char c : tail + " ") {
    if (c == ' ') {
      if (!word.empty()) {
        expected.push_back(word);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  EXPECT_EQ(Lines(words.out), expected);
  EXPECT_FALSE(FileExists(files_->File("pwned")));
  EXPECT_FALSE(FileExists(files_->File("pwned-by-name")));
  // A relative path, so this looks in the test's own working folder, which is also where framesig
  // ran because no folder was given.
  EXPECT_FALSE(FileExists("pwned-by-name"));
  EXPECT_FALSE(FileExists(files_->File("home.txt")));
}

// The names cover characters that matter to a JSON string, a gst-launch pipeline or an ffmpeg
// argument: tabs, newlines, quotes, backslashes, exclamation marks, a leading dash and the concat:
// prefix. If that prefix were obeyed, clean.avi would be read twice and give 16 frames instead of
// 8. The last name spells a pipeline that would write pwned.avi.
TEST_F(SuiteManifestTest, HostileFileNamesReachTheBuiltInDecodersAsTheyAre) {
  // Each name holds clean.avi; clean.avi itself is beside them, where a name
  // cut short or read as pipeline syntax would find it.
  const std::vector<std::string> names = {
      "tab\there.avi",
      "new\nline.avi",
      "double\"quote.avi",
      "single'quote.avi",
      "back\\slash.avi",
      "ends in a backslash\\",
      "a\\\"b\\\\\".avi",
      "bang ! and spaces.avi",
      "-leading-dash.avi",
      "concat:clean.avi|clean.avi",
      "clean.avi\t!\ttee\tname=t\t!\tqueue\t!\tfilesink\tlocation=pwned.avi\tt.",
  };
  const bool gst = HaveProgram("gst-launch-1.0");
  // A folder of its own, so that the listing compared at the end holds just what this test put
  // there.
  TempDir dir;
  WriteFile(dir.File("clean.avi"), ReadFile(files_->File("clean.avi")));
  WriteFile(dir.File("ffmpeg.yuvs"), ReadFile(files_->File("clean.yuvs")));
  WriteFile(dir.File("gst.yuvs"), ReadFile(files_->File("gst.yuvs")));
  std::string streams;
  std::vector<std::string> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    WriteFile(dir.File(names[i]), ReadFile(files_->File("clean.avi")));
    for (const std::string decoder : {"ffmpeg", "gstreamer"}) {
      if (decoder == "gstreamer" && !gst) {
        continue;
      }
      // Streams are named by decoder and index, such as ffmpeg-0, which keeps the odd characters
      // out of the report lines. The 11 names give 11 streams, or 22 with GStreamer.
      const std::string name = decoder + "-" + std::to_string(i);
      // JsonString is needed for the file name: a raw tab or newline inside a JSON string is a
      // syntax error.
      streams += std::string(streams.empty() ? "" : ",\n") + "{\"name\": \"" + name +
                 "\", \"bitstream\": " + JsonString(names[i]) + ", \"decoder\": \"" + decoder +
                 "\", \"reference\": \"" + (decoder == "ffmpeg" ? "ffmpeg" : "gst") + ".yuvs\"}";
      // The list follows manifest order, and the report must keep that order even though four
      // streams run at once.
      expected.push_back(name + " pass 8");
    }
  }
  WriteFile(dir.File("names.json"),
            "{\"suite\": \"names\", \"defaults\": {\"size\": \"64x64\", \"timeout\": 30}, "
            "\"streams\": [\n" +
                streams + "]}\n");
  // Taken after the manifest is written and before the run, so any difference later comes from the
  // run.
  std::vector<std::string> before = Listing(dir.path());
  // The report goes to a second folder, because in the first it would show up as a new file in the
  // listing.
  TempDir out;
  // The run starts inside the folder, so a file that a decoder wrote under a relative name would
  // land there and be seen.
  const RunResult run = RunSuiteCommand(
      {"suite", "names.json", "--quiet", "-j", "4", "--json", out.File("report.json")}, {},
      dir.path());
  EXPECT_EQ(run.status, kExitPassed) << run.out << run.err;
  EXPECT_EQ(Lines(ReadReport({"streams", out.File("report.json")}).out), expected);
  EXPECT_EQ(Listing(dir.path()), before) << "a decoder wrote a file";
  // The skip comes after the checks, so the ffmpeg half has been tested and its failures still
  // count. It marks the run as incomplete instead of letting it pass as if both decoders had been
  // tried.
  if (!gst) {
    GTEST_SKIP() << "gst-launch-1.0 is missing: the names went through ffmpeg only";
  }
}

}  // namespace
}  // namespace framesig_test
